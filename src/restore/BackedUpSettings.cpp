/*
 * Turns an archived profile into the label and value texts of a restore page's settings list.
 * MakeBackedUpSettingsList finds the key for the target model, takes its first row set whose
 * conditions hold, and writes one output row for each catalogue row. A row's value source serves
 * twice: it reads the number from the archived profile and, through ArchiveSlotOf, names the
 * archive key that must have been present for the number to count as backed up. These functions
 * keep no state between calls; what they decide depends on the request and the constant catalogue.
 */
#include "restore/BackedUpSettings.h"

#include <algorithm>

#include "device/DeviceProfile.h"
#include "device/ModelList.h"
#include "device/SubPages.h"
#include "firmware/SettingsArchive.h"
#include "restore/BackedUpSettingsCatalogue.h"
#include "restore/RestorePageTexts.h"
#include "text/Format.h"
#include "text/TextCatalog.h"
#include "text/Texts.h"

namespace {

using P = CDeviceProfile;
using F = ArchiveField;

// --- where the archive holds what a value reads ---

struct GetterSlot {
  // Compared by identity with the getter of a row's source and not called through this table.
  int (CDeviceProfile::*getter)() const;
  ArchiveField field;
  // Element within the field. The entries for kVoxSensitivity and kSmartVolumeControl use 0.
  int nIndex;
};

// The word or member each getter of a list row decodes. GetVideoMode is
// left out: it reads camera word 0 or 2 by the profile's firmware.
constexpr GetterSlot kGetterSlots[] = {
    {&P::GetIntercomBackdropSensitivityWord, F::kBasicSetting, 0},
    {&P::GetVoxPhone2, F::kBasicSetting, 0},
    {&P::GetVoicePrompt2, F::kBasicSetting, 0},
    {&P::GetBackdropAudioVolumeManagement, F::kBasicSetting, 0},
    {&P::GetVolume, F::kBasicSetting, 1},
    {&P::GetUnitLanguage3, F::kBasicSetting, 1},
    {&P::GetVoxSensitivity, F::kBasicSetting, 1},
    {&P::GetSmartVolumeControl, F::kBasicSetting, 1},
    {&P::GetAudioEqualizer4, F::kBasicSetting, 1},
    {&P::GetUnitLanguage, F::kBasicSetting, 1},
    {&P::GetAudioEqualizerNibble, F::kBasicSetting, 1},
    {&P::GetAudioEqualizer3, F::kBasicSetting, 1},
    {&P::GetIntercomBackdropSensitivity, F::kBasicSetting, 1},
    {&P::GetVoxSensitivityNibble, F::kBasicSetting, 1},
    {&P::GetHdSpeakerAccessory, F::kBasicSetting, 1},
    {&P::GetIntercomBackdropSensitivity2, F::kBasicSetting, 1},
    {&P::GetIntercomBackdropSensitivityNibble, F::kBasicSetting, 1},
    {&P::GetUnitLanguageWord, F::kBasicSetting, 2},
    {&P::GetUnitLanguage4, F::kBasicSetting, 2},
    {&P::GetVoiceCommand, F::kBasicSetting, 2},
    {&P::GetEssConfiguration, F::kBasicSetting, 2},
    {&P::GetSmartVolumeControl2, F::kBasicSetting, 2},
    {&P::GetEssSensitivity, F::kBasicSetting, 2},
    {&P::GetFmStationGuide, F::kBasicSetting, 2},
    {&P::GetEightWayIntercom, F::kBasicSetting, 2},
    {&P::GetAudioBoost, F::kBasicSetting, 2},
    {&P::GetIntercomNoiseShield, F::kBasicSetting, 2},
    {&P::GetNavigationAppSupport, F::kBasicSetting, 2},
    {&P::GetVoicePrompt, F::kBasicSetting, 2},
    {&P::GetConcurrentAudio, F::kBasicSetting, 2},
    {&P::GetSidetone, F::kBasicSetting, 2},
    {&P::GetHdIntercom, F::kBasicSetting, 2},
    {&P::GetVoxPhone, F::kBasicSetting, 2},
    {&P::GetMotionSensorSensitivity, F::kBasicSetting, 3},
    {&P::GetUnitLanguage2, F::kBasicSetting, 3},
    {&P::GetChannelSetting, F::kBasicSetting, 3},
    {&P::GetAudioEqualizer, F::kBasicSetting, 3},
    {&P::GetAudioEqualizer2, F::kBasicSetting, 3},
    {&P::GetSpeakers, F::kBasicSetting, 3},
    {&P::GetSpeakers3, F::kBasicSetting, 4},
    {&P::GetPremiumPartnerMic, F::kBasicSetting, 4},
    {&P::GetSpeakers2, F::kBasicSetting, 4},
    {&P::GetAudioEqualizer5, F::kBasicSetting, 4},
    {&P::GetHdSpeakerAccessory2, F::kBasicSetting, 4},
    {&P::GetPhotoMode, F::kCameraSetting, 0},
    {&P::GetVideoResolution, F::kCameraSetting, 0},
    {&P::GetTimelapseInterval, F::kCameraSetting, 0},
    {&P::GetDateCaption, F::kCameraSetting, 0},
    {&P::GetSpeakerSoundRecording, F::kCameraSetting, 0},
    {&P::GetAutoCameraSleep, F::kCameraSetting, 0},
    {&P::GetRecordMusic, F::kCameraSetting, 0},
    {&P::GetRecordFmRadio, F::kCameraSetting, 0},
    {&P::GetRecordIntercom, F::kCameraSetting, 0},
    {&P::GetRecordPhone, F::kCameraSetting, 0},
    {&P::GetVideoTaggingInterval, F::kCameraSetting, 2},
    {&P::GetLoopRecordingInterval, F::kCameraSetting, 2},
    {&P::GetVideoMicrophoneGain, F::kCameraSetting, 2},
    {&P::GetVoxSensitivityWord, F::kVoxSensitivity, 0},
    {&P::GetSmartVolumeControlWord, F::kSmartVolumeControl, 0},
};

// Ties a profile member that a row reads directly to its archive field. It needs no index, because
// ArchiveSlotOf reports element 0 for each member.
struct MemberSlot {
  int CDeviceProfile::*member;
  ArchiveField field;
};

// A row whose member has no entry here reads as not backed up whenever the request carries a key
// list, even if the archive held the value. A new row that reads a member therefore needs its
// entry too.
constexpr MemberSlot kMemberSlots[] = {
    {&P::m_nIntercomVox, F::kIntercomVox},
    {&P::m_nHandsfreeVox, F::kHandsfreeVox},
    {&P::m_nEdrOff, F::kEdr},
    {&P::m_nVoicePrompt, F::kVoicePrompt},
    {&P::m_nPlc, F::kPlc},
    {&P::m_nBitpoolRate, F::kBitpoolRate},
    {&P::m_nMicrophoneBoost, F::kMicrophoneBoost},
    {&P::m_nSidetone, F::kSidetone},
    {&P::m_nIntercomNoiseShield, F::kIntercomNoiseShield},
    {&P::m_nAutoGainControl, F::kAutoGainControl},
    {&P::m_nRadioTransmitGain, F::kRadioTransmitGain},
    {&P::m_nAudioChannelTimeout, F::kAudioChannelTimeout},
    {&P::m_nAudioBoost, F::kAudioBoost},
    {&P::m_nAutoStartRecording, F::kAutoStartRecording},
    {&P::m_nHdIntercom, F::kHdIntercom},
    {&P::m_nFmStationGuide, F::kFmStationGuide},
    {&P::m_nHdVoice, F::kHdVoice},
    {&P::m_nAudioSourcePriority, F::kAudioSourcePriority},
    {&P::m_nBackdropAudio, F::kBackdropAudio},
    {&P::m_nRoutePromptPriority, F::kRoutePromptPriority},
    {&P::m_nAutoOnOff, F::kAutoOnOff},
    {&P::m_nFmRds, F::kFmRds},
};

// The firmware a profile's camera words were written by: below 2.0 the
// video mode is a bit of camera word 0, from 2.0 a field of camera word 2.
constexpr int kVideoModeWordFrom = 2;

}  // namespace

// Writes field and nIndex only when it returns true, so a caller must not use them after false.
bool ArchiveSlotOf(const ValueSource& source, const CDeviceProfile& profile, ArchiveField& field, int& nIndex) {
  switch (source.kind) {
    case ValueSource::Kind::None: return false;
    case ValueSource::Kind::Bits:
      // A bits source carries a word number but no field, so the field is fixed here and the word
      // number becomes the element.
      field = F::kBasicSetting;
      nIndex = source.nWord;
      return true;
    case ValueSource::Kind::Field:
      for (const MemberSlot& slot : kMemberSlots) {
        if (slot.member == source.pField) {
          field = slot.field;
          nIndex = 0;
          return true;
        }
      }
      return false;
    case ValueSource::Kind::Getter:
      // Tested before the table because the element depends on the profile: an archived 1.9 gives
      // camera word 0, while 2.0 and 2.5 give word 2.
      if (source.pGetter == &P::GetVideoMode) {
        field = F::kCameraSetting;
        nIndex = profile.CompareVersion(kVideoModeWordFrom, 0) < 0 ? 0 : 2;
        return true;
      }
      // A getter without an entry falls through to false and is then treated like a value that the
      // archive did not hold.
      for (const GetterSlot& slot : kGetterSlots) {
        if (slot.getter == source.pGetter) {
          field = slot.field;
          nIndex = slot.nIndex;
          return true;
        }
      }
      return false;
  }
  // Reached when kind matches none of the cases above; the source then has no archive key.
  return false;
}

// --- texts and rules ---

std::string ListText::In(int nLanguage) const {
  switch (kind) {
    case Kind::None: return {};
    case Kind::Table: return LookupText(id, nLanguage);
    case Kind::Enabled: return GetStrEnabled(nLanguage);
    case Kind::Disabled: return GetStrDisabled(nLanguage);
    case Kind::Disable: return GetStrDisable(nLanguage);
    case Kind::Literal: return literal;
  }
  return {};
}

// The sign and offset affect Number and Entry alone. The on/off words and Options compare X as it
// was read.
std::string ListRule::Text(long long x, int nLanguage) const {
  // With nSign -1 and nOffset 11 the scale is reversed: X = 1 gives 10 and X = 10 gives 1.
  const long long e = static_cast<long long>(nSign) * x + nOffset;
  switch (word) {
    case Word::EnabledIfSet: return x != 0 ? GetStrEnabled(nLanguage) : GetStrDisabled(nLanguage);
    case Word::DisabledIfSet: return x != 0 ? GetStrDisabled(nLanguage) : GetStrEnabled(nLanguage);
    // Differs from DisabledIfSet for values above 1: a stored 2 reads Enabled here and Disabled
    // there.
    case Word::DisabledIfOne: return x == 1 ? GetStrDisabled(nLanguage) : GetStrEnabled(nLanguage);
    case Word::Number: return IntText(e);
    case Word::Entry:
      // The range test must come first, since the text id is firstEntry advanced by e and nothing
      // later stops it from running past the list. With ten entries and offset -1, X = 1 gives
      // entry 0 and X = 10 entry 9, while 0 and 11 go to otherwise.
      if (e >= 0 && e < nEntries) return LookupText(NextTextId(firstEntry, static_cast<int>(e)), nLanguage);
      return otherwise.In(nLanguage);
    case Word::Options:
      // The first equal value wins, so the options need neither order nor consecutive values.
      for (const ListOption& option : options) {
        if (option.nValue == x) return option.text.In(nLanguage);
      }
      return otherwise.In(nLanguage);
  }
  return {};
}

TextId ListRow::Label() const { return setting == SettingId::kCount ? label : DescribeSetting(setting).label; }

// For a row with a source of its own the reference points into the row, so it lasts no longer than
// the row does.
const ValueSource& ListRow::Source() const {
  return setting == SettingId::kCount ? source : DescribeSetting(setting).source;
}

// Goes one step: an alternative's own pAlternative is not followed.
const ListRow& ListRow::Shown(const CDeviceProfile& archived) const {
  return pAlternative != nullptr && altWhen.Holds(archived) ? *pAlternative : *this;
}

// Always returns before bNot is applied. Default entries have this kind, so unused places in a row
// set's conditions have no effect.
bool ListCondition::Holds(const ListContext& context) const {
  bool bHolds = true;
  switch (kind) {
    case Kind::Always: return true;
    // Strictly below: a bound of 1.1 holds for 1.0 and fails for 1.1 itself.
    case Kind::ArchivedBelow: bHolds = context.archived.CompareVersion(a, b) < 0; break;
    case Kind::DeviceBelow: bHolds = context.device.CompareVersion(a, b) < 0; break;
    case Kind::Variant4: bHolds = context.nHidVariant1 == 4; break;
    case Kind::SpeakerTypeIn: bHolds = context.nSpeakerType >= a && context.nSpeakerType <= b; break;
  }
  // Flips the result when bNot is set. ArchivedFrom(1, 1) on an archived 1.0 compares true with
  // true and fails; on 1.1 it compares false with true and holds.
  return bHolds != bNot;
}

bool ListRowSet::Holds(const ListContext& context) const {
  return std::all_of(when.begin(), when.end(),
                     [&](const ListCondition& condition) { return condition.Holds(context); });
}

// The result points into the catalogue's own table, so the caller must not free it.
const ListKey* FindBackedUpSettingsKey(int nModel) {
  for (const ListKey& key : BackedUpSettingsKeys()) {
    if (device_rules::ListHasModel(key.models, nModel)) return &key;
  }
  return nullptr;
}

// --- the list ---

BackedUpSettingsList MakeBackedUpSettingsList(const BackedUpSettingsRequest& request) {
  BackedUpSettingsList list;
  if (request.pArchived == nullptr) return list;
  const ListKey* pKey = FindBackedUpSettingsKey(request.nTarget);
  // A model no key names, or one tested without rows: the list as it is.
  if (pKey == nullptr || pKey->sets.empty()) return list;
  // Comes after the test for empty sets, so a model without row sets keeps its list untouched on
  // other tabs instead of having it hidden.
  if (request.nTabKind != kSubPageDeviceSettings) {
    const bool bSpeedDials = pKey->bSpeedDials && request.nTabKind == kSubPageSpeedDial;
    list.effect = bSpeedDials ? BackedUpSettingsList::Effect::kSpeedDials : BackedUpSettingsList::Effect::kHidden;
    return list;
  }

  const CDeviceProfile& archived = *request.pArchived;
  // Without a connected device's profile its firmware counts as the oldest.
  const CDeviceProfile noDevice;
  // May refer to noDevice, which therefore has to live as long as the context built from it.
  const CDeviceProfile& device = request.pDevice != nullptr ? *request.pDevice : noDevice;
  const ListContext context{archived, device, request.nHidVariant1, request.nSpeakerType};
  const auto set =
      std::find_if(pKey->sets.begin(), pKey->sets.end(), [&](const ListRowSet& s) { return s.Holds(context); });
  // Happens for 0x3560 with an archive below 1.1, for example: no rows, and the visibility stays
  // as it was.
  if (set == pKey->sets.end()) return list;

  const int nLanguage = request.nLanguage;
  for (const ListRow& each : set->rows) {
    // Resolved before anything is read, so that the id, label, source and rule all come from the
    // same row.
    const ListRow& row = each.Shown(archived);
    BackedUpSettingRow& out = list.rows.emplace_back();
    out.id = row.setting;
    out.label = LookupText(row.Label(), nLanguage);
    const ValueSource& source = row.Source();
    ArchiveField field{};
    int nIndex = 0;
    // Without a key list each row counts as backed up and no slot is looked up. With one, a source
    // that has no known slot counts as not backed up.
    out.bBackedUp = request.pKeys == nullptr ||
                    (ArchiveSlotOf(source, archived, field, nIndex) && request.pKeys->Has(field, nIndex));
    out.value = out.bBackedUp ? row.rule.Text(source.Read(archived), nLanguage) : GetStrNotBackedUp(nLanguage);
  }
  return list;
}
