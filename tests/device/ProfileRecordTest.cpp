/*
 * Checks the device record as a whole: its start values, CopyFrom with and without version
 * numbers, the word comparisons, and the FM and page defaults. Most tests fill records with
 * DistinctProfile, a different seed for each role, run one operation, and build the expected
 * record by hand from a snapshot taken before. Comparing whole records with == also catches a
 * change to a member the test does not name. KeepHardwareMembers holds the exception that the copy
 * tests and the speed dial defaults share.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "device/DeviceProfile.h"
#include "device/ProfileFixtures.h"

using devicetest::DistinctProfile;

TEST(ProfileRecord, EveryMemberStartsAtZeroOrEmpty) {
  // Construct over memory full of garbage: a member without a start value
  // keeps the garbage and the comparison with a value-initialised record fails.
  alignas(CDeviceProfile) unsigned char buffer[sizeof(CDeviceProfile)];
  std::memset(buffer, 0xA5, sizeof buffer);
  // Without parentheses or braces this only default-initialises; with them the memory could be
  // zeroed first, which would hide a missing start value.
  auto* p = new (buffer) CDeviceProfile;
  EXPECT_TRUE(*p == CDeviceProfile{});
  EXPECT_EQ(p->m_nModel, 0);
  EXPECT_EQ(p->m_timeArchived, 0);
  EXPECT_EQ(p->m_nBasicSetting[9], 0);
  EXPECT_TRUE(p->m_strSpeedDial[2].empty());
  // The object lives in a local buffer, so nothing else runs its destructor, which its strings
  // need.
  p->~CDeviceProfile();
}

// The members CopyFrom never takes from the source.
static void KeepHardwareMembers(CDeviceProfile& expected, const CDeviceProfile& target) {
  // Here target must be the record as it was before the copy, not the one CopyFrom has already
  // changed.
  expected.m_strHardwareVersion = target.m_strHardwareVersion;
  expected.m_strBdAddressHex = target.m_strBdAddressHex;
  expected.m_nVersionExtra = target.m_nVersionExtra;
  expected.m_nVersion01Extra = target.m_nVersion01Extra;
  expected.m_nVersion02Extra = target.m_nVersion02Extra;
  expected.m_nHardwareMajor = target.m_nHardwareMajor;
  expected.m_nHardwareMinor = target.m_nHardwareMinor;
}

TEST(ProfileRecord, CopyWithVersionsTakesAllButTheHardwareMembers) {
  const CDeviceProfile source = DistinctProfile(1);
  CDeviceProfile target = DistinctProfile(2);
  const CDeviceProfile before = target;
  target.CopyFrom(source, true);

  CDeviceProfile expected = source;
  KeepHardwareMembers(expected, before);
  EXPECT_TRUE(target == expected);
  EXPECT_EQ(target.m_nVersion02Secondary, source.m_nVersion02Secondary);
}

// Three version groups stay, each with four numbers and its unread flag: 12 numbers and 3 flags,
// on top of the hardware members.
TEST(ProfileRecord, CopyWithoutVersionsKeepsTheTwelveVersionNumbers) {
  const CDeviceProfile source = DistinctProfile(1);
  CDeviceProfile target = DistinctProfile(2);
  const CDeviceProfile before = target;
  target.CopyFrom(source, false);

  CDeviceProfile expected = source;
  KeepHardwareMembers(expected, before);
  expected.m_bVersionUnread = before.m_bVersionUnread;  // whether the numbers kept were read
  expected.m_nVersionMajor = before.m_nVersionMajor;
  expected.m_nVersionMinor = before.m_nVersionMinor;
  expected.m_nSecondaryVersionType = before.m_nSecondaryVersionType;
  expected.m_nSecondaryVersion = before.m_nSecondaryVersion;
  expected.m_bVersion01Unread = before.m_bVersion01Unread;
  expected.m_nVersion01Major = before.m_nVersion01Major;
  expected.m_nVersion01Minor = before.m_nVersion01Minor;
  expected.m_nVersion01SecondaryType = before.m_nVersion01SecondaryType;
  expected.m_nVersion01Secondary = before.m_nVersion01Secondary;
  expected.m_bVersion02Unread = before.m_bVersion02Unread;
  expected.m_nVersion02Major = before.m_nVersion02Major;
  expected.m_nVersion02Minor = before.m_nVersion02Minor;
  expected.m_nVersion02SecondaryType = before.m_nVersion02SecondaryType;
  expected.m_nVersion02Secondary = before.m_nVersion02Secondary;
  EXPECT_TRUE(target == expected);
  // The language pack and the two raw version bytes travel with the settings.
  EXPECT_EQ(target.m_nLanguagePack, source.m_nLanguagePack);
  EXPECT_EQ(target.m_nVersionExtra2, source.m_nVersionExtra2);
  EXPECT_EQ(target.m_nVersionExtra3, source.m_nVersionExtra3);
}

TEST(ProfileRecord, CopyFromItselfChangesNothing) {
  CDeviceProfile p = DistinctProfile(3);
  const CDeviceProfile before = p;
  // Source and target are one object, so a copy that cleared a member before reading it would lose
  // the value.
  p.CopyFrom(p, false);
  EXPECT_TRUE(p == before);
}

TEST(ProfileRecord, WordComparisonsReturnTheFirstDifference) {
  CDeviceProfile a, b;
  a.m_nBasicSetting[3] = 5;
  b.m_nBasicSetting[3] = 9;
  a.m_nBasicSetting[7] = 100;
  // Word 3 decides with 5 - 9 = -4; the difference of 100 in word 7 is never reached.
  EXPECT_EQ(a.CompareBasicSettings(b), -4);
  EXPECT_EQ(b.CompareBasicSettings(a), 4);
  EXPECT_EQ(a.CompareBasicSettings(a), 0);

  // Each comparison looks at its own array only.
  struct Case {
    const char* name;
    // Each row pairs a comparison with a function that finds a word of the array it covers, so the
    // loops below can change and compare without naming members.
    int (CDeviceProfile::*compare)(const CDeviceProfile&) const;
    int* (*word)(CDeviceProfile&);
  };
  const Case cases[] = {
      {"basic", &CDeviceProfile::CompareBasicSettings, [](CDeviceProfile& p) { return &p.m_nBasicSetting[9]; }},
      {"vox", &CDeviceProfile::CompareVoxSensitivityWords, [](CDeviceProfile& p) { return &p.m_nVoxSensitivity[1]; }},
      {"smart", &CDeviceProfile::CompareSmartVolumeWords, [](CDeviceProfile& p) { return &p.m_nSmartVolumeControl[1]; }},
      {"camera", &CDeviceProfile::CompareCameraSettings, [](CDeviceProfile& p) { return &p.m_nCameraSetting[3]; }},
  };
  for (const Case& changed : cases) {
    // Fresh records for each row keep an earlier change from reaching the next one.
    CDeviceProfile x, y;
    *changed.word(x) = 0x10000;  // only the upper half differs
    for (const Case& c : cases) {
      const int result = (x.*c.compare)(y);
      // Rows are told apart by address. The changed one must return 0x10000 - 0, which would
      // become 0 if the words were cut to 16 bits.
      if (&c == &changed) EXPECT_EQ(result, 0x10000) << c.name;
      else EXPECT_EQ(result, 0) << c.name << " after a change of " << changed.name;
    }
  }

  // Extreme words still give the right sign.
  CDeviceProfile lo, hi;
  // This is the smallest int, written as a subtraction because 2147483648 does not fit an int. Its
  // difference from 1 does not fit either, so only the sign is checked.
  lo.m_nCameraSetting[0] = -2147483647 - 1;
  hi.m_nCameraSetting[0] = 1;
  EXPECT_LT(lo.CompareCameraSettings(hi), 0);
  EXPECT_GT(hi.CompareCameraSettings(lo), 0);
}

TEST(ProfileRecord, FmDefaultsSetRegionByModelAndVersion) {
  struct Case { int model, major, minor, region; };
  // Region 1 needs model 0x4210 and a version above 1.0. The numbers compare major first, so 0.99
  // stays below, and 1.10 counts as minor ten.
  const Case cases[] = {
      {0x4210, 1, 0, 0}, {0x4210, 1, 1, 1}, {0x4210, 1, 10, 1}, {0x4210, 2, 0, 1},
      {0x4210, 0, 99, 0}, {0x4211, 1, 1, 0}, {0x5510, 3, 0, 0}, {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CDeviceProfile p = DistinctProfile(4);
    const CDeviceProfile before = p;
    p.ApplyFmDefaults(c.model, c.major, c.minor);
    CDeviceProfile expected = before;
    // Only the region, the presets and the RDS setting may change; the other FM members keep their
    // values.
    expected.m_nFmRegion = c.region;
    expected.m_nFmPreset.fill(0);
    expected.m_nFmRds = 0;
    EXPECT_TRUE(p == expected) << std::hex << c.model << " " << c.major << "." << c.minor;
  }
}

TEST(ProfileRecord, PageDefaultsCopyTheDeviceAndResetOnlyTheirBlock) {
  const CDeviceProfile device = DistinctProfile(5);
  CDeviceProfile defaults = DistinctProfile(6);
  MakeSpeedDialDefaults(&defaults, &device);
  CDeviceProfile expected = device;
  // Calling DistinctProfile(6) again stands for defaults as it was before the call, which relies
  // on a seed giving the same record each time.
  KeepHardwareMembers(expected, DistinctProfile(6));
  for (auto& s : expected.m_strSpeedDial) s.clear();
  EXPECT_TRUE(defaults == expected);

  CDeviceProfile fm = DistinctProfile(7);
  CDeviceProfile fmDevice = device;
  // 1.1 on a 0x4210 is the lowest version in the table above with region 1, so that result shows
  // the defaults follow the device's model and version.
  fmDevice.m_nModel = 0x4210;
  fmDevice.m_nVersionMajor = 1;
  fmDevice.m_nVersionMinor = 1;
  MakeFmDefaults(&fm, &fmDevice);
  EXPECT_EQ(fm.m_nFmRegion, 1);
  // The current frequency and the magic code are FM members too, but they come from the device and
  // are not reset.
  EXPECT_EQ(fm.m_nFmCurrentFrequency, device.m_nFmCurrentFrequency);
  EXPECT_EQ(fm.m_nFmMagicCode, device.m_nFmMagicCode);
  EXPECT_EQ(fm.m_nFmPreset[9], 0);
  EXPECT_EQ(fm.m_strSpeedDial, device.m_strSpeedDial);
}
