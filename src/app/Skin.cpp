/*
 * Paints the window background, the welcome picture, the flags and the owner-drawn buttons with
 * QPainter, and keeps no state of its own between calls. Backgrounds, picture and buttons go onto
 * the caller's painter, each between a save and a restore, while a flag gets a pixmap and painter
 * of its own. A button's colours and edges arrive already decided in a ButtonLook, which is only
 * turned into shapes here. The helpers that draw edges and flags change pen or brush and leave
 * them changed, so the function calling them must contain that.
 */
#include "app/Skin.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextOption>
#include <cmath>

#include "app/DeviceHeader.h"
#include "app/Pictures.h"
#include "text/Language.h"

namespace {

// Takes one byte per channel: 0xECECD8 gives red 0xEC, green 0xEC and blue 0xD8, fully opaque.
QColor Rgb(uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// System-style 3D edge colours.
const QColor kEdgeLight(0xE3, 0xE3, 0xE3);
const QColor kEdgeShadow(0xA0, 0xA0, 0xA0);
const QColor kEdgeDark(0x69, 0x69, 0x69);

// Light falls from the top left, so a raised edge is light there and dark at the bottom right, and
// a sunken one the reverse. Each ring is one pixel wide and lies inside r; its bottom-right colour
// is drawn last and so takes the two corners both colours share.
void DrawEdge(QPainter& p, const QRect& r, skin::Edge edge) {
  if (edge == skin::Edge::None) return;
  const bool bRaised = edge == skin::Edge::Raised;
  // Outer ring, then inner ring: top-left colour, bottom-right colour.
  const QColor outerTl = bRaised ? kEdgeLight : kEdgeShadow;
  const QColor outerBr = bRaised ? kEdgeDark : Qt::white;
  const QColor innerTl = bRaised ? Qt::white : kEdgeDark;
  const QColor innerBr = bRaised ? kEdgeShadow : kEdgeLight;
  auto ring = [&p](const QRect& q, const QColor& tl, const QColor& br) {
    p.setPen(tl);
    p.drawLine(q.topLeft(), q.topRight());
    p.drawLine(q.topLeft(), q.bottomLeft());
    p.setPen(br);
    p.drawLine(q.bottomLeft(), q.bottomRight());
    p.drawLine(q.topRight(), q.bottomRight());
  };
  ring(r, outerTl, outerBr);
  ring(r.adjusted(1, 1, -1, -1), innerTl, innerBr);
}

// Flags on a 30 x 20 grid.
void Stripes(QPainter& p, bool bVertical, std::initializer_list<QColor> colours) {
  const int n = static_cast<int>(colours.size());
  int i = 0;
  for (const QColor& c : colours) {
    // With three vertical stripes the second covers x 10 to 20. The extra 0.05 laps over the
    // border to the next stripe, where antialiasing could otherwise leave a faint transparent
    // seam.
    const QRectF r = bVertical ? QRectF(30.0 * i / n, 0, 30.0 / n, 20) : QRectF(0, 20.0 * i / n, 30, 20.0 / n);
    p.fillRect(r.adjusted(0, 0, 0.05, 0.05), c);
    ++i;
  }
}

// Ten corners, 36 degrees apart, alternate between the outer radius and 0.4 of it, so outer 3
// gives inner corners at 1.2. The first lies at -90 degrees, which points up because y grows
// downwards.
QPolygonF Star(QPointF centre, double outer) {
  QPolygonF star;
  for (int i = 0; i < 10; ++i) {
    const double r = (i % 2 == 0) ? outer : outer * 0.4;
    const double a = -M_PI / 2 + i * M_PI / 5;
    star << QPointF(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
  }
  return star;
}

// Expects a painter already scaled to the 30 x 20 grid. Later shapes cover earlier ones, so the
// order within a case matters. Without a pen, shapes are filled with no outline; cases that draw
// lines set one themselves.
void DrawFlagOf(QPainter& p, int nLanguage) {
  const QColor red(0xC8, 0x10, 0x2E), blue(0x00, 0x24, 0x7D), white(Qt::white);
  p.setPen(Qt::NoPen);
  switch (UiLanguageIndex(nLanguage)) {
    case LANG_ENGLISH: {
      p.fillRect(QRectF(0, 0, 30, 20), QColor(0x01, 0x21, 0x69));
      // The wide white diagonals go first: the red ones, 1.5 wide on 4, leave 1.25 of white on
      // either side. The upright cross below works alike, red 4 on white 6.
      p.setPen(QPen(white, 4));
      p.drawLine(QPointF(0, 0), QPointF(30, 20));
      p.drawLine(QPointF(30, 0), QPointF(0, 20));
      p.setPen(QPen(red, 1.5));
      p.drawLine(QPointF(0, 0), QPointF(30, 20));
      p.drawLine(QPointF(30, 0), QPointF(0, 20));
      p.setPen(Qt::NoPen);
      p.fillRect(QRectF(12, 0, 6, 20), white);
      p.fillRect(QRectF(0, 7, 30, 6), white);
      p.fillRect(QRectF(13, 0, 4, 20), red);
      p.fillRect(QRectF(0, 8, 30, 4), red);
      break;
    }
    case LANG_FRENCH: Stripes(p, true, {QColor(0x00, 0x23, 0x95), white, QColor(0xED, 0x29, 0x39)}); break;
    case LANG_GERMAN: Stripes(p, false, {Qt::black, QColor(0xDD, 0x00, 0x00), QColor(0xFF, 0xCE, 0x00)}); break;
    case LANG_ITALIAN: Stripes(p, true, {QColor(0x00, 0x92, 0x46), white, QColor(0xCE, 0x2B, 0x37)}); break;
    case LANG_JAPANESE:
      p.fillRect(QRectF(0, 0, 30, 20), white);
      p.setBrush(QColor(0xBC, 0x00, 0x2D));
      p.drawEllipse(QPointF(15, 10), 6, 6);
      break;
    case LANG_KOREAN: {
      p.fillRect(QRectF(0, 0, 30, 20), white);
      p.setBrush(QColor(0xCD, 0x2E, 0x3A));
      // drawPie counts angles in sixteenths of a degree, counter-clockwise from three o'clock, so
      // this is the upper half and the next pie the lower.
      p.drawPie(QRectF(10, 5, 10, 10), 0, 180 * 16);
      p.setBrush(QColor(0x00, 0x47, 0xA0));
      p.drawPie(QRectF(10, 5, 10, 10), 180 * 16, 180 * 16);
      p.setPen(QPen(Qt::black, 1.2));
      const QPointF corners[] = {{5, 4}, {25, 16}, {25, 4}, {5, 16}};
      for (const QPointF& c : corners) {
        // Three bars, 5 long and 1.5 apart: around y 4 they lie at 2.5, 4 and 5.5, and the 1.2 pen
        // leaves a gap between them.
        for (int k = -1; k <= 1; ++k) p.drawLine(QPointF(c.x() - 2.5, c.y() + k * 1.5), QPointF(c.x() + 2.5, c.y() + k * 1.5));
      }
      break;
    }
    case LANG_SPANISH:
      p.fillRect(QRectF(0, 0, 30, 20), QColor(0xAA, 0x15, 0x1B));
      p.fillRect(QRectF(0, 5, 30, 10), QColor(0xF1, 0xBF, 0x00));
      break;
    case LANG_DUTCH: Stripes(p, false, {QColor(0xAE, 0x1C, 0x28), white, QColor(0x21, 0x46, 0x8B)}); break;
    case LANG_RUSSIAN: Stripes(p, false, {white, QColor(0x00, 0x39, 0xA6), QColor(0xD5, 0x2B, 0x1E)}); break;
    case LANG_CHINESE: {
      p.fillRect(QRectF(0, 0, 30, 20), QColor(0xDE, 0x29, 0x10));
      p.setBrush(QColor(0xFF, 0xDE, 0x00));
      p.drawPolygon(Star(QPointF(5, 5), 3));
      const QPointF small[] = {{10, 2}, {12, 4}, {12, 7}, {10, 9}};
      for (const QPointF& c : small) p.drawPolygon(Star(c, 1));
      break;
    }
    case LANG_FINNISH:
      p.fillRect(QRectF(0, 0, 30, 20), white);
      p.fillRect(QRectF(8, 0, 5, 20), QColor(0x00, 0x2F, 0x6C));
      p.fillRect(QRectF(0, 7.5, 30, 5), QColor(0x00, 0x2F, 0x6C));
      break;
    case LANG_CZECH: {
      // The two stripes must come before the wedge, which covers their left part up to the middle
      // of the flag.
      Stripes(p, false, {white, QColor(0xD7, 0x14, 0x1A)});
      QPolygonF wedge;
      wedge << QPointF(0, 0) << QPointF(15, 10) << QPointF(0, 20);
      p.setBrush(QColor(0x11, 0x45, 0x7E));
      p.drawPolygon(wedge);
      break;
    }
    case LANG_POLISH: Stripes(p, false, {white, QColor(0xDC, 0x14, 0x3C)}); break;
    default: break;
  }
}

}  // namespace

// An invalid size, such as a default QSize, gives 16 x 11 pixels. Both axes are scaled on their
// own, so the flag fills the pixmap whatever its proportions.
QPixmap DrawFlag(int nLanguage, const QSize& size) {
  QPixmap pixmap(size.isValid() ? size : QSize(16, 11));
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.scale(pixmap.width() / 30.0, pixmap.height() / 20.0);
  DrawFlagOf(p, nLanguage);
  // A thin grey frame keeps white flags visible on white.
  p.resetTransform();
  // Back in whole pixels and without antialiasing, the frame is one sharp pixel wide at any flag
  // size.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(0x8D, 0x8D, 0x7F));
  p.setBrush(Qt::NoBrush);
  // A one-pixel pen paints one column and row beyond the rect's size, hence the minus 1: 15 x 10
  // frames a 16 x 11 flag.
  p.drawRect(QRect(0, 0, pixmap.width() - 1, pixmap.height() - 1));
  return pixmap;
}

// Proportions follow a 417 x 242 layout: at that size the header is 38 high, the column 97 wide
// and the mark 26 square. Other sizes scale in whole numbers, rounded down.
void PaintSkin(QPainter& p, const QSize& size) {
  p.save();
  p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  const int w = size.width(), h = size.height();
  // Header band: pale face fading to white, closed by a grey rule.
  const int header = h * 38 / 242;
  QLinearGradient band(0, 0, 0, header);
  band.setColorAt(0, Rgb(skin::kPaleFace));
  band.setColorAt(1, Qt::white);
  p.fillRect(QRect(0, 0, w, header), band);
  p.fillRect(QRect(0, header - 2, w, 2), Rgb(skin::kGreyText));
  // The steps' column: a pale strip with a rule to the page.
  const int column = w * 97 / 417;
  p.fillRect(QRect(0, header, column, h - header), Rgb(0xF6F6EE));
  p.fillRect(QRect(column - 2, header, 1, h - header), Rgb(skin::kLightGrey));
  // The application's mark and the product's accent at the top left.
  const int mark = header - 12;
  p.drawPixmap(8, 5, DrawPicture(PICTURE_LOGO, QSize(mark, mark)));
  p.fillRect(QRect(8, header - 5, mark, 2), Rgb(skin::kOrange));
  // A frame around the captionless window.
  p.setPen(Rgb(skin::kGreyText));
  // Drawn last, so that neither the header nor the column covers the frame.
  p.drawRect(QRect(0, 0, w - 1, h - 1));
  p.restore();
}

// Everything is derived from the size. For 300 x 250, h is 200, the mark is 100 square at (100,
// 20), the road line lies at y 135 and the name starts at 145 in 20-pixel type.
void PaintWelcomePicture(QPainter& p, const QSize& size) {
  p.save();
  p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The lowest fifth stays free for the command buttons over the page.
  const int w = size.width(), h = size.height() * 4 / 5;
  const int mark = qMin(h / 2, w / 3);
  const QRect markRect((w - mark) / 2, h / 10, mark, mark);
  p.drawPixmap(markRect, DrawPicture(PICTURE_LOGO, markRect.size()));
  // A road line under the mark.
  const int road = markRect.bottom() + h / 12;
  p.setPen(QPen(Rgb(skin::kOrange), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(w * 0.25, road), QPointF(w * 0.75, road));
  QFont font("Arial");
  font.setBold(true);
  // The floor of 10 keeps the pixel size positive, as QFont requires, when the area is very low.
  font.setPixelSize(qMax(10, h / 10));
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRect(0, road + h / 20, w, h - road), Qt::AlignHCenter | Qt::AlignTop,
             QStringLiteral("Orvalis Device Manager"));
  p.restore();
}

namespace {

// The pill of a command button: its rect shrunk by 5 pixels on every side,
// and the radius of its rounded ends.
QRect PillRect(const QRect& rect) { return rect.adjusted(5, 5, -5, -5); }
// The 3 taken off match the outline's centre line, which runs 1.5 inside the pill on each side. A
// pill 23 high gets radius 10, true half circles; one too low gets 0, not a negative radius.
qreal PillRadius(const QRect& pill) { return qMax(0, pill.height() - 3) / 2.0; }

// Flat buttons keep their text a pixel clear of their 2-pixel edge (or of
// the frame strips of tabs).
constexpr int kFlatEdge = 3;

}  // namespace

// For a pill button of 100 x 33 the pill is 90 x 23, its radius 10 and the inset 5, which leaves
// 80 pixels for the text.
QRect SkinButtonTextRect(const QRect& rect, bool bPill) {
  if (!bPill) return rect.adjusted(kFlatEdge, 0, -kFlatEdge, 0);
  const QRect pill = PillRect(rect);
  const int inset = int(PillRadius(pill) / 2);
  return pill.adjusted(inset, 0, -inset, 0);
}

void PaintSkinButton(QPainter& p, const QRect& rect, const skin::ButtonLook& look, const QString& text,
                     int alignment) {
  p.save();
  const QRect textRect = SkinButtonTextRect(rect, look.bPill);
  if (look.bPill) {
    const QRect pill = PillRect(rect);
    const qreal radius = PillRadius(pill);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Rgb(look.outline), 3));
    p.setBrush(Rgb(look.fill));
    // The 3-pixel pen is centred on its path, so the 1.5 inset keeps the whole outline within the
    // pill.
    p.drawRoundedRect(QRectF(pill).adjusted(1.5, 1.5, -1.5, -1.5), radius, radius);
    if (look.bFocusMark) {
      p.setPen(QPen(Qt::black, 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      // At half a pixel inside, the dotted line runs along the outermost pixel of the outline.
      p.drawRoundedRect(QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
  } else {
    p.fillRect(rect, Rgb(look.fill));
    DrawEdge(p, rect.adjusted(0, 0, -1, -1), look.edge);
    if (look.bFocusMark) {
      // Black dots would vanish on a black fill, which a pressed step has.
      p.setPen(QPen(look.fill == skin::kBlack ? Qt::white : Qt::black, 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      // The right and bottom take 4 because drawRect reaches one pixel further there; 3 pixels
      // stay free on every side.
      p.drawRect(rect.adjusted(3, 3, -4, -4));
    }
    // Among the flat looks DecideButtonLook returns, only tabs have an outline other than white,
    // so steps and the status button get no strips.
    if (look.outline != look.fill && look.outline != skin::kWhite) {
      // Tabs: 2-pixel strips left, right, top, and bottom when asked.
      const QColor strip = Rgb(look.outline);
      p.fillRect(QRect(rect.left(), rect.top(), 2, rect.height()), strip);
      // right() is the last pixel inside the rect, so a 2-pixel strip starts one before it; the
      // bottom strip does the same.
      p.fillRect(QRect(rect.right() - 1, rect.top(), 2, rect.height()), strip);
      p.fillRect(QRect(rect.left(), rect.top(), rect.width(), 2), strip);
      if (look.bBottomStrip) p.fillRect(QRect(rect.left(), rect.bottom() - 1, rect.width(), 2), strip);
    }
  }
  p.setPen(Rgb(look.text));
  QTextOption option(Qt::Alignment(alignment) | Qt::AlignVCenter);
  option.setWrapMode(QTextOption::NoWrap);
  // Trailing blanks then count towards the width, so blanks at the end of right-aligned text hold
  // it off the edge.
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  p.drawText(QRectF(textRect), text, option);
  p.restore();
}
