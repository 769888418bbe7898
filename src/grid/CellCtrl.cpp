/*
 * Gives grid cells their default behaviour: the input handlers here return 1, which lets the grid
 * go on with its own processing, and small helpers cover alignment, frames and repaints for
 * derived cells. Init stores the back pointer to the grid that repaints and host access go
 * through; until then repaints do nothing and Host falls back on the null host.
 */
#include "grid/CellCtrl.h"

#include "grid/ConfigListCtrl.h"

void CCellCtrl::Init(CConfigListCtrl* pList, const int* pListEnabled, const std::string& text) {
  m_hWndList = pList;
  m_pListEnabled = pListEnabled;
  m_strText = text;
}

int CCellCtrl::OnChar(unsigned, unsigned, unsigned) { return 1; }
int CCellCtrl::OnKeyDown(unsigned, unsigned, unsigned) { return 1; }
int CCellCtrl::OnKeyUp(unsigned, unsigned, unsigned) { return 1; }

int CCellCtrl::OnLButtonDown(unsigned, GridPoint) {
  Activate();
  return 1;
}

int CCellCtrl::OnLButtonUp(unsigned, GridPoint) { return 1; }
int CCellCtrl::OnMouseMove(unsigned, GridPoint) { return 1; }
int CCellCtrl::OnRButtonDown(unsigned, GridPoint) { return 1; }
int CCellCtrl::OnVScroll(int, int) { return 1; }
int CCellCtrl::OnHScroll(int, int) { return 1; }
int CCellCtrl::OnMouseWheel(unsigned, int, GridPoint) { return 1; }

unsigned CCellCtrl::GetTextAlign() const {
  if (m_dwStyle & CCS_CENTER) return GT_CENTER;
  if (m_dwStyle & CCS_RIGHT) return GT_RIGHT;
  return GT_LEFT;
}

// The grid's enabled flag is read through the pointer on each call, so a change in the grid shows
// at the next paint without telling the cells.
bool CCellCtrl::IsDrawnDisabled() const {
  return (m_pListEnabled != nullptr && *m_pListEnabled == 0) || (m_dwStyle & CCS_DISABLED) != 0;
}

void CCellCtrl::DrawFrame(IGridPainter& dc, const GridRect& r) const {
  const uint32_t style = GetStyle();
  const bool bActive = m_bActive != 0;
  // An edge wins over a frame when the style asks for both in the same active state.
  if ((bActive && (style & CCS_EDGEACTIVE)) || (!bActive && (style & CCS_EDGE))) {
    dc.DrawEdge(r, GridEdge::Sunken);
  } else if ((bActive && (style & CCS_FRAMEACTIVE)) || (!bActive && (style & CCS_FRAME))) {
    dc.DrawOutline(r, GridColor::Black);
  }
}

void CCellCtrl::InvalidateInList(const GridRect& r, bool bErase) const {
  if (m_hWndList != nullptr) m_hWndList->Host().Invalidate(&r, bErase);
}

IGridHost& CCellCtrl::Host() const { return m_hWndList != nullptr ? m_hWndList->Host() : NullGridHost(); }

int CCellButton::OnLButtonDown(unsigned nFlags, GridPoint point) {
  Activate();
  if (m_rcFace.Contains(point) && m_hWndList != nullptr) OnClick(nFlags, point);
  return 1;
}
