#include "support/ControlOverlap.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QSizeGrip>
#include <QStyle>
#include <QWidget>

namespace testsupport {

namespace {

std::string Where(const QWidget* w) {
  const QWidget* window = w->window();
  return QString("%1 %2: %3 %4")
      .arg(QString::fromLatin1(window->metaObject()->className()), window->objectName(),
           QString::fromLatin1(w->metaObject()->className()), w->objectName())
      .toStdString();
}

// Where a label draws (its own coordinates); empty when it draws nothing.
QRect LabelInk(const QLabel* label) {
  QRect r = label->contentsRect();
  const int m = label->margin() + qMax(0, label->indent());
  r.adjust(m, m, -m, -m);
  const QPixmap pixmap = label->pixmap();
  if (!pixmap.isNull()) {
    const QSize size = pixmap.deviceIndependentSize().toSize();
    return QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, r) & r;
  }
  const QString text = label->text();
  if (text.trimmed().isEmpty()) return {};
  const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
  return QFontMetrics(label->font()).boundingRect(r, flags, text) & r;
}

// A widget that only holds or backs others: plain containers, group boxes,
// button boxes (Qt's own dialogs), the pages; labels that show nothing, or whose picture fills them behind
// the widgets they hold (the page area's picture of its page); and whatever
// fills the whole of a container (a page that is one large picture button).
bool IsContainer(const QWidget* w) {
  if (qstrcmp(w->metaObject()->className(), "QWidget") == 0) return true;
  if (w->inherits("CPageDialog") || qobject_cast<const QGroupBox*>(w) != nullptr ||
      qobject_cast<const QDialogButtonBox*>(w) != nullptr) {
    return true;
  }
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    const QRect ink = LabelInk(label);
    if (ink.isEmpty()) return true;
    const bool bHolds = !label->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
    if (bHolds && !label->pixmap().isNull() && ink == label->contentsRect()) return true;
  }
  const QWidget* parent = w->parentWidget();
  return parent != nullptr && !w->isWindow() && w->geometry() == parent->rect() && IsContainer(parent);
}

struct Control {
  const QWidget* w;
  QRect ink;  // in the window's coordinates, clipped by the parents
};

void Collect(const QWidget* w, const QWidget* window, std::vector<Control>& out) {
  for (QObject* child : w->children()) {
    auto* c = qobject_cast<QWidget*>(child);
    if (c == nullptr || c->isWindow() || !c->isVisibleTo(window)) continue;
    // A resizable dialog's grip (Qt's own dialogs) stands in the window's
    // corner over whatever reaches it, as the window's frame would.
    if (qobject_cast<QSizeGrip*>(c) != nullptr) continue;
    if (IsContainer(c)) {
      Collect(c, window, out);
      continue;
    }
    QRect ink = c->rect();
    if (auto* label = qobject_cast<const QLabel*>(c)) ink = LabelInk(label);
    // As far as the parents let it show.
    QRect shown(c->mapTo(window, ink.topLeft()), ink.size());
    for (const QWidget* p = c->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
      shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    }
    if (!shown.isEmpty()) out.push_back({c, shown});
  }
}

}  // namespace

std::vector<OverlappingControls> FindOverlappingControls(QWidget* root) {
  std::vector<Control> controls;
  QWidget* window = root->window();
  if (root != window && !IsContainer(root)) return {};
  Collect(root, window, controls);
  std::vector<OverlappingControls> found;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const QRect both = controls[i].ink & controls[j].ink;
      if (both.isEmpty()) continue;
      found.push_back({Where(controls[i].w), Where(controls[j].w), both});
    }
  }
  return found;
}

std::string DescribeOverlap(const OverlappingControls& o) {
  const QRect& r = o.overlap;
  return o.first + " and " + o.second + " are drawn over one another (" + std::to_string(r.width()) + "x" +
         std::to_string(r.height()) + " px at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + ")";
}

}  // namespace testsupport
