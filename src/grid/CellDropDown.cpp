/*
 * Opens, places and closes the pop-up of a drop-down cell, and builds a choice cell on top of
 * that. The grid calls BeginEdit to fix the button and face rectangles; a click on the face or F4
 * then reaches OnClick, which shows the pop-up, and the result comes back through OnPopupNotify.
 * The window, m_bOpen and the grid's pop-up flag have to change together. The pressed look is one
 * static value shared by the cells, so painting also looks at m_bActive.
 */
#include "grid/CellDropDown.h"

#include <algorithm>
#include <utility>

#include "grid/ConfigListCtrl.h"
#include "grid/PopUpScrollList.h"
#include "text/TextUtil.h"

int CCellDropDown::s_nPressedState = 0;

namespace {

// Next code point of a UTF-8 text; a malformed byte counts as itself.
char32_t NextCodePoint(const std::string& s, size_t& i) {
  char32_t cp = 0;
  const size_t length = DecodeUtf8(std::string_view(s).substr(i), cp);
  // Stepping over one byte keeps the caller's loop moving on malformed text. The index must be
  // below the size of the text on entry.
  if (length == 0) return static_cast<unsigned char>(s[i++]);
  i += length;
  return cp;
}

// Upper case of the letters of the program's languages (Latin, Greek, Cyrillic).
char32_t FoldCase(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  // 0xF7 is the division sign, not a letter. For the rest, 0xE9 becomes 0xC9.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs: even upper, odd lower, except 0x139..0x148 and
    // 0x179..0x17E where the upper case is odd.
    const bool bOddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // With odd upper case 0x13A becomes 0x139; in the other ranges 0x101 becomes 0x100.
    if (bOddUpper) return (c % 2 == 0) ? c - 1 : c;
    return (c % 2 == 1) ? c - 1 : c;
  }
  // 0x3C2, the final sigma, has no capital 32 places below it, so it stays as it is.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

// Compares code point by code point, so texts of different byte length can still be equal. Both
// must run out together: "ab" and "ABC" match twice, then fail because the second has a letter
// left.
bool EqualNoCase(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

}  // namespace

// ---------------------------------------------------------------- drop-down

CCellDropDown::CCellDropDown() = default;
CCellDropDown::~CCellDropDown() = default;

void CCellDropDown::Init(CConfigListCtrl* pList, const int* pListEnabled, const std::string& text) {
  // The base call has to come first: it sets the grid pointer that Host() needs to deliver the
  // real metrics.
  CCellCtrl::Init(pList, pListEnabled, text);
  const GridMetrics& m = Host().Metrics();
  m_nButtonWidth = m.cxVScroll + m.cxEdge;
}

void CCellDropDown::RecalcTextRect() {
  const GridMetrics& m = Host().Metrics();
  m_rcText = {m_rcCell.left + m.cxEdge, m_rcCell.top + m.cyEdge, m_rcCell.right - m_nButtonWidth,
              m_rcCell.bottom - m.cyEdge};
}

void CCellDropDown::SetRect(const GridRect& rcLabel) {
  m_rcCell = rcLabel;
  // Equality counts as too narrow: a button 19 wide in a cell 19 wide leaves no room for text, and
  // OnClick then refuses to open.
  m_bTooNarrow = m_nButtonWidth >= rcLabel.Width() ? 1 : 0;
  RecalcTextRect();
}

// The grid calls this before it passes on a click, so the face test uses the cell's current
// position after scrolling or resizing.
void CCellDropDown::BeginEdit(const GridRect& rcLabel) {
  m_rcCell = rcLabel;
  RecalcTextRect();
  m_rcButton = rcLabel;
  m_rcButton.left = rcLabel.right - m_nButtonWidth;
  m_rcFace = m_bWholeCell ? rcLabel : m_rcButton;
}

// Closes without touching the focus or repainting, which suits deactivation, scrolling and focus
// loss. EndPopup is the variant that repaints and hands the focus back to the grid.
void CCellDropDown::HidePopup() {
  if (m_pPopup && m_pPopup->IsCreated()) m_pPopup->Hide();
  m_bOpen = 0;
  if (m_hWndList != nullptr) m_hWndList->SetPopupOpenFlagValue(0);
}

void CCellDropDown::EndPopup() {
  m_bOpen = 0;
  if (m_hWndList != nullptr) m_hWndList->SetPopupOpenFlagValue(0);
  if (m_pPopup && m_pPopup->IsCreated()) m_pPopup->Hide();
  InvalidateInList(m_rcText, false);
  InvalidateInList(m_rcCell, false);
  if (m_hWndList != nullptr) Host().SetFocusToGrid();
}

void CCellDropDown::Deactivate() {
  m_bActive = 0;
  HidePopup();
}

void CCellDropDown::OnLayoutChanged() { HidePopup(); }

int CCellDropDown::OnClick(unsigned, GridPoint point) {
  // A click while open closes the pop-up, so the same click or key toggles it. A cell that is too
  // narrow ignores the click.
  if (m_bTooNarrow || m_bOpen) {
    if (!m_bTooNarrow && m_pPopup) {
      if (m_pPopup->IsCreated()) m_pPopup->Hide();
      m_bOpen = 0;
      if (m_hWndList != nullptr) m_hWndList->SetPopupOpenFlagValue(0);
    }
    return 1;
  }
  if (!m_pPopup || !m_pPopup->IsCreated() || m_hWndList == nullptr) return 1;

  // Below the cell, unless that leaves the screen (a corner on the right or
  // bottom edge counts as outside): then above it.
  IGridHost& host = Host();
  auto toScreen = [&host](const GridRect& r) {
    const GridPoint tl = host.ClientToScreen({r.left, r.top});
    const GridPoint br = host.ClientToScreen({r.right, r.bottom});
    return GridRect{tl.x, tl.y, br.x, br.y};
  };
  GridRect r = GetPopupRect(true);
  const GridRect screen = host.FullScreenArea();
  const GridRect rs = toScreen(r);
  // Testing two opposite corners is enough for a rectangle. The place above the cell is taken
  // without a second test.
  if (!screen.Contains({rs.left, rs.top}) || !screen.Contains({rs.right, rs.bottom})) r = GetPopupRect(false);

  m_pPopup->ShowAt(toScreen(r));
  SyncPopup();
  host.FocusPopupWindow(m_pPopup.get());
  m_bOpen = 1;
  m_hWndList->SetPopupOpenFlagValue(1);
  s_nPressedState = 1;
  InvalidateInList(m_rcButton, false);
  // The record carries the click point and the button rectangle, which
  // CConfigListCtrl::OnPressedStateTimer uses to decide whether the button still looks pressed.
  if (m_bUseThread) host.StartPressedStateTimer({point, m_rcButton});
  return 1;
}

int CCellDropDown::OnKeyDown(unsigned nKey, unsigned, unsigned nFlags) {
  // This skips the face test, so the point does not matter for opening; it just travels into the
  // timer record.
  if (nKey == GK_F4) OnClick(nFlags, {0, 0});
  return 1;
}

int CCellDropDown::OnLButtonDown(unsigned nFlags, GridPoint point) {
  m_bActive = 1;
  CCellButton::OnLButtonDown(nFlags, point);
  // Zero keeps the grid from running DefaultClick, which would change the row selection and pull
  // the focus to the grid.
  return 0;
}

int CCellDropDown::OnLButtonUp(unsigned, GridPoint) {
  // This ends the pressed look. The grid's own active-cell pointer is untouched, so keys and
  // pop-up notifications still reach this cell.
  m_bActive = 0;
  InvalidateInList(m_rcFace, false);
  return 0;
}

// Scrolling moves the cell away from its pop-up: the pop-up closes for good,
// so that the next click on the cell opens it again.
int CCellDropDown::OnVScroll(int, int) {
  HidePopup();
  return 1;
}

int CCellDropDown::OnHScroll(int, int) {
  HidePopup();
  return 1;
}

void CCellDropDown::OnKillFocus(const GridFocus& newFocus) {
  if (!m_pPopup || !m_pPopup->IsWindowVisible()) return;
  // Focus moving into the cell's own pop-up is part of opening it and must not close it again.
  if (newFocus.kind == GridFocus::CellPopup && newFocus.pPopup == m_pPopup.get()) return;
  HidePopup();
  InvalidateInList(m_rcButton, false);
}

void CCellDropDown::OnPopupNotify(unsigned nCode, long nValue) {
  switch (nCode) {
    case CPN_SELECT:
      // The item is taken before EndPopup, so the repaint requested there shows the new value.
      SelectItem(static_cast<int>(nValue));
      EndPopup();
      break;
    case CPN_UPDATE:
      OnPopupUpdate(nValue);
      InvalidateInList(m_rcText, false);
      break;
    case CPN_CLOSE:
      EndPopup();
      break;
    default:
      break;
  }
}

void CCellDropDown::Draw(IGridPainter& dc, const GridRect& R, unsigned) {
  DrawFrame(dc, R);
  if (R.Width() > m_nButtonWidth) {
    const GridMetrics& m = Host().Metrics();
    const GridRect button{R.right - m.cxEdge - m.cxVScroll, R.top + m.cyEdge, R.right - m.cxEdge, R.bottom - m.cyEdge};
    const int bPressed = m_bUseThread ? s_nPressedState : m_bOpen;
    DropButtonState state = DropButtonState::Normal;
    if (IsDrawnDisabled())
      state = DropButtonState::Inactive;
    else if (bPressed && m_bActive)
      state = DropButtonState::Pressed;
    dc.DrawDropButton(button, state);
    // Painting also refreshes this flag, so a click opens the pop-up just where a button was
    // drawn.
    m_bTooNarrow = 0;
  } else {
    m_bTooNarrow = 1;
  }
}

// ---------------------------------------------------------------- combo box

CCellComboBox::CCellComboBox() {
  // This makes the object alone; its window is created in Init, which is why OnClick asks
  // IsCreated first.
  m_pPopup = std::make_unique<CPopUpScrollList>();
  m_bWholeCell = 1;
}

CCellComboBox::CCellComboBox(std::vector<std::string> options) : CCellComboBox() {
  m_arrOptions = std::move(options);
  m_bOptionsGiven = true;
}

CPopUpScrollList* CCellComboBox::GetScrollList() const { return static_cast<CPopUpScrollList*>(m_pPopup.get()); }

void CCellComboBox::Init(CConfigListCtrl* pList, const int* pListEnabled, const std::string& text) {
  CCellDropDown::Init(pList, pListEnabled, text);
  // Init drops an earlier selection, so SetCurSel has to be called after the cell was given to the
  // grid.
  m_nCurSel = -1;
  if (!m_bOptionsGiven) {
    m_arrOptions.clear();
    size_t start = 0;
    for (;;) {
      // Empty text yields one empty option, and a trailing line feed adds an empty last one.
      const size_t lf = text.find('\n', start);
      if (lf == std::string::npos) {
        m_arrOptions.push_back(text.substr(start));
        break;
      }
      m_arrOptions.push_back(text.substr(start, lf - start));
      start = lf + 1;
    }
    // A text that begins with the current option followed by all options.
    for (size_t i = 1; m_arrOptions.size() > 1 && i < m_arrOptions.size(); ++i) {
      // "B\nA\nB\nC" splits into B, A, B, C. The match is at i = 2, the leading B is erased, and
      // m_nCurSel becomes 1, the index of B in A, B, C.
      if (EqualNoCase(m_arrOptions[i], m_arrOptions[0])) {
        m_arrOptions.erase(m_arrOptions.begin());
        m_nCurSel = static_cast<int>(i) - 1;
        break;
      }
    }
  }
  m_strText = m_nCurSel >= 0 ? m_arrOptions[m_nCurSel] : std::string();
  m_pPopup->CreatePopup(pList, this);
}

int CCellComboBox::SetCurSel(int nIndex) {
  if (nIndex < 0 || nIndex >= static_cast<int>(m_arrOptions.size())) return 0;
  m_nCurSel = nIndex;
  m_strText = m_arrOptions[nIndex];
  RecalcTextRect();
  if (m_hWndList != nullptr) {
    // Any width or text may have changed, so the whole grid is repainted. The item text is written
    // here because no pop-up event follows to do it.
    Host().Invalidate(nullptr, true);
    m_hWndList->SetTextOfCell(this, m_strText);
  }
  return 1;
}

// Stores the choice and nothing more: CConfigListCtrl::OnCellPopup writes the cell's text into the
// list item after the notification returns.
void CCellComboBox::SelectItem(int nIndex) {
  if (nIndex < 0 || nIndex >= static_cast<int>(m_arrOptions.size())) return;
  m_nCurSel = nIndex;
  m_strText = m_arrOptions[nIndex];
}

void CCellComboBox::SyncPopup() { GetScrollList()->ScrollToSelection(); }

GridRect CCellComboBox::GetPopupRect(bool bBelow) {
  const GridMetrics& m = Host().Metrics();
  GridRect r = m_rcCell;
  const int h = Host().TextHeight(GridFont::List);
  const int nOptions = static_cast<int>(m_arrOptions.size());
  // Ten options with six visible rows give 6. With a text height of 16 and a border of 1, the
  // pop-up is 6 * 16 + 2 = 98 high.
  const int nRows = std::min(m_nVisibleRows, nOptions);
  if (bBelow) {
    r.top = r.bottom;
    r.bottom = r.top + h * nRows + 2 * m.cyBorder;
    // Without options the height would be just the borders, so a scroll thumb's height is used
    // instead.
    if (nOptions == 0) r.bottom = r.top + m.cyVThumb;
  } else {
    r.bottom = r.top;
    r.top = r.bottom - h * nRows - 2 * m.cyBorder;
    if (nOptions == 0) r.top -= m.cyVThumb;
  }
  return r;
}

void CCellComboBox::DrawItemText(IGridPainter& dc, const GridRect& r, const std::string& text, bool,
                                 bool bDisabled) const {
  dc.DrawText(r, text, GetTextAlign() | GT_BOTTOM | GT_END_ELLIPSIS,
              bDisabled ? GridColor::GrayText : GridColor::WindowText, GridFont::Cell);
}

void CCellComboBox::Draw(IGridPainter& dc, const GridRect& R, unsigned nItemState) {
  const bool bDisabled = IsDrawnDisabled();
  const GridMetrics& m = Host().Metrics();
  dc.FillRect(R, bDisabled ? GridColor::BtnFace : GridColor::Window);
  GridRect rcText = R.Deflated(m.cxDlgFrame, m.cyDlgFrame);
  // The text stops short of the drop button, so its ellipsis is not painted over by the base Draw
  // that follows.
  rcText.right -= m.cxVScroll;
  DrawItemText(dc, rcText, m_strText, false, bDisabled);
  CCellDropDown::Draw(dc, R, nItemState);
  // The first paint goes by m_bOpen; from then on the button follows the shared pressed state and
  // OnClick starts the timer.
  m_bUseThread = 1;
}

int CCellComboBox::GetPreferredWidth() {
  if (m_hWndList == nullptr) return 0;
  // Room for the widest option, since any of them may become the value,
  // inside the frame and beside the drop button (as Draw places it).
  int nText = Host().TextWidth(m_strText + "i", GridFont::Cell);
  for (const std::string& option : m_arrOptions) nText = std::max(nText, Host().TextWidth(option + "i", GridFont::Cell));
  const GridMetrics& m = Host().Metrics();
  return nText + 2 * m.cxDlgFrame + std::max(m.cxVScroll, m_nButtonWidth);
}

int CCellComboBox::OnMouseMove(unsigned, GridPoint point) {
  const int bPressed = (Host().IsLeftButtonDown() && m_rcButton.Contains(point)) ? 1 : 0;
  // Repainting on a change alone avoids a redraw for each mouse move.
  if (bPressed != GetPressedState()) {
    SetPressedState(bPressed);
    InvalidateInList(m_rcButton, false);
  }
  return 1;
}
