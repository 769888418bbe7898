// The check the screenshot tour makes of painted grid cells: it finds an
// option that would be cut once chosen, a caption of a pair cut in its half,
// and a character without a glyph, and nothing once the columns are wide
// enough.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/CellCheckBox.h"
#include "grid/CellDropDown.h"
#include "grid/ui/ConfigListView.h"
#include "support/GridTextFit.h"

namespace {

std::vector<std::string> Found(CConfigListView& view) {
  std::vector<std::string> found;
  for (const testsupport::OverflowingText& t : testsupport::FindClippedGridTexts(view.Grid(), view.font(), "grid")) {
    found.push_back(t.where.substr(0, t.where.find(" (")) + (t.nRoom == 0 ? " glyph" : "") + ": " + t.text);
  }
  return found;
}

TEST(GridTextFit, FindsCutOptionsCaptionsAndMissingGlyphs) {
  CConfigListView view;
  view.resize(600, 200);
  CConfigListCtrl& grid = view.Grid();
  grid.InsertColumn(0, "", 30);
  grid.InsertColumn(1, "", 110);
  grid.InsertColumn(2, "", 120);
  const std::string longOption = "An option far too long for its cell";
  int nRow = grid.InsertItem(0, "");
  grid.SetItem(nRow, 1, LVIF_TEXT, "Choice", 0, 0, 0, 0);
  grid.SetCell(nRow, 2, std::make_unique<CCellComboBox>(std::vector<std::string>{"Off", longOption}), "");
  dynamic_cast<CCellComboBox*>(grid.GetCell(nRow, 2))->SetCurSel(0);  // the long one is not shown yet
  nRow = grid.InsertItem(1, "");
  grid.SetItem(nRow, 1, LVIF_TEXT, "Pair", 0, 0, 0, 0);
  grid.SetCell(nRow, 2, std::make_unique<CCellCheckBox>(), "1");
  auto* pPair = dynamic_cast<CCellCheckBox*>(grid.GetCell(nRow, 2));
  pPair->SetOnCaption("On");
  pPair->SetOffCaption("Switched off for good");
  nRow = grid.InsertItem(2, "");
  grid.SetItem(nRow, 1, LVIF_TEXT, "Sign \xF4\x8F\xBF\xBD", 0, 0, 0, 0);  // U+10FFFD: no font has it

  EXPECT_EQ(Found(view), (std::vector<std::string>{"grid row 1 column 3: " + longOption,
                                                    "grid row 2 column 3: Switched off for good",
                                                    "grid row 3 column 2 glyph: Sign \xF4\x8F\xBF\xBD"}));

  grid.SetColumnWidth(2, grid.GetPreferredColumnWidth(2));
  EXPECT_EQ(Found(view), (std::vector<std::string>{"grid row 3 column 2 glyph: Sign \xF4\x8F\xBF\xBD"}));
}

}  // namespace
