/*
 * Keeps the state of a cell's pop-up and turns input into changes of it. CreatePopup ties the
 * pop-up to its grid and comes first, since the input handlers do nothing without a grid. For the
 * option list, the highlight is a row counted from the first shown one, so the option meant is
 * scroll position plus highlight. Handlers change these two numbers and ask the host for a
 * repaint; closing reports to the grid and then hides the window.
 */
#include "grid/PopUpScrollList.h"

#include <algorithm>

#include "grid/CellDropDown.h"
#include "grid/ConfigListCtrl.h"

// ------------------------------------------------------------------ base

CListCtrlCellWnd::~CListCtrlCellWnd() {
  // The grid is still used here, so a pop-up must be destroyed before the grid it belongs to.
  if (m_pList != nullptr) m_pList->Host().PopupDestroyed(this);
}

IGridHost& CListCtrlCellWnd::Host() const { return m_pList != nullptr ? m_pList->Host() : NullGridHost(); }

void CListCtrlCellWnd::Notify(unsigned nCode, long nValue) {
  if (m_pList != nullptr) m_pList->OnCellPopup(nCode, nValue);
}

void CListCtrlCellWnd::Invalidate(bool bErase) { Host().InvalidatePopup(this, bErase); }

void CListCtrlCellWnd::ShowAt(const GridRect& rcScreen) {
  // Rectangle and flag are set before the host is called, because the host lays out the scroll bar
  // from this rectangle while showing the window.
  m_rcWindow = rcScreen;
  m_bVisible = true;
  Host().ShowPopupWindow(this, rcScreen);
}

void CListCtrlCellWnd::Hide() {
  if (!m_bVisible) return;
  // Cleared before the window goes: the view's hide event takes a pop-up that still counts as
  // visible for one closed from outside and would call OnDismissed.
  m_bVisible = false;
  Host().HidePopupWindow(this);
}

void CListCtrlCellWnd::ClosePopup() {
  Notify(CPN_CLOSE, 0);
  Host().ReleaseMouseCapture();
  Hide();
}

void CListCtrlCellWnd::OnKeyDown(unsigned nKey) {
  if (nKey != GK_F4 || m_pList == nullptr) return;
  CConfigListCtrl::DispatchScope scope(*m_pList);
  // The qualified call bypasses the override in CPopUpScrollList, which would report the
  // highlighted option as chosen.
  CListCtrlCellWnd::ClosePopup();
}

void CListCtrlCellWnd::OnDismissed() {
  if (!m_bVisible || m_pList == nullptr) return;
  CConfigListCtrl::DispatchScope scope(*m_pList);
  // The window is already gone, so a Hide() during the deactivation finds nothing left to do.
  m_bVisible = false;
  m_pList->DeactivateCurrentCell();
}

// ------------------------------------------------------------- scroll bar

int PopupScrollBar::MaxPos() const {
  // With 10 options and a page of 6 the highest position is 9 - 6 + 1 = 4, which shows options 4
  // to 9. An empty list has nMax -1; the lower bound then gives 0 and keeps the range valid for
  // std::clamp.
  const int nTop = nPage > 0 ? nMax - nPage + 1 : nMax;
  return std::max(nMin, nTop);
}

int PopupScrollBar::SetPos(int nNewPos) {
  nPos = std::clamp(nNewPos, nMin, MaxPos());
  return nPos;
}

// ------------------------------------------------------------ option list

bool CPopUpScrollList::CreatePopup(CConfigListCtrl* pList, CCellCtrl* pOwner) {
  m_pList = pList;
  m_pCombo = dynamic_cast<CCellComboBox*>(pOwner);
  // Needs m_pCombo set, as the range comes from its options.
  InitScrollBar();
  return m_pCombo != nullptr;
}

void CPopUpScrollList::InitScrollBar() {
  const int nOptions = m_pCombo != nullptr ? static_cast<int>(m_pCombo->GetOptions().size()) : 0;
  m_scroll.nMin = 0;
  m_scroll.nMax = nOptions - 1;
  m_scroll.nPage = m_pCombo != nullptr ? m_pCombo->GetVisibleRows() : 0;
  m_scroll.nPos = 0;
  m_scroll.nTrackPos = 0;
  Invalidate(false);
}

void CPopUpScrollList::ScrollToSelection() {
  if (m_pCombo == nullptr) return;
  const int nCurSel = m_pCombo->GetCurSel();
  const int nVisible = m_pCombo->GetVisibleRows();
  m_nHighlight = nCurSel;
  // A selection beyond the first page is put on the last row: option 8 with 6 rows gives position
  // 3 and highlight 5. SetPos clamps to the range set by InitScrollBar, so that must match the
  // options by now.
  if (nCurSel >= nVisible) {
    m_scroll.SetPos(nCurSel - nVisible + 1);
    m_nHighlight = nVisible - 1;
  } else {
    m_scroll.SetPos(0);
  }
  Invalidate(false);
}

void CPopUpScrollList::ClosePopup() {
  Notify(CPN_SELECT, m_scroll.nPos + m_nHighlight);
  Host().ReleaseMouseCapture();
  Hide();
}

int CPopUpScrollList::GetShownRows() const {
  if (m_pCombo == nullptr) return 0;
  return std::min(m_pCombo->GetVisibleRows(), static_cast<int>(m_pCombo->GetOptions().size()));
}

bool CPopUpScrollList::IsScrollBarShown() const {
  return m_pCombo != nullptr && static_cast<int>(m_pCombo->GetOptions().size()) > m_pCombo->GetVisibleRows();
}

GridRect CPopUpScrollList::GetScrollBarRect() const {
  const GridMetrics& m = Host().Metrics();
  const GridRect area = GetClientRect().Deflated(m.cxBorder, m.cyBorder);
  return {area.right - m.cxVScroll, area.top, area.right, area.bottom};
}

GridRect CPopUpScrollList::ListArea(bool bForMouse) const {
  const GridMetrics& m = Host().Metrics();
  GridRect area = GetClientRect().Deflated(m.cxBorder, m.cyBorder);
  // For the mouse the strip at the right edge belongs to no row, so moving over it leaves the
  // highlight where it was.
  if (bForMouse || IsScrollBarShown()) area.right -= m.cxVScroll;
  return area;
}

int CPopUpScrollList::RowHeight(const GridRect& area) const {
  const int n = GetShownRows();
  // Integer division: 100 pixels for 6 rows give 16 each, and the 4 left over at the bottom belong
  // to no row. Without rows the fixed height below avoids a division by zero.
  if (n > 0) return area.Height() / n;
  const GridMetrics& m = Host().Metrics();
  return m.cyVThumb - 2 * m.cyBorder;
}

GridRect CPopUpScrollList::GetRowRect(int nRow, bool bForMouse) const {
  const GridRect area = ListArea(bForMouse);
  const int h = RowHeight(area);
  return {area.left, area.top + nRow * h, area.right, area.top + (nRow + 1) * h};
}

int CPopUpScrollList::GetHighlightedOption() const {
  if (m_nHighlight < 0 || m_nHighlight >= GetShownRows()) return -1;
  return m_scroll.nPos + m_nHighlight;
}

void CPopUpScrollList::OnPaint(IGridPainter& dc) {
  const GridMetrics& m = Host().Metrics();
  dc.DrawOutline(GetClientRect(), GridColor::Black);
  const int n = GetShownRows();
  if (n == 0) {
    dc.FillRect(GetRowRect(0, false), GridColor::Window);
    return;
  }
  const std::vector<std::string>& options = m_pCombo->GetOptions();
  for (int i = 0; i < n; ++i) {
    const GridRect row = GetRowRect(i, false);
    dc.FillRect(row, i == m_nHighlight ? GridColor::Highlight : GridColor::Window);
    GridRect rcText = row;
    rcText.left += m.cxDlgFrame;
    rcText.right -= m.cxDlgFrame;
    rcText.top += m.cyBorder;
    const size_t nOption = static_cast<size_t>(m_scroll.nPos + i);
    // The options are read afresh while the scroll range dates from InitScrollBar, so the index is
    // tested before use.
    if (nOption < options.size()) m_pCombo->DrawItemText(dc, rcText, options[nOption], i == m_nHighlight, false);
  }
}

void CPopUpScrollList::OnLButtonDown(unsigned, GridPoint) {
  if (m_pList == nullptr) return;
  CConfigListCtrl::DispatchScope scope(*m_pList);
  ClosePopup();
}

void CPopUpScrollList::OnMouseMove(unsigned nFlags, GridPoint point) {
  if (m_pList == nullptr) return;
  CConfigListCtrl::DispatchScope scope(*m_pList);
  if (m_pCombo != nullptr) m_pCombo->OnMouseMove(nFlags, point);
  const int n = GetShownRows();
  for (int i = 0; i < n; ++i) {
    if (GetRowRect(i, true).Contains(point)) {
      if (i != m_nHighlight) {
        m_nHighlight = i;
        Invalidate(false);
      }
      break;
    }
  }
}

void CPopUpScrollList::OnVScroll(int nCode, int nPos) {
  if (m_pList == nullptr || m_pCombo == nullptr) return;
  CConfigListCtrl::DispatchScope scope(*m_pList);
  const int nVisible = m_pCombo->GetVisibleRows();
  const int nOld = m_scroll.nPos;
  int nNew = nOld;
  switch (nCode) {
    case GS_LINEUP: nNew -= 1; break;
    case GS_LINEDOWN: nNew += 1; break;
    case GS_PAGEUP: nNew -= nVisible; break;
    case GS_PAGEDOWN: nNew += nVisible; break;
    case GS_THUMBTRACK:
      m_scroll.nTrackPos = nPos;
      nNew = nPos;
      break;
    default: break;
  }
  nNew = m_scroll.SetPos(nNew);
  // Moves the highlight against the scrolling so that the sum stays the same. A page up of 6 from
  // position 3 with highlight 2 stops at 0 and gives highlight 5: option 5 before and after. The
  // highlight may leave the shown rows this way, even below 0.
  m_nHighlight += nOld - nNew;
  Invalidate(false);
}

// One row per wheel message. The highlight follows the rows actually
// scrolled, so it stays on the same option also for wheels that report
// several notches or fractions of one in a message.
void CPopUpScrollList::OnMouseWheel(unsigned, int nDelta, GridPoint) {
  if (m_pList == nullptr) return;
  CConfigListCtrl::DispatchScope scope(*m_pList);
  const int nOld = m_scroll.nPos;
  const int nTarget = nDelta > 0 ? nOld - 1 : nDelta < 0 ? nOld + 1 : nOld;
  const int nNew = m_scroll.SetPos(nTarget);
  m_nHighlight += nOld - nNew;
  Invalidate(false);
}

void CPopUpScrollList::OnKeyDown(unsigned nKey) {
  if (m_pList == nullptr || m_pCombo == nullptr) return;
  CConfigListCtrl::DispatchScope scope(*m_pList);
  const int nVisible = m_pCombo->GetVisibleRows();
  const int nOptions = static_cast<int>(m_pCombo->GetOptions().size());
  const int n = GetShownRows();
  int p = m_scroll.nPos;
  switch (nKey) {
    case GK_PRIOR:
      // The first press goes to the top row, the next one scrolls. Here the highlight keeps its
      // row while the list moves, so the option changes, unlike with the wheel or the scroll bar.
      if (m_nHighlight != 0)
        m_nHighlight = 0;
      else
        p -= nVisible;
      break;
    case GK_NEXT:
      if (m_nHighlight < n - 1)
        m_nHighlight = n - 1;
      else
        p += nVisible;
      break;
    // Negative when there are fewer options than rows; SetPos below brings it back to 0.
    case GK_END: p = nOptions - nVisible; break;
    case GK_HOME: p = 0; break;
    case GK_UP:
      if (m_nHighlight != 0)
        --m_nHighlight;
      else
        p -= 1;
      break;
    case GK_DOWN:
      if (m_nHighlight < n - 1)
        ++m_nHighlight;
      else
        p += 1;
      break;
    default: break;
  }
  m_scroll.SetPos(p);
  Invalidate(true);
  // Comes last because F4, which the switch leaves alone, closes the pop-up in the base class.
  CListCtrlCellWnd::OnKeyDown(nKey);
}
