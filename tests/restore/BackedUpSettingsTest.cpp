// The backed-up settings list without a page: which models, tabs, versions
// and variants get which rows, how each value is written, values the
// archive did not hold, where the archive holds each value, and that the
// list and the settings grid show the same value of a setting they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "device/DeviceProfile.h"
#include "device/ModelList.h"
#include "device/SubPages.h"
#include "firmware/SettingsArchive.h"
#include "restore/BackedUpSettings.h"
#include "restore/BackedUpSettingsCatalogue.h"
#include "restore/RestorePageTexts.h"
#include "settings/SettingsCatalogue.h"
#include "text/Language.h"
#include "text/TextCatalog.h"
#include "text/Texts.h"

namespace {

using Arrange = std::function<void(CDeviceProfile&)>;
using Effect = BackedUpSettingsList::Effect;

constexpr int kBasic = kSubPageDeviceSettings;

CDeviceProfile Profile(int nModel, int nMajor, int nMinor, const Arrange& setup = {}) {
  CDeviceProfile p;
  p.m_nModel = nModel;
  p.m_nVersionMajor = nMajor;
  p.m_nVersionMinor = nMinor;
  if (setup) setup(p);
  return p;
}

// The list for an archive of nModel at nMajor.nMinor (every key held).
struct Listing {
  Listing(int model, int major, int minor, int tab = kBasic, int variant1 = 3)
      : nModel(model), nMajor(major), nMinor(minor), nTab(tab), nVariant1(variant1) {}

  int nModel = 0;
  int nMajor = 1, nMinor = 0;
  int nTab = kBasic;
  int nVariant1 = 3;
  int nLanguage = LANG_ENGLISH;
  Arrange setup;

  BackedUpSettingsList Make(const ArchiveKeys* pKeys = nullptr, const CDeviceProfile* pDevice = nullptr) const {
    const CDeviceProfile archived = Profile(nModel, nMajor, nMinor, setup);
    BackedUpSettingsRequest r;
    r.nTarget = nModel;
    r.nTabKind = nTab;
    r.nLanguage = nLanguage;
    r.nHidVariant1 = nVariant1;
    r.pArchived = &archived;
    r.pKeys = pKeys;
    r.pDevice = pDevice;
    return MakeBackedUpSettingsList(r);
  }
};

std::vector<std::string> Labels(const BackedUpSettingsList& list) {
  std::vector<std::string> labels;
  for (const BackedUpSettingRow& row : list.rows) labels.push_back(row.label);
  return labels;
}

std::string Hex(int nModel) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", unsigned(nModel));
  return text;
}

// The value of the row labelled label ("?" when there is none, "??" when
// there are several).
std::string ValueOf(const BackedUpSettingsList& list, const std::string& label) {
  std::string value = "?";
  for (const BackedUpSettingRow& row : list.rows) {
    if (row.label == label) value = value == "?" ? row.value : "??";
  }
  return value;
}

// --- the builder ---

TEST(BackedUpSettingsList, ModelsWithoutRowsLeaveTheListAsItIsOnEveryTab) {
  // Unknown codes and the first models, whose settings stand in the
  // information pairs.
  for (int nModel : {0x1234, 0x4D10, 0x6000, 0x6110, 0x4D05, 0x2010, 0x5210, 0x4D85}) {
    for (int nTab : {0, 1, 2, 3}) {
      for (int nMajor : {1, 4, 5}) {
        const BackedUpSettingsList list = Listing{nModel, nMajor, 2, nTab}.Make();
        EXPECT_EQ(list.effect, Effect::kUntouched) << std::hex << nModel << " tab " << nTab;
        EXPECT_TRUE(list.rows.empty()) << std::hex << nModel << " tab " << nTab;
      }
    }
  }
}

TEST(BackedUpSettingsList, EveryTabButBasicHidesTheListOfAModelWithRows) {
  // 0x3560 at 1.0 has no rows on its Basic tab, yet hides the list on the others.
  for (int nModel : {0x4210, 0x4430, 0x5520, 0x5534, 0x5510, 0x5570, 0x3560, 0x3540}) {
    for (int nTab : {0, 2, 3, 7}) {
      for (int nVariant : {3, 4}) {
        const BackedUpSettingsList list = Listing{nModel, 1, 0, nTab, nVariant}.Make();
        EXPECT_EQ(list.effect, Effect::kHidden) << std::hex << nModel << " tab " << nTab;
        EXPECT_TRUE(list.rows.empty()) << std::hex << nModel << " tab " << nTab;
      }
    }
  }
  const BackedUpSettingsList basic = Listing{0x3560, 1, 0}.Make();
  EXPECT_EQ(basic.effect, Effect::kUntouched) << "no row set below 1.1: the list as it is";
  EXPECT_TRUE(basic.rows.empty());
}

// The row counts the catalogue states per model, at each threshold of the
// archived version and of m_nHidVariant1.
TEST(BackedUpSettingsList, RowCountsPerModelAtEachThreshold) {
  struct Case {
    int nModel, nMajor, nMinor, nVariant;
    std::size_t nRows;
  };
  const Case cases[] = {
      {0x4210, 1, 0, 3, 4},  {0x4210, 1, 1, 3, 6},  {0x4210, 1, 4, 3, 11}, {0x4210, 1, 5, 3, 13}, {0x4210, 2, 0, 4, 13},
      {0x4310, 1, 0, 3, 13}, {0x4350, 3, 0, 4, 13}, {0x4330, 1, 0, 3, 13}, {0x4510, 1, 0, 3, 13}, {0x4530, 1, 0, 3, 13},
      {0x2030, 1, 0, 3, 13}, {0x4610, 1, 0, 3, 14}, {0x4410, 1, 0, 3, 12}, {0x4430, 1, 0, 4, 12}, {0x5424, 1, 0, 4, 13},
      {0x5424, 1, 0, 3, 14}, {0x5428, 2, 0, 5, 14}, {0x5434, 1, 0, 4, 13}, {0x5426, 1, 0, 4, 12}, {0x5426, 1, 0, 3, 13},
      {0x3300, 1, 0, 4, 11}, {0x5520, 1, 0, 3, 8},  {0x5520, 1, 2, 3, 9},  {0x5520, 1, 3, 3, 10}, {0x5520, 1, 9, 3, 10},
      {0x5520, 2, 0, 3, 12}, {0x5520, 3, 1, 4, 12}, {0x6112, 1, 0, 3, 12}, {0x6114, 1, 0, 3, 8},  {0x5534, 1, 0, 4, 11},
      {0x5534, 1, 0, 3, 12}, {0x6310, 1, 0, 3, 2},  {0x6340, 1, 0, 3, 2},  {0x3080, 1, 0, 3, 3},  {0x3070, 1, 0, 4, 3},
      {0x3070, 1, 0, 3, 4},  {0x6320, 1, 0, 3, 6},  {0x6335, 1, 0, 4, 6},  {0x6330, 1, 0, 3, 6},  {0x5526, 1, 9, 3, 10},
      {0x5526, 2, 0, 3, 12}, {0x5720, 1, 0, 3, 10}, {0x5720, 3, 0, 3, 10}, {0x5610, 1, 0, 3, 7},  {0x5611, 1, 1, 3, 8},
      {0x5612, 1, 9, 3, 8},  {0x5620, 2, 0, 3, 11}, {0x5621, 2, 5, 4, 11}, {0x5510, 1, 9, 3, 18}, {0x5510, 2, 0, 3, 22},
      {0x5510, 2, 1, 3, 22}, {0x5510, 2, 2, 3, 23}, {0x5510, 2, 9, 3, 23}, {0x5510, 3, 0, 3, 25}, {0x5580, 1, 9, 3, 9},
      {0x5580, 2, 0, 3, 11}, {0x5580, 2, 5, 3, 11}, {0x5580, 2, 6, 3, 13}, {0x5570, 1, 3, 4, 11}, {0x5570, 1, 3, 3, 11},
      {0x5570, 1, 4, 4, 12}, {0x5570, 1, 4, 3, 13}, {0x5576, 1, 0, 3, 12}, {0x5530, 1, 3, 3, 8},  {0x5530, 1, 4, 3, 10},
      {0x5530, 2, 0, 4, 11}, {0x5530, 2, 1, 4, 10}, {0x5530, 2, 1, 3, 11}, {0x5532, 1, 0, 3, 10}, {0x5532, 3, 0, 4, 10},
      {0x5550, 1, 1, 3, 6},  {0x5550, 1, 2, 3, 5},  {0x5550, 2, 0, 3, 7},  {0x3560, 1, 0, 3, 0},  {0x3560, 1, 1, 3, 2},
      {0x3570, 1, 0, 3, 0},  {0x3570, 1, 1, 3, 1},  {0x3500, 2, 1, 3, 0},  {0x3500, 2, 2, 3, 1},  {0x3540, 0, 0, 3, 1},
  };
  for (const Case& c : cases) {
    const BackedUpSettingsList list = Listing{c.nModel, c.nMajor, c.nMinor, kBasic, c.nVariant}.Make();
    EXPECT_EQ(list.effect, Effect::kUntouched);
    EXPECT_EQ(list.rows.size(), c.nRows) << std::hex << c.nModel << std::dec << " at " << c.nMajor << "." << c.nMinor
                                         << " variant " << c.nVariant;
  }
}

// Rows whose place the catalogue names, where a row set adds or moves one.
TEST(BackedUpSettingsList, RowsMovedOrAddedByTheThresholds) {
  struct Case {
    int nModel, nMajor, nMinor, nVariant;
    std::size_t nRow;
    const char* label;
  };
  const Case cases[] = {
      {0x4210, 1, 1, 3, 2, "Motion Sensor Sensitivity"},
      {0x4210, 1, 5, 3, 4, "Smart Volume Control"},
      {0x4210, 1, 5, 3, 10, "FM Station Guide"},
      {0x4610, 1, 0, 3, 13, "White LED Always On"},
      {0x4410, 1, 0, 3, 5, "HD Intercom"},
      {0x5424, 1, 0, 3, 11, "FM Station Guide"},
      {0x5426, 1, 0, 3, 0, "Audio Boost"},
      {0x5520, 1, 2, 3, 3, "HD Intercom"},
      {0x5520, 1, 3, 3, 6, "FM Station Guide"},
      {0x5520, 1, 3, 3, 9, "Intercom Noise Shield™"},
      {0x5534, 1, 0, 3, 9, "FM Station Guide"},
      {0x5534, 1, 0, 3, 7, "Headset Language"},
      {0x3070, 1, 0, 3, 2, "FM Station Guide"},
      {0x3070, 1, 0, 3, 3, "Sidetone"},
      {0x3080, 1, 0, 3, 2, "Sidetone"},
      {0x5510, 1, 9, 3, 17, "Auto Camera Sleep"},
      {0x5510, 2, 2, 3, 9, "Photo Mode"},
      {0x5510, 3, 0, 3, 24, "Auto Camera Sleep"},
      {0x5580, 2, 6, 3, 10, "Audio Boost"},
      {0x5580, 2, 6, 3, 12, "Audio Equalizer"},
      {0x5570, 1, 4, 3, 7, "FM Station Guide"},
      {0x5576, 1, 0, 3, 0, "Auto-start Recording"},
      {0x5550, 2, 0, 3, 1, "Concurrent Audio™"},
  };
  for (const Case& c : cases) {
    const BackedUpSettingsList list = Listing{c.nModel, c.nMajor, c.nMinor, kBasic, c.nVariant}.Make();
    ASSERT_LT(c.nRow, list.rows.size()) << std::hex << c.nModel;
    EXPECT_EQ(list.rows[c.nRow].label, c.label)
        << std::hex << c.nModel << std::dec << " at " << c.nMajor << "." << c.nMinor << " row " << c.nRow;
  }
  const auto labels = Labels(Listing{0x4430, 1, 0}.Make());
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "VOX Phone"), 0) << "0x4410 and 0x4430 have no VOX phone";
  const auto at3 = Labels(Listing{0x5510, 3, 0}.Make());
  EXPECT_EQ(std::count(at3.begin(), at3.end(), "High Quality A2DP"), 0) << "gone from 3.0";
}

TEST(BackedUpSettingsList, ValueWords) {
  struct Case {
    const char* name;
    int nModel, nMajor, nMinor;
    Arrange setup;
    const char* label;
    const char* value;
  };
  using P = CDeviceProfile&;
  const Case cases[] = {
      // The backdrop sensitivity of word 0 counts down from 10.
      {"sensitivity 4", 0x4210, 1, 0, [](P p) { p.m_nBasicSetting[0] = 4; }, "Intercom-audio Backdrop Sensitivity",
       "7"},
      {"sensitivity 11", 0x4210, 1, 0, [](P p) { p.m_nBasicSetting[0] = 11; }, "Intercom-audio Backdrop Sensitivity",
       "0"},
      {"sensitivity 12", 0x4310, 1, 0, [](P p) { p.m_nBasicSetting[0] = 12; }, "Intercom-audio Backdrop Sensitivity",
       "-1"},
      {"sensitivity 10", 0x4310, 1, 0, [](P p) { p.m_nBasicSetting[0] = 10; }, "Intercom-audio Backdrop Sensitivity",
       "1"},
      // Motion sensor: never Medium.
      {"motion 1", 0x4210, 1, 1, [](P p) { p.m_nBasicSetting[3] = 1; }, "Motion Sensor Sensitivity", "Disable"},
      {"motion 2", 0x4210, 1, 1, [](P p) { p.m_nBasicSetting[3] = 2; }, "Motion Sensor Sensitivity", "Low"},
      {"motion 0", 0x4210, 1, 1, [](P p) { p.m_nBasicSetting[3] = 0; }, "Motion Sensor Sensitivity", "High"},
      {"motion 3", 0x4210, 1, 4, [](P p) { p.m_nBasicSetting[3] = 3; }, "Motion Sensor Sensitivity", "High"},
      {"motion 9", 0x4210, 1, 4, [](P p) { p.m_nBasicSetting[3] = 9; }, "Motion Sensor Sensitivity", "High"},
      // Smart volume of word 2 bits 1-2, 0 while bit 3 or 4 is set.
      {"volume none", 0x4210, 1, 5, [](P p) { p.m_nBasicSetting[2] = 0; }, "Smart Volume Control", "Disabled"},
      {"volume bit 1", 0x4210, 1, 5, [](P p) { p.m_nBasicSetting[2] = 0x2; }, "Smart Volume Control", "Low"},
      {"volume bit 2", 0x4310, 1, 0, [](P p) { p.m_nBasicSetting[2] = 0x4; }, "Smart Volume Control", "Medium"},
      {"volume both", 0x4310, 1, 0, [](P p) { p.m_nBasicSetting[2] = 0x6; }, "Smart Volume Control", "High"},
      {"volume bit 3", 0x4310, 1, 0, [](P p) { p.m_nBasicSetting[2] = 0xE; }, "Smart Volume Control", "Disabled"},
      // Flags of word 2: Enabled while set.
      {"boost set", 0x4310, 1, 0, [](P p) { p.m_nBasicSetting[2] = 1 << 7; }, "Audio Boost", "Enabled"},
      {"boost clear", 0x4310, 1, 0, [](P p) { p.m_nBasicSetting[2] = ~(1 << 7); }, "Audio Boost", "Disabled"},
      {"vox phone bit 15", 0x4210, 1, 0, [](P p) { p.m_nBasicSetting[2] = 0x8000; }, "VOX Phone", "Enabled"},
      {"backdrop volume", 0x4530, 1, 0, [](P p) { p.m_nBasicSetting[2] = 1 << 9; }, "Backdrop Audio Volume Management",
       "Enabled"},
      {"white LED", 0x4610, 1, 0, [](P p) { p.m_nBasicSetting[4] = 0x8000; }, "White LED Always On", "Enabled"},
      // Members: most read Enabled when not 0, audio boost, voice prompt
      // and noise shield Disabled only for 1.
      {"boost 1", 0x5520, 2, 0, [](P p) { p.m_nAudioBoost = 1; }, "Audio Boost", "Disabled"},
      {"boost 0", 0x5520, 2, 0, [](P p) { p.m_nAudioBoost = 0; }, "Audio Boost", "Enabled"},
      {"boost 2", 0x5520, 2, 0, [](P p) { p.m_nAudioBoost = 2; }, "Audio Boost", "Enabled"},
      {"prompt 1", 0x5530, 1, 0, [](P p) { p.m_nVoicePrompt = 1; }, "Voice Prompt", "Disabled"},
      {"prompt 2", 0x5530, 1, 0, [](P p) { p.m_nVoicePrompt = 2; }, "Voice Prompt", "Enabled"},
      {"shield 1", 0x6320, 1, 0, [](P p) { p.m_nIntercomNoiseShield = 1; }, "Intercom Noise Shield™", "Disabled"},
      {"shield -1", 0x6320, 1, 0, [](P p) { p.m_nIntercomNoiseShield = -1; }, "Intercom Noise Shield™", "Enabled"},
      {"recording 1", 0x5576, 1, 0, [](P p) { p.m_nAutoStartRecording = 1; }, "Auto-start Recording", "Disabled"},
      {"vox 2", 0x5530, 1, 0, [](P p) { p.m_nHandsfreeVox = 2; }, "VOX Phone", "Enabled"},
      {"vox 0", 0x5530, 1, 0, [](P p) { p.m_nHandsfreeVox = 0; }, "VOX Phone", "Disabled"},
      {"a2dp", 0x5610, 1, 0, [](P p) { p.m_nBitpoolRate = 1; }, "High Quality A2DP", "Enabled"},
      {"mixing", 0x5550, 2, 0, [](P p) { p.m_nBackdropAudio = 1; }, "Concurrent Audio™", "Enabled"},
      {"priority 0", 0x5520, 2, 0, [](P p) { p.m_nAudioSourcePriority = 0; }, "Audio Source Priority", "Intercom"},
      {"priority 1", 0x5520, 2, 0, [](P p) { p.m_nAudioSourcePriority = 1; }, "Audio Source Priority", "Music"},
      {"priority 7", 0x5510, 3, 0, [](P p) { p.m_nAudioSourcePriority = 7; }, "Audio Source Priority", "Music"},
      // Levels, and the values outside them.
      {"level 3", 0x5424, 1, 0, [](P p) { p.m_nVoxSensitivity[0] = 3; }, "VOX Sensitivity", "Level 3"},
      {"level 10", 0x5520, 1, 0, [](P p) { p.m_nVoxSensitivity[0] = 10; }, "VOX Sensitivity", "Level 10"},
      {"level 0", 0x6114, 1, 0, [](P p) { p.m_nVoxSensitivity[0] = 0; }, "VOX Sensitivity", ""},
      {"level 11", 0x5526, 2, 0, [](P p) { p.m_nVoxSensitivity[0] = 11; }, "VOX Sensitivity", ""},
      {"smart volume word 2", 0x5424, 1, 0, [](P p) { p.m_nSmartVolumeControl[0] = 2; }, "Smart Volume Control",
       "Medium"},
      {"smart volume word 0", 0x5426, 1, 0, [](P p) { p.m_nSmartVolumeControl[0] = 0; }, "Smart Volume Control",
       "Disabled"},
      {"smart volume word 9", 0x5426, 1, 0, [](P p) { p.m_nSmartVolumeControl[0] = 9; }, "Smart Volume Control",
       "High"},
      // Languages of word 1 bits 0-3: 11 and above read the first.
      {"language 10", 0x5424, 1, 0, [](P p) { p.m_nBasicSetting[1] = 10; }, "Unit Language", "Finnish"},
      {"language 11", 0x6310, 1, 0, [](P p) { p.m_nBasicSetting[1] = 11; }, "Unit Language", "English"},
      {"language 12", 0x3070, 1, 0, [](P p) { p.m_nBasicSetting[1] = 12; }, "Unit Language", "English"},
      {"headset language", 0x5534, 1, 0, [](P p) { p.m_nBasicSetting[1] = 0x1F4; }, "Headset Language", "German"},
      // Equaliser of word 1 bits 5-8.
      {"eq none", 0x3300, 1, 0, [](P p) { p.m_nBasicSetting[1] = 0; }, "Audio Equalizer", "Off"},
      {"eq bit 5", 0x3300, 1, 0, [](P p) { p.m_nBasicSetting[1] = 1 << 5; }, "Audio Equalizer", "Balance"},
      {"eq bits 5 6", 0x5534, 1, 0, [](P p) { p.m_nBasicSetting[1] = 3 << 5; }, "Audio Equalizer", "Mid Boost"},
      {"eq bit 7", 0x5580, 2, 6, [](P p) { p.m_nBasicSetting[1] = 1 << 7; }, "Audio Equalizer", "Treble Boost"},
      {"eq bits 5 7", 0x3300, 1, 0, [](P p) { p.m_nBasicSetting[1] = 5 << 5; }, "Audio Equalizer", "Off"},
      {"hd speaker", 0x5570, 1, 4, [](P p) { p.m_nBasicSetting[1] = 1 << 9; }, "HD Speaker Accessory", "Enabled"},
      // Camera words.
      {"photo burst", 0x5510, 1, 0, [](P p) { p.m_nCameraSetting[0] = 1; }, "Photo Mode", "Burst Shot"},
      {"resolution bit 2", 0x5510, 1, 0, [](P p) { p.m_nCameraSetting[0] = 1 << 2; }, "Video Resolution", "720p/60fps"},
      {"resolution bit 3", 0x5510, 2, 0, [](P p) { p.m_nCameraSetting[0] = 1 << 3; }, "Video Resolution", "720p/30fps"},
      {"resolution both", 0x5510, 3, 0, [](P p) { p.m_nCameraSetting[0] = 3 << 2; }, "Video Resolution", "1080p/30fps"},
      {"video mode early", 0x5510, 1, 9, [](P p) { p.m_nCameraSetting[0] = 1 << 1; }, "Video Mode", "Timelapse Mode"},
      {"video mode loop", 0x5510, 2, 0, [](P p) { p.m_nCameraSetting[2] = 1 << 7; }, "Video Mode",
       "Loop Recording Mode"},
      {"video mode word 0 from 2.0", 0x5510, 2, 0, [](P p) { p.m_nCameraSetting[0] = 1 << 1; }, "Video Mode",
       "Video Mode"},
      {"timelapse", 0x5510, 2, 2, [](P p) { p.m_nCameraSetting[0] = 1 << 4; }, "Timelapse Interval", "10 secs"},
      {"tagging", 0x5510, 2, 0, [](P p) { p.m_nCameraSetting[2] = 1; }, "Video Tagging Interval", "3 mins"},
      {"tagging bit 1", 0x5510, 2, 0, [](P p) { p.m_nCameraSetting[2] = 2; }, "Video Tagging Interval", "5 mins"},
      {"loop interval", 0x5510, 2, 0, [](P p) { p.m_nCameraSetting[2] = 3 << 2; }, "Loop Recording Interval", "1 min"},
      {"mic gain", 0x5510, 3, 0, [](P p) { p.m_nCameraSetting[2] = 1 << 5; }, "Video Microphone Gain", "High"},
      {"phone recording", 0x5510, 3, 0, [](P p) { p.m_nCameraSetting[0] = 1 << 11; }, "▶ Phone", "Enabled"},
      {"sound recording off", 0x5510, 3, 0, [](P p) { p.m_nCameraSetting[0] = 0xF00; }, "Speaker Sound Recording",
       "Disabled"},
      // The channel units: the channel as the settings grid numbers it, the
      // volume steps 8 to 12 as 1 to 5.
      {"channel 1", 0x3570, 1, 1, [](P p) { p.m_nBasicSetting[0] = 1; }, "Channel", "1"},
      {"channel 9", 0x3540, 1, 0, [](P p) { p.m_nBasicSetting[0] = 9; }, "Channel", "9"},
      {"channel 0", 0x3500, 2, 2, [](P p) { p.m_nBasicSetting[0] = 0; }, "Channel", "0"},
      {"volume 8", 0x3560, 1, 1, [](P p) { p.m_nBasicSetting[1] = 8; }, "Volume", "1"},
      {"volume 12", 0x3560, 1, 1, [](P p) { p.m_nBasicSetting[1] = 12; }, "Volume", "5"},
      {"volume 7", 0x3560, 1, 1, [](P p) { p.m_nBasicSetting[1] = 7; }, "Volume", "3"},
      {"volume 13", 0x3560, 1, 1, [](P p) { p.m_nBasicSetting[1] = 13; }, "Volume", "3"},
      {"volume 0", 0x3560, 1, 1, [](P p) { p.m_nBasicSetting[1] = 0; }, "Volume", "3"},
  };
  for (const Case& c : cases) {
    Listing listing{c.nModel, c.nMajor, c.nMinor};
    listing.setup = c.setup;
    EXPECT_EQ(ValueOf(listing.Make(), c.label), c.value) << c.name;
  }
}

TEST(BackedUpSettingsList, LanguageChangesTheTextsButNotTheRows) {
  Listing english{0x5510, 3, 0};
  english.setup = [](CDeviceProfile& p) { p.m_nAudioBoost = 1; };
  Listing german = english;
  german.nLanguage = LANG_GERMAN;
  const BackedUpSettingsList en = english.Make();
  const BackedUpSettingsList de = german.Make();
  ASSERT_EQ(en.rows.size(), de.rows.size());
  for (std::size_t i = 0; i < en.rows.size(); ++i) {
    EXPECT_EQ(en.rows[i].id, de.rows[i].id) << i;
    EXPECT_EQ(de.rows[i].label, LookupText(DescribeSetting(de.rows[i].id).label, LANG_GERMAN)) << i;
  }
  EXPECT_EQ(de.rows[0].value, GetStrDisabled(LANG_GERMAN));
  EXPECT_NE(de.rows[0].value, en.rows[0].value);
  EXPECT_EQ(de.rows[1].value, GetStrDisabled(LANG_GERMAN));
}

TEST(BackedUpSettingsList, ValuesComeFromTheArchiveAndVersionsFromWhereTheKeySays) {
  // The connected device has been updated and its settings changed since.
  CDeviceProfile device = Profile(0x5520, 2, 0, [](CDeviceProfile& p) {
    p.m_nHandsfreeVox = 0;
    p.m_nAudioBoost = 1;
  });
  Listing listing{0x5520, 1, 0};
  listing.setup = [](CDeviceProfile& p) {
    p.m_nHandsfreeVox = 1;
    p.m_nAudioBoost = 0;
  };
  const BackedUpSettingsList list = listing.Make(nullptr, &device);
  EXPECT_EQ(list.rows.size(), 8u) << "the archived firmware chooses the rows";
  EXPECT_EQ(ValueOf(list, "VOX Phone"), "Enabled");
  EXPECT_EQ(ValueOf(list, "Audio Boost"), "Enabled");
}

// A value the archive did not hold is not shown as the default the profile
// started with.
TEST(BackedUpSettingsList, ValuesTheArchiveDidNotHoldReadNotBackedUp) {
  CDeviceProfile written = Profile(0x5424, 1, 0, [](CDeviceProfile& p) {
    p.m_nAudioBoost = 1;
    p.m_nHandsfreeVox = 1;
    p.m_nBasicSetting[1] = 4;  // German
    p.m_nVoxSensitivity[0] = 2;
  });
  std::string text = EncodeSettingsArchive(written);
  // An older archive without these lines.
  for (const char* key : {"keyAudioBoost=", "keyBasicSettingMirkal02=", "keyBasicSettingPelgarVOXSensitivity01="}) {
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    text.erase(at, text.find('\n', at) + 1 - at);
  }
  const SettingsArchiveContent archive = DecodeSettingsArchive(text);
  for (int nLanguage : {LANG_ENGLISH, LANG_JAPANESE}) {
    BackedUpSettingsRequest r;
    r.nTarget = 0x5424;
    r.nTabKind = kBasic;
    r.nLanguage = nLanguage;
    r.pArchived = &archive.profile;
    r.pKeys = &archive.keys;
    const BackedUpSettingsList list = MakeBackedUpSettingsList(r);
    ASSERT_EQ(list.rows.size(), 14u);
    for (const BackedUpSettingRow& row : list.rows) {
      const bool bMissing = row.id == SettingId::AudioBoostField || row.id == SettingId::UnitLanguageWord1 ||
                            row.id == SettingId::VoxSensitivityLevel;
      EXPECT_EQ(row.bBackedUp, !bMissing) << row.label;
      if (bMissing) {
        EXPECT_EQ(row.value, GetStrNotBackedUp(nLanguage)) << row.label;
      }
    }
    EXPECT_EQ(list.rows[2].value, GetStrEnabled(nLanguage)) << "VOX Phone was held";
  }
}

// --- the catalogue as data ---

// Every source a row reads has the archive key that holds it, and that key
// is the only key of the archive the value depends on.
TEST(BackedUpSettingsCatalogue, EachValueComesFromTheArchiveKeyNamedForIt) {
  // The integers of the archive a value may read.
  struct Slot {
    ArchiveField field;
    int nIndex;
    std::function<int&(CDeviceProfile&)> ref;
  };
  std::vector<Slot> slots;
  using F = ArchiveField;
  for (int i = 0; i < 10; ++i)
    slots.push_back(
        {F::kBasicSetting, i, [i](CDeviceProfile& p) -> int& { return p.m_nBasicSetting[std::size_t(i)]; }});
  for (int i = 0; i < 4; ++i)
    slots.push_back(
        {F::kCameraSetting, i, [i](CDeviceProfile& p) -> int& { return p.m_nCameraSetting[std::size_t(i)]; }});
  for (int i = 0; i < 2; ++i) {
    slots.push_back(
        {F::kVoxSensitivity, i, [i](CDeviceProfile& p) -> int& { return p.m_nVoxSensitivity[std::size_t(i)]; }});
    slots.push_back({F::kSmartVolumeControl, i,
                     [i](CDeviceProfile& p) -> int& { return p.m_nSmartVolumeControl[std::size_t(i)]; }});
  }
#define ODM_MEMBER(field, member) slots.push_back({F::field, 0, [](CDeviceProfile& p) -> int& { return p.member; }})
  ODM_MEMBER(kIntercomVox, m_nIntercomVox);
  ODM_MEMBER(kHandsfreeVox, m_nHandsfreeVox);
  ODM_MEMBER(kVoicePrompt, m_nVoicePrompt);
  ODM_MEMBER(kBitpoolRate, m_nBitpoolRate);
  ODM_MEMBER(kSidetone, m_nSidetone);
  ODM_MEMBER(kIntercomNoiseShield, m_nIntercomNoiseShield);
  ODM_MEMBER(kAudioBoost, m_nAudioBoost);
  ODM_MEMBER(kAutoStartRecording, m_nAutoStartRecording);
  ODM_MEMBER(kHdIntercom, m_nHdIntercom);
  ODM_MEMBER(kFmStationGuide, m_nFmStationGuide);
  ODM_MEMBER(kHdVoice, m_nHdVoice);
  ODM_MEMBER(kAudioSourcePriority, m_nAudioSourcePriority);
  ODM_MEMBER(kBackdropAudio, m_nBackdropAudio);
  ODM_MEMBER(kRoutePromptPriority, m_nRoutePromptPriority);
  ODM_MEMBER(kAutoOnOff, m_nAutoOnOff);
#undef ODM_MEMBER

  std::mt19937 random(31);
  std::uniform_int_distribution<int> anyWord(0, 0xFFFF);
  int nChecked = 0;
  for (const ListKey& key : BackedUpSettingsKeys()) {
    for (const ListRowSet& set : key.sets) {
      for (const ListRow& row : set.rows) {
        for (int nMajor : {1, 2}) {
          CDeviceProfile base = Profile(0x5510, nMajor, 0);
          ArchiveField field{};
          int nIndex = -1;
          ASSERT_TRUE(ArchiveSlotOf(row.Source(), base, field, nIndex)) << SettingName(row.setting);
          bool bNamedSlotMatters = false;
          for (int n = 0; n < 64; ++n) {
            for (Slot& slot : slots) slot.ref(base) = anyWord(random);
            const int nValue = row.Source().Read(base);
            for (Slot& slot : slots) {
              CDeviceProfile other = base;
              slot.ref(other) = anyWord(random);
              const bool bNamed = slot.field == field && slot.nIndex == nIndex;
              if (bNamed) {
                bNamedSlotMatters = bNamedSlotMatters || row.Source().Read(other) != nValue;
              } else {
                ASSERT_EQ(row.Source().Read(other), nValue)
                    << SettingName(row.setting) << " reads field " << int(slot.field) << "." << slot.nIndex;
              }
            }
          }
          EXPECT_TRUE(bNamedSlotMatters) << SettingName(row.setting);
          ++nChecked;
        }
      }
    }
  }
  EXPECT_GT(nChecked, 0);
}

// The first key that names a model decides, and a key with row sets names
// only models that the restore page shows as a list.
TEST(BackedUpSettingsCatalogue, KeysNameEachModelOnce) {
  std::vector<int> seen;
  for (const ListKey& key : BackedUpSettingsKeys()) {
    device_rules::ForEachModel(key.models, [&](int nModel) {
      ASSERT_GE(nModel, 0) << key.models;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), nModel), 0) << std::hex << nModel;
      seen.push_back(nModel);
      EXPECT_EQ(FindBackedUpSettingsKey(nModel), &key) << std::hex << nModel;
    });
  }
}

// --- the list against the settings grid ---

// What the grid shows for a setting, as the list would write it: a check
// cell's state as Enabled or Disabled, a choice as its option's text.
bool SameValue(const ListRow& row, const BackedUpSettingRow& listed, const SettingsGridRow& grid, int nLanguage,
               const std::string& context) {
  if (grid.kind == CellKind::Check) {
    EXPECT_TRUE(row.rule.IsOnOff()) << context;
    return listed.value == (grid.nCheck == 0 ? GetStrEnabled(nLanguage) : GetStrDisabled(nLanguage));
  }
  const std::string option = grid.options[std::size_t(grid.nSelection)];
  if (row.rule.word == ListRule::Word::Number) {
    // The list writes the number the grid's option names ("Level 7", "Channel 3").
    const std::size_t blank = option.rfind(' ');
    return listed.value == (blank == std::string::npos ? option : option.substr(blank + 1));
  }
  // The list states a level that is off as "Disabled" where the grid offers "Disable".
  return listed.value == option || (option == GetStrDisable(nLanguage) && listed.value == GetStrDisabled(nLanguage));
}

// For every model, version and variant of the catalogue, with archived
// profiles of every sort of value, a setting that the list and the settings
// grid both show for the same model and firmware shows the same value. The
// grid's rows are those of a device at the archived firmware, its edited
// profile the archived one.
TEST(BackedUpSettingsVersusGrid, SharedSettingsShowTheSameValue) {
  std::mt19937 random(32);
  std::uniform_int_distribution<int> anyWord(0, 0xFFFF);
  std::uniform_int_distribution<int> flag(0, 1);
  std::uniform_int_distribution<int> small(0, 12);
  const int versions[][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 9}, {2, 0},
                             {2, 1}, {2, 2}, {2, 5}, {2, 6}, {2, 9}, {3, 0}, {3, 1}, {3, 5}, {5, 0}};
  int nCompared = 0;
  std::vector<int> modelsCompared;
  for (const ListKey& key : BackedUpSettingsKeys()) {
    if (key.sets.empty()) continue;
    device_rules::ForEachModel(key.models, [&](int nModel) {
      for (const auto& version : versions) {
        for (int nVariant : {3, 4}) {
          for (int nSample = 0; nSample < 12; ++nSample) {
            CDeviceProfile archived = Profile(nModel, version[0], version[1], [&](CDeviceProfile& p) {
              // Every bit pattern, or the small numbers of the settings
              // that take a whole word.
              for (int& word : p.m_nBasicSetting) word = nSample % 3 == 0 ? small(random) : anyWord(random);
              for (int& word : p.m_nCameraSetting) word = anyWord(random);
              p.m_nVoxSensitivity[0] = small(random);
              p.m_nSmartVolumeControl[0] = small(random);
              for (int* member : {&p.m_nIntercomVox, &p.m_nHandsfreeVox, &p.m_nVoicePrompt, &p.m_nBitpoolRate,
                                  &p.m_nSidetone, &p.m_nIntercomNoiseShield, &p.m_nAudioBoost, &p.m_nAutoStartRecording,
                                  &p.m_nHdIntercom, &p.m_nFmStationGuide, &p.m_nHdVoice, &p.m_nAudioSourcePriority,
                                  &p.m_nBackdropAudio, &p.m_nRoutePromptPriority, &p.m_nAutoOnOff}) {
                *member = flag(random);
              }
            });
            const int nLanguage = nSample % 2 == 0 ? LANG_ENGLISH : LANG_RUSSIAN;
            BackedUpSettingsRequest r;
            r.nTarget = nModel;
            r.nTabKind = kBasic;
            r.nLanguage = nLanguage;
            r.nHidVariant1 = nVariant;
            r.pArchived = &archived;
            r.pDevice = &archived;
            const BackedUpSettingsList list = MakeBackedUpSettingsList(r);
            const ListRowSet* pSet = nullptr;
            for (const ListRowSet& set : key.sets) {
              if (set.Holds(archived, archived, nVariant)) {
                pSet = &set;
                break;
              }
            }
            if (pSet == nullptr) continue;
            ASSERT_EQ(list.rows.size(), pSet->rows.size());

            SettingsGridContext grid;
            grid.nDeviceTarget = nModel;
            grid.nLanguage = nLanguage;
            grid.nHidVariant1 = nVariant;
            grid.pDevice = &archived;
            grid.pEdited = &archived;
            const std::vector<SettingsGridRow> gridRows = SettingsGridRows(grid);
            for (std::size_t i = 0; i < list.rows.size(); ++i) {
              const BackedUpSettingRow& listed = list.rows[i];
              if (listed.id == SettingId::kCount) continue;
              for (const SettingsGridRow& g : gridRows) {
                if (g.id != listed.id || (g.kind == CellKind::Choice && g.nSelection < 0)) continue;
                const std::string context = SettingName(listed.id) + std::string(" of ") + Hex(nModel) + " at " +
                                            std::to_string(version[0]) + "." + std::to_string(version[1]) +
                                            " variant " + std::to_string(nVariant);
                EXPECT_EQ(listed.label, g.label) << context;
                EXPECT_TRUE(SameValue(pSet->rows[i], listed, g, nLanguage, context))
                    << context << ": list \"" << listed.value << "\", grid "
                    << (g.kind == CellKind::Check ? std::to_string(g.nCheck) : g.options[std::size_t(g.nSelection)]);
                ++nCompared;
                modelsCompared.push_back(nModel);
              }
            }
          }
        }
      }
    });
  }
  EXPECT_GT(nCompared, 0);
  // Every model with rows shares settings with its grid.
  std::sort(modelsCompared.begin(), modelsCompared.end());
  for (const ListKey& key : BackedUpSettingsKeys()) {
    if (key.sets.empty()) continue;
    device_rules::ForEachModel(key.models, [&](int nModel) {
      EXPECT_TRUE(std::binary_search(modelsCompared.begin(), modelsCompared.end(), nModel))
          << Hex(nModel) << " was never compared";
    });
  }
}

}  // namespace
