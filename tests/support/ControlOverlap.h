#pragma once
// Finds the controls of a window that are drawn over one another: a button
// over a list, a progress bar over a list's last row, a number over a
// label's text. Pages and dialogs are checked as they are shown, in every
// UI language, by the screenshot tour.
//
// A control is what draws something of its own: a label's text or picture
// (where its alignment puts them, not its whole rectangle), a button, an
// edit, a list, a bar. What only holds or backs other controls is not one:
// plain containers, group boxes, button boxes, the pages, labels that show nothing
// (backgrounds and strips the window paints behind its controls) or whose
// picture fills them behind the widgets they hold, and a control that fills
// the whole of its container (a page that is one large picture). A
// control's own parts (a list's rows and scroll bar) belong to it, and a
// resizable dialog's size grip is the window's corner, not a control. Each
// control counts as far as its parents let it show.

#include <QRect>
#include <string>
#include <vector>

class QWidget;

namespace testsupport {

struct OverlappingControls {
  std::string first;   // window, class and object name of each control
  std::string second;
  QRect overlap;       // where both are drawn, in the window's coordinates
};

// Every pair of visible controls of root's window (root and the widgets of
// the same window below it) that overlap.
std::vector<OverlappingControls> FindOverlappingControls(QWidget* root);

// One line per pair, for a test's failure message or the tour's report.
std::string DescribeOverlap(const OverlappingControls& o);

}  // namespace testsupport
