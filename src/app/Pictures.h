#pragma once
// The program's pictures, drawn at run time: the model pictures of the
// device header (one drawing per family of models), the no-device picture,
// the application's mark and the warning sign of the message box; and the
// program's icon.

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The picture of a picture id (see app/DeviceHeader.h) at the given size.
// The header pictures have a transparent background; the application's mark
// stands on black and the warning sign on orange.
QPixmap DrawPicture(int nPictureId, const QSize& size);

// The program's icon: the drawing installed for the desktop, at the usual
// icon sizes.
QIcon ApplicationIcon();
