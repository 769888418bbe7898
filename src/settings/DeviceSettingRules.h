#pragma once
// The rules of the device settings page (page 5), without any toolkit: which
// model shows its settings in the grid and which in the fixed rows of the
// page, where those rows stand for a model and firmware version, what their
// radio buttons show of the edited profile and what a click on them stores,
// what DEFAULT keeps of the device's words, and which controls the page
// shows and enables. The page (settings/ui/DialogDeviceSetting.h) only
// applies what these functions decide.
//
// "device" is always the main window's profile of the recognised device (its
// firmware version selects the layout); "edited" is the page's edited copy;
// nTarget is the main window's target model code.

#include <array>
#include <optional>

#include "device/DeviceProfile.h"

// The fixed rows of the page that older models show instead of the grid.
enum LegacyRow : int {
  kLegacyVoxPhone,
  kLegacyVoxIntercom,
  kLegacyEdr,
  kLegacyEdrNote,          // the note below EDR (no buttons)
  kLegacyPlc,
  kLegacyHighQualityA2dp,
  kLegacyMicrophoneBoost,
  kLegacySidetone,
  kLegacyNoiseShield,
  kLegacyAutoGainControl,
  kLegacyTransmitGain,     // three radios Low, Medium, High
  kLegacyAudioChannelTimeout,  // seconds field with its spin and unit
  kLegacyNote,             // the restart note and its "..." button
  kLegacyRowCount,
};

// Row numbers of a layout: where a listed row stands.
constexpr float kRowNotListed = -1.0f;  // hidden
constexpr float kRowNotMoved = -2.0f;   // shown where it already stands

// One layout of the fixed rows. Rows with a row number are moved there with
// PlaceInRowTop(page height, fRows, nMargin, row number, control height);
// DEFAULT and CANCEL stand in row 0.
struct LegacyLayout {
  float fRows = 8.0f;
  int nMargin = 5;
  std::array<float, kLegacyRowCount> fRowOf{};

  bool Lists(LegacyRow row) const { return fRowOf[row] != kRowNotListed; }
};

// Where DEFAULT and CANCEL stand (row 0 of a page of fRows rows).
struct RowPlacement {
  float fRows = 8.0f;
  int nMargin = 5;
};

// --- which way a model shows its settings ---

// The layout of a model that shows the fixed rows, for the firmware of
// device; none for every other model (grid models and unknown codes).
std::optional<LegacyLayout> FindLegacyLayout(int nTarget, const CDeviceProfile& device);
// True for a model whose settings are the grid's rows.
bool IsSettingsGridModel(int nTarget);
// Where a grid model puts DEFAULT and CANCEL; none: they keep their place.
std::optional<RowPlacement> GridButtonPlacement(int nTarget, const CDeviceProfile& device);

// Top (in page pixels) of a control nHeight pixels high placed into row fRow
// of a page nPageHeight pixels high, divided into fRows rows (at least 8)
// between two margins of nMargin pixels. The control is centred in its row;
// a control taller than the row stands at the row's top.
int PlaceInRowTop(int nPageHeight, float fRows, int nMargin, float fRow, int nHeight);

// --- the fixed rows and the edited profile ---

// Models whose fixed rows live in configuration word 0.
bool IsWordZeroModel(int nTarget);
// Whether the Enable button of a two-button row is on for edited.
bool IsLegacyEnableOn(LegacyRow row, int nTarget, const CDeviceProfile& edited);
// A click on Enable (bEnable) or Disable of a two-button row: the value it
// stores into edited.
void StoreLegacyChoice(LegacyRow row, bool bEnable, int nTarget, CDeviceProfile& edited);
// The transmit gains of the Low, Medium and High buttons.
inline constexpr std::array<int, 3> kTransmitGains{12, 15, 17};
// Range of the audio channel time-out, in seconds.
constexpr int kTimeoutMin = 3;
constexpr int kTimeoutMax = 60;

// --- DEFAULT and CANCEL ---

// The defaults copy of the page: device with its versions, reset to the
// model's defaults.
void MakeDeviceSettingDefaults(CDeviceProfile* pDefaults, const CDeviceProfile& device);
// DEFAULT: the defaults copy keeps what the model keeps of device's words
// (after this, a repeated DEFAULT gives the same result), then edited takes
// the defaults without the version numbers.
void ApplyDefaultButton(int nTarget, const CDeviceProfile& device, CDeviceProfile& defaults, CDeviceProfile& edited);
// CANCEL: edited takes device's values again, versions excepted.
void ApplyCancelButton(const CDeviceProfile& device, CDeviceProfile& edited);
// The adjustment of DEFAULT alone (the words of device that defaults keeps).
void AdjustDefaultsToDevice(int nTarget, const CDeviceProfile& device, CDeviceProfile& defaults);

// --- what the page shows ---

// Visibility and enable state of the page's controls after a refresh.
struct SettingsPageView {
  // False while commands are refused: every control keeps its visibility
  // and only the enable states below apply.
  bool bSetVisibility = true;
  std::array<bool, kLegacyRowCount> bRowShown{};
  // The buttons, edit and spin of the shown rows (hidden rows are disabled).
  bool bRowsEnabled = false;
  // The "..." button of the restart note, which the page shows where it
  // had to shorten the note to its line.
  bool bNoteButtonEnabled = false;
  bool bGridShown = false;
  bool bGridEnabled = false;
  // The grid's column widths are set (grid models).
  bool bSetGridWidths = false;
};

// What the page shows for nTarget (the same in every language: the page
// itself measures whether the restart note needs its "..." button);
// bRefused: the main window is busy or its sub-page list is open.
SettingsPageView ComputeSettingsPageView(int nTarget, const CDeviceProfile& device, bool bRefused);

// Widths of the grid's three columns in pixels.
std::array<int, 3> SettingsGridColumnWidths(int nTarget, int nLanguage);

