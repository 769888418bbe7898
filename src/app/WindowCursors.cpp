/*
 * Preloads cursors through a temporary, unshown window.
 */
#include "app/WindowCursors.h"

#include <QCursor>
#include <QWindow>

void LoadWindowCursors() {
  QWindow probe;
  // Without a native window, setCursor only stores the shape.
  probe.create();
  for (const Qt::CursorShape shape : kWindowCursors) probe.setCursor(QCursor(shape));
}
