// The rows of the backed-up settings list, key by key in the order the keys
// are tried. Each key lists its row sets in the order of their tests; the
// first whose conditions hold is written. Rows are in list order. Where a
// row reads a setting as the settings grid does rather than as the list was
// described, the case and its reason are in BackedUpSettingsDecisions.md.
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
// Columns count from 0, so Column(g_strLowMediumHigh, 2) is the third word of that table.
constexpr ListText Column(const TextColumnTable& table, int nColumn) {
  return {ListText::Kind::Table, table.Id(nColumn)};
}
// Keeps the pointer and not the characters, so the text must outlive the catalogue, as a string
// literal does.
constexpr ListText Literal(const char* text) { return {ListText::Kind::Literal, TextId::Empty, text}; }
// This constant and the next two carry no text id. ListText::In fetches their words for the UI
// language when a row is written.
constexpr ListText kEnabledText{ListText::Kind::Enabled};
constexpr ListText kDisabledText{ListText::Kind::Disabled};
constexpr ListText kDisableText{ListText::Kind::Disable};

// The values are given by position, in the order of ListRule's members: word, sign, offset, first
// entry, entry count, options, otherwise. A member added or moved there needs the same change here
// and in Entry and Options below.
constexpr ListRule Rule(Word word, int nSign = 1, int nOffset = 0) {
  return {word, nSign, nOffset, TextId::Empty, 0, {}, {}};
}
// For rows whose stored value is nonzero when the setting is on; kOff is its exact opposite.
constexpr ListRule kOn = Rule(Word::EnabledIfSet);
constexpr ListRule kOff = Rule(Word::DisabledIfSet);
// Agrees with kOff for 0 and 1 and parts from it beyond them: a stored 2 reads Enabled with this
// rule and Disabled with kOff.
constexpr ListRule kOffIfOne = Rule(Word::DisabledIfOne);
// The number nSign x X + nOffset.
constexpr ListRule Number(int nSign, int nOffset) { return Rule(Word::Number, nSign, nOffset); }
// Entry X + nOffset of the first nEntries texts of table, else otherwise.
constexpr ListRule Entry(const TextColumnTable& table, int nEntries, int nOffset, ListText otherwise = {}) {
  // nEntries is the single bound that ListRule::Text checks, so it must not exceed the number of
  // texts in the table. An empty otherwise leaves the value blank outside the range.
  return {Word::Entry, 1, nOffset, table.Id(0), nEntries, {}, otherwise};
}
// Keeps a view of the options and not a copy. The array must therefore have static storage, as the
// named constexpr arrays in this namespace do.
constexpr ListRule Options(std::span<const ListOption> options, ListText otherwise) {
  return {Word::Options, 1, 0, TextId::Empty, 0, options, otherwise};
}

// A row of a grid setting, written by rule.
constexpr ListRow Row(SettingId setting, ListRule rule) { return {setting, TextId::Empty, {}, rule, nullptr, {}}; }
// row, or alternative while the archived profile passes test.
constexpr ListRow Either(ListRow row, const ListRow& alternative, ValueTest test) {
  // Stores the address of the alternative, which must thus be a row at namespace scope and not a
  // temporary. The first row comes in by value, so the constant passed for it stays free of an
  // alternative and can still be used plainly, as kEqualizerWideW3 is in k3134Rows.
  row.pAlternative = &alternative;
  row.altWhen = test;
  return row;
}

// The rows of several items (rows or lists of rows), one after the other.
template <typename T>
constexpr std::size_t kRowsIn = 1;
// Gives the length of a nested list. The general case above counts one row, so an item must be
// either a ListRow or an array of them for the sum in Rows to be right.
template <std::size_t N>
constexpr std::size_t kRowsIn<std::array<ListRow, N>> = N;

// Flattens its arguments into one array, in argument order, with the length worked out at compile
// time. For k5426Guide the head gives 3 + 4 + 3 = 10 rows and the closing group 3, so the result
// holds 13. The rows are copied, so an edit to a shared group reaches each list built from it when
// the program is compiled again.
template <typename... Items>
constexpr auto Rows(const Items&... items) {
  std::array<ListRow, (kRowsIn<Items> + ...)> rows{};
  // Shared by all calls of append. The comma fold runs them from left to right, so each item
  // starts where the one before it ended.
  std::size_t at = 0;
  auto append = [&](const auto& item) {
    // The decay removes the const and the reference of the parameter type. Without it a single row
    // would not compare equal to ListRow and would go to the loop below, which cannot iterate over
    // it.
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
// Serves the smart volume rows of word 1, word 2 and the level setting. Any value other than 0, 1
// and 2 gets the third word, so a stored 3 and a stored 9 read the same.
constexpr ListRule kSmartVolumeRule = Options(kSmartVolumeOptions, Column(g_strLowMediumHigh, 2));
// The voice-prompt languages 0 to 10, else the first.
constexpr ListRule kLanguageRule = Entry(g_strVoicePromptLanguages, 11, 0, Column(g_strVoicePromptLanguages, 0));
// "Level 1" to "Level 10" for 1 to 10.
constexpr ListRule kLevelRule = Entry(g_strLevels, 10, -1);
constexpr ListOption kEqualizerOptions[] = {{1, Table(g_strEqBalance)},
                                            {2, Table(g_strEqBassBoost)},
                                            {3, Table(g_strEqMidBoost)},
                                            {4, Table(g_strEqTrebleBoost)}};
// The options start at 1, so 0 has none. It gets the off text, as does 5 or anything above.
constexpr ListRule kEqualizerRule = Options(kEqualizerOptions, Table(g_strEqOff));
// One option and a fallback make a two-way choice: 0 reads as intercom and every other value as
// music in kSourcePriority.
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
// The value words are those of kSmartVolume and kSmartVolumeW1. The rows differ in their setting
// id, from which the label and the place to read follow.
constexpr ListRow kSmartVolumeW2 = Row(SmartVolumeWord2, kSmartVolumeRule);
// Value 1 has the word "Disable" and 2 the first level word. Every other value, 0 included, gets
// the third level word through the fallback, and the middle word is not used.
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
// Written with 1 as Disabled, like kAudioBoost, kNoiseShield and kAutoRecording. The word 2 rows
// kVoicePromptW2, kAudioBoostW2 and kNoiseShieldW2 use kOn instead. The rule belongs to the place
// a value is stored, so exchanging two such rows means checking the rule as well.
constexpr ListRow kVoicePrompt = Row(VoicePromptField, kOffIfOne);
constexpr ListRow kStationGuide = Row(StationGuideField, kOn);
constexpr ListRow kSidetone = Row(SidetoneField, kOn);
constexpr ListRow kNoiseShield = Row(NoiseShieldField, kOffIfOne);
constexpr ListRow kA2dp = Row(HighQualityA2dpField, kOn);
// Stored 1 to 10 give the ten levels. The rule has no fallback, so 0 or 11 leaves the value blank
// beside its label.
constexpr ListRow kVoxLevel = Row(VoxSensitivityLevel, kLevelRule);
constexpr ListRow kSmartVolume = Row(SmartVolumeLevel, kSmartVolumeRule);
// Stored 0 to 10 pick the language of the same number; 11 and above show the first one.
// kHeadsetLanguage follows the same rule for another setting.
constexpr ListRow kUnitLanguage = Row(UnitLanguageWord1, kLanguageRule);
constexpr ListRow kHeadsetLanguage = Row(HeadsetLanguageWord1, kLanguageRule);
constexpr ListRow kEqualizer = Row(EqualizerWord1, kEqualizerRule);
constexpr ListRow kHdSpeaker = Row(HdSpeakerWord1Bit9, kOn);
constexpr ListRow kAutoRecording = Row(AutoRecordingField, kOffIfOne);

constexpr auto kBoostVox = Rows(kAudioBoost, kVoxPhone, kVoxIntercom);
// Already contains kHdIntercom. A list that uses this group must not name that row again, or it
// would appear twice.
constexpr auto kMixingGroup = Rows(kMixing, kSourcePriority, kHdVoice, kHdIntercom);
constexpr auto kGuideSidetoneShield = Rows(kStationGuide, kSidetone, kNoiseShield);
// Differs from the group above in its first row. Lists that show both settings put kStationGuide
// in front of this group, as k5520HdGuide does.
constexpr auto kA2dpSidetoneShield = Rows(kA2dp, kSidetone, kNoiseShield);

// --- the camera words (0x5510) ---

constexpr ListOption kPhotoOptions[] = {{0, Table(g_strPhotoSingleShot)}};
// Two modes, for archives below 2.0: 0 is video and everything else timelapse. k5510 changes to
// the three-mode row at 2.0, the same version at which ArchiveSlotOf moves GetVideoMode from
// camera word 0 to word 2, so the two bounds belong together.
constexpr ListOption kVideoModeTwoOptions[] = {{0, Table(g_strSettingVideoMode)}};
// Two options and a fallback make three modes: 2 and above read as loop recording.
constexpr ListOption kVideoModeOptions[] = {{0, Table(g_strSettingVideoMode)}, {1, Table(g_strSettingTimelapseMode)}};
constexpr ListOption kResolutionOptions[] = {{0, Table(g_strVideo1080p30)}, {1, Table(g_strVideo720p60)}};
constexpr ListOption kTimelapseOptions[] = {{0, Table(g_strOneSecond)}};
// Shared by the tagging and loop intervals. Both rows add the five-minute text as fallback, so 2
// and anything higher reads as five minutes.
constexpr ListOption kMinuteOptions[] = {{0, Table(g_strOneMinute)}, {1, Table(g_strThreeMinutes)}};
// Counts from 0, whereas kEssSensitivityOptions gives the same three words to 1, 2 and 3.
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
// One group because k5510Early and kCameraModes both end with these seven switches.
constexpr auto kRecording =
    Rows(Row(DateCaptionCamera, kOn), Row(SoundRecordingCamera, kOn), Row(RecordMusicCamera, kOn),
         Row(RecordFmRadioCamera, kOn), Row(RecordIntercomCamera, kOn), Row(RecordPhoneCamera, kOn),
         Row(CameraSleepCamera, kOn));
// Seven rows of its own and the seven of kRecording, 14 in all. It holds the three-mode video row,
// so it does not suit archives below 2.0.
constexpr auto kCameraModes =
    Rows(kPhotoMode, kVideoMode, kResolution, kTimelapse, kTagging, kLoopInterval, kMicGain, kRecording);

// --- the channel units 0x3500 to 0x3570 ---

// The channel as stored, 1 to 9 (the settings grid's "Channel 1" is 1).
constexpr ListRow kChannel = Row(ChannelWord0, Number(1, 0));
// The shown number is the stored one less 7, so 8 shows "1" and 12 shows "5". Because this is a
// list and not Number(1, -7), a stored 0 shows the fallback "3" and not "-7".
constexpr ListOption kVolumeOptions[] = {
    {8, Literal("1")}, {9, Literal("2")}, {10, Literal("3")}, {11, Literal("4")}, {12, Literal("5")}};
constexpr ListRow kVolume = Row(VolumeWord1, Options(kVolumeOptions, Literal("3")));

// --- bits and fields of words 0, 1 and 3 (the 0x31xx to 0x33xx headsets) ---

constexpr ListRow kAudioBoostW0 = Row(AudioBoostWord0, kOff);
constexpr ListRow kVoxPhoneW0 = Row(VoxPhoneWord0, kOn);
constexpr ListRow kVoxIntercomW0 = Row(VoxIntercomWord0, kOn);
constexpr ListRow kHdIntercomW0 = Row(HdIntercomWord0, kOn);
// A set value reads Disabled, as in kAudioBoostW0 and kNoiseShieldW0. The other word 0 rows of
// this block read Enabled when set.
constexpr ListRow kVoicePromptW0 = Row(VoicePromptWord0, kOff);
constexpr ListRow kA2dpW0 = Row(HighQualityA2dpWord0, kOn);
constexpr ListRow kSidetoneW0 = Row(SidetoneWord0, kOn);
constexpr ListRow kNoiseShieldW0 = Row(NoiseShieldWord0, kOff);
constexpr ListRow kStationGuideW0 = Row(StationGuideWord0, kOn);
constexpr ListRow kGuestW0 = Row(GuestModeWord0, kOn);
constexpr ListRow kMixingW1 = Row(IntercomConcurrentAudioWord1, kOn);
constexpr ListRow kBackdropVolumeW1 = Row(BackdropVolumeWord1, kOn);
constexpr ListRow kVoiceCommandW1 = Row(VoiceCommandWord1, kOn);
constexpr ListRow kVoxSensitivityW1 = Row(VoxSensitivityWord1, kLevelRule);
constexpr ListRow kSmartVolumeW1 = Row(SmartVolumeWord1, kSmartVolumeRule);
// Shows the number as stored, while kBackdropSensitivityW0 turns the scale round: a stored 1 shows
// 1 here and 10 there.
constexpr ListRow kBackdropSensitivityW1 = Row(BackdropSensitivityWord1, Number(1, 0));
constexpr ListRow kAdvancedW1 = Row(AdvancedFeaturesWord1, kOn);
// Not interchangeable with kHdSpeaker: the two name different grid settings, and the source comes
// with the setting.
constexpr ListRow kHdSpeakerW1 = Row(HdSpeakerWord1Bit13, kOn);
constexpr ListRow kUnitLanguageW3 = Row(UnitLanguageWord3, kLanguageRule);
constexpr ListRow kHeadsetLanguageW3 = Row(HeadsetLanguageWord3, kLanguageRule);
constexpr ListRow kHdSpeakerW3 = Row(HdSpeakerWord3, kOn);
constexpr ListRow kHdVoiceW3 = Row(HdVoiceWord3, kOn);
constexpr ListRow kEqualizerW3 = Row(EqualizerWord3, kEqualizerRule);
constexpr ListRow kEqualizerWideW3 = Row(EqualizerWideWord3, kEqualizerRule);
// Counts from 0, where kEqualizerOptions counts from 1. A stored 1 is the enhanced music preset
// here and balance there, so a list given the wrong equaliser row shows a plausible but false
// preset.
constexpr ListOption kMusicEqualizerOptions[] = {{0, Table(g_strEqMusicBalance)},
                                                 {1, Table(g_strEqMusicEnhanced)},
                                                 {2, Table(g_strEqVoice)},
                                                 {3, Table(g_strEqBassBoost2)},
                                                 {4, Table(g_strEqTrebleBoost2)}};
// The fallback repeats the text of 0, so a value above 4 looks the same as the first preset.
constexpr ListRow kMusicEqualizerW3 =
    Row(EqualizerMusicWideWord3, Options(kMusicEqualizerOptions, Table(g_strEqMusicBalance)));
// The same words for the narrower setting. It is the alternative to kEqualizerW3 in k3112Speakers,
// as kMusicEqualizerW3 is to kEqualizerWideW3.
constexpr ListRow kMusicEqualizerNarrowW3 =
    Row(EqualizerMusicWord3, Options(kMusicEqualizerOptions, Table(g_strEqMusicBalance)));
// The music presets for the first speaker accessory of a headset without
// partner accessories (speaker type below 8), for the second of one with.
constexpr ValueSource kSpeakers3 = Getter(&P::GetSpeakers3);
// The test reads the speakers of the archived profile, while the speaker type in a row set's
// conditions describes the device connected now. Speakers 1 select the music presets here; any
// other value, 9 included, keeps kEqualizerWideW3.
constexpr ListRow kEqualizerBySpeakers = Either(kEqualizerWideW3, kMusicEqualizerW3, Is(kSpeakers3, 1));
constexpr ListRow kEqualizerByPartnerSpeakers = Either(kEqualizerWideW3, kMusicEqualizerW3, Is(kSpeakers3, 9));
// Stored 1 to 9 give the nine channel texts, and 0 or 10 leaves the value blank. kChannel writes
// the bare number instead and so shows a value outside the range too.
constexpr ListRow kChannelSettingW3 = Row(ChannelSettingWord3, Entry(g_strChannels1To9, 9, -1));

// Languages numbered by entries of the voice-prompt list: value n shows
// entry entries[n], any other value the first entry.
template <std::size_t N>
constexpr std::array<ListOption, N> Languages(const std::array<int, N>& entries) {
  std::array<ListOption, N> options{};
  // The position in entries is the stored value and the number found there is the text column. In
  // an array that begins 0, 3, 1 a stored 1 shows column 3 and a stored 2 shows column 1.
  for (std::size_t n = 0; n < N; ++n) options[n] = {static_cast<int>(n), Column(g_strVoicePromptLanguages, entries[n])};
  return options;
}
// The languages of the headsets without Russian (value 6 is Chinese), as the
// language accessors give them for a device without a language pack.
constexpr auto kPackLanguageOptions = Languages(std::array{0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11});
// Up to 5 the value and the column agree. Column 6 is skipped, so a stored 6 shows column 7 and a
// stored 10 shows column 11. A stored 11 has no option and shows the first language.
constexpr ListRule kPackLanguageRule = Options(kPackLanguageOptions, Column(g_strVoicePromptLanguages, 0));
// Model 0x3170 reads its stored Czech and Brazilian Portuguese as 9 and 10;
// an archive of a model that shares its name keeps them as 11 and 12.
constexpr ListOption kAltLanguageOptions[] = {
    {0, Column(g_strVoicePromptLanguages, 0)},   {1, Column(g_strVoicePromptLanguages, 1)},
    {2, Column(g_strVoicePromptLanguages, 2)},   {3, Column(g_strVoicePromptLanguages, 3)},
    {4, Column(g_strVoicePromptLanguages, 4)},   {5, Column(g_strVoicePromptLanguages, 5)},
    {6, Column(g_strVoicePromptLanguages, 6)},   {7, Column(g_strVoicePromptLanguages, 7)},
    {8, Column(g_strVoicePromptLanguages, 8)},   {9, Column(g_strVoicePromptLanguages, 11)},
    {10, Column(g_strVoicePromptLanguages, 12)}, {11, Column(g_strVoicePromptLanguages, 11)},
    {12, Column(g_strVoicePromptLanguages, 12)}};
// Two stored values lead to each of the last two columns: 9 and 11 show column 11, 10 and 12 show
// column 12. Under kLanguageRule the same 9 would show column 9. From 13 on the first language
// stands in.
constexpr ListRow kAltLanguageW3 =
    Row(HeadsetLanguageAltWord3, Options(kAltLanguageOptions, Column(g_strVoicePromptLanguages, 0)));
constexpr ListRow kPackLanguageW3 = Row(UnitLanguagePackWord3, kPackLanguageRule);
constexpr ListRow kPackLanguageW1 = Row(UnitLanguagePackWord1, kPackLanguageRule);
constexpr ListRow kUnitLanguageHighW1 = Row(UnitLanguageHighWord1, kLanguageRule);

// --- whole words and nibbles (the 0x68xx models, 0x6500, 0x6510, 0x5553) ---

constexpr ListRow kHeadsetLanguageWholeW2 = Row(HeadsetLanguageWholeWord2, kLanguageRule);
// A set value reads Enabled, the opposite of kVoicePromptW0, so k6800Rows and k6510Rows show the
// prompt by different rules.
constexpr ListRow kVoicePromptBit1W0 = Row(VoicePromptBit1Word0, kOn);
constexpr ListRow kEqualizerNibbleW1 = Row(EqualizerNibbleWord1, kEqualizerRule);
constexpr ListRow kBackdropVolumeW0 = Row(BackdropVolumeWord0, kOn);
// The level of the nibble: 0 is "Level 1".
constexpr ListRow kVoxSensitivityNibbleW1 = Row(VoxSensitivityNibbleWord1, Entry(g_strLevels, 10, 0));
// Adds one to what is stored: 0 shows 1 and 9 shows 10. The other two backdrop sensitivity rows of
// word 1 show the number unchanged.
constexpr ListRow kBackdropSensitivityNibbleW1 = Row(BackdropSensitivityNibbleWord1, Number(1, 1));
constexpr ListRow kEqualizerBits4W1 = Row(EqualizerBits4Word1, kEqualizerRule);
constexpr ListRow kHdVoiceW0 = Row(HdVoiceWord0, kOn);
// Here 1 is the first level, while kVoxSensitivityNibbleW1 starts at 0. The same stored 3
// therefore reads as the third level here and the fourth there.
constexpr ListRow kVoxSensitivityBits7W1 = Row(VoxSensitivityBits7Word1, kLevelRule);
constexpr ListRow kBackdropVolumeBit10W1 = Row(BackdropVolumeBit10Word1, kOn);
constexpr ListRow kBackdropSensitivityBits11W1 = Row(BackdropSensitivityBits11Word1, Number(1, 0));

// --- members of the later headsets ---

constexpr ListRow kRoutePrompt = Row(RoutePromptField, kOn);
constexpr ListRow kAutoOffW1 = Row(AutoOffWord1, kOn);
constexpr ListRow kBackdropAudio = Row(BackdropAudioField, kOn);
constexpr ListRow kMixingNoMark = Row(ConcurrentAudioNoMarkField, kOn);
constexpr ListRow kAutoOnOff = Row(AutoOnOffField, kOn);
// Three words for 1, 2 and 3. With no fallback, a stored 0 or 4 leaves the value blank. Lists use
// this row in place of the ten-step kVoxLevel, not beside it.
constexpr ListRow kVoxLowHigh = Row(VoxSensitivityLowHigh, Entry(g_strLowMediumHigh, 3, -1));
constexpr ListOption kEssConfigurationOptions[] = {{0, Table(g_strEssLight)},
                                                   {1, Table(g_strEssHeadlight)},
                                                   {2, Table(g_strEssFlashingLight)},
                                                   {3, Table(g_strEssDisabled)}};
// Starts at 1. A stored 0, or 4 and above, gets the middle word from the fallback in kEss and not
// the lowest one.
constexpr ListOption kEssSensitivityOptions[] = {
    {1, Column(g_strLowMediumHigh, 0)}, {2, Column(g_strLowMediumHigh, 1)}, {3, Column(g_strLowMediumHigh, 2)}};
constexpr auto kEss = Rows(Row(EssConfigurationWord2, Options(kEssConfigurationOptions, Table(g_strEssLight))),
                           Row(EssSensitivityWord2, Options(kEssSensitivityOptions, Column(g_strLowMediumHigh, 1))));

// ===========================================================================
// Row sets

// --- model 0x4210, by the archived firmware ---

constexpr auto k4210Early = Rows(kVoxPhoneW2, kSidetoneW2, kConcurrentW2, kBackdropSensitivityW0);
// Keeps the four rows of k4210Early in their order, but the motion sensor goes in third and
// navigation at the end. The insertion in the middle is why the list is written out and not built
// from the earlier one.
constexpr auto k4210Motion =
    Rows(kVoxPhoneW2, kSidetoneW2, kMotionW3, kConcurrentW2, kBackdropSensitivityW0, kNavigationW2);
constexpr auto k4210Intercom = Rows(kVoxPhoneW2, kHdIntercomW2, kEightWayW2, kVoicePromptW2);
// Eleven rows: five, the four of k4210Intercom, and two. The order is not that of the two earlier
// lists, which begin with the VOX phone row.
constexpr auto k4210Eleven = Rows(kConcurrentW2, kBackdropSensitivityW0, kNavigationW2, kAudioBoostW2, kMotionW3,
                                  k4210Intercom, kSidetoneW2, kNoiseShieldW2);
// The eleven rows above with two insertions: smart volume after audio boost, and the station guide
// before sidetone.
constexpr auto k4210Thirteen = Rows(kConcurrentW2, kBackdropSensitivityW0, kNavigationW2, kAudioBoostW2, kSmartVolumeW2,
                                    kMotionW3, k4210Intercom, kStationGuideW2, kSidetoneW2, kNoiseShieldW2);

// The bounds are upper bounds only, so they must rise from set to set: an archived 1.0 passes all
// three tests and has to meet 1.1 first. It gets k4210Early, 1.1 gets k4210Motion, 1.2 to below
// 1.5 get k4210Eleven, and anything from 1.5 gets k4210Thirteen.
constexpr ListRowSet k4210[] = {
    {{ArchivedBelow(1, 1)}, k4210Early},
    {{ArchivedBelow(1, 2)}, k4210Motion},
    {{ArchivedBelow(1, 5)}, k4210Eleven},
    {{}, k4210Thirteen},
};

// --- models 0x4310 to 0x4610, 0x2030, 0x4410 and 0x4430 ---

constexpr auto k4310Head =
    Rows(kConcurrentW2, kBackdropSensitivityW0, kBackdropVolumeW2, kAudioBoostW2, kSmartVolumeW2);
// Head and tail are separate because kVoxPhoneW2 goes between them in k4310Rows and is absent from
// k4410Rows: 5 + 1 + 7 = 13 rows against 12.
constexpr auto k4310Tail =
    Rows(kHdIntercomW2, kEightWayW2, kVoicePromptW2, kStationGuideW2, kSidetoneW2, kNoiseShieldW2, kVoiceCommandW2);
constexpr auto k4310Rows = Rows(k4310Head, kVoxPhoneW2, k4310Tail);
// Adds the one row that reads configuration word 4 after all the others.
constexpr auto k4610Rows = Rows(k4310Rows, kWhiteLedW4);
constexpr auto k4410Rows = Rows(k4310Head, k4310Tail);

// A single set with empty conditions holds for each archive and device, so the list depends on the
// model alone.
constexpr ListRowSet k4310[] = {{{}, k4310Rows}};
constexpr ListRowSet k4610[] = {{{}, k4610Rows}};
constexpr ListRowSet k4410[] = {{{}, k4410Rows}};

// --- models 0x5424 to 0x5434, 0x5426 and 0x3300 ---

constexpr auto k5426Head = Rows(kBoostVox, kMixingGroup, kVoxLevel, kSmartVolume, kVoicePrompt);
// The same as k5426Guide less the station guide, which is what variant 4 takes away here and in
// the other variant pairs built on kGuideSidetoneShield.
constexpr auto k5426Variant4 = Rows(k5426Head, kSidetone, kNoiseShield);
constexpr auto k5426Guide = Rows(k5426Head, kGuideSidetoneShield);
constexpr auto k5424Variant4 = Rows(kUnitLanguage, k5426Variant4);
constexpr auto k5424Guide = Rows(kUnitLanguage, k5426Guide);
constexpr auto k3300Rows =
    Rows(kUnitLanguage, kEqualizer, kVoxPhone, kVoxIntercom, kMixingGroup, kVoicePrompt, kSidetone, kNoiseShield);

// The two conditions are exact opposites. One set always holds, and their order has no effect.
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

// An archived 1.0 gets the shortest list, 1.1 and 1.2 add HD intercom, and 1.3 to below 2.0 add
// the station guide. From 2.0 kMixingGroup takes the place of the single HD intercom row, which it
// contains, and the A2DP row goes.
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
// Names HD voice and HD intercom singly because kMixingGroup would also bring in the mixing and
// source priority rows.
constexpr auto k6320Rows = Rows(kUnitLanguage, kVoxPhone, kHdVoice, kHdIntercom, kVoicePrompt, kNoiseShield);

// Variant 4 borrows the rows of 0x3080, so a change to k3080Rows reaches this model as well.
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
// An archived 1.0 has no HD intercom row, 1.1 to below 2.0 add it, and from 2.0 it comes inside
// kMixingGroup.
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
// Eleven rows of k5610Mixing and then the 14 camera rows, 25 in all.
constexpr auto k5510Mixing = Rows(k5610Mixing, kCameraModes);

constexpr ListRowSet k5510[] = {
    {{ArchivedBelow(2, 0)}, k5510Early},
    {{ArchivedBelow(2, 2)}, k5510Modes},
    {{ArchivedBelow(3, 0)}, k5510Guide},
    {{}, k5510Mixing},
};

// --- camera models 0x5580, 0x5570 and 0x5576 ---

constexpr auto k5580Early = Rows(kBoostVox, kHdIntercom, kVoicePrompt, kStationGuide, kA2dpSidetoneShield);
// Carries kAudioBoost to the end of the list. The lists that close with it therefore begin with
// kVoxPhone and kVoxIntercom and not with kBoostVox, which would show audio boost a second time.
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
// The firmware test stands first, so an archive below 1.4 gets k5610Mixing whatever the variant.
// The variant pair divides all later versions between them.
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
// Names three of the four rows of kMixingGroup singly, because this list has no HD intercom row.
constexpr auto k5550Mixing =
    Rows(kAudioBoost, kMixing, kSourcePriority, kHdVoice, kVoicePrompt, kStationGuide, kNoiseShield);

// k5610Mixing stands here twice: for an archived 2.0 with any variant, and from 2.1 for every
// variant but 4. Without the third set an archived 2.0 would lose its station guide row under
// variant 4.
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

// No set follows for older archives. At 1.0 nothing holds, and MakeBackedUpSettingsList returns
// without rows and with the visibility untouched.
constexpr ListRowSet k3560[] = {{{ArchivedFrom(1, 1)}, k3560Rows}};
constexpr ListRowSet k3570[] = {{{ArchivedFrom(1, 1)}, k3570Rows}};
constexpr ListRowSet k3500[] = {{{ArchivedFrom(2, 2)}, k3570Rows}};
constexpr ListRowSet k3540[] = {{{}, k3570Rows}};

// --- models 0x3110, 0x3146, 0x3140 and 0x3112 ---

constexpr auto kPromptToShieldW0 = Rows(kVoicePromptW0, kA2dpW0, kSidetoneW0, kNoiseShieldW0);
// Apart from kLevelsCommand so that the lists with kCoreW0 can use these four rows without the
// voice command.
constexpr auto kVolumeTailW1 = Rows(kVoxSensitivityW1, kSmartVolumeW1, kBackdropVolumeW1, kBackdropSensitivityW1);
constexpr auto kLevelsCommand = Rows(kVolumeTailW1, kVoiceCommandW1);
// Also the rows of 0x3114 below 1.1.
constexpr auto kBase15 = Rows(kAudioBoostW0, kVoxPhoneW0, kVoxIntercomW0, kHdIntercomW0, kPromptToShieldW0,
                              kStationGuideW0, kGuestW0, kLevelsCommand);
// Also the rows of 0x3114 from 1.1 to below 3.0 and of 0x3127.
constexpr auto kBase16 = Rows(kAudioBoostW0, kVoxPhoneW0, kVoxIntercomW0, kMixingW1, kHdIntercomW0, kPromptToShieldW0,
                              kStationGuideW0, kGuestW0, kLevelsCommand);
// Also the rows of 0x3114 from 3.0.
constexpr auto kBase15NoGuest = Rows(kAudioBoostW0, kVoxPhoneW0, kVoxIntercomW0, kMixingW1, kHdIntercomW0,
                                     kPromptToShieldW0, kStationGuideW0, kLevelsCommand);
// The number in these names is the count of rows: the language row and the 16 of kBase16 make 17.
// kLanguageBase16 puts the same row before the 15 of kBase15NoGuest. Adding a row to a shared
// group makes the names untrue.
constexpr auto kLanguageBase17 = Rows(kUnitLanguageW3, kBase16);
constexpr auto kLanguageBase16 = Rows(kUnitLanguageW3, kBase15NoGuest);
// Leaves out audio boost, which the lists using it take from the end, through kSpeakerTailW3 or by
// name.
constexpr auto kMixedIntercomW0 = Rows(kVoxPhoneW0, kVoxIntercomW0, kMixingW1, kHdIntercomW0, kPromptToShieldW0);
constexpr auto kSpeakerTailW3 = Rows(kAudioBoostW0, kHdSpeakerW3, kEqualizerW3);
constexpr auto k3112Speaker = Rows(kMixedIntercomW0, kLevelsCommand, kSpeakerTailW3);
constexpr auto k3112SpeakerGuide = Rows(kMixedIntercomW0, kStationGuideW0, kLevelsCommand, kSpeakerTailW3);
// From 3.3 model 0x3112 names the presets by the speakers of word 3.
constexpr auto k3112Speakers = Rows(kMixedIntercomW0, kStationGuideW0, kLevelsCommand, kAudioBoostW0, kHdSpeakerW3,
                                    Either(kEqualizerW3, kMusicEqualizerNarrowW3, Is(Getter(&P::GetSpeakers), 1)));

constexpr auto k3110Variant4 = Rows(kUnitLanguageW3, k3112Speaker);
constexpr auto k3146Rows = Rows(kUnitLanguageW3, k3112SpeakerGuide);

// An archived 1.0 gets kBase15, and 1.1 to below 2.1 add concurrent audio. From 2.1 the language
// row comes first, and 3.0 drops the guest row. From 3.1 the speaker rows close the list and the
// variant decides about the station guide.
constexpr ListRowSet k3110[] = {
    {{ArchivedBelow(1, 1)}, kBase15},
    {{ArchivedBelow(2, 1)}, kBase16},
    {{ArchivedBelow(3, 0)}, kLanguageBase17},
    {{ArchivedBelow(3, 1)}, kLanguageBase16},
    {{kVariant4}, k3110Variant4},
    {{kVariantNot4}, k3146Rows},
};
constexpr ListRowSet k3146[] = {{{}, k3146Rows}};
constexpr ListRowSet k3140[] = {{{}, kLanguageBase16}};
constexpr ListRowSet k3112[] = {
    {{ArchivedBelow(1, 1)}, kBase15},
    {{ArchivedBelow(3, 0)}, kBase16},
    {{ArchivedBelow(3, 1)}, kBase15NoGuest},
    {{ArchivedBelow(3, 3)}, k3112SpeakerGuide},
    {{}, k3112Speakers},
};

// --- models 0x3114, 0x3128, 0x3124, 0x3126, 0x3152, 0x3144, 0x3127 and 0x3150 ---

constexpr ListRowSet k3114[] = {
    {{ArchivedBelow(1, 1)}, kBase15},
    {{ArchivedBelow(3, 0)}, kBase16},
    {{}, kBase15NoGuest},
};
constexpr auto k3128Variant4 = Rows(kChannelSettingW3, kVoicePromptW0, kSidetoneW0, kNoiseShieldW0);
// The station guide goes last here, so the variant 4 list can simply be extended.
constexpr auto k3128Guide = Rows(k3128Variant4, kStationGuideW0);
constexpr auto k3124Variant4 = Rows(kUnitLanguageW3, kVoicePromptW0, kSidetoneW0, kVoiceCommandW1);
// Written out in full because the station guide stands before the voice command, where extending
// k3124Variant4 could not put it.
constexpr auto k3124Guide = Rows(kUnitLanguageW3, kVoicePromptW0, kSidetoneW0, kStationGuideW0, kVoiceCommandW1);
constexpr auto k3150Rows = Rows(kUnitLanguageHighW1, kVoicePromptW0, kStationGuideW0);

constexpr ListRowSet k3128[] = {{{kVariantNot4}, k3128Guide}, {{kVariant4}, k3128Variant4}};
constexpr ListRowSet k3124[] = {{{kVariantNot4}, k3124Guide}, {{kVariant4}, k3124Variant4}};
constexpr ListRowSet k3152[] = {{{}, k3124Variant4}};
constexpr ListRowSet k3127[] = {{{}, kBase16}};
constexpr ListRowSet k3150[] = {{{}, k3150Rows}};

// --- models 0x3340, 0x3341, 0x3400, the 0x5590 and 0x3052 keys, 0x6038 ---

constexpr auto kMembersOf3340 = Rows(kVoxPhone, kVoxIntercom, kMixingGroup);
constexpr auto k3340Rows =
    Rows(kHdSpeakerW1, kEqualizer, kMembersOf3340, kPackLanguageW1, kVoicePrompt, Row(AdvancedFeaturesWord1, kOn));
constexpr auto k3400Rows = Rows(kMembersOf3340, kHeadsetLanguage, kVoicePrompt, Row(AdvancedFeaturesWord1, kOn));
constexpr auto k5590Variant4 = Rows(kEqualizer, kMembersOf3340, kHeadsetLanguage, kVoicePrompt);
// Extends the variant 4 rows, so a row added there shows for both variants.
constexpr auto k5590Guide = Rows(k5590Variant4, kStationGuide);
// Model 0x5552 keeps its language in word 2 in its second layout.
constexpr auto k5552Guide =
    Rows(kEqualizer, kMembersOf3340, Row(HeadsetLanguageWord2, kLanguageRule), kVoicePrompt, kStationGuide);
// Models 0x6038 and 0x6039 keep their language in bits 4-7 of word 1, one
// of eight; the settings grid offers no other.
constexpr auto kEightLanguageOptions = Languages(std::array{0, 3, 1, 4, 2, 5, 16, 22});
// The empty fallback leaves a stored 8 or above blank, where the other language rules show the
// first language. Within the range the value is a position: 1 shows column 3, 2 shows column 1 and
// 7 shows column 22.
constexpr ListRow kEightLanguagesW1 = Row(HeadsetLanguageNibbleWord1, Options(kEightLanguageOptions, {}));
constexpr auto k6038Rows = Rows(kAudioBoost, kRoutePrompt, kAutoOffW1, kEightLanguagesW1, kVoicePrompt);

// One set without rows is not the same as a key without sets. With this one
// MakeBackedUpSettingsList gets past its early return, so other tabs hide the list, while the
// device settings tab returns no rows and keeps the visibility.
constexpr ListRowSet kNoRows[] = {{{}, {}}};
constexpr ListRowSet k3340[] = {{{}, k3340Rows}};
constexpr ListRowSet k3400[] = {{{}, k3400Rows}};
constexpr ListRowSet k5590[] = {{{kVariant4}, k5590Variant4}, {{kVariantNot4}, k5590Guide}};
// The variant decides more than the station guide here: with variant 4 the language comes from
// HeadsetLanguageWord1, otherwise from HeadsetLanguageWord2.
constexpr ListRowSet k5552[] = {{{kVariant4}, k5590Variant4}, {{kVariantNot4}, k5552Guide}};
constexpr ListRowSet k6038[] = {{{}, k6038Rows}};

// --- the 0x4D16, 0x6801, 0x6800 and 0x6510 keys ---

constexpr ListRow kEdrW0 = {SettingId::kCount, TextId::SettingEdr, Bits(0, 2), kOff};
// kEdrW0 has no grid setting, so its output row carries the id kCount. It is written by kOff: a
// set value reads Disabled, unlike the three rows around it.
constexpr auto k4D16Rows = Rows(kVoxPhoneW0, kEdrW0, kA2dpW0, kSidetoneW0);
constexpr auto k6801Rows = Rows(kHeadsetLanguageWholeW2, kVoicePromptBit1W0);
constexpr auto k6800Rows = Rows(kHeadsetLanguageWholeW2, kEqualizerNibbleW1, kVoxPhoneW0, kVoicePromptBit1W0,
                                kVoxSensitivityNibbleW1, kBackdropVolumeW0, kBackdropSensitivityNibbleW1);
constexpr auto k6510Rows = Rows(kEqualizerBits4W1, kVoxPhoneW0, kHdVoiceW0, kVoicePromptW0, kVoxSensitivityBits7W1,
                                kBackdropVolumeBit10W1, kBackdropSensitivityBits11W1);

constexpr ListRowSet k4D16[] = {{{}, k4D16Rows}};
constexpr ListRowSet k6801[] = {{{}, k6801Rows}};
constexpr ListRowSet k6800[] = {{{}, k6800Rows}};
constexpr ListRowSet k6510[] = {{{}, k6510Rows}};

// --- models 0x3170, the 0x3134, 0x3211, 0x3156 and 0x3148 keys, 0x3320 ---

constexpr auto kCoreW0 = Rows(kVoxPhoneW0, kVoxIntercomW0, kMixingW1, kHdIntercomW0, kHdVoiceW3, kVoicePromptW0,
                              kSidetoneW0, kNoiseShieldW0);
// Five rows. With a language row, an equaliser row and the eight of kCoreW0, the lists that end
// here have 15.
constexpr auto kGuideTailW1 = Rows(kStationGuideW0, kVolumeTailW1);
// The equaliser presets as the settings grid names them: by the speakers
// and the speaker type of the headsets with speaker accessories, fixed for
// the others.
constexpr auto k3134Rows = Rows(kHeadsetLanguageW3, kEqualizerWideW3, kCoreW0, kGuideTailW1);
// This list, the one above and the one below differ in the equaliser row alone. A change to any
// other row should be made in all three to keep them alike.
constexpr auto k3134Speakers = Rows(kHeadsetLanguageW3, kEqualizerBySpeakers, kCoreW0, kGuideTailW1);
constexpr auto k3134PartnerSpeakers = Rows(kHeadsetLanguageW3, kEqualizerByPartnerSpeakers, kCoreW0, kGuideTailW1);
// Models 0x3170 and 0x3217 read their stored Czech and Brazilian Portuguese
// as 9 and 10.
constexpr auto k3170Rows = Rows(kAltLanguageW3, kEqualizerWideW3, kCoreW0, kGuideTailW1);
constexpr auto k3217Speakers = Rows(kAltLanguageW3, kEqualizerBySpeakers, kCoreW0, kGuideTailW1);
constexpr auto k3217PartnerSpeakers = Rows(kAltLanguageW3, kEqualizerByPartnerSpeakers, kCoreW0, kGuideTailW1);
// Ends with kVolumeTailW1 and not kGuideTailW1, so the station guide is missing and 14 rows
// remain.
constexpr auto k3211Speakers = Rows(kHeadsetLanguageW3, kEqualizerBySpeakers, kCoreW0, kVolumeTailW1);
constexpr auto k3211PartnerSpeakers = Rows(kHeadsetLanguageW3, kEqualizerByPartnerSpeakers, kCoreW0, kVolumeTailW1);
constexpr auto k3215Rows = Rows(kHeadsetLanguageW3, kEqualizerWideW3, kCoreW0, kVolumeTailW1);
// Also the rows of 0x3264.
constexpr auto k3156Rows = Rows(kHeadsetLanguageW3, kMusicEqualizerW3, kCoreW0, kGuideTailW1);
constexpr auto k3148Rows = Rows(kUnitLanguageW3, kEqualizerWideW3, kCoreW0, kGuideTailW1);
constexpr auto k3320Rows = Rows(kPackLanguageW3, kEqualizerWideW3, kCoreW0, kGuideTailW1, kAdvancedW1);

constexpr ListRowSet k3170[] = {{{}, k3170Rows}};
// An archive below 1.1 gets the fixed presets whatever the speakers. From 1.1 the connected
// device's speaker type chooses between testing the archived speakers for 1, with types 0 to 7,
// and for 9, with types 8 to 15. A type outside 0 to 15 fits neither set and gives no rows.
constexpr ListRowSet k3134[] = {
    {{ArchivedBelow(1, 1)}, k3134Rows},
    {{SpeakerTypes(0, 7)}, k3134Speakers},
    {{SpeakerTypes(8, 15)}, k3134PartnerSpeakers},
};
constexpr ListRowSet k3212[] = {{{SpeakerTypes(0, 7)}, k3134Speakers}, {{SpeakerTypes(8, 15)}, k3134PartnerSpeakers}};
// Has no test of the speaker type: the archived speakers are compared with 9 in each case.
constexpr ListRowSet k3221[] = {{{}, k3134PartnerSpeakers}};
constexpr ListRowSet k3217[] = {{{SpeakerTypes(0, 7)}, k3217Speakers}, {{SpeakerTypes(8, 15)}, k3217PartnerSpeakers}};
constexpr ListRowSet k3162[] = {{{}, k3134Rows}};
constexpr ListRowSet k3211[] = {{{SpeakerTypes(0, 7)}, k3211Speakers}, {{SpeakerTypes(8, 15)}, k3211PartnerSpeakers}};
constexpr ListRowSet k3215[] = {{{}, k3215Rows}};
constexpr ListRowSet k3156[] = {{{}, k3156Rows}};
constexpr ListRowSet k3148[] = {{{}, k3148Rows}};
constexpr ListRowSet k3320[] = {{{}, k3320Rows}};

// --- models 0x3310, 0x3330, 0x3116, 0x3118, 0x3136 and 0x3142 ---

constexpr auto k3310Rows = Rows(kPackLanguageW3, kHdSpeakerW1, kEqualizerWideW3, kCoreW0, kGuideTailW1, kAdvancedW1);
// Single rows and no groups, since A2DP, sidetone and smart volume are absent and
// kPromptToShieldW0 and kVolumeTailW1 would bring them in.
constexpr auto k3118Rows =
    Rows(kUnitLanguageW3, kAudioBoostW0, kVoxPhoneW0, kHdIntercomW0, kVoicePromptW0, kNoiseShieldW0, kStationGuideW0,
         kVoxSensitivityW1, kBackdropVolumeW1, kBackdropSensitivityW1);
// The backdrop volume bit of 0x3142 reads the other way, and its level of
// bits 7-9 of word 1 is the microphone sensitivity.
constexpr auto k3142Rows = Rows(kUnitLanguageW3, kSidetoneW0, kStationGuideW0, Row(BackdropVolumeSetWord1, kOff),
                                Row(MicSensitivityWord1, Number(1, 0)));

constexpr ListRowSet k3310[] = {{{}, k3310Rows}};
// The firmware of the connected device chooses, not the archive's.
constexpr ListRowSet k3116[] = {{{DeviceBelow(2, 0)}, kLanguageBase17}, {{}, kLanguageBase16}};
constexpr ListRowSet k3118[] = {{{}, k3118Rows}};
constexpr ListRowSet k3142[] = {{{}, k3142Rows}};

// --- models 0x5710, 0x5623, 0x5622, 0x5624, 0x5524, 0x5536, 0x5522, 0x6210,
// 0x6400, 0x5910 and 0x5920 ---

constexpr auto k5623Vox = Rows(kBoostVox, kHdIntercom, kVoxLowHigh, kVoicePrompt, kA2dpSidetoneShield);
constexpr auto k5623Mixing = Rows(kBoostVox, kMixingGroup, kVoxLowHigh, kVoicePrompt, kSidetone, kNoiseShield);
// The rows of kBoostVox with smart volume in second place. Use one group or the other in a list,
// because they share three rows.
constexpr auto kBoostVolumeVox = Rows(kAudioBoost, kSmartVolume, kVoxPhone, kVoxIntercom);
constexpr auto k5622Early = Rows(kBoostVolumeVox, kHdIntercom, kVoicePrompt, kA2dp, kNoiseShield);
constexpr auto k5622Vox = Rows(kBoostVolumeVox, kHdIntercom, kVoxLowHigh, kVoicePrompt, kA2dp, kNoiseShield);
constexpr auto k5622Mixing =
    Rows(kBoostVolumeVox, kMixingGroup, kVoxLowHigh, kVoicePrompt, kStationGuide, kNoiseShield);
// Like k5622Mixing without the concurrent audio and station guide rows, so the remaining three of
// kMixingGroup are named one by one.
constexpr auto k5624Mixing =
    Rows(kBoostVolumeVox, kSourcePriority, kHdVoice, kHdIntercom, kVoxLowHigh, kVoicePrompt, kNoiseShield);
constexpr auto k5524Early = Rows(kAudioBoost, kVoicePrompt, kA2dp, kNoiseShield);
constexpr auto k6210Early = Rows(kBoostVox, kHdIntercom, kVoicePrompt, kStationGuide, kA2dp, kNoiseShield);
constexpr auto k6210Mixing = Rows(kBoostVox, kMixingGroup, kVoicePrompt, kStationGuide, kNoiseShield);
constexpr auto k6400Rows = Rows(kBoostVox, kMixingGroup, kVoxLowHigh, kVoicePrompt, kStationGuide, kNoiseShield);

// k5580Early is k5610Hd with the station guide after the voice prompt. 0x5910 makes the same
// change at 1.1 and not at 1.2.
constexpr ListRowSet k5710[] = {{{ArchivedBelow(1, 2)}, k5610Hd}, {{}, k5580Early}};
// An archived 1.0 shows no VOX sensitivity. From 1.1 the three-word row appears, and from 2.0 the
// mixing group replaces the single HD intercom row and A2DP goes.
constexpr ListRowSet k5623[] = {
    {{ArchivedBelow(1, 1)}, k5610Hd},
    {{ArchivedBelow(2, 0)}, k5623Vox},
    {{}, k5623Mixing},
};
constexpr ListRowSet k5622[] = {
    {{ArchivedBelow(1, 1)}, k5622Early},
    {{ArchivedBelow(2, 0)}, k5622Vox},
    {{}, k5622Mixing},
};
// Shares its first two sets with 0x5622 and parts from it at 2.0. A change to k5622Early or
// k5622Vox touches both models.
constexpr ListRowSet k5624[] = {
    {{ArchivedBelow(1, 1)}, k5622Early},
    {{ArchivedBelow(2, 0)}, k5622Vox},
    {{}, k5624Mixing},
};
// Adds the station guide at 1.1. From there on it uses the rows of 0x5550, so edits to those lists
// show here as well.
constexpr ListRowSet k5524[] = {
    {{ArchivedBelow(1, 1)}, k5524Early},
    {{ArchivedBelow(2, 0)}, k5550Early},
    {{}, k5550Mixing},
};
constexpr ListRowSet k5536[] = {{{}, k5550Early}};
constexpr ListRowSet k6210[] = {{{ArchivedBelow(2, 0)}, k6210Early}, {{}, k6210Mixing}};
constexpr ListRowSet k6400[] = {{{}, k6400Rows}};
constexpr ListRowSet k5910[] = {{{ArchivedBelow(1, 1)}, k5610Hd}, {{}, k5580Early}};

// --- models 0x3030 to 0x3060 ---

constexpr auto k3030Rows = Rows(kVoicePrompt, kStationGuide, kNoiseShield);
constexpr auto kPromptShield = Rows(kVoicePrompt, kNoiseShield);
constexpr auto kPromptGuide = Rows(kVoicePrompt, kStationGuide);
// A single row still goes through Rows, because ListRowSet keeps a span and needs an array to
// view.
constexpr auto kPromptOnly = Rows(kVoicePrompt);

constexpr ListRowSet k3030[] = {{{}, k3030Rows}};
constexpr ListRowSet k3032[] = {{{kVariantNot4}, k3030Rows}, {{kVariant4}, kPromptShield}};
// The sets with a version test must come first: the last two look at the variant alone and would
// catch older archives too. Below 1.4 variant 4 shows the prompt and the noise shield, the others
// the station guide as well. From 1.4 the noise shield is gone from both.
constexpr ListRowSet k3050[] = {
    {{ArchivedBelow(1, 4), kVariantNot4}, k3030Rows},
    {{ArchivedBelow(1, 4), kVariant4}, kPromptShield},
    {{kVariant4}, kPromptOnly},
    {{kVariantNot4}, kPromptGuide},
};

// --- models 0x5560 to 0x5416 ---
// One order of settings, each row set leaving out what it lacks.

constexpr auto k5410Early =
    Rows(kAudioBoost, kSmartVolume, kVoxPhone, kBackdropAudio, kVoxLevel, kVoicePrompt, kSidetone);
constexpr auto k5410HdVoice =
    Rows(kAudioBoost, kSmartVolume, kVoxPhone, kBackdropAudio, kHdVoice, kVoxLevel, kVoicePrompt, kSidetone);
// Six rows, with kBackdropAudio directly before the source priority, where kMixingGroup has
// kMixing.
constexpr auto kOwnBackdropHead = Rows(kBoostVolumeVox, kBackdropAudio, kSourcePriority);
// Has no station guide, and so also serves as the variant 4 list of 0x5412 and 0x5418.
constexpr auto k5410Full =
    Rows(kOwnBackdropHead, kHdVoice, kHdIntercom, kVoxLevel, kVoicePrompt, kSidetone, kNoiseShield);
constexpr auto k5412Early = Rows(kOwnBackdropHead, kHdIntercom, kVoxLevel, kVoicePrompt, kGuideSidetoneShield);
constexpr auto k5412Full = Rows(kOwnBackdropHead, kHdVoice, kHdIntercom, kVoxLevel, kVoicePrompt, kGuideSidetoneShield);
// Equal to k5412Early without the backdrop audio row. That row sits inside kOwnBackdropHead, so
// the head is spelled out here.
constexpr auto k5416Early =
    Rows(kBoostVolumeVox, kSourcePriority, kHdIntercom, kVoxLevel, kVoicePrompt, kGuideSidetoneShield);

constexpr auto k5560Rows = Rows(kStationGuide);
constexpr auto k5564Rows = Rows(kUnitLanguage);

constexpr ListRowSet k5560[] = {{{}, k5560Rows}};
constexpr ListRowSet k5564[] = {{{}, k5564Rows}};
constexpr ListRowSet k5410[] = {
    {{ArchivedBelow(1, 1)}, k5410Early},
    {{ArchivedBelow(2, 0)}, k5410HdVoice},
    {{}, k5410Full},
};
// An archived 1.1 gets the full list for each variant; from 1.2 variant 4 loses the station guide.
// Moving the variant tests ahead of the second set would take the row from 1.1 as well.
constexpr ListRowSet k5412[] = {
    {{ArchivedBelow(1, 1)}, k5412Early},
    {{ArchivedBelow(1, 2)}, k5412Full},
    {{kVariant4}, k5410Full},
    {{kVariantNot4}, k5412Full},
};
constexpr ListRowSet k5414[] = {{{ArchivedBelow(1, 1)}, k5412Early}, {{}, k5412Full}};
constexpr ListRowSet k5420[] = {{{}, k5412Full}};
constexpr ListRowSet k5418[] = {{{kVariant4}, k5410Full}, {{kVariantNot4}, k5412Full}};
// The firmware of the connected device chooses, not the archive's.
constexpr ListRowSet k5416[] = {
    {{DeviceBelow(1, 1)}, k5416Early},
    {{DeviceBelow(1, 2)}, k5412Early},
    {{}, k5412Full},
};

// --- models 0x6010 to 0x6024 ---
// The firmware of the connected device chooses, not the archive's.

constexpr auto k6014Early = Rows(kBoostVox, kHdIntercom, kVoxLevel, kVoicePrompt, kA2dpSidetoneShield);
// Puts the route prompt row in front of the earlier list, so the two cannot drift apart.
// k6010Route does the same for the list with the ESS rows.
constexpr auto k6014Route = Rows(kRoutePrompt, k6014Early);
constexpr auto k6010Early = Rows(k6014Early, kEss);
constexpr auto k6010Route = Rows(kRoutePrompt, k6010Early);
// Eleven rows, without A2DP. k6034Rows adds the two of kEss for 13.
constexpr auto k6028Rows = Rows(kMixingNoMark, kRoutePrompt, kAutoOnOff, kBoostVox, kHdIntercom, kVoxLevel,
                                kVoicePrompt, kSidetone, kNoiseShield);
constexpr auto k6034Rows = Rows(k6028Rows, kEss);
constexpr auto k6020Rows = Rows(kRoutePrompt, kVoxPhone, kVoxLevel, kVoicePrompt, kSidetone, kNoiseShield);

// With no device connected the version counts as the oldest, so the first set is shown and the
// route prompt row stays out, even if the archive holds its value.
constexpr ListRowSet k6010[] = {{{DeviceBelow(1, 2)}, k6010Early}, {{}, k6010Route}};
constexpr ListRowSet k6014[] = {{{DeviceBelow(1, 2)}, k6014Early}, {{}, k6014Route}};
constexpr ListRowSet k6026[] = {{{}, k6014Route}};
constexpr ListRowSet k6028[] = {{{}, k6028Rows}};
constexpr ListRowSet k6034[] = {{{}, k6034Rows}};
constexpr ListRowSet k6018[] = {{{DeviceBelow(1, 1)}, k6014Early}, {{}, k6014Route}};
constexpr ListRowSet k6020[] = {{{}, k6020Rows}};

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
    {"0x3110", k3110},
    {"0x3146", k3146},
    {"0x3140", k3140},
    {"0x3112", k3112},
    {"0x3114", k3114},
    {"0x3128", k3128},
    {"0x3124 0x3126", k3124},
    {"0x3152", k3152},
    {"0x3144", k3124},
    {"0x3127", k3127},
    {"0x6461 0x6481 0x6700 0x6600 0x6610 0x6491", kNoRows},
    {"0x3340 0x3341", k3340, true},
    {"0x3400", k3400, true},
    // 0x5552 stands here first; the key of 0x6510 names it again in vain.
    {"0x5590 0x6900 0x3350 0x3360 0x3370 0x5440 0x5441 0x5442 0x5443 0x5444 0x5445 0x3085", k5590},
    {"0x5552", k5552},
    {"0x5595 0x5591 0x5592 0x5593 0x5594 0x4023 0x6322", k5590},
    {"0x3052 0x3082 0x3072", k5590},
    {"0x6038 0x6039", k6038},
    {"0x4D16 0x4D86 0x4D76 0x4D06", k4D16},
    {"0x3150", k3150},
    {"0x6801 0x6805 0x6810 0x6815 0x6811 0x6812 0x6802 0x6803", k6801},
    {"0x6800 0x6804", k6800},
    {"0x6510 0x6500 0x5553", k6510},
    {"0x3170", k3170},
    // The models of one set of rows whose equaliser presets the settings
    // grid names in three ways, and 0x3217 with its languages; 0x3264
    // stands here first, and the key of 0x3156 names it again in vain.
    {"0x3134 0x3210 0x3218 0x3132", k3134},
    {"0x3162 0x3900 0x3260", k3162},
    {"0x3212 0x3216 0x3214", k3212},
    {"0x3264", k3156},
    {"0x3221", k3221},
    {"0x3217", k3217},
    {"0x3211", k3211},
    {"0x3215", k3215},
    {"0x3156 0x3213 0x3232 0x3240", k3156},
    {"0x3148 0x3154", k3148},
    {"0x3320", k3320},
    {"0x3310", k3310},
    {"0x3330", k3310},
    {"0x3116", k3116},
    {"0x3130", {}},
    {"0x3118 0x3136", k3118},
    {"0x3142", k3142},
    {"0x5710", k5710},
    {"0x5623", k5623},
    {"0x5622", k5622},
    {"0x5624", k5624},
    {"0x5524", k5524},
    {"0x5536", k5536},
    {"0x5522", k5536},
    {"0x3030", k3030},
    {"0x3032", k3032},
    {"0x3050", k3050},
    {"0x3060", k3030},
    {"0x3040", k3030},
    {"0x6210", k6210},
    {"0x6400", k6400},
    {"0x5910 0x5920", k5910},
    {"0x5560", k5560},
    {"0x5562", k5560},
    {"0x5564", k5564},
    {"0x4050", k5564},
    {"0x5410", k5410},
    {"0x5412", k5412},
    {"0x5414", k5414},
    {"0x5420", k5420},
    {"0x5418", k5418},
    {"0x5416", k5416},
    {"0x6010 0x6012", k6010},
    {"0x6014 0x6016", k6014},
    {"0x6026", k6026},
    {"0x6028 0x6030 0x6032 0x6036", k6028},
    {"0x6034", k6034},
    {"0x6018", k6018},
    {"0x6020 0x6022 0x6024", k6020},
};

// Runs at compile time over the models text of each key, so a wrong entry stops the build.
// FindBackedUpSettingsKey returns the first match, and a code in a second key would otherwise go
// unnoticed while that key's rows never showed for it.
static_assert(device_rules::ListedOnce(kKeys, [](const ListKey& key) { return key.models; }),
              "a model code is named by two keys, or a code is not a model code");

}  // namespace

// The span views a table with static storage. It stays valid for the whole run, as do the key
// pointers that FindBackedUpSettingsKey takes from it.
std::span<const ListKey> BackedUpSettingsKeys() { return kKeys; }
