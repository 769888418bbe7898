#pragma once
// The catalogue of the settings grid: which rows a model shows, in which
// order, for its firmware version and recognition variants, and what each
// row shows of the page's edited profile.
//
// The catalogue is data: blocks of model codes, each with its row sets in
// the order in which their conditions are tested (the first that holds is
// built), and each row set a list of settings (settings/SettingDescriptors.h)
// with their greying. Conditions read the main window's state and the
// recognised device's profile (what the device is); every value, greying
// and choice between two settings of a row reads the edited profile (what
// the user is editing), so an edit never changes the set of rows.
//
// SettingsGridRows turns the catalogue into the rows of one context without
// any grid; the grid builder (settings/SettingsGrid.h), the click rules and
// the tests read the rows from it.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "device/DeviceProfile.h"
#include "settings/SettingDescriptors.h"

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

// A condition on the context. Unused places of a row set's conditions are
// Always.
struct Condition {
  enum class Kind : std::uint8_t {
    Always,
    Never,
    FirmwareBelow,      // the device's firmware below a.b
    FirmwareBelowFour,  // below a.b with secondary type c and number d
    HidVariant1Is,      // m_nHidVariant1 = a
    HidVariant2Is,      // m_nHidVariant2 = a
    HidVariant3Is,      // m_nHidVariant3 = a, or = b when b is not -1
    SpeakerTypeIn,      // a <= m_nSpeakerType <= b
    ModelIs,            // m_nDeviceTarget = a
  };
  Kind kind = Kind::Always;
  int a = 0, b = -1, c = 0, d = 0;

  bool Holds(const SettingsGridContext& context) const;
};

constexpr Condition FirmwareBelow(int nMajor, int nMinor) { return {Condition::Kind::FirmwareBelow, nMajor, nMinor}; }
constexpr Condition FirmwareBelow(int nMajor, int nMinor, int nType, int nNumber) {
  return {Condition::Kind::FirmwareBelowFour, nMajor, nMinor, nType, nNumber};
}
constexpr Condition HidVariant1(int n) { return {Condition::Kind::HidVariant1Is, n}; }
constexpr Condition HidVariant2(int n) { return {Condition::Kind::HidVariant2Is, n}; }
constexpr Condition HidVariant3(int n, int nOr = -1) { return {Condition::Kind::HidVariant3Is, n, nOr}; }
constexpr Condition SpeakerType(int nLow, int nHigh) { return {Condition::Kind::SpeakerTypeIn, nLow, nHigh}; }
constexpr Condition ModelIs(int nModel) { return {Condition::Kind::ModelIs, nModel}; }
constexpr Condition kNever{Condition::Kind::Never};

// When a row's value cell is greyed: always while `always` holds, and while
// both `when` holds and the edited profile passes `test`.
struct Greying {
  Condition when = kNever;
  ValueTest test{};
  Condition always = kNever;

  bool Greys(const SettingsGridContext& context) const;
};

// Greyed while the edited profile passes test.
constexpr Greying GreyWhile(ValueTest test) { return {Condition{}, test}; }

// One row of a row set: a setting, or one of two settings chosen by a test
// on the edited profile (alternative while altWhen holds), with the row's
// greying.
struct RowEntry {
  SettingId id = SettingId::kCount;
  Greying grey{};
  SettingId alternative = SettingId::kCount;
  ValueTest altWhen{};

  constexpr RowEntry() = default;
  constexpr RowEntry(SettingId setting) : id(setting) {}  // NOLINT: rows are written as bare ids
  constexpr RowEntry(SettingId setting, Greying g) : id(setting), grey(g) {}

  // The setting this row shows for the edited profile.
  SettingId Shown(const CDeviceProfile& edited) const;
};

// A row set and the conditions under which it is built (all must hold).
struct RowSetCase {
  std::array<Condition, 3> when{};
  std::span<const RowEntry> rows;
  bool bHelpButtons = true;

  bool Holds(const SettingsGridContext& context) const;
};

// The models of a block ("0x5610 0x5611 ...") and its row sets in the order
// of their tests. A block without row sets builds no rows.
struct CatalogueBlock {
  const char* models;
  std::span<const RowSetCase> cases;
};

// Every block of the catalogue; each model code is named by exactly one.
std::span<const CatalogueBlock> SettingsCatalogueBlocks();
// The block of nModel, or null for a model without one.
const CatalogueBlock* FindCatalogueBlock(int nModel);
// The row set that the context selects, or null (no block, or no condition
// of the block holds).
const RowSetCase* SelectRowSet(const SettingsGridContext& context);

// One row of the settings grid as the context shows it.
struct SettingsGridRow {
  SettingId id = SettingId::kCount;
  CellKind kind = CellKind::Check;
  std::string label;
  // Check rows: the cell's value, 1 for the text "1" (the rule holds), which
  // the cell draws with "Disable" chosen, 0 for "0" ("Enable" chosen).
  int nCheck = 0;
  // Choice rows: the options and the selected one, -1 for none.
  std::vector<std::string> options;
  int nSelection = -1;
  bool bGreyed = false;
  bool bHelpButton = true;
};

// The rows of the grid for the context, in grid order; none without both
// profiles, for a model without a block, or when no row set is selected.
std::vector<SettingsGridRow> SettingsGridRows(const SettingsGridContext& context);
