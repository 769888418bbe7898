// The backup information of the restore page: title, version and date rows,
// the information pairs per model, tab and archived version, and which of
// them the page shows (or the list in their place).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "device/DeviceProfile.h"
#include "device/SubPages.h"
#include "firmware/SettingsArchive.h"
#include "restore/BackupInformation.h"
#include "restore/RestoreDisplay.h"

namespace {

// Checks the text that a settings archive turns into on the restore page, and the choice between
// showing pairs, a list or nothing. Most tests build a profile with fixed values, send it through
// the archive encoder and decoder, and ask for the information of one model, tab and version. The
// result is compared as exact text, so a changed label, position or value fails. The last test
// needs no archive: it passes a bare profile with a version to the display choice and reads back a
// mode and a mask of hidden pairs.
constexpr int kBasic = kSubPageDeviceSettings;
constexpr int kSpeedDial = kSubPageSpeedDial;
constexpr int kFm = kSubPageFmRadio;

// An archive as the update writes it, read back: the profile and the keys
// it holds.
SettingsArchiveContent Archive(int nModel, int nMajor, int nMinor) {
  CDeviceProfile p;
  p.m_nModel = nModel;
  p.m_nVersionMajor = nMajor;
  p.m_nVersionMinor = nMinor;
  p.m_nHandsfreeVox = 1;
  p.m_nIntercomVox = 0;
  // Stored as "off", so 1 reads as "EDR: Disabled" in the expected rows; only the 0x5010 v3.9 case
  // turns the same 1 into "Enabled".
  p.m_nEdrOff = 1;
  p.m_nPlc = 1;
  p.m_nBitpoolRate = 0;
  p.m_nMicrophoneBoost = 1;
  p.m_nSidetone = 1;
  // This flag and the next are also shown inverted: 0 gives "Intercom Noise Shield™: Enabled" and
  // 1 gives "Auto Gain Control: Disabled".
  p.m_nIntercomNoiseShield = 0;
  p.m_nAutoGainControl = 1;
  p.m_nRadioTransmitGain = 12;
  p.m_nAudioChannelTimeout = 5;
  // The second number is present but empty, which shows as "Empty". That differs from a key
  // missing from the archive, whose pair is not written at all.
  p.m_strSpeedDial = {"+4312345", "", "0800 1"};
  p.m_nFmRegion = 4;
  // Frequencies are in hundredths of a MHz, so 8750 shows as 87.5 MHz and 10790 as 107.9 MHz; 0
  // marks an unused preset.
  p.m_nFmPreset = {8750, 0, 9000, 0, 0, 0, 0, 0, 0, 10790};
  p.m_nFmRds = 1;
  p.m_timeArchived = 1356107756;  // 21 December 2012, 16:35:56 UTC
  // The round trip through text fills the set of keys as well as the profile. A profile used
  // directly would carry no record of which settings the archive holds.
  return DecodeSettingsArchive(EncodeSettingsArchive(p));
}

BackupInformation Info(const SettingsArchiveContent& archive, int nTarget, int nTab, int nLanguage = 0,
                       int nItems = 0) {
  BackupInfoRequest r;
  r.nTarget = nTarget;
  r.nTabKind = nTab;
  r.nLanguage = nLanguage;
  r.nVoicePromptItems = nItems;
  // The request only points into the caller's archive, so the archive has to live until the call
  // returns. A temporary passed to Info() does, as it lasts to the end of the full expression.
  r.pArchived = &archive.profile;
  r.pKeys = &archive.keys;
  return MakeBackupInformation(r);
}

// The pairs as "label value" lines, "-" for a pair not written.
std::string Pairs(const BackupInformation& info) {
  std::string out;
  // Unwritten pairs keep their line, so the comparison also pins the position of each pair and not
  // just its text.
  for (const BackupInfoPair& p : info.pairs) out += p.bWritten ? p.label + " " + p.value + "\n" : "-\n";
  return out;
}

class BackupInformationTest : public ::testing::Test {
 protected:
  // Dates in a fixed zone, whatever the machine's.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied into a string because the setenv() below may invalidate the pointer from getenv().
    // The separate flag tells an unset TZ from one set to empty, which TearDown() must restore
    // differently.
    m_oldTz = tz != nullptr ? tz : "";
    m_bHadTz = tz != nullptr;
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed TZ; TearDown() repeats it after putting the old
    // value back.
    tzset();
  }
  void TearDown() override {
    if (m_bHadTz) {
      setenv("TZ", m_oldTz.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::string m_oldTz;
  bool m_bHadTz = false;
};

// Written pairs close up and the unwritten ones follow at the end. For 0x4D10, going from v4.1 to
// v4.2 drops the PLC pair, so A2DP and Microphone Boosting each move up one place and the last
// line becomes "-".
TEST_F(BackupInformationTest, BasicTabPairsFollowModelAndArchivedVersion) {
  const std::string vox = "VOX Phone: Enabled\nVOX Intercom: Disabled\n";
  struct Case {
    int nTarget, nMajor, nMinor, nTab;
    std::string pairs;
  };
  const Case cases[] = {
      // Microphone Boosting only for three models of the key.
      {0x4D10, 4, 1, kBasic,
       vox + "EDR (Enhanced Data Rate): Disabled\nPLC (Packet Loss Concealment): Enabled\n"
             "High Quality A2DP: Disabled\nMicrophone Boosting: Enabled\n"},
      {0x4D20, 4, 1, kBasic,
       vox + "EDR (Enhanced Data Rate): Disabled\nPLC (Packet Loss Concealment): Enabled\n"
             "High Quality A2DP: Disabled\n-\n"},
      {0x4D10, 4, 2, kBasic,
       vox + "EDR (Enhanced Data Rate): Disabled\nHigh Quality A2DP: Disabled\nMicrophone Boosting: Enabled\n-\n"},
      // The oldest firmware read the EDR flag the other way.
      {0x5010, 3, 9, kBasic, vox + "EDR (Enhanced Data Rate): Enabled\n-\n-\n-\n"},
      {0x5010, 4, 0, kBasic,
       vox + "EDR (Enhanced Data Rate): Disabled\nPLC (Packet Loss Concealment): Enabled\n-\n-\n"},
      {0x4D05, 1, 1, kBasic,
       "VOX Phone: Enabled\nEDR (Enhanced Data Rate): Disabled\nPLC (Packet Loss Concealment): Enabled\n-\n-\n-\n"},
      {0x4D05, 1, 2, kBasic,
       "VOX Phone: Enabled\nEDR (Enhanced Data Rate): Disabled\nHigh Quality A2DP: Disabled\n-\n-\n-\n"},
      {0x4D05, 2, 0, kBasic,
       "VOX Phone: Enabled\nEDR (Enhanced Data Rate): Disabled\nHigh Quality A2DP: Disabled\n"
       "Sidetone: Enabled\n-\n-\n"},
      {0x2020, 1, 1, kBasic,
       vox + "EDR (Enhanced Data Rate): Disabled\nHigh Quality A2DP: Disabled\nSidetone: Enabled\n"
             "Intercom Noise Shield™: Enabled\n"},
      {0x4120, 1, 0, kBasic,
       "EDR (Enhanced Data Rate): Disabled\nHigh Quality A2DP: Disabled\nSidetone: Enabled\n"
       "Intercom Noise Shield™: Enabled\nAuto Gain Control: Disabled\n-\n"},
      // Keys written on every tab.
      {0x5210, 1, 0, kFm, "Radio Transmit Gain: Low\nAudio Channel Timeout : 5 seconds\n-\n-\n-\n-\n"},
      {0x4020, 1, 0, kSpeedDial,
       "VOX Phone: Enabled\nEDR (Enhanced Data Rate): Disabled\nHigh Quality A2DP: Disabled\n-\n-\n-\n"},
      // List-mode models write nothing on the Basic tab; keys without pairs
      // nothing anywhere; a model in no key nothing.
      {0x5610, 1, 0, kBasic, "-\n-\n-\n-\n-\n-\n"},
      {0x6800, 1, 0, kSpeedDial, "-\n-\n-\n-\n-\n-\n"},
      {0x6800, 1, 0, kFm, "-\n-\n-\n-\n-\n-\n"},
      {0x1234, 1, 0, kBasic, "-\n-\n-\n-\n-\n-\n"},
      // A key without speed dials or FM texts writes nothing on those tabs.
      {0x4040, 1, 0, kSpeedDial, "-\n-\n-\n-\n-\n-\n"},
      {0x6000, 1, 0, kFm, "-\n-\n-\n-\n-\n-\n"},
  };
  for (const Case& c : cases) {
    const BackupInformation info = Info(Archive(c.nTarget, c.nMajor, c.nMinor), c.nTarget, c.nTab);
    EXPECT_EQ(Pairs(info), c.pairs) << std::hex << c.nTarget << std::dec << " v" << c.nMajor << "." << c.nMinor;
    for (const BackupInfoPair& p : info.pairs) EXPECT_FALSE(p.bLabelLeft);
  }
}

TEST_F(BackupInformationTest, RadioTransmitGainReadsLowMediumHigh) {
  // The cases sit on the edges of the middle range: 15 and 16 are Medium, 17 is already High. The
  // first element spells out std::pair so that the list's type can be deduced for the others.
  for (const auto& [nGain, word] : {std::pair{12, "Low"}, {15, "Medium"}, {16, "Medium"}, {17, "High"}}) {
    SettingsArchiveContent a = Archive(0x5210, 1, 0);
    a.profile.m_nRadioTransmitGain = nGain;
    EXPECT_EQ(Info(a, 0x5210, kBasic).pairs[0].value, word) << nGain;
  }
}

TEST_F(BackupInformationTest, SpeedDialTabShowsTheThreeNumbers) {
  const BackupInformation info = Info(Archive(0x5610, 1, 0), 0x5610, kSpeedDial);
  EXPECT_EQ(Pairs(info), "Speed Dial 1: +4312345\nSpeed Dial 2: Empty\nSpeed Dial 3: 0800 1\n-\n-\n-\n");
  EXPECT_EQ(Info(Archive(0x5610, 1, 0), 0x5610, kSpeedDial, 2).pairs[1].label, "Kurzwahl 2:");
}

TEST_F(BackupInformationTest, FmTabShowsRegionPresetsAndRds) {
  for (int nTab : {kFm, 0}) {  // also without a tab
    const BackupInformation info = Info(Archive(0x5610, 1, 0), 0x5610, nTab);
    EXPECT_EQ(info.dateLabel, "Radio Region:");
    EXPECT_EQ(info.date, "Europe");
    // Preset pairs carry two presets each, the odd one in the label behind 25 spaces and the even
    // one in the value. Pair i holds presets 2i+1 and 2i+2, so pair 4 ends with preset 10.
    const std::string left(25, ' ');
    EXPECT_EQ(info.pairs[0].label, left + " 1:   87.5 MHz");
    EXPECT_EQ(info.pairs[0].value, " 2: Empty");
    EXPECT_EQ(info.pairs[1].label, left + " 3:   90.0 MHz");
    EXPECT_EQ(info.pairs[1].value, " 4: Empty");
    EXPECT_EQ(info.pairs[4].value, "10: 107.9 MHz");
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(info.pairs[std::size_t(i)].bLabelLeft) << i;
    EXPECT_EQ(info.pairs[5].label, "RDS AF (Alternative Frequencies):");
    EXPECT_EQ(info.pairs[5].value, "Enabled");
    EXPECT_FALSE(info.pairs[5].bLabelLeft);
    // Unused presets still count as written, since "Empty" is a value to show.
    EXPECT_EQ(info.WrittenPairs().count(), 6u);
  }
  // Back on the Basic tab: the date row again, right-aligned labels.
  const BackupInformation basic = Info(Archive(0x4D10, 4, 1), 0x4D10, kBasic);
  EXPECT_EQ(basic.dateLabel, "Date:");
  EXPECT_EQ(basic.date, "12/21/2012 16:35:56");
}

TEST_F(BackupInformationTest, VersionAndDateRows) {
  const SettingsArchiveContent a = Archive(0x4D10, 4, 2);
  const BackupInformation plain = Info(a, 0x4D10, kBasic);
  EXPECT_EQ(plain.title, "Backup Firmware Information");
  EXPECT_EQ(plain.versionLabel, "Version:");
  EXPECT_FALSE(plain.bVersionInLabel);
  EXPECT_EQ(plain.version, "v4.2");
  // A nonzero count of voice prompt items moves the version into the label.
  const BackupInformation choice = Info(a, 0x4D10, kBasic, 0, 2);
  EXPECT_EQ(choice.versionLabel, "Version: v4.2");
  EXPECT_TRUE(choice.bVersionInLabel);

  // The four-number camera keeps its first two numbers as the secondary ones.
  SettingsArchiveContent cam = Archive(kModelFourPartCamera, 3, 4);
  cam.profile.m_nSecondaryVersionType = 1;
  cam.profile.m_nSecondaryVersion = 2;
  EXPECT_EQ(Info(cam, kModelFourPartCamera, 0).version, "v1.2.3.4");
  EXPECT_EQ(Info(cam, kModelFourPartCamera, 0, 0, 1).versionLabel, "Version: v1.2.3.4");
  SettingsArchiveContent three = Archive(0x5345, 1, 0);
  // Here the secondary version comes last, as in "v1.0.7", and the label form leaves it out.
  three.profile.m_nSecondaryVersion = 7;
  EXPECT_EQ(Info(three, 0x5345, 0).version, "v1.0.7");
  EXPECT_EQ(Info(three, 0x5345, 0, 0, 1).versionLabel, "Version: v1.0");

  // The date in the pattern of the UI language.
  EXPECT_EQ(Info(a, 0x4D10, kBasic, 2).date, "21.12.2012 16:35:56");
  EXPECT_EQ(Info(a, 0x4D10, kBasic, 4).date, "2012/12/21 16:35:56");
  EXPECT_EQ(Info(a, 0x4D10, kBasic, 2).dateLabel, "Datum:");
}

TEST_F(BackupInformationTest, SettingsTheArchiveDoesNotHoldAreNotShown) {
  // An archive without the sidetone, the second speed dial, preset 4 and a date.
  std::string text = EncodeSettingsArchive(Archive(0x4D21, 1, 0).profile);
  for (const char* key : {"keySidetone=", "keySpeedDial02=", "keyFMRadioPreset04=", "keyDateArchived="}) {
    const std::size_t at = text.find(key);
    // Must stop the test, because erase() at npos would throw.
    ASSERT_NE(at, std::string::npos) << key;
    // Removes the whole line including its newline, so the neighbouring keys stay intact.
    text.erase(at, text.find('\n', at) + 1 - at);
  }
  const SettingsArchiveContent a = DecodeSettingsArchive(text);
  EXPECT_EQ(Pairs(Info(a, 0x4D21, kBasic)), "-\n-\n-\n-\n-\n-\n");
  // The highest pair is printed first: "000101" means pairs 0 and 2 are written, and pair 1, the
  // second speed dial, is not.
  EXPECT_EQ(Info(a, 0x4D21, kSpeedDial).WrittenPairs().to_string(), "000101");
  // Pair 1 shares presets 3 and 4, so the missing key of preset 4 also takes preset 3 off the
  // page.
  EXPECT_EQ(Info(a, 0x4D21, kFm).WrittenPairs().to_string(), "111101");
  EXPECT_EQ(Info(a, 0x4D21, kBasic).date, "");
}

TEST(RestoreDisplay, PairsOrListByModelTabAndVersion) {
  using Mode = RestoreDisplay::Mode;
  struct Case {
    int nTarget, nMajor, nMinor, nTab;
    Mode mode;
    const char* hidden;  // pairs 5..0
  };
  // The masks read from pair 5 down to pair 0, so "100000" hides only pair 5. That matches the
  // single "-" that 0x4D10 v4.2 leaves at the end of its Basic tab pairs. List mode and nothing
  // both hide all six, so only the mode tells them apart.
  const Case cases[] = {
      {0x4D10, 4, 1, kBasic, Mode::kPairs, "000000"},
      {0x4D10, 4, 2, kBasic, Mode::kPairs, "100000"},
      {0x4D20, 4, 1, kBasic, Mode::kPairs, "100000"},
      {0x5020, 5, 0, kBasic, Mode::kPairs, "110000"},
      {0x4D10, 4, 1, kSpeedDial, Mode::kPairs, "111000"},
      {0x4D10, 4, 1, kFm, Mode::kPairs, "000000"},
      {0x2020, 1, 0, kBasic, Mode::kPairs, "100000"},
      {0x2020, 1, 1, kBasic, Mode::kPairs, "000000"},
      {0x2010, 1, 0, kFm, Mode::kPairs, "111000"},
      {0x5210, 1, 0, 0, Mode::kPairs, "111100"},
      {0x6010, 1, 2, kBasic, Mode::kList, "111111"},
      {0x6010, 1, 2, kSpeedDial, Mode::kPairs, "111000"},
      {0x6010, 1, 2, kFm, Mode::kPairs, "011000"},
      {0x3110, 1, 0, kBasic, Mode::kList, "111111"},
      {0x3110, 1, 0, kFm, Mode::kPairs, "000000"},
      {0x1234, 1, 0, kBasic, Mode::kNothing, "111111"},
      {0x1234, 1, 0, kFm, Mode::kNothing, "111111"},
  };
  for (const Case& c : cases) {
    // Only the version is set, as the model is passed separately as the target.
    CDeviceProfile archived;
    archived.m_nVersionMajor = c.nMajor;
    archived.m_nVersionMinor = c.nMinor;
    const RestoreDisplay d = GetRestoreDisplay(c.nTarget, c.nTab, archived);
    EXPECT_EQ(d.mode, c.mode) << std::hex << c.nTarget << std::dec << " tab " << c.nTab;
    EXPECT_EQ(d.hidden.to_string(), c.hidden) << std::hex << c.nTarget << std::dec << " tab " << c.nTab;
  }
}

}  // namespace
