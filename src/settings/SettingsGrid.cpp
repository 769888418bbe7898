#include "settings/SettingsGrid.h"

#include "grid/ConfigListCtrl.h"

void BuildSettingsGrid(CConfigListCtrl& grid, const SettingsGridContext& context) {
  grid.DeleteAllItems();
  if (context.pDevice == nullptr || context.pEdited == nullptr) return;
  // No model has a catalogue of rows yet: every grid stays empty.
}
