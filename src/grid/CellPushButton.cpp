/*
 * Paints a button cell and turns clicks on its face into a call of the given function. Draw sets
 * the face rectangle that later clicks are tested against, so the cell must have been painted
 * before it can be clicked.
 */
#include "grid/CellPushButton.h"

#include <utility>

#include "grid/ConfigListCtrl.h"

CCellPushButton::CCellPushButton(ClickFunction onClick) : m_onClick(std::move(onClick)) { m_dwStyle = CCS_CENTER; }

int CCellPushButton::OnClick(unsigned, GridPoint) {
  // The grid gets a copy of the function and runs it once the event is over, so the function may
  // even remove this cell.
  if (m_onClick && m_hWndList != nullptr) m_hWndList->PostCall(m_onClick);
  return 1;
}

int CCellPushButton::OnLButtonDown(unsigned nFlags, GridPoint point) {
  m_bActive = 1;
  CCellButton::OnLButtonDown(nFlags, point);
  return 0;
}

int CCellPushButton::OnLButtonUp(unsigned, GridPoint) {
  m_bActive = 0;
  InvalidateInList(m_rcFace, false);
  return 0;
}

int CCellPushButton::GetPreferredWidth() {
  if (m_strText.empty()) return 20;
  return Host().TextWidth(m_strText + "i", GridFont::Cell) + 20;
}

void CCellPushButton::Draw(IGridPainter& dc, const GridRect& L, unsigned) {
  const bool bDisabled = IsDrawnDisabled();
  m_rcFace = GridRect{};
  // A label 100 wide leaves a caption area 70 wide; the face is narrower still by cxEdge.
  const GridRect R = L.Deflated(15, 15);
  m_rcCaption = R;
  dc.FillRect(R, bDisabled ? GridColor::BtnFace : GridColor::Window);

  m_rcFace = R;
  m_rcFace.right -= Host().Metrics().cxEdge;
  dc.DrawBox(m_rcFace, GridColor::BtnFace, GridColor::Black);

  if (!m_strText.empty()) {
    GridRect rcText = R;
    // The pressed caption shifts by one border width, which makes the face seem to sink.
    if (m_bActive && !bDisabled) {
      dc.DrawEdge(m_rcFace, GridEdge::Etched);
      rcText = R.Offset(Host().Metrics().cxBorder, Host().Metrics().cyBorder);
    } else {
      dc.DrawEdge(m_rcFace, GridEdge::Raised);
    }
    dc.DrawText(rcText, m_strText, GT_CENTER | GT_VCENTER | GT_SINGLELINE | GT_END_ELLIPSIS,
                bDisabled ? GridColor::GrayText : GridColor::WindowText, GridFont::Cell);
  } else {
    dc.DrawBitmap(m_nBitmapId, L.left + 3, L.top + 2);
  }
}
