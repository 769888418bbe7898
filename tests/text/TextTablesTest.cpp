/*
 * Compares the program's text tables with literal texts, language by language, where a language is
 * an index from 0 (English) to 12. The first tests pin the shape and the English wording, both of
 * the tables that hold several columns per language and of the plain ones with a single text. The
 * later tests check which texts stay the same in which languages, which words a translation has to
 * keep, and where it must differ from the English. A language index outside 0 to 12 is expected to
 * give English.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "text/TextTables.h"

namespace {

// The thirteen language indexes. The length of this list matters too: a row below that uses it
// lists 13 languages, which switches on the catalogue's same-in-every-language check. The
// neighbours -1 and 13 are tried separately as invalid indexes.
const std::initializer_list<int> kAll = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// These languages share one set of ESS texts. English is not among them: g_strEssLight is "ESS ON"
// here but "ESS LIGHT" at index 0.
const std::initializer_list<int> kAsianNordicSlavic = {4, 5, 8, 9, 10, 11, 12};  // ja ko ru zh fi cs pl

}  // namespace

TEST(TextTables, OptionTablesHoldThirteenRowsOfTheirColumns) {
  // The name is the common stem of the table's text ids and k its number of columns. A wrong k
  // fails the id check below as well as the two counts.
  struct Case { const char* name; const TextColumnTable& table; int k; };
  const Case cases[] = {{"LowMediumHigh", g_strLowMediumHigh, 3},
                        {"Levels", g_strLevels, 10},
                        {"Channels1To9", g_strChannels1To9, 9},
                        {"RegionNames", g_strRegionNames, 6},
                        {"VoicePromptLanguages", g_strVoicePromptLanguages, 23}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.table.Columns(), c.k) << c.name;
    // size() counts cells, not languages: 13 * 3 = 39 for three columns, 13 * 23 = 299 for the
    // voice prompt languages.
    EXPECT_EQ(c.table.size(), 13 * c.k) << c.name;
    // The table's columns are exactly the ids Name_0 .. Name_<k-1>.
    for (int col = 0; col <= c.k; ++col) {
      const std::string id = TextIdName(c.table.Id(col));
      // Two truth values are compared, and the loop runs one column past the end. For k = 3,
      // columns 0 to 2 must be LowMediumHigh_0 to LowMediumHigh_2, while column 3 must not be
      // LowMediumHigh_3. That last pass catches a table that stops short of the ids that exist.
      EXPECT_EQ(id == std::string(c.name) + "_" + std::to_string(col), col < c.k) << id;
    }
    for (int lang : kAll) {
      // No cell may be blank, and no exception is made for a language that lacks an entry of its
      // own.
      for (int col = 0; col < c.k; ++col) EXPECT_STRNE(c.table.Text(lang, col), "") << c.name << lang << col;
      // A column outside the table gives an empty text. A wrong language is treated differently:
      // it falls back to English, as checked after this loop.
      EXPECT_EQ(c.table.At(lang, -1), "") << c.name;
      EXPECT_EQ(c.table.At(lang, c.k), "") << c.name;
    }
    // Both ends are tried, 13 just past the last language and -1 just before the first. Only the
    // language is replaced by English; the column asked for is kept.
    EXPECT_EQ(c.table.At(13, 0), c.table.At(0, 0));
    EXPECT_EQ(c.table.At(-1, c.k - 1), c.table.At(0, c.k - 1));
  }
}

// The position in each expected list is the column number, so this checks the order of the options
// together with their wording.
TEST(TextTables, OptionTablesInEnglish) {
  const std::vector<std::string> low = {"Low", "Medium", "High"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g_strLowMediumHigh.At(0, i), low[i]);
  // Columns count from 0 but the labels from 1: column 0 reads "Level 1" and column 9 "Level 10".
  for (int i = 0; i < 10; ++i) EXPECT_EQ(g_strLevels.At(0, i), "Level " + std::to_string(i + 1));
  // Only the first channel carries a suffix. The other eight are checked in
  // TextsKeptInTheirLanguages, for all languages at once.
  EXPECT_EQ(g_strChannels1To9.At(0, 0), "CH 1 (Common)");
  const std::vector<std::string> regions = {"Worldwide", "Americas", "Asia", "Australia", "Europe", "Japan"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g_strRegionNames.At(0, i), regions[i]);
  // These columns are numbered independently of the display languages: column 2 is Spanish here,
  // while display language 2 is German.
  const std::vector<std::string> voice = {
      "English",  "French",  "Spanish",  "Italian", "German",  "Dutch",   "Russian", "Chinese",
      "Korean",   "Japanese", "Finnish", "Czech",   "Brazilian Portuguese", "Danish", "Norwegian",
      "Swedish",  "Polish",  "Turkish",  "Hungarian", "European Portuguese", "Hebrew", "Greek", "Slovene"};
  for (int i = 0; i < 23; ++i) EXPECT_EQ(g_strVoicePromptLanguages.At(0, i), voice[i]);
}

TEST(TextTables, WordTablesInEnglish) {
  struct Case { const TextTable& table; const char* english; };
  // Some tables share their English text, such as g_strEqBassBoost and g_strEqBassBoost2. They are
  // still separate tables, because other languages word the two differently, so each needs its own
  // row.
  const Case cases[] = {
      {g_strNoDevice, "No device"}, {g_strRecognized, "recognized"}, {g_strFirmwareTitle, "Firmware"},
      {g_strManagementTitle, "Management"}, {g_strBasic, "Basic"}, {g_strSpeedDial, "Speed Dial"},
      {g_strFmRadio, "FM Radio"}, {g_strMore, "More..."}, {g_strDate, "Date"}, {g_strEmpty, "Empty"},
      {g_strEqOff, "Off"}, {g_strEqBalance, "Balance"}, {g_strEqBassBoost, "Bass Boost"},
      {g_strEqMidBoost, "Mid Boost"}, {g_strEqTrebleBoost, "Treble Boost"}, {g_strEqMusicBalance, "Music Balance"},
      {g_strEqMusicEnhanced, "Music Enhanced"}, {g_strEqVoice, "Voice"}, {g_strEqBassBoost2, "Bass Boost"},
      {g_strEqTrebleBoost2, "Treble Boost"}, {g_strIntercom, "Intercom"}, {g_strMusic, "Music"},
      {g_strPriorityMusic, "\u25B6 Music"}, {g_strPriorityFmRadio, "\u25B6 FM Radio"},
      {g_strPriorityIntercom, "\u25B6 Intercom"}, {g_strPriorityPhone, "\u25B6 Phone"},
      {g_strSettingBasicSpeakers, "Basic Speakers"}, {g_strSettingBrandHdSpeakers, "Tolka HD Speakers"},
      {g_strSettingPartnerSpeakers, "Premium Partner Speakers"}, {g_strPhotoSingleShot, "Single Shot"},
      {g_strPhotoBurstShot, "Burst Shot"}, {g_strOneSecond, "1 sec"}, {g_strTenSeconds, "10 secs"},
      {g_strOneMinute, "1 min"}, {g_strThreeMinutes, "3 mins"}, {g_strFiveMinutes, "5 mins"},
      {g_strEssLight, "ESS LIGHT"}, {g_strEssHeadlight, "Headlight + ESS"},
      {g_strEssFlashingLight, "Flashing light + ESS"}, {g_strEssDisabled, "Disabled function."},
      {g_strSettingVoxIntercom, "VOX Intercom"}, {g_strSettingVoxPhone, "VOX Phone"},
      {g_strSettingVoxSensitivity, "VOX Sensitivity"}, {g_strSettingHdIntercom, "HD Intercom"},
      {g_strSettingEightWayIntercom, "Eight-way Intercom"}, {g_strSettingAudioBoost, "Audio Boost"},
      {g_strSettingAudioEqualizer, "Audio Equalizer"}, {g_strSettingAudioSourcePriority, "Audio Source Priority"},
      {g_strSettingIntercomAudioMixing, "Bluetooth Intercom Concurrent Audio\u2122"},
      {g_strSettingIntercomBackgroundSensitivity, "Intercom-audio Backdrop Sensitivity"},
      {g_strSettingBackgroundAudioVolume, "Backdrop Audio Volume Management"},
      {g_strSettingSmartVolumeControl, "Smart Volume Control"}, {g_strSettingEdr, "EDR (Enhanced Data Rate)"},
      {g_strSettingAudioChannelTimeout, "Audio Channel Timeout"}, {g_strSettingRadioTransmitGain, "Radio Transmit Gain"},
      {g_strSettingNavigationAppSupport, "Navigation App Support"}, {g_strSettingMicSensitivity, "Microphone sensitivity"},
      {g_strSettingMicBoosting, "Microphone Boosting"}, {g_strSettingAutoGainControl, "Auto Gain Control"},
      {g_strSettingVoicePrompt, "Voice Prompt"}, {g_strSettingVoiceCommand, "Voice Command"},
      {g_strSettingHeadsetLanguage, "Headset Language"}, {g_strSettingUnitLanguage, "Unit Language"},
      {g_strSettingFmStationGuide, "FM Station Guide"}, {g_strSettingFmRadioPresets, "FM Radio Presets"},
      {g_strSettingRadioRegion, "Radio Region"}, {g_strSettingRdsAf, "RDS AF (Alternative Frequencies)"},
      {g_strSettingChannelSetting, "Channel Setting"}, {g_strSettingChannel, "Channel"},
      {g_strSettingHdSpeakerAccessory, "HD Speaker Accessory"}, {g_strSettingSpeakers, "Speakers"},
      {g_strSettingPartnerMic, "Premium Partner Mic"}, {g_strSettingGuestMode, "Guest Mode"},
      {g_strSettingAdvancedFeatures, "Advanced features"}, {g_strSettingWhiteLedAlwaysOn, "White LED Always On"},
      {g_strSettingMotionSensorSensitivity, "Motion Sensor Sensitivity"},
      {g_strSettingAutoStartRecording, "Auto-start Recording"}, {g_strSettingPhotoMode, "Photo Mode"},
      {g_strSettingVideoMode, "Video Mode"}, {g_strSettingTimelapseMode, "Timelapse Mode"},
      {g_strSettingLoopRecordingMode, "Loop Recording Mode"}, {g_strSettingVideoResolution, "Video Resolution"},
      {g_strSettingTimelapseInterval, "Timelapse Interval"}, {g_strSettingVideoTaggingInterval, "Video Tagging Interval"},
      {g_strSettingLoopRecordingInterval, "Loop Recording Interval"}, {g_strSettingVideoMicGain, "Video Microphone Gain"},
      {g_strSettingDateCaption, "Date Caption"}, {g_strSettingSpeakerSoundRecording, "Speaker Sound Recording"},
      {g_strSettingAutoCameraSleep, "Auto Camera Sleep"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.table[0], c.english);
    // One index below and one above the valid range must both give the English text, not an empty
    // one.
    EXPECT_EQ(c.table[-1], c.english);
    EXPECT_EQ(c.table[13], c.english);
    // A plain table has one text per language, so its size is the number of languages.
    EXPECT_EQ(c.table.size(), 13);
  }
}

// Texts that stay the same in some languages: the English text, or the text
// given, in exactly the languages listed.
TEST(TextTables, TextsKeptInTheirLanguages) {
  // Copying an initializer_list copies no elements. Rows built from the two lists at the top refer
  // to those arrays, which live as long as the program.
  struct Case { const TextTable& table; const char* text; std::initializer_list<int> languages; };
  // A table can have several rows, one for each text it keeps: g_strFirmwareTitle is "Firmware" in
  // languages 0 and 7 but has a Czech text of its own in 11.
  const Case cases[] = {
      {g_strSettingNoiseReduction, "Intercom Noise Shield\u2122", kAll},
      {g_strSettingAudioMixing, "Concurrent Audio\u2122", kAll},
      {g_strSettingBackgroundAudio, "Backdrop Audio\u2122", kAll},
      {g_strSettingNavigationSystem, "Route Prompt Priority", kAll},
      {g_strSettingAutoOnOff, "Auto On-Off", kAll},
      {g_strSettingAutoOff, "Auto Off", kAll},
      {g_strSettingSimpleUserInterface, "Simple User Interface", kAll},
      {g_strSettingBikeMakerSpeakers, "K-V Audio Vela Spkrs", kAll},
      {g_strSettingAudioMixingNoMark, "Concurrent Audio", {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {g_strSettingHdVoice, "HD Voice", {0, 2, 3, 5, 8, 9}},
      {g_strSettingHighQualityA2dp, "High Quality A2DP", {0, 12}},
      {g_strSettingPlc, "PLC (Packet Loss Concealment)", {0, 2, 3, 10}},
      {g_strSettingSidetone, "Sidetone", {0, 3}},
      {g_strSettingVoiceAssistant, "Voice Assistant", {0, 10}},
      {g_strSettingRegion, "Region", {0, 2, 12}},
      {g_strSettingVolume, "Volume", {0, 1, 3, 7}},
      {g_strSettingEssConfiguration, "ESS STATUS", kAsianNordicSlavic},
      {g_strSettingEssSensitivity, "ESS Sensitivity", {0, 4, 5, 8, 9, 10, 11, 12}},
      {g_strBasic, "Basic", {0, 2}},
      {g_strDate, "Date", {0, 1}},
      {g_strFirmwareTitle, "Firmware", {0, 7}},
      // Czech splits the header as the other languages do: "Správa" / "firmwaru".
      {g_strFirmwareTitle, "Spr\u00E1va", {11}},
      {g_strManagementTitle, "firmwaru", {11}},
      {g_strManagementTitle, "Management", {0, 2}},
      {g_strEqBalance, "Balance", {0, 1, 2, 6}},
      {g_strEqBassBoost, "Bass Boost", {0, 2}},
      {g_strEqMidBoost, "Mid Boost", {0, 2}},
      {g_strEqTrebleBoost, "Treble Boost", {0, 2}},
      {g_strEqBassBoost2, "Bass Boost", {0, 7}},
      {g_strEqTrebleBoost2, "Treble Boost", {0, 7}},
      {g_strIntercom, "Intercom", {0, 1, 3, 7}},
      {g_strPriorityIntercom, "\u25B6 Intercom", {0, 1, 3, 7}},
      {g_strVideo1080p30, "1080p/30fps", {0, 2, 3, 4, 5, 6, 7, 9, 10, 12}},
      {g_strVideo720p60, "720p/60fps", {0, 2, 3, 4, 5, 6, 7, 9, 10, 12}},
      {g_strVideo720p30, "720p/30fps", {0, 2, 3, 4, 5, 6, 7, 9, 10, 12}},
      {g_strOneSecond, "1 sec", {0, 7}},
      {g_strOneMinute, "1 min", {0, 1, 3, 6, 7, 10, 12}},
      {g_strEssLight, "ESS ON", kAsianNordicSlavic},
      {g_strEssHeadlight, "Position Light + ESS ON", kAsianNordicSlavic},
      {g_strEssFlashingLight, "Fog Light + ESS ON", kAsianNordicSlavic},
      {g_strEssDisabled, "ESS OFF", kAsianNordicSlavic},
  };
  for (const Case& c : cases) {
    // The id and the language are printed on failure, because many rows share this one line.
    for (int lang : c.languages) EXPECT_EQ(c.table[lang], c.text) << TextIdName(c.table.Id()) << " in " << lang;
    // Kept for every language: no translator may add an entry.
    if (c.languages.size() == 13) {
      // Equal texts alone would not show that the entry is marked as common to all languages, so
      // the catalogue is asked as well. Concurrent Audio without the trademark sign lists only 12
      // languages, as French is left out, and therefore skips this.
      EXPECT_TRUE(TextCatalog::Program().IsSameInEveryLanguage(c.table.Id()));
    }
  }

  struct ColumnCase { const TextColumnTable& table; int col; const char* text; std::initializer_list<int> languages; };
  // The column numbers count from 0 in the order of the English lists above, so region 2 is "Asia"
  // and voice prompt language 22 is the last one, "Slovene".
  const ColumnCase columns[] = {
      {g_strRegionNames, 2, "Asia", {0, 3, 6}},
      {g_strRegionNames, 3, "Australia", {0, 3, 6, 10, 12}},
      {g_strRegionNames, 4, "Europe", {0, 1}},
      {g_strRegionNames, 5, "Japan", {0, 2, 7}},
      {g_strVoicePromptLanguages, 22, "Slovene", kAll},
  };
  for (const ColumnCase& c : columns)
    for (int lang : c.languages) EXPECT_EQ(c.table.At(lang, c.col), c.text) << TextIdName(c.table.Id(c.col)) << lang;
  // Column 0 is left out because of its "(Common)" suffix. Column 1 must read "CH 2" and column 8
  // "CH 9", untranslated in each language.
  for (int lang : kAll)
    for (int col = 1; col <= 8; ++col) EXPECT_EQ(g_strChannels1To9.At(lang, col), "CH " + std::to_string(col + 1));
}

// Rules a translation must follow; each is checked once the entry exists.
TEST(TextTables, TranslationsKeepBrandsAndDifferWhereTheyMust) {
  const TextCatalog& texts = TextCatalog::Program();
  // The words must appear somewhere in the text, in any position; the languages in except are free
  // to write them otherwise.
  struct Keep { const TextTable& table; const char* words; std::initializer_list<int> except; };
  const Keep keeps[] = {
      {g_strSettingIntercomAudioMixing, "Concurrent Audio\u2122", {}},
      {g_strSettingBrandHdSpeakers, "Tolka", {LANG_KOREAN}},
      {g_strSettingPartnerSpeakers, "Premium Partner", {LANG_JAPANESE, LANG_KOREAN}},
      {g_strSettingPartnerMic, "Premium Partner", {LANG_JAPANESE, LANG_KOREAN}},
  };
  for (const Keep& k : keeps) {
    for (int lang : kAll) {
      if (std::find(k.except.begin(), k.except.end(), lang) != k.except.end()) continue;
      // No check for an existing entry is needed here: the English texts contain these words
      // themselves, so a language that shows the English passes too.
      EXPECT_NE(k.table[lang].find(k.words), std::string::npos) << TextIdName(k.table.Id()) << " in " << lang;
    }
  }
  for (int lang : kAll) {
    if (lang == LANG_KOREAN) continue;
    // This text is looked up by its id, not through a table object. The result is wrapped in a
    // std::string so that it can be searched.
    EXPECT_NE(std::string(LookupText(TextId::FirmwareNotSupported, lang)).find("Mirkal NOVA"), std::string::npos)
        << lang;
  }

  // Translated where the English word must not stay.
  struct Translated { const TextTable& table; int nLanguage; };
  // These pairs are the counterpart of the lists in the previous test. German keeps the English
  // "Bass Boost" in the first equaliser set and must translate the second; for Dutch it is the
  // other way round.
  const Translated translated[] = {
      {g_strSettingAudioMixingNoMark, LANG_FRENCH}, {g_strEssLight, LANG_FRENCH},
      {g_strSettingEssConfiguration, LANG_FRENCH}, {g_strEqBassBoost2, LANG_GERMAN},
      {g_strEqTrebleBoost2, LANG_GERMAN}, {g_strEqBassBoost, LANG_DUTCH}, {g_strEqTrebleBoost, LANG_DUTCH},
  };
  for (const Translated& t : translated) {
    // A language without its own entry is skipped, so a translation still to come does not fail
    // the test.
    if (!texts.HasText(t.table.Id(), t.nLanguage)) continue;
    EXPECT_NE(t.table[t.nLanguage], t.table[0]) << TextIdName(t.table.Id()) << " in " << t.nLanguage;
  }
  // The two equaliser sets differ in these languages.
  struct Differ { const TextTable& first; const TextTable& second; int nLanguage; };
  const Differ differs[] = {
      {g_strEqBassBoost, g_strEqBassBoost2, LANG_FINNISH},
      {g_strEqTrebleBoost, g_strEqTrebleBoost2, LANG_FINNISH},
      {g_strEqTrebleBoost, g_strEqTrebleBoost2, LANG_FRENCH},
  };
  for (const Differ& d : differs) {
    // Both entries must exist before they are compared. The two sets have the same English texts,
    // so two tables that both show English could not differ.
    if (!texts.HasText(d.first.Id(), d.nLanguage) || !texts.HasText(d.second.Id(), d.nLanguage)) continue;
    EXPECT_NE(d.first[d.nLanguage], d.second[d.nLanguage]) << TextIdName(d.second.Id()) << " in " << d.nLanguage;
  }
}
