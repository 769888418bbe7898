// The device simulator as later tests use it: devices answering from their
// own state side by side, and commands added with handlers.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "support/sim/SimHid.h"
#include "transport/HidChannel.h"
#include "transport/HidDiscovery.h"
#include "transport/KnownDevices.h"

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

}  // namespace
