/*
 * Draws the parts of a setting grid with a QPainter: filled and framed boxes, text, 3-D edges,
 * check marks, drop buttons and the help sign. Fills, text and outlines take their colours through
 * Color(), which maps a grid colour to the palette, and their fonts through Font(), so measuring
 * and drawing use the same font. Larger parts are put together from smaller ones, as the drop
 * button is from a fill, an edge or outline, and an arrow. Methods that change the pen, brush,
 * clip or render hints save the painter first and restore it after, so calls don't affect each
 * other.
 */
#include "grid/ui/GridPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>
#include <QString>

namespace {

QRect ToQRect(const GridRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The view need not end in a zero byte, so its length is passed along.
QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The information sign of the help buttons: a blue disc with a white "i",
// 16 x 16 pixels on a transparent ground.
const QPixmap& HelpSign() {
  // Drawn on the first call and kept, so that call must come after the QApplication exists, as a
  // QPixmap needs it.
  static const QPixmap pixmap = [] {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1d, 0x4f, 0x9c), 1));
    p.setBrush(QColor(0x2f, 0x6f, 0xd0));
    // The half-pixel inset leaves room for the one-pixel pen: the rim spans 0 to 16 and isn't cut
    // off at the pixmap's edge.
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6.6, 2.8, 2.8, 2.8));
    p.drawRoundedRect(QRectF(6.8, 6.6, 2.4, 6.6), 0.8, 0.8);
    return pm;
  }();
  return pixmap;
}

}  // namespace

QPixmap GridBitmap(unsigned nBitmapId) { return nBitmapId == kBitmapHelpButton ? HelpSign() : QPixmap(); }

// The painter is held by reference and must outlive this object; palette and fonts are copies, so
// later changes to the widget's don't show here.
CQtGridPainter::CQtGridPainter(QPainter& painter, const QPalette& palette, const QFont& listFont)
    : m_painter(painter), m_palette(palette), m_listFont(listFont), m_cellFont(CellFont(listFont)) {}

// Only the family of base is kept; its size, weight and slant are dropped.
QFont CQtGridPainter::CellFont(const QFont& base) {
  QFont font(base.family());
  font.setPixelSize(12);
  font.setBold(true);
  return font;
}

// The colour group is named outright, so these colours stay the same when the window becomes
// inactive. Grey text comes from the disabled group.
QColor CQtGridPainter::Color(GridColor color) const {
  switch (color) {
    case GridColor::Window: return m_palette.color(QPalette::Active, QPalette::Base);
    case GridColor::WindowText: return m_palette.color(QPalette::Active, QPalette::Text);
    case GridColor::GrayText: return m_palette.color(QPalette::Disabled, QPalette::Text);
    case GridColor::BtnFace: return m_palette.color(QPalette::Active, QPalette::Button);
    case GridColor::Highlight: return m_palette.color(QPalette::Active, QPalette::Highlight);
    case GridColor::Black: return Qt::black;
  }
  return Qt::black;
}

void CQtGridPainter::FillRect(const GridRect& r, GridColor color) {
  if (r.IsEmpty()) return;
  m_painter.fillRect(ToQRect(r), Color(color));
}

void CQtGridPainter::DrawText(const GridRect& r, std::string_view text, unsigned flags, GridColor color,
                              GridFont font) {
  if (r.IsEmpty() || text.empty()) return;
  const QFont& f = Font(font);
  QString s = ToQString(text);
  // Text without a line break counts as single-line even without the flag, so it can still be
  // shortened with an ellipsis.
  const bool bSingleLine = (flags & GT_SINGLELINE) != 0 || !s.contains(QLatin1Char('\n'));
  if ((flags & GT_END_ELLIPSIS) && bSingleLine) s = QFontMetrics(f).elidedText(s, Qt::ElideRight, r.Width());
  int align = (flags & GT_CENTER) ? Qt::AlignHCenter : (flags & GT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  // Vertical placement applies to single-line text only; other text starts
  // at the top.
  if (flags & GT_SINGLELINE)
    align |= (flags & GT_VCENTER) ? Qt::AlignVCenter : (flags & GT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  else
    align |= Qt::AlignTop;
  m_painter.save();
  // Intersecting keeps the clip the caller has set, so a partial repaint stays within its area.
  m_painter.setClipRect(ToQRect(r), Qt::IntersectClip);
  m_painter.setFont(f);
  m_painter.setPen(Color(color));
  m_painter.drawText(ToQRect(r), align | (bSingleLine ? Qt::TextSingleLine : 0), s);
  m_painter.restore();
}

int CQtGridPainter::TextWidth(std::string_view text, GridFont font) {
  return QFontMetrics(Font(font)).horizontalAdvance(ToQString(text));
}

void CQtGridPainter::DrawOutline(const GridRect& r, GridColor pen) {
  if (r.IsEmpty()) return;
  m_painter.save();
  m_painter.setPen(QPen(Color(pen), 0));
  m_painter.setBrush(Qt::NoBrush);
  // A one-pixel pen draws one pixel beyond the given width and height. A box from 10 to 20 gets
  // width 9 and covers pixels 10 to 19.
  m_painter.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
  m_painter.restore();
}

void CQtGridPainter::DrawBox(const GridRect& r, GridColor fill, GridColor pen) {
  if (r.IsEmpty()) return;
  FillRect(r, fill);
  DrawOutline(r, pen);
}

void CQtGridPainter::DrawEdge(const GridRect& r, GridEdge edge) {
  // Two one-pixel rings take two pixels on each side, so anything under 4 has no room for them.
  if (r.Width() < 4 || r.Height() < 4) return;
  const QColor light = m_palette.color(QPalette::Light);
  const QColor mid = m_palette.color(QPalette::Midlight);
  const QColor dark = m_palette.color(QPalette::Dark);
  const QColor shadow = m_palette.color(QPalette::Shadow);
  // Two one-pixel rings: top-left and bottom-right colour of each.
  QColor outerTL, outerBR, innerTL, innerBR;
  switch (edge) {
    case GridEdge::Sunken: outerTL = dark, outerBR = light, innerTL = shadow, innerBR = mid; break;
    case GridEdge::Raised: outerTL = mid, outerBR = shadow, innerTL = light, innerBR = dark; break;
    case GridEdge::Etched: outerTL = dark, outerBR = light, innerTL = light, innerBR = dark; break;
  }
  // Here rr and b are the last pixels drawn, not one past them. The top-left lines stop one pixel
  // short, which leaves the top-right and bottom-left corners to the second colour.
  auto ring = [this](int l, int t, int rr, int b, const QColor& tl, const QColor& br) {
    m_painter.setPen(tl);
    m_painter.drawLine(l, t, rr - 1, t);
    m_painter.drawLine(l, t, l, b - 1);
    m_painter.setPen(br);
    m_painter.drawLine(l, b, rr, b);
    m_painter.drawLine(rr, t, rr, b);
  };
  m_painter.save();
  m_painter.setRenderHint(QPainter::Antialiasing, false);
  ring(r.left, r.top, r.right - 1, r.bottom - 1, outerTL, outerBR);
  ring(r.left + 1, r.top + 1, r.right - 2, r.bottom - 2, innerTL, innerBR);
  m_painter.restore();
}

void CQtGridPainter::DrawCheckImage(int nIndex, int x, int y) {
  // The index holds two choices: odd means filled, 2 and up means grey. So 1 is a blue dot in a
  // white ring, and 3 a grey dot in a grey ring.
  const bool bFilled = (nIndex % 2) == 1;
  const bool bGrey = nIndex >= 2;
  m_painter.save();
  m_painter.setRenderHint(QPainter::Antialiasing);
  const QRectF ring(x + 3.5, y + 3.5, 13, 13);
  m_painter.setPen(QPen(bGrey ? QColor(0xbc, 0xbc, 0xbc) : QColor(0x6e, 0x6e, 0x6e), 1.2));
  m_painter.setBrush(bGrey ? QColor(0xf2, 0xf2, 0xf2) : QColor(Qt::white));
  m_painter.drawEllipse(ring);
  if (bFilled) {
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(bGrey ? QColor(0xa8, 0xa8, 0xa8) : QColor(0x1f, 0x5f, 0xbf));
    // Ring and dot share the centre (x + 10, y + 10): 3.5 + 13 / 2 and 6.5 + 7 / 2 both give 10.
    m_painter.drawEllipse(QRectF(x + 6.5, y + 6.5, 7, 7));
  }
  m_painter.restore();
}

void CQtGridPainter::DrawDropButton(const GridRect& r, DropButtonState state) {
  if (r.IsEmpty()) return;
  FillRect(r, GridColor::BtnFace);
  if (state == DropButtonState::Pressed)
    DrawOutline(r, GridColor::GrayText);
  else
    DrawEdge(r, GridEdge::Raised);
  // A pressed button moves its arrow one pixel right and down.
  const int shift = state == DropButtonState::Pressed ? 1 : 0;
  const int cx = (r.left + r.right) / 2 + shift;
  const int cy = (r.top + r.bottom) / 2 + shift;
  // The arrow has a fixed size whatever the button's: for a button from 0 to 16 it runs from (4,
  // 6) to (12, 6) with its tip at (8, 10).
  const QPolygon arrow({QPoint(cx - 4, cy - 2), QPoint(cx + 4, cy - 2), QPoint(cx, cy + 2)});
  m_painter.save();
  m_painter.setRenderHint(QPainter::Antialiasing, false);
  const QColor color = state == DropButtonState::Inactive ? Color(GridColor::GrayText) : QColor(Qt::black);
  m_painter.setPen(color);
  m_painter.setBrush(color);
  m_painter.drawPolygon(arrow);
  m_painter.restore();
}

void CQtGridPainter::DrawBitmap(unsigned nBitmapId, int x, int y) {
  if (nBitmapId == kBitmapHelpButton) m_painter.drawPixmap(x, y, HelpSign());
}
