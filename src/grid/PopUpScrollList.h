#pragma once
// Pop-up windows of grid cells. CListCtrlCellWnd is the base: it knows the
// grid it reports to and closes itself with a notification.
// CPopUpScrollList is the option list of a CCellComboBox: at most the combo
// box's number of visible rows (6) of options with a vertical scroll bar,
// one row highlighted under the mouse or the arrow keys; a click chooses the
// highlighted option.
//
// The objects hold the pop-up's whole state; the view shows it in a popup
// frame (IGridHost::ShowPopupWindow) and turns its mouse, wheel, key and
// scroll-bar input into the On... calls below.

#include <string>

#include "grid/GridTypes.h"

class CConfigListCtrl;
class CCellCtrl;
class CCellComboBox;

class CListCtrlCellWnd {
 public:
  CListCtrlCellWnd() = default;
  virtual ~CListCtrlCellWnd();
  CListCtrlCellWnd(const CListCtrlCellWnd&) = delete;
  CListCtrlCellWnd& operator=(const CListCtrlCellWnd&) = delete;

  // Creates the (hidden) window for pOwner, a cell of pList.
  virtual bool CreatePopup(CConfigListCtrl* pList, CCellCtrl* pOwner) = 0;
  // Reports the close to the grid (CPN_CLOSE), releases the mouse and hides.
  virtual void ClosePopup();
  // F4 closes without a choice.
  virtual void OnKeyDown(unsigned nKey);
  virtual void OnPaint(IGridPainter& dc) { (void)dc; }

  // Window state.
  bool IsCreated() const { return m_pList != nullptr; }
  bool IsWindowVisible() const { return m_bVisible; }
  // Screen rectangle where the window was last placed.
  const GridRect& GetWindowRect() const { return m_rcWindow; }
  GridRect GetClientRect() const { return {0, 0, m_rcWindow.Width(), m_rcWindow.Height()}; }
  // Places the window (screen coordinates) and shows it.
  void ShowAt(const GridRect& rcScreen);
  void Hide();
  // The window was closed from outside (a click elsewhere, the window
  // system): the grid's active cell is deactivated, which ends the open state.
  void OnDismissed();
  CConfigListCtrl* GetList() const { return m_pList; }

 protected:
  void Notify(unsigned nCode, long nValue);
  IGridHost& Host() const;
  void Invalidate(bool bErase);

  CConfigListCtrl* m_pList = nullptr;

 private:
  bool m_bVisible = false;
  GridRect m_rcWindow;
};

// State of the pop-up's vertical scroll bar.
struct PopupScrollBar {
  int nMin = 0;
  int nMax = 0;
  int nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;

  // Highest position the bar accepts.
  int MaxPos() const;
  // Sets the position, kept inside the range; returns the position taken.
  int SetPos(int nNewPos);
};

class CPopUpScrollList : public CListCtrlCellWnd {
 public:
  bool CreatePopup(CConfigListCtrl* pList, CCellCtrl* pOwner) override;
  // Reports the highlighted option (CPN_SELECT with scroll position +
  // highlight), releases the mouse and hides.
  void ClosePopup() override;

  // Range 0..options-1, page = visible rows, position 0.
  void InitScrollBar();
  // Highlight and scroll position that show the combo box's current option.
  void ScrollToSelection();

  void OnPaint(IGridPainter& dc) override;
  void OnLButtonDown(unsigned nFlags, GridPoint point);
  void OnMouseMove(unsigned nFlags, GridPoint point);
  void OnVScroll(int nCode, int nPos);
  // Scrolls one row per wheel message; the same option stays highlighted.
  void OnMouseWheel(unsigned nFlags, int nDelta, GridPoint point);
  void OnKeyDown(unsigned nKey) override;

  int GetHighlight() const { return m_nHighlight; }
  // Index of the highlighted option, or -1 when no shown row is highlighted.
  int GetHighlightedOption() const;
  int GetScrollPos() const { return m_scroll.nPos; }
  const PopupScrollBar& GetScrollBar() const { return m_scroll; }
  // The scroll bar is shown when there are more options than rows; it sits
  // at the right edge inside the frame (client coordinates).
  bool IsScrollBarShown() const;
  GridRect GetScrollBarRect() const;
  // Number of rows shown.
  int GetShownRows() const;
  // Rectangle of row i in client coordinates, laid out as for painting
  // (bForMouse: as the mouse test does, always leaving room for the bar).
  GridRect GetRowRect(int nRow, bool bForMouse) const;
  CCellComboBox* GetCombo() const { return m_pCombo; }

 private:
  GridRect ListArea(bool bForMouse) const;
  int RowHeight(const GridRect& area) const;

  CCellComboBox* m_pCombo = nullptr;
  int m_nHighlight = 0;
  PopupScrollBar m_scroll;
};
