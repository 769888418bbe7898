#pragma once
// The rows of the settings grid of the device settings page: one row per
// setting of the connected model, with the help button in column 0, the
// setting's name in column 1 and its value (a check box or a choice) in
// column 2, each value taken from the page's edited profile.
//
// BuildSettingsGrid is the one place where the rows are made; the page calls
// it from FillSettingsGrid, and so do the click rules after a change that
// alters the set of rows. The models' catalogues add their rows here.

#include "device/DeviceProfile.h"

class CConfigListCtrl;

// What the rows of a model depend on: the main window's target model, UI
// language and recognition variants, the recognised device's profile (its
// firmware version and language pack, never its settings) and the page's
// edited profile (every cell's value and grey state).
struct SettingsGridContext {
  int nDeviceTarget = 0;
  int nLanguage = 0;
  int nHidVariant1 = 3;
  int nHidVariant2 = 5;
  int nHidVariant3 = 0;
  int nSpeakerType = 0;
  const CDeviceProfile* pDevice = nullptr;
  const CDeviceProfile* pEdited = nullptr;
};

// Empties the grid (every cell destroyed, no active cell) and builds the
// rows of the context's model. A model without a catalogue gets no rows.
void BuildSettingsGrid(CConfigListCtrl& grid, const SettingsGridContext& context);
