/*
 * Describes each setting of a device profile as data, and reads profiles through those
 * descriptions to get a checkbox state, a selected option or the texts of an option list. A
 * descriptor joins a name, a label and a value source with either a test, for a checkbox, or a
 * sign and offset, for a choice. CheckValue and ChoiceIndex read the source and apply that rule,
 * and OptionTexts resolves the matching list in the wanted language and language pack. The
 * descriptor table is indexed by setting id, so its order must follow the ids, which is verified
 * at compile time.
 */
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
// The counterpart of OnWhenZero. Many settings are stored inverted, with zero meaning on, so the
// polarity has to be picked for each setting and cannot be told from its name.
constexpr ValueTest OnWhenNonZero(ValueSource s) { return IsNot(s, 0); }

// The descriptor's source is taken from the test itself, so the value shown and the value tested
// cannot come from different places. Sign, offset and options keep their defaults, as a checkbox
// has no use for them.
constexpr SettingDescriptor Check(SettingId id, const char* name, TextId label, ValueTest on) {
  return {id, name, label, CellKind::Check, on.source, on};
}
// A choice whose selected option is value + nOffset (nSign 1) or nOffset -
// value (nSign -1).
constexpr SettingDescriptor Choice(SettingId id, const char* name, TextId label, ValueSource source,
                                   OptionList options, int nSign = 1, int nOffset = 0) {
  // The empty braces leave the test unset; a choice is read through ChoiceIndex and not through
  // CheckValue.
  return {id, name, label, CellKind::Choice, source, {}, nSign, nOffset, options};
}

// The id is used twice, as enumerator and, turned into a string, as the name, so the two cannot
// drift apart. Renaming an enumerator therefore also changes what SettingName returns.
#define ODM_CHECK(id, label, on) Check(id, #id, TextId::label, on)
// The variable arguments let an entry leave out sign and offset when the stored value already is
// the option's index.
#define ODM_CHOICE(id, label, ...) Choice(id, #id, TextId::label, __VA_ARGS__)

// The position in this table is the setting's id, so a new entry goes where its enumerator stands.
// Several entries read the same value but differ in label, options or polarity. The last two
// numbers of a choice map value to option: with -1 and 10, a stored 3 selects option 7; with 1 and
// -1, a stored 1 selects option 0; with 1 and -8, a stored 12 selects option 4.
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
    ODM_CHECK(HdSpeakerWord1Bit9, SettingHdSpeakerAccessory, OnWhenZero(Getter(&P::GetHdSpeakerAccessory))),
    ODM_CHECK(AutoOffWord1, SettingAutoOff, OnWhenZero(Bits(1, 11))),
    ODM_CHECK(SimpleInterfaceWord1, SettingSimpleUserInterface, OnWhenZero(Bits(1, 10))),
    ODM_CHOICE(HeadsetLanguageNibbleWord1, SettingHeadsetLanguage, Bits(1, 4, 4), OptionList::LanguagesEight),
    ODM_CHOICE(VolumeWord1, SettingVolume, Getter(&P::GetVolume), OptionList::VolumeNumbers, 1, -8),
    ODM_CHOICE(HeadsetLanguageWord2, SettingHeadsetLanguage, Getter(&P::GetUnitLanguage4), OptionList::Languages11),
    ODM_CHECK(AutoRecordingField, SettingAutoStartRecording, OnWhenNonZero(Field(&P::m_nAutoStartRecording))),
    ODM_CHECK(RoutePromptField, SettingNavigationSystem, OnWhenZero(Field(&P::m_nRoutePromptPriority))),
    ODM_CHOICE(ChannelWord0, SettingChannel, Getter(&P::GetIntercomBackdropSensitivityWord),
               OptionList::ChannelNumbers, 1, -1),

    ODM_CHOICE(PhotoModeCamera, SettingPhotoMode, Getter(&P::GetPhotoMode), OptionList::PhotoModes),
    ODM_CHOICE(VideoModeTwoCamera, SettingVideoMode, Getter(&P::GetVideoMode), OptionList::VideoModesTwo),
    ODM_CHOICE(VideoModeCamera, SettingVideoMode, Getter(&P::GetVideoMode), OptionList::VideoModes),
    ODM_CHOICE(VideoResolutionCamera, SettingVideoResolution, Getter(&P::GetVideoResolution),
               OptionList::VideoResolutions),
    ODM_CHOICE(TimelapseIntervalCamera, SettingTimelapseInterval, Getter(&P::GetTimelapseInterval),
               OptionList::TimelapseIntervals),
    ODM_CHOICE(TaggingIntervalCamera, SettingVideoTaggingInterval, Getter(&P::GetVideoTaggingInterval),
               OptionList::Minutes),
    ODM_CHOICE(LoopIntervalCamera, SettingLoopRecordingInterval, Getter(&P::GetLoopRecordingInterval),
               OptionList::Minutes),
    ODM_CHOICE(VideoMicGainCamera, SettingVideoMicGain, Getter(&P::GetVideoMicrophoneGain), OptionList::LowMediumHigh),
    ODM_CHECK(DateCaptionCamera, SettingDateCaption, OnWhenZero(Getter(&P::GetDateCaption))),
    ODM_CHECK(SoundRecordingCamera, SettingSpeakerSoundRecording, OnWhenZero(Getter(&P::GetSpeakerSoundRecording))),
    ODM_CHECK(RecordMusicCamera, PriorityMusic, OnWhenZero(Getter(&P::GetRecordMusic))),
    ODM_CHECK(RecordFmRadioCamera, PriorityFmRadio, OnWhenZero(Getter(&P::GetRecordFmRadio))),
    ODM_CHECK(RecordIntercomCamera, PriorityIntercom, OnWhenZero(Getter(&P::GetRecordIntercom))),
    ODM_CHECK(RecordPhoneCamera, PriorityPhone, OnWhenZero(Getter(&P::GetRecordPhone))),
    ODM_CHECK(CameraSleepCamera, SettingAutoCameraSleep, OnWhenZero(Getter(&P::GetAutoCameraSleep))),

    ODM_CHECK(AudioBoostWord0, SettingAudioBoost, Is(Bits(0, 10), 1)),
    ODM_CHECK(VoxPhoneWord0, SettingVoxPhone, OnWhenZero(Bits(0, 0))),
    ODM_CHECK(VoxIntercomWord0, SettingVoxIntercom, OnWhenZero(Bits(0, 1))),
    ODM_CHECK(HdIntercomWord0, SettingHdIntercom, OnWhenZero(Bits(0, 11))),
    ODM_CHECK(VoicePromptWord0, SettingVoicePrompt, Is(Bits(0, 3), 1)),
    ODM_CHECK(HighQualityA2dpWord0, SettingHighQualityA2dp, OnWhenZero(Bits(0, 5))),
    ODM_CHECK(SidetoneWord0, SettingSidetone, OnWhenZero(Bits(0, 8))),
    ODM_CHECK(NoiseShieldWord0, SettingNoiseReduction, Is(Bits(0, 9), 1)),
    ODM_CHECK(StationGuideWord0, SettingFmStationGuide, OnWhenZero(Bits(0, 12))),
    ODM_CHECK(GuestModeWord0, SettingGuestMode, OnWhenZero(Bits(0, 15))),
    ODM_CHECK(IntercomConcurrentAudioWord1, SettingIntercomAudioMixing, OnWhenZero(Bits(1, 11))),
    ODM_CHECK(BackdropVolumeWord1, SettingBackgroundAudioVolume, OnWhenZero(Bits(1, 6))),
    ODM_CHECK(VoiceCommandWord1, SettingVoiceCommand, OnWhenZero(Bits(1, 10))),
    ODM_CHOICE(VoxSensitivityWord1, SettingVoxSensitivity, Getter(&P::GetVoxSensitivity), OptionList::Levels5, 1,
               -1),
    ODM_CHOICE(SmartVolumeWord1, SettingSmartVolumeControl, Getter(&P::GetSmartVolumeControl),
               OptionList::SmartVolume),
    ODM_CHOICE(BackdropSensitivityWord1, SettingIntercomBackgroundSensitivity,
               Getter(&P::GetIntercomBackdropSensitivity), OptionList::Levels5, 1, -1),
    ODM_CHOICE(UnitLanguageHighWord1, SettingUnitLanguage, Getter(&P::GetUnitLanguage), OptionList::Languages11),
    ODM_CHECK(HdVoiceWord3, SettingHdVoice, OnWhenZero(Bits(3, 10))),
    ODM_CHECK(HdSpeakerWord3, SettingHdSpeakerAccessory, OnWhenZero(Bits(3, 10))),
    ODM_CHOICE(UnitLanguageWord3, SettingUnitLanguage, Getter(&P::GetUnitLanguage2), OptionList::Languages11),
    ODM_CHOICE(HeadsetLanguageWord3, SettingHeadsetLanguage, Getter(&P::GetUnitLanguage2), OptionList::Languages11),
    ODM_CHOICE(HeadsetLanguageAltWord3, SettingHeadsetLanguage, Getter(&P::GetUnitLanguage2),
               OptionList::LanguagesAlt),
    ODM_CHOICE(EqualizerWord3, SettingAudioEqualizer, Getter(&P::GetAudioEqualizer2), OptionList::EqBasic),
    ODM_CHOICE(EqualizerMusicWord3, SettingAudioEqualizer, Getter(&P::GetAudioEqualizer2), OptionList::EqMusic),
    ODM_CHOICE(EqualizerWideWord3, SettingAudioEqualizer, Getter(&P::GetAudioEqualizer), OptionList::EqBasic),
    ODM_CHOICE(EqualizerMusicWideWord3, SettingAudioEqualizer, Getter(&P::GetAudioEqualizer), OptionList::EqMusic),
    ODM_CHOICE(SpeakersWord3, SettingSpeakers, Getter(&P::GetSpeakers), OptionList::SpeakersThree),
    ODM_CHOICE(ChannelSettingWord3, SettingChannelSetting, Getter(&P::GetChannelSetting), OptionList::Channels9, 1,
               -1),
    ODM_CHECK(VoiceAssistantWord4, SettingVoiceAssistant, OnWhenZero(Bits(4, 8))),

    ODM_CHOICE(HeadsetLanguageWholeWord2, SettingHeadsetLanguage, Getter(&P::GetUnitLanguageWord),
               OptionList::Languages11),
    ODM_CHOICE(UnitLanguagePackWholeWord2, SettingUnitLanguage, Getter(&P::GetUnitLanguageWord),
               OptionList::LanguagesByPack),
    ODM_CHOICE(EqualizerNibbleWord1, SettingAudioEqualizer, Getter(&P::GetAudioEqualizerNibble), OptionList::EqBasic),
    ODM_CHECK(VoicePromptBit1Word0, SettingVoicePrompt, OnWhenZero(Getter(&P::GetVoicePrompt2))),
    ODM_CHOICE(VoxSensitivityNibbleWord1, SettingVoxSensitivity, Getter(&P::GetVoxSensitivityNibble),
               OptionList::Levels5),
    ODM_CHECK(BackdropVolumeWord0, SettingBackgroundAudioVolume,
              OnWhenZero(Getter(&P::GetBackdropAudioVolumeManagement))),
    ODM_CHOICE(BackdropSensitivityNibbleWord1, SettingIntercomBackgroundSensitivity,
               Getter(&P::GetIntercomBackdropSensitivityNibble), OptionList::Levels5),
    ODM_CHOICE(EqualizerBits4Word1, SettingAudioEqualizer, Getter(&P::GetAudioEqualizer4), OptionList::EqBasic),
    ODM_CHECK(HdVoiceWord0, SettingHdVoice, OnWhenZero(Bits(0, 13))),
    ODM_CHOICE(VoxSensitivityBits7Word1, SettingVoxSensitivity, Getter(&P::GetIntercomBackdropSensitivity),
               OptionList::Levels5, 1, -1),
    ODM_CHECK(BackdropVolumeBit10Word1, SettingBackgroundAudioVolume, OnWhenZero(Bits(1, 10))),
    ODM_CHOICE(BackdropSensitivityBits11Word1, SettingIntercomBackgroundSensitivity,
               Getter(&P::GetIntercomBackdropSensitivity2), OptionList::Levels5, 1, -1),

    ODM_CHECK(PartnerMicWord4, SettingPartnerMic, Is(Getter(&P::GetPremiumPartnerMic), 8)),
    ODM_CHOICE(PartnerSpeakersWord4, SettingSpeakers, Getter(&P::GetSpeakers3), OptionList::PartnerSpeakers, 1, -8),
    ODM_CHECK(HdSpeakerTypeWord4, SettingHdSpeakerAccessory, IsNot(Getter(&P::GetSpeakers3), 8)),
    ODM_CHOICE(UnitLanguagePackWord3, SettingUnitLanguage, Getter(&P::GetUnitLanguage2), OptionList::LanguagesByPack),
    ODM_CHECK(BackdropVolumeSetWord1, SettingBackgroundAudioVolume, Is(Bits(1, 6), 1)),
    ODM_CHOICE(MicSensitivityWord1, SettingMicSensitivity, Getter(&P::GetIntercomBackdropSensitivity),
               OptionList::Levels5, 1, -1),
    ODM_CHOICE(VoxSensitivityLowHigh, SettingVoxSensitivity, Getter(&P::GetVoxSensitivityWord),
               OptionList::LowMediumHigh, 1, -1),
    ODM_CHECK(BackdropAudioField, SettingBackgroundAudio, OnWhenZero(Field(&P::m_nBackdropAudio))),
    ODM_CHECK(ConcurrentAudioNoMarkField, SettingAudioMixingNoMark, OnWhenZero(Field(&P::m_nBackdropAudio))),
    ODM_CHECK(AutoOnOffField, SettingAutoOnOff, OnWhenZero(Field(&P::m_nAutoOnOff))),
    ODM_CHOICE(EssConfigurationWord2, SettingEssConfiguration, Getter(&P::GetEssConfiguration),
               OptionList::EssConfigurations),
    ODM_CHOICE(EssSensitivityWord2, SettingEssSensitivity, Getter(&P::GetEssSensitivity), OptionList::LowMediumHigh, 1,
               -1),
};

#undef ODM_CHECK
#undef ODM_CHOICE

// Evaluated by the compiler, so it costs nothing at run time.
constexpr bool InIdOrder() {
  // The size is compared first: with a shorter table the loop would index past its end.
  if (std::size(kSettings) != static_cast<std::size_t>(kSettingCount)) return false;
  for (int i = 0; i < kSettingCount; ++i) {
    // Catches two swapped entries, which the size alone would not reveal.
    if (static_cast<int>(kSettings[i].id) != i) return false;
  }
  return true;
}
// DescribeSetting indexes the table without a search and relies on this; a missing, extra or
// misplaced entry stops the build.
static_assert(InIdOrder(), "one descriptor per setting id, in the order of the ids");

// --- option lists ---

// An option: a text of a table, "Disable" of the text functions, a text
// that is the same in every language, or a table's text followed by a
// blank and a number.
struct OptionText {
  // The kind tells OptionTexts which of the other members count: the id for Table, nothing more
  // for Disable, the literal for Literal, id and number for Numbered.
  enum class Kind : std::uint8_t { Table, Disable, Literal, Numbered };
  Kind kind = Kind::Table;
  TextId id = TextId::Empty;
  // Not owned: the string must outlive the option, as the string literals used here do.
  const char* literal = "";
  int nNumber = 0;
};

constexpr OptionText Text(TextId id) { return {OptionText::Kind::Table, id}; }
// Only the column's text id is stored, so the language is chosen later, when OptionTexts looks the
// text up.
constexpr OptionText Column(const TextColumnTable& table, int nColumn) { return Text(table.Id(nColumn)); }
// Has no text id, because its text comes from GetStrDisable and not from a table.
constexpr OptionText kDisable{OptionText::Kind::Disable};
constexpr OptionText Literal(const char* text) { return {OptionText::Kind::Literal, TextId::Empty, text}; }
// The number is kept apart from the text and joined to it only after the translation, so one text
// id serves the whole series.
constexpr OptionText Numbered(TextId id, int n) { return {OptionText::Kind::Numbered, id, "", n}; }

// Columns first..last of a table, in order.
template <int First, int Last>
constexpr std::array<OptionText, Last - First + 1> Columns(const TextColumnTable& table) {
  // Both ends are included, so Columns<0, 9> has ten entries. The limits are template arguments
  // because the array's size depends on them.
  std::array<OptionText, Last - First + 1> texts{};
  // Subtracting First makes the result start at index 0: in Columns<7, 11>, column 7 lands at 0
  // and column 11 at 4.
  for (int c = First; c <= Last; ++c) texts[c - First] = Column(table, c);
  return texts;
}

// Appends b behind a, so the options of b move up by A places; the order of the arguments decides
// which option a stored value selects.
template <std::size_t A, std::size_t B>
constexpr std::array<OptionText, A + B> Join(const std::array<OptionText, A>& a, const std::array<OptionText, B>& b) {
  std::array<OptionText, A + B> texts{};
  for (std::size_t i = 0; i < A; ++i) texts[i] = a[i];
  for (std::size_t i = 0; i < B; ++i) texts[A + i] = b[i];
  return texts;
}

constexpr auto kLevels10 = Columns<0, 9>(g_strLevels);
// The first five entries of the same table, so index 4 means the same text in both level lists.
constexpr auto kLevels5 = Columns<0, 4>(g_strLevels);
// Column 1, the middle one, is left out. The motion sensor setting uses this list with offset -1,
// so a stored 1 selects Disable, 2 column 0 and 3 column 2.
constexpr std::array kDisableLowHigh{kDisable, Column(g_strLowMediumHigh, 0), Column(g_strLowMediumHigh, 2)};
// Four options with Disable in front. The smart volume settings have no offset, so a stored 0 is
// Disable and 1 to 3 are columns 0 to 2.
constexpr auto kSmartVolume = Join(std::array{kDisable}, Columns<0, 2>(g_strLowMediumHigh));
constexpr std::array kIntercomMusic{Text(TextId::Intercom), Text(TextId::Music)};
constexpr std::array kSpeakersTwo{Text(TextId::SettingBasicSpeakers), Text(TextId::SettingBikeMakerSpeakers)};
constexpr std::array kEqBasic{Text(TextId::EqOff), Text(TextId::EqBalance), Text(TextId::EqBassBoost),
                              Text(TextId::EqMidBoost), Text(TextId::EqTrebleBoost)};
// Has as many options as kEqBasic but other texts. Some settings pair the same getter with one
// list or the other, so the stored value alone does not tell which text belongs to it.
constexpr std::array kEqMusic{Text(TextId::EqMusicBalance), Text(TextId::EqMusicEnhanced), Text(TextId::EqVoice),
                              Text(TextId::EqBassBoost2), Text(TextId::EqTrebleBoost2)};
// Columns 0 to 10 in table order, independent of the device's language pack.
constexpr auto kLanguages11 = Columns<0, 10>(g_strVoicePromptLanguages);
// The languages of the device's language packs: pack 0, pack 1, any other.
constexpr auto kPackLanguages0 = Join(Columns<0, 5>(g_strVoicePromptLanguages), Columns<7, 11>(g_strVoicePromptLanguages));
// Ten languages: column 0, then 13 to 21. The pack 0 list has eleven, columns 0 to 5 and 7 to 11,
// so a stored 1 means column 13 here and column 1 there.
constexpr auto kPackLanguages1 = Join(Columns<0, 0>(g_strVoicePromptLanguages), Columns<13, 21>(g_strVoicePromptLanguages));
// Differs from the pack 1 list only in its first entry, which is column 6 instead of column 0.
constexpr auto kPackLanguagesOther =
    Join(Columns<6, 6>(g_strVoicePromptLanguages), Columns<13, 21>(g_strVoicePromptLanguages));

// Eleven entries that skip columns 9 and 10, so a stored 9 selects column 11.
constexpr auto kLanguagesAlt = Join(Columns<0, 8>(g_strVoicePromptLanguages), Columns<11, 12>(g_strVoicePromptLanguages));
// The order is that of the stored values and not of the table: 1 selects column 3 and 2 selects
// column 1. Sorting the entries would show the wrong language for existing devices.
constexpr std::array kLanguagesEight{
    Column(g_strVoicePromptLanguages, 0), Column(g_strVoicePromptLanguages, 3), Column(g_strVoicePromptLanguages, 1),
    Column(g_strVoicePromptLanguages, 4), Column(g_strVoicePromptLanguages, 2), Column(g_strVoicePromptLanguages, 5),
    Column(g_strVoicePromptLanguages, 16), Column(g_strVoicePromptLanguages, 22)};
constexpr auto kLowMediumHigh = Columns<0, 2>(g_strLowMediumHigh);
constexpr std::array kSpeakersThree{Text(TextId::SettingBasicSpeakers), Text(TextId::SettingBikeMakerSpeakers),
                                    Text(TextId::SettingBrandHdSpeakers)};
constexpr auto kChannels9 = Columns<0, 8>(g_strChannels1To9);
// Filled by a lambda that runs at compile time. Number n stands at index n - 1, so the channel
// setting that uses this list has offset -1, and a stored 1 shows the text followed by 1.
constexpr auto kChannelNumbers = [] {
  std::array<OptionText, 9> texts{};
  for (int n = 1; n <= 9; ++n) texts[n - 1] = Numbered(TextId::SettingChannel, n);
  return texts;
}();
// The volume setting subtracts 8 before it picks an entry, so stored values 8 to 12 show as 1 to
// 5.
constexpr std::array kVolumeNumbers{Literal("1"), Literal("2"), Literal("3"), Literal("4"), Literal("5")};
constexpr std::array kPhotoModes{Text(TextId::PhotoSingleShot), Text(TextId::PhotoBurstShot)};
// Equal to the first two entries of kVideoModes. Both settings read the same getter, so the order
// of the shared modes must stay the same in the two lists.
constexpr std::array kVideoModesTwo{Text(TextId::SettingVideoMode), Text(TextId::SettingTimelapseMode)};
constexpr std::array kVideoModes{Text(TextId::SettingVideoMode), Text(TextId::SettingTimelapseMode),
                                 Text(TextId::SettingLoopRecordingMode)};
constexpr std::array kVideoResolutions{Text(TextId::Video1080p30), Text(TextId::Video720p60),
                                       Text(TextId::Video720p30)};
constexpr std::array kTimelapseIntervals{Text(TextId::OneSecond), Text(TextId::TenSeconds)};
// Shared by the tagging and the loop recording intervals; a change to the list affects both
// settings.
constexpr std::array kMinutes{Text(TextId::OneMinute), Text(TextId::ThreeMinutes), Text(TextId::FiveMinutes)};
// Used with offset -8, so a stored 8 selects the first entry and 9 the second.
constexpr std::array kPartnerSpeakers{Text(TextId::SettingBrandHdSpeakers), Text(TextId::SettingPartnerSpeakers)};
constexpr std::array kEssConfigurations{Text(TextId::EssLight), Text(TextId::EssHeadlight),
                                        Text(TextId::EssFlashingLight), Text(TextId::EssDisabled)};

// Returns a view and copies nothing. That is sound because the lists are constants at namespace
// scope and outlive every caller. The language pack matters for LanguagesByPack alone.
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
      // Packs 0 and 1 have lists of their own, and any other number, negative ones included, gets
      // the third list.
      if (nLanguagePack == 0) return kPackLanguages0;
      if (nLanguagePack == 1) return kPackLanguages1;
      return kPackLanguagesOther;
    case OptionList::LanguagesAlt: return kLanguagesAlt;
    case OptionList::LanguagesEight: return kLanguagesEight;
    case OptionList::LowMediumHigh: return kLowMediumHigh;
    case OptionList::SpeakersThree: return kSpeakersThree;
    case OptionList::Channels9: return kChannels9;
    case OptionList::ChannelNumbers: return kChannelNumbers;
    case OptionList::VolumeNumbers: return kVolumeNumbers;
    case OptionList::PhotoModes: return kPhotoModes;
    case OptionList::VideoModesTwo: return kVideoModesTwo;
    case OptionList::VideoModes: return kVideoModes;
    case OptionList::VideoResolutions: return kVideoResolutions;
    case OptionList::TimelapseIntervals: return kTimelapseIntervals;
    case OptionList::Minutes: return kMinutes;
    case OptionList::PartnerSpeakers: return kPartnerSpeakers;
    case OptionList::EssConfigurations: return kEssConfigurations;
  }
  // A value outside the enumeration ends here and gives an empty list, as None does.
  return {};
}

}  // namespace

// Brings the three ways of storing a value to one int, so tests and choices need not know where it
// comes from. A source of kind None reads as 0.
int ValueSource::Read(const CDeviceProfile& profile) const {
  switch (kind) {
    case Kind::None: return 0;
    case Kind::Getter: return (profile.*pGetter)();
    case Kind::Field: return profile.*pField;
    // Shifts the lowest wanted bit down to position 0, then masks off what lies above the field.
    // With nLowBit 4 and nBits 4, the word 0x0A35 becomes 0xA3 and then 3. The word index is not
    // checked, so a descriptor must name an existing word.
    case Kind::Bits: return (profile.m_nBasicSetting[static_cast<std::size_t>(nWord)] >> nLowBit) & ((1 << nBits) - 1);
  }
  return 0;
}

bool ValueTest::Holds(const CDeviceProfile& profile) const {
  // Needed because a source of kind None reads as 0: without this line, a test for equality with 0
  // would hold although there is no value.
  if (source.kind == ValueSource::Kind::None) return false;
  // Comparing the result with bEqual turns it round for IsNot. With nValue 0 and bEqual false, a
  // stored 0 gives true == false, so the test fails, and a stored 5 gives false == false, so it
  // holds.
  return (source.Read(profile) == nValue) == bEqual;
}

// Indexes without a check, so the id must be below kSettingCount; the returned reference points
// into the constant table and stays valid.
const SettingDescriptor& DescribeSetting(SettingId id) { return kSettings[static_cast<std::size_t>(id)]; }

const char* SettingName(SettingId id) {
  // The range is tested before the table is touched, so an id at or above kSettingCount gives "?"
  // and not a read past the end.
  return static_cast<int>(id) < kSettingCount ? DescribeSetting(id).name : "?";
}

// Meant for checkbox descriptors; the result is exactly 1 or 0, whatever number is stored.
int CheckValue(const SettingDescriptor& setting, const CDeviceProfile& profile) {
  return setting.on.Holds(profile) ? 1 : 0;
}

// The index is not limited to the option list: with sign -1 and offset 10, a stored 0 gives 10,
// one past the ten options of Levels10, and offset -1 turns a stored 0 into -1. A caller has to
// check the range before it uses the result as an index.
long long ChoiceIndex(const SettingDescriptor& setting, const CDeviceProfile& profile) {
  // Words are whole ints here: computed wide, so that no stored value overflows.
  return static_cast<long long>(setting.nSelectSign) * setting.source.Read(profile) + setting.nSelectOffset;
}

// Keeps the order of the list, so position i of the result is the option that ChoiceIndex calls i.
// This holds only if the caller passes the same list that the setting's descriptor names.
std::vector<std::string> OptionTexts(OptionList list, int nLanguage, int nLanguagePack) {
  std::vector<std::string> texts;
  for (const OptionText& option : OptionsOf(list, nLanguagePack)) {
    switch (option.kind) {
      case OptionText::Kind::Table: texts.emplace_back(LookupText(option.id, nLanguage)); break;
      // Takes the language like the table texts do, but through its own function, since this
      // option carries no text id.
      case OptionText::Kind::Disable: texts.push_back(GetStrDisable(nLanguage)); break;
      case OptionText::Kind::Literal: texts.emplace_back(option.literal); break;
      case OptionText::Kind::Numbered:
        // Translates the text first and then adds the number, so channel 3 reads as the channel
        // text in the chosen language, a blank and 3.
        texts.push_back(FormatText("%s %d", {LookupText(option.id, nLanguage), IntText(option.nNumber)}));
        break;
    }
  }
  return texts;
}
