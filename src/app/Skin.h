#pragma once
// The window's skin, drawn at run time from our own colours and shapes: the
// full-window background, the owner-drawn buttons and tabs, the flags of the
// 13 UI languages and the welcome page's picture.

#include <QPixmap>
#include <QSize>

#include "app/SkinRules.h"

class QPainter;
class QPushButton;
class QRect;
class QString;

// The background of the whole window (control 1001) at the window's size,
// drawn at the painter's origin.
void PaintSkin(QPainter& p, const QSize& size);

// The flag of UI language nLanguage (0..12; other values: English) at size.
QPixmap DrawFlag(int nLanguage, const QSize& size);

// The welcome page's picture, the application's mark and the product name,
// on white, drawn into a rect of the given size at the painter's origin.
void PaintWelcomePicture(QPainter& p, const QSize& size);

// The part of an owner-drawn button's rect its text is drawn in: a pill
// keeps clear of its rounded ends, a flat button of its edges.
QRect SkinButtonTextRect(const QRect& rect, bool bPill);

// Paints an owner-drawn button of kind in rect: look decides colours and
// edges; text is drawn on one line, centred vertically, with alignment
// (Qt::AlignLeft, AlignRight or AlignHCenter), blanks kept.
void PaintSkinButton(QPainter& painter, const QRect& rect, const skin::ButtonLook& look, const QString& text,
                     int alignment);
