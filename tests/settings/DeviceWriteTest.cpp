// Writes of the three settings pages into simulated devices: the exact
// reports and keys a device of each write family receives after an edit,
// the identity check before anything is written, and a failure at every
// exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "settings/DeviceWrite.h"
#include "support/sim/SimHid.h"
#include "support/sim/SimModelParams.h"
#include "transport/HidDiscovery.h"
#include "transport/HidChannel.h"
#include "transport/HidReports.h"
#include "transport/PsSettings.h"
#include "transport/UsbVendor.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Write = sim::SimBlueCoreDevice::PsWrite;

// The first bytes of a report; the rest of it must be zero unless the
// report is built over the one before it.
struct Report {
  Bytes head;
  bool bRestZero = true;
};

Bytes Be(uint16_t w) { return {uint8_t(w >> 8), uint8_t(w & 0xFF)}; }
Bytes Le(uint16_t w) { return {uint8_t(w & 0xFF), uint8_t(w >> 8)}; }

// A standard request: report id 1, command, parameter, count, then bytes.
Bytes Req(uint8_t command, uint8_t param, uint8_t count, std::initializer_list<Bytes> words = {}) {
  Bytes b{1, command, param, count};
  for (const Bytes& w : words) b.insert(b.end(), w.begin(), w.end());
  return b;
}
const Bytes kVersionQuery{1, HIDCMD_GET_VERSION};
const Bytes kStateQuery{1, HIDCMD_QUERY_STATE};

void ExpectReports(const sim::SimHidDevice& device, const std::vector<Report>& expected) {
  const std::vector<Bytes> sent = device.Requests();
  ASSERT_EQ(sent.size(), expected.size());
  for (size_t r = 0; r < sent.size(); ++r) {
    SCOPED_TRACE("report " + std::to_string(r));
    const Bytes& head = expected[r].head;
    ASSERT_GE(sent[r].size(), head.size());
    EXPECT_EQ(Bytes(sent[r].begin(), sent[r].begin() + long(head.size())), head);
    if (!expected[r].bRestZero) continue;
    // Byte 1 of a command report is set by the exchange.
    for (size_t k = head.size(); k < sent[r].size(); ++k) ASSERT_EQ(sent[r][k], 0) << "byte " << k;
  }
}

// A recognised device on a bus of its own: its profile as recognition left
// it, the page's edits (starting from it) and what the write needs.
class Bench {
 public:
  // A HID device of nModel at firmware major.minor: the profile's main
  // version and record 01 are the device's.
  std::shared_ptr<sim::SimHidDevice> AddHid(uint16_t nModel, uint8_t major, uint8_t minor) {
    auto device = bus.AddHidDevice(nModel);
    device->State().version = {major, minor, 0, 0, 0, 0, 0, 0};
    recognised.m_nModel = nModel;
    recognised.m_nVersionMajor = recognised.m_nVersion01Major = major;
    recognised.m_nVersionMinor = recognised.m_nVersion01Minor = minor;
    target.nDeviceTarget = target.nUsbStatus = nModel;
    target.hid1 = platform::Hid().Open(device->Path()).handle;
    edited = recognised;
    m_lastHid = device;
    return device;
  }

  // A second interface (of the two-interface models) at major.minor: the
  // profile's record 02, in the same USB device as the first (at its place).
  std::shared_ptr<sim::SimHidDevice> AddSecondInterface(uint8_t major, uint8_t minor) {
    auto device = bus.AddHidDevice(uint16_t(target.nDeviceTarget));
    if (m_lastHid) device->SetPlace(m_lastHid->Place());
    device->State().version = {major, minor, 0, 0, 0, 0, 0, 0};
    recognised.m_nVersion02Major = major;
    recognised.m_nVersion02Minor = minor;
    target.hid2 = platform::Hid().Open(device->Path()).handle;
    edited = recognised;
    return device;
  }

  // A BlueCore device of nModel whose version key says major.minor.
  std::shared_ptr<sim::SimBlueCoreDevice> AddBlueCore(uint16_t nModel, int major, int minor) {
    auto device = bus.AddBlueCoreDevice(nModel);
    device->SetVersion(uint8_t(major * 10 + minor), 0, 0, 0);
    recognised.m_nModel = nModel;
    recognised.m_nVersionMajor = major;
    recognised.m_nVersionMinor = minor;
    target.nDeviceTarget = target.nUsbStatus = nModel;
    edited = recognised;
    return device;
  }

  DeviceWriteResult Write(DeviceWriteKind kind) {
    target.pDevice = &recognised;
    target.pEdited = &edited;
    const DeviceWriteResult result = WriteToDevice(kind, target);
    EXPECT_EQ(bus.Dfu().OpenCount(), 0) << "the engine's USB side is released";
    return result;
  }

  sim::SimBus bus;
  platform::ScopedLayers layers{bus.Layers()};
  CDeviceProfile recognised;
  CDeviceProfile edited;
  DeviceWriteTarget target;

 private:
  std::shared_ptr<sim::SimHidDevice> m_lastHid;  // the last HID device added
};

// --- device settings ---

TEST(DeviceWrite, ConfigurationWordsOfTheRecord01Family) {
  Bench b;
  auto headset = b.AddHid(0x3310, 3, 2);
  for (int k = 0; k < 5; ++k) b.edited.m_nBasicSetting[size_t(k)] = 0x1101 * (k + 1);
  EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), DeviceWriteResult::kWritten);
  // Four words, most significant byte first; W4 is not this model's.
  ExpectReports(*headset, {{kVersionQuery},
                           {Req(HIDCMD_SET_PARAM, 0x04, 4, {Be(0x1101), Be(0x2202), Be(0x3303), Be(0x4404)})}});
  EXPECT_EQ(headset->State().config[3], 0x4404);
  EXPECT_EQ(headset->OpenHandles(), 1) << "the presence search closed what it opened";
}

TEST(DeviceWrite, FeatureWordThenVoxBuiltOverIt) {
  Bench b;
  auto headset = b.AddHid(0x3340, 1, 5);
  b.edited.m_nHandsfreeVox = 1;
  b.edited.m_nBasicSetting[1] = 0x0A0B;
  b.edited.m_nVoxSensitivity[0] = 3;
  const uint16_t fw = b.edited.PackFeatureWord();
  ASSERT_NE(fw, 0);
  EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), DeviceWriteResult::kWritten);
  // The VOX request keeps the second word of the request before it.
  ExpectReports(*headset, {{Req(HIDCMD_SET_PARAM, 0x36, 2, {Be(fw), Be(0x0A0B)})},
                           {Req(HIDCMD_SET_PARAM, 0x17, 1, {Be(3), Be(0x0A0B)})}});
  EXPECT_EQ(headset->State().featureWord, fw);
  EXPECT_EQ(headset->State().params[0x17][0], 3);
}

TEST(DeviceWrite, ConfigurationInACommandReport) {
  Bench b;
  auto headset = b.AddHid(0x6811, 2, 0);
  b.edited.m_nBasicSetting = {0x0102, 0x0304, 0x0506, 0x7777};
  EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), DeviceWriteResult::kWritten);
  ExpectReports(*headset, {{{1, 60, HIDCMD_SET_PARAM, HIDCTL_PARAM_CONFIG, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05}}});
  EXPECT_EQ(headset->State().config[2], 0x0506);
}

TEST(DeviceWrite, StateCheckedModelsAskTheirStateFirst) {
  Bench b;
  auto unit = b.AddHid(0x3150, 1, 0);
  unit->State().params[0x36] = {0, 0};
  b.edited.m_nBasicSetting[0] = 0x00F0;
  b.edited.m_nBasicSetting[1] = 0x0F00;
  EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), DeviceWriteResult::kWritten);
  ExpectReports(*unit, {{kStateQuery}, {Req(HIDCMD_SET_PARAM, 0x36, 2, {Be(0x00F0), Be(0x0F00)})}});
}

TEST(DeviceWrite, MainVersionModelsWriteFeatureVoxAndSmartVolume) {
  Bench b;
  auto headset = b.AddHid(0x5424, 1, 3);
  headset->State().params = {{0x04, {0, 0}}, {0x14, {0}}, {0x03, {0}}};
  b.edited.m_nBasicSetting[1] = 0x0042;
  b.edited.m_nVoxSensitivity[0] = 4;
  b.edited.m_nSmartVolumeControl[0] = 2;
  const uint16_t fw = b.edited.PackFeatureWord();
  EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), DeviceWriteResult::kWritten);
  ExpectReports(*headset, {{kVersionQuery},
                           {Req(HIDCMD_SET_PARAM, 0x04, 2, {Be(fw), Be(0x0042)})},
                           {Req(HIDCMD_SET_PARAM, 0x14, 1, {Be(4)})},
                           {Req(HIDCMD_SET_PARAM, 0x03, 1, {Be(2)})}});
}

TEST(DeviceWrite, CommitsRepeatTheirRequestLowByteFirst) {
  Bench b;
  auto headset = b.AddHid(0x6010, 2, 1);
  headset->State().params = {{0x04, {0, 0, 0, 0}}, {0x14, {0}}};
  b.edited.m_nBasicSetting[2] = 0x1234;
  b.edited.m_nVoxSensitivity[0] = 0x0102;
  const uint16_t fw = b.edited.PackFeatureWord();
  EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), DeviceWriteResult::kWritten);
  // The VOX request is built over the commit: past its word the commit's
  // words stay, low byte first.
  ExpectReports(*headset, {{kVersionQuery},
                           {Req(HIDCMD_SET_PARAM, 0x04, 4, {Be(fw), Be(0), Be(0x1234), Be(0)})},
                           {Req(HIDCMD_COMMIT_PARAM, 0x04, 4, {Le(fw), Le(0), Le(0x1234), Le(0)})},
                           {Req(HIDCMD_SET_PARAM, 0x14, 1, {Be(0x0102), Le(0), Le(0x1234), Le(0)})},
                           {Req(HIDCMD_COMMIT_PARAM, 0x14, 1, {Le(0x0102), Le(0), Le(0x1234), Le(0)})}});
  EXPECT_EQ(headset->State().params[0x04][2], 0x1234);
}

TEST(DeviceWrite, TwoInterfaceModelCountsOnlyTheWordsOfItsFirmware) {
  // Firmware 1.1 of model 0x4210 takes four words on interface 2; the
  // request still holds all ten, the six past the count as the host keeps
  // them.
  Bench b;
  auto first = b.AddHid(0x4210, 1, 1);
  auto second = b.AddSecondInterface(2, 7);
  second->State().params[0x04] = std::vector<uint16_t>(10);
  for (int k = 0; k < 10; ++k) b.edited.m_nBasicSetting[size_t(k)] = 0x0100 + k;
  EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), DeviceWriteResult::kWritten);
  ExpectReports(*first, {{kVersionQuery}});
  Bytes words = Req(HIDCMD_SET_PARAM, 0x04, 4, {Be(0x0100), Be(0x0101), Be(0x0102), Be(0x0103)});
  for (int k = 4; k < 10; ++k) {
    const Bytes w = Le(uint16_t(0x0100 + k));
    words.insert(words.end(), w.begin(), w.end());
  }
  ExpectReports(*second, {{kVersionQuery}, {words}});

  // The second interface's version must be record 02 as well.
  Bench other;
  other.AddHid(0x4210, 1, 1);
  auto changed = other.AddSecondInterface(2, 7);
  changed->State().version[1] = 8;
  EXPECT_EQ(other.Write(DeviceWriteKind::kSettings), DeviceWriteResult::kNotSameDevice);
  ExpectReports(*changed, {{kVersionQuery}});
}

// --- firmware versions ---

std::string Hex(int value, int nDigits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", nDigits, value);
  return text;
}

// What a device was sent by a write, in order, past its identity check: a
// settings request as "<interface>: <parameter> x<count>", a commit as
// "<interface>: commit <parameter>" (a persistent-store key as "key <id>").
void AddSent(std::vector<std::string>& sent, int nInterface, const sim::SimHidDevice& device) {
  for (const Bytes& r : device.Requests()) {
    const std::string at = std::to_string(nInterface) + ": ";
    if (r[1] == HIDCMD_SET_PARAM) sent.push_back(at + Hex(r[2], 2) + " x" + std::to_string(r[3]));
    if (r[1] == HIDCMD_COMMIT_PARAM) sent.push_back(at + "commit " + Hex(r[2], 2));
  }
}

// The firmware versions at which what a model is written changes, as the
// settings writer is to do it: below the version the device is sent
// `below`, from it on `from`.
struct FirmwareStepCase {
  DeviceWriteKind kind;
  std::vector<int> models;
  int nMajor;
  int nMinor;
  std::vector<std::string> below;
  std::vector<std::string> from;
};

const std::vector<FirmwareStepCase>& FirmwareStepCases() {
  using K = DeviceWriteKind;
  static const std::vector<FirmwareStepCase> cases = {
      // Model 0x4210 counts three, four, then all ten words it sends on its
      // second interface.
      {K::kSettings, {0x4210}, 1, 1, {"2: 04 x3"}, {"2: 04 x4"}},
      {K::kSettings, {0x4210}, 1, 2, {"2: 04 x4"}, {"2: 04 x10"}},
      {K::kSettings, {0x3110}, 2, 1, {"1: 04 x2"}, {"1: 04 x4"}},
      {K::kSettings, {0x3132, 0x3134, 0x3210, 0x3211, 0x3215, 0x3218}, 1, 1, {"1: 04 x4"}, {"1: 04 x5"}},
      {K::kSettings, {0x3112, 0x3114}, 3, 0, {"1: 04 x3"}, {"1: 04 x4"}},
      {K::kSettings, {0x5510}, 2, 0, {"1: 04 x2", "1: 07 x2"}, {"1: 04 x2", "1: 07 x2", "1: 1C x2"}},
      {K::kSettings, {0x5622, 0x5624}, 1, 1, {"1: 04 x2", "1: 03 x1"}, {"1: 04 x2", "1: 03 x1", "1: 14 x1"}},
      {K::kSettings, {0x5623}, 1, 1, {"1: 04 x2"}, {"1: 04 x2", "1: 14 x1"}},
      // The BlueCore models whose VOX levels move into the feature word.
      {K::kSettings,
       {0x4D10, 0x4D20, 0x4D30, 0x4D40, 0x4D50, 0x5010, 0x5020, 0x5030, 0x5040, 0x5050, 0x5060, 0x5061, 0x5070, 0x5080},
       4,
       0,
       {"key 0298", "key 0299"},
       {"key 028E"}},
  };
  return cases;
}

bool VersionAtLeast(int nMajor, int nMinor, int nStepMajor, int nStepMinor) {
  return nMajor != nStepMajor ? nMajor > nStepMajor : nMinor >= nStepMinor;
}

// What the cases above say model nModel is sent at firmware nMajor.nMinor.
std::vector<std::string> ExpectedAt(DeviceWriteKind kind, int nModel, int nMajor, int nMinor) {
  std::vector<const FirmwareStepCase*> steps;
  for (const FirmwareStepCase& c : FirmwareStepCases()) {
    if (c.kind == kind && std::find(c.models.begin(), c.models.end(), nModel) != c.models.end()) steps.push_back(&c);
  }
  std::sort(steps.begin(), steps.end(), [](const FirmwareStepCase* a, const FirmwareStepCase* b) {
    return std::pair(a->nMajor, a->nMinor) < std::pair(b->nMajor, b->nMinor);
  });
  std::vector<std::string> expected = steps.front()->below;
  for (const FirmwareStepCase* step : steps) {
    if (VersionAtLeast(nMajor, nMinor, step->nMajor, step->nMinor)) expected = step->from;
  }
  return expected;
}

// A model the cases above describe by its persistent-store keys.
bool IsBlueCoreModel(int nModel) {
  for (const FirmwareStepCase& c : FirmwareStepCases()) {
    if (std::find(c.models.begin(), c.models.end(), nModel) != c.models.end()) {
      return c.below.front().starts_with("key");
    }
  }
  return false;
}

// Writes kind into a device of nModel at firmware nMajor.nMinor, with every
// value edited, and tells what the device was sent.
std::vector<std::string> SentAt(DeviceWriteKind kind, int nModel, int nMajor, int nMinor) {
  Bench b;
  std::vector<std::string> sent;
  if (!IsBlueCoreModel(nModel)) {
    auto first = b.AddHid(uint16_t(nModel), uint8_t(nMajor), uint8_t(nMinor));
    std::shared_ptr<sim::SimHidDevice> second;
    if (nModel == 0x4210) second = b.AddSecondInterface(2, 7);
    for (sim::SimHidDevice* d : {first.get(), second.get()}) {
      if (d != nullptr) {
        d->State().params = {
            {0x04, std::vector<uint16_t>(10)}, {0x03, {0}}, {0x07, {0, 0}}, {0x14, {0}}, {0x1C, {0, 0}}};
      }
    }
    for (int k = 0; k < 10; ++k) b.edited.m_nBasicSetting[size_t(k)] = 0x0101 * (k + 1);
    b.edited.m_nVoxSensitivity[0] = 3;
    b.edited.m_nSmartVolumeControl[0] = 2;
    b.edited.m_nCameraSetting = {1, 2, 3, 4};
    EXPECT_EQ(b.Write(kind), DeviceWriteResult::kWritten);
    AddSent(sent, 1, *first);
    if (second) AddSent(sent, 2, *second);
  } else {
    auto device = b.AddBlueCore(uint16_t(nModel), nMajor, nMinor);
    b.edited.m_nIntercomVox = 1;
    b.edited.m_nHandsfreeVox = 1;
    EXPECT_EQ(b.Write(kind), DeviceWriteResult::kWritten);
    for (const Write& w : device->Writes()) sent.push_back("key " + Hex(w.key, 4));
  }
  return sent;
}

TEST(DeviceWrite, EveryFirmwareStepOfTheWritePlansHoldsFromItsVersionOn) {
  // The plans' own list of versions, each of them described above: a new
  // one fails here until it is.
  auto name = [](DeviceWriteKind kind, int nModel, int nMajor, int nMinor) {
    return std::to_string(int(kind)) + ": " + Hex(nModel, 4) + " " + std::to_string(nMajor) + "." +
           std::to_string(nMinor);
  };
  std::vector<std::string> described, listed;
  for (const FirmwareStepCase& c : FirmwareStepCases()) {
    for (int nModel : c.models) described.push_back(name(c.kind, nModel, c.nMajor, c.nMinor));
  }
  const std::vector<WriteFirmwareStep> steps = WriteFirmwareSteps();
  for (const WriteFirmwareStep& step : steps) listed.push_back(name(step.kind, step.nModel, step.nMajor, step.nMinor));
  std::sort(described.begin(), described.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, described);

  // Each version of the list, at the version just below it, at it and just
  // above it. Below x.0 is the last minor number of x-1 a device can tell:
  // 255 over HID, 9 in a BlueCore version key (ten times major plus minor).
  for (const WriteFirmwareStep& step : steps) {
    const std::string stepName = name(step.kind, step.nModel, step.nMajor, step.nMinor);
    if (!std::binary_search(described.begin(), described.end(), stepName)) continue;  // failed above
    const int nLastMinor = IsBlueCoreModel(step.nModel) ? 9 : 255;
    const std::pair<int, int> versions[] = {
        step.nMinor > 0 ? std::pair{step.nMajor, step.nMinor - 1} : std::pair{step.nMajor - 1, nLastMinor},
        {step.nMajor, step.nMinor},
        {step.nMajor, step.nMinor + 1},
    };
    for (const auto& [nMajor, nMinor] : versions) {
      SCOPED_TRACE("model " + Hex(step.nModel, 4) + " at " + std::to_string(nMajor) + "." + std::to_string(nMinor));
      EXPECT_EQ(SentAt(step.kind, step.nModel, nMajor, nMinor), ExpectedAt(step.kind, step.nModel, nMajor, nMinor));
    }
  }
}

// --- FM radio ---

TEST(DeviceWrite, FmRecordOfEachFamily) {
  struct Case {
    const char* name;
    uint16_t nModel;
    bool bShort;  // six presets
    uint8_t nParam;
    uint16_t nMagic;
    bool bCommit;
    bool bState;  // state-checked (no version query)
  };
  const Case cases[] = {
      {"main version", 0x3310, false, 0x15, 0x66E9, false, false},
      {"commit", 0x5412, false, 0x15, 0x56E9, true, false},
      {"six presets", 0x6010, true, 0x15, 0x56E9, true, false},
      {"state", 0x3150, false, 0x44, 0x66E9, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    auto headset = b.AddHid(c.nModel, 2, 0);
    if (c.nModel != 0x3310) headset->State().params[c.nParam] = std::vector<uint16_t>(c.bShort ? 11 : 15);
    CDeviceProfile& e = b.edited;
    e.m_nFmCurrentFrequency = 9000;
    e.m_nFmCurrentPreset = 2;
    for (int i = 0; i < 10; ++i) e.m_nFmPreset[size_t(i)] = 8750 + 100 * i;
    e.m_nFmPreset[3] = 0;  // an empty preset
    e.m_nFmRds = 1;
    e.m_nFmRegion = 4;
    EXPECT_EQ(b.Write(DeviceWriteKind::kFmRadio), DeviceWriteResult::kWritten);

    std::vector<uint16_t> record{c.nMagic, 9000, 2};
    for (int i = 0; i < (c.bShort ? 6 : 10); ++i) record.push_back(uint16_t(e.m_nFmPreset[size_t(i)]));
    record.push_back(1);
    record.push_back(4);
    Bytes set = Req(HIDCMD_SET_PARAM, c.nParam, uint8_t(record.size()));
    Bytes commit = Req(HIDCMD_COMMIT_PARAM, c.nParam, uint8_t(record.size()));
    for (uint16_t w : record) {
      for (uint8_t byte : Be(w)) set.push_back(byte);
      for (uint8_t byte : Le(w)) commit.push_back(byte);
    }
    std::vector<Report> expected{{c.bState ? kStateQuery : kVersionQuery}, {set}};
    if (c.bCommit) expected.push_back({commit});
    ExpectReports(*headset, expected);
  }
}

// --- speed dial ---

TEST(DeviceWrite, SpeedDialNumbersOfEachFamily) {
  // An empty number goes out as one zero word, and as no word at all on the
  // two-interface models (whose numbers go to interface 1; interface 2 is
  // only asked its version).
  struct Case {
    const char* name;
    uint16_t nModel;
    uint8_t nFirstParam;
    bool bTwoInterfaces;
    bool bState;
  };
  const Case cases[] = {
      {"main version", 0x3310, 0x5A, false, false},
      {"state", 0x3340, 0x37, false, true},
      {"two interfaces", 0x4310, 0x5A, true, false},
  };
  const std::string numbers[3] = {"+4312#", "", "01234567890123456789"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    auto headset = b.AddHid(c.nModel, 1, 2);
    std::shared_ptr<sim::SimHidDevice> second;
    if (c.bTwoInterfaces) {
      second = b.AddSecondInterface(1, 2);
      for (int i = 0; i < 3; ++i) headset->State().params[uint8_t(0x5A + i)] = std::vector<uint16_t>(20);
      // These devices take a number without words: an empty one.
      headset->Rules().SetRule(HIDCMD_SET_PARAM, [](const std::vector<uint8_t>&) { return std::nullopt; });
    }
    for (int i = 0; i < 3; ++i) b.edited.m_strSpeedDial[size_t(i)] = numbers[i];
    EXPECT_EQ(b.Write(DeviceWriteKind::kSpeedDial), DeviceWriteResult::kWritten);

    std::vector<Report> expected{{c.bState ? kStateQuery : kVersionQuery}};
    for (int i = 0; i < 3; ++i) {
      const std::string& n = numbers[i];
      const size_t count = n.empty() && !c.bTwoInterfaces ? 1 : n.size();
      Bytes r = Req(HIDCMD_SET_PARAM, uint8_t(c.nFirstParam + i), uint8_t(count));
      for (char ch : n) r.insert(r.end(), {0, uint8_t(ch)});
      expected.push_back({r});
    }
    ExpectReports(*headset, expected);
    if (second) ExpectReports(*second, {{kVersionQuery}});
    if (!c.bTwoInterfaces) {
      EXPECT_EQ(headset->State().speedDial[0], "+4312#");
    }
  }
}

TEST(DeviceWrite, SpeedDialInCommandReports) {
  for (uint16_t nModel : {0x6800, 0x6804, 0x6811}) {
    SCOPED_TRACE(nModel);
    Bench b;
    auto headset = b.AddHid(nModel, 2, 0);
    b.edited.m_strSpeedDial = {"*21#", "", std::string(70, '5')};
    EXPECT_EQ(b.Write(DeviceWriteKind::kSpeedDial), DeviceWriteResult::kWritten);
    // A text longer than the report is cut to leave room for its zero.
    Bytes third{1, 60, HIDCMD_SET_PARAM, HIDCTL_PARAM_SPEED_DIAL + 2};
    third.insert(third.end(), 57, '5');
    ExpectReports(*headset, {{{1, 60, HIDCMD_SET_PARAM, HIDCTL_PARAM_SPEED_DIAL, '*', '2', '1', '#'}},
                             {{1, 60, HIDCMD_SET_PARAM, HIDCTL_PARAM_SPEED_DIAL + 1}},
                             {third}});
    EXPECT_EQ(headset->State().speedDial[0], "*21#");
  }
}

// The 0x6810 and 0x6812 show speed-dial numbers as the control-report models
// above do, but are in no row of the speed-dial writer: their numbers go the
// chip's way, through the persistent store of a chip listed on USB under the
// product id recognised. A unit reached over HID has none: the write fails
// as for a device that is not the one recognised, and nothing reaches the
// unit. (Their settings page goes in a command report.)
TEST(DeviceWrite, SpeedDialOfTheModelsNoRowNamesGoesThroughTheChip) {
  for (uint16_t nModel : {0x6810, 0x6812}) {
    SCOPED_TRACE(nModel);
    Bench b;
    auto unit = b.AddHid(nModel, 2, 0);
    b.edited.m_strSpeedDial = {"*21#", "", "112"};
    EXPECT_EQ(b.Write(DeviceWriteKind::kSpeedDial), DeviceWriteResult::kNotSameDevice);
    EXPECT_TRUE(unit->Requests().empty());

    b.edited.m_nBasicSetting[1] = 0x0102;
    EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), DeviceWriteResult::kWritten);
    ExpectReports(*unit, {{{1, 60, HIDCMD_SET_PARAM, HIDCTL_PARAM_CONFIG, 0, 0, 0x02, 0x01}}});
  }
}

// --- identity and failures (HID) ---

TEST(DeviceWrite, NothingIsWrittenToADeviceThatIsNotTheOneRecognised) {
  struct Case {
    const char* name;
    uint16_t nModel;
    std::function<void(Bench&, sim::SimHidDevice&)> change;
    DeviceWriteResult result;
  };
  const Case cases[] = {
      {"other firmware", 0x5424, [](Bench&, sim::SimHidDevice& d) { d.State().version[1] = 4; },
       DeviceWriteResult::kNotSameDevice},
      {"other release candidate", 0x5424, [](Bench&, sim::SimHidDevice& d) { d.State().version[2] = 1; },
       DeviceWriteResult::kNotSameDevice},
      // Recognised as 1.0 with nothing after it, a device that does not
      // tell its version is not taken for that version.
      {"version not told", 0x5424,
       [](Bench& b, sim::SimHidDevice& d) {
         d.State().version = {1, 0, 0, 0, 0, 0, 0, 0};
         b.recognised.m_nVersionMinor = 0;
         d.SetHandler(HIDCMD_GET_VERSION,
                      [](sim::SimHidDevice&, const std::vector<uint8_t>&) { return sim::SimAnswer::Silent(); });
       },
       DeviceWriteResult::kNoAnswer},
      {"state not 0", 0x3150, [](Bench&, sim::SimHidDevice& d) { d.State().stateByte = 1; },
       DeviceWriteResult::kNotSameDevice},
      {"interface gone", 0x5424, [](Bench&, sim::SimHidDevice& d) { d.SetCollections({{0x0001, 6}}); },
       DeviceWriteResult::kNotSameDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    auto device = b.AddHid(c.nModel, 1, 3);
    device->State().params = {{0x04, {0, 0}}, {0x14, {0}}, {0x03, {0}}, {0x36, {0, 0}}};
    c.change(b, *device);
    b.edited = b.recognised;
    b.edited.m_nBasicSetting[1] = 0x0999;
    EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), c.result);
    for (const Bytes& r : device->Requests()) EXPECT_NE(r[1], HIDCMD_SET_PARAM) << "nothing was set";
  }
}

TEST(DeviceWrite, TheFirstHidModelFoundMustBeTheOneRecognised) {
  // Recognition takes the first of its HID models it finds; so does the
  // presence test of the write.
  Bench b;
  b.bus.AddHidDevice(0x3340);
  auto headset = b.AddHid(0x3310, 3, 2);
  b.edited.m_nBasicSetting[0] = 5;
  EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), DeviceWriteResult::kNotSameDevice);
  EXPECT_TRUE(headset->Requests().empty());
}

TEST(DeviceWrite, AFailureAtEachExchangeEndsTheWriteThere) {
  // Model 0x5410: the version query, then three settings requests, each
  // with its commit: seven exchanges.
  struct Fault {
    const char* name;
    std::function<sim::SimAnswer()> answer;
    DeviceWriteResult result;
  };
  const Fault faults[] = {
      {"no answer", [] { return sim::SimAnswer::Silent(); }, DeviceWriteResult::kNoAnswer},
      {"failure status", [] { return sim::SimAnswer::Status(0x05); }, DeviceWriteResult::kRefused},
  };
  // A refused version query leaves the device unconfirmed: nothing is
  // written, and the device has refused no setting.
  const auto expected = [](const Fault& fault, int nFailing) {
    return nFailing == 0 && fault.result == DeviceWriteResult::kRefused ? DeviceWriteResult::kUnconfirmed
                                                                        : fault.result;
  };
  for (const Fault& fault : faults) {
    for (int nFailing = 0; nFailing < 7; ++nFailing) {
      SCOPED_TRACE(std::string(fault.name) + " at exchange " + std::to_string(nFailing));
      Bench b;
      auto headset = b.AddHid(0x5410, 1, 3);
      headset->State().params = {{0x04, {0, 0}}, {0x14, {0}}, {0x03, {0}}};
      int nExchange = 0;
      for (uint8_t command : {HIDCMD_GET_VERSION, HIDCMD_SET_PARAM, HIDCMD_COMMIT_PARAM}) {
        headset->SetHandler(command, [&](sim::SimHidDevice& d, const std::vector<uint8_t>& request) {
          return nExchange++ == nFailing ? fault.answer() : d.DefaultAnswer(request);
        });
      }
      b.edited.m_nVoxSensitivity[0] = 2;
      EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), expected(fault, nFailing));
      EXPECT_EQ(headset->Requests().size(), size_t(nFailing + 1)) << "nothing is sent after the failure";
    }
  }
}

// A reply that came is the device's answer, even one it cut short; only a
// request no reply came back to is a device that does not answer.
TEST(DeviceWrite, AReplyThatIsNoAcceptanceIsARefusal) {
  struct Fault {
    const char* name;
    sim::SimFault fault;
    DeviceWriteResult result;
  };
  const Fault faults[] = {
      {"a reply too short for its status", {sim::SimFaultKind::ShortReply, 2}, DeviceWriteResult::kRefused},
      {"a reply with another status", {sim::SimFaultKind::WrongStatus, 0x05}, DeviceWriteResult::kRefused},
      {"no reply", {sim::SimFaultKind::NoReply}, DeviceWriteResult::kNoAnswer},
      {"the reply lost on the link", {sim::SimFaultKind::ReadFails}, DeviceWriteResult::kNoAnswer},
      {"the request not sent", {sim::SimFaultKind::WriteFails}, DeviceWriteResult::kNoAnswer},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    Bench b;
    auto headset = b.AddHid(0x5410, 1, 3);
    headset->State().params = {{0x04, {0, 0}}, {0x14, {0}}, {0x03, {0}}};
    headset->InjectFaultOn(HIDCMD_SET_PARAM, -1, f.fault);
    b.edited.m_nVoxSensitivity[0] = 2;
    EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), f.result);
  }
}

TEST(DeviceWrite, ADeviceUnpluggedDuringTheWriteIsNotTheOneRecognised) {
  Bench b;
  auto headset = b.AddHid(0x3310, 3, 2);
  headset->DisconnectAfter(1);  // after the version query
  b.edited.m_nBasicSetting[0] = 7;
  EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), DeviceWriteResult::kNotSameDevice);
}

// --- BlueCore ---

TEST(DeviceWrite, PersistentStoreKeysOfTheSettings) {
  struct Case {
    const char* name;
    uint16_t nModel;
    int major;
    int minor;
    std::function<void(CDeviceProfile&)> edit;
    std::function<std::vector<Write>(const CDeviceProfile&)> keys;
  };
  const Case cases[] = {
      {"VOX keys below 4.0, after the feature mask", 0x4D10, 3, 9,
       [](CDeviceProfile& e) {
         e.m_nIntercomVox = 1;
         e.m_nEdrOff = 1;
       },
       [](const CDeviceProfile&) {
         return std::vector<Write>{{kPsKeyFeatureMask, {0xFEFF, 0xF88F, 0x1E18, 0x8359}}, {kPsKeyIntercomVox, {1}}};
       }},
      {"feature word from 4.0", 0x4D10, 4, 1, [](CDeviceProfile& e) { e.m_nHandsfreeVox = 1; },
       [](const CDeviceProfile& e) { return std::vector<Write>{{kPsKeyFeatureWord, {e.PackFeatureWord(), 0}}}; }},
      // The feature word holds the switch as well.
      {"enhanced data rate back on", 0x4D15, 1, 2, [](CDeviceProfile& e) { e.m_nEdrOff = 0; },
       [](const CDeviceProfile& e) {
         return std::vector<Write>{{kPsKeyFeatureMask, {0xFEFF, 0xFE8F, 0xFF98, 0x8359}},
                                   {kPsKeyFeatureWord, {e.PackFeatureWord(), 0}}};
       }},
      {"gain, and the time-out in milliseconds", 0x5210, 1, 0,
       [](CDeviceProfile& e) {
         e.m_nRadioTransmitGain = 17;
         e.m_nAudioChannelTimeout = 30;
       },
       [](const CDeviceProfile&) {
         return std::vector<Write>{{kPsKeyTransmitGain, {17}}, {kPsKeyChannelTimeout, {30000}}};
       }},
      {"nothing changed", 0x4D10, 4, 1, [](CDeviceProfile&) {},
       [](const CDeviceProfile&) { return std::vector<Write>{}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    auto device = b.AddBlueCore(c.nModel, c.major, c.minor);
    b.recognised.m_nEdrOff = c.nModel == 0x4D15 ? 1 : 0;
    b.recognised.m_nRadioTransmitGain = 15;
    b.recognised.m_nAudioChannelTimeout = 5;
    b.edited = b.recognised;
    c.edit(b.edited);
    EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), DeviceWriteResult::kWritten);
    EXPECT_EQ(device->Writes(), c.keys(b.edited));
  }
}

TEST(DeviceWrite, PersistentStoreKeysOfFmRadioAndSpeedDial) {
  Bench b;
  auto device = b.AddBlueCore(0x4D15, 1, 2);
  b.edited.m_nFmPreset = {8750, 9000, 0, 0, 0, 0, 0, 0, 0, 10800};
  b.edited.m_nFmCurrentFrequency = 9000;
  b.edited.m_nFmRds = 1;
  b.edited.m_nFmRegion = 4;
  b.edited.m_strSpeedDial = {"+12", "", "#9"};
  EXPECT_EQ(b.Write(DeviceWriteKind::kFmRadio), DeviceWriteResult::kWritten);
  EXPECT_EQ(b.Write(DeviceWriteKind::kSpeedDial), DeviceWriteResult::kWritten);
  std::vector<uint16_t> number1(20, 0);
  number1[0] = '+';
  number1[1] = '1';
  number1[2] = '2';
  std::vector<uint16_t> number3(20, 0);
  number3[0] = '#';
  number3[1] = '9';
  const std::vector<Write> expected = {
      {kPsKeyFmRecord, {0x66E9, 9000, 0, 8750, 9000, 0, 0, 0, 0, 0, 0, 0, 10800, 1, 4}},
      {kPsKeySpeedDial0, number1},
      {uint16_t(kPsKeySpeedDial0 + 1), std::vector<uint16_t>(20, 0)},
      {uint16_t(kPsKeySpeedDial0 + 2), number3},
  };
  EXPECT_EQ(device->Writes(), expected);
}

TEST(DeviceWrite, PersistentStoreIdentityAndFailures) {
  using Change = std::function<void(sim::SimBlueCoreDevice&, sim::SimBus&)>;
  struct Case {
    const char* name;
    Change change;
    DeviceWriteResult result;
  };
  const Case cases[] = {
      {"the device recognised", [](sim::SimBlueCoreDevice&, sim::SimBus&) {}, DeviceWriteResult::kWritten},
      {"another model", [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.SetModel(0x4D20); },
       DeviceWriteResult::kNotSameDevice},
      {"other firmware", [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.SetVersion(38, 0, 0, 0); },
       DeviceWriteResult::kNotSameDevice},
      // A model key that cannot be read is not taken for this model: the
      // device refuses it (the program writes nothing), or does not
      // answer...
      {"model read refused", [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.FailGet(kPsKeyModel); },
       DeviceWriteResult::kUnconfirmed},
      {"model read unanswered",
       [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.FailRequestsAfter(0, sim::SimPsFault::kStall); },
       DeviceWriteResult::kNoAnswer},
      // ...but a device of this model that keeps no model key at all is.
      {"no model key", [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.EraseKey(kPsKeyModel); },
       DeviceWriteResult::kWritten},
      {"version read refused", [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.FailGet(kPsKeyVersion); },
       DeviceWriteResult::kUnconfirmed},
      {"version read unanswered",
       [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.FailRequestsAfter(1, sim::SimPsFault::kIoError); },
       DeviceWriteResult::kNoAnswer},
      {"version in the older key",
       [](sim::SimBlueCoreDevice& d, sim::SimBus&) {
         d.SetVersion(0, 0, 0, 0);
         d.SetKey(kPsKeyVersionAlt, {39, 0});
       },
       DeviceWriteResult::kWritten},
      {"no version anywhere: 3.0", [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.EraseKey(kPsKeyVersion); },
       DeviceWriteResult::kNotSameDevice},
      // A cleared version key with no older key gives the model's fallback,
      // as identification takes it: not the 3.9 recognised.
      {"version cleared, no older key",
       [](sim::SimBlueCoreDevice& d, sim::SimBus&) {
         d.SetVersion(0, 0, 0, 0);
         d.EraseKey(kPsKeyVersionAlt);
       },
       DeviceWriteResult::kNotSameDevice},
      // The version as identification takes it: the older key decides where
      // the version key is refused...
      {"version refused, the older key holds it",
       [](sim::SimBlueCoreDevice& d, sim::SimBus&) {
         d.FailGet(kPsKeyVersion);
         d.SetKey(kPsKeyVersionAlt, {39, 0});
       },
       DeviceWriteResult::kWritten},
      // ...and where it holds another version.
      {"the older key holds another version",
       [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.SetKey(kPsKeyVersionAlt, {21, 0}); },
       DeviceWriteResult::kNotSameDevice},
      {"key refused", [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.FailAllSets(true); },
       DeviceWriteResult::kRefused},
      // The model and both version keys are read; the key written then gets
      // no answer.
      {"key write unanswered",
       [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.FailRequestsAfter(3, sim::SimPsFault::kStall); },
       DeviceWriteResult::kNoAnswer},
      // A device that leaves USB during the write is no longer the one
      // recognised, whatever its last request got...
      {"gone at the model read",
       [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.FailRequestsAfter(0, sim::SimPsFault::kGone); },
       DeviceWriteResult::kNotSameDevice},
      {"gone at the version read",
       [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.FailRequestsAfter(1, sim::SimPsFault::kGone); },
       DeviceWriteResult::kNotSameDevice},
      {"gone at the key write",
       [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.FailRequestsAfter(3, sim::SimPsFault::kGone); },
       DeviceWriteResult::kNotSameDevice},
      // ...while one plugged back at once is there to be written again.
      {"gone and back at the key write",
       [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.FailRequestsAfter(3, sim::SimPsFault::kGoneAndBack); },
       DeviceWriteResult::kNoAnswer},
      {"no connection", [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.SetConnectable(false); },
       DeviceWriteResult::kNoAnswer},
      {"the engine does not list it",
       [](sim::SimBlueCoreDevice& d, sim::SimBus& bus) { bus.Dfu().Remove(bus.Dfu().FindByPath(d.Path())); },
       DeviceWriteResult::kUnreachable},
      {"another device on USB", [](sim::SimBlueCoreDevice& d, sim::SimBus&) { d.SetProductId(0x4D20); },
       DeviceWriteResult::kNotSameDevice},
      // Changes through the engine the user has not enabled: the device is
      // not even asked.
      {"changes not enabled", [](sim::SimBlueCoreDevice&, sim::SimBus& bus) { bus.Dfu().SetWritesEnabled(false); },
       DeviceWriteResult::kNotEnabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    auto device = b.AddBlueCore(0x4D10, 3, 9);
    c.change(*device, b.bus);
    b.edited.m_nIntercomVox = 1;
    EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), c.result);
    EXPECT_EQ(device->Writes().empty(), c.result != DeviceWriteResult::kWritten);
    if (c.result == DeviceWriteResult::kNotEnabled) {
      EXPECT_TRUE(device->Reads().empty());
    }
  }
}

// Two units of one model at the same firmware on the chip's path: the unit
// recognised is written, wherever the engine lists it, and the other is
// asked for nothing past its address; without the unit only the other is
// there, and nothing is written. A unit that told no address is written as
// the one unit of its model only: beside another, neither is written.
TEST(DeviceWrite, TheUnitIsWrittenAndNotAnotherOfItsModel) {
  struct Case {
    const char* name;
    bool bUnitFirst;    // the engine lists the unit first
    bool bUnitThere;    // else only the other unit is on the bus
    bool bAddressTold;  // identification read the unit's address
    DeviceWriteResult result;
  };
  const Case cases[] = {
      {"unit listed first", true, true, true, DeviceWriteResult::kWritten},
      {"unit listed second", false, true, true, DeviceWriteResult::kWritten},
      {"only the other unit", true, false, true, DeviceWriteResult::kNotSameDevice},
      {"no address told", true, true, false, DeviceWriteResult::kUntold},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    std::shared_ptr<sim::SimBlueCoreDevice> first = b.AddBlueCore(0x4D10, 3, 9);
    std::shared_ptr<sim::SimBlueCoreDevice> second = b.bus.AddBlueCoreDevice(0x4D10);
    second->SetVersion(39, 0, 0, 0);
    const std::shared_ptr<sim::SimBlueCoreDevice> unit = c.bUnitFirst ? first : second;
    const std::shared_ptr<sim::SimBlueCoreDevice> other = c.bUnitFirst ? second : first;
    b.target.unit.nModel = 0x4D10;
    if (c.bAddressTold) b.target.unit.addresses = {FormatPsAddress(c.bUnitFirst ? sim::SimUnitAddress(0) : sim::SimUnitAddress(1))};
    if (!c.bUnitThere) unit->Unplug();
    b.edited.m_nHandsfreeVox = 1;
    EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), c.result);
    EXPECT_EQ(unit->Writes().size(), c.result == DeviceWriteResult::kWritten ? 1u : 0u);
    EXPECT_TRUE(other->Writes().empty());
    for (uint16_t key : other->Reads()) EXPECT_EQ(key, 0x0001) << "the other unit is asked for its address only";
  }
}

// The same over HID: the write goes to the unit found among the interfaces
// of its model by its address, whatever interface the window holds; an
// interface of another unit of the model is not written, and where nothing
// tells the units apart neither is. The unit at its place in its update
// mode (telling no address) beside the other that tells its own is said as
// such.
TEST(DeviceWrite, AHidWriteGoesThroughTheUnitsOwnInterfaceOnly) {
  struct Case {
    const char* name;
    bool bLinkedToUnit;  // the window's interface is the unit's
    bool bAddressTold;
    DeviceWriteResult result;
    bool bUnitInUpdateMode = false;  // at its place, it tells no address now
  };
  const Case cases[] = {
      {"linked to the unit", true, true, DeviceWriteResult::kWritten},
      {"window linked to the other unit", false, true, DeviceWriteResult::kWritten},
      {"no address told", true, false, DeviceWriteResult::kUntold},
      {"the unit in its update mode", true, true, DeviceWriteResult::kUnitUntoldBesideOther, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    std::shared_ptr<sim::SimHidDevice> other = b.AddHid(0x3340, 1, 2);
    std::shared_ptr<sim::SimHidDevice> unit = b.AddHid(0x3340, 1, 2);
    if (c.bLinkedToUnit) b.target.hid1 = platform::Hid().Open(unit->Path()).handle;
    if (!c.bLinkedToUnit) b.target.hid1 = platform::Hid().Open(other->Path()).handle;
    b.target.unit = UnitIdentity::Of(0x3340, c.bAddressTold ? AskHidAddress(b.target.hid1, 0x3340) : std::string());
    if (c.bAddressTold && !c.bLinkedToUnit) {
      b.target.unit = UnitIdentity::Of(0x3340, AskHidAddress(platform::Hid().Open(unit->Path()).handle, 0x3340));
    }
    if (c.bUnitInUpdateMode) {
      b.target.unit.places = {unit->Place()};
      unit->SetHandler(HIDCMD_GET_ADDRESS, [](sim::SimHidDevice&, const std::vector<uint8_t>&) {
        return sim::SimAnswer::Status(sim::kSimStatusRefused);
      });
    }
    const std::size_t nOther = other->Requests().size();
    const std::size_t nUnit = unit->Requests().size();
    b.edited.m_nSidetone = 1;
    EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), c.result);
    const auto sets = [](const sim::SimHidDevice& d, std::size_t nFrom) {
      const std::vector<std::vector<uint8_t>> requests = d.Requests();
      return std::count_if(requests.begin() + std::ptrdiff_t(nFrom), requests.end(),
                           [](const std::vector<uint8_t>& r) { return r.size() > 1 && r[1] == HIDCMD_SET_PARAM; });
    };
    EXPECT_EQ(sets(*unit, nUnit) > 0, c.result == DeviceWriteResult::kWritten);
    EXPECT_EQ(sets(*other, nOther), 0);
  }
}

// A write to a unit of two interfaces goes to its own two only: another
// unit's lone interface, listed before or after it, while the unit's second
// is away (its chip restarting), is never written in its stead, and nothing
// is written to the unit's first either (the write would be half done);
// with the unit whole, the other is asked nothing at all.
TEST(DeviceWrite, AWriteToAUnitOfTwoGoesToItsOwnInterfacesOnly) {
  struct Case {
    const char* name;
    bool bSecondThere;
    bool bOtherBefore;     // the other unit's interface listed before the unit's
    bool bOthersFirst;     // that interface is the other unit's first (else its second)
    DeviceWriteResult result;
  };
  const Case cases[] = {
      {"whole, the other's first before", true, true, true, DeviceWriteResult::kWritten},
      {"whole, the other's second after", true, false, false, DeviceWriteResult::kWritten},
      {"second away, the other's first after", false, false, true, DeviceWriteResult::kNotSameDevice},
      {"second away, the other's first before", false, true, true, DeviceWriteResult::kNotSameDevice},
      {"second away, the other's second before", false, true, false, DeviceWriteResult::kNotSameDevice},
  };
  for (const uint16_t nModel : {uint16_t(0x4210), uint16_t(0x4310)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(nModel) + ": " + c.name);
      Bench b;
      const auto addOther = [&] {
        auto first = b.bus.AddHidDevice(nModel);
        auto second = b.bus.AddHidDevice(nModel);
        second->SetPlace(first->Place());
        (c.bOthersFirst ? second : first)->Unplug();
        return c.bOthersFirst ? first : second;
      };
      std::shared_ptr<sim::SimHidDevice> other = c.bOtherBefore ? addOther() : nullptr;
      auto first = b.AddHid(nModel, 1, 2);
      auto second = b.AddSecondInterface(1, 2);
      second->SetPlace(first->Place());
      second->State().params = sim::ModelParameters(nModel, 2);
      if (!c.bOtherBefore) other = addOther();
      // Any interface of the other takes what a second chip takes.
      other->State().params = sim::ModelParameters(nModel, 2);
      other->State().version = first->State().version;
      b.target.unit = UnitIdentity::Of(nModel, AskHidAddress(b.target.hid1, nModel));
      b.target.unit.places = {first->Place(), second->Place()};
      if (!c.bSecondThere) second->Unplug();
      first->ClearRequests();
      b.edited.m_nBasicSetting[0] ^= 0x0001;
      b.edited.m_nBasicSetting[2] ^= 0x0100;
      EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), c.result);
      const auto sets = [](const sim::SimHidDevice& d) {
        const std::vector<std::vector<uint8_t>> requests = d.Requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const std::vector<uint8_t>& r) { return r.size() > 1 && r[1] == HIDCMD_SET_PARAM; });
      };
      EXPECT_EQ(sets(*other), 0) << "the other unit is written nothing";
      EXPECT_EQ(sets(*first) + sets(*second) > 0, c.result == DeviceWriteResult::kWritten);
      if (c.bSecondThere) {
        EXPECT_EQ(other->Requests().size(), 0u) << "nor asked anything";
      }
    }
  }
}

// A write to a unit that has stopped answering learns it once: the finder's
// address question goes unanswered, and the write ends as not answered
// within one reply time-out of it, asking the unit nothing more; alone on
// the bus, and where it tells no address either.
TEST(DeviceWrite, AHidUnitThatDoesNotAnswerIsAskedOnce) {
  for (const bool bAddressTold : {true, false}) {
    SCOPED_TRACE(bAddressTold ? "its address known" : "no address known");
    Bench b;
    std::shared_ptr<sim::SimHidDevice> unit = b.AddHid(0x3340, 1, 2);
    b.target.unit = UnitIdentity::Of(0x3340, bAddressTold ? AskHidAddress(b.target.hid1, 0x3340) : std::string());
    unit->FallSilentAfter(0);
    const long long nFrom = unit->ElapsedMs();
    b.edited.m_nSidetone = 1;
    EXPECT_EQ(b.Write(DeviceWriteKind::kSettings), DeviceWriteResult::kNoAnswer);
    const std::vector<sim::SimExchange> exchanges = unit->Exchanges();
    const long long nUnanswered = std::count_if(exchanges.begin(), exchanges.end(),
                                                [](const sim::SimExchange& e) { return e.taken && !e.answered; });
    EXPECT_EQ(nUnanswered, 1);
    EXPECT_LE(unit->ElapsedMs() - nFrom, kHidReplyTimeoutMs * 13 / 10);
  }
}

}  // namespace
