// The settings archive: writer and reader round trip, file format, damaged
// and foreign archives, and a crash while writing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "firmware/SettingsArchive.h"
#include "platform/AtomicFile.h"
#include "platform/OwnWay.h"
#include "support/Acts.h"
#include "support/TempDataFolder.h"

namespace {

// A temporary file of a writer left in folder.
bool HasTemporaryFile(const std::filesystem::path& folder) {
  // Looks only at the folder's own entries, not below them, and stops at the first match. The
  // folder must exist, as the iterator throws otherwise.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (platform::IsTemporaryFileName(entry.path().filename().string())) return true;
  }
  return false;
}

// The naming function the tests hand to LoadSettingsArchive, which compares models by it: 0x4D10
// and 0x4D30 share "Korvan", so either takes the other's archive, while 0x4D35 has a name of its
// own. A model not listed gives an empty name.
std::string CompactName(int model) {
  static const std::map<int, std::string> names = {
      {0x4D10, "Korvan"}, {0x4D30, "Korvan"}, {0x4D35, "Kelsa"}, {0x5070, "TevloV"},
      {0x6030, "Quessa50"}, {0x3020, "QELTRA"}, {0x5510, "Varnok"},
  };
  auto it = names.find(model);
  return it == names.end() ? std::string() : it->second;
}

// Turns a date as a person writes it into the seconds a profile keeps. std::tm counts years from
// 1900 and months from 0, so 12/21/2012 becomes 112 and 11.
std::int64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // -1 lets mktime find out whether summer time applies on that date, so the expected values hold
  // in whatever time zone the test runs.
  tm.tm_isdst = -1;
  return std::int64_t(std::mktime(&tm));
}

// A profile with a distinct value in every member; seed varies them.
CDeviceProfile FullProfile(int model, int seed) {
  CDeviceProfile p;
  // Seed 1 hands out 101, 102 and so on. There are 55 calls of next(), fewer than the 100 between
  // two seeds, so seed 1 ends at 155 and seed 2 starts at 201: a value left over from another
  // profile shows. Keep it under 100 when adding members.
  int v = seed * 100;
  auto next = [&v] { return ++v; };
  p.m_nManagerMajor = 1;
  p.m_nManagerMinor = 4;
  p.m_nModel = model;
  p.m_strBdAddress = "0017E9(2A3B4C)";
  p.m_strHardwareVersion = "1.0";
  // The name holds an apostrophe, blanks, a two-byte and a four-byte UTF-8 character, so a reader
  // or writer that keeps only ASCII fails the round trip.
  p.m_strDeviceName = "Mia's Korvan é 😀";
  p.m_strBdAddressHex = "0017E92A3B4C";
  p.m_nVersionMajor = 4;
  p.m_nVersionMinor = 3;
  p.m_nSecondaryVersionType = 2;
  p.m_nSecondaryVersion = next();
  p.m_nVersionExtra = next();
  p.m_nLanguagePack = next();
  p.m_nVersion01Major = next();
  p.m_nHardwareMajor = next();
  p.m_nHandsfreeVox = next();
  p.m_nIntercomVox = next();
  p.m_nEdrOff = next();
  p.m_nVoicePrompt = next();
  p.m_nPlc = next();
  p.m_nBitpoolRate = next();
  p.m_nMicrophoneBoost = next();
  p.m_nSidetone = next();
  p.m_nIntercomNoiseShield = next();
  // Negative on purpose, so that the sign has to survive the round trip too; with seed 1 this is
  // -115.
  p.m_nAutoGainControl = -next();
  p.m_nRadioTransmitGain = next();
  p.m_nAudioChannelTimeout = next();
  for (auto& w : p.m_nBasicSetting) w = next() * 97;
  for (auto& w : p.m_nCameraSetting) w = next();
  for (auto& w : p.m_nVoxSensitivity) w = next();
  for (auto& w : p.m_nSmartVolumeControl) w = next();
  p.m_nAudioBoost = next();
  p.m_nAutoStartRecording = next();
  p.m_nHdIntercom = next();
  p.m_nFmStationGuide = next();
  p.m_nHdVoice = next();
  p.m_nAudioSourcePriority = next();
  p.m_nBackdropAudio = next();
  p.m_nRoutePromptPriority = next();
  p.m_nAutoOnOff = next();
  p.m_nSpare3 = next();
  // A fixed value and not next(): the reader turns a region above 5 into 0, so a counted value
  // such as 146 would not come back.
  p.m_nFmRegion = 4;
  p.m_nFmMagicCode = 0x56E9;
  p.m_nFmCurrentFrequency = 10270;
  p.m_nFmCurrentPreset = 3;
  for (auto& f : p.m_nFmPreset) f = 8750 + next();
  p.m_nFmRds = 1;
  // The empty middle entry must come back empty at its own place, and the others bring blanks,
  // '+', '*' and '#' into a value.
  p.m_strSpeedDial = {"+44 20 7946 0958", "", "*31#+31612345678"};
  return p;
}

// What a restore gets back of a profile: the archived members, everything
// else as a new profile has it.
CDeviceProfile ArchivedPart(const CDeviceProfile& p) {
  // Starts from a new profile and copies member by member. What is not copied, such as the
  // addresses, the hardware version, the language pack and m_nSpare3, keeps its default, so the
  // comparison also fails if a restore brings one of those back. A member added to the archive
  // needs its line here.
  CDeviceProfile a;
  a.m_nManagerMajor = p.m_nManagerMajor;
  a.m_nManagerMinor = p.m_nManagerMinor;
  a.m_nModel = p.m_nModel;
  a.m_strDeviceName = p.m_strDeviceName;
  a.m_nVersionMajor = p.m_nVersionMajor;
  a.m_nVersionMinor = p.m_nVersionMinor;
  a.m_nSecondaryVersionType = p.m_nSecondaryVersionType;
  a.m_nSecondaryVersion = p.m_nSecondaryVersion;
  // WriteSettingsArchive sets this time in the profile it is given, so call ArchivedPart after the
  // write; before it, the copy would hold the old time.
  a.m_timeArchived = p.m_timeArchived;
  a.m_nHandsfreeVox = p.m_nHandsfreeVox;
  a.m_nIntercomVox = p.m_nIntercomVox;
  a.m_nEdrOff = p.m_nEdrOff;
  a.m_nVoicePrompt = p.m_nVoicePrompt;
  a.m_nPlc = p.m_nPlc;
  a.m_nBitpoolRate = p.m_nBitpoolRate;
  a.m_nMicrophoneBoost = p.m_nMicrophoneBoost;
  a.m_nSidetone = p.m_nSidetone;
  a.m_nIntercomNoiseShield = p.m_nIntercomNoiseShield;
  a.m_nAutoGainControl = p.m_nAutoGainControl;
  a.m_nRadioTransmitGain = p.m_nRadioTransmitGain;
  a.m_nAudioChannelTimeout = p.m_nAudioChannelTimeout;
  a.m_nBasicSetting = p.m_nBasicSetting;
  a.m_nCameraSetting = p.m_nCameraSetting;
  a.m_nVoxSensitivity = p.m_nVoxSensitivity;
  a.m_nSmartVolumeControl = p.m_nSmartVolumeControl;
  a.m_nAudioBoost = p.m_nAudioBoost;
  a.m_nAutoStartRecording = p.m_nAutoStartRecording;
  a.m_nHdIntercom = p.m_nHdIntercom;
  a.m_nFmStationGuide = p.m_nFmStationGuide;
  a.m_nHdVoice = p.m_nHdVoice;
  a.m_nAudioSourcePriority = p.m_nAudioSourcePriority;
  a.m_nBackdropAudio = p.m_nBackdropAudio;
  a.m_nRoutePromptPriority = p.m_nRoutePromptPriority;
  a.m_nAutoOnOff = p.m_nAutoOnOff;
  a.m_nFmRegion = p.m_nFmRegion;
  a.m_nFmMagicCode = p.m_nFmMagicCode;
  a.m_nFmCurrentFrequency = p.m_nFmCurrentFrequency;
  a.m_nFmCurrentPreset = p.m_nFmCurrentPreset;
  a.m_nFmPreset = p.m_nFmPreset;
  a.m_nFmRds = p.m_nFmRds;
  a.m_strSpeedDial = p.m_strSpeedDial;
  return a;
}

// Gives each test a data folder of its own, in which SettingsArchivePath places the archives. A
// test either writes a profile and loads it back, or puts hand-written text in the archive's place
// with LoadText.
class SettingsArchiveTest : public ::testing::Test {
 protected:
  std::filesystem::path Archive(const char* name = "Korvan") { return SettingsArchivePath(name); }

  // Replaces the one Korvan file by text and reads it for target. The file keeps that name for
  // other targets as well, so the outcome depends on the model the text holds and not on the
  // file's name.
  SettingsArchiveContent LoadText(const std::string& text, int target = 0x4D10) {
    testsupport::WriteFile(Archive(), text);
    return LoadSettingsArchive(Archive(), target, CompactName);
  }

  testsupport::TempDataFolder folder;
};

TEST_F(SettingsArchiveTest, EveryArchivedMemberComesBack) {
  const std::time_t when = std::time_t(LocalTime(2021, 7, 4, 9, 5, 30));
  // These four models have four different compact names, so each is written to a file of its own.
  for (int model : {0x4D10, 0x6030, 0x3020, 0x5510}) {
    // The low byte of the model is the seed: 0x4D10 gives 16, whose values start at 1601, and
    // 0x6030 gives 48, which starts at 4801.
    CDeviceProfile device = FullProfile(model, model & 0xFF);
    const auto file = SettingsArchivePath(CompactName(model));
    ASSERT_TRUE(WriteSettingsArchive(file, device, when)) << std::hex << model;
    EXPECT_EQ(device.m_timeArchived, std::int64_t(when));

    SettingsArchiveContent read = LoadSettingsArchive(file, model, CompactName);
    ASSERT_EQ(read.status, ArchiveStatus::kLoaded) << std::hex << model;
    EXPECT_EQ(read.profile, ArchivedPart(device)) << std::hex << model;
    // 64 keys: 7 about the device and the date, 12 single settings, 18 numbered ones (10 basic, 4
    // camera, 2 VOX, 2 smart volume), 9 more single ones, 15 of the FM radio and 3 speed dials. A
    // new archived member changes this number and the count of lines in FileFormat.
    EXPECT_EQ(read.keys.Count(), 64u);
    EXPECT_TRUE(read.keys.Has(ArchiveField::kCameraSetting, 3));
    EXPECT_TRUE(read.keys.Has(ArchiveField::kAutoOnOff));
    EXPECT_TRUE(read.refusedKeys.empty());
  }
}

TEST_F(SettingsArchiveTest, FileFormat) {
  // Only a few members are set, so the rest shows how defaults are written: a number as 0 and a
  // text as nothing after the equals sign, but with its key.
  CDeviceProfile p;
  p.m_nManagerMajor = 1;
  p.m_nManagerMinor = 4;
  p.m_nModel = 0x4D10;
  p.m_strDeviceName = "Rider";
  p.m_nVersionMajor = 4;
  p.m_nVersionMinor = 3;
  p.m_nAutoGainControl = -1;
  // Numbered keys count from 1 with two digits while the array counts from 0, so index 9 is
  // written as keyBasicSettingMirkal10.
  p.m_nBasicSetting[9] = 65535;
  p.m_strSpeedDial[2] = "112";
  ASSERT_TRUE(WriteSettingsArchive(Archive(), p, std::time_t(LocalTime(2012, 12, 21, 17, 35, 56))));
  const std::string text = testsupport::ReadFile(Archive());

  // The first seven lines are compared as one block, which fixes their order as well. The model is
  // written in decimal: 0x4D10 is 19728.
  const std::string head =
      "keyManagerVersion=1.4\r\n"
      "keyDeviceRecognized=19728\r\n"
      "keyDeviceName=Rider\r\n"
      "keyDeviceVersion=4.3\r\n"
      "keyDeviceSecondaryVersionType=0\r\n"
      "keyDeviceSecondaryVersion=0\r\n"
      "keyDateArchived=12/21/2012 17:35:56\r\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // The line break in front of each key makes sure that the match starts a line and is not the
  // tail of a longer key; the one behind it makes sure that the value ends there.
  for (const char* line : {"\r\nkeyAutoGainControl=-1\r\n", "\r\nkeyBasicSettingMirkal01=0\r\n",
                           "\r\nkeyBasicSettingMirkal10=65535\r\n", "\r\nkeyBasicSettingVarnokCamera04=0\r\n",
                           "\r\nkeyFMRadioPreset10=0\r\n", "\r\nkeySpeedDial01=\r\n", "\r\nkeyAutoOnOff=0\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // Pins both the last key and that the last line has its line end too.
  EXPECT_TRUE(text.ends_with("keySpeedDial03=112\r\n"));

  std::size_t lines = 0;
  // Each '\n' found must follow a '\r'. The ++at steps past it, or find would return the same
  // place for ever. at - 1 is in range, as the text was seen above to start with a key.
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) {
    ++lines;
    EXPECT_EQ(text[at - 1], '\r');
  }
  EXPECT_EQ(lines, 64u);
  // find gives the first blank of the text. The date takes 10 characters, so that blank must be
  // the one between date and time.
  EXPECT_EQ(text.find(" "), text.find("12/21/2012 17:35:56") + 10);  // no blanks but the date's
}

TEST_F(SettingsArchiveTest, LineBreaksInTextsCannotAddKeys) {
  CDeviceProfile p = FullProfile(0x4D10, 1);
  // Differs from the 5 hidden in the device name, so the region read below tells whether the
  // name's second half was taken for a key.
  p.m_nFmRegion = 2;
  p.m_strDeviceName = "Evil\r\nkeyFMRadioRegion=5";
  p.m_strSpeedDial[0] = "123\nkeyDeviceRecognized=24624";
  // The line breaks have to go as the texts are written: once in the file, they could not be told
  // from the ends of lines.
  ASSERT_TRUE(WriteSettingsArchive(Archive(), p));
  SettingsArchiveContent read = LoadSettingsArchive(Archive(), 0x4D10, CompactName);
  // Had the speed dial's second half become a line, the model would be 24624 (0x6030), which has
  // another name than Korvan, and the archive would be refused as foreign.
  ASSERT_TRUE(read.Accepted());
  EXPECT_EQ(read.profile.m_strDeviceName, "EvilkeyFMRadioRegion=5");
  EXPECT_EQ(read.profile.m_strSpeedDial[0], "123keyDeviceRecognized=24624");
  EXPECT_EQ(read.profile.m_nFmRegion, 2);
  EXPECT_EQ(read.profile.m_nModel, 0x4D10);
}

TEST_F(SettingsArchiveTest, ReaderToleratesLineEndsAndStrayLines) {
  // Each line tries one tolerance. Blanks around key and value go, also inside " 4 . 2 "; the text
  // is split at its first equals sign, so the name is "A=B"; "12abc" reads as 12; keyfmradiords,
  // in small letters, does not replace the 1 read before it; and the last line counts without a
  // line end.
  const std::string lf =
      "\n\nkeyDeviceRecognized=19728\n"
      "keyDeviceVersion= 4 . 2 \n"
      "\n"
      "no equals sign\n"
      "=5\n"
      "  keyFMRadioRDS  =  1  \n"
      "keyfmradiords=0\n"
      "keyDeviceName= A=B \n"
      "keyBasicSettingDelvarSmartVolumeControl01=5\n"
      "keyBasicSettingDelvarSmartVolumeControl02=7\n"
      "keyFMRadioMagicCode=12abc\n"
      "keyFMRadioCurrentPreset=abc\n"
      "keyFMRadioCurrentFrequency=99999999999\n"
      "keyUnknown=3\n"
      "keyAudioBoost=1";
  // The same text with '\r' put before each '\n', so that both kinds of line end are held to the
  // same expectations.
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  for (const std::string& text : {lf, crlf}) {
    SettingsArchiveContent read = LoadText(text);
    ASSERT_TRUE(read.Accepted());
    const CDeviceProfile& p = read.profile;
    EXPECT_EQ(p.m_nVersionMajor, 4);
    EXPECT_EQ(p.m_nVersionMinor, 2);
    EXPECT_EQ(p.m_nFmRds, 1);
    EXPECT_EQ(p.m_strDeviceName, "A=B");
    EXPECT_EQ(p.m_nSmartVolumeControl, (std::array<int, 2>{5, 7}));
    EXPECT_EQ(p.m_nFmMagicCode, 12);
    EXPECT_EQ(p.m_nFmCurrentPreset, 0);
    EXPECT_EQ(p.m_nFmCurrentFrequency, 0);  // past an int: no number
    EXPECT_EQ(p.m_nAudioBoost, 1);
    EXPECT_EQ(p.m_nAutoGainControl, 0);
    EXPECT_TRUE(read.keys.Has(ArchiveField::kFmRds));
    EXPECT_FALSE(read.keys.Has(ArchiveField::kDateArchived));
    EXPECT_FALSE(read.keys.Has(ArchiveField::kAutoGainControl));
    // Ten keys count as held: model, version, RDS, name, two smart volume values, magic code,
    // current preset, current frequency and audio boost. The preset "abc" and the oversized
    // frequency are among them, though they read as 0, so a held key does not mean a readable
    // number.
    EXPECT_EQ(read.keys.Count(), 10u);
  }
  EXPECT_EQ(LoadText("\n").status, ArchiveStatus::kForeignModel);  // read, but holds no model
}

TEST_F(SettingsArchiveTest, NumberedKeysOutsideTheirRangeTouchNothing) {
  // The numbers are wrong in three ways: outside the range (00, 11 of 10 presets, 04 of 3 speed
  // dials), not two digits long (3, 100), or no number (-1, 1x).
  const char* bad[] = {"keyFMRadioPreset00=5", "keyFMRadioPreset11=5",  "keyFMRadioPreset3=5",
                       "keyFMRadioPreset-1=5", "keyFMRadioPreset100=5", "keySpeedDial04=110",
                       "keySpeedDial00=110",   "keyBasicSettingVarnokCamera05=9",
                       "keyBasicSettingPelgarVOXSensitivity03=9", "keyBasicSettingMirkal1x=9"};
  std::string text = "keyDeviceRecognized=19728\n";
  for (const char* line : bad) text += std::string(line) + "\n";
  SettingsArchiveContent read = LoadText(text);
  ASSERT_TRUE(read.Accepted());
  CDeviceProfile expected;
  expected.m_nModel = 0x4D10;
  // Comparing the whole profile also catches a value that landed in a neighbouring member, which a
  // look at the named arrays would miss.
  EXPECT_EQ(read.profile, expected);
  // These keys are reported as refused, but the archive itself is still accepted, and only the
  // model's key counts as held.
  EXPECT_EQ(read.refusedKeys.size(), std::size(bad));
  EXPECT_EQ(read.keys.Count(), 1u);
}

TEST_F(SettingsArchiveTest, DatesAreValidatedLocalTimes) {
  SettingsArchiveContent good = LoadText("keyDeviceRecognized=19728\nkeyDateArchived=12/21/2012 17:35:56\n");
  EXPECT_EQ(good.profile.m_timeArchived, LocalTime(2012, 12, 21, 17, 35, 56));
  EXPECT_TRUE(good.keys.Has(ArchiveField::kDateArchived));

  // mktime alone would not refuse most of these: it carries February 30 of 2012 over to March 1
  // and hour 24 to the next day. The fields must also have their full width, so "1/2/2012 1:02:03"
  // is refused, and the years 1969 and 3001 lie outside the range taken.
  for (const char* date : {"13/01/2012 10:00:00", "00/10/2012 10:00:00", "02/30/2012 10:00:00",
                           "12/21/2012 24:00:00", "12/21/2012 17:60:00", "12/21/2012 17:35:60",
                           "1/2/2012 1:02:03", "12-21-2012 17:35:56", "12/21/1969 23:59:59",
                           "12/21/3001 00:00:00", "12/21/2012", "", "ab/cd/efgh ij:kl:mn"}) {
    SettingsArchiveContent read =
        LoadText(std::string("keyDeviceRecognized=19728\nkeyDateArchived=") + date + "\n");
    EXPECT_EQ(read.profile.m_timeArchived, 0) << date;
    EXPECT_FALSE(read.keys.Has(ArchiveField::kDateArchived)) << date;
    // A bad date costs only the date: its key is named as refused and the time stays 0, but the
    // archive is accepted.
    EXPECT_EQ(read.refusedKeys, std::vector<std::string>{"keyDateArchived"}) << date;
    EXPECT_TRUE(read.Accepted()) << date;
  }
}

TEST_F(SettingsArchiveTest, RegionOutsideItsRangeReadsZero) {
  // 6 is the first value past the range and -1 the last before it; the 5 below is the highest one
  // kept.
  for (const char* region : {"9", "-1", "6"}) {
    EXPECT_EQ(LoadText(std::string("keyDeviceRecognized=19728\nkeyFMRadioRegion=") + region).profile.m_nFmRegion, 0)
        << region;
  }
  EXPECT_EQ(LoadText("keyDeviceRecognized=19728\nkeyFMRadioRegion=5").profile.m_nFmRegion, 5);
}

TEST_F(SettingsArchiveTest, OlderSingleByteArchivesAreRead) {
  // The bytes E9, 80 and 9C are é, € and œ in Windows-1252 and do not form valid UTF-8 here. In
  // Latin-1 the last two would be control characters, so the test tells the two code pages apart.
  SettingsArchiveContent read = LoadText("keyDeviceRecognized=19728\r\nkeyDeviceName=Caf\xE9 \x80 \x9Cuvre\r\n");
  EXPECT_EQ(read.profile.m_strDeviceName, "Café € œuvre");
  // Starts with a UTF-8 byte order mark. Were it left in place, it would become part of the first
  // key and the model would not be read, which the check of m_nModel shows.
  read = LoadText("\xEF\xBB\xBFkeyDeviceRecognized=19728\nkeyDeviceName=Café\n");
  EXPECT_EQ(read.profile.m_strDeviceName, "Café");
  EXPECT_EQ(read.profile.m_nModel, 0x4D10);
}

TEST_F(SettingsArchiveTest, ArchiveMustBelongToTheTargetAndBeRecentEnough) {
  struct Case {
    const char* text;
    int target;
    ArchiveStatus expected;
  };
  // The models are in decimal: 19728 is 0x4D10, 19760 is 0x4D30, 19765 is 0x4D35, 20592 is 0x5070.
  // The lowest version goes by model and not by name: 0x4D30 refuses 3.9 while 0x4D10, also a
  // Korvan, takes 0.1. The pairs 1.1 and 1.2, and 4.1 and 4.2, sit on either side of a limit.
  // Model 0, or none, is foreign to the target.
  const Case cases[] = {
      {"keyDeviceRecognized=24624\n", 0x4D10, ArchiveStatus::kForeignModel},  // 0x6030 in the Korvan file
      {"keyDeviceRecognized=19728\nkeyDeviceVersion=4.2\n", 0x4D30, ArchiveStatus::kLoaded},  // same name
      {"keyDeviceRecognized=0\n", 0x4D10, ArchiveStatus::kForeignModel},
      {"keyDeviceVersion=4.2\n", 0x4D10, ArchiveStatus::kForeignModel},
      {"keyDeviceRecognized=19765\nkeyDeviceVersion=1.1\n", 0x4D35, ArchiveStatus::kVersionRefused},
      {"keyDeviceRecognized=19765\nkeyDeviceVersion=1.2\n", 0x4D35, ArchiveStatus::kLoaded},
      {"keyDeviceRecognized=20592\nkeyDeviceVersion=4.1\n", 0x5070, ArchiveStatus::kVersionRefused},
      {"keyDeviceRecognized=20592\nkeyDeviceVersion=4.2\n", 0x5070, ArchiveStatus::kLoaded},
      {"keyDeviceRecognized=19760\nkeyDeviceVersion=3.9\n", 0x4D30, ArchiveStatus::kVersionRefused},
      {"keyDeviceRecognized=19728\nkeyDeviceVersion=0.1\n", 0x4D10, ArchiveStatus::kLoaded},
  };
  for (const Case& c : cases) {
    SettingsArchiveContent read = LoadText(c.text, c.target);
    EXPECT_EQ(read.status, c.expected) << c.text;
  }
  // A refused archive still shows what it holds.
  EXPECT_EQ(LoadText("keyDeviceRecognized=20592\nkeyDeviceVersion=4.1\nkeyFMRadioRDS=1", 0x5070).profile.m_nFmRds, 1);
}

TEST_F(SettingsArchiveTest, MissingUnreadableAndOversizeFiles) {
  EXPECT_EQ(LoadSettingsArchive(Archive("Nobody"), 0x4D10, CompactName).status, ArchiveStatus::kMissing);
  // An empty path, which SettingsArchivePath gives for a bad name, counts as no archive, while a
  // folder in the place of the file is there but cannot be read as one.
  EXPECT_EQ(LoadSettingsArchive({}, 0x4D10, CompactName).status, ArchiveStatus::kMissing);
  EXPECT_EQ(LoadSettingsArchive(folder.Path(), 0x4D10, CompactName).status, ArchiveStatus::kUnreadable);

  std::string text = "keyDeviceRecognized=19728\n";
  // Fills up with empty lines, which the reader skips, to exactly the limit; that size still
  // loads, and one byte more is too large.
  text.resize(kMaxSettingsArchiveBytes, '\n');
  EXPECT_EQ(LoadText(text).status, ArchiveStatus::kLoaded);
  text += "\n";
  SettingsArchiveContent read = LoadText(text);
  EXPECT_EQ(read.status, ArchiveStatus::kTooLarge);
  // A file past the limit leaves the profile as new, although its first line holds a valid model.
  EXPECT_EQ(read.profile, CDeviceProfile());
}

// What the user's read of an archive (args: its file) finds: its status.
ODM_ACT(LoadStatus) { return int(LoadSettingsArchive(args.Path(0), 0x4D10, CompactName).status); }

// The same, with another user's file holding an archive (args: the file,
// what it holds, that user, the group) put at its name right after the
// walk of its way found nothing there.
ODM_ACT(LoadStatusWithAFilePutThereAfterTheWalk) {
  const std::filesystem::path file = args.Path(0);
  // The hook is called with an empty entry when the walk found nothing, and only then is the file
  // put there; other calls pass without effect.
  platform::SetOwnWayHook([&](const std::filesystem::path& entry) {
    if (!entry.empty()) return;
    platform::SetOwnWayHook({});
    // Giving a file to another user takes root, while the load around it runs as the user; hence
    // this act is run with AsUserKeepingRoot.
    testsupport::AsRoot([&] {
      testsupport::WriteFile(file, args.Text(1));
      // Mode 0644 lets the user read the file, so its owner is the only reason left for not taking
      // it.
      static_cast<void>(::chown(file.c_str(), uid_t(args.Number(2)), gid_t(args.Number(3))) == 0 &&
                        ::chmod(file.c_str(), 0644) == 0);
    });
  });
  return int(LoadSettingsArchive(file, 0x4D10, CompactName).status);
}

// As root: in a data folder others may add files to (a team's, setgid and
// sticky), what another user put at the archive's name (a file holding an
// archive, a link to the user's own archive, a link to nothing) is none of
// the user's: the archive is missing, as where there is nothing, not
// unreadable, also when it is put there right after the walk of the way
// found nothing. The user's own archive there is read, and one the user
// may not read is unreadable.
TEST_F(SettingsArchiveTest, AnotherUsersFileOrLinkAtTheNameIsNoArchive) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kUser = 65534;
  constexpr uid_t kOther = 4242;
  constexpr gid_t kTeam = 4243;
  CDeviceProfile profile = FullProfile(0x4D10, 1);
  ASSERT_TRUE(WriteSettingsArchive(folder.File("mine.ovmgrarch"), profile));
  ASSERT_EQ(::chown(folder.File("mine.ovmgrarch").c_str(), kUser, kTeam), 0);
  const std::string text = testsupport::ReadFile(folder.File("mine.ovmgrarch"));
  // (Named before the folder is given away: root takes no folder of
  // another user's.)
  const std::filesystem::path archive = Archive();
  ASSERT_TRUE(folder.GiveToUser(kUser, kTeam));
  // 03770 is setgid (02000) and sticky (01000) with full access for owner and group: the team may
  // add files, which get the folder's group, but may not remove or rename each other's.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 03770), 0);
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    ArchiveStatus status;
  } cases[] = {
      {"another user's file",
       [&](const std::filesystem::path& at) {
         testsupport::WriteFile(at, text);
         ASSERT_EQ(::chown(at.c_str(), kOther, kTeam), 0);
         ASSERT_EQ(::chmod(at.c_str(), 0644), 0);
       },
       ArchiveStatus::kMissing},
      {"another user's link to the user's archive",
       [&](const std::filesystem::path& at) {
         // The link leads to an archive the user owns and may read, so a reader that simply
         // followed it would report kLoaded.
         std::filesystem::create_symlink(folder.File("mine.ovmgrarch"), at);
         // lchown changes the link itself. chown would follow it and give away mine.ovmgrarch, and
         // in the next case, where the target does not exist, it would fail.
         ASSERT_EQ(::lchown(at.c_str(), kOther, kTeam), 0);
       },
       ArchiveStatus::kMissing},
      {"another user's link to nothing",
       [&](const std::filesystem::path& at) {
         std::filesystem::create_symlink(folder.File("none.ovmgrarch"), at);
         ASSERT_EQ(::lchown(at.c_str(), kOther, kTeam), 0);
       },
       ArchiveStatus::kMissing},
      {"the user's archive",
       [&](const std::filesystem::path& at) {
         testsupport::WriteFile(at, text);
         ASSERT_EQ(::chown(at.c_str(), kUser, kTeam), 0);
       },
       ArchiveStatus::kLoaded},
      {"the user's archive the user may not read",
       [&](const std::filesystem::path& at) {
         testsupport::WriteFile(at, text);
         ASSERT_EQ(::chown(at.c_str(), kUser, kTeam), 0);
         // Mode 0 keeps out even the owner, but not root, so this case needs the load to run as
         // the user.
         ASSERT_EQ(::chmod(at.c_str(), 0), 0);
       },
       ArchiveStatus::kUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left. On a link, remove takes away the link and not its target,
    // so mine.ovmgrarch stays for the other cases.
    std::filesystem::remove(archive);
    c.make(archive);
    EXPECT_EQ(testsupport::AsUser(kUser, kTeam, LoadStatus, {archive}), int(c.status));
  }
  // Another user's file put there after the walk found nothing: judged
  // once it is open.
  std::filesystem::remove(archive);
  EXPECT_EQ(testsupport::AsUserKeepingRoot(kUser, kTeam, LoadStatusWithAFilePutThereAfterTheWalk,
                                           {archive, text, kOther, kTeam}),
            int(ArchiveStatus::kMissing));
  // Without this check the test would also pass if the hook had never run, as an empty place gives
  // kMissing too.
  EXPECT_TRUE(std::filesystem::exists(archive)) << "not put there";
}

TEST_F(SettingsArchiveTest, ArchivePathIsAPlainFileInTheDataFolder) {
  EXPECT_EQ(SettingsArchivePath("Korvan"), folder.File("Korvan.ovmgrarch"));
  EXPECT_EQ(SettingsArchivePath("QVL_KorvanT"), folder.File("QVL_KorvanT.ovmgrarch"));
  // Names that are empty, are dots or hold a slash could lead out of the data folder; they give an
  // empty path, which the reader calls missing and the writer refuses.
  for (const char* bad : {"", ".", "..", "a/b", "../Korvan"}) EXPECT_TRUE(SettingsArchivePath(bad).empty()) << bad;
}

TEST_F(SettingsArchiveTest, WriterCreatesAMissingFolderAndReplacesTheArchive) {
  // Takes the data folder away, so the first write has to create it; the second then finds an
  // archive in its place.
  std::filesystem::remove_all(folder.Path());
  CDeviceProfile first = FullProfile(0x4D10, 1);
  ASSERT_TRUE(WriteSettingsArchive(Archive(), first));
  CDeviceProfile second = FullProfile(0x4D10, 2);
  ASSERT_TRUE(WriteSettingsArchive(Archive(), second));
  EXPECT_EQ(LoadSettingsArchive(Archive(), 0x4D10, CompactName).profile, ArchivedPart(second));
  EXPECT_FALSE(HasTemporaryFile(folder.Path()));
  EXPECT_FALSE(WriteSettingsArchive({}, second));
}

// A write of the archive (args: its path, whether the signal of a file
// grown past its limit is ignored) with files limited to 200 bytes: killed
// by that signal, or 0 when it failed and left nothing.
ODM_ACT(WriteWithTheFileSizeLimited) {
  const std::filesystem::path path = args.Path(0);
  // By default SIGXFSZ kills the process in the middle of the write. Ignored, it lets the write
  // fail with an error instead, and the writer has to clean up itself.
  if (args.Flag(1)) std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit {};
  // 200 bytes is far below the size of 64 lines, so the write cannot be completed. The limit stays
  // with the process, so the act has to run in one of its own.
  limit.rlim_cur = limit.rlim_max = 200;
  setrlimit(RLIMIT_FSIZE, &limit);
  CDeviceProfile next = FullProfile(0x4D10, 2);
  const bool written = WriteSettingsArchive(path, next);
  // The conditional applies to the whole chain of ||: 0 needs a write that reported failure, a
  // profile whose archive time is still 0, and no temporary file left. One of these missing gives
  // 1.
  return written || next.m_timeArchived != 0 || HasTemporaryFile(path.parent_path()) ? 1 : 0;
}

// The writer is stopped by the file size limit: killed by the signal, or,
// with the signal ignored, failing writes. Either way the earlier archive
// stays as it was.
TEST_F(SettingsArchiveTest, InterruptedWriteKeepsThePreviousArchive) {
  CDeviceProfile old = FullProfile(0x4D10, 1);
  ASSERT_TRUE(WriteSettingsArchive(Archive(), old, std::time_t(LocalTime(2020, 1, 2, 3, 4, 5))));
  const std::string before = testsupport::ReadFile(Archive());
  const auto path = Archive();

  // Returns the raw wait status, which tells a death by signal from an exit code; the flag false
  // leaves the signal's default action in place.
  const int nEnd = testsupport::RunActForItsEnd(WriteWithTheFileSizeLimited, {path, false});
  EXPECT_TRUE(WIFSIGNALED(nEnd) && WTERMSIG(nEnd) == SIGXFSZ) << nEnd;
  EXPECT_EQ(testsupport::ReadFile(Archive()), before);
  // The killed writer left its temporary file; the next start removes it.
  EXPECT_EQ(platform::RemoveTemporaryFilesOf(path), 1);

  // The signal is ignored this time, so the act lives to report: 0 says that the write failed, set
  // no archive time and removed its temporary file.
  EXPECT_EQ(testsupport::RunAct(WriteWithTheFileSizeLimited, {path, true}), 0);
  EXPECT_EQ(testsupport::ReadFile(Archive()), before);

  SettingsArchiveContent read = LoadSettingsArchive(Archive(), 0x4D10, CompactName);
  // After both broken writes the archive still loads as the first profile, with the 2020 time that
  // its write stored in old.
  EXPECT_EQ(read.profile, ArchivedPart(old));

  // The next full write succeeds over what the crash left behind.
  CDeviceProfile next = FullProfile(0x4D10, 3);
  ASSERT_TRUE(WriteSettingsArchive(Archive(), next));
  EXPECT_EQ(LoadSettingsArchive(Archive(), 0x4D10, CompactName).profile, ArchivedPart(next));
}

}  // namespace
