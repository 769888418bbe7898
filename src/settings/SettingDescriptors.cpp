#include "settings/SettingDescriptors.h"

#include <array>

#include "text/Format.h"
#include "text/TextCatalog.h"
#include "text/TextTables.h"
#include "text/Texts.h"

namespace {

using P = CDeviceProfile;
using enum SettingId;

// --- descriptors ---

constexpr ValueTest OnWhenZero(ValueSource s) { return Is(s, 0); }
constexpr ValueTest OnWhenNonZero(ValueSource s) { return IsNot(s, 0); }

constexpr SettingDescriptor Check(SettingId id, const char* name, TextId label, ValueTest on) {
  return {id, name, label, CellKind::Check, on.source, on};
}
// A choice whose selected option is value + nOffset (nSign 1) or nOffset -
// value (nSign -1).
constexpr SettingDescriptor Choice(SettingId id, const char* name, TextId label, ValueSource source,
                                   OptionList options, int nSign = 1, int nOffset = 0) {
  return {id, name, label, CellKind::Choice, source, {}, nSign, nOffset, options};
}

#define ODM_CHECK(id, label, on) Check(id, #id, TextId::label, on)
#define ODM_CHOICE(id, label, ...) Choice(id, #id, TextId::label, __VA_ARGS__)

constexpr SettingDescriptor kSettings[] = {
    ODM_CHECK(VoxPhoneWord2, SettingVoxPhone, OnWhenZero(Getter(&P::GetVoxPhone))),
    ODM_CHECK(SidetoneWord2, SettingSidetone, OnWhenZero(Getter(&P::GetSidetone))),
    ODM_CHECK(ConcurrentAudioWord2, SettingAudioMixing, OnWhenZero(Getter(&P::GetConcurrentAudio))),
    ODM_CHECK(NavigationAppWord2, SettingNavigationAppSupport, OnWhenZero(Getter(&P::GetNavigationAppSupport))),
    ODM_CHECK(BackdropVolumeWord2, SettingBackgroundAudioVolume, OnWhenZero(Getter(&P::GetNavigationAppSupport))),
    ODM_CHECK(AudioBoostWord2, SettingAudioBoost, OnWhenZero(Getter(&P::GetAudioBoost))),
    ODM_CHECK(HdIntercomWord2, SettingHdIntercom, OnWhenZero(Getter(&P::GetHdIntercom))),
    ODM_CHECK(EightWayWord2, SettingEightWayIntercom, OnWhenZero(Getter(&P::GetEightWayIntercom))),
    ODM_CHECK(VoicePromptWord2, SettingVoicePrompt, OnWhenZero(Getter(&P::GetVoicePrompt))),
    ODM_CHECK(NoiseShieldWord2, SettingNoiseReduction, OnWhenZero(Getter(&P::GetIntercomNoiseShield))),
    ODM_CHECK(StationGuideWord2, SettingFmStationGuide, OnWhenZero(Getter(&P::GetFmStationGuide))),
    ODM_CHECK(VoiceCommandWord2, SettingVoiceCommand, OnWhenZero(Getter(&P::GetVoiceCommand))),
    ODM_CHOICE(SmartVolumeWord2, SettingSmartVolumeControl, Getter(&P::GetSmartVolumeControl2),
               OptionList::SmartVolume),
    ODM_CHOICE(BackdropSensitivityWord0, SettingIntercomBackgroundSensitivity,
               Getter(&P::GetIntercomBackdropSensitivityWord), OptionList::Levels10, -1, 10),
    ODM_CHOICE(MotionSensorWord3, SettingMotionSensorSensitivity, Getter(&P::GetMotionSensorSensitivity),
               OptionList::DisableLowHigh, 1, -1),
    ODM_CHOICE(SpeakersWord4, SettingSpeakers, Getter(&P::GetSpeakers2), OptionList::SpeakersTwo),
    ODM_CHECK(HdSpeakerWord4, SettingHdSpeakerAccessory, OnWhenZero(Getter(&P::GetHdSpeakerAccessory2))),
    ODM_CHECK(WhiteLedWord4, SettingWhiteLedAlwaysOn, OnWhenZero(Getter(&P::GetHdSpeakerAccessory2))),
    ODM_CHOICE(EqualizerWord4, SettingAudioEqualizer, Getter(&P::GetAudioEqualizer5), OptionList::EqBasic),
    ODM_CHOICE(EqualizerMusicWord4, SettingAudioEqualizer, Getter(&P::GetAudioEqualizer5), OptionList::EqMusic),

    ODM_CHECK(AudioBoostField, SettingAudioBoost, OnWhenNonZero(Field(&P::m_nAudioBoost))),
    ODM_CHECK(VoxPhoneField, SettingVoxPhone, OnWhenZero(Field(&P::m_nHandsfreeVox))),
    ODM_CHECK(VoxIntercomField, SettingVoxIntercom, OnWhenZero(Field(&P::m_nIntercomVox))),
    ODM_CHECK(ConcurrentAudioField, SettingAudioMixing, OnWhenZero(Field(&P::m_nBackdropAudio))),
    ODM_CHOICE(SourcePriorityField, SettingAudioSourcePriority, Field(&P::m_nAudioSourcePriority),
               OptionList::IntercomMusic),
    ODM_CHECK(HdVoiceField, SettingHdVoice, OnWhenZero(Field(&P::m_nHdVoice))),
    ODM_CHECK(HdIntercomField, SettingHdIntercom, OnWhenZero(Field(&P::m_nHdIntercom))),
    ODM_CHECK(VoicePromptField, SettingVoicePrompt, OnWhenNonZero(Field(&P::m_nVoicePrompt))),
    ODM_CHECK(StationGuideField, SettingFmStationGuide, OnWhenZero(Field(&P::m_nFmStationGuide))),
    ODM_CHECK(SidetoneField, SettingSidetone, OnWhenZero(Field(&P::m_nSidetone))),
    ODM_CHECK(NoiseShieldField, SettingNoiseReduction, OnWhenNonZero(Field(&P::m_nIntercomNoiseShield))),
    ODM_CHECK(HighQualityA2dpField, SettingHighQualityA2dp, OnWhenZero(Field(&P::m_nBitpoolRate))),
    ODM_CHOICE(VoxSensitivityLevel, SettingVoxSensitivity, Getter(&P::GetVoxSensitivityWord), OptionList::Levels5,
               1, -1),
    ODM_CHOICE(SmartVolumeLevel, SettingSmartVolumeControl, Getter(&P::GetSmartVolumeControlWord),
               OptionList::SmartVolume),

    ODM_CHOICE(UnitLanguageWord1, SettingUnitLanguage, Getter(&P::GetUnitLanguage3), OptionList::Languages11),
    ODM_CHOICE(UnitLanguagePackWord1, SettingUnitLanguage, Getter(&P::GetUnitLanguage3),
               OptionList::LanguagesByPack),
    ODM_CHOICE(HeadsetLanguageWord1, SettingHeadsetLanguage, Getter(&P::GetUnitLanguage3), OptionList::Languages11),
    ODM_CHOICE(EqualizerWord1, SettingAudioEqualizer, Getter(&P::GetAudioEqualizer3), OptionList::EqBasic),
    ODM_CHECK(HdSpeakerWord1Bit13, SettingHdSpeakerAccessory, OnWhenZero(Bits(1, 13))),
    ODM_CHECK(AdvancedFeaturesWord1, SettingAdvancedFeatures, OnWhenZero(Bits(1, 12))),
};

#undef ODM_CHECK
#undef ODM_CHOICE

constexpr bool InIdOrder() {
  if (std::size(kSettings) != static_cast<std::size_t>(kSettingCount)) return false;
  for (int i = 0; i < kSettingCount; ++i) {
    if (static_cast<int>(kSettings[i].id) != i) return false;
  }
  return true;
}
static_assert(InIdOrder(), "one descriptor per setting id, in the order of the ids");

// --- option lists ---

struct OptionText {
  enum class Kind : std::uint8_t { Table, Disable };
  Kind kind = Kind::Table;
  TextId id = TextId::Empty;
};

constexpr OptionText Text(TextId id) { return {OptionText::Kind::Table, id}; }
constexpr OptionText Column(const TextColumnTable& table, int nColumn) { return Text(table.Id(nColumn)); }
constexpr OptionText kDisable{OptionText::Kind::Disable};

// Columns first..last of a table, in order.
template <int First, int Last>
constexpr std::array<OptionText, Last - First + 1> Columns(const TextColumnTable& table) {
  std::array<OptionText, Last - First + 1> texts{};
  for (int c = First; c <= Last; ++c) texts[c - First] = Column(table, c);
  return texts;
}

template <std::size_t A, std::size_t B>
constexpr std::array<OptionText, A + B> Join(const std::array<OptionText, A>& a, const std::array<OptionText, B>& b) {
  std::array<OptionText, A + B> texts{};
  for (std::size_t i = 0; i < A; ++i) texts[i] = a[i];
  for (std::size_t i = 0; i < B; ++i) texts[A + i] = b[i];
  return texts;
}

constexpr auto kLevels10 = Columns<0, 9>(g_strLevels);
constexpr auto kLevels5 = Columns<0, 4>(g_strLevels);
constexpr std::array kDisableLowHigh{kDisable, Column(g_strLowMediumHigh, 0), Column(g_strLowMediumHigh, 2)};
constexpr auto kSmartVolume = Join(std::array{kDisable}, Columns<0, 2>(g_strLowMediumHigh));
constexpr std::array kIntercomMusic{Text(TextId::Intercom), Text(TextId::Music)};
constexpr std::array kSpeakersTwo{Text(TextId::SettingBasicSpeakers), Text(TextId::SettingBikeMakerSpeakers)};
constexpr std::array kEqBasic{Text(TextId::EqOff), Text(TextId::EqBalance), Text(TextId::EqBassBoost),
                              Text(TextId::EqMidBoost), Text(TextId::EqTrebleBoost)};
constexpr std::array kEqMusic{Text(TextId::EqMusicBalance), Text(TextId::EqMusicEnhanced), Text(TextId::EqVoice),
                              Text(TextId::EqBassBoost2), Text(TextId::EqTrebleBoost2)};
constexpr auto kLanguages11 = Columns<0, 10>(g_strVoicePromptLanguages);
// The languages of the device's language packs: pack 0, pack 1, any other.
constexpr auto kPackLanguages0 = Join(Columns<0, 5>(g_strVoicePromptLanguages), Columns<7, 11>(g_strVoicePromptLanguages));
constexpr auto kPackLanguages1 = Join(Columns<0, 0>(g_strVoicePromptLanguages), Columns<13, 21>(g_strVoicePromptLanguages));
constexpr auto kPackLanguagesOther =
    Join(Columns<6, 6>(g_strVoicePromptLanguages), Columns<13, 21>(g_strVoicePromptLanguages));

std::span<const OptionText> OptionsOf(OptionList list, int nLanguagePack) {
  switch (list) {
    case OptionList::None: return {};
    case OptionList::Levels10: return kLevels10;
    case OptionList::Levels5: return kLevels5;
    case OptionList::DisableLowHigh: return kDisableLowHigh;
    case OptionList::SmartVolume: return kSmartVolume;
    case OptionList::IntercomMusic: return kIntercomMusic;
    case OptionList::SpeakersTwo: return kSpeakersTwo;
    case OptionList::EqBasic: return kEqBasic;
    case OptionList::EqMusic: return kEqMusic;
    case OptionList::Languages11: return kLanguages11;
    case OptionList::LanguagesByPack:
      if (nLanguagePack == 0) return kPackLanguages0;
      if (nLanguagePack == 1) return kPackLanguages1;
      return kPackLanguagesOther;
  }
  return {};
}

}  // namespace

int ValueSource::Read(const CDeviceProfile& profile) const {
  switch (kind) {
    case Kind::None: return 0;
    case Kind::Getter: return (profile.*pGetter)();
    case Kind::Field: return profile.*pField;
    case Kind::Bits: return (profile.m_nBasicSetting[static_cast<std::size_t>(nWord)] >> nLowBit) & ((1 << nBits) - 1);
  }
  return 0;
}

bool ValueTest::Holds(const CDeviceProfile& profile) const {
  if (source.kind == ValueSource::Kind::None) return false;
  return (source.Read(profile) == nValue) == bEqual;
}

const SettingDescriptor& DescribeSetting(SettingId id) { return kSettings[static_cast<std::size_t>(id)]; }

const char* SettingName(SettingId id) {
  return static_cast<int>(id) < kSettingCount ? DescribeSetting(id).name : "?";
}

int CheckValue(const SettingDescriptor& setting, const CDeviceProfile& profile) {
  return setting.on.Holds(profile) ? 1 : 0;
}

long long ChoiceIndex(const SettingDescriptor& setting, const CDeviceProfile& profile) {
  // Words are whole ints here: computed wide, so that no stored value overflows.
  return static_cast<long long>(setting.nSelectSign) * setting.source.Read(profile) + setting.nSelectOffset;
}

std::vector<std::string> OptionTexts(OptionList list, int nLanguage, int nLanguagePack) {
  std::vector<std::string> texts;
  for (const OptionText& option : OptionsOf(list, nLanguagePack)) {
    texts.push_back(option.kind == OptionText::Kind::Disable ? GetStrDisable(nLanguage)
                                                             : std::string(LookupText(option.id, nLanguage)));
  }
  return texts;
}
