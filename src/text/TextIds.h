/*
 * Defines the text ids from one list, ODM_TEXT_IDS, which is expanded with a different X each
 * time: here into the TextId enumerators and into kTextIdCount, and in TextIds.cpp into the table
 * of names. The three stay in step because a name is added or removed in one place. An id's number
 * is its position in the list, counted from 0, and serves as the index into the catalogue's
 * columns. Numbered families such as Levels_0 to Levels_9 must stay unbroken and in order, since
 * NextTextId reaches their members by adding to the first id.
 */
#pragma once
// Identifiers of the program's own texts. Each id names one text that exists
// in every UI language; the texts themselves live in text/lang/<code>.cpp,
// one file per language. A table of k option words owns k consecutive ids
// (Name_0 .. Name_<k-1>).

#include <cstddef>
#include <cstdint>

// clang-format off
#define ODM_TEXT_IDS(X) \
  /* Buttons, captions and short phrases */ \
  X(ManagerLanguage) \
  X(Ok) \
  X(SendEmail) \
  X(Cancel) \
  X(Yes) \
  X(No) \
  X(Back) \
  X(Next) \
  X(NewDevice) \
  X(Update) \
  X(Restore) \
  X(JogDial) \
  X(PhoneButton) \
  X(CenterButton) \
  X(PlusButton) \
  X(MinusButton) \
  X(LeftButton) \
  X(RightButton) \
  X(PttButton) \
  X(PairingButton) \
  X(CannotOpenUsb) \
  X(CannotOpenFile) \
  X(CannotConnectServer) \
  X(FirmwareManagementMode) \
  X(CheckSdCard) \
  X(TryAgain) \
  X(CameraUpdateFailed) \
  X(NotRecognizedDevice) \
  X(CannotMakeBackup) \
  X(Firmware) \
  X(DateTimeFormat) \
  X(Enable) \
  X(Disable) \
  X(Enabled) \
  X(Disabled) \
  X(Seconds) \
  X(DeviceNotSame) \
  X(Version) \
  X(RightsNotice) \
  X(ProductName) \
  /* Page titles */ \
  X(PageTitle_1) \
  X(PageTitle_2) \
  X(PageTitle_3) \
  X(PageTitle_4) \
  X(PageTitle_5) \
  X(PageTitleNotAvailable) \
  /* Status line: page guide and operation sentences */ \
  X(PageGuidePressNext) \
  X(PageGuideReadyFor) \
  X(PageGuideReadyForNoBackup) \
  X(OperationRunning_1) \
  X(OperationRunning_2) \
  X(OperationRunning_3) \
  X(OperationRunning_4) \
  X(OperationRunning_5) \
  X(OperationSucceeded_1) \
  X(OperationSucceeded_2) \
  X(OperationSucceeded_3) \
  X(OperationSucceeded_4) \
  X(OperationSucceeded_5) \
  X(OperationFailed_2) \
  X(OperationFailed_3) \
  X(OperationFailed_4) \
  X(OperationFailed_5) \
  X(FirmwareNotSupported) \
  /* Main window: captions, menus, questions and instructions */ \
  X(Save) \
  X(SaveChanges) \
  X(AboutMenu) \
  X(OnlineHelpMenu) \
  X(DiagnosticLogMenu) \
  X(CloseMenu) \
  X(HoldButton) \
  X(HoldTwoButtons) \
  X(BackupFailed) \
  /* Device header title words */ \
  X(NoDevice) \
  X(Recognized) \
  X(FirmwareTitle) \
  X(ManagementTitle) \
  /* Language names (index 0 to 21) */ \
  X(LanguageName_0) \
  X(LanguageName_1) \
  X(LanguageName_2) \
  X(LanguageName_3) \
  X(LanguageName_4) \
  X(LanguageName_5) \
  X(LanguageName_6) \
  X(LanguageName_7) \
  X(LanguageName_8) \
  X(LanguageName_9) \
  X(LanguageName_10) \
  X(LanguageName_11) \
  X(LanguageName_12) \
  X(LanguageName_13) \
  X(LanguageName_14) \
  X(LanguageName_15) \
  X(LanguageName_16) \
  X(LanguageName_17) \
  X(LanguageName_18) \
  X(LanguageName_19) \
  X(LanguageName_20) \
  X(LanguageName_21) \
  /* Settings sub-pages and page words */ \
  X(Basic) \
  X(SpeedDial) \
  X(FmRadio) \
  X(More) \
  X(Date) \
  X(Empty) \
  /* Option lists (one row of texts per language) */ \
  X(LowMediumHigh_0) \
  X(LowMediumHigh_1) \
  X(LowMediumHigh_2) \
  X(Levels_0) \
  X(Levels_1) \
  X(Levels_2) \
  X(Levels_3) \
  X(Levels_4) \
  X(Levels_5) \
  X(Levels_6) \
  X(Levels_7) \
  X(Levels_8) \
  X(Levels_9) \
  X(Channels1To9_0) \
  X(Channels1To9_1) \
  X(Channels1To9_2) \
  X(Channels1To9_3) \
  X(Channels1To9_4) \
  X(Channels1To9_5) \
  X(Channels1To9_6) \
  X(Channels1To9_7) \
  X(Channels1To9_8) \
  X(RegionNames_0) \
  X(RegionNames_1) \
  X(RegionNames_2) \
  X(RegionNames_3) \
  X(RegionNames_4) \
  X(RegionNames_5) \
  X(VoicePromptLanguages_0) \
  X(VoicePromptLanguages_1) \
  X(VoicePromptLanguages_2) \
  X(VoicePromptLanguages_3) \
  X(VoicePromptLanguages_4) \
  X(VoicePromptLanguages_5) \
  X(VoicePromptLanguages_6) \
  X(VoicePromptLanguages_7) \
  X(VoicePromptLanguages_8) \
  X(VoicePromptLanguages_9) \
  X(VoicePromptLanguages_10) \
  X(VoicePromptLanguages_11) \
  X(VoicePromptLanguages_12) \
  X(VoicePromptLanguages_13) \
  X(VoicePromptLanguages_14) \
  X(VoicePromptLanguages_15) \
  X(VoicePromptLanguages_16) \
  X(VoicePromptLanguages_17) \
  X(VoicePromptLanguages_18) \
  X(VoicePromptLanguages_19) \
  X(VoicePromptLanguages_20) \
  X(VoicePromptLanguages_21) \
  X(VoicePromptLanguages_22) \
  /* Option words */ \
  X(EqOff) \
  X(EqBalance) \
  X(EqBassBoost) \
  X(EqMidBoost) \
  X(EqTrebleBoost) \
  X(EqMusicBalance) \
  X(EqMusicEnhanced) \
  X(EqVoice) \
  X(EqBassBoost2) \
  X(EqTrebleBoost2) \
  X(Intercom) \
  X(Music) \
  X(PriorityMusic) \
  X(PriorityFmRadio) \
  X(PriorityIntercom) \
  X(PriorityPhone) \
  X(SettingBasicSpeakers) \
  X(SettingBikeMakerSpeakers) \
  X(SettingBrandHdSpeakers) \
  X(SettingPartnerSpeakers) \
  X(PhotoSingleShot) \
  X(PhotoBurstShot) \
  X(Video1080p30) \
  X(Video720p60) \
  X(Video720p30) \
  X(OneSecond) \
  X(TenSeconds) \
  X(OneMinute) \
  X(ThreeMinutes) \
  X(FiveMinutes) \
  X(EssLight) \
  X(EssHeadlight) \
  X(EssFlashingLight) \
  X(EssDisabled) \
  /* Setting names */ \
  X(SettingVoxIntercom) \
  X(SettingVoxPhone) \
  X(SettingVoxSensitivity) \
  X(SettingHdIntercom) \
  X(SettingEightWayIntercom) \
  X(SettingHdVoice) \
  X(SettingAudioBoost) \
  X(SettingAudioEqualizer) \
  X(SettingAudioSourcePriority) \
  X(SettingAudioMixing) \
  X(SettingAudioMixingNoMark) \
  X(SettingIntercomAudioMixing) \
  X(SettingIntercomBackgroundSensitivity) \
  X(SettingBackgroundAudio) \
  X(SettingBackgroundAudioVolume) \
  X(SettingSmartVolumeControl) \
  X(SettingHighQualityA2dp) \
  X(SettingEdr) \
  X(SettingPlc) \
  X(SettingAudioChannelTimeout) \
  X(SettingRadioTransmitGain) \
  X(SettingNavigationAppSupport) \
  X(SettingNavigationSystem) \
  X(SettingNoiseReduction) \
  X(SettingSidetone) \
  X(SettingMicSensitivity) \
  X(SettingMicBoosting) \
  X(SettingAutoGainControl) \
  X(SettingVoicePrompt) \
  X(SettingVoiceCommand) \
  X(SettingVoiceAssistant) \
  X(SettingHeadsetLanguage) \
  X(SettingUnitLanguage) \
  X(SettingFmStationGuide) \
  X(SettingFmRadioPresets) \
  X(SettingRegion) \
  X(SettingRadioRegion) \
  X(SettingRdsAf) \
  X(SettingChannelSetting) \
  X(SettingChannel) \
  X(SettingVolume) \
  X(SettingHdSpeakerAccessory) \
  X(SettingSpeakers) \
  X(SettingPartnerMic) \
  X(SettingGuestMode) \
  X(SettingAutoOnOff) \
  X(SettingAutoOff) \
  X(SettingSimpleUserInterface) \
  X(SettingAdvancedFeatures) \
  X(SettingWhiteLedAlwaysOn) \
  X(SettingMotionSensorSensitivity) \
  X(SettingAutoStartRecording) \
  X(SettingPhotoMode) \
  X(SettingVideoMode) \
  X(SettingTimelapseMode) \
  X(SettingLoopRecordingMode) \
  X(SettingVideoResolution) \
  X(SettingTimelapseInterval) \
  X(SettingVideoTaggingInterval) \
  X(SettingLoopRecordingInterval) \
  X(SettingVideoMicGain) \
  X(SettingDateCaption) \
  X(SettingSpeakerSoundRecording) \
  X(SettingAutoCameraSleep) \
  X(SettingEssConfiguration) \
  X(SettingEssSensitivity) \
  /* end */
// clang-format on

enum class TextId : std::uint16_t {
// Turns each name into an enumerator with a comma behind it; C++ allows the comma after the last
// one. No values are given, so they count up from 0: ManagerLanguage is 0, Ok 1, SendEmail 2.
#define ODM_TEXT_ID_ENUM(name) name,
  // Inside the list only block comments work: a line comment would run on across the backslash at
  // the line end and swallow the entries below it. Each entry needs that backslash too, and the
  // end mark gives the last entry a line to continue onto. Inserting an id raises the number of
  // every id after it, so refer to ids by name and do not store their numbers.
  ODM_TEXT_IDS(ODM_TEXT_ID_ENUM)
#undef ODM_TEXT_ID_ENUM
};

// Ignores the name and adds one, so a list of three names would expand to 0 +1 +1 +1, which is 3.
#define ODM_TEXT_ID_COUNT(name) +1
// One more than the largest valid id, hence the test i < kTextIdCount before an id is used as an
// index. It also sizes the catalogue's arrays: a new id gets a slot in each language at once, and
// that slot stays null, and is listed by Missing, until a list supplies a text.
constexpr std::size_t kTextIdCount = 0 ODM_TEXT_IDS(ODM_TEXT_ID_COUNT);
#undef ODM_TEXT_ID_COUNT

// The id's name as written above ("Next", "Levels_9"); "?" for an invalid id.
const char* TextIdName(TextId id);

// The id n places after id (the columns of an option table).
constexpr TextId NextTextId(TextId id, int n) {
  // Does not check that the result stays in the same table: Levels_0 with n = 9 gives Levels_9,
  // but n = 10 gives Channels1To9_0, a valid id with an unrelated text. Callers must bound n
  // first, as TextColumnTable::Text and GetStrLanguageName do. The sum is cut to 16 bits, so -1
  // added to ManagerLanguage becomes 65535, which the catalogue rejects as out of range.
  return static_cast<TextId>(static_cast<int>(id) + n);
}
