#pragma once
// CConfigListCtrl: the setting grid. A report list of rows and columns whose
// positions may hold cell objects (check box, combo box, push button; see
// CellCtrl.h and its kinds). A cell paints its position, takes the input
// while it is the active cell, and keeps a value text that the grid mirrors
// into the list item's text; positions without a cell show the item text.
// Tab and Shift+Tab walk through the cells in key order.
//
// This is the whole behaviour of the grid without any toolkit: the settings
// pages fill it, the click rules read and change it, and the Qt view
// (grid/ui/ConfigListView.h) only paints it and turns mouse, keys and focus
// into the On... calls below. Coordinates are the grid's client pixels.
//
// Filling a grid (what the settings catalogue does):
//   grid.InsertColumn(0, "", 30); grid.InsertColumn(1, "", 200); ...
//   int row = grid.InsertItem(grid.GetItemCount(), "");
//   grid.SetCell(row, 0, std::make_unique<CCellPushButton>(), "");
//   grid.SetItem(row, 1, LVIF_TEXT, label, 0, 0, 0, 0);
//   grid.SetCell(row, 2, std::make_unique<CCellCheckBox>(), "1");
//   dynamic_cast<CCellCheckBox*>(grid.GetCell(row, 2))->SetOnCaption(...);
//
// Reacting to the user: SetClickHandler runs after the grid's own handling
// of every left click; SetCellPopupHandler after a cell's pop-up list has
// reported a choice or a close to the active cell. Either handler may empty
// and rebuild the whole grid: cells removed while an event is being handled
// are deleted only when that event is over.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "grid/CellCtrl.h"
#include "grid/GridTypes.h"

// Key of the cell at (row, col): row in the high word, column in the low
// word, so that ascending keys go by row, then by column.
constexpr uint32_t MAKECELLKEY(int nRow, int nCol) {
  return (static_cast<uint32_t>(nRow) << 16) + (static_cast<uint32_t>(nCol) & 0xFFFFu);
}
constexpr int CellKeyRow(uint32_t key) { return static_cast<int>(key >> 16); }
constexpr int CellKeyCol(uint32_t key) { return static_cast<int>(key & 0xFFFFu); }

// Notification codes a cell's pop-up window sends to its grid
// (CConfigListCtrl::OnCellPopup).
constexpr unsigned CPN_SELECT = 0xA000;  // value: index of the chosen option
constexpr unsigned CPN_UPDATE = 0xB000;  // value: for the cell's pop-up update
constexpr unsigned CPN_CLOSE = 0xC000;   // closed without a choice; value 0

// Item fields for SetItem and item states.
constexpr unsigned LVIF_TEXT = 0x0001;
constexpr unsigned LVIF_STATE = 0x0008;
constexpr unsigned LVIS_FOCUSED = 0x0001;
constexpr unsigned LVIS_SELECTED = 0x0002;

class CConfigListCtrl;

// The grid's header: no data of its own; a change of the column layout
// re-positions the cells.
class CConfigHeaderCtrl {
 public:
  explicit CConfigHeaderCtrl(CConfigListCtrl& list) : m_list(list) {}
  // The columns were laid out anew (inserted, resized, the grid resized or
  // scrolled sideways).
  void OnLayout();

 private:
  CConfigListCtrl& m_list;
};

// A key message on its way to the grid, before the grid handles it.
struct GridKeyMessage {
  bool bKeyUp = false;  // key released (else pressed)
  int nKey = 0;         // GridKey
  bool bShift = false;  // Shift held
};

class CConfigListCtrl {
 public:
  // Handler run after the grid's own handling of a left click, with the hit
  // row and column (-1 where the point is on no row / no column).
  using ClickHandler = std::function<void(CConfigListCtrl& grid, int nRow, int nCol, unsigned nFlags, GridPoint point)>;
  // Handler run after the active cell took a pop-up notification; the
  // active position is still set (m_nActiveRow, m_nActiveCol).
  using CellPopupHandler = std::function<void(CConfigListCtrl& grid, unsigned nCode, long nValue)>;

  CConfigListCtrl();
  ~CConfigListCtrl();
  CConfigListCtrl(const CConfigListCtrl&) = delete;
  CConfigListCtrl& operator=(const CConfigListCtrl&) = delete;

  // ---- owner's wiring ----
  // The window that shows the grid (null: none).
  void SetHost(IGridHost* pHost);
  IGridHost& Host() const { return *m_pHost; }
  void SetClickHandler(ClickHandler handler) { m_onClick = std::move(handler); }
  void SetCellPopupHandler(CellPopupHandler handler) { m_onCellPopup = std::move(handler); }
  // The page's "pop-up open" flag: set to 1 while a drop-down cell of this
  // grid shows its pop-up, 0 otherwise (null: no such flag).
  void SetPopupOpenFlag(int* pFlag) { m_pPopupOpenFlag = pFlag; }
  void SetPopupOpenFlagValue(int nValue) const;
  // The page the main window shows; column 0 of plain text is right-aligned
  // while it is 4 (firmware restore).
  void SetMainPageQuery(std::function<int()> query) { m_mainPage = std::move(query); }

  // ---- columns ----
  // Column insertion: PrepareInsertColumn, InsertColumn, CompleteInsertColumn.
  // PrepareInsertColumn moves every cell at column >= col one column right;
  // CompleteInsertColumn(0) shifts the item texts of every row one column
  // right when the grid then has more than one column.
  void PrepareInsertColumn(int nCol);
  int InsertColumn(int nCol, const std::string& heading, int nWidth);
  void CompleteInsertColumn(int nCol);
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  int GetColumnWidth(int nCol) const;
  bool SetColumnWidth(int nCol, int nWidth);
  // Widest content of the column (cells' preferred widths, item texts with
  // "i" appended) as the column width; the cells are then re-positioned.
  void AutoSizeColumn(int nCol);
  // The width AutoSizeColumn would give the column.
  int GetPreferredColumnWidth(int nCol) const;

  // ---- rows and item texts ----
  int GetItemCount() const { return static_cast<int>(m_rows.size()); }
  // Inserts a row at nRow (at the end when beyond it); cells at rows >= nRow
  // move one row down. Returns the new row's index, -1 on failure.
  int InsertItem(int nRow, const std::string& text);
  // Destroys every cell, then every row.
  bool DeleteAllItems();
  std::string GetItemText(int nRow, int nCol) const;
  // Sets the displayed text of (row, col) only; cells are untouched.
  bool WriteItemText(int nRow, int nCol, const std::string& text);
  // Turns (row, subitem) back into plain text (removing its cell), then sets
  // the item's text (LVIF_TEXT) and state (LVIF_STATE) as given.
  bool SetItem(int nRow, int nSubItem, unsigned nMask, const std::string& text, int nImage, unsigned nState,
               unsigned nStateMask, intptr_t lParam);
  unsigned GetItemState(int nRow, unsigned nMask) const;
  bool SetItemState(int nRow, unsigned nState, unsigned nMask);

  // ---- cells ----
  // Puts pCell at (row, col), replacing (deleting) any cell there; the grid
  // owns it from now on. The cell is initialised with text and its value
  // text becomes the item text. Returns nonzero when the item text was
  // written (the row exists).
  int SetCell(int nRow, int nCol, std::unique_ptr<CCellCtrl> pCell, const std::string& text);
  CCellCtrl* GetCell(int nRow, int nCol) const;
  // Empties the item text of (row, col) and destroys the cell there, if any.
  void RemoveCell(int nRow, int nCol);
  void DestroyAllCells();
  // Greys (bDisable nonzero) or enables the cell; 0 when there is no cell.
  int SetCellDisabled(int nRow, int nCol, int bDisable);
  // Writes text as the item text of every position holding pCell.
  int SetTextOfCell(const CCellCtrl* pCell, const std::string& text);
  // The active cell, if any, is deactivated (its pop-up closes) and the grid
  // has no active cell.
  void DeactivateCurrentCell();
  // Keys of all cells, ascending (the Tab order).
  const std::set<uint32_t>& GetCellKeys() const { return m_setCellKeys; }

  // ---- geometry ----
  void SetClientSize(int cx, int cy);
  GridRect GetClientRect() const { return {0, 0, m_cxClient, m_cyClient}; }
  int GetRowHeight() const { return Host().Metrics().RowHeight(); }
  // Total width of the columns.
  int GetContentWidth() const;
  int GetTopIndex() const { return m_nTopIndex; }
  int GetScrollX() const { return m_nScrollX; }
  // Rows that fit wholly into the client area (at least 1).
  int GetCountPerPage() const;
  int GetMaxTopIndex() const;
  int GetMaxScrollX() const;
  // Label rectangle of (row, col) in client coordinates, also for rows
  // scrolled out of view; false when there is no such column.
  bool GetSubItemRect(int nRow, int nCol, GridRect* pRect) const;
  // Row and column under a point: row -1 when on no row, column -1 when
  // beside every column.
  void SubItemHitTest(GridPoint point, int* pRow, int* pCol) const;
  // Scrolls so that the row is wholly visible.
  void EnsureVisible(int nRow);

  // ---- painting ----
  // Repaint of r (null: the whole grid), erasing the background first or not.
  void Invalidate(const GridRect* pRect = nullptr, bool bErase = true) const;
  // Paints every visible row and the empty area below them.
  void Paint(IGridPainter& dc);
  void DrawItem(IGridPainter& dc, int nRow, unsigned nItemState);
  void DrawPlainCell(IGridPainter& dc, int nRow, int nCol, const GridRect& rc, unsigned nItemState);
  // Every cell gets its label rectangle again; the active cell hears of the
  // new layout.
  void RelayoutCells();

  // ---- input (from the view) ----
  // Tab walk through the cells; true when the message was used up. A Tab the
  // grid does not use goes on to the dialog (focus to the next control).
  bool PreTranslateMessage(const GridKeyMessage& msg);
  void OnLButtonDown(unsigned nFlags, GridPoint point);
  void OnLButtonUp(unsigned nFlags, GridPoint point);
  void OnMouseMove(unsigned nFlags, GridPoint point);
  void OnRButtonDown(unsigned nFlags, GridPoint point);
  void OnChar(unsigned nChar, unsigned nRepeat, unsigned nFlags);
  void OnKeyDown(unsigned nKey, unsigned nRepeat, unsigned nFlags);
  void OnKeyUp(unsigned nKey, unsigned nRepeat, unsigned nFlags);
  void OnVScroll(int nCode, int nPos);
  void OnHScroll(int nCode, int nPos);
  // Returns true when the grid scrolled or a cell used the wheel.
  bool OnMouseWheel(unsigned nFlags, int nDelta, GridPoint point);
  void OnSetFocus();
  void OnKillFocus(const GridFocus& newFocus);
  void OnEnable(bool bEnabled);
  // A pop-up window of a cell reports (CPN_* code and value). Returns 1.
  int OnCellPopup(unsigned nCode, long nValue);
  // The pressed-state timer of a drop-down cell has run out.
  void OnPressedStateTimer(const PressedStateRecord& rec);
  // Runs fn once the event being handled is over (at once when none is).
  void PostCall(std::function<void()> fn);

  // Holds the deletion of removed cells while an event is being handled:
  // every entry point above opens one; cells removed meanwhile are deleted
  // when the outermost one ends.
  class DispatchScope {
   public:
    explicit DispatchScope(CConfigListCtrl& list);
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

   private:
    CConfigListCtrl& m_list;
  };

  // ---- state (read by the click rules) ----
  CConfigHeaderCtrl m_wndHeader;
  std::unordered_map<uint32_t, std::unique_ptr<CCellCtrl>> m_mapCells;
  std::set<uint32_t> m_setCellKeys;  // exactly the keys of m_mapCells
  int m_bCaretCreated = 0;           // the grid has the keyboard focus
  int m_bTabWalk = 0;                // a Tab walk through the cells is under way
  int m_bKeyUpSeen = 0;              // a key-up has been seen since the last Tab step
  int m_bEnabled = 1;                // the window is enabled; every cell points at it
  int m_nActiveRow = -1;
  int m_nActiveCol = -1;
  CCellCtrl* m_pActiveCell = nullptr;

 private:
  struct Column {
    std::string heading;
    int nWidth = 0;
  };
  struct Row {
    std::vector<std::string> texts;  // one per column
    unsigned nState = 0;
  };

  void PrepareInsertRow(int nRow);
  void DestroyCell(uint32_t key);
  void ActivateCell(uint32_t key);
  void ResetActiveCell();
  void RefreshActiveCell();
  uint32_t SkipDisabledForward(uint32_t key) const;
  uint32_t SkipDisabledBackward(uint32_t key) const;
  uint32_t NextKey(uint32_t key) const;
  uint32_t PrevKey(uint32_t key) const;
  bool IsCellDisabledAt(uint32_t key) const;
  bool TabStep(bool bBackward);
  void SelectOnly(int nRow);
  void DefaultClick(GridPoint point);
  void DefaultKeyDown(unsigned nKey);
  void SetTopIndex(int nTop);
  void SetScrollX(int nX);
  void RepositionCells();
  void FlushRetiredCells();

  IGridHost* m_pHost;
  ClickHandler m_onClick;
  CellPopupHandler m_onCellPopup;
  int* m_pPopupOpenFlag = nullptr;
  std::function<int()> m_mainPage;

  std::vector<Column> m_columns;
  std::vector<Row> m_rows;
  int m_cxClient = 0;
  int m_cyClient = 0;
  int m_nTopIndex = 0;
  int m_nScrollX = 0;
  int m_nWheelRemainder = 0;

  int m_nDispatchDepth = 0;
  std::vector<std::unique_ptr<CCellCtrl>> m_retiredCells;
  std::vector<std::function<void()>> m_postedCalls;
};
