/*
 * Answers for a grid that no window shows: repaint, focus and pop-up requests are dropped, while
 * questions about sizes, screen and input get simple built-in answers, so grid code can call its
 * host without testing for one.
 */
#include "grid/GridTypes.h"

const GridMetrics& IGridHost::Metrics() const {
  static const GridMetrics metrics;
  return metrics;
}

// Without a window every character counts 7 pixels and a line 16.
int IGridHost::TextWidth(std::string_view text, GridFont) {
  int nChars = 0;
  for (unsigned char c : text) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so "é", two bytes
    // long, counts once and measures 7 pixels.
    if ((c & 0xC0) != 0x80) ++nChars;
  }
  return 7 * nChars;
}

int IGridHost::TextHeight(GridFont) { return 16; }
void IGridHost::Invalidate(const GridRect*, bool) {}
GridFocus IGridHost::GetFocus() { return {}; }
void IGridHost::SetFocusToGrid() {}
GridPoint IGridHost::ClientToScreen(GridPoint p) { return p; }
GridRect IGridHost::FullScreenArea() { return {0, 0, 1024, 768}; }
bool IGridHost::IsLeftButtonDown() { return false; }
int IGridHost::WheelScrollLines() { return 3; }
void IGridHost::StartPressedStateTimer(const PressedStateRecord&) {}
void IGridHost::ShowPopupWindow(CListCtrlCellWnd*, const GridRect&) {}
void IGridHost::HidePopupWindow(CListCtrlCellWnd*) {}
void IGridHost::FocusPopupWindow(CListCtrlCellWnd*) {}
void IGridHost::InvalidatePopup(CListCtrlCellWnd*, bool) {}
void IGridHost::ReleaseMouseCapture() {}
void IGridHost::PopupDestroyed(CListCtrlCellWnd*) {}

IGridHost& NullGridHost() {
  static IGridHost host;
  return host;
}
