// The backed-up settings list without a page: which models, tabs, versions
// and variants get which rows, how each value is written, values the
// archive did not hold, where the archive holds each value, and that the
// list and the settings grid show the same value of a setting they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <span>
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

// The tab on which the tests expect rows. The test for the other tabs passes 0, 2, 3 and 7 and
// expects a hidden list there, so this constant must differ from those four numbers.
constexpr int kBasic = kSubPageDeviceSettings;

// setup runs after the model and version are filled in, so it may overwrite them as well as the
// settings. The check for an empty setup is needed because calling an empty std::function throws.
// Members that setup does not touch keep the values a new CDeviceProfile starts with.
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
  // Takes only what most cases vary; language, speaker type, connected firmware and setup are
  // assigned afterwards. The default variant of 3 matters to the counts: 0x5424 at 1.0 has 14 rows
  // with variant 3 and 13 with variant 4, so a case that leaves the variant out expects the longer
  // list.
  Listing(int model, int major, int minor, int tab = kBasic, int variant1 = 3)
      : nModel(model), nMajor(major), nMinor(minor), nTab(tab), nVariant1(variant1) {}

  int nModel = 0;
  int nMajor = 1, nMinor = 0;
  int nTab = kBasic;
  int nVariant1 = 3;
  int nLanguage = LANG_ENGLISH;
  // Takes part in naming the equaliser presets: the value cases pass 8 for a 0x3211 whose word 4
  // is 9 and expect "Music Balance".
  int nSpeakerType = 0;
  // The connected device's firmware; the archived one when not set.
  int nDeviceMajor = -1, nDeviceMinor = 0;
  // Applied to the archived profile alone. The connected device that Make builds never gets it, so
  // a value wrongly read from the device shows up as a starting value instead of the one the case
  // set.
  Arrange setup;

  // Builds both profiles as locals and hands the request pointers to them. The list therefore has
  // to be complete when MakeBackedUpSettingsList returns: its rows are read after both profiles
  // are gone. With pKeys left null, the cases expect values as if the archive held each of them.
  BackedUpSettingsList Make(const ArchiveKeys* pKeys = nullptr, const CDeviceProfile* pDevice = nullptr) const {
    const CDeviceProfile archived = Profile(nModel, nMajor, nMinor, setup);
    // A negative nDeviceMajor means that the device runs the archived firmware, and nDeviceMinor
    // is then ignored. Zero could not serve as the mark, since 0.0 is a version the tests use. For
    // example, archived 1.0 with device 2.0 gives two profiles whose versions differ, while -1
    // gives two of version 1.0.
    const CDeviceProfile device =
        nDeviceMajor < 0 ? Profile(nModel, nMajor, nMinor) : Profile(nModel, nDeviceMajor, nDeviceMinor);
    BackedUpSettingsRequest r;
    r.nTarget = nModel;
    r.nTabKind = nTab;
    r.nLanguage = nLanguage;
    r.nHidVariant1 = nVariant1;
    r.nSpeakerType = nSpeakerType;
    r.pArchived = &archived;
    r.pKeys = pKeys;
    // A device passed by the caller wins over nDeviceMajor and nDeviceMinor. Only the test that
    // needs changed settings on the device itself uses this; the others differ at most in
    // firmware.
    r.pDevice = pDevice != nullptr ? pDevice : &device;
    return MakeBackedUpSettingsList(r);
  }
};

// Keeps the order of the rows and any duplicates, so callers can count how often a label occurs,
// including not at all.
std::vector<std::string> Labels(const BackedUpSettingsList& list) {
  std::vector<std::string> labels;
  for (const BackedUpSettingRow& row : list.rows) labels.push_back(row.label);
  return labels;
}

// For failure messages. The cast is there because %X takes an unsigned argument; even eight hex
// digits with the prefix and the terminator need 11 of the 16 characters.
std::string Hex(int nModel) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", unsigned(nModel));
  return text;
}

// The value of the row labelled label ("?" when there is none, "??" when
// there are several).
std::string ValueOf(const BackedUpSettingsList& list, const std::string& label) {
  // Starts as the mark for "no such row". That keeps a missing row apart from a row with an empty
  // value, which is what several cases expect: a VOX level of 0 on 0x6114 must give "", not "?".
  std::string value = "?";
  for (const BackedUpSettingRow& row : list.rows) {
    if (row.label == label) value = value == "?" ? row.value : "??";
  }
  return value;
}

// A value of the list: the model and archived version, the archived
// settings, the row's label and the text it must show.
struct ValueCase {
  const char* name;
  int nModel, nMajor, nMinor;
  Arrange setup;
  const char* label;
  const char* value;
  // Stands last with a default so that the many cases that do not depend on the speakers can leave
  // it out. It must stay last, because the tables fill this struct by position.
  int nSpeakerType = 0;
};

// Runs each case on the Basic tab with variant 3, the defaults of Listing, so a label that appears
// only with another variant cannot be tested through here. EXPECT lets the remaining cases run
// after a failure, and the case name in the message tells which entry of the table it was.
void ExpectValues(std::span<const ValueCase> cases) {
  for (const ValueCase& c : cases) {
    Listing listing{c.nModel, c.nMajor, c.nMinor};
    listing.setup = c.setup;
    listing.nSpeakerType = c.nSpeakerType;
    EXPECT_EQ(ValueOf(listing.Make(), c.label), c.value) << c.name;
  }
}

// --- the builder ---

TEST(BackedUpSettingsList, ModelsWithoutRowsLeaveTheListAsItIsOnEveryTab) {
  // Unknown codes and the first models, whose settings stand in the
  // information pairs.
  for (int nModel : {0x1234, 0x4D10, 0x6000, 0x6110, 0x4D05, 0x2010, 0x5210, 0x4D85}) {
    // Basic is among the tabs here on purpose. A model with a key hides the list on most other
    // tabs, so kUntouched on each of these tabs shows that the model is not handled at all, rather
    // than merely having no rows on Basic.
    for (int nTab : {0, 1, 2, 3}) {
      for (int nMajor : {1, 4, 5}) {
        const BackedUpSettingsList list = Listing{nModel, nMajor, 2, nTab}.Make();
        EXPECT_EQ(list.effect, Effect::kUntouched) << std::hex << nModel << " tab " << nTab;
        EXPECT_TRUE(list.rows.empty()) << std::hex << nModel << " tab " << nTab;
      }
    }
  }
}

// Hidden and untouched both come with no rows, so the row count alone cannot tell them apart; the
// effect has to be checked too. Both variants are tried because the variant may change which rows
// a model has, but must not change whether another tab hides the list.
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
  // The counterpart on the Basic tab. Version 1.0 lies below the first row set of 0x3560, which
  // has 2 rows from 1.1, and an empty Basic tab must report kUntouched where the other tabs report
  // kHidden.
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
  // The entries sit on both sides of a threshold, so moving one by a single minor version fails a
  // case. Counts need not grow with the version: 0x5550 has 6 rows at 1.1, 5 at 1.2 and 7 at 2.0.
  // The variant may begin to matter only from some version: 0x5570 has 11 rows at 1.3 with either
  // variant, but at 1.4 has 12 with variant 4 and 13 with variant 3.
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
    // std::hex stays in force on a stream until it is undone, so std::dec must come before the
    // version and the count; otherwise a minor version of 10 would be printed as a.
    EXPECT_EQ(list.rows.size(), c.nRows) << std::hex << c.nModel << std::dec << " at " << c.nMajor << "." << c.nMinor
                                         << " variant " << c.nVariant;
  }
}

// Rows whose place the catalogue names, where a row set adds or moves one.
TEST(BackedUpSettingsList, RowsMovedOrAddedByTheThresholds) {
  struct Case {
    int nModel, nMajor, nMinor, nVariant;
    // Counted from 0, so the last row of a list of 25 is 24, as in the 0x5510 case at 3.0.
    std::size_t nRow;
    const char* label;
  };
  // Checks positions, which the counts above cannot see: swapping two rows leaves a count
  // unchanged. Several entries name the last row, such as row 9 of the 10 that 0x5520 has at 1.3
  // and row 17 of the 18 that 0x5510 has at 1.9, so a row added in front of them is noticed.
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
    // Must be an ASSERT and must come first: the next check indexes the rows, and reading beyond
    // the end would be undefined behaviour rather than a failed test. It ends the whole test, so
    // later cases do not run after it fails.
    ASSERT_LT(c.nRow, list.rows.size()) << std::hex << c.nModel;
    EXPECT_EQ(list.rows[c.nRow].label, c.label)
        << std::hex << c.nModel << std::dec << " at " << c.nMajor << "." << c.nMinor << " row " << c.nRow;
  }
  // The absence of a row cannot be put in the table above, so these two checks count the label in
  // the whole list and expect 0.
  const auto labels = Labels(Listing{0x4430, 1, 0}.Make());
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "VOX Phone"), 0) << "0x4410 and 0x4430 have no VOX phone";
  const auto at3 = Labels(Listing{0x5510, 3, 0}.Make());
  EXPECT_EQ(std::count(at3.begin(), at3.end(), "High Quality A2DP"), 0) << "gone from 3.0";
}

TEST(BackedUpSettingsList, ValueWords) {
  using P = CDeviceProfile&;
  // Each case sets the one word or member it is about, at its edges and beyond. Backdrop
  // sensitivity is 11 minus the value, without clamping: 4 gives 7, 12 gives -1. A clear flag is
  // tested with ~(1 << 7), all bits set but its own, which shows that no neighbour is read. 0x1F4
  // has 4 in its low four bits and reads German, whatever the bits above hold. Volume takes 7 off
  // the steps 8 to 12, so 8 gives 1 and 12 gives 5; 7, 13 and 0 all fall back to 3.
  const ValueCase cases[] = {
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
  ExpectValues(cases);
}

TEST(BackedUpSettingsList, LanguageChangesTheTextsButNotTheRows) {
  Listing english{0x5510, 3, 0};
  // With 1, audio boost reads Disabled, which gives row 0 a word that is translated, unlike a
  // number or a level that could look alike in both languages.
  english.setup = [](CDeviceProfile& p) { p.m_nAudioBoost = 1; };
  // A copy taken after setup is assigned, so both listings have the same settings and differ in
  // language only.
  Listing german = english;
  german.nLanguage = LANG_GERMAN;
  const BackedUpSettingsList en = english.Make();
  const BackedUpSettingsList de = german.Make();
  // The loop below indexes both lists by the length of the English one, so unequal lengths have to
  // stop the test here.
  ASSERT_EQ(en.rows.size(), de.rows.size());
  for (std::size_t i = 0; i < en.rows.size(); ++i) {
    EXPECT_EQ(en.rows[i].id, de.rows[i].id) << i;
    // Fetches the expected label through the row's own id, so that texts and catalogue can change
    // without changing this test; what is checked is that the list passes the requested language
    // on.
    EXPECT_EQ(de.rows[i].label, LookupText(DescribeSetting(de.rows[i].id).label, LANG_GERMAN)) << i;
  }
  EXPECT_EQ(de.rows[0].value, GetStrDisabled(LANG_GERMAN));
  // Guards the check before it: if the German text fell back to the English one, comparing with
  // GetStrDisabled could still succeed, but the two lists would then show the same word.
  EXPECT_NE(de.rows[0].value, en.rows[0].value);
  EXPECT_EQ(de.rows[1].value, GetStrDisabled(LANG_GERMAN));
}

TEST(BackedUpSettingsList, ValuesComeFromTheArchiveAndVersionsFromWhereTheKeySays) {
  // The connected device has been updated and its settings changed since.
  CDeviceProfile device = Profile(0x5520, 2, 0, [](CDeviceProfile& p) {
    // Each of the two settings is the opposite of the archived one below. Read from the device,
    // VOX phone would show Disabled through its 0 and audio boost Disabled through its 1, while
    // the archive gives Enabled for both, so taking either value from the wrong profile changes
    // the text.
    p.m_nHandsfreeVox = 0;
    p.m_nAudioBoost = 1;
  });
  Listing listing{0x5520, 1, 0};
  listing.setup = [](CDeviceProfile& p) {
    p.m_nHandsfreeVox = 1;
    p.m_nAudioBoost = 0;
  };
  const BackedUpSettingsList list = listing.Make(nullptr, &device);
  // 0x5520 has 8 rows at 1.0 and 12 at 2.0, so the count shows which firmware was asked. This
  // holds for this model; others choose their rows by the connected firmware, as the cases with a
  // device version further down show.
  EXPECT_EQ(list.rows.size(), 8u) << "the archived firmware chooses the rows";
  EXPECT_EQ(ValueOf(list, "VOX Phone"), "Enabled");
  EXPECT_EQ(ValueOf(list, "Audio Boost"), "Enabled");
}

// A value the archive did not hold is not shown as the default the profile
// started with.
TEST(BackedUpSettingsList, ValuesTheArchiveDidNotHoldReadNotBackedUp) {
  // The settings to be removed are given real values first. The rows must then say that nothing
  // was backed up because the line is missing, not because the value happened to be a starting
  // value.
  CDeviceProfile written = Profile(0x5424, 1, 0, [](CDeviceProfile& p) {
    p.m_nAudioBoost = 1;
    p.m_nHandsfreeVox = 1;
    p.m_nBasicSetting[1] = 4;  // German
    p.m_nVoxSensitivity[0] = 2;
  });
  // Goes through the real text form, so the set of held keys comes from decoding an archive and
  // not from a set made up by the test.
  std::string text = EncodeSettingsArchive(written);
  // An older archive without these lines.
  for (const char* key : {"keyAudioBoost=", "keyBasicSettingMirkal02=", "keyBasicSettingPelgarVOXSensitivity01="}) {
    // The ASSERT below protects the erase: with npos as its start, erase would throw. It also
    // reports a renamed key by name instead of leaving the test to pass over an archive that lacks
    // nothing.
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    // Removes the line together with its newline, since the length is the newline's position plus
    // 1 minus the start. If the last line had no newline, npos + 1 wraps to 0 and the length
    // becomes a huge number, which erase cuts down to the rest of the text.
    text.erase(at, text.find('\n', at) + 1 - at);
  }
  // Holds both the profile and the set of keys that the requests below point to, so it has to live
  // as long as the loop.
  const SettingsArchiveContent archive = DecodeSettingsArchive(text);
  for (int nLanguage : {LANG_ENGLISH, LANG_JAPANESE}) {
    // Device, variant and speaker type stay at the request's own defaults. The 14 rows expected
    // are those of 0x5424 with variant 3 in the counts above; variant 4 would give 13.
    BackedUpSettingsRequest r;
    r.nTarget = 0x5424;
    r.nTabKind = kBasic;
    r.nLanguage = nLanguage;
    r.pArchived = &archive.profile;
    r.pKeys = &archive.keys;
    const BackedUpSettingsList list = MakeBackedUpSettingsList(r);
    ASSERT_EQ(list.rows.size(), 14u);
    for (const BackedUpSettingRow& row : list.rows) {
      // One id for each line erased above. The numbers in the keys start at 1, so the key ending
      // in 02 holds m_nBasicSetting[1], which is the unit language row. Because bBackedUp is
      // compared on each row, a missing key that marked an unrelated row would fail as well.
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

// The row counts of the headsets that keep their settings in bits of the
// configuration words and of the later member-field models, at each
// threshold of the archived and the connected firmware, m_nHidVariant1 and
// the speaker type.
TEST(BackedUpSettingsList, RowCountsOfTheLaterModels) {
  struct Case {
    int nModel, nMajor, nMinor, nVariant;
    std::size_t nRows;
    // The defaults keep most entries short: device major -1 reaches Make unchanged and stands for
    // the archived version. An entry that needs the speaker type alone still has to spell out -1,
    // 0 before it, as the one for 0x3134 at 2.0 does.
    int nDeviceMajor = -1, nDeviceMinor = 0, nSpeakerType = 0;
  };
  // Entries with a device version show which firmware a model's rows follow. 0x3116 archived at
  // 3.0 has 17 rows on a device at 1.9, but archived at 1.0 has 16 on a device at 2.0. 0x5416 gets
  // 11, 12 and 13 rows for devices at 1.0, 1.1 and 1.2, even though the first of these is archived
  // at 1.2. 0x5623 at 1.10 has 9 rows, between the 8 of 1.0 and the 11 of 2.0, so the minor
  // version is a number of its own and not a decimal place.
  const Case cases[] = {
      {0x3110, 1, 0, 3, 15},
      {0x3110, 1, 1, 3, 16},
      {0x3110, 2, 0, 3, 16},
      {0x3110, 2, 1, 3, 17},
      {0x3110, 3, 0, 3, 16},
      {0x3110, 3, 1, 4, 17},
      {0x3110, 3, 1, 3, 18},
      {0x3146, 1, 0, 4, 18},
      {0x3140, 5, 0, 3, 16},
      {0x3112, 1, 0, 3, 15},
      {0x3112, 1, 1, 3, 16},
      {0x3112, 2, 9, 3, 16},
      {0x3112, 3, 0, 3, 15},
      {0x3112, 3, 1, 3, 17},
      {0x3112, 3, 3, 4, 17},
      {0x3114, 1, 0, 3, 15},
      {0x3114, 1, 1, 3, 16},
      {0x3114, 2, 9, 3, 16},
      {0x3114, 3, 0, 3, 15},
      {0x3128, 1, 0, 4, 4},
      {0x3128, 1, 0, 3, 5},
      {0x3124, 1, 0, 4, 4},
      {0x3126, 1, 0, 3, 5},
      {0x3144, 1, 0, 3, 5},
      {0x3144, 1, 0, 4, 4},
      {0x3152, 1, 0, 3, 4},
      {0x3127, 9, 0, 3, 16},
      {0x3150, 1, 0, 4, 3},
      {0x6461, 1, 0, 3, 0},
      {0x6700, 2, 0, 4, 0},
      {0x3340, 1, 0, 3, 11},
      {0x3341, 1, 0, 4, 11},
      {0x3400, 1, 0, 3, 9},
      {0x5590, 1, 0, 4, 9},
      {0x5590, 1, 0, 3, 10},
      {0x3085, 1, 0, 3, 10},
      {0x5552, 1, 0, 4, 9},
      {0x5552, 1, 0, 3, 10},
      {0x6322, 1, 0, 3, 10},
      {0x3350, 1, 0, 4, 9},
      {0x3052, 1, 0, 4, 9},
      {0x3072, 1, 0, 3, 10},
      {0x6038, 1, 0, 3, 5},
      {0x6039, 1, 0, 4, 5},
      {0x4D16, 1, 0, 3, 4},
      {0x4D06, 1, 0, 3, 4},
      {0x6801, 1, 0, 3, 2},
      {0x6815, 1, 0, 3, 2},
      {0x6800, 1, 0, 3, 7},
      {0x6804, 1, 0, 3, 7},
      {0x6510, 1, 0, 3, 7},
      {0x5553, 1, 0, 3, 7},
      {0x3170, 1, 0, 3, 15},
      {0x3134, 1, 0, 3, 15},
      {0x3134, 2, 0, 3, 15, -1, 0, 9},
      {0x3264, 1, 0, 3, 15},
      {0x3217, 1, 0, 3, 15},
      {0x3211, 1, 0, 4, 14},
      {0x3215, 1, 0, 3, 14},
      {0x3156, 1, 0, 3, 15},
      {0x3240, 1, 0, 3, 15},
      {0x3148, 1, 0, 3, 15},
      {0x3154, 1, 0, 3, 15},
      {0x3320, 1, 0, 3, 16},
      {0x3310, 1, 0, 3, 17},
      {0x3330, 1, 0, 3, 17},
      {0x3116, 3, 0, 3, 17, 1, 9},
      {0x3116, 1, 0, 3, 16, 2, 0},
      {0x3130, 1, 0, 3, 0},
      {0x3118, 1, 0, 3, 10},
      {0x3136, 1, 0, 3, 10},
      {0x3142, 1, 0, 3, 5},
      {0x5710, 1, 1, 3, 8},
      {0x5710, 1, 2, 3, 9},
      {0x5623, 1, 0, 3, 8},
      {0x5623, 1, 10, 3, 9},
      {0x5623, 2, 0, 3, 11},
      {0x5622, 1, 0, 3, 8},
      {0x5622, 1, 1, 3, 9},
      {0x5622, 2, 0, 3, 12},
      {0x5624, 1, 9, 3, 9},
      {0x5624, 2, 0, 3, 10},
      {0x5524, 1, 0, 3, 4},
      {0x5524, 1, 1, 3, 5},
      {0x5524, 2, 0, 3, 7},
      {0x5536, 1, 0, 3, 5},
      {0x5522, 3, 0, 3, 5},
      {0x6210, 1, 9, 3, 8},
      {0x6210, 2, 0, 3, 10},
      {0x6400, 1, 0, 3, 11},
      {0x5910, 1, 0, 3, 8},
      {0x5920, 1, 1, 3, 9},
      {0x3030, 1, 0, 4, 3},
      {0x3032, 1, 0, 3, 3},
      {0x3032, 1, 0, 4, 2},
      {0x3050, 1, 3, 3, 3},
      {0x3050, 1, 3, 4, 2},
      {0x3050, 1, 4, 4, 1},
      {0x3050, 1, 4, 3, 2},
      {0x3060, 1, 0, 4, 3},
      {0x3040, 1, 0, 3, 3},
      {0x5560, 1, 0, 3, 1},
      {0x5562, 1, 0, 3, 1},
      {0x5564, 1, 0, 3, 1},
      {0x4050, 1, 0, 3, 1},
      {0x5410, 1, 0, 3, 7},
      {0x5410, 1, 1, 3, 8},
      {0x5410, 1, 9, 3, 8},
      {0x5410, 2, 0, 3, 12},
      {0x5412, 1, 0, 3, 12},
      {0x5412, 1, 1, 4, 13},
      {0x5412, 1, 2, 4, 12},
      {0x5412, 1, 2, 3, 13},
      {0x5414, 1, 0, 3, 12},
      {0x5414, 1, 1, 3, 13},
      {0x5420, 1, 0, 3, 13},
      {0x5418, 1, 0, 4, 12},
      {0x5418, 1, 0, 3, 13},
      {0x5416, 1, 2, 3, 11, 1, 0},
      {0x5416, 1, 0, 3, 12, 1, 1},
      {0x5416, 1, 0, 3, 13, 1, 2},
      {0x6010, 1, 5, 3, 11, 1, 1},
      {0x6012, 1, 0, 3, 12, 1, 2},
      {0x6014, 1, 0, 3, 9, 1, 1},
      {0x6016, 1, 0, 3, 10, 1, 2},
      {0x6018, 1, 0, 3, 9, 1, 0},
      {0x6018, 1, 0, 3, 10, 1, 1},
      {0x6026, 1, 0, 3, 10, 1, 0},
      {0x6028, 1, 0, 3, 11},
      {0x6030, 1, 0, 3, 11},
      {0x6032, 1, 0, 3, 11},
      {0x6036, 1, 0, 3, 11},
      {0x6034, 1, 0, 3, 13},
      {0x6020, 1, 0, 3, 6},
      {0x6022, 1, 0, 3, 6},
      {0x6024, 1, 0, 3, 6},
  };
  for (const Case& c : cases) {
    Listing listing{c.nModel, c.nMajor, c.nMinor, kBasic, c.nVariant};
    listing.nDeviceMajor = c.nDeviceMajor;
    listing.nDeviceMinor = c.nDeviceMinor;
    listing.nSpeakerType = c.nSpeakerType;
    const BackedUpSettingsList list = listing.Make();
    EXPECT_EQ(list.effect, Effect::kUntouched);
    EXPECT_EQ(list.rows.size(), c.nRows) << Hex(c.nModel) << " at " << c.nMajor << "." << c.nMinor << " variant "
                                         << c.nVariant << " device " << c.nDeviceMajor << "." << c.nDeviceMinor;
  }
}

// Separates the three effects that come without rows: kSpeedDials gives the tab over to the pairs,
// kHidden hides the list and kUntouched leaves it alone. A caller cannot tell them apart by the
// empty rows.
TEST(BackedUpSettingsList, SpeedDialTabOfTheModelsThatHandItToThePairs) {
  for (int nModel : {0x3340, 0x3341, 0x3400}) {
    // Written with parentheses because this stands inside a macro call: the preprocessor would
    // split the commas of a braced Listing into separate macro arguments, while parentheses keep
    // them together.
    EXPECT_EQ(Listing(nModel, 1, 0, kSubPageSpeedDial).Make().effect, Effect::kSpeedDials) << Hex(nModel);
    EXPECT_EQ(Listing(nModel, 1, 0, kSubPageFmRadio).Make().effect, Effect::kHidden) << Hex(nModel);
    EXPECT_EQ(Listing(nModel, 1, 0, 0).Make().effect, Effect::kHidden) << Hex(nModel);
  }
  EXPECT_EQ(Listing(0x5590, 1, 0, kSubPageSpeedDial).Make().effect, Effect::kHidden);
  // A key whose Basic tab has no rows still hides the list elsewhere; a model
  // tested without rows leaves it alone.
  EXPECT_EQ(Listing(0x6461, 1, 0, kSubPageSpeedDial).Make().effect, Effect::kHidden);
  EXPECT_EQ(Listing(0x6461, 1, 0).Make().effect, Effect::kUntouched);
  // 0x3130 also has no rows on Basic, as 0x6461 has none, yet the two differ here: this one leaves
  // the list alone on the speed dial tab too.
  EXPECT_EQ(Listing(0x3130, 1, 0, kSubPageSpeedDial).Make().effect, Effect::kUntouched);
}

TEST(BackedUpSettingsList, ValueWordsOfTheLaterModels) {
  using P = CDeviceProfile&;
  // The same kind of setting is stored differently from model to model, so most entries exist to
  // pin one layout. On 0x6800 the VOX level is the nibble at bits 8 to 11 plus 1: 0 gives Level 1,
  // 9 gives Level 10, and 10 gives an empty text. Values out of range are not treated alike
  // either: language 11 reads English on 0x6805, while 9 on 0x6038 shows nothing. Tables differ as
  // well: 0x3116 has Russian at 6, and 0x3320, which has no Russian, shows Chinese at 7.
  const ValueCase cases[] = {
      // Bits of word 0: audio boost, voice prompt and noise shield are off while set.
      {"boost bit", 0x3110, 1, 0, [](P p) { p.m_nBasicSetting[0] = 1 << 10; }, "Audio Boost", "Disabled"},
      {"boost clear", 0x3114, 3, 0, [](P p) { p.m_nBasicSetting[0] = 0; }, "Audio Boost", "Enabled"},
      {"vox clear", 0x3110, 1, 0, [](P p) { p.m_nBasicSetting[0] = 0xFFFE; }, "VOX Phone", "Disabled"},
      {"prompt bit", 0x3118, 1, 0, [](P p) { p.m_nBasicSetting[0] = 1 << 3; }, "Voice Prompt", "Disabled"},
      {"shield clear", 0x3128, 1, 0, [](P p) { p.m_nBasicSetting[0] = 0; }, "Intercom Noise Shield™", "Enabled"},
      {"edr bit", 0x4D16, 1, 0, [](P p) { p.m_nBasicSetting[0] = 1 << 2; }, "EDR (Enhanced Data Rate)", "Disabled"},
      {"guest", 0x3127, 1, 0, [](P p) { p.m_nBasicSetting[0] = 1 << 15; }, "Guest Mode", "Enabled"},
      {"mixing", 0x3114, 2, 0, [](P p) { p.m_nBasicSetting[1] = 1 << 11; }, "Bluetooth Intercom Concurrent Audio™",
       "Enabled"},
      // 0x3142 shows its backdrop volume bit the other way.
      {"volume bit 0x3142", 0x3142, 1, 0, [](P p) { p.m_nBasicSetting[1] = 1 << 6; },
       "Backdrop Audio Volume Management", "Disabled"},
      {"volume bit 0x3118", 0x3118, 1, 0, [](P p) { p.m_nBasicSetting[1] = 1 << 6; },
       "Backdrop Audio Volume Management", "Enabled"},
      {"mic sensitivity", 0x3142, 1, 0, [](P p) { p.m_nBasicSetting[1] = 1 << 8; }, "Microphone sensitivity", "2"},
      // Levels and numbers of word 1.
      {"vox level 1", 0x3110, 1, 0, [](P p) { p.m_nBasicSetting[1] = 1; }, "VOX Sensitivity", "Level 1"},
      {"vox level none", 0x3146, 1, 0, [](P p) { p.m_nBasicSetting[1] = 0; }, "VOX Sensitivity", ""},
      {"smart volume 3", 0x3110, 1, 0, [](P p) { p.m_nBasicSetting[1] = 1 << 5; }, "Smart Volume Control", "High"},
      {"smart volume 0", 0x3134, 1, 0, [](P p) { p.m_nBasicSetting[1] = 0; }, "Smart Volume Control", "Disabled"},
      {"backdrop 1", 0x3110, 1, 0, [](P p) { p.m_nBasicSetting[1] = 1 << 7; }, "Intercom-audio Backdrop Sensitivity",
       "1"},
      // Languages of word 3.
      {"language 10", 0x3110, 2, 1, [](P p) { p.m_nBasicSetting[3] = 10; }, "Unit Language", "Finnish"},
      {"language 11", 0x3146, 1, 0, [](P p) { p.m_nBasicSetting[3] = 11; }, "Unit Language", "English"},
      {"languages without Russian", 0x3320, 1, 0, [](P p) { p.m_nBasicSetting[3] = 7; }, "Unit Language",
       "Chinese"},
      {"languages without Russian 11", 0x3310, 1, 0, [](P p) { p.m_nBasicSetting[3] = 11; }, "Unit Language",
       "Czech"},
      {"languages B", 0x3116, 1, 0, [](P p) { p.m_nBasicSetting[3] = 6; }, "Unit Language", "Russian"},
      {"Czech of 0x3170", 0x3170, 1, 0, [](P p) { p.m_nBasicSetting[3] = 11; }, "Headset Language", "Czech"},
      {"Portuguese of 0x3217", 0x3217, 1, 0, [](P p) { p.m_nBasicSetting[3] = 12; }, "Headset Language",
       "Brazilian Portuguese"},
      {"Japanese of 0x3134", 0x3134, 1, 0, [](P p) { p.m_nBasicSetting[3] = 9; }, "Headset Language", "Japanese"},
      {"channel 3", 0x3128, 1, 0, [](P p) { p.m_nBasicSetting[3] = 3 << 6; }, "Channel Setting", "CH 3"},
      {"channel none", 0x3128, 1, 0, [](P p) { p.m_nBasicSetting[3] = 0; }, "Channel Setting", ""},
      {"language of word 1 bits 4-7", 0x3150, 1, 0, [](P p) { p.m_nBasicSetting[1] = 4 << 4; }, "Unit Language",
       "German"},
      // Equaliser presets as the grid names them.
      {"eq word 3", 0x3110, 3, 1, [](P p) { p.m_nBasicSetting[3] = 1 << 12; }, "Audio Equalizer", "Bass Boost"},
      {"eq word 3 bits 11 13", 0x3146, 1, 0, [](P p) { p.m_nBasicSetting[3] = 5 << 11; }, "Audio Equalizer", "Off"},
      {"eq basic speakers", 0x3134, 1, 1, [](P p) { p.m_nBasicSetting[3] = 1 << 11; }, "Audio Equalizer",
       "Balance"},
      {"eq first speakers", 0x3134, 1, 1,
       [](P p) {
         // The same word 3 as in the case before, which expects "Balance" with word 4 left alone.
         // Only word 4 differs, so the pair shows that it decides which set of preset names
         // applies.
         p.m_nBasicSetting[3] = 1 << 11;
         p.m_nBasicSetting[4] = 1;
       },
       "Audio Equalizer", "Music Enhanced"},
      {"eq partner speakers", 0x3211, 1, 0,
       [](P p) {
         // Word 3 is 0 and the preset name comes from word 4 together with speaker type 8. With
         // the same speaker type and 1 in word 4, the next case reads "Off", so both inputs have
         // to fit each other.
         p.m_nBasicSetting[3] = 0;
         p.m_nBasicSetting[4] = 9;
       },
       "Audio Equalizer", "Music Balance", 8},
      {"eq first speakers of a partner type", 0x3211, 1, 0, [](P p) { p.m_nBasicSetting[4] = 1; },
       "Audio Equalizer", "Off", 8},
      {"eq 0x3215", 0x3215, 1, 0, [](P p) { p.m_nBasicSetting[4] = 1; }, "Audio Equalizer", "Off"},
      {"eq 0x3264", 0x3264, 1, 0, [](P p) { p.m_nBasicSetting[3] = 0; }, "Audio Equalizer", "Music Balance"},
      {"eq 0x3156", 0x3156, 1, 0, [](P p) { p.m_nBasicSetting[3] = 2 << 11; }, "Audio Equalizer", "Voice"},
      {"eq 0x3112 speakers", 0x3112, 3, 3,
       [](P p) { p.m_nBasicSetting[3] = (1 << 14) | (1 << 11); }, "Audio Equalizer", "Music Enhanced"},
      // Models 0x3340 and 0x3341 as their grid reads them.
      {"eq 0x3340 word 1", 0x3340, 1, 0,
       [](P p) {
         // The two words disagree on purpose. Bit 5 of word 1 means "Balance", while 2 << 11 is
         // bit 12 of word 3, which 0x3110 at 3.1 shows as "Bass Boost"; a reader that took the
         // wrong word would be caught.
         p.m_nBasicSetting[1] = 1 << 5;
         p.m_nBasicSetting[3] = 2 << 11;
       },
       "Audio Equalizer", "Balance"},
      {"language 0x3341", 0x3341, 1, 0, [](P p) { p.m_nBasicSetting[1] = 7; }, "Unit Language", "Chinese"},
      {"language 0x3400", 0x3400, 1, 0, [](P p) { p.m_nBasicSetting[1] = 7; }, "Headset Language", "Chinese"},
      {"hd speaker 0x3340", 0x3340, 1, 0, [](P p) { p.m_nBasicSetting[1] = 1 << 13; }, "HD Speaker Accessory",
       "Enabled"},
      {"advanced 0x3400", 0x3400, 1, 0, [](P p) { p.m_nBasicSetting[1] = 1 << 12; }, "Advanced features", "Enabled"},
      {"language 0x5590", 0x5590, 1, 0, [](P p) { p.m_nBasicSetting[1] = 12; }, "Headset Language", "English"},
      {"language 0x5552", 0x5552, 1, 0,
       [](P p) {
         // Word 1 holds a different number as a decoy. The expected German is the 4 in word 2, so
         // reading the language from word 1, as 0x5590 does, would fail.
         p.m_nBasicSetting[1] = 1;
         p.m_nBasicSetting[2] = 4;
       },
       "Headset Language", "German"},
      {"priority 2", 0x3340, 1, 0, [](P p) { p.m_nAudioSourcePriority = 2; }, "Audio Source Priority", "Music"},
      {"language 0x6038", 0x6038, 1, 0, [](P p) { p.m_nBasicSetting[1] = 1 << 4; }, "Headset Language", "Italian"},
      {"language 0x6039", 0x6039, 1, 0, [](P p) { p.m_nBasicSetting[1] = 6 << 4; }, "Headset Language", "Polish"},
      {"language 0x6038 none", 0x6038, 1, 0, [](P p) { p.m_nBasicSetting[1] = 9 << 4; }, "Headset Language", ""},
      {"auto off", 0x6038, 1, 0, [](P p) { p.m_nBasicSetting[1] = 1 << 11; }, "Auto Off", "Enabled"},
      {"route prompt", 0x6039, 1, 0, [](P p) { p.m_nRoutePromptPriority = 1; }, "Route Prompt Priority", "Enabled"},
      // Nibbles and words of the 0x68xx models, 0x6510.
      {"language word 10", 0x6801, 1, 0, [](P p) { p.m_nBasicSetting[2] = 10; }, "Headset Language", "Finnish"},
      {"language word 11", 0x6805, 1, 0, [](P p) { p.m_nBasicSetting[2] = 11; }, "Headset Language", "English"},
      {"prompt bit 1", 0x6801, 1, 0, [](P p) { p.m_nBasicSetting[0] = 2; }, "Voice Prompt", "Enabled"},
      {"vox nibble 0", 0x6800, 1, 0, [](P p) { p.m_nBasicSetting[1] = 0; }, "VOX Sensitivity", "Level 1"},
      {"vox nibble 9", 0x6800, 1, 0, [](P p) { p.m_nBasicSetting[1] = 9 << 8; }, "VOX Sensitivity", "Level 10"},
      {"vox nibble 10", 0x6804, 1, 0, [](P p) { p.m_nBasicSetting[1] = 10 << 8; }, "VOX Sensitivity", ""},
      {"backdrop nibble 0", 0x6800, 1, 0, [](P p) { p.m_nBasicSetting[1] = 0; },
       "Intercom-audio Backdrop Sensitivity", "1"},
      {"backdrop nibble 4", 0x6800, 1, 0, [](P p) { p.m_nBasicSetting[1] = 4 << 12; },
       "Intercom-audio Backdrop Sensitivity", "5"},
      {"eq nibble 5", 0x6804, 1, 0, [](P p) { p.m_nBasicSetting[1] = 5 << 4; }, "Audio Equalizer", "Off"},
      {"backdrop 0x6510", 0x6510, 1, 0, [](P p) { p.m_nBasicSetting[1] = 1 << 11; },
       "Intercom-audio Backdrop Sensitivity", "1"},
      {"vox 0x6510", 0x6500, 1, 0, [](P p) { p.m_nBasicSetting[1] = 1 << 7; }, "VOX Sensitivity", "Level 1"},
      {"eq 0x6510", 0x5553, 1, 0, [](P p) { p.m_nBasicSetting[1] = 7 << 4; }, "Audio Equalizer", "Mid Boost"},
      {"hd voice bit 13", 0x6510, 1, 0, [](P p) { p.m_nBasicSetting[0] = 1 << 13; }, "HD Voice", "Enabled"},
      // Members of the later models.
      {"vox low", 0x5623, 2, 0, [](P p) { p.m_nVoxSensitivity[0] = 1; }, "VOX Sensitivity", "Low"},
      {"vox medium", 0x5622, 1, 5, [](P p) { p.m_nVoxSensitivity[0] = 2; }, "VOX Sensitivity", "Medium"},
      {"vox 4", 0x6400, 1, 0, [](P p) { p.m_nVoxSensitivity[0] = 4; }, "VOX Sensitivity", ""},
      {"smart volume -1", 0x5410, 1, 0, [](P p) { p.m_nSmartVolumeControl[0] = -1; }, "Smart Volume Control",
       "High"},
      {"backdrop audio", 0x5410, 1, 0, [](P p) { p.m_nBackdropAudio = 1; }, "Backdrop Audio™", "Enabled"},
      {"priority 5", 0x5412, 1, 1, [](P p) { p.m_nAudioSourcePriority = 5; }, "Audio Source Priority", "Music"},
      {"unit language 12", 0x4050, 1, 0, [](P p) { p.m_nBasicSetting[1] = 12; }, "Unit Language", "English"},
      {"guide 2", 0x3040, 1, 0, [](P p) { p.m_nFmStationGuide = 2; }, "FM Station Guide", "Enabled"},
      {"shield 2", 0x3030, 1, 0, [](P p) { p.m_nIntercomNoiseShield = 2; }, "Intercom Noise Shield™", "Enabled"},
      {"ess 3", 0x6034, 1, 0, [](P p) { p.m_nBasicSetting[2] = 3; }, "ESS Configuration", "Disabled function."},
      {"ess light", 0x6010, 1, 0, [](P p) { p.m_nBasicSetting[2] = 0; }, "ESS Configuration", "ESS LIGHT"},
      {"ess sensitivity none", 0x6012, 1, 0, [](P p) { p.m_nBasicSetting[2] = 0; }, "ESS Sensitivity", "Medium"},
      {"ess sensitivity bit 2", 0x6034, 1, 0, [](P p) { p.m_nBasicSetting[2] = 1 << 2; }, "ESS Sensitivity", "Low"},
      {"auto on-off 2", 0x6028, 1, 0, [](P p) { p.m_nAutoOnOff = 2; }, "Auto On-Off", "Enabled"},
      {"mixing without mark", 0x6036, 1, 0, [](P p) { p.m_nBackdropAudio = 0; }, "Concurrent Audio", "Disabled"},
  };
  ExpectValues(cases);
}

// --- the catalogue as data ---

// Every source a row reads has the archive key that holds it, and that key
// is the only key of the archive the value depends on.
TEST(BackedUpSettingsCatalogue, EachValueComesFromTheArchiveKeyNamedForIt) {
  // The integers of the archive a value may read.
  struct Slot {
    ArchiveField field;
    int nIndex;
    // Returns a reference into whichever profile it is given, so that one slot can write to the
    // base profile as well as to a copy of it. The lambdas below spell out int& because a lambda
    // without a return type would return a copy of the integer.
    std::function<int&(CDeviceProfile&)> ref;
  };
  // This list has to cover whatever a row can read. A field left out is never varied, so a row
  // that wrongly depended on it would go unnoticed; a row whose named field is left out fails at
  // bNamedSlotMatters, as nothing then counts as its slot.
  std::vector<Slot> slots;
  using F = ArchiveField;
  // The lambdas capture i by value because they are called long after the loop has ended.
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
// Single members have index 0, which is also the index ArchiveSlotOf must report for them; with
// any other number no slot would match the named one.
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

  // A fixed seed gives the same sequence of generator numbers on each run with the same library,
  // so a failure can be repeated.
  std::mt19937 random(31);
  // Covers 16 bits, from 0 to 65535: no negative values and no bits above 15 are tried.
  std::uniform_int_distribution<int> anyWord(0, 0xFFFF);
  int nChecked = 0;
  for (const ListKey& key : BackedUpSettingsKeys()) {
    for (const ListRowSet& set : key.sets) {
      std::vector<const ListRow*> rows;
      for (const ListRow& row : set.rows) {
        rows.push_back(&row);
        // A row may stand for another one in some cases, and its alternative reads a source of its
        // own, so it is checked as a row in its own right. Only one step is followed: an
        // alternative of an alternative would not be reached.
        if (row.pAlternative != nullptr) rows.push_back(row.pAlternative);
      }
      for (const ListRow* pRow : rows) {
        const ListRow& row = *pRow;
        // A source may move between versions. Video mode on 0x5510, for example, reads word 0
        // before 2.0 and word 2 from 2.0, so the key named for it has to be right on both sides.
        for (int nMajor : {1, 2}) {
          CDeviceProfile base = Profile(0x5510, nMajor, 0);
          ArchiveField field{};
          int nIndex = -1;
          ASSERT_TRUE(ArchiveSlotOf(row.Source(), base, field, nIndex)) << SettingName(row.setting);
          bool bNamedSlotMatters = false;
          // One round proves little, since a new random word often gives the same reading. For a
          // source of one bit, about half of the rounds change it, so 64 rounds without any change
          // practically mean that the named slot is not read.
          for (int n = 0; n < 64; ++n) {
            for (Slot& slot : slots) slot.ref(base) = anyWord(random);
            const int nValue = row.Source().Read(base);
            for (Slot& slot : slots) {
              // Works on a fresh copy for each slot, so exactly one integer differs from base and
              // a changed reading can be blamed on that slot.
              CDeviceProfile other = base;
              slot.ref(other) = anyWord(random);
              const bool bNamed = slot.field == field && slot.nIndex == nIndex;
              if (bNamed) {
                // Remembers a single change across all rounds; later rounds in which the reading
                // stays the same must not undo it.
                bNamedSlotMatters = bNamedSlotMatters || row.Source().Read(other) != nValue;
              } else {
                // Must hold in every round, unlike the check for the named slot. A dependence on
                // another field would make a value look backed up although the key it also needs
                // was missing from the archive.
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
  // Without this, an empty catalogue would run no loop at all and the test would pass without
  // having checked anything.
  EXPECT_GT(nChecked, 0);
}

// The first key that names a model decides, and a key with row sets names
// only models that the restore page shows as a list.
TEST(BackedUpSettingsCatalogue, KeysNameEachModelOnce) {
  std::vector<int> seen;
  for (const ListKey& key : BackedUpSettingsKeys()) {
    // ASSERT needs a function that returns void and leaves only that function. Here that is the
    // lambda, so a failure skips the rest of the checks for one model and the walk goes on with
    // the next.
    device_rules::ForEachModel(key.models, [&](int nModel) {
      ASSERT_GE(nModel, 0) << key.models;
      // Counted before the model is added, so a model named twice within one key is reported just
      // like one named by two keys.
      EXPECT_EQ(std::count(seen.begin(), seen.end(), nModel), 0) << std::hex << nModel;
      seen.push_back(nModel);
      // Compares addresses, not contents. It therefore also relies on BackedUpSettingsKeys giving
      // the same stored keys on each call rather than new copies.
      EXPECT_EQ(FindBackedUpSettingsKey(nModel), &key) << std::hex << nModel;
    });
  }
}

// --- the list against the settings grid ---

// What the grid shows for a setting, as the list would write it: a check
// cell's state as Enabled or Disabled, a choice as its option's text.
bool SameValue(const ListRow& row, const BackedUpSettingRow& listed, const SettingsGridRow& grid, int nLanguage,
               const std::string& context) {
  // In a check cell 0 means Enabled, the reverse of what the number suggests. The EXPECT makes
  // sure that the list treats the setting as an on-off one too, instead of matching the word by
  // chance.
  if (grid.kind == CellKind::Check) {
    EXPECT_TRUE(row.rule.IsOnOff()) << context;
    return listed.value == (grid.nCheck == 0 ? GetStrEnabled(nLanguage) : GetStrDisabled(nLanguage));
  }
  // The selection must not be negative: the cast would turn -1 into a huge index. The caller skips
  // choices without a selection before coming here.
  const std::string option = grid.options[std::size_t(grid.nSelection)];
  if (row.rule.word == ListRule::Word::Number) {
    // The list writes the number the grid's option names ("Level 7", "Channel 3").
    const std::size_t blank = option.rfind(' ');
    // With "Level 7" the last blank is at position 5, so the text from position 6 on, "7", is
    // compared. An option without a blank is compared whole.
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
  // Goes past both ends of what many settings accept: 0 is no VOX level, levels end at 10, and in
  // several language tables 11 and 12 have no entry of their own.
  std::uniform_int_distribution<int> small(0, 12);
  // Pairs around the thresholds, such as 1.3 and 1.4 or 2.1 and 2.2, so that row sets on either
  // side of a change are compared. A new threshold elsewhere in the catalogue needs its versions
  // added here, or its row set may never be reached.
  const int versions[][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 9}, {2, 0},
                             {2, 1}, {2, 2}, {2, 5}, {2, 6}, {2, 9}, {3, 0}, {3, 1}, {3, 5}, {5, 0}};
  int nCompared = 0;
  std::vector<int> modelsCompared;
  std::vector<int> modelsWithBoth;
  for (const ListKey& key : BackedUpSettingsKeys()) {
    // A key without row sets never has a list to compare, so the many samples per model are saved.
    if (key.sets.empty()) continue;
    device_rules::ForEachModel(key.models, [&](int nModel) {
      for (const auto& version : versions) {
        for (int nVariant : {3, 4}) {
          // Twelve samples cover the mixtures: the speaker type repeats every 4, the language
          // every 2 and the sort of words every 3. Sample 0 is small numbers, English and type 0;
          // sample 7 is any word, Russian and type 8. All eight combinations of the three occur
          // for each version and variant.
          for (int nSample = 0; nSample < 12; ++nSample) {
            const int nSpeakerType = nSample % 4 < 2 ? 0 : 8;
            CDeviceProfile archived = Profile(nModel, version[0], version[1], [&](CDeviceProfile& p) {
              // Every bit pattern, or the small numbers of the settings
              // that take a whole word.
              for (int& word : p.m_nBasicSetting) word = nSample % 3 == 0 ? small(random) : anyWord(random);
              // Camera words get any bit pattern in all samples, unlike the basic words, which are
              // small numbers in every third one.
              for (int& word : p.m_nCameraSetting) word = anyWord(random);
              p.m_nVoxSensitivity[0] = small(random);
              p.m_nSmartVolumeControl[0] = small(random);
              // The members take 0 or 1 only. Other values, such as the 2 that the list reads as
              // Enabled for several members, are checked for the list alone in the value cases
              // above.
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
            r.nSpeakerType = nSpeakerType;
            r.pArchived = &archived;
            // Using the archived profile as the device too gives list and grid the same firmware.
            // With two versions they could rightly choose different rows, and the comparison would
            // mean nothing.
            r.pDevice = &archived;
            const BackedUpSettingsList list = MakeBackedUpSettingsList(r);
            const ListRowSet* pSet = nullptr;
            for (const ListRowSet& set : key.sets) {
              // Repeats the list's choice, first set that holds wins, to get at the catalogue rows
              // behind the listed ones. Both versions passed are the archived one, in line with
              // the request above.
              if (set.Holds({archived, archived, nVariant, nSpeakerType})) {
                pSet = &set;
                break;
              }
            }
            if (pSet == nullptr) continue;
            // The loop below pairs pSet->rows[i] with list.rows[i], which is only possible if both
            // have the same length. A failure leaves the lambda and with it the remaining versions
            // and samples of this model.
            ASSERT_EQ(list.rows.size(), pSet->rows.size());

            SettingsGridContext grid;
            grid.nDeviceTarget = nModel;
            grid.nLanguage = nLanguage;
            grid.nHidVariant1 = nVariant;
            grid.nSpeakerType = nSpeakerType;
            grid.pDevice = &archived;
            // The grid shows what is being edited, so the archived settings have to be passed here
            // as well; otherwise it would show the values of some other profile.
            grid.pEdited = &archived;
            const std::vector<SettingsGridRow> gridRows = SettingsGridRows(grid);
            // Notes the model before anything is compared. If the loop below then never finds a
            // shared setting for it, the check at the end of the test names it.
            if (!list.rows.empty() && !gridRows.empty()) modelsWithBoth.push_back(nModel);
            for (std::size_t i = 0; i < list.rows.size(); ++i) {
              const BackedUpSettingRow& listed = list.rows[i];
              for (const SettingsGridRow& g : gridRows) {
                // The same setting, or a setting under the same name.
                if (g.id != listed.id && g.label != listed.label) continue;
                // A choice with nothing selected has no option text to compare, and SameValue
                // would use the selection as an index.
                if (g.kind == CellKind::Choice && g.nSelection < 0) continue;
                const std::string context = listed.label + " of " + Hex(nModel) + " at " + std::to_string(version[0]) +
                                            "." + std::to_string(version[1]) + " variant " + std::to_string(nVariant) +
                                            " speakers " + std::to_string(nSpeakerType);
                // Rows are paired by id or by label, so this fails when one setting goes by two
                // names. It is an EXPECT, so the values are still compared afterwards.
                EXPECT_EQ(listed.label, g.label) << context;
                EXPECT_TRUE(SameValue(pSet->rows[i].Shown(archived), listed, g, nLanguage, context))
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
  // Every model with rows in both shares settings with its grid.
  std::sort(modelsCompared.begin(), modelsCompared.end());
  // binary_search needs the order made by the sort just before; the many duplicates in both
  // vectors do no harm beyond repeating a failure message. This catches a model whose rows no
  // longer match its grid by id or label, which the comparison loop would pass over in silence.
  for (int nModel : modelsWithBoth) {
    EXPECT_TRUE(std::binary_search(modelsCompared.begin(), modelsCompared.end(), nModel))
        << Hex(nModel) << " was never compared";
  }
}

}  // namespace
