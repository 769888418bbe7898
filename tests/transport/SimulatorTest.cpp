// The device simulator as later tests use it: devices answering from their
// own state side by side, commands added with handlers, and requests refused
// as a real device refuses them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "support/sim/SimAuxChip.h"
#include "support/sim/SimControlTransfer.h"
#include "support/sim/SimFirmware.h"
#include "support/sim/SimHid.h"
#include "support/sim/SimSwitchedHeadset.h"
#include "transport/ChannelRequests.h"
#include "transport/HidChannel.h"
#include "transport/HidDiscovery.h"
#include "transport/KnownDevices.h"
#include "transport/UsbVendor.h"

namespace {

std::string ReadName(const HidHandle& handle, uint8_t param) {
  CHidRequest request;
  request.SetCommand(HIDCMD_GET_PARAM);
  request[2] = param;
  CHidReply reply;
  if (!ExchangeHidReport(handle, request, reply)) return "?";
  SwapReplyWords(reply);
  std::string name;
  for (int k = 1; k < reply.WordCount(); ++k) name += char(reply.Word(k) & 0xFF);
  return name;
}

TEST(Simulator, DevicesAnswerFromTheirOwnState) {
  sim::SimBus bus;
  platform::ScopedLayers layers(bus.Layers());
  auto quil = bus.AddHidDevice(0x3310);
  auto vey = bus.AddHidDevice(0x3340);
  quil->State().name = "Quil of Ana";
  vey->State().name = "Vey of Ben";
  EXPECT_EQ(ReadName(OpenHidDevice(0x3310), HIDPARAM_NAME2), "Quil of Ana");
  EXPECT_EQ(ReadName(OpenHidDevice(0x3340), HIDPARAM_NAME), "Vey of Ben");
  // Each family keeps its name under its own parameter only.
  vey->SetRefusalsExpected(true);
  EXPECT_EQ(ReadName(OpenHidDevice(0x3340), HIDPARAM_NAME2), "?");
  EXPECT_EQ(vey->Refusals(), (std::vector<std::string>{"GET_PARAM 0x1D: a parameter this device does not keep"}));
}

TEST(Simulator, SpeedDialAndFmBlockRoundTrip) {
  sim::SimBus bus;
  platform::ScopedLayers layers(bus.Layers());
  auto device = bus.AddHidDevice(0x3320);
  device->State().fm[1] = 10270;
  HidHandle handle = OpenHidDevice(0x3320);

  CHidRequest request;
  request.SetCommand(HIDCMD_SET_PARAM);
  request[2] = HIDPARAM_SPEED_DIAL2 + 1;
  const std::string number = "0123456789";
  request[3] = uint8_t(number.size());
  for (size_t i = 0; i < number.size(); ++i) request.SetWord(int(i), uint8_t(number[i]));
  SwapRequestWords(request);
  CHidReply reply;
  ASSERT_TRUE(ExchangeHidReport(handle, request, reply));
  EXPECT_EQ(device->State().speedDial[1], number);

  request.Clear();
  request.SetCommand(HIDCMD_GET_PARAM);
  request[2] = HIDPARAM_FM;
  ASSERT_TRUE(ExchangeHidReport(handle, request, reply));
  ASSERT_EQ(reply.WordCount(), 15);
  SwapReplyWords(reply);
  EXPECT_EQ(reply.Word(1), 10270);
}

TEST(Simulator, HandlersAddCommandsAndRestarts) {
  sim::SimBus bus;
  platform::ScopedLayers layers(bus.Layers());
  auto device = bus.AddHidDevice(0x3320);
  auto secondUnit = std::make_shared<sim::SimHidDevice>(0x3120, sim::SimFamily::Standard);

  // The first unit brings up its second unit when asked to.
  device->SetHandler(HIDCMD_ENABLE_SECOND_UNIT, [&](sim::SimHidDevice&, const std::vector<uint8_t>&) {
    bus.Hid().Add(secondUnit);
    return sim::SimAnswer::Status(0);
  });
  // Finish restarts the device in firmware-management mode.
  device->SetHandler(HIDCMD_FINISH, [](sim::SimHidDevice& self, const std::vector<uint8_t>&) {
    self.Unplug();
    self.SetProductId(0xB320);
    self.Plug();
    return sim::SimAnswer::Silent();
  });

  HidHandle handle = OpenHidDevice(0x3320);
  CHidRequest request;
  CHidReply reply;
  EXPECT_FALSE(OpenHidDevice(0x3120));
  request.SetCommand(HIDCMD_ENABLE_SECOND_UNIT);
  ASSERT_TRUE(ExchangeHidReport(handle, request, reply));
  EXPECT_TRUE(OpenHidDevice(0x3120));

  request.SetCommand(HIDCMD_FINISH);
  EXPECT_EQ(ExchangeHidReport(handle, request, reply).Error(), HidError::Disconnected);
  EXPECT_FALSE(OpenHidDevice(0x3320));
  EXPECT_TRUE(OpenHidDevice(0xB320));
  int ids[2] = {};
  EXPECT_EQ(EnumKnownUsbDevices(ids, 2), 0);  // 0xB320 is not a known USB id
}

// A handler plugs devices in and out (under its device's lock) while another
// thread enumerates (the lists' locks, then each device's): with the two
// locks taken in opposite orders the threads block each other for ever.
TEST(Simulator, HandlersPlugDevicesWhileAnotherThreadEnumerates) {
  sim::SimBus bus;
  platform::ScopedLayers layers(bus.Layers());
  auto device = bus.AddHidDevice(0x3320);
  auto secondUnit = std::make_shared<sim::SimHidDevice>(0x3120, sim::SimFamily::Standard);
  auto chip = std::make_shared<sim::SimBlueCoreDevice>(0x0001);
  bool bPlugged = false;
  device->SetHandler(HIDCMD_ENABLE_SECOND_UNIT, [&](sim::SimHidDevice&, const std::vector<uint8_t>&) {
    if (bPlugged) {
      bus.Hid().Remove(secondUnit);
      bus.Usb().Remove(GetMakerUsbVendorId(), 0x3120);
      bus.Dfu().Remove(chip);
    } else {
      bus.Hid().Add(secondUnit);
      bus.Usb().Add(GetMakerUsbVendorId(), 0x3120);
      bus.Dfu().Add(chip);
    }
    bPlugged = !bPlugged;
    return sim::SimAnswer::Status(0);
  });
  bus.Usb().AddLinked(device);

  std::atomic<bool> bDone{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !bDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!bDone) {
      std::fprintf(stderr, "the simulator's locks block each other\n");
      std::abort();
    }
  });
  std::thread lister([&] {
    std::vector<platform::UsbDeviceIds> ids;
    while (!bDone) {
      bus.Hid().Enumerate();
      bus.Usb().ListDevices(ids);
      bus.Dfu().EnumerateDevices();
    }
  });
  HidHandle handle = OpenHidDevice(0x3320);
  CHidRequest request;
  request.SetCommand(HIDCMD_ENABLE_SECOND_UNIT);
  CHidReply reply;
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(ExchangeHidReport(handle, request, reply));
  bDone = true;
  lister.join();
  watchdog.join();
}

// The test's hooks into an exchange, the fault plan and the write filter,
// run without their device's lock: two units whose hooks look at each
// other (as a hook that pulls, plugs or moves another unit does), each
// asked on a thread of its own, take no lock of the other's under their
// own, which the two threads would take in opposite orders and so block
// each other for ever.
TEST(Simulator, HooksOfTwoUnitsLookAtEachOtherWhileBothAreAsked) {
  sim::SimBus bus;
  platform::ScopedLayers layers(bus.Layers());
  const std::shared_ptr<sim::SimHidDevice> units[] = {bus.AddHidDevice(0x3310), bus.AddHidDevice(0x3310)};
  // The two plans' first calls meet: each looks at the other unit only once
  // both run (a fail-safe bound far above the wait lets a lone one go on).
  std::mutex mutex;
  std::condition_variable met;
  int nInPlans = 0;
  for (int i = 0; i < 2; ++i) {
    // Weakly: each unit keeps the other's hooks, which would keep it.
    const std::weak_ptr<sim::SimHidDevice> other = units[1 - i];
    units[i]->SetFaultPlan([&, other](int, const std::vector<uint8_t>&) -> std::optional<sim::SimFault> {
      {
        std::unique_lock lock(mutex);
        ++nInPlans;
        met.notify_all();
        EXPECT_TRUE(met.wait_for(lock, std::chrono::seconds(10), [&] { return nInPlans >= 2; }))
            << "the other unit's plan did not run meanwhile";
      }
      EXPECT_TRUE(other.lock()->IsPresent());
      return std::nullopt;
    });
    units[i]->SetWriteFilter([other](const std::vector<uint8_t>&) { return !other.lock()->Place().empty(); });
  }
  std::atomic<bool> bDone{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !bDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!bDone) {
      std::fprintf(stderr, "the hooks of two units block each other\n");
      std::abort();
    }
  });
  const HidHandle handles[] = {bus.Hid().Open(units[0]->Path()).handle, bus.Hid().Open(units[1]->Path()).handle};
  std::vector<std::thread> askers;
  for (const HidHandle& handle : handles) {
    askers.emplace_back([handle] {
      CHidReply reply;
      for (int i = 0; i < 20; ++i) EXPECT_TRUE(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_VERSION, 0), reply));
    });
  }
  for (std::thread& asker : askers) asker.join();
  bDone = true;
  watchdog.join();
  EXPECT_EQ(nInPlans, 40);
}

}  // namespace

namespace {

// One request a real device refuses, and how it refuses it.
struct RefusedRequest {
  const char* what;
  uint16_t productId;
  std::function<HidResult(const HidHandle&)> send;
  HidError error;      // what the host sees
  const char* reason;  // what the device records
};

HidResult Exchange(const HidHandle& handle, const CHidRequest& request) {
  CHidReply reply;
  return ExchangeHidReport(handle, request, reply);
}

HidResult Control(const HidHandle& handle, uint8_t command, uint8_t param, uint8_t byte1 = 60) {
  CHidControlReport request;
  request.SetCommand(command, param);
  CHidControlReport reply;
  if (byte1 == 60) return ExchangeHidControlReport(handle, request, reply);
  // The exchange always sets byte 1: a host that does not goes past it.
  request[1] = byte1;
  return handle->SetOutputReport(request.Data(), CHidControlReport::kSize) ? HidResult()
                                                                          : HidResult(HidError::WriteFailed);
}

TEST(Simulator, RefusesWhatARealDeviceRefuses) {
  const RefusedRequest cases[] = {
      {"a report one byte short", 0x3310,
       [](const HidHandle& h) {
         const CHidRequest request = MakeRequest(HIDCMD_GET_VERSION);
         return h->Write(request.Data(), CHidRequest::kSize - 1) < 0 ? HidResult(HidError::WriteFailed) : HidResult();
       },
       HidError::WriteFailed, "GET_VERSION: a report of 1022 bytes; the interface takes 1023"},
      {"another report id", 0x3310,
       [](const HidHandle& h) {
         CHidRequest request = MakeRequest(HIDCMD_GET_VERSION);
         request[0] = 2;
         return Exchange(h, request);
       },
       HidError::WriteFailed, "GET_VERSION: report id 0x02, not 1"},
      {"a parameter of the other family", 0x3340,
       [](const HidHandle& h) { return Exchange(h, MakeRequest(HIDCMD_GET_PARAM, HIDPARAM_CONFIG)); },
       HidError::DeviceFailed, "GET_PARAM 0x04: a parameter this device does not keep"},
      {"more words than the parameter holds", 0x3310,
       [](const HidHandle& h) { return Exchange(h, MakeRequest(HIDCMD_GET_PARAM, HIDPARAM_FM, 16)); },
       HidError::DeviceFailed, "GET_PARAM 0x15: asks for 16 words; the parameter holds 15"},
      {"a write without words", 0x3310,
       [](const HidHandle& h) { return Exchange(h, MakeRequest(HIDCMD_SET_PARAM, HIDPARAM_CONFIG, 0)); },
       HidError::DeviceFailed, "SET_PARAM 0x04: no words to set"},
      {"a speed-dial number of 21 words", 0x3340,
       [](const HidHandle& h) { return Exchange(h, MakeRequest(HIDCMD_SET_PARAM, HIDPARAM_SPEED_DIAL, 21)); },
       HidError::DeviceFailed, "SET_PARAM 0x37: 21 words; the parameter holds 20"},
      {"a finish with byte 2 set", 0x6010,
       [](const HidHandle& h) { return Exchange(h, MakeRequest(HIDCMD_FINISH, 1)); }, HidError::DeviceFailed,
       "FINISH: byte 2 is 0x01, not 0"},
      {"a chunk longer than a report holds", 0x6010,
       [](const HidHandle& h) { return Exchange(h, MakeRequest(HIDCMD_PART_DATA, 0x03, 0xFC)); },
       HidError::DeviceFailed, "PART_DATA: a chunk of 1020 bytes (1 to 1019 are taken)"},
      {"a command the device does not know", 0x3310,
       [](const HidHandle& h) { return Exchange(h, MakeRequest(0x47)); }, HidError::DeviceFailed,
       "command 0x47: a command this device does not know"},
      {"a transfer without a transfer", 0x3310,
       [](const HidHandle& h) { return Exchange(h, MakeRequest(HIDCMD_PART_BEGIN, 1)); }, HidError::DeviceFailed,
       "PART_BEGIN 0x01: no firmware transfer on this device"},
      {"a control report without its length byte", 0x6811,
       [](const HidHandle& h) { return Control(h, HIDCMD_GET_ADDRESS, 0, 0); }, HidError::None,
       "GET_ADDRESS: byte 1 is 0, not 60"},
      {"a control version sub-code that does not exist", 0x6811,
       [](const HidHandle& h) { return Control(h, HIDCMD_GET_VERSION, 2); }, HidError::DeviceFailed,
       "GET_VERSION: a version sub-code this device does not know"},
      {"an interrupt report to a control device", 0x6811,
       [](const HidHandle& h) { return Exchange(h, MakeRequest(HIDCMD_GET_VERSION)); }, HidError::NoReply,
       "GET_VERSION: an interrupt report to a control device"},
      {"a control report to a device of interrupt reports", 0x3310,
       [](const HidHandle& h) { return Control(h, HIDCMD_GET_ADDRESS, 0); }, HidError::WriteFailed,
       "GET_ADDRESS: a control report to a device of interrupt reports"},
  };
  for (const RefusedRequest& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto device = bus.AddHidDevice(c.productId);
    device->SetRefusalsExpected(true);
    const HidResult result = c.send(OpenHidDevice(c.productId));
    EXPECT_EQ(result.Error(), c.error);
    if (c.error == HidError::DeviceFailed) {
      EXPECT_EQ(result.Status(), sim::kSimStatusRefused);
    }
    EXPECT_EQ(device->Refusals(), (std::vector<std::string>{c.reason}));
  }
}

// The switched headset leaves for firmware-management mode on the bare
// switch request alone: one that carries data is refused and switches
// nothing.
TEST(Simulator, SwitchedHeadsetSwitchesOnTheBareRequestOnly) {
  constexpr uint16_t kModel = 0x6020;
  const struct {
    const char* what;
    uint8_t byte2, byte3;  // the chunk length, high byte first
    HidError error;
    bool bSwitches;
  } cases[] = {
      {"no data", 0, 0, HidError::None, true},
      {"one byte of data", 0, 1, HidError::DeviceFailed, false},
      {"a whole chunk", 0x03, 0xFB, HidError::DeviceFailed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    sim::SimSwitchedHeadset headset(bus, kModel);
    headset.hid->SetRefusalsExpected(true);
    EXPECT_EQ(Exchange(OpenHidDevice(kModel), MakeRequest(HIDCMD_PART_DATA_LAST, c.byte2, c.byte3)).Error(), c.error);
    EXPECT_EQ(headset.hid->Refusals().empty(), c.bSwitches);
    EXPECT_EQ(headset.hid->IsPresent(), !c.bSwitches);
    EXPECT_EQ(headset.engine->IsPresent(), c.bSwitches);
    if (c.bSwitches) {
      EXPECT_EQ(headset.engine->ProductId(), kModel | 0x8000);
    }
  }
}

// A fault plan decides what becomes of each request; the exchanges say
// which requests got their own reply before the host moved on. A late reply
// is read while the host still waits for it. One the host gave up on stays
// in the driver's queue of a device of interrupt reports (the channel passes
// it over: its parameter echo is another's), while a control device turns
// to the next request and drops it; either way the next reply taken is that
// request's own.
TEST(Simulator, AFaultPlanDecidesEachRequestAndTheExchangesSayWhatCameOfIt) {
  using sim::SimFault;
  using sim::SimFaultKind;
  for (const uint16_t model : {uint16_t(0x3310), uint16_t(0x6811)}) {
    const bool bControl = model == 0x6811;
    SCOPED_TRACE(bControl ? "control reports" : "standard reports");
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto device = bus.AddHidDevice(model);
    device->State().version = {4, 2, 0, 0, 0, 0, 0, 0};
    device->State().name = "Rider";
    device->State().params = {{0x04, {0x1111}}, {0x14, {0x2222}}};
    device->State().config = {0x3333, 0, 0};
    const std::vector<std::optional<SimFault>> plan = {
        SimFault{SimFaultKind::LateReply, kHidReplyTimeoutMs - 500},  // version: in time
        SimFault{SimFaultKind::LateReply, kHidReplyTimeoutMs + 1},    // a parameter: too late
        std::nullopt,                                                 // another parameter
        SimFault{SimFaultKind::Gone},                                 // version
    };
    device->SetFaultPlan([&plan](int n, const std::vector<uint8_t>&) { return plan.at(size_t(n)); });
    HidHandle handle = OpenHidDevice(model);
    // The first reply byte past the status (the version's major number, or
    // the parameter's echo) and the first word or byte of a parameter.
    const auto exchange = [&](uint8_t command, uint8_t param) -> std::tuple<HidResult, int, int> {
      if (bControl) {
        CHidControlReport request, reply;
        request.SetCommand(command, param);
        const HidResult result = ExchangeHidControlReport(handle, request, reply);
        return {result, reply[CHidControlReport::kPayloadAt], reply[CHidControlReport::kPayloadAt]};
      }
      CHidReply reply;
      const HidResult result = ExchangeHidReport(handle, MakeRequest(command, param), reply);
      return {result, reply[3], reply[CHidReply::kWordsAt] << 8 | reply[CHidReply::kWordsAt + 1]};
    };

    auto [late, version, unused] = exchange(HIDCMD_GET_VERSION, 0);
    EXPECT_TRUE(late.Ok());
    EXPECT_EQ(version, 4);
    EXPECT_GE(device->ElapsedMs(), kHidReplyTimeoutMs - 500);
    EXPECT_FALSE(std::get<0>(exchange(HIDCMD_GET_PARAM, bControl ? HIDCTL_PARAM_NAME : 0x04)).Answered());
    auto [own, echo, value] = exchange(HIDCMD_GET_PARAM, bControl ? HIDCTL_PARAM_CONFIG : 0x14);
    EXPECT_TRUE(own.Ok());
    if (!bControl) {
      EXPECT_EQ(echo, 0x14);
    }
    EXPECT_EQ(value, bControl ? 0x33 : 0x2222) << "the reply taken is the parameter's own";
    const HidError gone = bControl ? HidError::WriteFailed : HidError::Disconnected;
    EXPECT_EQ(std::get<0>(exchange(HIDCMD_GET_VERSION, 0)).Error(), gone);
    EXPECT_EQ(std::get<0>(exchange(HIDCMD_GET_VERSION, 0)).Error(), gone);

    const std::vector<sim::SimExchange> exchanges = device->Exchanges();
    ASSERT_EQ(exchanges.size(), 5u);
    const std::vector<std::pair<bool, bool>> expected = {{true, true}, {true, false}, {true, true}, {false, false},
                                                         {false, false}};
    for (size_t n = 0; n < exchanges.size(); ++n) {
      EXPECT_EQ(std::make_pair(exchanges[n].taken, exchanges[n].answered), expected[n]) << "exchange " << n;
    }
  }
}

TEST(Simulator, WordsWantedAndTheBytesPastTheWords) {
  sim::SimBus bus;
  platform::ScopedLayers layers(bus.Layers());
  auto device = bus.AddHidDevice(0x3310);
  device->State().configWordCount = 6;
  for (int k = 0; k < 6; ++k) device->State().config[size_t(k)] = uint16_t(0x1100 * (k + 1));
  HidHandle handle = OpenHidDevice(0x3310);
  CHidReply reply;

  // 0 asks for every word, n for the first n.
  ASSERT_TRUE(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_PARAM, HIDPARAM_CONFIG, 0), reply));
  EXPECT_EQ(reply.WordCount(), 6);
  ASSERT_TRUE(ExchangeHidReport(handle, MakeRequest(HIDCMD_GET_PARAM, HIDPARAM_CONFIG, 2), reply));
  EXPECT_EQ(reply.WordCount(), 2);
  // What lies past the words is no answer.
  for (size_t i = CHidReply::kWordsAt + 4; i < CHidReply::kSize; ++i) EXPECT_EQ(reply[i], sim::kSimReplyFill) << i;
}

// A transfer is judged as a whole: each case sends its requests in order and
// ends with a finish, which a device takes only after the whole firmware -
// either of the two it knows, never a mix of them - and then restarts with
// that firmware's version. A device pulled out and plugged in again in the
// middle of it takes a new transfer from its begin, unless it keeps the one
// broken off.
TEST(Simulator, FirmwareTransferIsJudgedAsAWhole) {
  constexpr uint8_t kPulledAndPlugged = 0;  // a step: the device leaves the bus, comes back, is opened afresh
  struct Step {
    uint8_t command;
    uint8_t partId;       // PART_BEGIN
    std::string data;     // PART_DATA
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* refusal;  // the first one; nullptr: the finish is taken
    uint8_t nVersion = 0;  // the major version after the restart
    bool bKeeps = false;   // the device keeps a transfer broken off
  };
  const std::string a = "part one", b = "second part";
  const std::string otherA = "the other firmware's part one", otherB = "other part2";
  auto part = [](uint8_t id, const std::string& data) {
    return std::vector<Step>{{HIDCMD_PART_BEGIN, id, {}}, {HIDCMD_PART_DATA, 0, data}, {HIDCMD_PART_END, 0, {}}};
  };
  auto join = [](std::vector<Step> x, const std::vector<Step>& y) {
    x.insert(x.end(), y.begin(), y.end());
    return x;
  };
  const Case cases[] = {
      {"both parts in order", join(part(1, a), part(2, b)), nullptr, 5},
      {"the other firmware", join(part(1, otherA), part(2, otherB)), nullptr, 7},
      {"the first part of one, the second of the other", join(part(1, a), part(2, otherB)),
       "PART_END: part 2 differs from the firmware"},
      {"the other's first part cut short", join(part(1, otherA.substr(0, 12)), part(2, otherB)),
       "PART_END: part 1 ends after 12 of its 29 bytes"},
      {"a part left out", part(1, a), "FINISH: finish after 1 of 2 parts"},
      {"parts swapped", join(part(2, b), part(1, a)), "PART_BEGIN 0x02: where part 1 comes next"},
      {"a part begun while another is open",
       {{HIDCMD_PART_BEGIN, 1, {}}, {HIDCMD_PART_DATA, 0, a}, {HIDCMD_PART_BEGIN, 2, {}}},
       "PART_BEGIN 0x02: begun while part 1 is open"},
      {"a part cut short", join(part(1, a.substr(0, 5)), part(2, b)), "PART_END: part 1 ends after 5 of its 8 bytes"},
      {"a part with other bytes", join(part(1, "part 0ne"), part(2, b)), "PART_END: part 1 differs from the firmware"},
      {"data outside a part", {{HIDCMD_PART_DATA, 0, a}}, "PART_DATA: data outside a part"},
      {"a part too many", join(join(part(1, a), part(2, b)), part(3, a)), "PART_BEGIN 0x03: a part beyond the firmware"},
      {"pulled in a part, the firmware anew",
       join({{HIDCMD_PART_BEGIN, 1, {}}, {HIDCMD_PART_DATA, 0, a.substr(0, 3)}, {kPulledAndPlugged, 0, {}}},
            join(part(1, a), part(2, b))),
       nullptr, 5},
      {"pulled in a part, the rest of it",
       {{HIDCMD_PART_BEGIN, 1, {}}, {HIDCMD_PART_DATA, 0, a.substr(0, 3)}, {kPulledAndPlugged, 0, {}},
        {HIDCMD_PART_DATA, 0, a.substr(3)}},
       "PART_DATA: data outside a part"},
      {"pulled in a part, the firmware anew to a device that keeps the transfer",
       join({{HIDCMD_PART_BEGIN, 1, {}}, {HIDCMD_PART_DATA, 0, a.substr(0, 3)}, {kPulledAndPlugged, 0, {}}},
            join(part(1, a), part(2, b))),
       "PART_BEGIN 0x01: begun while part 1 is open", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto device = bus.AddHidDevice(0x6010);
    device->SetRefusalsExpected(true);
    auto transfer = sim::SimFirmwareTransfer::Attach(device);
    transfer->ExpectParts({{1, a}, {2, b}});
    transfer->SetNewVersion({5, 0, 0, 0});
    transfer->AlsoTake({{1, otherA}, {2, otherB}}, {7, 0, 0, 0});
    transfer->SetKeepsBrokenTransfer(c.bKeeps);
    HidHandle handle = OpenHidDevice(0x6010);
    for (const Step& step : c.steps) {
      if (step.command == kPulledAndPlugged) {
        device->Unplug();
        device->Plug();
        handle = OpenHidDevice(0x6010);
        continue;
      }
      CHidRequest request = MakeRequest(step.command, step.partId);
      if (step.command == HIDCMD_PART_DATA) {
        request[2] = uint8_t(step.data.size() >> 8);
        request[3] = uint8_t(step.data.size() & 0xFF);
        std::copy(step.data.begin(), step.data.end(), request.Data() + 4);
      }
      Exchange(handle, request);
    }
    const HidResult finish = Exchange(handle, MakeRequest(HIDCMD_FINISH));
    EXPECT_EQ(finish.Ok(), c.refusal == nullptr);
    EXPECT_EQ(transfer->Finishes(), c.refusal == nullptr ? 1 : 0);
    const std::vector<std::string> refusals = device->Refusals();
    if (c.refusal == nullptr) {
      EXPECT_TRUE(refusals.empty());
      EXPECT_TRUE(transfer->Restarted());
      EXPECT_EQ(device->State().version[0], c.nVersion);
    } else {
      ASSERT_FALSE(refusals.empty());
      EXPECT_EQ(refusals.front(), c.refusal);
    }
  }
}

// The auxiliary chip takes its images only in step: a chunk inside an image
// and of a length a report carries, each checksum over exactly the bytes
// sent, the second image only after the restart and closed only once its
// checksum covers all of it.
TEST(Simulator, AuxiliaryChipTakesItsImagesOnlyInStep) {
  enum Op { kBegin0, kBegin1, kChunk, kChunkCrc, kImageCrc, kEnd, kReady, kFinish, kClose, kRestart };
  struct Step {
    Op op;
    std::string data;  // kChunk: its bytes; kChunkCrc, kImageCrc: the bytes the checksum is made over
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* refusal;  // part of the first refusal; nullptr: none
  };
  const std::string first = "first image", second = "second image";
  auto checked = [](const std::string& bytes) {
    return std::vector<Step>{{kChunk, bytes}, {kChunkCrc, bytes}};
  };
  auto join = [](std::vector<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const std::vector<Step> wholeFirst = join(
      {{{kBegin0, {}}}, checked(first), {{kImageCrc, first}, {kEnd, {}}, {kReady, {}}, {kFinish, {}}, {kRestart, {}}}});
  const Case cases[] = {
      {"both images in step",
       join({wholeFirst, {{kBegin1, {}}}, checked(second), {{kImageCrc, second}, {kClose, {}}}}), nullptr},
      {"a chunk before the begin", checked(first), "a chunk outside an image"},
      {"a chunk of 59 bytes", {{kBegin0, {}}, {kChunk, std::string(59, 'x')}}, "a chunk of 59 bytes"},
      {"a chunk checksum over other bytes", {{kBegin0, {}}, {kChunk, first}, {kChunkCrc, "other bytes"}},
       "a chunk checksum that is not the chunk's"},
      {"two chunks before a checksum", {{kBegin0, {}}, {kChunk, first}, {kChunk, first}},
       "a chunk before the checksum of the one before"},
      {"an image checksum over other bytes", join({{{kBegin0, {}}}, checked(first), {{kImageCrc, second}}}),
       "an image checksum that is not the image's"},
      {"an end before the image checksum", join({{{kBegin0, {}}}, checked(first), {{kEnd, {}}}}),
       "an end before the image's checksum"},
      {"chunks after the image checksum",
       join({{{kBegin0, {}}}, checked("first "), {{kImageCrc, "first "}}, checked("image"), {{kEnd, {}}}}),
       "an end before the image's checksum"},
      {"a finish before the headset is told", join({{{kBegin0, {}}}, checked(first), {{kImageCrc, first}, {kEnd, {}},
                                                                                       {kFinish, {}}}}),
       "a finish before the headset's 0x52"},
      {"the second image before the restart", {{kBegin1, {}}}, "a second image before the chip's restart"},
      {"a second-image chunk before its begin", join({wholeFirst, checked(second)}), "a chunk outside an image"},
      {"the second image closed before its checksum",
       join({wholeFirst, {{kBegin1, {}}}, checked(second), {{kClose, {}}}}), "0x47 before the second image's checksum"},
      {"the second image checked half-way",
       join({wholeFirst, {{kBegin1, {}}}, checked("second "), {{kImageCrc, "second "}}, checked("image"), {{kClose, {}}}}),
       "0x47 before the second image's checksum"},
      {"the second image ended like the first",
       join({wholeFirst, {{kBegin1, {}}}, checked(second), {{kImageCrc, second}, {kEnd, {}}}}),
       "an end of the second image"},
      {"closed twice",
       join({wholeFirst, {{kBegin1, {}}}, checked(second), {{kImageCrc, second}, {kClose, {}}, {kClose, {}}}}),
       "0x47 without a second image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimBus bus;
    platform::ScopedLayers layers(bus.Layers());
    auto headset = bus.AddHidDevice(0x3116, sim::SimFamily::ConfigWord);
    auto aux = bus.AddHidDevice(sim::kSimAuxChipProductId);
    auto chip = sim::SimAuxChip::Attach(aux, headset);
    chip->ExpectImage(first);
    chip->ExpectSecondImage(second);
    aux->State().version = {1, 0, 2, 1, 0, 0, 0, 0};
    aux->SetRefusalsExpected(true);
    HidHandle main = OpenHidDevice(0x3116);
    ASSERT_TRUE(Exchange(main, MakeRequest(HIDCMD_AUX_ATTACH)).Ok());
    HidHandle handle = OpenHidDevice(sim::kSimAuxChipProductId);
    for (const Step& step : c.steps) {
      CHidRequest request;
      switch (step.op) {
        case kBegin0: request = MakeRequest(HIDCMD_PART_BEGIN, 0); break;
        case kBegin1: request = MakeRequest(HIDCMD_PART_BEGIN, 1); break;
        case kChunk:
          request = MakeRequest(HIDCMD_PART_DATA, uint8_t(step.data.size() >> 8));
          request[3] = uint8_t(step.data.size() & 0xFF);
          std::copy(step.data.begin(), step.data.end(), request.Data() + 4);
          break;
        case kChunkCrc:
        case kImageCrc: {
          request = MakeRequest(step.op == kChunkCrc ? HIDCMD_AUX_CHUNK_CRC : HIDCMD_AUX_PART_CRC, 0, 2);
          const uint16_t crc = sim::SimCrc16(step.data);
          request[4] = uint8_t(crc & 0xFF);
          request[5] = uint8_t(crc >> 8);
          break;
        }
        case kEnd: request = MakeRequest(HIDCMD_PART_END); break;
        case kReady: request = MakeRequest(0x52); break;
        case kFinish: request = MakeRequest(HIDCMD_FINISH); break;
        case kClose: request = MakeRequest(0x47); break;
        case kRestart:
          ASSERT_EQ(chip->Restarts(), 1);
          ASSERT_TRUE(Exchange(main, MakeRequest(HIDCMD_AUX_ATTACH)).Ok());
          handle = OpenHidDevice(sim::kSimAuxChipProductId);
          continue;
      }
      Exchange(step.op == kReady ? main : handle, request);
    }
    const std::vector<std::string> refusals = aux->Refusals();
    if (c.refusal == nullptr) {
      EXPECT_TRUE(refusals.empty()) << refusals.front();
      EXPECT_EQ(chip->Images(), (std::vector<std::string>{first, second}));
    } else {
      ASSERT_FALSE(refusals.empty());
      EXPECT_NE(refusals.front().find(c.refusal), std::string::npos) << refusals.front();
    }
  }
}

// Every key the program reads has its length on the device: a read or
// write of another length is refused, so that a host asking for one word
// too few or too many is caught.
TEST(Simulator, PersistentStoreKeysHaveTheirLengths) {
  sim::SimBus bus;
  auto device = bus.AddBlueCoreDevice(0x5060);
  device->SetRefusalsExpected(true);
  device->SetKey(0x029F, {0x56E9, 10110});  // an FM record, padded to its 15 words
  platform::ScopedLayers layers(bus.Layers());
  auto transport = bus.Dfu().NewTransport();
  ASSERT_TRUE(transport->ConnectDevice(device->Path()));

  std::vector<uint8_t> buffer(platform::kPsMaxBytes, 0xEE);
  uint16_t read = 0;
  EXPECT_TRUE(transport->BCCMDGetPS(0x029F, buffer.data(), 30, &read));
  EXPECT_EQ(read, 30);
  EXPECT_EQ(buffer[2], 0x7E);  // 10110, low byte first
  EXPECT_EQ(buffer[29], 0);
  EXPECT_EQ(transport->BCCMDGetPS(0x029F, buffer.data(), 28, &read).GetCode(), platform::kDfuBadLength);
  // The name is kept at its own length (13 bytes and a zero): a longer
  // buffer takes it, a shorter one does not.
  EXPECT_TRUE(transport->BCCMDGetPS(0x0108, buffer.data(), 256, &read));
  EXPECT_EQ(read, 14);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data())), "Sim BlueCore");
  EXPECT_EQ(buffer[255], 0);
  EXPECT_FALSE(transport->BCCMDGetPS(0x0108, buffer.data(), 12, &read));
  EXPECT_FALSE(transport->BCCMDSetPS(0x02A3, buffer.data(), 4));
  // The radio table has no length of its own: it is read as it was written.
  EXPECT_TRUE(transport->BCCMDSetPS(0x0031, buffer.data(), 38));
  EXPECT_TRUE(transport->BCCMDGetPS(0x0031, buffer.data(), 38, &read));
  EXPECT_TRUE(transport->BCCMDGetPS(0x0031, buffer.data(), 60, &read));
  EXPECT_EQ(read, 38);
  EXPECT_FALSE(transport->BCCMDGetPS(0x0031, buffer.data(), 30, &read));
  EXPECT_EQ(device->Refusals(), (std::vector<std::string>{
                                    "a read of 28 bytes of key 0x029F, which holds 30",
                                    "a read of 12 bytes of key 0x0108, which holds 14",
                                    "a write of 4 bytes of key 0x02A3, which holds 2",
                                    "a read of 30 bytes of key 0x0031, which holds 38",
                                }));
  EXPECT_EQ(device->RefusedWrites(), (std::vector<uint16_t>{0x02A3}));
}

}  // namespace
