#pragma once
// The backed-up settings list of the restore page: one row per setting that
// the settings archive holds for the target model, a label, ":" and the
// value the setting had when the archive was written, in the UI language.
//
// Which rows a model shows is data (restore/BackedUpSettingsCatalogue.h):
// keys of model codes tried in order, the first naming the target deciding,
// each with row sets chosen by the archived firmware version, the connected
// device's firmware version and m_nHidVariant1. Every value is read from the
// archived profile; a value the archive did not hold reads "Not backed up"
// rather than the default the profile started with.
//
// Nothing here knows a toolkit or a list control: the page writes the rows.

#include <string>
#include <vector>

#include "settings/SettingDescriptors.h"

class ArchiveKeys;
class CDeviceProfile;

struct BackedUpSettingsRequest {
  int nTarget = 0;                            // the main window's target model
  int nTabKind = 0;                           // kind of the page's current tab (1 Basic), 0 without one
  int nLanguage = 0;                          // UI language
  int nHidVariant1 = 3;                       // the main window's variant of the device connected now
  int nSpeakerType = 0;  // the main window\'s speaker accessory of that device
  const CDeviceProfile* pArchived = nullptr;  // every value; the archived version
  const ArchiveKeys* pKeys = nullptr;         // the keys the archive held; null: all
  const CDeviceProfile* pDevice = nullptr;    // the connected device, for its version
};

struct BackedUpSettingRow {
  // The setting as the settings grid names it; kCount for a setting the
  // grid does not show in this form.
  SettingId id = SettingId::kCount;
  std::string label;
  std::string value;
  bool bBackedUp = true;  // false: the archive did not hold the value
};

struct BackedUpSettingsList {
  enum class Effect {
    kUntouched,   // the list keeps its visibility (rows, if any, below)
    kHidden,      // the list is hidden, with no rows
    kSpeedDials,  // no rows; the information pairs show the speed dials
  };
  Effect effect = Effect::kUntouched;
  std::vector<BackedUpSettingRow> rows;
};

BackedUpSettingsList MakeBackedUpSettingsList(const BackedUpSettingsRequest& request);
