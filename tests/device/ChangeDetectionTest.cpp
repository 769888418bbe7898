#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "device/DeviceProfile.h"
#include "device/ProfileFixtures.h"

namespace {

// One kind of edit, as the settings pages make them.
enum Edit : unsigned {
  kFeature = 1u << 0,   // a feature of the feature word (sidetone)
  kExtra = 1u << 1,     // automatic start of recording
  kBasic = 1u << 2,     // configuration word 9
  kVox = 1u << 3,       // VOX word 1
  kSmart = 1u << 4,     // smart volume word 1
  kCamera = 1u << 5,    // camera word 3
  kGain = 1u << 6,      // transmit gain
  kTimeout = 1u << 7,   // audio-channel time-out
  kPreset6 = 1u << 8,   // the sixth FM preset
  kPreset7 = 1u << 9,   // the seventh FM preset
  kFmMagic = 1u << 10,  // the FM record's first word
  kOther = 1u << 11,    // speed dial, device name, address
};
constexpr unsigned kFmEdits = kPreset6 | kPreset7 | kFmMagic;

struct EditCase {
  Edit edit;
  const char* name;
  std::function<void(CDeviceProfile&)> apply;
};

const EditCase kEdits[] = {
    {kFeature, "sidetone", [](CDeviceProfile& p) { p.m_nSidetone = 1; }},
    {kExtra, "auto start", [](CDeviceProfile& p) { p.m_nAutoStartRecording = 1; }},
    {kBasic, "word 9", [](CDeviceProfile& p) { p.m_nBasicSetting[9] = 1; }},
    {kVox, "vox word 1", [](CDeviceProfile& p) { p.m_nVoxSensitivity[1] = 1; }},
    {kSmart, "smart word 1", [](CDeviceProfile& p) { p.m_nSmartVolumeControl[1] = 1; }},
    {kCamera, "camera word 3", [](CDeviceProfile& p) { p.m_nCameraSetting[3] = 1; }},
    {kGain, "gain", [](CDeviceProfile& p) { p.m_nRadioTransmitGain = 17; }},
    {kTimeout, "timeout", [](CDeviceProfile& p) { p.m_nAudioChannelTimeout = 9; }},
    {kPreset6, "preset 6", [](CDeviceProfile& p) { p.m_nFmPreset[5] = 9000; }},
    {kPreset7, "preset 7", [](CDeviceProfile& p) { p.m_nFmPreset[6] = 9000; }},
    {kFmMagic, "FM magic", [](CDeviceProfile& p) { p.m_nFmMagicCode = 1; }},
    {kOther, "identity and speed dial", [](CDeviceProfile& p) {
       p.m_strSpeedDial[0] = "112";
       p.m_strDeviceName = "renamed";
       p.m_strBdAddress = "x";
       p.m_timeArchived = 5;
     }},
};

}  // namespace

TEST(ChangeDetection, EachModelGroupWatchesWhatItStores) {
  // seen: the edits that count as a change (FM edits only when asked for).
  struct Case { int model, major, minor; unsigned seen; };
  const unsigned fm10 = kFmEdits;
  const unsigned fm6 = kPreset6 | kFmMagic;
  const Case cases[] = {
      {0x4D10, 5, 0, kFeature},
      {0x6490, 1, 0, kFeature},
      {0x3030, 1, 0, kFeature | fm10},
      {0x6210, 1, 0, kFeature | fm10},
      {0x3110, 1, 0, kBasic | fm10},
      {0x6510, 1, 0, kBasic | fm10},
      {0x3500, 1, 0, kBasic},
      {0x6815, 1, 0, kBasic},
      {0x3300, 1, 0, kFeature | kBasic},
      {0x6340, 1, 0, kFeature | kBasic},
      {0x3052, 1, 0, kFeature | kBasic | fm10},
      {0x6900, 1, 0, kFeature | kBasic | fm10},
      {0x5410, 1, 0, kFeature | kSmart | kVox},
      {0x5412, 1, 0, kFeature | kSmart | kVox | fm10},
      {0x5434, 1, 0, kFeature | kVox | kBasic | kSmart | fm10},
      {0x5510, 3, 0, kFeature | kCamera | fm10},
      {0x5520, 1, 0, kFeature | kVox | fm10},
      {0x6400, 1, 0, kFeature | kVox | fm10},
      {0x5570, 1, 3, kFeature | fm10},
      {0x5570, 1, 4, kFeature | kBasic | fm10},
      {0x5576, 1, 0, kFeature | kExtra | fm10},
      {0x5580, 2, 5, kFeature | fm10},
      {0x5580, 2, 6, kFeature | kBasic | fm10},
      {0x5622, 1, 0, kFeature | kSmart | fm10},
      {0x5624, 1, 1, kFeature | kSmart | kVox | fm10},
      {0x5623, 1, 0, kFeature | fm10},
      {0x5623, 1, 1, kFeature | kVox | fm10},
      {0x6012, 1, 0, kFeature | kBasic | kVox | fm6},
      {0x6036, 1, 0, kFeature | kBasic | kVox | fm6},
      {0x6022, 1, 0, kFeature | kVox},
      {0x6039, 1, 0, kFeature | kBasic | kVox | fm10},
      {0x5210, 1, 0, kGain | kTimeout},
      {0x1234, 1, 0, 0},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const CDeviceProfile device = devicetest::ModelProfile(c.model, c.major, c.minor);
    for (const EditCase& e : kEdits) {
      CDeviceProfile edited = device;
      e.apply(edited);
      const bool isFm = (e.edit & kFmEdits) != 0;
      const bool expectWithoutFm = !isFm && (c.seen & e.edit) != 0;
      const bool expectWithFm = (c.seen & e.edit) != 0;
      EXPECT_EQ(device.IsModified(edited, false), expectWithoutFm)
          << std::hex << c.model << " " << c.major << "." << c.minor << ": " << e.name;
      EXPECT_EQ(device.IsModified(edited, true), expectWithFm)
          << std::hex << c.model << " " << c.major << "." << c.minor << ": " << e.name << " with FM";
    }
    EXPECT_FALSE(device.IsModified(device, true)) << std::hex << c.model;
  }
}

TEST(ChangeDetection, FeatureWordIgnoresMembersTheModelDoesNotStore) {
  // Model 0x4D10 keeps no audio-boost bit.
  const CDeviceProfile device = devicetest::ModelProfile(0x4D10, 5, 0);
  CDeviceProfile edited = device;
  edited.m_nAudioBoost = 1;
  EXPECT_FALSE(device.IsModified(edited, true));
  // A feature set to another non-zero value is the same stored bit.
  CDeviceProfile on = device;
  on.m_nSidetone = 1;
  CDeviceProfile alsoOn = device;
  alsoOn.m_nSidetone = 7;
  EXPECT_FALSE(on.IsModified(alsoOn, false));
}

TEST(ChangeDetection, RulesComeFromTheDeviceProfileOnly) {
  // The edited copy carries another version (a copy taken without versions):
  // its features are still packed by the device's model and firmware.
  CDeviceProfile device = devicetest::ModelProfile(0x5610, 1, 1);
  device.m_nHdIntercom = 1;
  CDeviceProfile edited = device;
  edited.m_nVersionMinor = 0;
  EXPECT_FALSE(device.IsModified(edited, false));
  edited.m_nHdIntercom = 0;
  EXPECT_TRUE(device.IsModified(edited, false));

  CDeviceProfile recorder = devicetest::ModelProfile(0x5576, 1, 0);
  CDeviceProfile editedRecorder = recorder;
  editedRecorder.m_nModel = 0x5570;
  editedRecorder.m_nAutoStartRecording = 1;
  EXPECT_TRUE(recorder.IsModified(editedRecorder, false));
}
