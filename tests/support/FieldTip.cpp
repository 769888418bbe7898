/*
 * Finds the tool tip on screen and judges its rectangle against a field and the widget that holds
 * the field, all in screen coordinates. The first rule broken is returned as text with the numbers
 * behind it.
 */
#include "support/FieldTip.h"

#include <QApplication>
#include <QRect>
#include <QWidget>

namespace testsupport {

QWidget* ShownTip() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == "qtooltip_label" && w->isVisible()) return w;
  }
  return nullptr;
}

std::string TipPlacementFault(const QRect& tip, const QWidget& field) {
  // The field must have a parent: it is used unchecked as the page.
  const QWidget* page = field.parentWidget();
  const QRect area(page->mapToGlobal(QPoint(0, 0)), page->size());
  const QRect at(field.mapToGlobal(QPoint(0, 0)), field.size());
  const auto where = [&] {
    return " (tip " + std::to_string(tip.left()) + ".." + std::to_string(tip.right()) + " x " +
           std::to_string(tip.top()) + "; field " + std::to_string(at.left()) + ".." + std::to_string(at.right()) +
           " x " + std::to_string(at.bottom()) + "; page " + std::to_string(area.left()) + ".." +
           std::to_string(area.right()) + ")";
  };
  if (tip.left() < area.left() || tip.right() > area.right()) return "the tip passes the page's edge" + where();
  // QRect's bottom() is the last row inside the field. A field at top 100 with height 20 ends at
  // 119, so a tip may start at 120 to 123.
  if (tip.top() <= at.bottom() || tip.top() > at.bottom() + 4) return "the tip is not just below its field" + where();
  if (tip.left() > at.right() || tip.right() < at.left()) return "the tip is not across its field's column" + where();
  return {};
}

}  // namespace testsupport
