/*
 * Fills the grid in three passes over one row list fetched at the start: items and help buttons,
 * then labels and value cells, then check box captions. Index r is both list position and grid
 * row, so later passes rely on the first having inserted every row.
 */
#include "settings/SettingsGrid.h"

#include <memory>

#include "grid/CellCheckBox.h"
#include "grid/CellDropDown.h"
#include "grid/CellPushButton.h"
#include "grid/ConfigListCtrl.h"
#include "text/Texts.h"

void BuildSettingsGrid(CConfigListCtrl& grid, const SettingsGridContext& context) {
  grid.DeleteAllItems();
  const std::vector<SettingsGridRow> rows = SettingsGridRows(context);
  const int nRows = static_cast<int>(rows.size());

  for (int r = 0; r < nRows; ++r) {
    // Inserted before the help button test, so rows without a button exist too.
    grid.InsertItem(r, "");
    if (!rows[r].bHelpButton) continue;
    // No click function: the page's click rules answer clicks in column 0.
    grid.SetCell(r, 0, std::make_unique<CCellPushButton>(), "");
    if (auto* pButton = dynamic_cast<CCellPushButton*>(grid.GetCell(r, 0))) pButton->SetBitmapId(kBitmapHelpButton);
  }

  for (int r = 0; r < nRows; ++r) {
    const SettingsGridRow& row = rows[r];
    grid.SetItem(r, 1, LVIF_TEXT, row.label, 0, 0, 0, 0);
    if (row.kind == CellKind::Check) {
      // Any non-zero nCheck counts as ticked: 2 gives "1".
      grid.SetCell(r, 2, std::make_unique<CCellCheckBox>(), row.nCheck != 0 ? "1" : "0");
    } else {
      // The options go to the cell as they are, so that no option text can
      // be taken for a selection.
      grid.SetCell(r, 2, std::make_unique<CCellComboBox>(row.options), "");
      // A negative nSelection skips SetCurSel; 0 is still applied.
      if (auto* pCombo = dynamic_cast<CCellComboBox*>(grid.GetCell(r, 2)); pCombo != nullptr && row.nSelection >= 0) {
        pCombo->SetCurSel(row.nSelection);
      }
    }
    if (row.bGreyed) grid.SetCellDisabled(r, 2, 1);
  }

  const std::string enable = GetStrEnable(context.nLanguage);
  const std::string disable = GetStrDisable(context.nLanguage);
  for (int r = 0; r < nRows; ++r) {
    // The cast gives null for choice cells, which therefore get no captions.
    if (auto* pCheck = dynamic_cast<CCellCheckBox*>(grid.GetCell(r, 2))) {
      pCheck->SetOnCaption(enable);
      pCheck->SetOffCaption(disable);
    }
  }
}
