// The rows of the backed-up settings list, key by key in the order the keys
// are tried. Each key lists its row sets in the order of their tests; the
// first whose conditions hold is written. Rows are in list order.
#include <algorithm>
#include <array>
#include <type_traits>

#include "device/ModelList.h"
#include "restore/BackedUpSettingsCatalogue.h"
#include "text/TextTables.h"

namespace {

using P = CDeviceProfile;
using enum SettingId;
using Word = ListRule::Word;

// --- writing rows ---

constexpr ListText Table(const TextTable& table) { return {ListText::Kind::Table, table.Id()}; }
constexpr ListText Column(const TextColumnTable& table, int nColumn) {
  return {ListText::Kind::Table, table.Id(nColumn)};
}
constexpr ListText Literal(const char* text) { return {ListText::Kind::Literal, TextId::Empty, text}; }
constexpr ListText kEnabledText{ListText::Kind::Enabled};
constexpr ListText kDisabledText{ListText::Kind::Disabled};
constexpr ListText kDisableText{ListText::Kind::Disable};

constexpr ListRule Rule(Word word, int nSign = 1, int nOffset = 0) {
  return {word, nSign, nOffset, TextId::Empty, 0, {}, {}};
}
constexpr ListRule kOn = Rule(Word::EnabledIfSet);
constexpr ListRule kOff = Rule(Word::DisabledIfSet);
constexpr ListRule kOffIfOne = Rule(Word::DisabledIfOne);
// The number nSign x X + nOffset.
constexpr ListRule Number(int nSign, int nOffset) { return Rule(Word::Number, nSign, nOffset); }
// Entry X + nOffset of the first nEntries texts of table, else otherwise.
constexpr ListRule Entry(const TextColumnTable& table, int nEntries, int nOffset, ListText otherwise = {}) {
  return {Word::Entry, 1, nOffset, table.Id(0), nEntries, {}, otherwise};
}
constexpr ListRule Options(std::span<const ListOption> options, ListText otherwise) {
  return {Word::Options, 1, 0, TextId::Empty, 0, options, otherwise};
}

// A row of a grid setting, written by rule.
constexpr ListRow Row(SettingId setting, ListRule rule) { return {setting, TextId::Empty, {}, rule}; }

// The rows of several items (rows or lists of rows), one after the other.
template <typename T>
constexpr std::size_t kRowsIn = 1;
template <std::size_t N>
constexpr std::size_t kRowsIn<std::array<ListRow, N>> = N;

template <typename... Items>
constexpr auto Rows(const Items&... items) {
  std::array<ListRow, (kRowsIn<Items> + ...)> rows{};
  std::size_t at = 0;
  auto append = [&](const auto& item) {
    if constexpr (std::is_same_v<std::decay_t<decltype(item)>, ListRow>) {
      rows[at++] = item;
    } else {
      for (const ListRow& row : item) rows[at++] = row;
    }
  };
  (append(items), ...);
  return rows;
}

// Rows first..last of a list.
template <std::size_t First, std::size_t Last, std::size_t N>
constexpr auto Slice(const std::array<ListRow, N>& rows) {
  static_assert(First <= Last && Last < N);
  std::array<ListRow, Last - First + 1> slice{};
  std::copy(rows.begin() + First, rows.begin() + Last + 1, slice.begin());
  return slice;
}

// --- value words shared by many rows ---

// "Disabled", "Low", "Medium", else "High".
constexpr ListOption kSmartVolumeOptions[] = {
    {0, kDisabledText}, {1, Column(g_strLowMediumHigh, 0)}, {2, Column(g_strLowMediumHigh, 1)}};
constexpr ListRule kSmartVolumeRule = Options(kSmartVolumeOptions, Column(g_strLowMediumHigh, 2));
// The voice-prompt languages 0 to 10, else the first.
constexpr ListRule kLanguageRule = Entry(g_strVoicePromptLanguages, 11, 0, Column(g_strVoicePromptLanguages, 0));
// "Level 1" to "Level 10" for 1 to 10.
constexpr ListRule kLevelRule = Entry(g_strLevels, 10, -1);
constexpr ListOption kEqualizerOptions[] = {{1, Table(g_strEqBalance)},
                                            {2, Table(g_strEqBassBoost)},
                                            {3, Table(g_strEqMidBoost)},
                                            {4, Table(g_strEqTrebleBoost)}};
constexpr ListRule kEqualizerRule = Options(kEqualizerOptions, Table(g_strEqOff));
constexpr ListOption kSourcePriorityOptions[] = {{0, Table(g_strIntercom)}};

// --- configuration word 2 and whole words (0x4210 and the 0x43xx family) ---

constexpr ListRow kVoxPhoneW2 = Row(VoxPhoneWord2, kOn);
constexpr ListRow kSidetoneW2 = Row(SidetoneWord2, kOn);
constexpr ListRow kConcurrentW2 = Row(ConcurrentAudioWord2, kOn);
// The backdrop sensitivity 10 to 1 stored as 1 to 10.
constexpr ListRow kBackdropSensitivityW0 = Row(BackdropSensitivityWord0, Number(-1, 11));
constexpr ListRow kNavigationW2 = Row(NavigationAppWord2, kOn);
constexpr ListRow kBackdropVolumeW2 = Row(BackdropVolumeWord2, kOn);
constexpr ListRow kAudioBoostW2 = Row(AudioBoostWord2, kOn);
constexpr ListRow kSmartVolumeW2 = Row(SmartVolumeWord2, kSmartVolumeRule);
constexpr ListOption kMotionOptions[] = {{1, kDisableText}, {2, Column(g_strLowMediumHigh, 0)}};
constexpr ListRow kMotionW3 = Row(MotionSensorWord3, Options(kMotionOptions, Column(g_strLowMediumHigh, 2)));
constexpr ListRow kHdIntercomW2 = Row(HdIntercomWord2, kOn);
constexpr ListRow kEightWayW2 = Row(EightWayWord2, kOn);
constexpr ListRow kVoicePromptW2 = Row(VoicePromptWord2, kOn);
constexpr ListRow kStationGuideW2 = Row(StationGuideWord2, kOn);
constexpr ListRow kNoiseShieldW2 = Row(NoiseShieldWord2, kOn);
constexpr ListRow kVoiceCommandW2 = Row(VoiceCommandWord2, kOn);
constexpr ListRow kWhiteLedW4 = Row(WhiteLedWord4, kOn);

// --- members of the profile, and words 1 and the VOX and volume words ---

constexpr ListRow kAudioBoost = Row(AudioBoostField, kOffIfOne);
constexpr ListRow kVoxPhone = Row(VoxPhoneField, kOn);
constexpr ListRow kVoxIntercom = Row(VoxIntercomField, kOn);
constexpr ListRow kMixing = Row(ConcurrentAudioField, kOn);
constexpr ListRow kSourcePriority = Row(SourcePriorityField, Options(kSourcePriorityOptions, Table(g_strMusic)));
constexpr ListRow kHdVoice = Row(HdVoiceField, kOn);
constexpr ListRow kHdIntercom = Row(HdIntercomField, kOn);
constexpr ListRow kVoicePrompt = Row(VoicePromptField, kOffIfOne);
constexpr ListRow kStationGuide = Row(StationGuideField, kOn);
constexpr ListRow kSidetone = Row(SidetoneField, kOn);
constexpr ListRow kNoiseShield = Row(NoiseShieldField, kOffIfOne);
constexpr ListRow kA2dp = Row(HighQualityA2dpField, kOn);
constexpr ListRow kVoxLevel = Row(VoxSensitivityLevel, kLevelRule);
constexpr ListRow kSmartVolume = Row(SmartVolumeLevel, kSmartVolumeRule);
constexpr ListRow kUnitLanguage = Row(UnitLanguageWord1, kLanguageRule);
constexpr ListRow kHeadsetLanguage = Row(HeadsetLanguageWord1, kLanguageRule);
constexpr ListRow kEqualizer = Row(EqualizerWord1, kEqualizerRule);
constexpr ListRow kHdSpeaker = Row(HdSpeakerWord1Bit9, kOn);
constexpr ListRow kAutoRecording = Row(AutoRecordingField, kOffIfOne);

constexpr auto kBoostVox = Rows(kAudioBoost, kVoxPhone, kVoxIntercom);
constexpr auto kMixingGroup = Rows(kMixing, kSourcePriority, kHdVoice, kHdIntercom);
constexpr auto kGuideSidetoneShield = Rows(kStationGuide, kSidetone, kNoiseShield);
constexpr auto kA2dpSidetoneShield = Rows(kA2dp, kSidetone, kNoiseShield);

// --- the camera words (0x5510) ---

constexpr ListOption kPhotoOptions[] = {{0, Table(g_strPhotoSingleShot)}};
constexpr ListOption kVideoModeTwoOptions[] = {{0, Table(g_strSettingVideoMode)}};
constexpr ListOption kVideoModeOptions[] = {{0, Table(g_strSettingVideoMode)}, {1, Table(g_strSettingTimelapseMode)}};
constexpr ListOption kResolutionOptions[] = {{0, Table(g_strVideo1080p30)}, {1, Table(g_strVideo720p60)}};
constexpr ListOption kTimelapseOptions[] = {{0, Table(g_strOneSecond)}};
constexpr ListOption kMinuteOptions[] = {{0, Table(g_strOneMinute)}, {1, Table(g_strThreeMinutes)}};
constexpr ListOption kGainOptions[] = {{0, Column(g_strLowMediumHigh, 0)}, {1, Column(g_strLowMediumHigh, 1)}};

constexpr ListRow kPhotoMode = Row(PhotoModeCamera, Options(kPhotoOptions, Table(g_strPhotoBurstShot)));
constexpr ListRow kVideoModeTwo =
    Row(VideoModeTwoCamera, Options(kVideoModeTwoOptions, Table(g_strSettingTimelapseMode)));
constexpr ListRow kVideoMode = Row(VideoModeCamera, Options(kVideoModeOptions, Table(g_strSettingLoopRecordingMode)));
constexpr ListRow kResolution = Row(VideoResolutionCamera, Options(kResolutionOptions, Table(g_strVideo720p30)));
constexpr ListRow kTimelapse = Row(TimelapseIntervalCamera, Options(kTimelapseOptions, Table(g_strTenSeconds)));
constexpr ListRow kTagging = Row(TaggingIntervalCamera, Options(kMinuteOptions, Table(g_strFiveMinutes)));
constexpr ListRow kLoopInterval = Row(LoopIntervalCamera, Options(kMinuteOptions, Table(g_strFiveMinutes)));
constexpr ListRow kMicGain = Row(VideoMicGainCamera, Options(kGainOptions, Column(g_strLowMediumHigh, 2)));
constexpr auto kRecording =
    Rows(Row(DateCaptionCamera, kOn), Row(SoundRecordingCamera, kOn), Row(RecordMusicCamera, kOn),
         Row(RecordFmRadioCamera, kOn), Row(RecordIntercomCamera, kOn), Row(RecordPhoneCamera, kOn),
         Row(CameraSleepCamera, kOn));
constexpr auto kCameraModes =
    Rows(kPhotoMode, kVideoMode, kResolution, kTimelapse, kTagging, kLoopInterval, kMicGain, kRecording);

// --- the channel units 0x3500 to 0x3570 ---

// The channel as stored, 1 to 9 (the settings grid's "Channel 1" is 1).
constexpr ListRow kChannel = Row(ChannelWord0, Number(1, 0));
constexpr ListOption kVolumeOptions[] = {
    {8, Literal("1")}, {9, Literal("2")}, {10, Literal("3")}, {11, Literal("4")}, {12, Literal("5")}};
constexpr ListRow kVolume = Row(VolumeWord1, Options(kVolumeOptions, Literal("3")));

// ===========================================================================
// Row sets

// --- model 0x4210, by the archived firmware ---

constexpr auto k4210Early = Rows(kVoxPhoneW2, kSidetoneW2, kConcurrentW2, kBackdropSensitivityW0);
constexpr auto k4210Motion =
    Rows(kVoxPhoneW2, kSidetoneW2, kMotionW3, kConcurrentW2, kBackdropSensitivityW0, kNavigationW2);
constexpr auto k4210Intercom = Rows(kVoxPhoneW2, kHdIntercomW2, kEightWayW2, kVoicePromptW2);
constexpr auto k4210Eleven = Rows(kConcurrentW2, kBackdropSensitivityW0, kNavigationW2, kAudioBoostW2, kMotionW3,
                                  k4210Intercom, kSidetoneW2, kNoiseShieldW2);
constexpr auto k4210Thirteen = Rows(kConcurrentW2, kBackdropSensitivityW0, kNavigationW2, kAudioBoostW2, kSmartVolumeW2,
                                    kMotionW3, k4210Intercom, kStationGuideW2, kSidetoneW2, kNoiseShieldW2);

constexpr ListRowSet k4210[] = {
    {{ArchivedBelow(1, 1)}, k4210Early},
    {{ArchivedBelow(1, 2)}, k4210Motion},
    {{ArchivedBelow(1, 5)}, k4210Eleven},
    {{}, k4210Thirteen},
};

// --- models 0x4310 to 0x4610, 0x2030, 0x4410 and 0x4430 ---

constexpr auto k4310Head =
    Rows(kConcurrentW2, kBackdropSensitivityW0, kBackdropVolumeW2, kAudioBoostW2, kSmartVolumeW2);
constexpr auto k4310Tail =
    Rows(kHdIntercomW2, kEightWayW2, kVoicePromptW2, kStationGuideW2, kSidetoneW2, kNoiseShieldW2, kVoiceCommandW2);
constexpr auto k4310Rows = Rows(k4310Head, kVoxPhoneW2, k4310Tail);
constexpr auto k4610Rows = Rows(k4310Rows, kWhiteLedW4);
constexpr auto k4410Rows = Rows(k4310Head, k4310Tail);

constexpr ListRowSet k4310[] = {{{}, k4310Rows}};
constexpr ListRowSet k4610[] = {{{}, k4610Rows}};
constexpr ListRowSet k4410[] = {{{}, k4410Rows}};

// --- models 0x5424 to 0x5434, 0x5426 and 0x3300 ---

constexpr auto k5426Head = Rows(kBoostVox, kMixingGroup, kVoxLevel, kSmartVolume, kVoicePrompt);
constexpr auto k5426Variant4 = Rows(k5426Head, kSidetone, kNoiseShield);
constexpr auto k5426Guide = Rows(k5426Head, kGuideSidetoneShield);
constexpr auto k5424Variant4 = Rows(kUnitLanguage, k5426Variant4);
constexpr auto k5424Guide = Rows(kUnitLanguage, k5426Guide);
constexpr auto k3300Rows =
    Rows(kUnitLanguage, kEqualizer, kVoxPhone, kVoxIntercom, kMixingGroup, kVoicePrompt, kSidetone, kNoiseShield);

constexpr ListRowSet k5424[] = {{{kVariant4}, k5424Variant4}, {{kVariantNot4}, k5424Guide}};
constexpr ListRowSet k5426[] = {{{kVariant4}, k5426Variant4}, {{kVariantNot4}, k5426Guide}};
constexpr ListRowSet k3300[] = {{{}, k3300Rows}};

// --- models 0x5520, 0x6112, 0x6114, 0x5534, 0x6310, 0x6340 and 0x3080 ---

constexpr auto k5520Early = Rows(kBoostVox, kVoxLevel, kVoicePrompt, kA2dpSidetoneShield);
constexpr auto k5520Hd = Rows(kBoostVox, kHdIntercom, kVoxLevel, kVoicePrompt, kA2dpSidetoneShield);
// Also the rows of 0x5526 below 2.0 and of 0x5720.
constexpr auto k5520HdGuide = Rows(kBoostVox, kHdIntercom, kVoxLevel, kVoicePrompt, kStationGuide, kA2dpSidetoneShield);
// Also the rows of 0x6112 and of 0x5526 from 2.0.
constexpr auto k5520Mixing = Rows(kBoostVox, kMixingGroup, kVoxLevel, kVoicePrompt, kGuideSidetoneShield);
constexpr auto k6114Rows = Rows(kBoostVox, kVoxLevel, kVoicePrompt, kGuideSidetoneShield);
constexpr auto k5534Head = Rows(kEqualizer, kVoxPhone, kVoxIntercom, kMixingGroup, kHeadsetLanguage, kVoicePrompt);
constexpr auto k5534Variant4 = Rows(k5534Head, kSidetone, kNoiseShield);
constexpr auto k5534Guide = Rows(k5534Head, kGuideSidetoneShield);
constexpr auto k6310Rows = Rows(kUnitLanguage, kVoicePrompt);
constexpr auto k3080Rows = Rows(k6310Rows, kSidetone);

constexpr ListRowSet k5520[] = {
    {{ArchivedBelow(1, 1)}, k5520Early},
    {{ArchivedBelow(1, 3)}, k5520Hd},
    {{ArchivedBelow(2, 0)}, k5520HdGuide},
    {{}, k5520Mixing},
};
constexpr ListRowSet k6112[] = {{{}, k5520Mixing}};
constexpr ListRowSet k6114[] = {{{}, k6114Rows}};
constexpr ListRowSet k5534[] = {{{kVariant4}, k5534Variant4}, {{kVariantNot4}, k5534Guide}};
constexpr ListRowSet k6310[] = {{{}, k6310Rows}};
constexpr ListRowSet k3080[] = {{{}, k3080Rows}};

// --- models 0x3070, 0x6320, 0x6335 and 0x6330 ---

constexpr auto k3070Guide = Rows(kUnitLanguage, kVoicePrompt, kStationGuide, kSidetone);
constexpr auto k6320Rows = Rows(kUnitLanguage, kVoxPhone, kHdVoice, kHdIntercom, kVoicePrompt, kNoiseShield);

constexpr ListRowSet k3070[] = {{{kVariant4}, k3080Rows}, {{kVariantNot4}, k3070Guide}};
constexpr ListRowSet k6320[] = {{{}, k6320Rows}};

// --- models 0x5526, 0x5720 and 0x5610 to 0x5621 ---

constexpr auto k5610Early = Rows(kBoostVox, kVoicePrompt, kA2dpSidetoneShield);
// Also the rows of 0x5530 below 1.4.
constexpr auto k5610Hd = Rows(kBoostVox, kHdIntercom, kVoicePrompt, kA2dpSidetoneShield);
// Also the rows of 0x5580 from 2.0 to below 2.6, of 0x5570 below 1.4 and of
// 0x5530 from 2.0.
constexpr auto k5610Mixing = Rows(kBoostVox, kMixingGroup, kVoicePrompt, kGuideSidetoneShield);

constexpr ListRowSet k5526[] = {{{ArchivedBelow(2, 0)}, k5520HdGuide}, {{}, k5520Mixing}};
constexpr ListRowSet k5720[] = {{{}, k5520HdGuide}};
constexpr ListRowSet k5610[] = {
    {{ArchivedBelow(1, 1)}, k5610Early},
    {{ArchivedBelow(2, 0)}, k5610Hd},
    {{}, k5610Mixing},
};

// --- camera model 0x5510 ---

constexpr auto k5510Early =
    Rows(kBoostVox, kVoicePrompt, kA2dpSidetoneShield, kPhotoMode, kVideoModeTwo, kResolution, kTimelapse, kRecording);
constexpr auto k5510Modes = Rows(kBoostVox, kHdIntercom, kVoicePrompt, kA2dpSidetoneShield, kCameraModes);
constexpr auto k5510Guide =
    Rows(kBoostVox, kHdIntercom, kVoicePrompt, kStationGuide, kA2dpSidetoneShield, kCameraModes);
constexpr auto k5510Mixing = Rows(k5610Mixing, kCameraModes);

constexpr ListRowSet k5510[] = {
    {{ArchivedBelow(2, 0)}, k5510Early},
    {{ArchivedBelow(2, 2)}, k5510Modes},
    {{ArchivedBelow(3, 0)}, k5510Guide},
    {{}, k5510Mixing},
};

// --- camera models 0x5580, 0x5570 and 0x5576 ---

constexpr auto k5580Early = Rows(kBoostVox, kHdIntercom, kVoicePrompt, kStationGuide, kA2dpSidetoneShield);
constexpr auto kSpeakerTail = Rows(kAudioBoost, kHdSpeaker, kEqualizer);
constexpr auto k5570Variant4 =
    Rows(kVoxPhone, kVoxIntercom, kMixingGroup, kVoicePrompt, kSidetone, kNoiseShield, kSpeakerTail);
constexpr auto k5580Speaker =
    Rows(kVoxPhone, kVoxIntercom, kMixingGroup, kVoicePrompt, kGuideSidetoneShield, kSpeakerTail);
constexpr auto k5576Rows = Rows(kAutoRecording, k5610Mixing);

constexpr ListRowSet k5580[] = {
    {{ArchivedBelow(2, 0)}, k5580Early},
    {{ArchivedBelow(2, 6)}, k5610Mixing},
    {{}, k5580Speaker},
};
constexpr ListRowSet k5570[] = {
    {{ArchivedBelow(1, 4)}, k5610Mixing},
    {{kVariant4}, k5570Variant4},
    {{kVariantNot4}, k5580Speaker},
};
constexpr ListRowSet k5576[] = {{{}, k5576Rows}};

// --- models 0x5530, 0x5532 and 0x5550 ---

constexpr auto k5530HdVoice = Rows(kBoostVox, kHdVoice, kHdIntercom, kVoicePrompt, kStationGuide, kA2dpSidetoneShield);
constexpr auto k5530Variant4 = Rows(kBoostVox, kMixingGroup, kVoicePrompt, kSidetone, kNoiseShield);
constexpr auto k5550Hd = Rows(kAudioBoost, kHdIntercom, kVoicePrompt, kStationGuide, kA2dp, kNoiseShield);
constexpr auto k5550Early = Rows(kAudioBoost, kVoicePrompt, kStationGuide, kA2dp, kNoiseShield);
constexpr auto k5550Mixing =
    Rows(kAudioBoost, kMixing, kSourcePriority, kHdVoice, kVoicePrompt, kStationGuide, kNoiseShield);

constexpr ListRowSet k5530[] = {
    {{ArchivedBelow(1, 4)}, k5610Hd}, {{ArchivedBelow(2, 0)}, k5530HdVoice}, {{ArchivedBelow(2, 1)}, k5610Mixing},
    {{kVariant4}, k5530Variant4},     {{kVariantNot4}, k5610Mixing},
};
constexpr ListRowSet k5532[] = {{{}, k5530HdVoice}};
constexpr ListRowSet k5550[] = {
    {{ArchivedBelow(1, 2)}, k5550Hd},
    {{ArchivedBelow(2, 0)}, k5550Early},
    {{}, k5550Mixing},
};

// --- the channel units 0x3560, 0x3570, 0x3500 and 0x3540 ---
// Older firmware of the first three kept no channel in the archive's words.

constexpr auto k3560Rows = Rows(kChannel, kVolume);
constexpr auto k3570Rows = Rows(kChannel);

constexpr ListRowSet k3560[] = {{{ArchivedFrom(1, 1)}, k3560Rows}};
constexpr ListRowSet k3570[] = {{{ArchivedFrom(1, 1)}, k3570Rows}};
constexpr ListRowSet k3500[] = {{{ArchivedFrom(2, 2)}, k3570Rows}};
constexpr ListRowSet k3540[] = {{{}, k3570Rows}};

// ===========================================================================
// The keys, in the order they are tried. The first models show their
// archived settings in the information pairs and have no list.

constexpr ListKey kKeys[] = {
    {"0x4D10 0x4D30 0x4D40 0x4D20 0x4D21 0x4D50 0x5010 0x5060 0x5061 0x5030 0x5080 0x5040 0x5050", {}},
    {"0x6000", {}},
    {"0x4D75", {}},
    {"0x5011", {}},
    {"0x5020 0x5070", {}},
    {"0x4040", {}},
    {"0x2020", {}},
    {"0x6110 0x6111 0x6120 0x6121", {}},
    {"0x4110 0x4111 0x4112 0x4113", {}},
    {"0x4120", {}},
    {"0x6420", {}},
    {"0x6470", {}},
    {"0x6460 0x6480 0x6490", {}},
    {"0x6440", {}},
    {"0x6450", {}},
    {"0x6430", {}},
    {"0x4D05 0x4D35 0x4D55 0x4D15 0x4D45 0x4D65", {}},
    {"0x4D85", {}},
    {"0x4020 0x4021 0x2310 0x2010 0x2011 0x2110 0x2120 0x2210 0x4030 0x4010", {}},
    {"0x5210", {}},
    {"0x4210", k4210},
    {"0x4310 0x4350 0x4330", k4310},
    {"0x4510", k4310},
    {"0x4530", k4310},
    {"0x4610", k4610},
    {"0x2030", k4310},
    {"0x4410 0x4430", k4410},
    {"0x5424 0x5434 0x5430 0x5432 0x5428", k5424},
    {"0x5426", k5426},
    {"0x3300", k3300},
    {"0x5520", k5520},
    {"0x6112", k6112},
    {"0x6114", k6114},
    {"0x5534", k5534},
    {"0x6310 0x6340", k6310},
    {"0x3080", k3080},
    {"0x3070", k3070},
    {"0x6320", k6320},
    {"0x6335", k6320},
    {"0x6330", k6320},
    {"0x5526", k5526},
    {"0x5720", k5720},
    {"0x5610 0x5611 0x5612 0x5620 0x5621", k5610},
    {"0x5510", k5510},
    {"0x5580", k5580},
    {"0x5570", k5570},
    {"0x5576", k5576},
    {"0x5530", k5530},
    {"0x5532", k5532},
    {"0x5550", k5550},
    {"0x3560", k3560},
    {"0x3570", k3570},
    {"0x3500", k3500},
    {"0x3540", k3540},
};

static_assert(device_rules::ListedOnce(kKeys, [](const ListKey& key) { return key.models; }),
              "a model code is named by two keys, or a code is not a model code");

}  // namespace

std::span<const ListKey> BackedUpSettingsKeys() { return kKeys; }
