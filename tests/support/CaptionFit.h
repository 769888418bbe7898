#pragma once
// Finds the texts of a window that do not fit their controls: a caption
// wider than its button, a label's text wider (or, when it wraps, taller)
// than the label, a list entry wider than its list or below its end. Pages
// and dialogs are checked in every UI language by walking their widget
// trees with it.

#include <QRect>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace testsupport {

struct OverflowingText {
  std::string where;  // window, class and object name of the control
  std::string text;
  int nNeeded = 0;    // pixels the text needs (width, or height when it wraps)
  int nRoom = 0;      // pixels the control gives it
  bool bHeight = false;
};

// Where a widget that paints its own text draws it (in its own
// coordinates); an empty rect leaves the widget to the rules of its class.
using CaptionRoom = std::function<QRect(const QWidget*)>;

// Every visible text of root's window (root and the widgets of the same
// window below it) that does not fit.
std::vector<OverflowingText> FindOverflowingTexts(QWidget* root, const CaptionRoom& room = {});

// One line per text, for a test's failure message.
std::string DescribeOverflows(const std::vector<OverflowingText>& texts);

}  // namespace testsupport
