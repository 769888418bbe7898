#pragma once
// The tip a settings field shows about what was typed or pasted into it:
// where to find it, and whether it stands where it belongs.

#include <string>

class QRect;
class QWidget;

namespace testsupport {

// The tip shown now, if any.
QWidget* ShownTip();

// Why a tip at tip (its frame, in screen coordinates) does not stand beside
// field: just below it, across its column, within the page the field is on
// (never over the window's navigation). Empty when it does.
std::string TipPlacementFault(const QRect& tip, const QWidget& field);

}  // namespace testsupport
