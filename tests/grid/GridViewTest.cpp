// The setting grid on screen (offscreen platform): clicks, keys, Tab, the
// wheel and the pop-up frame of a real grid, and a picture of every cell kind.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "grid/CellCheckBox.h"
#include "grid/CellDropDown.h"
#include "grid/CellPushButton.h"
#include "grid/PopUpScrollList.h"
#include "grid/ui/ConfigListView.h"
#include "text/TextTables.h"
#include "text/Texts.h"

#ifndef GRID_SHOT_DIR
// Fallback when the build sets no directory: the picture then goes to the working directory of the
// test run.
#define GRID_SHOT_DIR "."
#endif

namespace {

// Row of the text tables used both to fill the grid and to state what is expected, so the checks
// do not depend on the wording.
constexpr int kLanguage = 0;

// A page-like window: a button, the grid, another button.
class GridWindow {
 public:
  // The three widgets belong to window through their Qt parent. Their creation order gives the
  // default focus chain (before, view, after), which the Tab test relies on.
  GridWindow() {
    window.resize(460, 360);
    auto* layout = new QVBoxLayout(&window);
    before = new QPushButton("before", &window);
    view = new CConfigListView(&window);
    after = new QPushButton("after", &window);
    layout->addWidget(before);
    layout->addWidget(view, 1);
    layout->addWidget(after);
    // The grid writes its pop-up state through this pointer: the tests read 1 while a list is open
    // and 0 once it has closed.
    grid().SetPopupOpenFlag(&bPopupOpen);
    // Both handlers only record, in order, so a test can compare the whole history and also notice
    // calls that should not have come.
    grid().SetClickHandler([this](CConfigListCtrl&, int r, int c, unsigned, GridPoint) { clicks.push_back({r, c}); });
    grid().SetCellPopupHandler([this](CConfigListCtrl&, unsigned code, long value) { notes.push_back({code, value}); });
    // The widths matter to the tests: column 2 starts at x = 30 + 170 = 200, and its 220 pixels
    // split into two check box halves of 110.
    grid().InsertColumn(0, "", 30);
    grid().InsertColumn(1, "", 170);
    grid().InsertColumn(2, "", 220);
  }

  // Call this after the rows are filled and before any click or key. The window must be active for
  // the focus checks to hold. A failed ASSERT leaves this function, not the calling test.
  void Show() {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
  }

  CConfigListCtrl& grid() { return view->Grid(); }

  // Appends a row and returns its index, so the literal row numbers in the tests follow from the
  // order of the Add calls. Without bHelp, column 0 gets no cell.
  int AddRow(const std::string& label, bool bHelp = true) {
    const int nRow = grid().InsertItem(grid().GetItemCount(), "");
    if (bHelp) {
      grid().SetCell(nRow, 0, std::make_unique<CCellPushButton>(), "");
      dynamic_cast<CCellPushButton*>(grid().GetCell(nRow, 0))->SetBitmapId(kBitmapHelpButton);
    }
    grid().SetItem(nRow, 1, LVIF_TEXT, label, 0, 0, 0, 0);
    return nRow;
  }
  void AddCheck(const std::string& label, const char* value, bool bHelp = true) {
    const int nRow = AddRow(label, bHelp);
    // The grid takes ownership of the cell, hence the lookup through GetCell() before the captions
    // can be set.
    grid().SetCell(nRow, 2, std::make_unique<CCellCheckBox>(), value);
    auto* pCheck = dynamic_cast<CCellCheckBox*>(grid().GetCell(nRow, 2));
    pCheck->SetOnCaption(GetStrEnable(kLanguage));
    pCheck->SetOffCaption(GetStrDisable(kLanguage));
  }
  // The returned pointer does not own the cell. It is good until the grid drops the cell, for
  // instance in DeleteAllItems().
  CCellComboBox* AddCombo(const std::string& label, std::vector<std::string> options, int nCurSel) {
    const int nRow = AddRow(label);
    grid().SetCell(nRow, 2, std::make_unique<CCellComboBox>(std::move(options)), "");
    auto* pCombo = dynamic_cast<CCellComboBox*>(grid().GetCell(nRow, 2));
    pCombo->SetCurSel(nCurSel);
    return pCombo;
  }
  // Gives a point in viewport coordinates, halfway down the cell. A negative dx means the middle;
  // otherwise dx counts from the left edge. In column 2, 30 lands in the left half of a check box
  // and 150 in the right half, since the halves meet at 110.
  QPoint At(int nRow, int nCol, int dx = -1) {
    GridRect rc;
    EXPECT_TRUE(grid().GetSubItemRect(nRow, nCol, &rc));
    return QPoint(dx < 0 ? (rc.left + rc.right) / 2 : rc.left + dx, (rc.top + rc.bottom) / 2);
  }
  // A click on a cell as the user sees it (the faces exist once painted).
  void ClickCell(int nRow, int nCol, int dx = -1) {
    QCoreApplication::processEvents();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, At(nRow, nCol, dx));
  }
  CGridPopupWindow* PopupOf(CCellComboBox* pCombo) { return view->PopupWindow(pCombo->GetPopup()); }

  // Declared first and so destroyed last; its destructor deletes the three child widgets.
  QWidget window;
  QPushButton* before = nullptr;
  CConfigListView* view = nullptr;
  QPushButton* after = nullptr;
  int bPopupOpen = 0;
  std::vector<std::pair<int, int>> clicks;
  std::vector<std::pair<unsigned, long>> notes;
};

// Option i is column i of the table, so a selected index can be checked directly against
// g_strLevels.At(kLanguage, i).
std::vector<std::string> Levels() {
  std::vector<std::string> options;
  for (int i = 0; i < g_strLevels.Columns(); ++i) options.push_back(g_strLevels.At(kLanguage, i));
  return options;
}

TEST(GridView, ClickingACheckBoxHalfTogglesIt) {
  GridWindow w;
  w.AddCheck(g_strSettingVoxPhone[kLanguage], "1");
  w.Show();
  // "1" shows Disable chosen; the Enable half is the face.
  w.ClickCell(0, 2, 30);
  EXPECT_EQ(w.grid().GetItemText(0, 2), "0");
  EXPECT_TRUE(w.view->hasFocus());
  EXPECT_EQ(w.grid().m_pActiveCell, w.grid().GetCell(0, 2));
  w.ClickCell(0, 2, 30);  // now the chosen half
  EXPECT_EQ(w.grid().GetItemText(0, 2), "0");
  w.ClickCell(0, 2, 150);
  EXPECT_EQ(w.grid().GetItemText(0, 2), "1");
  // The click handler runs for the second click too, although that one changed no value.
  EXPECT_EQ(w.clicks, (std::vector<std::pair<int, int>>{{0, 2}, {0, 2}, {0, 2}}));
}

TEST(GridView, ChoosingFromThePopupFrame) {
  GridWindow w;
  w.AddCheck(g_strSettingVoxPhone[kLanguage], "0");
  // Selection 3 is the starting point for the steps below: Key_Down highlights 4, then the mouse
  // picks 5.
  CCellComboBox* pCombo = w.AddCombo(g_strSettingVoxSensitivity[kLanguage], Levels(), 3);
  w.Show();

  w.ClickCell(1, 2);
  CGridPopupWindow* pFrame = w.PopupOf(pCombo);
  ASSERT_NE(pFrame, nullptr);
  ASSERT_TRUE(pFrame->isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), pFrame);
  EXPECT_EQ(w.bPopupOpen, 1);
  // Six rows of the grid's line height and a frame; the scroll bar beside them.
  const int h = QFontMetrics(w.view->font()).height();
  // With a line height of 15, for example, this is 6 * 15 + 2 = 92 pixels.
  EXPECT_EQ(pFrame->height(), 6 * h + 2);
  // Rows are 27 pixels high, so 54 is the lower edge of row 1: the list opens directly below its
  // cell.
  EXPECT_EQ(pFrame->geometry().top(), w.view->viewport()->mapToGlobal(QPoint(0, 54)).y());
  EXPECT_TRUE(pFrame->ScrollBar()->isVisible());

  // Keys move the highlight; a click chooses the row under the mouse.
  QTest::keyClick(pFrame, Qt::Key_Down);
  auto* pList = pCombo->GetScrollList();
  EXPECT_EQ(pList->GetHighlightedOption(), 4);
  const GridRect row5 = pList->GetRowRect(5, true);
  QTest::mouseClick(pFrame, Qt::LeftButton, {}, QPoint(row5.left + 10, row5.top + 3));
  EXPECT_FALSE(pFrame->isVisible());
  EXPECT_EQ(pCombo->GetCurSel(), 5);
  EXPECT_EQ(w.grid().GetItemText(1, 2), g_strLevels.At(kLanguage, 5));
  // A choice sends a single CPN_SELECT carrying the option index, with no CPN_CLOSE beside it.
  EXPECT_EQ(w.notes, (std::vector<std::pair<unsigned, long>>{{CPN_SELECT, 5}}));
  EXPECT_EQ(w.bPopupOpen, 0);
  EXPECT_EQ(w.grid().m_pActiveCell, pCombo);
}

TEST(GridView, ChoiceHandlerMayRebuildTheGrid) {
  GridWindow w;
  int nStored = 2;  // the setting the page keeps
  // Reads nStored at each call, so a rebuild from inside the handler already shows the new choice.
  // Every call destroys the cells of the one before, and pointers to them with it.
  auto fill = [&] {
    w.grid().DeleteAllItems();
    w.AddCheck(g_strSettingVoxPhone[kLanguage], "0");
    w.AddCombo(g_strSettingVoxSensitivity[kLanguage], Levels(), nStored);
  };
  fill();
  // Replaces the recording handler of GridWindow. It deletes the very cell whose list is reporting
  // the choice, so pCombo must not be used after the click that chooses.
  w.grid().SetCellPopupHandler([&](CConfigListCtrl& g, unsigned code, long value) {
    // Closing without a choice must not rebuild; the Escape at the end of the test would otherwise
    // do so.
    if (code != CPN_SELECT) return;
    nStored = static_cast<int>(value);
    g.WriteItemText(0, 1, "");  // the rules may touch the grid freely
    fill();
  });
  w.Show();
  auto* pCombo = dynamic_cast<CCellComboBox*>(w.grid().GetCell(1, 2));
  w.ClickCell(1, 2);
  // A QPointer turns null when its object is deleted, which a raw pointer could not show.
  QPointer<CGridPopupWindow> pFrame = w.PopupOf(pCombo);
  ASSERT_TRUE(pFrame && pFrame->isVisible());
  const GridRect row0 = pCombo->GetScrollList()->GetRowRect(0, true);
  QTest::mouseClick(pFrame, Qt::LeftButton, {}, QPoint(row0.left + 10, row0.top + 3));
  // No event loop runs here to carry out a pending deleteLater(), so such deletions are delivered
  // by hand before the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(pFrame.isNull());
  EXPECT_EQ(nStored, 0);
  auto* pRebuilt = dynamic_cast<CCellComboBox*>(w.grid().GetCell(1, 2));
  ASSERT_NE(pRebuilt, nullptr);
  EXPECT_EQ(pRebuilt->GetCurSel(), 0);
  EXPECT_EQ(w.grid().GetItemText(1, 2), g_strLevels.At(kLanguage, 0));
  // The active cell was destroyed in the rebuild, so the grid must hold no pointer to it.
  EXPECT_EQ(w.grid().m_pActiveCell, nullptr);
  EXPECT_EQ(w.bPopupOpen, 0);
  // The new cell opens its own pop-up.
  w.ClickCell(1, 2);
  CGridPopupWindow* pNew = w.PopupOf(pRebuilt);
  ASSERT_TRUE(pNew != nullptr && pNew->isVisible());
  QTest::keyClick(pNew, Qt::Key_Escape);
}

TEST(GridView, PopupClosesWithoutAChoice) {
  GridWindow w;
  CCellComboBox* pCombo = w.AddCombo(g_strSettingVoxSensitivity[kLanguage], Levels(), 2);
  w.Show();

  // F4 on the active cell opens, F4 in the list closes.
  w.ClickCell(0, 2);
  CGridPopupWindow* pFrame = w.PopupOf(pCombo);
  ASSERT_TRUE(pFrame != nullptr && pFrame->isVisible());
  QTest::keyClick(pFrame, Qt::Key_F4);
  EXPECT_FALSE(pFrame->isVisible());
  EXPECT_EQ(w.notes, (std::vector<std::pair<unsigned, long>>{{CPN_CLOSE, 0}}));
  // F4 leaves the cell active, which is why the next F4, sent to the view, can open the list
  // again. The frame was just hidden, so pFrame remains valid.
  EXPECT_EQ(w.grid().m_pActiveCell, pCombo);
  QTest::keyClick(w.view, Qt::Key_F4);
  EXPECT_TRUE(pFrame->isVisible());

  // A click elsewhere closes it and deactivates the cell; the click goes
  // nowhere else.
  QTest::mouseClick(pFrame, Qt::LeftButton, {}, QPoint(-40, -40));
  EXPECT_FALSE(pFrame->isVisible());
  EXPECT_EQ(w.grid().m_pActiveCell, nullptr);
  EXPECT_EQ(w.bPopupOpen, 0);
  EXPECT_EQ(pCombo->GetCurSel(), 2);
  // Still the one click that opened the list: the click outside did not reach the grid's handler.
  EXPECT_EQ(w.clicks.size(), 1u);

  // Escape closes it the same way; the next click opens it again.
  w.ClickCell(0, 2);
  ASSERT_TRUE(pFrame->isVisible());
  QTest::keyClick(pFrame, Qt::Key_Escape);
  EXPECT_FALSE(pFrame->isVisible());
  EXPECT_FALSE(pCombo->IsOpen());
  w.ClickCell(0, 2);
  EXPECT_TRUE(pFrame->isVisible());
  QTest::keyClick(pFrame, Qt::Key_Escape);
}

TEST(GridView, TabWalksTheCellsAndLeavesTheGrid) {
  GridWindow w;
  // Rows without help buttons, so the check boxes are the only cells Tab can meet.
  w.AddCheck("a", "0", false);
  w.AddCheck("b", "0", false);
  w.AddCheck("c", "0", false);
  w.grid().SetCellDisabled(1, 2, 1);
  w.Show();
  w.before->setFocus();
  // Tab from the button: the grid gets the focus and the key's release.
  QTest::keyPress(w.before, Qt::Key_Tab);
  ASSERT_TRUE(w.view->hasFocus());
  QTest::keyRelease(w.view, Qt::Key_Tab);
  // Gaining the focus activates no cell; it takes another Tab to reach row 0.
  EXPECT_EQ(w.grid().m_pActiveCell, nullptr);

  QTest::keyClick(w.view, Qt::Key_Tab);
  EXPECT_EQ(w.grid().m_nActiveRow, 0);
  QTest::keyClick(w.view, Qt::Key_Tab);
  EXPECT_EQ(w.grid().m_nActiveRow, 2);  // the disabled row is skipped
  QTest::keyClick(w.view, Qt::Key_Tab);
  EXPECT_TRUE(w.after->hasFocus());
  // Leaving the grid clears the active cell, so the way back in does not resume from the old
  // place.
  EXPECT_EQ(w.grid().m_pActiveCell, nullptr);

  // Back in with Shift+Tab: the walk starts at the last cell.
  QTest::keyClick(w.after, Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(w.view->hasFocus());
  QTest::keyRelease(w.view, Qt::Key_Backtab, Qt::ShiftModifier);
  QTest::keyClick(w.view, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(w.grid().m_nActiveRow, 2);
}

TEST(GridView, WheelAndScrollBarMoveTheRows) {
  GridWindow w;
  // 40 rows of 27 pixels need 1080, far more than the 360 pixel window, so the grid has to scroll.
  for (int i = 0; i < 40; ++i) w.AddCheck("row " + std::to_string(i), "0");
  w.Show();
  QScrollBar* pBar = w.view->verticalScrollBar();
  EXPECT_TRUE(pBar->isVisible());
  // The bar counts rows, not pixels: its value is the index of the top row.
  EXPECT_EQ(pBar->maximum(), w.grid().GetMaxTopIndex());

  const QPoint at(100, 40);
  // An angle delta of -120 is one notch of a common wheel, turned towards the user.
  QWheelEvent wheel(at, w.view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.view->viewport(), &wheel);
  // The lines per notch are a Qt setting, so the test asks for them instead of assuming a number.
  const int nLines = QApplication::wheelScrollLines();
  EXPECT_EQ(w.grid().GetTopIndex(), nLines);
  EXPECT_EQ(pBar->value(), nLines);

  pBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(w.grid().GetTopIndex(), nLines + 1);
  // A click hits the row now shown there.
  w.ClickCell(nLines + 1, 2, 150);
  // The handler gets the row's index in the whole grid, not its place on screen.
  EXPECT_EQ(w.clicks.back(), std::make_pair(nLines + 1, 2));
  EXPECT_EQ(w.grid().GetItemText(nLines + 1, 2), "1");
}

// A grid with every kind of cell, saved as a picture to look at.
TEST(GridView, PictureOfEveryCellKind) {
  GridWindow w;
  w.window.resize(460, 330);
  w.AddCheck(g_strSettingVoxPhone[kLanguage], "0");
  w.AddCheck(g_strSettingHdIntercom[kLanguage], "1");
  w.AddCheck(g_strSettingAudioBoost[kLanguage], "1");
  w.grid().SetCellDisabled(2, 2, 1);
  w.AddCombo(g_strSettingAudioEqualizer[kLanguage],
             {g_strEqOff[kLanguage], g_strEqBassBoost[kLanguage], g_strEqMidBoost[kLanguage]}, 1);
  w.grid().SetCellDisabled(3, 2, 1);
  // A check box without captions, a case of its own beside the two-half ones above.
  const int nSingle = w.AddRow("1 / 0", false);
  w.grid().SetCell(nSingle, 2, std::make_unique<CCellCheckBox>(), "1");
  // Here column 2 holds plain text and no cell object.
  const int nPlain = w.AddRow(g_strEmpty[kLanguage], false);
  w.grid().WriteItemText(nPlain, 2, g_strSettingAudioMixing[kLanguage]);
  // This is the seventh row, index 6, which the click further down uses. Selection 7 needs at
  // least eight levels in the table.
  CCellComboBox* pCombo = w.AddCombo(g_strSettingVoxSensitivity[kLanguage], Levels(), 7);
  w.Show();

  const QImage grid = w.view->grab().toImage();
  ASSERT_FALSE(grid.isNull());
  // The help sign of row 0: blue at its centre.
  const QColor sign = grid.pixelColor(3 + 3, 2 + 8);
  // Loose bounds let the exact shade vary while still telling blue from white or grey.
  EXPECT_GT(sign.blue(), 150);
  EXPECT_LT(sign.red(), 100);
  // Row 1 holds "1": the Disable half's mark is filled.
  const QColor mark = grid.pixelColor(30 + 170 + 110 + 10, 27 + 1 + 10);
  EXPECT_GT(mark.blue(), 150);
  EXPECT_LT(mark.red(), 100);

  // The open option list, drawn where it stands over the grid.
  w.ClickCell(6, 2);
  CGridPopupWindow* pFrame = w.PopupOf(pCombo);
  ASSERT_TRUE(pFrame != nullptr && pFrame->isVisible());
  // The list is a window of its own and missing from a grab of the view, so the two pictures are
  // joined below.
  const QImage popup = pFrame->grab().toImage();
  // The extra height leaves room for a list that reaches below the view.
  QImage shot(w.view->size().width(), w.view->size().height() + popup.height(), QImage::Format_RGB32);
  shot.fill(Qt::white);
  QPainter painter(&shot);
  painter.drawImage(0, 0, w.view->grab().toImage());
  // The frame's position is global; mapping it to the viewport puts the list under its cell in the
  // picture.
  painter.drawImage(w.view->viewport()->mapFromGlobal(pFrame->geometry().topLeft()), popup);
  painter.end();
  const std::string path = std::string(GRID_SHOT_DIR) + "/grid_every_cell_kind.png";
  // save() creates no directories, so GRID_SHOT_DIR must already exist or this check fails.
  EXPECT_TRUE(shot.save(QString::fromStdString(path)));
  QTest::keyClick(pFrame, Qt::Key_Escape);
}

}  // namespace
