/*
 * Builds the rows of the settings grid for one context. SettingsGridRows has SelectRowSet find the
 * target model's block and take the first case whose conditions all hold, then fills one row per
 * entry of that case. Conditions look at the context and the recognised device, while values,
 * alternatives and grey tests read the edited profile. The rows are a snapshot, so a later edit
 * shows only after they are built again.
 */
#include "settings/SettingsCatalogue.h"

#include "device/ModelList.h"
#include "device/Version.h"
#include "text/TextCatalog.h"

// Needs a non-null pDevice even for Always, because the profile is bound before the switch;
// SelectRowSet checks both pointers first.
bool Condition::Holds(const SettingsGridContext& context) const {
  const CDeviceProfile& device = *context.pDevice;
  switch (kind) {
    case Kind::Always: return true;
    case Kind::Never: return false;
    case Kind::FirmwareBelow: return device.CompareVersion(a, b) < 0;
    case Kind::FirmwareBelowFour:
      return CompareVersion4(device.m_nVersionMajor, device.m_nVersionMinor, device.m_nSecondaryVersionType,
                             device.m_nSecondaryVersion, a, b, c, d, false) < 0;
    case Kind::HidVariant1Is: return context.nHidVariant1 == a;
    case Kind::HidVariant2Is: return context.nHidVariant2 == a;
    case Kind::HidVariant3Is: return context.nHidVariant3 == a || (b != -1 && context.nHidVariant3 == b);
    case Kind::SpeakerTypeIn: return context.nSpeakerType >= a && context.nSpeakerType <= b;
    case Kind::ModelIs: return context.nDeviceTarget == a;
  }
  return false;
}

bool Greying::Greys(const SettingsGridContext& context) const {
  // A default Greying never greys, as both conditions start as kNever; GreyWhile sets `when` to
  // Always, so the test alone decides.
  return always.Holds(context) || (when.Holds(context) && test.Holds(*context.pEdited));
}

SettingId RowEntry::Shown(const CDeviceProfile& edited) const { return altWhen.Holds(edited) ? alternative : id; }

bool RowSetCase::Holds(const SettingsGridContext& context) const {
  for (const Condition& condition : when) {
    if (!condition.Holds(context)) return false;
  }
  return true;
}

const CatalogueBlock* FindCatalogueBlock(int nModel) {
  for (const CatalogueBlock& block : SettingsCatalogueBlocks()) {
    if (device_rules::ListHasModel(block.models, nModel)) return &block;
  }
  return nullptr;
}

const RowSetCase* SelectRowSet(const SettingsGridContext& context) {
  if (context.pDevice == nullptr || context.pEdited == nullptr) return nullptr;
  const CatalogueBlock* block = FindCatalogueBlock(context.nDeviceTarget);
  if (block == nullptr) return nullptr;
  for (const RowSetCase& rowSet : block->cases) {
    // Order matters: a case with only default conditions accepts every context, so cases after it
    // are never reached.
    if (rowSet.Holds(context)) return &rowSet;
  }
  return nullptr;
}

std::vector<SettingsGridRow> SettingsGridRows(const SettingsGridContext& context) {
  std::vector<SettingsGridRow> rows;
  const RowSetCase* rowSet = SelectRowSet(context);
  if (rowSet == nullptr) return rows;
  const CDeviceProfile& edited = *context.pEdited;
  for (const RowEntry& entry : rowSet->rows) {
    const SettingDescriptor& setting = DescribeSetting(entry.Shown(edited));
    SettingsGridRow& row = rows.emplace_back();
    // Taken from the descriptor, so a row showing its alternative carries the alternative's id.
    row.id = setting.id;
    row.kind = setting.kind;
    row.label = LookupText(setting.label, context.nLanguage);
    if (setting.kind == CellKind::Check) {
      row.nCheck = CheckValue(setting, edited);
    } else {
      row.options = OptionTexts(setting.options, context.nLanguage, context.pDevice->m_nLanguagePack);
      const long long index = ChoiceIndex(setting, edited);
      // With value - 1 and five options, a stored 0 gives -1 and a stored 6 gives 5; both select
      // nothing. The range is checked before narrowing to int.
      row.nSelection = index >= 0 && index < static_cast<long long>(row.options.size()) ? static_cast<int>(index) : -1;
    }
    row.bGreyed = entry.grey.Greys(context);
    row.bHelpButton = rowSet->bHelpButtons;
  }
  return rows;
}
