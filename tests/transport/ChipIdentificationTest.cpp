// Identification of the models reached through their Bluetooth chip, end to
// end: the program's identification and BlueCore path over the Linux engine
// (platform/ChipDfuEngine.h), with the simulated chip behind the USB seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/ChipDfuEngine.h"
#include "support/sim/SimHid.h"
#include "support/sim/SimUsbChip.h"
#include "transport/FakeRecognitionHost.h"
#include "transport/Identification.h"
#include "transport/PsSettings.h"

namespace {

constexpr const char* kRecognizedStatus = "Device recognized successfully. Ready for FIRMWARE UPDATE";

class ChipIdentification : public ::testing::Test {
 protected:
  ChipIdentification() : engine(chips, sim::FastChipTimings()) {}

  int Identify(const CDeviceProfile* pSaved = nullptr) {
    platform::Layers layers = hid.Layers();
    layers.usb = &chips;
    layers.dfu = &engine;
    platform::ScopedLayers scoped(layers);
    auto path = MakeBlueCorePath();
    return IdentifyDevice(host, *path, pSaved, true);
  }

  static int Sets(const sim::SimUsbChip& chip) {
    const std::vector<std::string> commands = chip.Commands();
    return int(std::count_if(commands.begin(), commands.end(), [](const std::string& c) { return c.starts_with("set"); }));
  }

  sim::SimBus hid;  // no HID device: the identification goes on to the chip
  sim::SimUsbChipBus chips;
  platform::ChipDfuEngine engine;
  testsupport::FakeRecognitionHost host;
};

TEST_F(ChipIdentification, AModelInNormalModeIsReadOverItsChip) {
  auto chip = chips.AddChip(0x5060);
  chip->Device().SetName("Tevlo Rider");
  chip->Device().SetVersion(42, 0, 1, 3);
  chip->Device().SetKey(kPsKeyFeatureWord, {0x0059, 0});

  EXPECT_EQ(Identify(), RR_RECOGNIZED);
  EXPECT_EQ(host.Get(SharedValue::DeviceTarget), 0x5060);
  EXPECT_EQ(host.Get(SharedValue::UsbStatus), 0x5060);
  EXPECT_EQ(host.profile.m_strDeviceName, "Tevlo Rider");
  EXPECT_EQ(host.profile.m_strBdAddress, "5B0002[00A1C3]");
  EXPECT_EQ(host.profile.m_nVersionMajor, 4);
  EXPECT_EQ(host.profile.m_nVersionMinor, 2);
  EXPECT_EQ(host.profile.m_nHandsfreeVox, 1);
  EXPECT_EQ(host.status[0], kRecognizedStatus);
  // Each key is read at the length the chip stores, asked first; nothing is
  // written, and the kernel's driver has the chip's interface back.
  EXPECT_EQ(chip->Device().Reads(), (std::vector<uint16_t>{kPsKeyModel, kPsKeyAddress, kPsKeyName, kPsKeyVersion,
                                                           kPsKeyFeatureWord}));
  const std::vector<std::string> commands = chip->Commands();
  ASSERT_EQ(commands.size(), 10u);
  EXPECT_EQ(commands[0], "get 0x3006 0x02A3");
  EXPECT_EQ(commands[1], "get 0x7003 0x02A3");
  EXPECT_EQ(Sets(*chip), 0);
  EXPECT_TRUE(chip->KernelDriverBound());
  EXPECT_TRUE(chip->Device().Refusals().empty());
}

TEST_F(ChipIdentification, AModelInFirmwareManagementModeIsKnownByItsProductId) {
  auto chip = chips.AddChip(0xD060);
  EXPECT_EQ(Identify(), RR_RECOGNIZED_BY_PID);
  EXPECT_EQ(host.Get(SharedValue::DeviceTarget), 0x5060);
  EXPECT_EQ(host.Get(SharedValue::UsbStatus), 0xD060);
  EXPECT_TRUE(chip->Commands().empty());
}

TEST_F(ChipIdentification, ADeviceTheUserMayNotOpenNamesTheRules) {
  auto chip = chips.AddChip(0x5060);
  chip->SetAccessDenied(true);
  EXPECT_EQ(Identify(), RR_NOT_FOUND);
  EXPECT_NE(host.status[0].find("permission denied"), std::string::npos) << host.status[0];
  EXPECT_TRUE(chip->Commands().empty());
}

// An unprogrammed chip gets its identity written: only once the user has
// enabled changes through the engine; until then the user is told why not.
TEST_F(ChipIdentification, ActivationWaitsForTheUsersConsent) {
  auto chip = chips.AddChip(0x0001);
  chip->Device().SetModel(0x5010);
  chip->Device().SetName("Tevlo");

  EXPECT_EQ(Identify(), RR_NOT_FOUND);
  EXPECT_EQ(host.status[0],
            "Failed to recognize device. Writing to this device through its Bluetooth chip is not enabled");
  EXPECT_EQ(Sets(*chip), 0) << "nothing is sent";
  EXPECT_TRUE(chip->Device().Writes().empty());

  engine.SetWritesEnabled(true);
  host = {};
  EXPECT_EQ(Identify(), RR_ACTIVATED);
  EXPECT_EQ(chip->Device().Writes().size(), 6u);
  EXPECT_EQ(chip->Device().Key(0x02BF), (std::vector<uint16_t>{0x5010}));
}

TEST_F(ChipIdentification, SavedSettingsAreNotWrittenBackUntilEnabled) {
  auto chip = chips.AddChip(0x5060);
  chip->Device().SetVersion(42, 0, 1, 3);
  CDeviceProfile saved;
  saved.m_nModel = 0x5060;
  saved.m_nVersionMajor = 4;
  saved.m_nVersionMinor = 2;
  saved.m_nHandsfreeVox = 1;

  EXPECT_EQ(Identify(&saved), RR_RECOGNIZED);
  EXPECT_EQ(host.status[0], std::string(kRecognizedStatus) +
                                "\nNot all saved settings could be written to the device. Writing to this device "
                                "through its Bluetooth chip is not enabled.");
  EXPECT_EQ(Sets(*chip), 0);

  engine.SetWritesEnabled(true);
  host = {};
  EXPECT_EQ(Identify(&saved), RR_RECOGNIZED);
  EXPECT_EQ(host.status[0], kRecognizedStatus);
  EXPECT_GT(Sets(*chip), 0);
  EXPECT_TRUE(chip->Device().Refusals().empty());
}

}  // namespace
