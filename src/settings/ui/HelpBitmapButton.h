#pragma once
// The help button of the settings pages: the grid's help sign (bitmap 188)
// at its own size, the same on every face, a pointing hand over it.

#include <QAbstractButton>
#include <QPainter>
#include <QPixmap>

#include "grid/ui/GridPainter.h"

class CHelpBitmapButton final : public QAbstractButton {
 public:
  explicit CHelpBitmapButton(QWidget* parent) : QAbstractButton(parent), m_sign(GridBitmap(kBitmapHelpButton)) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    resize(m_sign.size());
  }
  QSize sizeHint() const override { return m_sign.size(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_sign);
  }

 private:
  QPixmap m_sign;
};
