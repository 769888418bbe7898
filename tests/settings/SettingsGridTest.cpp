// The builder that puts the catalogue's rows into the settings grid: help
// buttons, names, check boxes with their captions, choices with their
// options and selection, greyed cells, and a rebuild that starts afresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/CellCheckBox.h"
#include "grid/CellDropDown.h"
#include "grid/CellPushButton.h"
#include "grid/ConfigListCtrl.h"
#include "grid/FakeGridHost.h"
#include "settings/SettingsGrid.h"
#include "text/Language.h"
#include "text/Texts.h"

namespace {

class SettingsGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    m_grid.InsertColumn(0, "", 30);
    m_grid.InsertColumn(1, "", 310);
    m_grid.InsertColumn(2, "", 170);
    m_grid.SetClientSize(510, 400);
  }

  // Builds the grid for nModel at firmware nMajor.nMinor; the edited profile
  // is the device's with setup applied.
  void Build(int nModel, int nMajor, int nMinor, void (*setup)(CDeviceProfile&) = nullptr) {
    m_device = CDeviceProfile();
    m_device.m_nModel = nModel;
    m_device.m_nVersionMajor = nMajor;
    m_device.m_nVersionMinor = nMinor;
    m_edited = m_device;
    if (setup != nullptr) setup(m_edited);
    m_context.nDeviceTarget = nModel;
    m_context.pDevice = &m_device;
    m_context.pEdited = &m_edited;
    BuildSettingsGrid(m_grid, m_context);
  }

  template <typename Cell>
  Cell* CellAt(int nRow, int nCol) {
    return dynamic_cast<Cell*>(m_grid.GetCell(nRow, nCol));
  }
  bool Greyed(int nRow) { return (m_grid.GetCell(nRow, 2)->GetStyle() & CCS_DISABLED) != 0; }

  CConfigListCtrl m_grid;
  FakeGridHost m_host{m_grid};
  CDeviceProfile m_device;
  CDeviceProfile m_edited;
  SettingsGridContext m_context;
};

}  // namespace

// Every row has its help button, its name and one value cell; check rows
// have the two captions, choice rows their options; the grid mirrors what
// the catalogue's rows say.
TEST_F(SettingsGrid, RowsAreBuiltAsTheCatalogueGivesThem) {
  m_context.nHidVariant3 = 1;
  Build(0x4210, 2, 5, [](CDeviceProfile& p) {
    p.m_nBasicSetting[0] = 7;        // backdrop sensitivity "Level 4"
    p.m_nBasicSetting[4] = 1 << 10;  // speakers: the second, audio boost greyed
  });
  const std::vector<SettingsGridRow> rows = SettingsGridRows(m_context);
  ASSERT_EQ(rows.size(), 15u);
  ASSERT_EQ(m_grid.GetItemCount(), 15);
  int nChecks = 0;
  for (int r = 0; r < m_grid.GetItemCount(); ++r) {
    const SettingsGridRow& row = rows[static_cast<size_t>(r)];
    auto* pHelp = CellAt<CCellPushButton>(r, 0);
    ASSERT_NE(pHelp, nullptr) << r;
    EXPECT_EQ(pHelp->GetBitmapId(), kBitmapHelpButton);
    EXPECT_EQ(pHelp->GetText(), "");
    EXPECT_EQ(m_grid.GetCell(r, 1), nullptr);
    EXPECT_EQ(m_grid.GetItemText(r, 1), row.label);
    EXPECT_EQ(Greyed(r), row.bGreyed) << r;
    if (row.kind == CellKind::Check) {
      ++nChecks;
      auto* pCheck = CellAt<CCellCheckBox>(r, 2);
      ASSERT_NE(pCheck, nullptr) << r;
      EXPECT_EQ(pCheck->GetCheck(), row.nCheck);
      EXPECT_EQ(pCheck->GetOnCaption(), "Enable");
      EXPECT_EQ(pCheck->GetOffCaption(), "Disable");
      EXPECT_EQ(m_grid.GetItemText(r, 2), row.nCheck ? "1" : "0");
    } else {
      auto* pCombo = CellAt<CCellComboBox>(r, 2);
      ASSERT_NE(pCombo, nullptr) << r;
      EXPECT_EQ(pCombo->GetOptions(), row.options);
      EXPECT_EQ(pCombo->GetCurSel(), row.nSelection);
      EXPECT_EQ(m_grid.GetItemText(r, 2), row.nSelection < 0 ? "" : row.options[row.nSelection]);
    }
  }
  EXPECT_EQ(nChecks, 10);
  EXPECT_EQ(m_grid.GetItemText(1, 2), "Level 4");
  EXPECT_EQ(m_grid.GetItemText(13, 2), "K-V Audio Vela Spkrs");
  EXPECT_TRUE(Greyed(12));   // audio boost with the accessory speakers
  EXPECT_FALSE(Greyed(14));  // their equaliser
  EXPECT_TRUE(Greyed(1));    // concurrent audio shows on: its dependants are greyed
}

// A rebuild replaces every row and cell; a model without rows empties the
// grid.
TEST_F(SettingsGrid, ARebuildStartsAfresh) {
  Build(0x5520, 2, 0);
  ASSERT_EQ(m_grid.GetItemCount(), 12);
  BuildSettingsGrid(m_grid, m_context);
  EXPECT_EQ(m_grid.GetItemCount(), 12);
  EXPECT_EQ(m_grid.GetCellKeys().size(), 24u);

  Build(0x5520, 1, 0);
  EXPECT_EQ(m_grid.GetItemCount(), 8);
  EXPECT_EQ(m_grid.GetCellKeys().size(), 16u);

  Build(0x4D10, 4, 1);
  EXPECT_EQ(m_grid.GetItemCount(), 0);
  EXPECT_TRUE(m_grid.GetCellKeys().empty());
  EXPECT_EQ(m_grid.m_pActiveCell, nullptr);
}

// An edit shows on the next build, under the same rows.
TEST_F(SettingsGrid, AnEditShowsAfterTheNextBuild) {
  Build(0x5424, 1, 0);
  const int nRows = m_grid.GetItemCount();
  EXPECT_EQ(CellAt<CCellCheckBox>(2, 2)->GetCheck(), 1);  // VOX phone on for a stored 0
  EXPECT_FALSE(Greyed(5));
  m_edited.m_nHandsfreeVox = 1;
  m_edited.m_nBackdropAudio = 1;
  BuildSettingsGrid(m_grid, m_context);
  EXPECT_EQ(m_grid.GetItemCount(), nRows);
  EXPECT_EQ(CellAt<CCellCheckBox>(2, 2)->GetCheck(), 0);
  EXPECT_EQ(CellAt<CCellCheckBox>(4, 2)->GetCheck(), 0);
  EXPECT_TRUE(Greyed(5) && Greyed(6) && Greyed(7));
}

// The channel units' rows have no help button; their choices get no
// captions.
TEST_F(SettingsGrid, TheChannelUnitsHaveNoHelpButtons) {
  Build(0x3560, 1, 0, [](CDeviceProfile& p) {
    p.m_nBasicSetting[0] = 3;
    p.m_nBasicSetting[1] = 9;
  });
  ASSERT_EQ(m_grid.GetItemCount(), 2);
  EXPECT_EQ(m_grid.GetCellKeys().size(), 2u);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(m_grid.GetCell(r, 0), nullptr);
    EXPECT_NE(CellAt<CCellComboBox>(r, 2), nullptr);
  }
  EXPECT_EQ(m_grid.GetItemText(0, 2), "Channel 3");
  EXPECT_EQ(m_grid.GetItemText(1, 2), "2");

  // The models without rows leave the grid empty.
  Build(0x3350, 1, 0);
  EXPECT_EQ(m_grid.GetItemCount(), 0);
  EXPECT_TRUE(m_grid.GetCellKeys().empty());
}

// A single check row has its captions; a single choice row has none.
TEST_F(SettingsGrid, OneRowGrids) {
  Build(0x5560, 1, 0);
  ASSERT_EQ(m_grid.GetItemCount(), 1);
  ASSERT_NE(CellAt<CCellCheckBox>(0, 2), nullptr);
  EXPECT_EQ(CellAt<CCellCheckBox>(0, 2)->GetOnCaption(), "Enable");
  Build(0x4050, 1, 0);
  ASSERT_EQ(m_grid.GetItemCount(), 1);
  EXPECT_EQ(CellAt<CCellCheckBox>(0, 2), nullptr);
  ASSERT_NE(CellAt<CCellComboBox>(0, 2), nullptr);
  EXPECT_EQ(m_grid.GetItemText(0, 2), "English");
}

TEST_F(SettingsGrid, CaptionsAndNamesInTheUiLanguage) {
  m_context.nLanguage = LANG_GERMAN;
  Build(0x3340, 1, 0);
  ASSERT_EQ(m_grid.GetItemCount(), 11);
  auto* pCheck = CellAt<CCellCheckBox>(0, 2);
  ASSERT_NE(pCheck, nullptr);
  EXPECT_EQ(pCheck->GetOnCaption(), GetStrEnable(LANG_GERMAN));
  EXPECT_EQ(pCheck->GetOffCaption(), GetStrDisable(LANG_GERMAN));
  EXPECT_EQ(m_grid.GetItemText(0, 1), SettingsGridRows(m_context)[0].label);
  EXPECT_NE(m_grid.GetItemText(0, 1), "HD Speaker Accessory");
}
