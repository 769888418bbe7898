#pragma once
// The rows of the settings grid of the device settings page: one row per
// setting of the connected model, with the help button in column 0, the
// setting's name in column 1 and its value (a check box or a choice) in
// column 2, each value taken from the page's edited profile.
//
// BuildSettingsGrid is the one place where the rows are put into the grid;
// the page calls it from FillSettingsGrid, and so do the click rules after a
// change that alters the set of rows. Which rows a model shows is the
// catalogue's (settings/SettingsCatalogue.h).

#include "settings/SettingsCatalogue.h"

class CConfigListCtrl;

// Empties the grid (every cell destroyed, no active cell) and builds the
// rows of the context's model: check rows with the captions "Enable" and
// "Disable" of the UI language, choice rows with their options and
// selection, greyed cells and the help buttons. A model without rows gets
// an empty grid.
void BuildSettingsGrid(CConfigListCtrl& grid, const SettingsGridContext& context);
