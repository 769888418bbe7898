// Identification of the BlueCore devices over the simulated DFU engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "platform/Platform.h"
#include "support/TempDataFolder.h"
#include "support/sim/SimHid.h"
#include "transport/BlueCoreIdentification.h"
#include "transport/CameraCard.h"
#include "transport/PsSettings.h"
#include "transport/UsbVendor.h"

namespace {

using Write = sim::SimBlueCoreDevice::PsWrite;

// The target rule of the main window for the variants these tests use.
bool MatchesTarget(int nTarget, int nCode) {
  return nCode == nTarget || (nTarget == 0x4D10 && (nCode == 0x4D30 || nCode == 0x4D40)) ||
         (nTarget == 0x5010 && (nCode == 0x5060 || nCode == 0x5061));
}

// An address whose revision text lies above every newer-revision boundary.
constexpr std::array<uint8_t, 8> kNewRevisionAddress = {0x35, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x5B};

std::vector<uint16_t> KeysOf(const std::vector<Write>& writes) {
  std::vector<uint16_t> keys;
  for (const Write& write : writes) keys.push_back(write.key);
  return keys;
}

class BlueCoreTest : public ::testing::Test {
 protected:
  int Identify(const CDeviceProfile* pSaved = nullptr) {
    BlueCoreRequest request;
    request.pSaved = pSaved;
    request.matchesTarget = MatchesTarget;
    const int result = IdentifyBlueCoreDevice(state, request, &report);
    EXPECT_EQ(bus.Dfu().OpenCount(), 0) << "the engine's USB side is released";
    return result;
  }

  sim::SimBus bus;
  platform::ScopedLayers layers{bus.Layers()};
  BlueCoreMainState state;
  BlueCoreReport report;
};

TEST_F(BlueCoreTest, IdentifiesAConnectedDevice) {
  auto device = bus.AddBlueCoreDevice(0x5060);
  device->SetName("Rider \xE9");
  device->SetVersion(42, 0, 1, 3);
  device->SetKey(kPsKeyFeatureWord, {0x0059, 0});
  state.nDeviceTarget = 0x4D10;  // the user's choice gives way to the device found

  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  EXPECT_EQ(state.nDeviceTarget, 0x5060);
  EXPECT_EQ(state.bRecognized, 1);
  EXPECT_EQ(state.nUsbStatus, 0x5060);
  const CDeviceProfile& p = state.profile;
  EXPECT_EQ(p.m_nModel, 0x5060);
  EXPECT_EQ(p.m_nManagerMajor, 1);
  EXPECT_EQ(p.m_nManagerMinor, 4);
  EXPECT_EQ(p.m_strDeviceName, "Rider \xC3\xA9");
  EXPECT_EQ(p.m_strBdAddress, "5B0002[00A1C3]");
  EXPECT_EQ(p.m_nVersionMajor, 4);
  EXPECT_EQ(p.m_nVersionMinor, 2);
  EXPECT_EQ(p.m_nSecondaryVersionType, 3);
  EXPECT_EQ(p.m_nSecondaryVersion, 1);
  // Firmware 4.2 of this model: feature bits 0-6, no speed dial, no FM record.
  EXPECT_EQ(p.m_nHandsfreeVox, 1);
  EXPECT_EQ(p.m_nIntercomVox, 0);
  EXPECT_EQ(p.m_nVoicePrompt, 1);
  EXPECT_EQ(p.m_nPlc, 1);
  EXPECT_EQ(p.m_nMicrophoneBoost, 1);
  EXPECT_EQ(state.nSubPageCount, 1);  // speed dial only above 4.2
  EXPECT_EQ(device->Reads(), (std::vector<uint16_t>{kPsKeyModel, kPsKeyAddress, kPsKeyName, kPsKeyVersion,
                                                    kPsKeyFeatureWord}));
  EXPECT_TRUE(device->Writes().empty());

  EXPECT_EQ(report.counters.nPresent, 1);
  EXPECT_EQ(report.counters.nId1, 0x5060);
  EXPECT_EQ(report.counters.nConnected, 1);
  EXPECT_EQ(CheckDeviceCounts(RR_RECOGNIZED, state.nDeviceTarget, report.counters), RR_RECOGNIZED);
}

TEST_F(BlueCoreTest, SettingsOfSeveralModels) {
  struct Case {
    const char* name;
    uint16_t model;
    std::array<uint8_t, 4> version;
    int major, minor;
    std::vector<uint16_t> settingsRead;  // keys after the identity keys
  };
  const std::vector<Case> cases = {
      {"below 4.0: VOX keys", 0x5060, {32, 0, 0, 0}, 3, 2,
       {kPsKeyIntercomVox, kPsKeyHandsfreeVox, kPsKeyFeatureMask}},
      {"FM model at 4.2", 0x5050, {42, 0, 0, 0}, 4, 2, {kPsKeyFeatureWord, kPsKeyFmRecord}},
      {"5.0: speed dial", 0x5020, {50, 0, 0, 0}, 5, 0,
       {kPsKeyFeatureWord, 0x2280, 0x2281, 0x2282}},
      {"4D85: everything", 0x4D85, {10, 0, 0, 0}, 1, 0,
       {kPsKeyFeatureWord, 0x2280, 0x2281, 0x2282, kPsKeyFmRecord}},
      {"older revision table", 0x4D35, {13, 0, 0, 0}, 1, 3,
       {kPsKeyFeatureWord, kPsKeyAddress, 0x2280, 0x2281, 0x2282}},
      {"radio", 0x5210, {10, 0, 0, 0}, 1, 0, {kPsKeyTransmitGain, kPsKeyChannelTimeout}},
      {"no settings keys", 0x5310, {10, 0, 0, 0}, 1, 0, {}},
      {"default version", 0x5030, {0, 0, 0, 0}, 4, 1, {kPsKeyFeatureWord}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimBus caseBus;
    platform::ScopedLayers caseLayers(caseBus.Layers());
    auto device = caseBus.AddBlueCoreDevice(c.model);
    device->SetVersion(c.version[0], c.version[1], c.version[2], c.version[3]);
    BlueCoreMainState caseState;
    BlueCoreRequest request;
    EXPECT_EQ(IdentifyBlueCoreDevice(caseState, request, nullptr), RR_RECOGNIZED);
    EXPECT_EQ(caseState.profile.m_nModel, c.model);
    EXPECT_EQ(caseState.profile.m_nVersionMajor, c.major);
    EXPECT_EQ(caseState.profile.m_nVersionMinor, c.minor);
    std::vector<uint16_t> expected = {kPsKeyModel, kPsKeyAddress, kPsKeyName, kPsKeyVersion};
    expected.insert(expected.end(), c.settingsRead.begin(), c.settingsRead.end());
    EXPECT_EQ(device->Reads(), expected);
  }
}

TEST_F(BlueCoreTest, SettingValuesAndDefaults) {
  auto radio = bus.AddBlueCoreDevice(0x5210);
  radio->SetKey(kPsKeyTransmitGain, {18});
  radio->SetKey(kPsKeyChannelTimeout, {30000});
  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  EXPECT_EQ(state.profile.m_nRadioTransmitGain, 17);
  EXPECT_EQ(state.profile.m_nAudioChannelTimeout, 30);

  radio->SetKey(kPsKeyTransmitGain, {15});
  radio->SetKey(kPsKeyChannelTimeout, {2500});  // 2 s is too short
  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  EXPECT_EQ(state.profile.m_nRadioTransmitGain, 15);
  EXPECT_EQ(state.profile.m_nAudioChannelTimeout, 5);

  // A model with a sidetone default of its own, its feature word unreadable.
  sim::SimBus other;
  platform::ScopedLayers otherLayers(other.Layers());
  auto headset = other.AddBlueCoreDevice(0x4D21);
  headset->SetKey(0x2281, {'1', '2', '3', 0});
  BlueCoreMainState s;
  EXPECT_EQ(IdentifyBlueCoreDevice(s, {}, nullptr), RR_RECOGNIZED);
  EXPECT_EQ(s.profile.m_nSidetone, 1);
  EXPECT_EQ(s.profile.m_nHandsfreeVox, 0);  // bit 0 is not this model's
  EXPECT_EQ(s.profile.m_strSpeedDial, (std::array<std::string, 3>{"", "123", ""}));
}

TEST_F(BlueCoreTest, VersionKeys) {
  struct Case {
    const char* name;
    uint16_t model;
    std::optional<std::array<uint8_t, 4>> version;      // key 0x02A4
    std::optional<std::array<uint8_t, 4>> alternative;  // key 0x0293
    int major, minor, type, number;
    bool versionReset;
  };
  const std::vector<Case> cases = {
      {"type and number", 0x5060, std::array<uint8_t, 4>{42, 0, 1, 3}, std::nullopt, 4, 2, 3, 1, false},
      {"alternative key wins", 0x4D10, std::array<uint8_t, 4>{30, 0, 1, 3}, std::array<uint8_t, 4>{21, 0, 0, 0},
       2, 1, 0, 0, true},
      {"3.2 stays", 0x4D10, std::array<uint8_t, 4>{32, 0, 0, 0}, std::array<uint8_t, 4>{21, 0, 0, 0}, 3, 2, 0, 0,
       false},
      {"alternative 3 keeps", 0x4D30, std::array<uint8_t, 4>{44, 0, 0, 0}, std::array<uint8_t, 4>{3, 0, 0, 0}, 4, 4,
       0, 0, false},
      {"both unreadable", 0x4D30, std::nullopt, std::nullopt, 4, 2, 0, 0, false},
      {"only the alternative", 0x4D40, std::nullopt, std::array<uint8_t, 4>{0, 0, 0, 0}, 0, 0, 0, 0, false},
      {"zero version, default", 0x4D65, std::array<uint8_t, 4>{0, 0, 7, 7}, std::nullopt, 2, 0, 0, 0, false},
      {"camera four numbers", 0x3020, std::array<uint8_t, 4>{4, 3, 2, 1}, std::nullopt, 1, 2, 3, 4, false},
      {"camera unreadable", 0x3020, std::nullopt, std::nullopt, 1, 0, 1, 0, false},
  };
  testsupport::TempDataFolder card;
  std::ofstream(card.File(kCameraCardMarker)) << "x";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimBus caseBus;
    caseBus.Drives().Add(card.Path());
    platform::ScopedLayers caseLayers(caseBus.Layers());
    auto device = caseBus.AddBlueCoreDevice(c.model);
    device->EraseKey(kPsKeyVersion);
    if (c.version) device->SetKeyBytes(kPsKeyVersion, {c.version->begin(), c.version->end()});
    if (c.alternative) device->SetKeyBytes(kPsKeyVersionAlt, {c.alternative->begin(), c.alternative->end()});
    BlueCoreMainState s;
    EXPECT_EQ(IdentifyBlueCoreDevice(s, {}, nullptr), RR_RECOGNIZED);
    EXPECT_EQ(s.profile.m_nVersionMajor, c.major);
    EXPECT_EQ(s.profile.m_nVersionMinor, c.minor);
    EXPECT_EQ(s.profile.m_nSecondaryVersionType, c.type);
    EXPECT_EQ(s.profile.m_nSecondaryVersion, c.number);
    const bool reset = !device->Writes().empty() && device->Writes()[0] == Write{kPsKeyVersion, {0, 0}};
    EXPECT_EQ(reset, c.versionReset);
  }
}

TEST_F(BlueCoreTest, DeviceWithoutConnectionIsIdentifiedByProductId) {
  // A previous device's identity in the profile.
  state.profile.m_strDeviceName = "Old Headset";
  state.profile.m_strBdAddress = "111111[222222]";
  state.profile.m_strBdAddressHex = "111111222222";
  state.profile.m_nVersionMajor = 9;
  state.profile.m_nLanguagePack = 2;

  auto device = bus.AddBlueCoreDevice(0xD060);  // firmware-management mode
  EXPECT_EQ(Identify(), RR_RECOGNIZED_BY_PID);
  EXPECT_EQ(device->ConnectAttempts(), 1);
  EXPECT_EQ(state.nDeviceTarget, 0x5060);
  EXPECT_EQ(state.nUsbStatus, 0xD060);
  EXPECT_EQ(state.bRecognized, 1);
  EXPECT_EQ(state.profile.m_nModel, 0x5060);
  EXPECT_EQ(state.profile.m_strDeviceName, "");
  EXPECT_EQ(state.profile.m_strBdAddress, "");
  EXPECT_EQ(state.profile.m_strBdAddressHex, "");
  EXPECT_EQ(state.profile.m_nVersionMajor, 0);
  EXPECT_EQ(state.profile.m_nLanguagePack, 0);
  EXPECT_EQ(report.counters.nUnconnected, 1);
  EXPECT_EQ(CheckDeviceCounts(RR_RECOGNIZED_BY_PID, state.nDeviceTarget, report.counters), RR_RECOGNIZED_BY_PID);

  // The product id 0xFFFF is not even asked for a connection.
  sim::SimBus other;
  platform::ScopedLayers otherLayers(other.Layers());
  auto unknown = other.AddBlueCoreDevice(0xFFFF);
  BlueCoreMainState s;
  s.nDeviceTarget = 0x4D10;
  EXPECT_EQ(IdentifyBlueCoreDevice(s, {}, nullptr), RR_RECOGNIZED_BY_PID);
  EXPECT_EQ(unknown->ConnectAttempts(), 0);
  EXPECT_EQ(s.nUsbStatus, 0xFFFF);
  EXPECT_EQ(s.profile.m_nModel, 0x7FFF);
}

TEST_F(BlueCoreTest, SecondDeviceTakesNothingFromTheFirst) {
  // Model 0x5310 with its second unit in firmware-management mode: that unit
  // must not show the first unit's name, address or version.
  auto first = bus.AddBlueCoreDevice(0x5310);
  bus.AddBlueCoreDevice(0xD310);
  first->SetName("Unit A");
  EXPECT_EQ(Identify(), RR_RECOGNIZED_BY_PID);
  EXPECT_EQ(state.nUsbStatus, 0xD310);
  EXPECT_EQ(state.profile.m_strDeviceName, "");
  EXPECT_EQ(state.profile.m_strBdAddress, "");
  EXPECT_EQ(state.profile.m_nVersionMajor, 0);
  EXPECT_EQ(CheckDeviceCounts(RR_RECOGNIZED_BY_PID, 0x5310, report.counters), RR_RECOGNIZED_BY_PID);
}

TEST_F(BlueCoreTest, ModelMismatchWritesNothing) {
  // Everything that writes is armed: a newer hardware revision, a stale
  // version key and a saved profile to write back.
  auto device = bus.AddBlueCoreDevice(0x4D20);
  device->SetModel(0x4D40);
  device->SetAddress(kNewRevisionAddress);
  device->SetVersion(30, 0, 0, 0);
  device->SetKeyBytes(kPsKeyVersionAlt, {21, 0, 0, 0});
  CDeviceProfile saved;
  saved.m_nVersionMajor = 4;
  saved.m_nVersionMinor = 3;
  state.profile.m_strDeviceName = "kept";

  EXPECT_EQ(Identify(&saved), RR_OTHER_MODEL);
  EXPECT_TRUE(device->Writes().empty());
  EXPECT_TRUE(device->RefusedWrites().empty());
  EXPECT_EQ(state.nDeviceTarget, 0x4D20);
  EXPECT_EQ(state.bRecognized, 0);
  EXPECT_EQ(state.profile.m_strDeviceName, "kept");

  // The same device seen with its own product id gets all three.
  device->SetProductId(0x4D40);
  EXPECT_EQ(Identify(&saved), RR_RECOGNIZED);
  const std::vector<uint16_t> keys = KeysOf(device->Writes());
  EXPECT_EQ(keys.front(), 0x0017);
  EXPECT_NE(std::find(keys.begin(), keys.end(), kPsKeyVersion), keys.end());
  EXPECT_EQ(keys.back(), 0x2282);
}

// Nothing is written to a unit that is not the one looked for after an
// operation: another unit of the model, told by its address, is left as it
// was (RR_OTHER_UNIT), the unit itself is written as ever. Nor to any unit
// while more devices are present than the model takes: the counts refuse
// the identification then, whichever of them is the one. Everything that
// writes is armed: a newer hardware revision, a stale version key, saved
// settings to write back.
TEST_F(BlueCoreTest, NothingIsWrittenIntoAnotherUnit) {
  const auto arm = [](sim::SimBlueCoreDevice& device) {
    device.SetAddress(kNewRevisionAddress);
    device.SetVersion(30, 0, 0, 0);
    device.SetKeyBytes(kPsKeyVersionAlt, {21, 0, 0, 0});
  };
  auto device = bus.AddBlueCoreDevice(0x4D40);
  arm(*device);
  CDeviceProfile saved;
  saved.m_nVersionMajor = 4;
  saved.m_nVersionMinor = 3;
  const std::string own = FormatPsAddress(kNewRevisionAddress);
  const auto identifyLookingFor = [&](const std::string& address) {
    BlueCoreRequest request;
    request.pSaved = &saved;
    request.matchesTarget = MatchesTarget;
    request.sought = UnitIdentity::Of(0x4D40, address);
    state = {};
    state.nDeviceTarget = 0x4D40;
    return IdentifyBlueCoreDevice(state, request, &report);
  };
  EXPECT_EQ(identifyLookingFor("5B0002[00A1C3]"), RR_OTHER_UNIT);
  EXPECT_TRUE(device->Writes().empty());
  EXPECT_EQ(state.bRecognized, 0);
  EXPECT_EQ(identifyLookingFor(own), RR_RECOGNIZED);
  EXPECT_FALSE(device->Writes().empty()) << "the unit itself is written";

  sim::SimBus two;
  platform::ScopedLayers twoLayers(two.Layers());
  auto a = two.AddBlueCoreDevice(0x4D40);
  auto b = two.AddBlueCoreDevice(0x4D40);
  arm(*a);
  arm(*b);
  BlueCoreMainState s;
  BlueCoreReport r;
  BlueCoreRequest request;
  request.pSaved = &saved;
  request.matchesTarget = MatchesTarget;
  EXPECT_EQ(IdentifyBlueCoreDevice(s, request, &r), RR_DFU_LIST_LONG);
  EXPECT_EQ(CheckDeviceCounts(RR_DFU_LIST_LONG, 0x4D40, r.counters), RR_DFU_LIST_LONG);
  EXPECT_TRUE(a->Writes().empty());
  EXPECT_TRUE(b->Writes().empty());
}

// After an operation the unit looked for is found by its address among more
// devices than its model takes, wherever it is listed: it alone is
// identified, written to and counted, and every other device is only asked
// its address. Where no device tells the unit's address nothing is
// identified, and the report says whether a device that tells none could
// be the unit, or one fell silent.
TEST_F(BlueCoreTest, TheUnitLookedForIsFoundAmongOtherUnits) {
  enum Listed { kUnit, kOther, kUntold, kSilent };
  const struct {
    const char* name;
    std::vector<Listed> listed;
    int nResult;  // after the device counts
    bool bUntold;
    bool bSilent;
  } cases[] = {
      {"the unit listed first", {kUnit, kOther}, RR_RECOGNIZED, false, false},
      {"the unit listed last", {kOther, kOther, kUnit}, RR_RECOGNIZED, false, false},
      {"beside a device in firmware-management mode", {kUntold, kUnit}, RR_RECOGNIZED, false, false},
      {"beside one that falls silent", {kSilent, kUnit}, RR_RECOGNIZED, false, false},
      {"other units only", {kOther, kOther}, RR_OTHER_UNIT, false, false},
      {"another unit and one that tells no address", {kOther, kUntold}, RR_OTHER_UNIT, true, false},
      {"another unit and one that falls silent", {kOther, kSilent}, RR_NOT_FOUND, false, true},
  };
  constexpr int kTarget = 0x4D15;
  constexpr std::array<uint8_t, 8> kUnitAddress = {0x11, 0x00, 0x33, 0x22, 0x44, 0x00, 0x55, 0x66};
  CDeviceProfile saved;
  saved.m_nModel = kTarget;
  saved.m_nVersionMajor = 4;
  saved.m_nVersionMinor = 2;
  saved.m_strSpeedDial[0] = "12345";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimBus units;
    platform::ScopedLayers unitLayers(units.Layers());
    std::shared_ptr<sim::SimBlueCoreDevice> unit;
    std::vector<std::shared_ptr<sim::SimBlueCoreDevice>> others;
    for (Listed listed : c.listed) {
      auto device = units.AddBlueCoreDevice(listed == kUntold ? kTarget | 0x8000 : kTarget);
      if (listed == kSilent) device->FallSilentAfter(0);
      if (listed == kUnit) {
        device->SetAddress(kUnitAddress);
        unit = device;
      } else {
        others.push_back(device);
      }
    }
    BlueCoreRequest request;
    request.pSaved = &saved;
    request.matchesTarget = MatchesTarget;
    request.sought = UnitIdentity::Of(kTarget, FormatPsAddress(kUnitAddress));
    BlueCoreMainState s;
    s.nDeviceTarget = kTarget;
    BlueCoreReport r;
    const int nResult = CheckDeviceCounts(IdentifyBlueCoreDevice(s, request, &r), kTarget, r.counters);
    EXPECT_EQ(nResult, c.nResult);
    EXPECT_EQ(r.bUnitUntold, c.bUntold);
    EXPECT_EQ(r.bSilent, c.bSilent);
    for (const auto& other : others) {
      EXPECT_TRUE(other->Writes().empty()) << "another device is left as it was";
      for (uint16_t key : other->Reads()) EXPECT_EQ(key, kPsKeyAddress) << "another device is asked its address only";
    }
    if (unit) {
      EXPECT_FALSE(unit->Writes().empty()) << "the saved settings go to the unit";
      EXPECT_EQ(s.bRecognized, 1);
      EXPECT_EQ(s.profile.m_strBdAddress, FormatPsAddress(kUnitAddress));
      EXPECT_EQ(s.profile.m_strSpeedDial[0], "12345") << "read back from the unit";
    } else {
      EXPECT_EQ(s.bRecognized, 0);
    }
  }
}

TEST_F(BlueCoreTest, PatchesOfANewerRevision) {
  struct Case {
    uint16_t productId;
    uint16_t model;
    int result;
    std::vector<uint16_t> keys;  // the first keys written
    size_t table;                // words of key 0x0031
  };
  const Case cases[] = {
      {0x5040, 0x5040, RR_RECOGNIZED, {0x0017, 0x0021, 0x0031}, 15},
      {0x4D30, 0x4D30, RR_RECOGNIZED, {0x0017, 0x0021, 0x002D, 0x0031, 0x01F6, 0x0209, 0x0242}, 30},
      // A model seen on USB only before it is programmed.
      {0x0001, 0x6120, RR_ACTIVATED, {0x0017, 0x0021, 0x002D, 0x0031, 0x01F6, 0x0209, 0x0242, 0x02BE}, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    sim::SimBus caseBus;
    platform::ScopedLayers caseLayers(caseBus.Layers());
    auto device = caseBus.AddBlueCoreDevice(c.productId);
    device->SetModel(c.model);
    device->SetName("Unit");
    device->SetAddress(kNewRevisionAddress);
    device->SetVersion(10, 0, 0, 0);
    BlueCoreMainState s;
    EXPECT_EQ(IdentifyBlueCoreDevice(s, {}, nullptr), c.result);
    const auto writes = device->Writes();
    std::vector<uint16_t> keys = KeysOf(writes);
    keys.resize(std::min(keys.size(), c.keys.size()));
    EXPECT_EQ(keys, c.keys);
    for (const Write& write : writes) {
      if (write.key == kPsKeyRevisionTable) {
        EXPECT_EQ(write.words.size(), c.table);
      }
    }
  }

  // A refused patch write ends the set; identification goes on.
  auto device = bus.AddBlueCoreDevice(0x5040);
  device->SetAddress(kNewRevisionAddress);
  device->FailSet(0x0021);
  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  EXPECT_EQ(KeysOf(device->Writes()), std::vector<uint16_t>{0x0017});
  EXPECT_EQ(report.failedWrites, std::vector<uint16_t>{0x0021});
}

TEST_F(BlueCoreTest, SavedSettingsAreWrittenBackByTheSavedVersion) {
  auto device = bus.AddBlueCoreDevice(0x5060);
  device->SetVersion(32, 0, 0, 0);
  CDeviceProfile saved;
  saved.m_nVersionMajor = 3;
  saved.m_nVersionMinor = 2;
  saved.m_nIntercomVox = 1;
  saved.m_nHandsfreeVox = 0;
  EXPECT_EQ(Identify(&saved), RR_RECOGNIZED);
  EXPECT_EQ(device->Writes(), (std::vector<Write>{{kPsKeyIntercomVox, {1}}, {kPsKeyHandsfreeVox, {0}}}));
  EXPECT_EQ(state.profile.m_nIntercomVox, 1);  // read back from the device

  device->ClearLog();
  saved.m_nVersionMinor = 3;  // 4.3
  saved.m_nVersionMajor = 4;
  saved.m_nPlc = 1;
  saved.m_strSpeedDial = {"12", "", "3"};
  EXPECT_EQ(Identify(&saved), RR_RECOGNIZED);
  EXPECT_EQ(KeysOf(device->Writes()), (std::vector<uint16_t>{kPsKeyFeatureWord, 0x2280, 0x2281, 0x2282}));
  EXPECT_EQ(device->Writes()[0].words, (std::vector<uint16_t>{saved.PackFeatureWord(), 0}));
  EXPECT_EQ(device->Writes()[1].words.size(), 20u);
  EXPECT_EQ(device->Writes()[1].words[0], '1');
  // The device's own version (3.2) still chooses what is read.
  EXPECT_EQ(device->Reads().back(), kPsKeyFeatureMask);
  EXPECT_FALSE(report.bWriteBackFailed);

  // A refused write is reported and ends the write-back.
  device->ClearLog();
  device->FailSet(0x2280);
  EXPECT_EQ(Identify(&saved), RR_RECOGNIZED);
  EXPECT_TRUE(report.bWriteBackFailed);
  EXPECT_EQ(report.failedWrites, std::vector<uint16_t>{0x2280});
  EXPECT_EQ(KeysOf(device->Writes()), std::vector<uint16_t>{kPsKeyFeatureWord});
}

TEST_F(BlueCoreTest, FmRecordRepair) {
  auto device = bus.AddBlueCoreDevice(0x4D85);
  std::vector<uint16_t> record(15, 0);
  record[0] = 0x66E9;
  record[1] = 9000;
  device->SetKey(kPsKeyFmRecord, record);
  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  EXPECT_EQ(state.profile.m_nFmMagicCode, 0x66E9);
  EXPECT_EQ(state.profile.m_nFmCurrentFrequency, 9000);
  EXPECT_TRUE(device->Writes().empty());

  record[0] = 0x1234;
  device->SetKey(kPsKeyFmRecord, record);
  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  EXPECT_EQ(state.profile.m_nFmMagicCode, 0x56E9);
  EXPECT_EQ(state.profile.m_nFmCurrentFrequency, 0);
  std::vector<uint16_t> empty(15, 0);
  empty[0] = 0x56E9;
  EXPECT_EQ(device->Writes(), (std::vector<Write>{{kPsKeyFmRecord, empty}}));
}

TEST_F(BlueCoreTest, UnprogrammedDeviceIsActivated) {
  auto device = bus.AddBlueCoreDevice(0x0001);
  device->SetModel(0x5010);
  device->SetName("Tevlo");
  EXPECT_EQ(Identify(), RR_ACTIVATED);
  EXPECT_EQ(state.nDeviceTarget, 0x5010);
  const uint16_t vendor = GetMakerUsbVendorId();
  EXPECT_EQ(device->Writes(), (std::vector<Write>{{0x02BE, {vendor}},
                                                  {0x02BF, {0x5010}},
                                                  {0x02CB, {0xD010}},
                                                  {0x02BD, {0x00FF, 0x0001, 0x0001}},
                                                  {0x02C7, {0x00FF, 0x0001, 0x0001}},
                                                  {0x02D4, {0x00FF, 0x0001, 0x0001}}}));
  EXPECT_EQ(state.bRecognized, 0);
  EXPECT_EQ(state.profile.m_nModel, 0);

  // A refused identity write is no activation.
  device->ClearLog();
  device->FailSet(0x02CB);
  EXPECT_EQ(Identify(), RR_NOT_FOUND);
  EXPECT_TRUE(report.bActivationFailed);
  EXPECT_EQ(KeysOf(device->Writes()), (std::vector<uint16_t>{0x02BE, 0x02BF}));

  // Without a model read from the device nothing is activated.
  device->ClearLog();
  device->FailAllGets(true);
  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  EXPECT_EQ(state.nDeviceTarget, 0x4D10);
  EXPECT_TRUE(device->Writes().empty());
}

TEST_F(BlueCoreTest, ReadFailures) {
  // Every read fails: the fallbacks of each key.
  auto device = bus.AddBlueCoreDevice(0x4D10);
  device->FailAllGets(true);
  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  EXPECT_EQ(state.profile.m_nModel, 0x4D10);
  EXPECT_EQ(state.profile.m_strDeviceName, "Korvan");
  EXPECT_EQ(state.profile.m_strBdAddress, "");
  // The model's version when no key answers, which the device did not say.
  EXPECT_EQ(state.profile.m_nVersionMajor, 3);
  EXPECT_EQ(state.profile.m_nVersionMinor, 0);
  EXPECT_EQ(state.profile.m_bVersionUnread, 1);
  EXPECT_EQ(state.profile.m_nIntercomVox, 0);
  EXPECT_TRUE(device->Writes().empty());

  // The name alone fails: the name of the model the model key names.
  device->FailAllGets(false);
  device->SetModel(0x4D30);
  device->FailGet(kPsKeyName);
  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  EXPECT_EQ(state.profile.m_nModel, 0x4D30);
  EXPECT_EQ(state.profile.m_strDeviceName, "Korvan");
  EXPECT_EQ(state.profile.m_bVersionUnread, 0);
  sim::SimBus fm;
  platform::ScopedLayers fmLayers(fm.Layers());
  fm.AddBlueCoreDevice(0x4D15)->FailGet(kPsKeyName);
  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  EXPECT_EQ(state.profile.m_strDeviceName, "Kelsa-FM");

  // The model key fails: the model the USB product id names, whatever the
  // name says; a device whose id names no model (one without its USB
  // identity yet) is taken for 0x4D10.
  const struct {
    uint16_t productId;
    const char* name;
    int nModel;
  } unread[] = {
      {0x4D15, "Korvan FM", 0x4D15},
      {0x5010, "My Tevlo", 0x5010},
      {0x4D10, "My Tevlo", 0x4D10},
      {0x0001, "Rider", 0x4D10},
  };
  for (const auto& c : unread) {
    SCOPED_TRACE(c.name);
    sim::SimBus other;
    platform::ScopedLayers otherLayers(other.Layers());
    auto device = other.AddBlueCoreDevice(c.productId);
    device->FailGet(kPsKeyModel);
    device->SetName(c.name);
    BlueCoreMainState s;
    BlueCoreRequest request;
    request.matchesTarget = MatchesTarget;
    EXPECT_EQ(IdentifyBlueCoreDevice(s, request, nullptr), RR_RECOGNIZED);
    EXPECT_EQ(s.profile.m_nModel, c.nModel);
    EXPECT_EQ(s.nDeviceTarget, c.nModel);
  }
}

// The version is the device's only where its store answered with it: the
// version, a key cleared (first byte 0) or "no such key" (firmware that
// keeps no number there, or none at all: the model's version of such
// firmware). A store that refused a read on the way has not said which
// firmware it runs: the numbers are the same fallback, marked as not read.
TEST_F(BlueCoreTest, AVersionIsReadOnlyWhereTheStoreAnswered) {
  enum class Key { kHolds, kMissing, kRefused, kCleared };
  struct Case {
    const char* what;
    uint16_t model;
    Key version;  // 0x02A4
    Key alternative;  // 0x0293, of 0x4D10
    const char* shown;
    bool bUnread;
  };
  const Case cases[] = {
      {"0x4D15, holds 2.3", 0x4D15, Key::kHolds, Key::kMissing, "2.3", false},
      {"0x4D15, keeps no version", 0x4D15, Key::kMissing, Key::kMissing, "1.2", false},
      {"0x4D15, refused", 0x4D15, Key::kRefused, Key::kMissing, "1.2", true},
      {"0x4D10, keeps neither key", 0x4D10, Key::kMissing, Key::kMissing, "3.0", false},
      {"0x4D10, the version refused, no second key", 0x4D10, Key::kRefused, Key::kMissing, "3.0", true},
      {"0x4D10, no version, the second key refused", 0x4D10, Key::kMissing, Key::kRefused, "3.0", true},
      {"0x4D10, the version refused, the second key holds 2.1", 0x4D10, Key::kRefused, Key::kHolds, "2.1", false},
      {"0x4D15, cleared", 0x4D15, Key::kCleared, Key::kMissing, "1.2", false},
      {"0x5060, cleared", 0x5060, Key::kCleared, Key::kMissing, "4.2", false},
      {"0x5060, holds 2.3", 0x5060, Key::kHolds, Key::kMissing, "2.3", false},
      {"0x4D10, cleared, no second key", 0x4D10, Key::kCleared, Key::kMissing, "3.0", false},
      {"0x4D10, cleared, the second key cleared too", 0x4D10, Key::kCleared, Key::kCleared, "0.0", false},
      {"0x4D10, cleared, the second key holds 2.1", 0x4D10, Key::kCleared, Key::kHolds, "2.1", false},
      {"0x4D10, holds 2.3, the second key cleared", 0x4D10, Key::kHolds, Key::kCleared, "2.3", false},
      {"0x4D10, cleared, the second key refused", 0x4D10, Key::kCleared, Key::kRefused, "3.0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus one;
    platform::ScopedLayers oneLayers(one.Layers());
    auto device = one.AddBlueCoreDevice(c.model);
    device->SetVersion(23, 0, 0, 0);
    device->SetKeyBytes(kPsKeyVersionAlt, {21, 0, 0, 0});
    const auto apply = [&](uint16_t key, Key k) {
      if (k == Key::kMissing) device->EraseKey(key);
      if (k == Key::kRefused) device->FailGet(key);
      if (k == Key::kCleared) device->SetKeyBytes(key, {0, 0, 0, 0});
    };
    apply(kPsKeyVersion, c.version);
    apply(kPsKeyVersionAlt, c.alternative);
    EXPECT_EQ(Identify(), RR_RECOGNIZED);
    const CDeviceProfile& p = state.profile;
    EXPECT_EQ(std::to_string(p.m_nVersionMajor) + "." + std::to_string(p.m_nVersionMinor), c.shown);
    EXPECT_EQ(p.m_bVersionUnread, c.bUnread ? 1 : 0);
    // The store keeps no version records: cleared, and marked as not read.
    EXPECT_EQ(p.m_bVersion01Unread, 1);
    EXPECT_EQ(p.m_bVersion02Unread, 1);
  }
}

TEST_F(BlueCoreTest, RefusedConnection) {
  // A device in normal mode that refuses the connection has not shown its
  // model: it is not taken for the target.
  auto device = bus.AddBlueCoreDevice(0x4D10);
  device->SetConnectable(false);
  EXPECT_EQ(Identify(), RR_OTHER_MODEL);
  EXPECT_EQ(report.counters.nUnconnected, 1);
  EXPECT_FALSE(report.bConnectionUnsupported);
  EXPECT_TRUE(device->Reads().empty());
}

TEST_F(BlueCoreTest, PairModelSeenAsTwoDevices) {
  auto first = bus.AddBlueCoreDevice(0x5310);
  auto second = bus.AddBlueCoreDevice(0x5310);
  first->SetAddress({0x01, 0, 0x03, 0x02, 0x04, 0, 0x05, 0x06});
  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  EXPECT_EQ(state.profile.m_strBdAddress, "060504[010203] _ 5B0002[00A1C4]") << "each unit's own address";
  EXPECT_EQ(report.counters.n, 2);
  EXPECT_EQ(CheckDeviceCounts(RR_RECOGNIZED, 0x5310, report.counters), RR_RECOGNIZED);

  second->SetVersion(11, 0, 0, 0);
  EXPECT_EQ(Identify(), RR_RECOGNIZED_BY_PID);
  EXPECT_EQ(report.counters.bPairDiffers, 1);
  EXPECT_EQ(state.nUsbStatus, 0xD310);
  EXPECT_EQ(report.counters.nId2, 0xD310);
  EXPECT_EQ(CheckDeviceCounts(RR_RECOGNIZED_BY_PID, 0x5310, report.counters), RR_RECOGNIZED_BY_PID);
  EXPECT_EQ(state.profile.m_bVersionUnread, 0);

  // The pair shows one version: read only where both units told theirs.
  first->FailGet(kPsKeyVersion);
  EXPECT_EQ(Identify(), RR_RECOGNIZED_BY_PID);
  EXPECT_EQ(state.profile.m_bVersionUnread, 1);
}

TEST_F(BlueCoreTest, ListsAndCounts) {
  // No known device present: the target stays the user's choice.
  state.nDeviceTarget = 0x4D10;
  auto foreign = bus.AddBlueCoreDevice(0x4D10);
  foreign->SetVendorId(0x0A12);
  EXPECT_EQ(Identify(), RR_NOT_FOUND);
  EXPECT_EQ(state.nDeviceTarget, 0x4D10);
  EXPECT_EQ(bus.Dfu().InitCalls(), 1);

  // Present on USB, but the engine's paths give no usable id.
  bus.AddUsbDevice(0x4D10);
  auto odd = bus.AddBlueCoreDevice(0x4D10);
  odd->SetPath("VID_2F7B&PID_4D10");
  EXPECT_EQ(Identify(), RR_NOT_FOUND);
  EXPECT_EQ(state.nDeviceTarget, 0);
  EXPECT_EQ(odd->ConnectAttempts(), 0);

  // Two known devices for a one-device model: the second ends the walk.
  sim::SimBus two;
  platform::ScopedLayers twoLayers(two.Layers());
  auto a = two.AddBlueCoreDevice(0x4D10);
  auto b = two.AddBlueCoreDevice(0x4D10);
  a->SetName("First");
  BlueCoreMainState s;
  BlueCoreReport r;
  EXPECT_EQ(IdentifyBlueCoreDevice(s, {}, &r), RR_DFU_LIST_LONG);
  EXPECT_EQ(s.profile.m_strDeviceName, "First");
  EXPECT_EQ(b->ConnectAttempts(), 0);
}

TEST(BlueCoreCountChecks, Rules) {
  struct Case {
    const char* name;
    int result;
    int target;
    BlueCoreCounters counters;
    int expected;
  };
  const Case cases[] = {
      {"one in normal mode", RR_RECOGNIZED, 0x4D10, {1, 0x4D10, 0, 1, 1, 0, 0}, RR_RECOGNIZED},
      {"too few", RR_RECOGNIZED, 0x5310, {1, 0x5310, 0, 1, 1, 0, 0}, RR_TOO_FEW_DEVICES},
      {"too many", RR_RECOGNIZED_BY_PID, 0x4D10, {2, 0x4D10, 0x4D10, 1, 1, 0, 0}, RR_TOO_MANY_DEVICES},
      {"engine lists fewer", RR_RECOGNIZED, 0x5310, {2, 0x5310, 0x5310, 1, 1, 0, 0}, RR_DFU_LIST_SHORT},
      {"engine lists more", RR_RECOGNIZED, 0x4D10, {1, 0x4D10, 0, 2, 1, 0, 0}, RR_DFU_LIST_LONG},
      {"normal mode unconnected", RR_RECOGNIZED_BY_PID, 0x4D10, {1, 0x4D10, 0, 1, 0, 1, 0}, RR_MODE_MISMATCH},
      {"pair differs", RR_RECOGNIZED_BY_PID, 0x5310, {2, 0x5310, 0xD310, 2, 2, 0, 1}, RR_RECOGNIZED_BY_PID},
      {"other results pass", RR_OTHER_MODEL, 0x4D10, {0, 0, 0, 0, 0, 0, 0}, RR_OTHER_MODEL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckDeviceCounts(c.result, c.target, c.counters), c.expected) << c.name;
  }
}

TEST(DfuDevicePath, Ids) {
  struct Case {
    const char* path;
    int vendor, product;
  };
  const Case cases[] = {
      {"usb#VID_2F7B&PID_4D10#1", 0x2F7B, 0x4D10},
      {"\\\\?\\usb#vid_2f7b&pid_cd10", 0x2F7B, 0xCD10},
      {"VID_2F7B&PID_4D10", 0, 0},        // "VID_" must not start the path
      {"usb#VID_2F7B", 0x2F7B, 0},
      {"usb#PID_4D10&VID_2F7B", 0x2F7B, 0},  // "PID_" is looked for behind "VID_"
      {"usb#VID_2FXB&PID_4D1", 0x2F, 0x4D1},
  };
  for (const Case& c : cases) {
    int vendor = -1, product = -1;
    ParseDfuDevicePath(c.path, &vendor, &product);
    EXPECT_EQ(vendor, c.vendor) << c.path;
    EXPECT_EQ(product, c.product) << c.path;
  }
}

}  // namespace
