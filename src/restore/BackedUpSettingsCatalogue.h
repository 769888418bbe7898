#pragma once
// The catalogue of the backed-up settings list: keys of model codes in the
// order they are tried, each with its row sets; a row set is a list of rows,
// each a label, where the value is read and how it is written.
//
// A row names the settings grid's descriptor (settings/SettingDescriptors.h)
// where the grid shows the same setting, read from the same place under the
// same name: label and value source are then the grid's. A row of a setting
// the grid does not show in that form carries its own label and source.
// How the list writes a value is the list's own (ListRule): its texts are
// those of a restore page, "Enabled" or "Disabled" and the option words,
// not the grid's cells.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "firmware/SettingsArchive.h"
#include "settings/SettingDescriptors.h"
#include "text/TextIds.h"

// A text of a value: a table's text, "Enabled", "Disabled", "Disable" or a
// text that is the same in every language.
struct ListText {
  enum class Kind : std::uint8_t { None, Table, Enabled, Disabled, Disable, Literal };
  Kind kind = Kind::None;
  TextId id = TextId::Empty;
  const char* literal = "";

  std::string In(int nLanguage) const;
};

// One value of an options list and its text.
struct ListOption {
  int nValue = 0;
  ListText text;
};

// How a row writes its value X (read from the archived profile).
struct ListRule {
  enum class Word : std::uint8_t {
    EnabledIfSet,   // Enabled when X is not 0, else Disabled
    DisabledIfSet,  // Disabled when X is not 0, else Enabled
    DisabledIfOne,  // Disabled when X is 1, Enabled for every other value
    Number,         // the decimal number nSign x X + nOffset
    Entry,          // entry nSign x X + nOffset of nEntries texts from firstEntry,
                    // else `otherwise` (no text when it has none)
    Options,        // the text of the option whose value X equals, else `otherwise`
  };
  Word word = Word::EnabledIfSet;
  int nSign = 1;
  int nOffset = 0;
  TextId firstEntry = TextId::Empty;
  int nEntries = 0;
  std::span<const ListOption> options;
  ListText otherwise;

  // The value's text for X in nLanguage.
  std::string Text(long long x, int nLanguage) const;
  // Whether the text reads Enabled or Disabled.
  constexpr bool IsOnOff() const { return word <= Word::DisabledIfOne; }
};

// One row: a grid setting (label and source from its descriptor), or a label
// and source of its own (setting kCount). A row with an alternative shows
// the alternative while the archived profile passes altWhen, as the grid
// names the equaliser's presets by the speakers a headset was set up with.
struct ListRow {
  SettingId setting = SettingId::kCount;
  TextId label = TextId::Empty;
  ValueSource source;
  ListRule rule;
  const ListRow* pAlternative = nullptr;
  ValueTest altWhen{};

  TextId Label() const;
  const ValueSource& Source() const;
  // This row or its alternative, for the archived profile.
  const ListRow& Shown(const CDeviceProfile& archived) const;
};

// What the conditions of a row set read: the archived profile, the
// connected device's profile and the main window's variant and speaker type.
struct ListContext {
  const CDeviceProfile& archived;
  const CDeviceProfile& device;
  int nHidVariant1 = 3;
  int nSpeakerType = 0;
};

// A condition of a row set.
struct ListCondition {
  enum class Kind : std::uint8_t {
    Always,
    ArchivedBelow,  // the archived firmware below a.b
    DeviceBelow,    // the connected device's firmware below a.b
    Variant4,       // m_nHidVariant1 is 4
    SpeakerTypeIn,  // a <= m_nSpeakerType <= b
  };
  Kind kind = Kind::Always;
  int a = 0;
  int b = 0;
  bool bNot = false;  // the opposite

  bool Holds(const ListContext& context) const;
};

constexpr ListCondition ArchivedBelow(int nMajor, int nMinor) {
  return {ListCondition::Kind::ArchivedBelow, nMajor, nMinor};
}
constexpr ListCondition ArchivedFrom(int nMajor, int nMinor) {
  return {ListCondition::Kind::ArchivedBelow, nMajor, nMinor, true};
}
constexpr ListCondition DeviceBelow(int nMajor, int nMinor) {
  return {ListCondition::Kind::DeviceBelow, nMajor, nMinor};
}
constexpr ListCondition DeviceFrom(int nMajor, int nMinor) {
  return {ListCondition::Kind::DeviceBelow, nMajor, nMinor, true};
}
constexpr ListCondition SpeakerTypes(int nLow, int nHigh) { return {ListCondition::Kind::SpeakerTypeIn, nLow, nHigh}; }
constexpr ListCondition kVariant4{ListCondition::Kind::Variant4};
constexpr ListCondition kVariantNot4{ListCondition::Kind::Variant4, 0, 0, true};

// A row set and the conditions under which it is written (all must hold).
// A row set of no rows writes nothing.
struct ListRowSet {
  std::array<ListCondition, 3> when{};
  std::span<const ListRow> rows;

  bool Holds(const ListContext& context) const;
};

// The models of a key ("0x5610 0x5611 ...") and its row sets in the order
// of their tests. A key without row sets names models that show no list and
// leave it as it is on every tab; a key with row sets hides the list on every
// tab but Basic, except that with bSpeedDials its Speed Dial tab shows the
// speed-dial numbers in the information pairs instead.
struct ListKey {
  const char* models;
  std::span<const ListRowSet> sets;
  bool bSpeedDials = false;
};

// Every key, in the order they are tried.
std::span<const ListKey> BackedUpSettingsKeys();
// The first key that names nModel, or null.
const ListKey* FindBackedUpSettingsKey(int nModel);

// The archive key (field and element) that holds what source reads in
// profile; false for a source that no key holds.
bool ArchiveSlotOf(const ValueSource& source, const CDeviceProfile& profile, ArchiveField& field, int& nIndex);
