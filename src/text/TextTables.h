/*
 * Gives the texts named global objects that hold no text themselves, only a text id and, for
 * option lists, a column count. A read passes the id and the language to LookupText, so the
 * catalogue is built at the first read and its English fallback applies here as well.
 * TextColumnTable first turns a column into an id by counting on from its first id, which ties it
 * to the order of the list in TextIds.h. The objects are inline constexpr: they need no start-up
 * code, and all source files that include them share one object each.
 */
#pragma once
// Global text tables: short words of the program held for all 13 UI
// languages. A 13-text table gives its text with operator[] (language); a
// table of k texts per language gives them with At(language, column). The
// language follows the language rule of text/Language.h and a column outside
// 0..k-1 gives "", so no reader can look outside a table.

#include <string>

#include "text/TextCatalog.h"

// One text per UI language.
class TextTable {
 public:
  // Explicit, so that a bare TextId is not silently taken for a table where a TextTable is
  // expected.
  constexpr explicit TextTable(TextId id) : m_id(id) {}
  // Builds a new string at each call. An index outside 0..12 reads English, so g_strDate[13]
  // equals g_strDate[0].
  std::string operator[](int nLanguage) const { return LookupText(m_id, nLanguage); }
  // Hands out the pointer kept in the catalogue without copying the text. It is never null,
  // because the lookup ends in the English text or in "".
  const char* Text(int nLanguage) const { return LookupText(m_id, nLanguage); }
  // For calls that take an id instead of a text, such as TextCatalog::HasText.
  constexpr TextId Id() const { return m_id; }
  // The number of languages, 13 for each table, and not the length of a text.
  static constexpr int size() { return kUiLanguageCount; }

 private:
  TextId m_id;
};

// A row of k texts per UI language (k option words).
class TextColumnTable {
 public:
  // nColumns must equal the number of consecutive ids that start at first. Nothing checks this: a
  // count that is too large makes the extra columns show the texts of the next ids in the list,
  // and one that is too small hides the last options behind "".
  constexpr TextColumnTable(TextId first, int nColumns) : m_first(first), m_nColumns(nColumns) {}
  // Goes through Text, so the column test and the language rule hold here too.
  std::string At(int nLanguage, int nColumn) const { return Text(nLanguage, nColumn); }
  const char* Text(int nLanguage, int nColumn) const {
    // The column is tested before Id is called, since the id after the last column usually exists:
    // without the test, column 3 of g_strLowMediumHigh would show Levels_0.
    return (nColumn >= 0 && nColumn < m_nColumns) ? LookupText(Id(nColumn), nLanguage) : "";
  }
  constexpr int Columns() const { return m_nColumns; }
  // Counts the texts of all languages together, 13 * 3 = 39 for a table of three columns. A loop
  // over the options of one language must stop at Columns() instead.
  constexpr int size() const { return kUiLanguageCount * m_nColumns; }
  // Unlike Text, this does not test nColumn; the caller keeps it within 0..Columns() - 1, or gets
  // the id of some other text.
  constexpr TextId Id(int nColumn) const { return NextTextId(m_first, nColumn); }

 private:
  // Column 0; the other columns are the ids that directly follow it.
  TextId m_first;
  int m_nColumns;
};

// Device header title: two parts each, in the word order of the language.
inline constexpr TextTable g_strNoDevice{TextId::NoDevice};
inline constexpr TextTable g_strRecognized{TextId::Recognized};
inline constexpr TextTable g_strFirmwareTitle{TextId::FirmwareTitle};
inline constexpr TextTable g_strManagementTitle{TextId::ManagementTitle};

// Titles of the settings sub-pages and page words.
inline constexpr TextTable g_strBasic{TextId::Basic};
inline constexpr TextTable g_strSpeedDial{TextId::SpeedDial};
inline constexpr TextTable g_strFmRadio{TextId::FmRadio};
inline constexpr TextTable g_strMore{TextId::More};
inline constexpr TextTable g_strDate{TextId::Date};
inline constexpr TextTable g_strEmpty{TextId::Empty};

// Option lists.
inline constexpr TextColumnTable g_strLowMediumHigh{TextId::LowMediumHigh_0, 3};
// Columns 0..9, matching Levels_0 to Levels_9.
inline constexpr TextColumnTable g_strLevels{TextId::Levels_0, 10};
// The columns count from 0 although the name says 1 to 9: valid ones are 0..8, and column 9 gives
// "".
inline constexpr TextColumnTable g_strChannels1To9{TextId::Channels1To9_0, 9};
// Six columns for RegionNames_0 to RegionNames_5. When a region is added, add its id directly
// after the last one and raise this count with it; with the count alone raised to 7, column 6
// would show VoicePromptLanguages_0.
inline constexpr TextColumnTable g_strRegionNames{TextId::RegionNames_0, 6};
// Has 23 columns where the LanguageName ids number 22, so a column here must not be used as an
// index for GetStrLanguageName.
inline constexpr TextColumnTable g_strVoicePromptLanguages{TextId::VoicePromptLanguages_0, 23};  // in the device's own order

// Option words of the settings.
inline constexpr TextTable g_strEqOff{TextId::EqOff};
inline constexpr TextTable g_strEqBalance{TextId::EqBalance};
inline constexpr TextTable g_strEqBassBoost{TextId::EqBassBoost};
inline constexpr TextTable g_strEqMidBoost{TextId::EqMidBoost};
inline constexpr TextTable g_strEqTrebleBoost{TextId::EqTrebleBoost};
inline constexpr TextTable g_strEqMusicBalance{TextId::EqMusicBalance};
inline constexpr TextTable g_strEqMusicEnhanced{TextId::EqMusicEnhanced};
inline constexpr TextTable g_strEqVoice{TextId::EqVoice};
// An id of its own beside EqBassBoost, so a change to one text leaves the other as it is; the same
// holds for EqTrebleBoost2.
inline constexpr TextTable g_strEqBassBoost2{TextId::EqBassBoost2};
inline constexpr TextTable g_strEqTrebleBoost2{TextId::EqTrebleBoost2};
inline constexpr TextTable g_strIntercom{TextId::Intercom};
inline constexpr TextTable g_strMusic{TextId::Music};
// Separate from g_strMusic, so a language can word the priority option differently from the plain
// word.
inline constexpr TextTable g_strPriorityMusic{TextId::PriorityMusic};
inline constexpr TextTable g_strPriorityFmRadio{TextId::PriorityFmRadio};
inline constexpr TextTable g_strPriorityIntercom{TextId::PriorityIntercom};
inline constexpr TextTable g_strPriorityPhone{TextId::PriorityPhone};
// This and the next three stand among the option words despite the Setting prefix; the name of the
// setting itself is g_strSettingSpeakers.
inline constexpr TextTable g_strSettingBasicSpeakers{TextId::SettingBasicSpeakers};
inline constexpr TextTable g_strSettingBikeMakerSpeakers{TextId::SettingBikeMakerSpeakers};
inline constexpr TextTable g_strSettingBrandHdSpeakers{TextId::SettingBrandHdSpeakers};
inline constexpr TextTable g_strSettingPartnerSpeakers{TextId::SettingPartnerSpeakers};
inline constexpr TextTable g_strPhotoSingleShot{TextId::PhotoSingleShot};
inline constexpr TextTable g_strPhotoBurstShot{TextId::PhotoBurstShot};
inline constexpr TextTable g_strVideo1080p30{TextId::Video1080p30};
inline constexpr TextTable g_strVideo720p60{TextId::Video720p60};
inline constexpr TextTable g_strVideo720p30{TextId::Video720p30};
inline constexpr TextTable g_strOneSecond{TextId::OneSecond};
inline constexpr TextTable g_strTenSeconds{TextId::TenSeconds};
inline constexpr TextTable g_strOneMinute{TextId::OneMinute};
inline constexpr TextTable g_strThreeMinutes{TextId::ThreeMinutes};
inline constexpr TextTable g_strFiveMinutes{TextId::FiveMinutes};
inline constexpr TextTable g_strEssLight{TextId::EssLight};
inline constexpr TextTable g_strEssHeadlight{TextId::EssHeadlight};
inline constexpr TextTable g_strEssFlashingLight{TextId::EssFlashingLight};
inline constexpr TextTable g_strEssDisabled{TextId::EssDisabled};

// Setting names.
inline constexpr TextTable g_strSettingVoxIntercom{TextId::SettingVoxIntercom};
inline constexpr TextTable g_strSettingVoxPhone{TextId::SettingVoxPhone};
inline constexpr TextTable g_strSettingVoxSensitivity{TextId::SettingVoxSensitivity};
inline constexpr TextTable g_strSettingHdIntercom{TextId::SettingHdIntercom};
inline constexpr TextTable g_strSettingEightWayIntercom{TextId::SettingEightWayIntercom};
inline constexpr TextTable g_strSettingHdVoice{TextId::SettingHdVoice};
inline constexpr TextTable g_strSettingAudioBoost{TextId::SettingAudioBoost};
inline constexpr TextTable g_strSettingAudioEqualizer{TextId::SettingAudioEqualizer};
inline constexpr TextTable g_strSettingAudioSourcePriority{TextId::SettingAudioSourcePriority};
inline constexpr TextTable g_strSettingAudioMixing{TextId::SettingAudioMixing};
// Looked up by its own id, so an edit to the SettingAudioMixing text does not reach it; both
// entries need care when the wording changes.
inline constexpr TextTable g_strSettingAudioMixingNoMark{TextId::SettingAudioMixingNoMark};
inline constexpr TextTable g_strSettingIntercomAudioMixing{TextId::SettingIntercomAudioMixing};
inline constexpr TextTable g_strSettingIntercomBackgroundSensitivity{TextId::SettingIntercomBackgroundSensitivity};
inline constexpr TextTable g_strSettingBackgroundAudio{TextId::SettingBackgroundAudio};
inline constexpr TextTable g_strSettingBackgroundAudioVolume{TextId::SettingBackgroundAudioVolume};
inline constexpr TextTable g_strSettingSmartVolumeControl{TextId::SettingSmartVolumeControl};
inline constexpr TextTable g_strSettingHighQualityA2dp{TextId::SettingHighQualityA2dp};
inline constexpr TextTable g_strSettingEdr{TextId::SettingEdr};
inline constexpr TextTable g_strSettingPlc{TextId::SettingPlc};
inline constexpr TextTable g_strSettingAudioChannelTimeout{TextId::SettingAudioChannelTimeout};
inline constexpr TextTable g_strSettingRadioTransmitGain{TextId::SettingRadioTransmitGain};
inline constexpr TextTable g_strSettingNavigationAppSupport{TextId::SettingNavigationAppSupport};
inline constexpr TextTable g_strSettingNavigationSystem{TextId::SettingNavigationSystem};
inline constexpr TextTable g_strSettingNoiseReduction{TextId::SettingNoiseReduction};
inline constexpr TextTable g_strSettingSidetone{TextId::SettingSidetone};
inline constexpr TextTable g_strSettingMicSensitivity{TextId::SettingMicSensitivity};
inline constexpr TextTable g_strSettingMicBoosting{TextId::SettingMicBoosting};
inline constexpr TextTable g_strSettingAutoGainControl{TextId::SettingAutoGainControl};
inline constexpr TextTable g_strSettingVoicePrompt{TextId::SettingVoicePrompt};
inline constexpr TextTable g_strSettingVoiceCommand{TextId::SettingVoiceCommand};
inline constexpr TextTable g_strSettingVoiceAssistant{TextId::SettingVoiceAssistant};
inline constexpr TextTable g_strSettingHeadsetLanguage{TextId::SettingHeadsetLanguage};
inline constexpr TextTable g_strSettingUnitLanguage{TextId::SettingUnitLanguage};
inline constexpr TextTable g_strSettingFmStationGuide{TextId::SettingFmStationGuide};
inline constexpr TextTable g_strSettingFmRadioPresets{TextId::SettingFmRadioPresets};
inline constexpr TextTable g_strSettingRegion{TextId::SettingRegion};
inline constexpr TextTable g_strSettingRadioRegion{TextId::SettingRadioRegion};
inline constexpr TextTable g_strSettingRdsAf{TextId::SettingRdsAf};
inline constexpr TextTable g_strSettingChannelSetting{TextId::SettingChannelSetting};
inline constexpr TextTable g_strSettingChannel{TextId::SettingChannel};
inline constexpr TextTable g_strSettingVolume{TextId::SettingVolume};
inline constexpr TextTable g_strSettingHdSpeakerAccessory{TextId::SettingHdSpeakerAccessory};
inline constexpr TextTable g_strSettingSpeakers{TextId::SettingSpeakers};
inline constexpr TextTable g_strSettingPartnerMic{TextId::SettingPartnerMic};
inline constexpr TextTable g_strSettingGuestMode{TextId::SettingGuestMode};
inline constexpr TextTable g_strSettingAutoOnOff{TextId::SettingAutoOnOff};
inline constexpr TextTable g_strSettingAutoOff{TextId::SettingAutoOff};
inline constexpr TextTable g_strSettingSimpleUserInterface{TextId::SettingSimpleUserInterface};
inline constexpr TextTable g_strSettingAdvancedFeatures{TextId::SettingAdvancedFeatures};
inline constexpr TextTable g_strSettingWhiteLedAlwaysOn{TextId::SettingWhiteLedAlwaysOn};
inline constexpr TextTable g_strSettingMotionSensorSensitivity{TextId::SettingMotionSensorSensitivity};
inline constexpr TextTable g_strSettingAutoStartRecording{TextId::SettingAutoStartRecording};
inline constexpr TextTable g_strSettingPhotoMode{TextId::SettingPhotoMode};
inline constexpr TextTable g_strSettingVideoMode{TextId::SettingVideoMode};
inline constexpr TextTable g_strSettingTimelapseMode{TextId::SettingTimelapseMode};
inline constexpr TextTable g_strSettingLoopRecordingMode{TextId::SettingLoopRecordingMode};
inline constexpr TextTable g_strSettingVideoResolution{TextId::SettingVideoResolution};
inline constexpr TextTable g_strSettingTimelapseInterval{TextId::SettingTimelapseInterval};
inline constexpr TextTable g_strSettingVideoTaggingInterval{TextId::SettingVideoTaggingInterval};
inline constexpr TextTable g_strSettingLoopRecordingInterval{TextId::SettingLoopRecordingInterval};
inline constexpr TextTable g_strSettingVideoMicGain{TextId::SettingVideoMicGain};
inline constexpr TextTable g_strSettingDateCaption{TextId::SettingDateCaption};
inline constexpr TextTable g_strSettingSpeakerSoundRecording{TextId::SettingSpeakerSoundRecording};
inline constexpr TextTable g_strSettingAutoCameraSleep{TextId::SettingAutoCameraSleep};
inline constexpr TextTable g_strSettingEssConfiguration{TextId::SettingEssConfiguration};
inline constexpr TextTable g_strSettingEssSensitivity{TextId::SettingEssSensitivity};
