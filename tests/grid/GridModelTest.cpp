// The setting grid without a window: cells, keys, clicks, Tab walk, pop-up
// option list and rebuilds from inside notifications.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/CellCheckBox.h"
#include "grid/CellDropDown.h"
#include "grid/CellPushButton.h"
#include "grid/ConfigListCtrl.h"
#include "grid/PopUpScrollList.h"
#include "grid/FakeGridHost.h"

namespace {

// A cell that counts its instances.
class ProbeCell : public CCellCtrl {
 public:
  // Counting up here and down in the destructor shows a test the moment at which the grid really
  // deletes a cell. The counter has to outlive the cell, as the destructor writes through the
  // pointer.
  explicit ProbeCell(int* pAlive) : m_pAlive(pAlive) { ++*m_pAlive; }
  ~ProbeCell() override { --*m_pAlive; }
  GridRect GetRect() const override { return {}; }
  void Draw(IGridPainter&, const GridRect&, unsigned) override {}
  int GetPreferredWidth() override { return 0; }

 private:
  int* m_pAlive;
};

// The number in each text is the option's index, so a text read back from the grid tells which
// option was taken.
std::vector<std::string> Options(int n) {
  std::vector<std::string> options;
  for (int i = 0; i < n; ++i) options.push_back("Option " + std::to_string(i));
  return options;
}

// A grid laid out as the settings page has it: help button, label, value.
class GridFixture : public ::testing::Test {
 public:
  // The host attaches itself to the grid in its constructor. The columns add up to the client
  // width, 30 + 150 + 200 = 380, so the value column covers x 180 to 380 with nothing to scroll
  // sideways; the pop-up tests count on these numbers.
  GridFixture() : host(grid) {
    grid.SetPopupOpenFlag(&bPopupOpen);
    grid.InsertColumn(0, "", 30);
    grid.InsertColumn(1, "", 150);
    grid.InsertColumn(2, "", 200);
    grid.SetClientSize(380, 300);
  }

  int AddRow(const std::string& label) {
    const int nRow = grid.InsertItem(grid.GetItemCount(), "");
    grid.SetItem(nRow, 1, LVIF_TEXT, label, 0, 0, 0, 0);
    return nRow;
  }
  // The grid owns the cell, so the pointer handed back holds only until the cell is replaced or
  // the rows are deleted. With captions the box has two halves to choose from; without them it has
  // a single mark, and what follows the first character of the text is its caption.
  CCellCheckBox* AddCheck(const std::string& text, bool bCaptions = true) {
    const int nRow = AddRow("check");
    grid.SetCell(nRow, 2, std::make_unique<CCellCheckBox>(), text);
    auto* pCheck = dynamic_cast<CCellCheckBox*>(grid.GetCell(nRow, 2));
    if (bCaptions) {
      pCheck->SetOnCaption("Enable");
      pCheck->SetOffCaption("Disable");
    }
    return pCheck;
  }
  // The options go in through the constructor, so the empty text given to SetCell is not split
  // into options. nCurSel has to be a valid index: SetCurSel refuses others and leaves the
  // selection as it was.
  CCellComboBox* AddCombo(int nOptions, int nCurSel) {
    const int nRow = AddRow("choice");
    grid.SetCell(nRow, 2, std::make_unique<CCellComboBox>(Options(nOptions)), "");
    auto* pCombo = dynamic_cast<CCellComboBox*>(grid.GetCell(nRow, 2));
    pCombo->SetCurSel(nCurSel);
    return pCombo;
  }
  // EXPECT and not ASSERT, since the ASSERT macros return without a value and so cannot stand in a
  // function that returns one.
  GridRect Label(int nRow, int nCol) {
    GridRect rc;
    EXPECT_TRUE(grid.GetSubItemRect(nRow, nCol, &rc));
    return rc;
  }
  GridPoint Center(const GridRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // Check boxes work out their clickable face while they are drawn. A test that wants a click to
  // toggle has to paint first; before that the click only activates the cell.
  void Paint() {
    RecordingPainter dc;
    grid.Paint(dc);
  }
  void Click(GridPoint p) {
    grid.OnLButtonDown(0, p);
    grid.OnLButtonUp(0, p);
  }
  // Opens the combo box of row nRow with a click and returns its list.
  CPopUpScrollList* Open(int nRow) {
    Paint();
    Click(Center(Label(nRow, 2)));
    auto* pCombo = dynamic_cast<CCellComboBox*>(grid.GetCell(nRow, 2));
    EXPECT_TRUE(pCombo->IsOpen());
    return pCombo->GetScrollList();
  }
  // A click on row i of an open pop-up list.
  void ChooseRow(CPopUpScrollList* pList, int i) {
    // i counts the visible rows, not the options: with the list scrolled by 1, row 5 is option 6.
    // No button-up follows, because the press alone makes the choice and closes the list.
    const GridPoint p = Center(pList->GetRowRect(i, true));
    pList->OnMouseMove(0, p);
    pList->OnLButtonDown(0, p);
  }

  int nAlive = 0;  // ProbeCell instances; outlives the grid
  // Declared before host, so it is built first and destroyed last: the host calls SetHost on it in
  // its constructor and again in its destructor.
  CConfigListCtrl grid;
  FakeGridHost host;
  int bPopupOpen = 0;
};

// ------------------------------------------------------------------ keys

TEST(GridKeys, KeysOrderByRowThenColumn) {
  // The row fills the upper 16 bits and the column the lower ones, so comparing keys as plain
  // numbers goes row by row. The last column of row 1, 0x0001FFFF, still comes before the first of
  // row 2, 0x00020000. The Tab walk relies on this order.
  EXPECT_EQ(MAKECELLKEY(2, 3), 0x00020003u);
  EXPECT_LT(MAKECELLKEY(1, 0xFFFF), MAKECELLKEY(2, 0));
  EXPECT_LT(MAKECELLKEY(2, 0), MAKECELLKEY(2, 1));
  EXPECT_EQ(CellKeyRow(MAKECELLKEY(7, 9)), 7);
  EXPECT_EQ(CellKeyCol(MAKECELLKEY(7, 9)), 9);
}

TEST_F(GridFixture, InsertingRowsAndColumnsMovesCellsWithTheirPositions) {
  for (int i = 0; i < 4; ++i) AddCheck(i == 2 ? "1" : "0");
  CCellCtrl* pCell = grid.GetCell(2, 2);
  grid.OnLButtonDown(0, Center(Label(2, 1)));  // beside: nothing active
  Paint();
  grid.OnLButtonDown(0, {Label(2, 2).left + 150, Label(2, 2).top + 5});  // chosen half: activates only
  ASSERT_EQ(grid.m_pActiveCell, pCell);

  // A row put in at 0 shifts everything below it: the cell at row 2 gets the key of row 3, its
  // texts go along, and the active row follows from 2 to 3 while the cell object stays the same.
  EXPECT_EQ(grid.InsertItem(0, "new"), 0);
  EXPECT_EQ(grid.GetCell(3, 2), pCell);
  EXPECT_EQ(grid.GetCell(2, 2)->GetText(), "0");  // the former row 1
  EXPECT_EQ(grid.GetItemText(0, 0), "new");
  EXPECT_EQ(grid.GetItemText(3, 1), "check");
  EXPECT_EQ(grid.m_nActiveRow, 3);
  // Item texts written through the active cell land on its new row.
  grid.OnKeyDown(GK_F4, 1, 0);
  EXPECT_EQ(grid.GetItemText(3, 2), "1");
  EXPECT_EQ(grid.GetItemText(2, 2), "0");

  // Inserting a column in front of existing cells takes three calls in this order, with the same
  // index in each. Afterwards the cell has gone from column 2 to 3, the label text from 1 to 2,
  // and the active column has followed.
  grid.PrepareInsertColumn(0);
  grid.InsertColumn(0, "", 20);
  grid.CompleteInsertColumn(0);
  EXPECT_EQ(grid.GetCell(3, 3), pCell);
  EXPECT_EQ(grid.GetItemText(3, 2), "check");
  EXPECT_EQ(grid.GetItemText(3, 0), "");
  EXPECT_EQ(grid.m_nActiveCol, 3);
  EXPECT_EQ(grid.GetCellKeys().size(), grid.m_mapCells.size());
}

TEST_F(GridFixture, SetCellReplacesRemovesAndOwnsCells) {
  AddRow("a");
  AddRow("b");
  grid.SetCell(0, 2, std::make_unique<ProbeCell>(&nAlive), "first");
  EXPECT_EQ(grid.GetItemText(0, 2), "first");
  grid.OnLButtonDown(0, Center(Label(0, 2)));
  ASSERT_NE(grid.m_pActiveCell, nullptr);

  // Replacing the active cell deletes it and leaves no active cell.
  grid.SetCell(0, 2, std::make_unique<ProbeCell>(&nAlive), "second");
  // One and not two: outside a notification the replaced cell is deleted at once. Inside a click
  // handler it would wait for the end of the click, as ClickHandlerMayRebuildTheGrid shows.
  EXPECT_EQ(nAlive, 1);
  EXPECT_EQ(grid.m_pActiveCell, nullptr);
  EXPECT_EQ(grid.m_nActiveRow, -1);
  EXPECT_EQ(grid.GetItemText(0, 2), "second");

  // SetItem turns the position back into plain text.
  grid.SetItem(0, 2, LVIF_TEXT, "plain", 0, 0, 0, 0);
  EXPECT_EQ(nAlive, 0);
  EXPECT_EQ(grid.GetCell(0, 2), nullptr);
  EXPECT_EQ(grid.GetItemText(0, 2), "plain");

  grid.SetCell(1, 0, std::make_unique<ProbeCell>(&nAlive), "x");
  grid.RemoveCell(1, 0);
  EXPECT_EQ(nAlive, 0);
  EXPECT_EQ(grid.GetItemText(1, 0), "");
  EXPECT_TRUE(grid.GetCellKeys().empty());

  grid.SetCell(1, 0, std::make_unique<ProbeCell>(&nAlive), "x");
  grid.DeleteAllItems();
  EXPECT_EQ(nAlive, 0);
  EXPECT_EQ(grid.GetItemCount(), 0);
  // The row is gone, so there is no cell to disable; the call reports this with 0 and does nothing
  // else.
  EXPECT_EQ(grid.SetCellDisabled(1, 0, 1), 0);
}

// ---------------------------------------------------------------- clicks

struct ClickCase {
  const char* name;
  const char* text;      // check box value text
  bool bCaptions;        // two-way look
  bool bPainted;         // the faces exist only after a paint
  bool bDisabled;
  int nX;                // x inside the value column (0..199)
  const char* expected;  // value text afterwards
  bool bActive;          // the cell is the active cell afterwards
};

// The value column is 200 wide and each half takes 100, Enable on the left and Disable on the
// right. Value "0" means Enable is chosen and "1" Disable, and only the half not chosen toggles:
// on "1" a click at x 20 falls on Enable and gives "0", while one at 150 falls on Disable and
// changes nothing.
TEST_F(GridFixture, ClickOnEachPartOfACheckBox) {
  const ClickCase cases[] = {
      {"off half of 1 toggles", "1", true, true, false, 20, "0", true},
      {"chosen half of 1 only activates", "1", true, true, false, 150, "1", true},
      {"off half of 0 toggles", "0", true, true, false, 150, "1", true},
      {"chosen half of 0 only activates", "0", true, true, false, 20, "0", true},
      {"before the first paint only activates", "1", true, false, false, 20, "1", true},
      {"disabled cell stays and is not active", "1", true, true, true, 20, "1", false},
      {"single mark toggles", "0", false, true, false, 100, "1", true},
      {"beside the single mark only activates", "0", false, true, false, 5, "0", true},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    grid.DeleteAllItems();
    CCellCheckBox* pCheck = AddCheck(c.text, c.bCaptions);
    grid.SetCellDisabled(0, 2, c.bDisabled);
    if (c.bPainted) Paint();
    std::vector<std::pair<int, int>> clicks;
    // Set anew in each pass, because the handler holds a reference to that pass's own clicks
    // vector.
    grid.SetClickHandler([&](CConfigListCtrl&, int r, int col, unsigned, GridPoint) { clicks.push_back({r, col}); });
    const GridRect rc = Label(0, 2);
    Click({rc.left + c.nX, rc.top + 10});
    EXPECT_EQ(pCheck->GetText(), c.expected);
    EXPECT_EQ(grid.GetItemText(0, 2), c.expected);
    EXPECT_EQ(grid.m_pActiveCell == pCheck, c.bActive);
    // The click rules run for every click, a disabled cell's included.
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{0, 2}}));
  }
}

TEST_F(GridFixture, ClickBesideCellsClearsTheActiveCellAndSelectsTheRow) {
  AddCheck("1");
  AddCheck("0");
  Click(Center(Label(0, 2)));
  ASSERT_NE(grid.m_pActiveCell, nullptr);
  EXPECT_EQ(host.m_focus.kind, GridFocus::Grid);
  EXPECT_EQ(grid.m_bCaretCreated, 1);

  int nRow = 0, nCol = 0;
  grid.SetClickHandler([&](CConfigListCtrl&, int r, int c, unsigned, GridPoint) { nRow = r, nCol = c; });
  // Column 1 of row 1 holds plain text and no cell, so the click takes the activity away from the
  // cell in row 0 and selects row 1 instead.
  Click(Center(Label(1, 1)));
  EXPECT_EQ(grid.m_pActiveCell, nullptr);
  EXPECT_EQ(grid.m_nActiveRow, -1);
  EXPECT_NE(grid.GetItemState(1, LVIS_SELECTED), 0u);
  EXPECT_EQ(grid.GetItemState(0, LVIS_SELECTED), 0u);
  EXPECT_EQ(std::make_pair(nRow, nCol), std::make_pair(1, 1));

  // Below the last row: no row, the column from the point.
  Click({Label(0, 2).left + 5, 250});
  EXPECT_EQ(std::make_pair(nRow, nCol), std::make_pair(-1, 2));
}

TEST_F(GridFixture, PushButtonClickRunsItsFunctionAfterTheClick) {
  // Rows of the usual height leave no face inside the 15-pixel margin: the
  // help buttons of the settings grid are handled by the click rules.
  int nCalls = 0;
  AddRow("help");
  grid.SetCell(0, 0, std::make_unique<CCellPushButton>([&] { ++nCalls; }), "");
  Paint();
  Click(Center(Label(0, 0)));
  // The face is what the 15-pixel margin leaves on every side. In a column of 30 that is 30 - 2 *
  // 15 = 0, so the click finds nothing to press, yet the cell still becomes active.
  EXPECT_EQ(nCalls, 0);
  EXPECT_NE(grid.m_pActiveCell, nullptr);

  // Taller rows have a face; the function runs once the click is handled.
  host.m_metrics.cyVThumb = 30;
  // 60 - 2 * 15 leaves a face 30 wide. The width has to grow along with the height, since a face
  // empty in either direction cannot be hit.
  grid.SetColumnWidth(0, 60);
  bool bRanInsideHandler = false;
  // Notes whether the function had already run when the click handler was called. It must not
  // have: the handler comes first, and the function follows before OnLButtonDown returns, so
  // nCalls is 1 while the button is still down.
  grid.SetClickHandler([&](CConfigListCtrl&, int, int, unsigned, GridPoint) { bRanInsideHandler = nCalls > 0; });
  Paint();
  grid.OnLButtonDown(0, Center(Label(0, 0)));
  EXPECT_EQ(nCalls, 1);
  EXPECT_FALSE(bRanInsideHandler);
  EXPECT_TRUE(grid.m_pActiveCell->IsActive());  // pressed look until the button is up
  grid.OnLButtonUp(0, Center(Label(0, 0)));
  EXPECT_FALSE(grid.m_pActiveCell->IsActive());
}

// -------------------------------------------------------------- Tab walk

struct TabCase {
  const char* name;
  std::vector<bool> disabled;  // one check cell per row
  const char* keys;            // T Tab, S Shift+Tab (each pressed and released)
  std::vector<int> rows;       // active row after each key, -1 none
  std::vector<bool> eaten;     // the grid used the key
};

// Each letter of keys is one press and release, checked against the entry of rows and eaten at the
// same index, so the three must be equally long. With {false, true, false} the first Tab activates
// row 0, the second skips the disabled row 1 and lands on 2, and the third finds no further cell
// and is left to the dialog.
TEST_F(GridFixture, TabWalksEnabledCellsInKeyOrder) {
  const TabCase cases[] = {
      {"forward to the end and out", {false, true, false}, "TTT", {0, 2, -1}, {true, true, false}},
      {"restart after leaving", {false, false}, "TTTT", {0, 1, -1, 0}, {true, true, false, true}},
      {"backward skips disabled", {false, true, false}, "SSS", {2, 0, -1}, {true, true, false}},
      {"first cells disabled", {true, true, false}, "T", {2}, {true}},
      {"all disabled: nothing is activated", {true, true}, "TS", {-1, -1}, {false, false}},
      {"last enabled then only disabled", {false, true, true}, "TT", {0, -1}, {true, false}},
      {"no cells", {}, "T", {-1}, {false}},
  };
  for (const TabCase& c : cases) {
    SCOPED_TRACE(c.name);
    grid.DeleteAllItems();
    // Puts the walk back to its start, so that no case goes on from where the one before it
    // stopped.
    grid.m_bTabWalk = 0;
    host.SetFocusToGrid();
    for (size_t i = 0; i < c.disabled.size(); ++i) {
      AddCheck("0");
      grid.SetCellDisabled(static_cast<int>(i), 2, c.disabled[i]);
    }
    // The key-up of the Tab that brought the focus to the grid.
    grid.PreTranslateMessage({true, GK_TAB, false});
    for (size_t k = 0; c.keys[k] != 0; ++k) {
      const bool bShift = c.keys[k] == 'S';
      const bool bEaten = grid.PreTranslateMessage({false, GK_TAB, bShift});
      grid.PreTranslateMessage({true, GK_TAB, bShift});
      if (!bEaten) host.FocusElsewhere();  // the dialog moves the focus on
      EXPECT_EQ(bEaten, c.eaten[k]) << "key " << k;
      EXPECT_EQ(grid.m_nActiveRow, c.rows[k]) << "key " << k;
      if (grid.m_pActiveCell != nullptr) {
        EXPECT_FALSE(grid.m_pActiveCell->GetStyle() & CCS_DISABLED);
        EXPECT_EQ(grid.m_pActiveCell, grid.GetCell(grid.m_nActiveRow, 2));
      }
      // Plays a new arrival in the grid after the key went to the dialog, so the next Tab starts
      // over. Two enabled cells and four Tabs therefore give rows 0, 1, none and 0.
      if (!bEaten) host.SetFocusToGrid();
    }
  }
}

TEST_F(GridFixture, RepeatedTabWithoutKeyUpStepsOn) {
  AddCheck("0");
  AddCheck("0");
  AddCheck("0");
  // Only this first release is sent. The Tabs below follow each other without one, as from a key
  // held down, and each still has to move one cell on.
  grid.PreTranslateMessage({true, GK_TAB, false});
  EXPECT_TRUE(grid.PreTranslateMessage({false, GK_TAB, false}));
  EXPECT_TRUE(grid.PreTranslateMessage({false, GK_TAB, false}));  // held down
  EXPECT_TRUE(grid.PreTranslateMessage({false, GK_TAB, false}));
  EXPECT_EQ(grid.m_nActiveRow, 2);
  // The fourth Tab finds no cell after row 2. The grid leaves the key to the dialog and ends the
  // walk, which the flag shows.
  EXPECT_FALSE(grid.PreTranslateMessage({false, GK_TAB, false}));
  EXPECT_EQ(grid.m_bTabWalk, 0);
  // Other keys are not the walk's.
  EXPECT_FALSE(grid.PreTranslateMessage({false, GK_DOWN, false}));
}

TEST_F(GridFixture, TabScrollsTheActivatedCellIntoView) {
  for (int i = 0; i < 30; ++i) AddCheck("0");
  grid.PreTranslateMessage({true, GK_TAB, false});
  // Shift+Tab with no active cell starts from the end, at row 29. The grid scrolls just far enough
  // to make it the last row of the page, so the top row is 30 less the rows of a page.
  grid.PreTranslateMessage({false, GK_TAB, true});
  EXPECT_EQ(grid.m_nActiveRow, 29);
  EXPECT_EQ(grid.GetTopIndex(), 30 - grid.GetCountPerPage());
}

// ----------------------------------------------------------- combo boxes

struct ComboTextCase {
  const char* text;
  std::vector<std::string> options;
  int nCurSel;
  const char* value;
};

// Lines of the text become options. If the first line occurs again further down, compared without
// regard to case, it names the current option and is not an option itself: "mid\nLow\nMid\nHigh"
// gives three options with index 1 current, and the value takes the option's own spelling, "Mid".
// Otherwise every line is an option and nothing is selected. Case is also ignored for accented and
// Cyrillic letters, and an empty line counts as an option.
TEST_F(GridFixture, ComboBoxTakesOptionsFromItsText) {
  const ComboTextCase cases[] = {
      {"Low\nMid\nHigh", {"Low", "Mid", "High"}, -1, ""},
      {"mid\nLow\nMid\nHigh", {"Low", "Mid", "High"}, 1, "Mid"},
      {"ÉTÉ\nhiver\nété", {"hiver", "été"}, 1, "été"},
      {"Один\nодин\nДва", {"один", "Два"}, 0, "один"},
      {"", {""}, -1, ""},
      {"A\n", {"A", ""}, -1, ""},
  };
  for (const ComboTextCase& c : cases) {
    SCOPED_TRACE(c.text);
    grid.DeleteAllItems();
    AddRow("r");
    grid.SetCell(0, 2, std::make_unique<CCellComboBox>(), c.text);
    auto* pCombo = dynamic_cast<CCellComboBox*>(grid.GetCell(0, 2));
    EXPECT_EQ(pCombo->GetOptions(), c.options);
    EXPECT_EQ(pCombo->GetCurSel(), c.nCurSel);
    EXPECT_EQ(pCombo->GetText(), c.value);
    EXPECT_EQ(grid.GetItemText(0, 2), c.value);
  }
}

TEST_F(GridFixture, OptionsGivenApartKeepTheirIndicesWhenTextsRepeat) {
  // "Bass Boost" twice: as one text the first would be taken for the current
  // option and every index would shift by one.
  const std::vector<std::string> options{"Bass Boost", "Balance", "Bass Boost"};
  AddRow("eq");
  grid.SetCell(0, 2, std::make_unique<CCellComboBox>(options), "ignored\ntext");
  auto* pCombo = dynamic_cast<CCellComboBox*>(grid.GetCell(0, 2));
  EXPECT_EQ(pCombo->GetOptions(), options);
  EXPECT_EQ(pCombo->GetCurSel(), -1);
  // SetCurSel returns 1 if it took the index and 0 if the index is out of range, in which case
  // selection and text stay. Index 2 must come back as 2 and not as 0, though both options read
  // the same.
  EXPECT_EQ(pCombo->SetCurSel(2), 1);
  EXPECT_EQ(pCombo->GetCurSel(), 2);
  EXPECT_EQ(grid.GetItemText(0, 2), "Bass Boost");
  EXPECT_EQ(pCombo->SetCurSel(3), 0);
  EXPECT_EQ(pCombo->SetCurSel(-1), 0);
  EXPECT_EQ(pCombo->GetCurSel(), 2);
  EXPECT_EQ(grid.GetItemText(0, 2), "Bass Boost");
}

struct PopupPlaceCase {
  const char* name;
  int nOptions;
  int nScreenBottom;
  bool bBelow;
};

// The list shows at most six rows and is 16 pixels a row plus 2 high. Six rows opened below the
// cell reach from 127 to 127 + 98 = 225. A screen that ends at 225 is too small, as the list must
// stay short of the edge; one that ends at 226 is enough. If it does not fit, the list goes above
// the cell and ends at the row's top, 100.
TEST_F(GridFixture, PopupOpensBelowUnlessItWouldLeaveTheScreen) {
  // Row 0 at y 0..27, grid origin on screen at (100, 100); 16-pixel rows.
  const PopupPlaceCase cases[] = {
      {"room below", 2, 768, true},
      {"one option", 1, 768, true},
      {"bottom edge exactly on the screen's edge", 6, 127 + 6 * 16 + 2, false},
      {"one pixel of room", 6, 127 + 6 * 16 + 3, true},
      {"too low", 8, 200, false},
  };
  for (const PopupPlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    grid.DeleteAllItems();
    host.m_screen = {0, 0, 1024, c.nScreenBottom};
    AddCombo(c.nOptions, 0);
    CPopUpScrollList* pList = Open(0);
    const int nRows = std::min(c.nOptions, 6);
    const GridRect rc = host.m_lastPopupRect;
    EXPECT_EQ(rc.Height(), nRows * 16 + 2);
    // The value column starts after 30 + 150 = 180 and ends at 380; the 100 is the grid's place on
    // the screen.
    EXPECT_EQ(rc.left, 100 + 180);
    EXPECT_EQ(rc.right, 100 + 380);
    EXPECT_EQ(rc.top, c.bBelow ? 127 : 100 - (nRows * 16 + 2));
    EXPECT_TRUE(pList->IsWindowVisible());
    EXPECT_EQ(bPopupOpen, 1);
  }
}

TEST_F(GridFixture, PopupOpensScrolledToTheCurrentOption) {
  AddCombo(10, 7);
  CPopUpScrollList* pList = Open(0);
  // The list opens scrolled just far enough to show the current option in its sixth row: option 7
  // less 5 rows is scroll position 2. Scroll position and highlighted row add up to the option, 2
  // + 5 = 7.
  EXPECT_EQ(pList->GetScrollPos(), 2);
  EXPECT_EQ(pList->GetHighlight(), 5);
  EXPECT_EQ(pList->GetHighlightedOption(), 7);
  EXPECT_TRUE(pList->IsScrollBarShown());
  EXPECT_EQ(host.m_focus.pPopup, pList);
  // The grid keeps its active cell while its pop-up has the focus.
  EXPECT_EQ(grid.m_pActiveCell, grid.GetCell(0, 2));
  // The caret belongs to the grid's own focus, so it goes when the pop-up takes the focus,
  // although the cell stays active.
  EXPECT_EQ(grid.m_bCaretCreated, 0);
}

struct PopupKeyCase {
  const char* name;
  int nOptions;
  int nCurSel;
  std::vector<unsigned> keys;
  // A visible row counted from 0, not an option; adding nScrollPos gives the option.
  int nHighlight;
  int nScrollPos;
};

// Down and Up move the highlight inside the six rows and scroll only from the last or first of
// them. Page keys first go to that edge row and then scroll by six: from option 19 of 20, at
// scroll 14, the first Page Up gives row 0 and the second scroll 8. End and Home scroll to the
// limits and leave the highlighted row alone, so End from option 0 stays on row 0, now option 14.
TEST_F(GridFixture, PopupKeysMoveTheHighlightAndScroll) {
  const PopupKeyCase cases[] = {
      {"down to the sixth row", 8, 0, {GK_DOWN, GK_DOWN, GK_DOWN, GK_DOWN, GK_DOWN}, 5, 0},
      {"down from the sixth row scrolls", 8, 5, {GK_DOWN}, 5, 1},
      {"down at the very end stays", 8, 7, {GK_DOWN}, 5, 2},
      {"three options: down on the last row stays", 3, 2, {GK_DOWN}, 2, 0},
      {"up from the first row scrolls", 10, 7, {GK_PRIOR, GK_UP}, 0, 1},
      {"up inside the rows", 8, 3, {GK_UP}, 2, 0},
      {"page down to the last row, then a page", 20, 0, {GK_NEXT, GK_NEXT}, 5, 6},
      {"page up to the first row, then a page", 20, 19, {GK_PRIOR, GK_PRIOR}, 0, 8},
      {"end and home", 20, 0, {GK_END}, 0, 14},
      {"home", 20, 19, {GK_HOME}, 5, 0},
      {"other keys change nothing", 8, 2, {GK_SPACE}, 2, 0},
  };
  for (const PopupKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    grid.DeleteAllItems();
    AddCombo(c.nOptions, c.nCurSel);
    CPopUpScrollList* pList = Open(0);
    for (unsigned key : c.keys) pList->OnKeyDown(key);
    EXPECT_EQ(pList->GetHighlight(), c.nHighlight);
    EXPECT_EQ(pList->GetScrollPos(), c.nScrollPos);
    EXPECT_TRUE(pList->IsWindowVisible());
  }
}

struct WheelCase {
  const char* name;
  int nCurSel;
  // Each entry is a message of its own.
  std::vector<int> deltas;
  int nScrollPos;
};

// Only the direction of a message counts, not its size: 240 scrolls one row, and two messages of
// 30 scroll two. The highlight sticks to its option, not to its row, so it can leave the visible
// rows 0 to 5. Option 9 of 10 opens at scroll 4, row 5; one step up gives scroll 3, row 6. One
// step down from option 0 gives scroll 1, row -1.
TEST_F(GridFixture, PopupWheelKeepsTheSameOptionHighlighted) {
  const WheelCase cases[] = {
      {"one notch up", 9, {120}, 3},
      {"one notch down", 0, {-120}, 1},
      {"two notches in one message scroll one row", 9, {240}, 3},
      {"part of a notch", 9, {30, 30}, 2},
      {"at the top", 0, {120}, 0},
      {"no delta", 9, {0}, 4},
  };
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.name);
    grid.DeleteAllItems();
    AddCombo(10, c.nCurSel);
    CPopUpScrollList* pList = Open(0);
    const int nOption = pList->GetScrollPos() + pList->GetHighlight();
    for (int delta : c.deltas) pList->OnMouseWheel(0, delta, {0, 0});
    EXPECT_EQ(pList->GetScrollPos(), c.nScrollPos);
    EXPECT_EQ(pList->GetScrollPos() + pList->GetHighlight(), nOption);
  }
}

TEST_F(GridFixture, PopupScrollBarKeepsTheHighlightedOption) {
  AddCombo(12, 3);
  CPopUpScrollList* pList = Open(0);
  pList->OnVScroll(GS_LINEDOWN, 0);
  pList->OnVScroll(GS_PAGEDOWN, 0);
  // Twelve options less six rows put the limit at 6. The highlighted row is now -3, above the
  // view, and 6 - 3 is still option 3; dragging the thumb to 2 brings it back into view as row 1.
  EXPECT_EQ(pList->GetScrollPos(), 6);  // the last position
  EXPECT_EQ(pList->GetScrollPos() + pList->GetHighlight(), 3);
  pList->OnVScroll(GS_THUMBTRACK, 2);
  EXPECT_EQ(pList->GetScrollPos(), 2);
  EXPECT_EQ(pList->GetHighlightedOption(), 3);
}

TEST_F(GridFixture, ChoosingAnOptionSetsTheValueAndRunsTheHandler) {
  AddCombo(8, 0);
  std::vector<std::pair<unsigned, long>> notes;
  grid.SetCellPopupHandler([&](CConfigListCtrl& g, unsigned code, long value) {
    notes.push_back({code, value});
    // The cell is still the active one while the handler runs, so the handler can tell from the
    // active position which setting was changed.
    EXPECT_EQ(g.m_nActiveCol, 2);
    EXPECT_EQ(g.GetItemText(0, 2), "Option 6");  // written before the handler
  });
  CPopUpScrollList* pList = Open(0);
  for (int i = 0; i < 6; ++i) pList->OnKeyDown(GK_DOWN);  // sixth row, then one further
  ChooseRow(pList, 5);
  auto* pCombo = dynamic_cast<CCellComboBox*>(grid.GetCell(0, 2));
  EXPECT_EQ(pCombo->GetCurSel(), 6);
  EXPECT_EQ(grid.GetItemText(0, 2), "Option 6");
  // One choice gives one notification, with the option's index as its value: scroll position 1
  // plus row 5 is 6. Closing the list adds no second one.
  EXPECT_EQ(notes, (std::vector<std::pair<unsigned, long>>{{CPN_SELECT, 6}}));
  EXPECT_FALSE(pCombo->IsOpen());
  EXPECT_FALSE(pList->IsWindowVisible());
  EXPECT_EQ(bPopupOpen, 0);
  EXPECT_EQ(host.m_focus.kind, GridFocus::Grid);
  EXPECT_EQ(grid.m_pActiveCell, pCombo);
}

TEST_F(GridFixture, WaysToCloseThePopupWithoutAChoice) {
  struct Case {
    const char* name;
    // A plain function pointer, which only lambdas without captures convert to; that is why each
    // gets the fixture and the list as arguments.
    void (*close)(GridFixture&, CPopUpScrollList*);
    bool bStillActive;
  };
  const Case cases[] = {
      {"F4 in the list", [](GridFixture&, CPopUpScrollList* p) { p->OnKeyDown(GK_F4); }, true},
      {"F4 on the cell", [](GridFixture& f, CPopUpScrollList*) { f.grid.OnKeyDown(GK_F4, 1, 0); }, true},
      {"click on the cell again",
       [](GridFixture& f, CPopUpScrollList*) { f.grid.OnLButtonDown(0, f.Center(f.Label(0, 2))); }, true},
      {"scrolling the grid", [](GridFixture& f, CPopUpScrollList*) { f.grid.OnVScroll(GS_LINEDOWN, 0); }, true},
      {"scrolling sideways", [](GridFixture& f, CPopUpScrollList*) { f.grid.OnHScroll(GS_LINEDOWN, 0); }, true},
      {"relayout", [](GridFixture& f, CPopUpScrollList*) { f.grid.SetColumnWidth(1, 120); }, true},
      {"click elsewhere", [](GridFixture&, CPopUpScrollList* p) { p->OnDismissed(); }, false},
      {"deactivation by the page", [](GridFixture& f, CPopUpScrollList*) { f.grid.DeactivateCurrentCell(); }, false},
      {"focus to another control", [](GridFixture& f, CPopUpScrollList*) {
         // The host reports a loss of focus to the grid only while the grid itself has it. At this
         // point the pop-up has the focus, so it goes back to the grid first; without this step
         // FocusElsewhere would tell the grid nothing.
         f.host.SetFocusToGrid();
         f.host.FocusElsewhere();
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid.DeleteAllItems();
    // Twenty rows are higher than the 300 pixels of the grid, so the case that scrolls down has
    // somewhere to go.
    for (int i = 0; i < 20; ++i) AddCombo(8, 2);
    CPopUpScrollList* pList = Open(0);
    auto* pCombo = dynamic_cast<CCellComboBox*>(grid.GetCell(0, 2));
    int nNotes = 0;
    // A choice weighs 100 and any other notification 1, so the check for less than 100 lets a
    // closing list report other things but not a choice.
    grid.SetCellPopupHandler([&](CConfigListCtrl&, unsigned code, long) { nNotes += code == CPN_SELECT ? 100 : 1; });
    c.close(*this, pList);
    EXPECT_FALSE(pCombo->IsOpen());
    EXPECT_FALSE(pList->IsWindowVisible());
    EXPECT_EQ(bPopupOpen, 0);
    EXPECT_EQ(pCombo->GetCurSel(), 2);
    EXPECT_LT(nNotes, 100);
    EXPECT_EQ(grid.m_pActiveCell == pCombo, c.bStillActive);
    // The next click on the cell opens it again.
    grid.OnVScroll(GS_TOP, 0);
    Paint();
    grid.OnLButtonDown(0, Center(Label(0, 2)));
    EXPECT_TRUE(pCombo->IsOpen());
  }
}

TEST_F(GridFixture, NarrowComboDrawsNoButtonAndDoesNotOpen) {
  // 19 pixels is what the drop button alone adds to a combo box's preferred width, so nothing is
  // left for the text. Open() is not used below because it expects the list to appear.
  grid.SetColumnWidth(2, 19);
  CCellComboBox* pCombo = AddCombo(3, 0);
  RecordingPainter dc;
  grid.Paint(dc);
  EXPECT_TRUE(dc.buttons.empty());
  EXPECT_TRUE(pCombo->IsTooNarrow());
  Click(Center(Label(0, 2)));
  EXPECT_FALSE(pCombo->IsOpen());
  EXPECT_EQ(bPopupOpen, 0);
}

TEST_F(GridFixture, PressedLookOfTheDropButtonEndsWithItsTimer) {
  AddCombo(3, 0);
  Paint();  // from the first paint on the button follows the timer
  // Set before the press because the timer asks the host whether the button is still down, and
  // only a button that is up ends the pressed look.
  host.m_bLeftDown = true;
  grid.OnLButtonDown(0, {Label(0, 2).right - 5, 13});  // on the drop button
  // The pressed state is asked of the class and not of a cell: all drop-down cells share it, so it
  // has to be back at 0 when the test ends.
  EXPECT_EQ(CCellDropDown::GetPressedState(), 1);
  ASSERT_EQ(host.m_timers.size(), 1u);
  // A copy, not a reference: if the grid starts the timer again, the host adds to m_timers, which
  // can move the elements.
  const PressedStateRecord rec = host.m_timers[0];
  EXPECT_EQ(rec.rcButton.right, Label(0, 2).right);

  grid.OnPressedStateTimer(rec);  // still held on the button
  EXPECT_EQ(CCellDropDown::GetPressedState(), 1);
  host.m_bLeftDown = false;
  const size_t nBefore = host.m_invalidated.size();
  grid.OnPressedStateTimer(rec);
  EXPECT_EQ(CCellDropDown::GetPressedState(), 0);
  ASSERT_GT(host.m_invalidated.size(), nBefore);
  EXPECT_EQ(host.m_invalidated.back(), rec.rcButton);
}

// ------------------------------------------------- focus, wheel, scroll

TEST_F(GridFixture, LosingTheFocusClearsTheActiveCell) {
  CCellCheckBox* pCheck = AddCheck("1");
  Click(Center(Label(0, 2)));
  ASSERT_EQ(grid.m_pActiveCell, pCheck);
  host.FocusElsewhere();
  EXPECT_EQ(grid.m_pActiveCell, nullptr);
  EXPECT_FALSE(pCheck->IsActive());
  EXPECT_EQ(grid.m_bCaretCreated, 0);
  EXPECT_EQ(grid.GetItemText(0, 2), pCheck->GetText());
}

// A notch of 120 scrolls three rows. Parts are kept until they make a notch, so the first -60
// returns false and scrolls nothing, and the second completes it and goes from 3 to 6. The pop-up
// list differs here, as it scrolls on every message. Ten notches up would pass the first row and
// stop at 0.
TEST_F(GridFixture, WheelScrollsThreeRowsPerNotch) {
  for (int i = 0; i < 40; ++i) AddCheck("0");
  EXPECT_TRUE(grid.OnMouseWheel(0, -120, {10, 10}));
  EXPECT_EQ(grid.GetTopIndex(), 3);
  EXPECT_FALSE(grid.OnMouseWheel(0, -60, {10, 10}));
  EXPECT_TRUE(grid.OnMouseWheel(0, -60, {10, 10}));
  EXPECT_EQ(grid.GetTopIndex(), 6);
  grid.OnMouseWheel(0, 120 * 10, {10, 10});
  EXPECT_EQ(grid.GetTopIndex(), 0);
  // Hit tests follow the scrolling.
  grid.OnVScroll(GS_THUMBTRACK, 5);
  int nRow, nCol;
  // With row 5 at the top, y 30 lies in the second visible row, since rows are 27 high, and that
  // is row 6. x 200 is in the value column, which starts at 180.
  grid.SubItemHitTest({200, 30}, &nRow, &nCol);
  EXPECT_EQ(nRow, 6);
  EXPECT_EQ(nCol, 2);
}

// ------------------------------------------- rebuilds inside notifications

TEST_F(GridFixture, ClickHandlerMayRebuildTheGrid) {
  auto fill = [&] {
    grid.DeleteAllItems();
    for (int i = 0; i < 3; ++i) {
      AddRow("r");
      grid.SetCell(i, 2, std::make_unique<ProbeCell>(&nAlive), "v");
    }
  };
  fill();
  int nAliveInHandler = -1;
  grid.SetClickHandler([&](CConfigListCtrl& g, int r, int c, unsigned, GridPoint) {
    // Checked before fill(), which deletes all rows and with them the active cell.
    EXPECT_EQ(g.GetCell(r, c), g.m_pActiveCell);
    fill();
    nAliveInHandler = nAlive;  // the old cells wait for the end of the click
  });
  Click(Center(Label(1, 2)));
  // Three old cells and three new ones. The old cells must live until the click is done, because
  // the clicked one is still in use further up the call stack; when the click returns, only the
  // new three are left.
  EXPECT_EQ(nAliveInHandler, 6);
  EXPECT_EQ(nAlive, 3);
  EXPECT_EQ(grid.m_pActiveCell, nullptr);
  EXPECT_EQ(grid.GetItemCount(), 3);
}

TEST_F(GridFixture, PopupChoiceMayRebuildTheGrid) {
  auto fill = [&] {
    grid.DeleteAllItems();
    AddCheck("0");
    AddCombo(8, 1);
  };
  fill();
  // Starts at a count that cannot occur, so the check for 0 below also proves that the handler got
  // as far as the rebuild.
  size_t nDestroyedInHandler = 99;
  grid.SetCellPopupHandler([&](CConfigListCtrl&, unsigned code, long) {
    if (code != CPN_SELECT) return;
    fill();
    nDestroyedInHandler = host.m_destroyedPopups.size();
  });
  CPopUpScrollList* pList = Open(1);
  ChooseRow(pList, 4);
  EXPECT_EQ(nDestroyedInHandler, 0u);
  // The list is compared by address only. The host has been told that it is destroyed, so pList
  // must not be used after ChooseRow. While the handler ran the list still existed, since its own
  // button handling had called it.
  EXPECT_EQ(host.m_destroyedPopups, std::vector<CListCtrlCellWnd*>{pList});
  EXPECT_EQ(host.m_shown.size(), 0u);
  EXPECT_EQ(bPopupOpen, 0);
  auto* pCombo = dynamic_cast<CCellComboBox*>(grid.GetCell(1, 2));
  // The choice of option 4 went to the old cell; the new one has the selection that fill() gave
  // it.
  EXPECT_EQ(pCombo->GetCurSel(), 1);  // the rebuilt cell
  EXPECT_FALSE(pCombo->IsOpen());
}

// ---------------------------------------------------------------- drawing

struct CheckDrawCase {
  const char* name;
  const char* text;
  bool bCaptions;
  bool bDisabled;
  // Marks from left to right: 0 is an empty mark and 1 a chosen one, 2 and 3 are the same two
  // greyed.
  std::vector<int> images;
  int nFaceLeft;  // x of the face inside the label, -1 empty
};

// With two captions the face is the half that a click would switch to: the right one at 100 for
// "0", the left one at 0 for "1". A single mark is centred together with its caption: 20 for the
// mark and 4 * 7 for "Loud" make 48, and (200 - 48) / 2 = 76.
TEST_F(GridFixture, CheckBoxDrawsItsMarksAndFace) {
  const CheckDrawCase cases[] = {
      {"0 marks Enable chosen", "0", true, false, {1, 0}, 100},
      {"1 marks Disable chosen", "1", true, false, {0, 1}, 0},
      {"disabled 1 greyed", "1", true, true, {2, 3}, 0},
      {"single mark on", "1Loud", false, false, {1}, 76},
      {"single mark off greyed", "0Loud", false, true, {2}, 76},
  };
  for (const CheckDrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    grid.DeleteAllItems();
    CCellCheckBox* pCheck = AddCheck(c.text, c.bCaptions);
    grid.SetCellDisabled(0, 2, c.bDisabled);
    RecordingPainter dc;
    const GridRect rc = Label(0, 2);
    pCheck->Draw(dc, rc, 0);
    std::vector<int> images;
    for (const auto& image : dc.images) images.push_back(image.nIndex);
    EXPECT_EQ(images, c.images);
    EXPECT_EQ(pCheck->GetFaceRect().left - rc.left, c.nFaceLeft);
    for (const auto& t : dc.texts) EXPECT_EQ(t.color, c.bDisabled ? GridColor::GrayText : GridColor::WindowText);
    if (c.bCaptions) {
      ASSERT_EQ(dc.texts.size(), 2u);
      EXPECT_EQ(dc.texts[0].text, "Enable");
      EXPECT_EQ(dc.texts[1].text, "Disable");
    }
  }
}

TEST_F(GridFixture, NarrowCheckBoxShowsOnlyItsCaption) {
  grid.SetColumnWidth(2, 19);
  CCellCheckBox* pCheck = AddCheck("1On", false);
  RecordingPainter dc;
  grid.Paint(dc);
  EXPECT_TRUE(dc.images.empty());
  EXPECT_TRUE(pCheck->GetFaceRect().IsEmpty());
  Click(Center(Label(0, 2)));
  // No mark is drawn and the face is empty, so the click has nothing to toggle and the value stays
  // 1.
  EXPECT_EQ(pCheck->GetCheck(), 1);
}

TEST_F(GridFixture, DisabledGridDrawsEveryCellGreyed) {
  CCellCheckBox* pCheck = AddCheck("1");
  CCellComboBox* pCombo = AddCombo(3, 1);
  grid.OnEnable(false);
  EXPECT_TRUE(pCheck->IsDrawnDisabled());
  EXPECT_TRUE(pCombo->IsDrawnDisabled());
  // Greying comes from the grid and leaves the cell's own style as it is. Enabling the grid again
  // therefore brings back each cell's former state, and cells disabled by themselves would stay
  // so.
  EXPECT_FALSE(pCheck->GetStyle() & CCS_DISABLED);
  RecordingPainter dc;
  grid.Paint(dc);
  ASSERT_EQ(dc.buttons.size(), 1u);
  EXPECT_EQ(dc.buttons[0].second, DropButtonState::Inactive);
  grid.OnEnable(true);
  EXPECT_FALSE(pCheck->IsDrawnDisabled());
}

TEST_F(GridFixture, PlainColumnZeroIsRightAlignedOnlyOnTheRestorePage) {
  AddRow("x");
  grid.WriteItemText(0, 0, "Volume");
  int nPage = 5;
  // The handler reads nPage through a reference at the time of the paint, so changing the variable
  // is enough to switch the page between two paints.
  grid.SetMainPageQuery([&] { return nPage; });
  for (int page : {4, 5}) {
    nPage = page;
    RecordingPainter dc;
    grid.Paint(dc);
    ASSERT_FALSE(dc.texts.empty());
    EXPECT_EQ((dc.texts[0].flags & GT_RIGHT) != 0, page == 4);
    EXPECT_EQ(dc.texts[0].rc.top, 3);
  }
}

TEST_F(GridFixture, HelpButtonDrawsItsBitmapFromTheLabelCorner) {
  AddRow("x");
  grid.SetCell(0, 0, std::make_unique<CCellPushButton>(), "");
  auto* pButton = dynamic_cast<CCellPushButton*>(grid.GetCell(0, 0));
  RecordingPainter none;
  pButton->Draw(none, Label(0, 0), 0);
  // A button that was given no bitmap may draw nothing or bitmap 0; both are accepted.
  EXPECT_TRUE(none.bitmaps.empty() || none.bitmaps[0].nIndex == 0);
  pButton->SetBitmapId(kBitmapHelpButton);
  RecordingPainter dc;
  pButton->Draw(dc, Label(0, 0), 0);
  ASSERT_EQ(dc.bitmaps.size(), 1u);
  EXPECT_EQ(dc.bitmaps[0].nIndex, static_cast<int>(kBitmapHelpButton));
  EXPECT_EQ(dc.bitmaps[0].x, 3);
  EXPECT_EQ(dc.bitmaps[0].y, 2);
}

TEST_F(GridFixture, AutoSizeTakesTheWidestContent) {
  AddRow("a much longer label");
  AddRow("short");
  grid.AutoSizeColumn(1);
  // The label has 19 characters of 7 pixels, which is 133, and the column gets 7 more. The shorter
  // label does not matter.
  EXPECT_EQ(grid.GetColumnWidth(1), 7 * 20);
  grid.SetCell(0, 0, std::make_unique<CCellPushButton>(), "");
  grid.AutoSizeColumn(0);
  EXPECT_EQ(grid.GetColumnWidth(0), 20 + 2);
}

// A value cell wants room for what it may come to show, not only for what it
// shows now: every option of a choice (inside its frame, beside the drop
// button), and both captions of a pair in halves of one width.
TEST_F(GridFixture, PreferredWidthsCoverEveryOptionAndBothCaptions) {
  CCellComboBox* pCombo = AddCombo(12, 0);  // shows "Option 0"; "Option 10" is wider
  // "Option 10" has 9 characters and one more is added as room, hence 7 * 10; with 3 for the frame
  // on both sides and 19 for the drop button this makes 95.
  EXPECT_EQ(pCombo->GetPreferredWidth(), 7 * 10 + 2 * 3 + 19);
  CCellCheckBox* pPair = AddCheck("1");  // "Enable" / "Disable"
  // Both halves get the width of the longer caption: "Disable" has 7 characters, plus one as room,
  // so 56, and 20 for the mark make 76, twice 152. The column below takes the larger of 95 and
  // 152.
  EXPECT_EQ(pPair->GetPreferredWidth(), 2 * (20 + 7 * 8));
  EXPECT_EQ(grid.GetPreferredColumnWidth(2), 2 * (20 + 7 * 8));
  EXPECT_EQ(grid.GetColumnWidth(2), 200);  // asking changes nothing
}

}  // namespace
