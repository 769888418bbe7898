#include "app/Pictures.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include "app/DeviceHeader.h"

namespace {

const QColor kInk(0x30, 0x30, 0x30);
const QColor kGrey(0xA1, 0xA1, 0x93);
const QColor kOrange(0xFF, 0x8E, 0x00);

// Everything is drawn on a 64 x 64 grid and scaled to the wanted size.
void Prepare(QPainter& p, const QSize& size) {
  p.setRenderHint(QPainter::Antialiasing, true);
  const qreal scale = qMin(size.width(), size.height()) / 64.0;
  p.translate((size.width() - 64 * scale) / 2, (size.height() - 64 * scale) / 2);
  p.scale(scale, scale);
}

// A USB plug with its cable: no device to show.
void DrawNoDevice(QPainter& p) {
  p.setPen(QPen(kGrey, 3, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  QPainterPath cable;
  cable.moveTo(32, 60);
  cable.cubicTo(32, 50, 20, 48, 24, 40);
  p.drawPath(cable);
  p.setPen(Qt::NoPen);
  p.setBrush(kGrey);
  p.drawRoundedRect(QRectF(18, 20, 20, 20), 3, 3);
  p.setBrush(kInk);
  p.drawRect(QRectF(22, 8, 12, 12));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(24, 11, 3, 3));
  p.drawRect(QRectF(29, 11, 3, 3));
}

// A helmet intercom unit: a rounded body with a dial and a boom microphone.
void DrawHeadset(QPainter& p) {
  p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  QPainterPath boom;
  boom.moveTo(16, 40);
  boom.cubicTo(8, 48, 10, 58, 22, 58);
  p.drawPath(boom);
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawEllipse(QPointF(24, 58), 4, 4);
  p.drawRoundedRect(QRectF(14, 10, 40, 34), 12, 12);
  p.setBrush(kGrey);
  p.drawEllipse(QPointF(38, 27), 9, 9);
  p.setBrush(kInk);
  p.drawEllipse(QPointF(38, 27), 4, 4);
  p.setBrush(kOrange);
  p.drawEllipse(QPointF(21, 17), 2.5, 2.5);
}

// An action camera: a box with a lens and a shutter button.
void DrawCamera(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawRoundedRect(QRectF(8, 18, 48, 34), 6, 6);
  p.drawRect(QRectF(40, 12, 10, 6));
  p.setBrush(kGrey);
  p.drawEllipse(QPointF(28, 35), 12, 12);
  p.setBrush(kInk);
  p.drawEllipse(QPointF(28, 35), 7, 7);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(25, 32), 2, 2);
  p.setBrush(kOrange);
  p.drawEllipse(QPointF(48, 26), 2.5, 2.5);
}

// The application's mark: an open ring with a signal arc, white on black.
void DrawLogo(QPainter& p) {
  p.fillRect(QRectF(0, 0, 64, 64), Qt::black);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(14, 14, 36, 36), 60 * 16, 300 * 16);
  p.setPen(QPen(kOrange, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(34, 6, 24, 24), 0, 90 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(kOrange);
  p.drawEllipse(QPointF(46, 18), 3, 3);
}

// A warning triangle with an exclamation mark, on orange.
void DrawWarning(QPainter& p) {
  p.fillRect(QRectF(0, 0, 64, 64), kOrange);
  QPainterPath triangle;
  triangle.moveTo(32, 8);
  triangle.lineTo(58, 54);
  triangle.lineTo(6, 54);
  triangle.closeSubpath();
  p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::white);
  p.drawPath(triangle);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRoundedRect(QRectF(29.5, 22, 5, 18), 2, 2);
  p.drawEllipse(QPointF(32, 47), 3, 3);
}

}  // namespace

QPixmap DrawPicture(int nPictureId, const QSize& size) {
  QPixmap pixmap(size.isValid() ? size : QSize(64, 64));
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  Prepare(p, pixmap.size());
  switch (FamilyOfPicture(nPictureId)) {
    case PictureFamily::NoDevice: DrawNoDevice(p); break;
    case PictureFamily::Logo: DrawLogo(p); break;
    case PictureFamily::Warning: DrawWarning(p); break;
    case PictureFamily::Camera: DrawCamera(p); break;
    case PictureFamily::Headset: DrawHeadset(p); break;
  }
  return pixmap;
}

namespace {

// The icon drawing rendered at the size asked for, when it is asked for:
// nothing is drawn or kept while no one shows the icon.
class CApplicationIconEngine final : public QIconEngine {
 public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    QSvgRenderer renderer(QStringLiteral(":/application-icon.svg"));
    if (!renderer.isValid()) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    renderer.render(painter, rect);
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) sizes.append(QSize(size, size));
    return sizes;
  }

  QIconEngine* clone() const override { return new CApplicationIconEngine; }
};

}  // namespace

QIcon ApplicationIcon() { return QIcon(new CApplicationIconEngine); }
