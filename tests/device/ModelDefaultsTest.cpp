/*
 * Checks which members ApplyModelDefaults writes for a model and firmware version, and that it
 * leaves the others alone. Each table case starts from a profile full of distinct values, builds
 * the expected result from a copy plus a list of Change functions, and compares whole profiles, so
 * a stray write fails as surely as a missing one. The later tests separate the version passed in
 * from the version stored in the profile, and check that MakeBasicDefaults starts from the
 * device's own values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "device/DeviceProfile.h"
#include "device/ProfileFixtures.h"

namespace {

using P = CDeviceProfile;
using Change = std::function<void(CDeviceProfile&)>;

// A Set to 0 is a real expectation, because the starting profile holds a non-zero value in these
// members.
Change Set(int P::*member, int value) {
  // Captures by value, since the function is stored in the table and runs long after the
  // parameters are gone.
  return [=](CDeviceProfile& p) { p.*member = value; };
}
Change Word(int index, int value) {
  // The index is not checked, so it must lie inside the array; the table uses 0 to 3.
  return [=](CDeviceProfile& p) { p.m_nBasicSetting[static_cast<std::size_t>(index)] = value; };
}
Change Camera(int index, int value) {
  return [=](CDeviceProfile& p) { p.m_nCameraSetting[static_cast<std::size_t>(index)] = value; };
}
Change Vox(int value) {
  // Only the first entry is set; the others keep the 0 that every expected profile is given before
  // its changes run.
  return [=](CDeviceProfile& p) { p.m_nVoxSensitivity[0] = value; };
}
// Unlike the basic, camera and vox words, these two are not cleared for every model. A case
// without Smart therefore expects the starting values to survive, as 0x3110 does.
Change Smart(int s0, int s1) {
  return [=](CDeviceProfile& p) {
    p.m_nSmartVolumeControl[0] = s0;
    p.m_nSmartVolumeControl[1] = s1;
  };
}
// The whole FM block reset: region, magic word, current frequency and preset,
// the first nPresets presets and RDS.
Change FmBlock(int region, int rds, int nPresets = 10) {
  return [=](CDeviceProfile& p) {
    p.m_nFmRegion = region;
    p.m_nFmMagicCode = 0x56E9;
    p.m_nFmCurrentFrequency = 0;
    p.m_nFmCurrentPreset = 0;
    // Presets from nPresets on keep their starting values: with 6, indexes 0 to 5 become 0 and a
    // write to index 6 would fail the comparison.
    for (int i = 0; i < nPresets; ++i) p.m_nFmPreset[static_cast<std::size_t>(i)] = 0;
    p.m_nFmRds = rds;
  };
}

// The type and number go into the profile's secondary version, while model, major and minor are
// both stored in the profile and passed to ApplyModelDefaults. The changes list only what differs
// from the common clearing done in the loop.
struct Case {
  const char* name;
  int model, major, minor, type, number;
  std::vector<Change> changes;
};

}  // namespace

TEST(ModelDefaults, RowsAndFirmwareBandsSetOnlyWhatTheyName) {
  // Neighbouring rows pin the edges of the version bands. 0x4D10 gets PLC 1 at 4.1, but 4.2 does
  // not name it, so it keeps its starting value, 11033. For 0x5510 at 1.0, type 2 number 2 gives
  // audio boost 0 and number 3 gives 1; type 1 number 5 still gives 0, so the number alone does
  // not decide.
  const Case cases[] = {
      {"0x4D10 below 4.0", 0x4D10, 3, 9, 0, 0,
       {Set(&P::m_nHandsfreeVox, 0), Set(&P::m_nIntercomVox, 0), Set(&P::m_nEdrOff, 0)}},
      {"0x4D10 4.1", 0x4D10, 4, 1, 0, 0,
       {Set(&P::m_nHandsfreeVox, 1), Set(&P::m_nIntercomVox, 0), Set(&P::m_nEdrOff, 0),
        Set(&P::m_nPlc, 1), Set(&P::m_nBitpoolRate, 1), Set(&P::m_nMicrophoneBoost, 1)}},
      {"0x4D10 4.2 keeps PLC", 0x4D10, 4, 2, 0, 0,
       {Set(&P::m_nHandsfreeVox, 1), Set(&P::m_nIntercomVox, 0), Set(&P::m_nEdrOff, 0),
        Set(&P::m_nBitpoolRate, 1), Set(&P::m_nMicrophoneBoost, 1)}},
      {"0x4D40 5.0", 0x4D40, 5, 0, 0, 0,
       {Set(&P::m_nHandsfreeVox, 1), Set(&P::m_nIntercomVox, 0), Set(&P::m_nEdrOff, 0),
        Set(&P::m_nBitpoolRate, 1), Set(&P::m_nMicrophoneBoost, 1), Set(&P::m_nSidetone, 0)}},
      {"0x4210 1.0", 0x4210, 1, 0, 0, 0, {Word(0, 5), Word(1, 3), Word(2, 0xEC00), FmBlock(0, 0)}},
      {"0x4210 1.1", 0x4210, 1, 1, 0, 0,
       {Word(0, 5), Word(1, 3), Word(2, 0xEC00), Word(3, 3), FmBlock(1, 0)}},
      {"0x4210 1.6 update 9", 0x4210, 1, 6, 2, 9,
       {Word(0, 5), Word(1, 3), Word(2, 0xED20), Word(3, 2), FmBlock(1, 0)}},
      {"0x5510 1.0.2", 0x5510, 1, 0, 2, 2,
       {Set(&P::m_nHandsfreeVox, 1), Set(&P::m_nIntercomVox, 0), Set(&P::m_nEdrOff, 0),
        Set(&P::m_nVoicePrompt, 0), Set(&P::m_nBitpoolRate, 1), Set(&P::m_nSidetone, 0),
        Set(&P::m_nIntercomNoiseShield, 0), Set(&P::m_nAudioBoost, 0), Camera(0, 0x7C0), FmBlock(0, 0)}},
      {"0x5510 1.0 rc5", 0x5510, 1, 0, 1, 5,
       {Set(&P::m_nHandsfreeVox, 1), Set(&P::m_nIntercomVox, 0), Set(&P::m_nEdrOff, 0),
        Set(&P::m_nVoicePrompt, 0), Set(&P::m_nBitpoolRate, 1), Set(&P::m_nSidetone, 0),
        Set(&P::m_nIntercomNoiseShield, 0), Set(&P::m_nAudioBoost, 0), Camera(0, 0x7C0), FmBlock(0, 0)}},
      {"0x5510 1.0.3", 0x5510, 1, 0, 2, 3,
       {Set(&P::m_nHandsfreeVox, 1), Set(&P::m_nIntercomVox, 0), Set(&P::m_nEdrOff, 0),
        Set(&P::m_nVoicePrompt, 0), Set(&P::m_nBitpoolRate, 1), Set(&P::m_nSidetone, 0),
        Set(&P::m_nIntercomNoiseShield, 0), Set(&P::m_nAudioBoost, 1), Camera(0, 0x7C0), FmBlock(0, 0)}},
      {"0x5510 2.2", 0x5510, 2, 2, 0, 0,
       {Set(&P::m_nHandsfreeVox, 1), Set(&P::m_nIntercomVox, 0), Set(&P::m_nEdrOff, 0),
        Set(&P::m_nVoicePrompt, 0), Set(&P::m_nBitpoolRate, 1), Set(&P::m_nSidetone, 0),
        Set(&P::m_nIntercomNoiseShield, 0), Set(&P::m_nAudioBoost, 1), Set(&P::m_nHdIntercom, 1),
        Set(&P::m_nFmStationGuide, 1), Camera(0, 0x7C0), Camera(2, 0x14), FmBlock(0, 0)}},
      {"0x5520 1.0.1", 0x5520, 1, 0, 2, 1,
       {Set(&P::m_nHandsfreeVox, 1), Set(&P::m_nIntercomVox, 0), Set(&P::m_nEdrOff, 0),
        Set(&P::m_nVoicePrompt, 0), Set(&P::m_nBitpoolRate, 1), Set(&P::m_nSidetone, 0),
        Set(&P::m_nIntercomNoiseShield, 0), Set(&P::m_nAudioBoost, 1), Vox(3), FmBlock(0, 0)}},
      {"0x6012 six presets", 0x6012, 1, 0, 0, 0,
       {Set(&P::m_nHandsfreeVox, 1), Set(&P::m_nIntercomVox, 0), Set(&P::m_nEdrOff, 0),
        Set(&P::m_nVoicePrompt, 0), Set(&P::m_nBitpoolRate, 1), Set(&P::m_nSidetone, 0),
        Set(&P::m_nIntercomNoiseShield, 0), Set(&P::m_nAudioBoost, 1), Set(&P::m_nHdIntercom, 1),
        Set(&P::m_nRoutePromptPriority, 0), Word(2, 0x68), Vox(2), FmBlock(0, 1, 6)}},
      {"0x5412 smart words", 0x5412, 1, 1, 0, 0,
       {Set(&P::m_nHandsfreeVox, 1), Set(&P::m_nIntercomVox, 0), Set(&P::m_nEdrOff, 0),
        Set(&P::m_nVoicePrompt, 0), Set(&P::m_nBitpoolRate, 1), Set(&P::m_nSidetone, 0),
        Set(&P::m_nIntercomNoiseShield, 0), Set(&P::m_nAudioBoost, 1), Set(&P::m_nHdIntercom, 1),
        Set(&P::m_nFmStationGuide, 1), Set(&P::m_nHdVoice, 0), Set(&P::m_nAudioSourcePriority, 0),
        Set(&P::m_nBackdropAudio, 0), Vox(3), Smart(0, 0), FmBlock(0, 1)}},
      {"0x3110 keeps smart words", 0x3110, 1, 0, 0, 0, {Word(0, 0x1C21), Word(1, 0x583), FmBlock(0, 0)}},
      {"0x3300 presets only", 0x3300, 1, 0, 0, 0,
       {Set(&P::m_nHandsfreeVox, 1), Set(&P::m_nIntercomVox, 0), Set(&P::m_nVoicePrompt, 0),
        Set(&P::m_nSidetone, 0), Set(&P::m_nIntercomNoiseShield, 0), Set(&P::m_nHdIntercom, 1),
        Set(&P::m_nHdVoice, 1), Set(&P::m_nAudioSourcePriority, 0), Set(&P::m_nBackdropAudio, 0),
        [](CDeviceProfile& p) {
          // Only the presets and RDS change here; region, magic code, current frequency and
          // current preset must survive, which is why FmBlock does not fit.
          p.m_nFmPreset.fill(0);
          p.m_nFmRds = 0;
        }}},
      {"0x3500 2.1", 0x3500, 2, 1, 0, 0, {}},
      {"0x3500 2.2", 0x3500, 2, 2, 0, 0, {Word(0, 1)}},
      {"0x5210", 0x5210, 1, 0, 0, 0, {Set(&P::m_nRadioTransmitGain, 15), Set(&P::m_nAudioChannelTimeout, 5)}},
      {"0x6800", 0x6800, 1, 0, 0, 0, {Word(0, 3), Word(1, 0x2200)}},
      {"0x6034", 0x6034, 1, 0, 0, 0,
       {Set(&P::m_nHandsfreeVox, 1), Set(&P::m_nIntercomVox, 0), Set(&P::m_nEdrOff, 0),
        Set(&P::m_nVoicePrompt, 0), Set(&P::m_nBitpoolRate, 1), Set(&P::m_nSidetone, 0),
        Set(&P::m_nIntercomNoiseShield, 0), Set(&P::m_nAudioBoost, 1), Set(&P::m_nHdIntercom, 1),
        Set(&P::m_nBackdropAudio, 0), Set(&P::m_nRoutePromptPriority, 0), Set(&P::m_nAutoOnOff, 1),
        Word(2, 0x68), Vox(2), FmBlock(0, 1, 6)}},
      {"0x3350 listed nowhere", 0x3350, 1, 0, 0, 0, {}},
      {"unknown model", 0x1234, 1, 0, 0, 0, {}},
      {"model 0", 0, 0, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    CDeviceProfile p = devicetest::DistinctProfile(11);
    // DistinctProfile filled these five with counter values, so they are replaced before the
    // expected copy is taken.
    p.m_nModel = c.model;
    p.m_nVersionMajor = c.major;
    p.m_nVersionMinor = c.minor;
    p.m_nSecondaryVersionType = c.type;
    p.m_nSecondaryVersion = c.number;

    CDeviceProfile expected = p;
    // These groups and the speed dials are cleared for every case, even the unknown model and
    // model 0. The clearing has to come before the changes, or it would wipe values such as
    // Word(0, 5).
    expected.m_nBasicSetting.fill(0);
    expected.m_nVoxSensitivity.fill(0);
    expected.m_nCameraSetting.fill(0);
    for (auto& s : expected.m_strSpeedDial) s.clear();
    for (const Change& change : c.changes) change(expected);

    p.ApplyModelDefaults(c.model, c.major, c.minor);
    EXPECT_TRUE(p == expected) << c.name;
    // The comparison above reports only true or false. These checks print actual values, and a
    // difference in any other member shows just the case name.
    if (!(p == expected)) {
      // Point at the first differing group of members for the log.
      EXPECT_EQ(p.m_nBasicSetting, expected.m_nBasicSetting) << c.name;
      EXPECT_EQ(p.m_nFmPreset, expected.m_nFmPreset) << c.name;
      EXPECT_EQ(p.PackFeatureWord(), expected.PackFeatureWord()) << c.name;
    }
  }
}

TEST(ModelDefaults, BandsTestTheVersionGivenAndTheUpdateGateTheProfiles) {
  // The defaults copy of a 4.0 device asked for 5.0 gets the 5.0 row.
  CDeviceProfile p = devicetest::ModelProfile(0x5040, 4, 0);
  // Starts at 1 so that the 0 expected below proves a write by the 5.0 row.
  p.m_nSidetone = 1;
  p.ApplyModelDefaults(0x5040, 5, 0);
  EXPECT_EQ(p.m_nSidetone, 0);
  EXPECT_EQ(p.m_nPlc, 0);
  // Resets PLC so that the next check stands on its own even if the one above failed, since EXPECT
  // does not stop the test.
  p.m_nPlc = 0;
  p.ApplyModelDefaults(0x5040, 4, 0);
  EXPECT_EQ(p.m_nPlc, 1);

  // The numbered-update gate reads the profile's own full version: a 1.0.2
  // camera headset keeps the first row whatever version is asked for.
  CDeviceProfile early = devicetest::ModelProfile(0x5510, 1, 0);
  early.m_nSecondaryVersionType = kSecondaryUpdate;
  early.m_nSecondaryVersion = 2;
  // A marker no row assigns: 7 surviving shows the 2.2 row was not applied, while 1 after the
  // number rises to 3 shows that it was.
  early.m_nHdIntercom = 7;
  early.ApplyModelDefaults(0x5510, 2, 2);
  EXPECT_EQ(early.m_nAudioBoost, 0);
  EXPECT_EQ(early.m_nHdIntercom, 7);
  early.m_nSecondaryVersion = 3;
  early.ApplyModelDefaults(0x5510, 2, 2);
  EXPECT_EQ(early.m_nAudioBoost, 1);
  EXPECT_EQ(early.m_nHdIntercom, 1);
}

TEST(ModelDefaults, BasicDefaultsCopyTheDeviceFirst) {
  CDeviceProfile device = devicetest::DistinctProfile(12);
  device.m_nModel = 0x4D10;
  device.m_nVersionMajor = 4;
  device.m_nVersionMinor = 2;
  device.m_nPlc = 1;
  // A different seed makes leftovers visible: the name starts as name13006 and must end as the
  // device's name12006.
  CDeviceProfile defaults = devicetest::DistinctProfile(13);
  MakeBasicDefaults(&defaults, &device);
  EXPECT_EQ(defaults.m_nModel, 0x4D10);
  EXPECT_EQ(defaults.m_nVersionMinor, 2);
  EXPECT_EQ(defaults.m_nPlc, 1);  // not named by the 4.2 row: the device's value
  EXPECT_EQ(defaults.m_nBitpoolRate, 1);
  // Clearing still happens after the copy, so the device's non-zero words and speed dials must not
  // come through.
  EXPECT_EQ(defaults.m_nBasicSetting[0], 0);
  EXPECT_TRUE(defaults.m_strSpeedDial[0].empty());
  EXPECT_EQ(defaults.m_strDeviceName, device.m_strDeviceName);
  // The row for this model names no FM member, so the presets stay as copied.
  EXPECT_EQ(defaults.m_nFmPreset, device.m_nFmPreset);
  // A profile compared with itself must not count as modified.
  EXPECT_FALSE(device.IsModified(device, true));
}
