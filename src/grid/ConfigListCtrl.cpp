/*
 * Keeps the columns, row texts and cell objects of a list-like grid, and lays them out, paints
 * them and routes input to the one active cell. Cells live in m_mapCells under a key made from row
 * and column; m_setCellKeys holds the same keys sorted for the Tab walk, so both must change
 * together. Row texts mirror the cells' values and are rewritten after events that may change
 * them. Handlers that call into the active cell open a DispatchScope: cells removed and calls
 * posted meanwhile wait until the outermost scope closes.
 */
#include "grid/ConfigListCtrl.h"

#include <algorithm>
#include <utility>

#include "grid/CellDropDown.h"

namespace {
constexpr uint32_t kNoKey = 0xFFFFFFFFu;  // the key after the last and before the first
constexpr int kHScrollLine = 16;          // pixels per sideways scroll step
}  // namespace

// Column widths and sideways scrolling report here, so cells get new rectangles and the active
// cell can close its pop-up.
void CConfigHeaderCtrl::OnLayout() { m_list.RelayoutCells(); }

CConfigListCtrl::DispatchScope::DispatchScope(CConfigListCtrl& list) : m_list(list) { ++m_list.m_nDispatchDepth; }

CConfigListCtrl::DispatchScope::~DispatchScope() {
  // Scopes nest when one handler leads to another. Depth 2 going back to 1 does nothing; the flush
  // waits for 0, when no cell method called from a handler is still running.
  if (--m_list.m_nDispatchDepth == 0) m_list.FlushRetiredCells();
}

CConfigListCtrl::CConfigListCtrl() : m_wndHeader(*this), m_pHost(&NullGridHost()) {}

CConfigListCtrl::~CConfigListCtrl() {
  // With the depth at zero DestroyCell frees the cells at once instead of retiring them. Calls
  // still waiting are dropped without being run.
  m_nDispatchDepth = 0;
  DestroyAllCells();
  m_retiredCells.clear();
  m_postedCalls.clear();
}

// m_pHost is never null, since the constructor also uses the null host; the rest of the class
// calls it without a test.
void CConfigListCtrl::SetHost(IGridHost* pHost) { m_pHost = pHost != nullptr ? pHost : &NullGridHost(); }

void CConfigListCtrl::SetPopupOpenFlagValue(int nValue) const {
  if (m_pPopupOpenFlag != nullptr) *m_pPopupOpenFlag = nValue;
}

void CConfigListCtrl::Invalidate(const GridRect* pRect, bool bErase) const { m_pHost->Invalidate(pRect, bErase); }

void CConfigListCtrl::PostCall(std::function<void()> fn) {
  if (!fn) return;
  // Outside an event the function runs at once, before PostCall returns.
  if (m_nDispatchDepth > 0)
    m_postedCalls.push_back(std::move(fn));
  else
    fn();
}

void CConfigListCtrl::FlushRetiredCells() {
  // Destroying a cell or running a call can add new entries, so this repeats until both lists are
  // empty.
  while (!m_retiredCells.empty() || !m_postedCalls.empty()) {
    // The list is moved out first, so entries added while these are destroyed go into a fresh
    // vector and do not disturb this one.
    std::vector<std::unique_ptr<CCellCtrl>> cells = std::move(m_retiredCells);
    m_retiredCells.clear();
    cells.clear();
    std::vector<std::function<void()>> calls = std::move(m_postedCalls);
    m_postedCalls.clear();
    for (std::function<void()>& fn : calls) {
      // The raised depth keeps a DispatchScope opened inside the call from starting a nested
      // flush, and makes cells the call removes wait for the next round.
      ++m_nDispatchDepth;
      fn();
      --m_nDispatchDepth;
    }
  }
}

// ------------------------------------------------------------------ columns

void CConfigListCtrl::PrepareInsertColumn(int nCol) {
  // A new map avoids collisions while keys shift. For nCol = 1, the cell at (3, 1) moves to (3, 2)
  // and (3, 0) keeps its key. InsertColumn does not shift cells itself, so this has to run before
  // it for the relayout there to see the new keys.
  std::unordered_map<uint32_t, std::unique_ptr<CCellCtrl>> moved;
  for (auto& [key, pCell] : m_mapCells) {
    const int nRow = CellKeyRow(key);
    const int nKeyCol = CellKeyCol(key);
    moved[nKeyCol >= nCol ? MAKECELLKEY(nRow, nKeyCol + 1) : key] = std::move(pCell);
  }
  m_mapCells = std::move(moved);
  m_setCellKeys.clear();
  for (const auto& entry : m_mapCells) m_setCellKeys.insert(entry.first);
  // The active cell's column follows its new key; otherwise its text would be written into the
  // wrong column.
  if (m_pActiveCell != nullptr && m_nActiveCol >= nCol) ++m_nActiveCol;
}

int CConfigListCtrl::InsertColumn(int nCol, const std::string& heading, int nWidth) {
  if (nCol < 0) return -1;
  // A position past the end appends: 9 with three columns becomes 3.
  const int nAt = std::min(nCol, GetColumnCount());
  m_columns.insert(m_columns.begin() + nAt, Column{heading, std::max(0, nWidth)});
  // Texts of a row stay with their index when a column comes in front
  // (CompleteInsertColumn moves them); a later column shifts the texts after it.
  for (Row& row : m_rows) {
    // Texts "a", "b" become "a", "", "b" for a column at 1. At 0 they become "a", "b", "", and
    // CompleteInsertColumn later turns that into "", "a", "b".
    if (nAt == 0 || static_cast<size_t>(nAt) > row.texts.size())
      row.texts.resize(std::max(row.texts.size(), m_columns.size()));
    else
      row.texts.insert(row.texts.begin() + nAt, std::string());
  }
  m_wndHeader.OnLayout();
  return nAt;
}

void CConfigListCtrl::CompleteInsertColumn(int nCol) {
  if (nCol != 0 || GetColumnCount() <= 1) return;
  for (Row& row : m_rows) {
    // Going from right to left copies each text before its place is overwritten. InsertColumn at 0
    // has already made every row at least as long as the column count.
    for (int c = GetColumnCount() - 1; c >= 1; --c) row.texts[c] = row.texts[c - 1];
    row.texts[0].clear();
  }
  Invalidate(nullptr, true);
}

int CConfigListCtrl::GetColumnWidth(int nCol) const {
  if (nCol < 0 || nCol >= GetColumnCount()) return 0;
  return m_columns[nCol].nWidth;
}

bool CConfigListCtrl::SetColumnWidth(int nCol, int nWidth) {
  if (nCol < 0 || nCol >= GetColumnCount()) return false;
  m_columns[nCol].nWidth = std::max(0, nWidth);
  m_wndHeader.OnLayout();
  return true;
}

int CConfigListCtrl::GetContentWidth() const {
  int cx = 0;
  for (const Column& c : m_columns) cx += c.nWidth;
  return cx;
}

void CConfigListCtrl::AutoSizeColumn(int nCol) {
  if (nCol < 0 || nCol >= GetColumnCount()) return;
  // The mask keeps the low 16 bits of the width.
  SetColumnWidth(nCol, GetPreferredColumnWidth(nCol) & 0xFFFF);
}

int CConfigListCtrl::GetPreferredColumnWidth(int nCol) const {
  if (nCol < 0 || nCol >= GetColumnCount()) return 0;
  int nWidth = 0;
  // A grid without rows gives 0, plus the edge for column 0.
  for (int nRow = 0; nRow < GetItemCount(); ++nRow) {
    CCellCtrl* pCell = GetCell(nRow, nCol);
    const int cx = pCell != nullptr ? pCell->GetPreferredWidth()
                                    : m_pHost->TextWidth(GetItemText(nRow, nCol) + "i", GridFont::List);
    nWidth = std::max(nWidth, cx);
  }
  if (nCol == 0) nWidth += m_pHost->Metrics().cxEdge;
  return nWidth;
}

// --------------------------------------------------------------------- rows

void CConfigListCtrl::PrepareInsertRow(int nRow) {
  // The same rebuild as for columns, one row down: with nRow = 2 the cell at (2, 0) moves to (3,
  // 0), and (1, 0) stays.
  std::unordered_map<uint32_t, std::unique_ptr<CCellCtrl>> moved;
  for (auto& [key, pCell] : m_mapCells) {
    const int nKeyRow = CellKeyRow(key);
    moved[nKeyRow >= nRow ? MAKECELLKEY(nKeyRow + 1, CellKeyCol(key)) : key] = std::move(pCell);
  }
  m_mapCells = std::move(moved);
  m_setCellKeys.clear();
  for (const auto& entry : m_mapCells) m_setCellKeys.insert(entry.first);
  // The active cell moves with its key.
  if (m_pActiveCell != nullptr && m_nActiveRow >= nRow) ++m_nActiveRow;
}

int CConfigListCtrl::InsertItem(int nRow, const std::string& text) {
  if (nRow < 0) return -1;
  PrepareInsertRow(nRow);
  const int nAt = std::min(nRow, GetItemCount());
  Row row;
  // A row has at least one text, so column 0 can be written even before any column exists.
  row.texts.resize(std::max<size_t>(1, m_columns.size()));
  row.texts[0] = text;
  m_rows.insert(m_rows.begin() + nAt, std::move(row));
  Invalidate(nullptr, true);
  return nAt;
}

bool CConfigListCtrl::DeleteAllItems() {
  // The cells go before the rows; this also deactivates the active cell and so closes its pop-up.
  DestroyAllCells();
  m_rows.clear();
  m_nTopIndex = 0;
  Invalidate(nullptr, true);
  return true;
}

std::string CConfigListCtrl::GetItemText(int nRow, int nCol) const {
  if (nRow < 0 || nRow >= GetItemCount() || nCol < 0) return {};
  const Row& row = m_rows[nRow];
  return static_cast<size_t>(nCol) < row.texts.size() ? row.texts[nCol] : std::string();
}

bool CConfigListCtrl::WriteItemText(int nRow, int nCol, const std::string& text) {
  // With no columns yet, column 0 is still accepted, matching the single text InsertItem makes.
  if (nRow < 0 || nRow >= GetItemCount() || nCol < 0 || nCol >= std::max(1, GetColumnCount())) return false;
  std::vector<std::string>& texts = m_rows[nRow].texts;
  if (static_cast<size_t>(nCol) >= texts.size()) texts.resize(nCol + 1);
  texts[nCol] = text;
  GridRect rc;
  if (GetSubItemRect(nRow, nCol, &rc)) Invalidate(&rc, true);
  return true;
}

bool CConfigListCtrl::SetItem(int nRow, int nSubItem, unsigned nMask, const std::string& text, int nImage,
                              unsigned nState, unsigned nStateMask, intptr_t lParam) {
  (void)nImage, (void)lParam;  // the grid shows neither images nor item data
  // Setting an item replaces a cell at that place. The old text is cleared as well, so without
  // LVIF_TEXT the item ends up blank.
  RemoveCell(nRow, nSubItem);
  if (nRow < 0 || nRow >= GetItemCount()) return false;
  if ((nMask & LVIF_TEXT) && !WriteItemText(nRow, nSubItem, text)) return false;
  if (nMask & LVIF_STATE) SetItemState(nRow, nState, nStateMask);
  return true;
}

unsigned CConfigListCtrl::GetItemState(int nRow, unsigned nMask) const {
  if (nRow < 0 || nRow >= GetItemCount()) return 0;
  return m_rows[nRow].nState & nMask;
}

bool CConfigListCtrl::SetItemState(int nRow, unsigned nState, unsigned nMask) {
  if (nRow < 0 || nRow >= GetItemCount()) return false;
  // Bits outside nMask survive: state 3 with mask 1 and new state 0 becomes 2.
  m_rows[nRow].nState = (m_rows[nRow].nState & ~nMask) | (nState & nMask);
  return true;
}

void CConfigListCtrl::SelectOnly(int nRow) {
  for (Row& row : m_rows) row.nState &= ~(LVIS_SELECTED | LVIS_FOCUSED);
  SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// -------------------------------------------------------------------- cells

int CConfigListCtrl::SetCell(int nRow, int nCol, std::unique_ptr<CCellCtrl> pCell, const std::string& text) {
  // The limits keep row and column within 16 bits each, so that together they fit a 32-bit key.
  // The grid owns the cell from here on; a rejected cell is destroyed with the parameter.
  if (!pCell || nRow < 0 || nCol < 0 || nRow > 0xFFFF || nCol > 0xFFFF) return 0;
  RemoveCell(nRow, nCol);
  const uint32_t key = MAKECELLKEY(nRow, nCol);
  CCellCtrl* pRaw = pCell.get();
  m_mapCells[key] = std::move(pCell);
  m_setCellKeys.insert(key);
  // The cell is stored before Init runs, so a SetTextOfCell call made from there would find it.
  pRaw->Init(this, &m_bEnabled, text);
  // 0 can also mean that the cell was stored but the list has no such row or column to hold its
  // text.
  return WriteItemText(nRow, nCol, pRaw->GetText()) ? 1 : 0;
}

CCellCtrl* CConfigListCtrl::GetCell(int nRow, int nCol) const {
  if (nRow < 0 || nCol < 0) return nullptr;
  const auto it = m_mapCells.find(MAKECELLKEY(nRow, nCol));
  return it != m_mapCells.end() ? it->second.get() : nullptr;
}

void CConfigListCtrl::RemoveCell(int nRow, int nCol) {
  // The item text is cleared even when no cell is there.
  WriteItemText(nRow, nCol, std::string());
  if (GetCell(nRow, nCol) != nullptr) DestroyCell(MAKECELLKEY(nRow, nCol));
}

void CConfigListCtrl::DestroyCell(uint32_t key) {
  const auto it = m_mapCells.find(key);
  if (it == m_mapCells.end()) return;
  // This has to happen while the cell is still alive, because ResetActiveCell calls its Deactivate
  // and then drops the pointer that would otherwise dangle.
  if (it->second.get() == m_pActiveCell) ResetActiveCell();
  std::unique_ptr<CCellCtrl> pCell = std::move(it->second);
  m_mapCells.erase(it);
  m_setCellKeys.erase(key);
  // A cell may be the one handling the current event (or own the pop-up
  // that reported it): it goes when the event is over.
  if (m_nDispatchDepth > 0) m_retiredCells.push_back(std::move(pCell));
}

void CConfigListCtrl::DestroyAllCells() {
  // A copy is walked because DestroyCell erases from the original set.
  const std::set<uint32_t> keys = m_setCellKeys;
  for (uint32_t key : keys) DestroyCell(key);
}

int CConfigListCtrl::SetCellDisabled(int nRow, int nCol, int bDisable) {
  // Just the style changes: a cell that is already active stays active, while later clicks and Tab
  // steps pass it over.
  CCellCtrl* pCell = GetCell(nRow, nCol);
  if (pCell == nullptr) return 0;
  if (bDisable)
    pCell->AddStyle(CCS_DISABLED);
  else
    pCell->RemoveStyle(CCS_DISABLED);
  GridRect rc;
  if (GetSubItemRect(nRow, nCol, &rc)) Invalidate(&rc, false);
  return 1;
}

int CConfigListCtrl::SetTextOfCell(const CCellCtrl* pCell, const std::string& text) {
  // The cell is looked up by address, so it need not know its own row and column, which shift on
  // insertions. An unknown cell writes nothing.
  for (const auto& [key, pStored] : m_mapCells) {
    if (pStored.get() == pCell) WriteItemText(CellKeyRow(key), CellKeyCol(key), text);
  }
  return 0;
}

void CConfigListCtrl::DeactivateCurrentCell() {
  DispatchScope scope(*this);
  ResetActiveCell();
}

// Drops the active cell without saving its text; RefreshActiveCell is the method that writes the
// text back.
void CConfigListCtrl::ResetActiveCell() {
  m_nActiveRow = -1;
  m_nActiveCol = -1;
  CCellCtrl* pCell = m_pActiveCell;
  if (pCell != nullptr) pCell->Deactivate();
  m_pActiveCell = nullptr;
}

void CConfigListCtrl::RefreshActiveCell() {
  if (m_pActiveCell == nullptr) return;
  const GridRect rc = m_pActiveCell->GetRect();
  Invalidate(&rc, true);
  WriteItemText(m_nActiveRow, m_nActiveCol, m_pActiveCell->GetText());
}

// Callers deactivate the previous active cell themselves, as this simply overwrites the pointer to
// it.
void CConfigListCtrl::ActivateCell(uint32_t key) {
  const auto it = m_mapCells.find(key);
  if (it == m_mapCells.end()) return;
  CCellCtrl* pCell = it->second.get();
  const int nRow = CellKeyRow(key);
  const int nCol = CellKeyCol(key);
  for (Row& row : m_rows) row.nState &= ~(LVIS_SELECTED | LVIS_FOCUSED);
  m_nActiveRow = nRow;
  m_nActiveCol = nCol;
  m_pActiveCell = pCell;
  pCell->Activate();
  SetItemState(nRow, LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED);
  // The cell the keyboard reaches is scrolled into view.
  EnsureVisible(nRow);
  GridRect rc;
  // The rectangle is read after EnsureVisible, since scrolling moves the row; BeginEdit would
  // otherwise place the button and pop-up at the old position.
  GetSubItemRect(nRow, nCol, &rc);
  pCell->BeginEdit(rc);
  pCell->OnActivated(0, {0, 0});
}

// ----------------------------------------------------------------- Tab walk

uint32_t CConfigListCtrl::NextKey(uint32_t key) const {
  // upper_bound finds the first key strictly greater, so the given key need not be in the set
  // itself.
  const auto it = m_setCellKeys.upper_bound(key);
  return it != m_setCellKeys.end() ? *it : kNoKey;
}

uint32_t CConfigListCtrl::PrevKey(uint32_t key) const {
  auto it = m_setCellKeys.lower_bound(key);
  // lower_bound is the first key not below the given one, so its predecessor is the answer, and at
  // the start there is none.
  if (it == m_setCellKeys.begin()) return kNoKey;
  return *--it;
}

bool CConfigListCtrl::IsCellDisabledAt(uint32_t key) const {
  const auto it = m_mapCells.find(key);
  // A key without a cell, such as kNoKey, counts as not disabled, which ends the skip loops.
  return it != m_mapCells.end() && (it->second->GetStyle() & CCS_DISABLED) != 0;
}

// With keys 10, 20 and 30 and 20 disabled, starting at 20 gives 30. If the last key is disabled
// too, that key is returned, so callers must test the result again.
uint32_t CConfigListCtrl::SkipDisabledForward(uint32_t key) const {
  while (IsCellDisabledAt(key)) {
    if (key == *m_setCellKeys.rbegin()) break;
    key = NextKey(key);
  }
  return key;
}

uint32_t CConfigListCtrl::SkipDisabledBackward(uint32_t key) const {
  while (IsCellDisabledAt(key)) {
    if (key == *m_setCellKeys.begin()) break;
    key = PrevKey(key);
  }
  return key;
}

// One step of the walk; false when the Tab goes on to the dialog. A walk
// that finds no enabled cell in its direction ends there: a disabled cell is
// never activated.
bool CConfigListCtrl::TabStep(bool bBackward) {
  if (m_setCellKeys.empty()) {
    m_bTabWalk = 0;
    return false;
  }
  // Walking backward swaps the two ends, so the rest of the step is the same for both directions.
  const uint32_t first = bBackward ? *m_setCellKeys.rbegin() : *m_setCellKeys.begin();
  const uint32_t last = bBackward ? *m_setCellKeys.begin() : *m_setCellKeys.rbegin();
  auto skip = [this, bBackward](uint32_t key) {
    return bBackward ? SkipDisabledBackward(key) : SkipDisabledForward(key);
  };

  // A new walk starts at the end that matches the direction, whatever cell is active. If all cells
  // are disabled, no walk starts and the Tab passes on.
  if (!m_bTabWalk) {
    const uint32_t key = skip(first);
    if (IsCellDisabledAt(key)) return false;
    m_bTabWalk = 1;
    if (m_pActiveCell != nullptr) m_pActiveCell->Deactivate();
    ActivateCell(key);
    return true;
  }
  if (m_pActiveCell != nullptr) {
    const uint32_t active = MAKECELLKEY(m_nActiveRow, m_nActiveCol);
    // At the last cell there is nothing to step to, and the walk ends below.
    if (active != last) {
      const uint32_t key = skip(bBackward ? PrevKey(active) : NextKey(active));
      if (!IsCellDisabledAt(key)) {
        m_pActiveCell->Deactivate();
        ActivateCell(key);
        return true;
      }
    }
  }
  // The active cell is left as it is here; the next Tab begins a new walk from an end.
  m_bTabWalk = 0;
  return false;
}

bool CConfigListCtrl::PreTranslateMessage(const GridKeyMessage& msg) {
  DispatchScope scope(*this);
  // A release of any key arms the next Tab as a fresh step, and the message itself is passed on.
  if (msg.bKeyUp) {
    m_bKeyUpSeen = 1;
    return false;
  }
  if (msg.nKey != GK_TAB) return false;
  if (m_bKeyUpSeen) {
    m_bKeyUpSeen = 0;
    return TabStep(msg.bShift);
  }
  // A Tab repeated without a key-up: treated as a step of a walk under way.
  m_bKeyUpSeen = 1;
  // Both flags are set and the same message is taken again, which now goes through the branch
  // above and recurses no further. With no active cell the step ends the walk at once and the Tab
  // goes to the dialog.
  m_bTabWalk = 1;
  return PreTranslateMessage(msg);
}

// ----------------------------------------------------------------- geometry

void CConfigListCtrl::SetClientSize(int cx, int cy) {
  cx = std::max(0, cx);
  cy = std::max(0, cy);
  // An unchanged size returns early because a relayout would close an open pop-up.
  if (cx == m_cxClient && cy == m_cyClient) return;
  m_cxClient = cx;
  m_cyClient = cy;
  // Both scroll positions are brought into range before the relayout, as the cell rectangles are
  // computed from them.
  m_nTopIndex = std::clamp(m_nTopIndex, 0, GetMaxTopIndex());
  m_nScrollX = std::clamp(m_nScrollX, 0, GetMaxScrollX());
  m_wndHeader.OnLayout();
}

// Only whole rows count: a height of 100 with rows of 16 gives 6. The minimum of 1 keeps paging
// moving in a very low window; the row height must not be 0.
int CConfigListCtrl::GetCountPerPage() const { return std::max(1, m_cyClient / GetRowHeight()); }

// With 20 rows and 6 per page the last top row is 14.
int CConfigListCtrl::GetMaxTopIndex() const { return std::max(0, GetItemCount() - GetCountPerPage()); }

int CConfigListCtrl::GetMaxScrollX() const { return std::max(0, GetContentWidth() - m_cxClient); }

bool CConfigListCtrl::GetSubItemRect(int nRow, int nCol, GridRect* pRect) const {
  if (nRow < 0 || nRow >= GetItemCount() || nCol < 0 || nCol >= GetColumnCount()) return false;
  // For widths 100 and 50 scrolled by 30, column 1 spans x from 70 to 120. Row 5 with top row 3
  // and height 16 starts at y = 32. The result may lie outside the client area, and on false the
  // caller's rectangle is not touched.
  int x = -m_nScrollX;
  for (int c = 0; c < nCol; ++c) x += m_columns[c].nWidth;
  const int h = GetRowHeight();
  const int y = (nRow - m_nTopIndex) * h;
  *pRect = {x, y, x + m_columns[nCol].nWidth, y + h};
  return true;
}

void CConfigListCtrl::SubItemHitTest(GridPoint point, int* pRow, int* pCol) const {
  int nCol = -1;
  int x = -m_nScrollX;
  for (int c = 0; c < GetColumnCount(); ++c) {
    // The right border belongs to the next column, and a column of width 0 can never be hit.
    if (point.x >= x && point.x < x + m_columns[c].nWidth) {
      nCol = c;
      break;
    }
    x += m_columns[c].nWidth;
  }
  int nRow = -1;
  if (point.y >= 0 && point.y < m_cyClient) {
    // y = 40 with height 16 and top row 3 gives 3 + 2 = 5. Row and column are found separately, so
    // a point right of the last column still has a row.
    const int r = m_nTopIndex + point.y / GetRowHeight();
    if (r < GetItemCount()) nRow = r;
  }
  *pRow = nRow;
  *pCol = nCol;
}

void CConfigListCtrl::EnsureVisible(int nRow) {
  if (nRow < 0 || nRow >= GetItemCount()) return;
  // Scrolls no further than needed: with 6 rows per page and top row 0, row 10 sets the top to 5.
  if (nRow < m_nTopIndex)
    SetTopIndex(nRow);
  else if (nRow >= m_nTopIndex + GetCountPerPage())
    SetTopIndex(nRow - GetCountPerPage() + 1);
}

void CConfigListCtrl::SetTopIndex(int nTop) {
  nTop = std::clamp(nTop, 0, GetMaxTopIndex());
  // Returning here spares the relayout, which would close the active cell's pop-up although
  // nothing moved.
  if (nTop == m_nTopIndex) return;
  m_nTopIndex = nTop;
  RelayoutCells();
}

void CConfigListCtrl::SetScrollX(int nX) {
  nX = std::clamp(nX, 0, GetMaxScrollX());
  if (nX == m_nScrollX) return;
  m_nScrollX = nX;
  m_wndHeader.OnLayout();
}

// ----------------------------------------------------------------- painting

void CConfigListCtrl::Paint(IGridPainter& dc) {
  dc.FillRect(GetClientRect(), m_bEnabled ? GridColor::Window : GridColor::BtnFace);
  const int h = GetRowHeight();
  // The test uses a row's upper edge, so a last row that is partly visible is painted too.
  for (int nRow = m_nTopIndex; nRow < GetItemCount() && (nRow - m_nTopIndex) * h < m_cyClient; ++nRow)
    DrawItem(dc, nRow, m_rows[nRow].nState);
}

void CConfigListCtrl::DrawItem(IGridPainter& dc, int nRow, unsigned nItemState) {
  for (int nCol = 0; nCol < GetColumnCount(); ++nCol) {
    GridRect rc;
    if (!GetSubItemRect(nRow, nCol, &rc)) continue;
    const auto it = m_mapCells.find(MAKECELLKEY(nRow, nCol));
    if (it != m_mapCells.end())
      it->second->Draw(dc, rc, nItemState);
    else
      DrawPlainCell(dc, nRow, nCol, rc, nItemState);
  }
}

void CConfigListCtrl::DrawPlainCell(IGridPainter& dc, int nRow, int nCol, const GridRect& rc, unsigned) {
  dc.FillRect(rc, m_bEnabled ? GridColor::Window : GridColor::BtnFace);
  GridRect rcText = rc;
  rcText.top += m_pHost->Metrics().cyDlgFrame;
  unsigned flags = GT_BOTTOM | GT_END_ELLIPSIS;
  if (nCol == 0 && m_mainPage && m_mainPage() == 4) flags |= GT_RIGHT;
  dc.DrawText(rcText, GetItemText(nRow, nCol), flags, GridColor::WindowText, GridFont::List);
}

void CConfigListCtrl::RelayoutCells() {
  Invalidate(nullptr, false);
  for (auto& [key, pCell] : m_mapCells) {
    GridRect rc;
    // Cells whose row or column does not exist in the list keep their old rectangle.
    if (GetSubItemRect(CellKeyRow(key), CellKeyCol(key), &rc)) pCell->SetRect(rc);
  }
  if (m_pActiveCell != nullptr) m_pActiveCell->OnLayoutChanged();
}

// -------------------------------------------------------------------- input

void CConfigListCtrl::DefaultClick(GridPoint point) {
  int nRow = -1, nCol = -1;
  SubItemHitTest(point, &nRow, &nCol);
  // A click beside the rows keeps the selection but still takes the focus.
  if (nRow >= 0) SelectOnly(nRow);
  m_pHost->SetFocusToGrid();
}

void CConfigListCtrl::DefaultKeyDown(unsigned nKey) {
  if (GetItemCount() == 0) return;
  // Without a focused row this stays -1: Down then goes to row 0, and Up gives -2, which is
  // clamped to 0.
  int nCurrent = -1;
  for (int i = 0; i < GetItemCount(); ++i) {
    if (m_rows[i].nState & LVIS_FOCUSED) {
      nCurrent = i;
      break;
    }
  }
  int nNext;
  switch (nKey) {
    case GK_UP: nNext = nCurrent - 1; break;
    case GK_DOWN: nNext = nCurrent + 1; break;
    case GK_HOME: nNext = 0; break;
    case GK_END: nNext = GetItemCount() - 1; break;
    case GK_PRIOR: nNext = nCurrent - GetCountPerPage(); break;
    // Counting from at least 0 makes Page Down without a focused row land on row 6 for a page of
    // 6, not on 5.
    case GK_NEXT: nNext = std::max(nCurrent, 0) + GetCountPerPage(); break;
    default: return;
  }
  nNext = std::clamp(nNext, 0, GetItemCount() - 1);
  SelectOnly(nNext);
  EnsureVisible(nNext);
  Invalidate(nullptr, false);
}

void CConfigListCtrl::OnLButtonDown(unsigned nFlags, GridPoint point) {
  DispatchScope scope(*this);
  // Noted before anything below moves the focus to the grid, since OnSetFocus changes
  // m_bCaretCreated.
  const bool bHadFocus = m_bCaretCreated != 0;
  int nRow = -1, nCol = -1;
  SubItemHitTest(point, &nRow, &nCol);
  CCellCtrl* pCell = GetCell(nRow, nCol);

  int bCallDefault = 1;
  bool bFocusNoted = false;
  GridFocus focusAfter;
  if (pCell != nullptr && !(pCell->GetStyle() & CCS_DISABLED)) {
    m_nActiveRow = nRow;
    m_nActiveCol = nCol;
    // A second click on the same cell must not deactivate it: that would close its pop-up first,
    // and OnClick would then open it again instead of closing it.
    if (m_pActiveCell != nullptr && m_pActiveCell != pCell) m_pActiveCell->Deactivate();
    m_pActiveCell = pCell;
    GridRect rc;
    GetSubItemRect(nRow, nCol, &rc);
    pCell->BeginEdit(rc);
    m_pHost->SetFocusToGrid();
    bCallDefault = pCell->OnLButtonDown(nFlags, point);
    // Remembered because DefaultClick moves the focus to the grid; it is put back below, for
    // instance to a pop-up the cell has just opened.
    focusAfter = m_pHost->GetFocus();
    bFocusNoted = true;
    // pCell is still valid even if its handler removed it, because the open DispatchScope retires
    // cells instead of freeing them.
    WriteItemText(nRow, nCol, pCell->GetText());
    if (m_bCaretCreated) pCell->OnActivated(nFlags, point);
  } else {
    ResetActiveCell();
  }
  if (bCallDefault) DefaultClick(point);
  if (pCell != nullptr && !bHadFocus) pCell->OnActivated(nFlags, point);
  if (bFocusNoted) {
    if (focusAfter.kind == GridFocus::Grid)
      m_pHost->SetFocusToGrid();
    else if (focusAfter.kind == GridFocus::CellPopup)
      m_pHost->FocusPopupWindow(focusAfter.pPopup);
  }

  // Runs for disabled cells and plain positions too; row or column is -1 when the click missed.
  if (m_onClick) m_onClick(*this, nRow, nCol, nFlags, point);
}

void CConfigListCtrl::OnLButtonUp(unsigned nFlags, GridPoint point) {
  DispatchScope scope(*this);
  if (m_pActiveCell != nullptr) m_pActiveCell->OnLButtonUp(nFlags, point);
}

void CConfigListCtrl::OnMouseMove(unsigned nFlags, GridPoint point) {
  DispatchScope scope(*this);
  if (m_pActiveCell != nullptr) m_pActiveCell->OnMouseMove(nFlags, point);
}

void CConfigListCtrl::OnRButtonDown(unsigned nFlags, GridPoint point) {
  DispatchScope scope(*this);
  if (m_pActiveCell == nullptr || m_pActiveCell->OnRButtonDown(nFlags, point)) DefaultClick(point);
}

void CConfigListCtrl::OnChar(unsigned nChar, unsigned nRepeat, unsigned nFlags) {
  DispatchScope scope(*this);
  if (m_pActiveCell == nullptr) return;
  m_pActiveCell->OnChar(nChar, nRepeat, nFlags);
  // The handler may have ended the active cell, which is why this checks the pointer again before
  // it saves the text.
  RefreshActiveCell();
}

void CConfigListCtrl::OnKeyDown(unsigned nKey, unsigned nRepeat, unsigned nFlags) {
  DispatchScope scope(*this);
  if (m_pActiveCell == nullptr) {
    // Arrow and paging keys move the row selection just while no cell is active.
    DefaultKeyDown(nKey);
    return;
  }
  m_pActiveCell->OnKeyDown(nKey, nRepeat, nFlags);
  RefreshActiveCell();
}

void CConfigListCtrl::OnKeyUp(unsigned nKey, unsigned nRepeat, unsigned nFlags) {
  DispatchScope scope(*this);
  if (m_pActiveCell != nullptr) m_pActiveCell->OnKeyUp(nKey, nRepeat, nFlags);
}

void CConfigListCtrl::OnVScroll(int nCode, int nPos) {
  DispatchScope scope(*this);
  // An active cell can stop vertical scrolling by returning 0. Sideways scrolling ignores the
  // cell's answer.
  if (m_pActiveCell == nullptr || m_pActiveCell->OnVScroll(nCode, nPos)) {
    switch (nCode) {
      case GS_LINEUP: SetTopIndex(m_nTopIndex - 1); break;
      case GS_LINEDOWN: SetTopIndex(m_nTopIndex + 1); break;
      case GS_PAGEUP: SetTopIndex(m_nTopIndex - GetCountPerPage()); break;
      case GS_PAGEDOWN: SetTopIndex(m_nTopIndex + GetCountPerPage()); break;
      case GS_THUMBPOSITION:
      case GS_THUMBTRACK: SetTopIndex(nPos); break;
      case GS_TOP: SetTopIndex(0); break;
      case GS_BOTTOM: SetTopIndex(GetMaxTopIndex()); break;
      default: break;
    }
  }
  Invalidate(nullptr, true);
}

void CConfigListCtrl::OnHScroll(int nCode, int nPos) {
  DispatchScope scope(*this);
  if (m_pActiveCell != nullptr) m_pActiveCell->OnHScroll(nCode, nPos);
  switch (nCode) {
    case GS_LINEUP: SetScrollX(m_nScrollX - kHScrollLine); break;
    case GS_LINEDOWN: SetScrollX(m_nScrollX + kHScrollLine); break;
    case GS_PAGEUP: SetScrollX(m_nScrollX - m_cxClient); break;
    case GS_PAGEDOWN: SetScrollX(m_nScrollX + m_cxClient); break;
    case GS_THUMBPOSITION:
    case GS_THUMBTRACK: SetScrollX(nPos); break;
    case GS_TOP: SetScrollX(0); break;
    case GS_BOTTOM: SetScrollX(GetMaxScrollX()); break;
    default: break;
  }
  Invalidate(nullptr, true);
}

bool CConfigListCtrl::OnMouseWheel(unsigned nFlags, int nDelta, GridPoint point) {
  DispatchScope scope(*this);
  const int bDefault = m_pActiveCell == nullptr || m_pActiveCell->OnMouseWheel(nFlags, nDelta, point);
  Invalidate(nullptr, true);
  if (!bDefault) return true;
  // Whole notches scroll WheelScrollLines rows each; parts of a notch add up.
  m_nWheelRemainder += nDelta;
  // Division cuts toward zero, so the remainder keeps its sign. If kWheelDelta is 120, two turns
  // of 60 make one notch, and a positive notch lowers the top row.
  const int nNotches = m_nWheelRemainder / kWheelDelta;
  m_nWheelRemainder -= nNotches * kWheelDelta;
  const int nOldTop = m_nTopIndex;
  SetTopIndex(m_nTopIndex - nNotches * m_pHost->WheelScrollLines());
  // False tells the caller that the list did not move, as at either end or after part of a notch.
  return m_nTopIndex != nOldTop;
}

void CConfigListCtrl::OnSetFocus() {
  DispatchScope scope(*this);
  m_bCaretCreated = 1;
  if (m_pActiveCell != nullptr) m_pActiveCell->OnSetFocus();
}

void CConfigListCtrl::OnKillFocus(const GridFocus& newFocus) {
  DispatchScope scope(*this);
  // Focus going to a cell's pop-up keeps the cell active, since the pop-up's answer still has to
  // reach it through OnCellPopup.
  if (m_pActiveCell != nullptr && newFocus.kind != GridFocus::CellPopup) {
    m_pActiveCell->Deactivate();
    m_pActiveCell->OnKillFocus(newFocus);
    // This must come before the row and column are reset, as they say where the text is written.
    RefreshActiveCell();
    m_nActiveRow = -1;
    m_nActiveCol = -1;
    m_pActiveCell = nullptr;
  }
  m_bCaretCreated = 0;
}

void CConfigListCtrl::OnEnable(bool bEnabled) {
  // The cells hold a pointer to this flag from Init, so a repaint is enough to grey them.
  m_bEnabled = bEnabled ? 1 : 0;
  Invalidate(nullptr, true);
}

int CConfigListCtrl::OnCellPopup(unsigned nCode, long nValue) {
  DispatchScope scope(*this);
  if (m_pActiveCell == nullptr) return 1;
  m_pActiveCell->OnPopupNotify(nCode, nValue);
  // Checked again because the notification may have ended the active cell. Writing the text first
  // lets the handler below read the new value from the list.
  if (m_pActiveCell != nullptr) WriteItemText(m_nActiveRow, m_nActiveCol, m_pActiveCell->GetText());
  if (m_onCellPopup) m_onCellPopup(*this, nCode, nValue);
  return 1;
}

void CConfigListCtrl::OnPressedStateTimer(const PressedStateRecord& rec) {
  // rec.point is the position recorded when the pop-up was opened, not where the mouse is now, so
  // the look lasts until the button is released.
  const int bNow = (m_pHost->IsLeftButtonDown() && rec.rcButton.Contains(rec.point)) ? 1 : 0;
  if (bNow != CCellDropDown::GetPressedState()) {
    CCellDropDown::SetPressedState(bNow);
    Invalidate(&rec.rcButton, false);
  }
}
