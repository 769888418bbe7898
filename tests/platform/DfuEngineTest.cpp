// The DFU engine on Linux: devices listed from the USB layer, identified by
// their product id alone.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/RealDfu.h"
#include "support/sim/SimHid.h"
#include "transport/BlueCoreIdentification.h"
#include "transport/PsAccess.h"
#include "transport/UsbVendor.h"

namespace {

class LinuxDfuTest : public ::testing::Test {
 protected:
  platform::Layers Layers() {
    platform::Layers layers = bus.Layers();
    layers.dfu = platform::RealDfuEngine();
    return layers;
  }

  sim::SimBus bus;
};

TEST_F(LinuxDfuTest, ListsUsbDevicesWithoutAConnection) {
  bus.AddUsbDevice(0xCD10);
  bus.Usb().Add(0x046D, 0xC52B);
  platform::ScopedLayers layers(Layers());
  platform::IDfuEngine& engine = platform::Dfu();

  const std::vector<DfuDeviceEntry> devices = ListDfuDevices(engine);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].vendorId, GetMakerUsbVendorId());
  EXPECT_EQ(devices[0].productId, 0xCD10);
  EXPECT_TRUE(IsKnownDfuDevice(devices[0]));
  EXPECT_EQ(devices[1].vendorId, 0x046D);
  EXPECT_EQ(engine.PathInternal("usb#VID_0000&PID_0000#9"), "");

  auto transport = engine.NewTransport();
  EXPECT_EQ(transport->ConnectDevice(devices[0].path).GetCode(), platform::kDfuNotSupported);
  uint8_t buffer[4] = {1, 2, 3, 4};
  EXPECT_FALSE(transport->BCCMDGetPS(0x02A3, buffer, sizeof buffer, nullptr));
  EXPECT_EQ(buffer[0] | buffer[1] | buffer[2] | buffer[3], 0);
  EXPECT_FALSE(transport->BCCMDSetPS(0x02A3, buffer, sizeof buffer));

  // No transfer starts and no file counts as valid: nothing reports success.
  std::vector<std::string> names;
  EXPECT_EQ(engine.GetUSBDeviceNames(names), 2);
  auto session = engine.NewSession();
  EXPECT_FALSE(session->CreateUSB(names[0]));
  EXPECT_FALSE(session->StartReconfigure(false, true, "/tmp/firmware.dfu"));
  EXPECT_FALSE(session->StartDownload("/tmp/firmware.dfu"));
  EXPECT_FALSE(session->StartManifest());
  EXPECT_FALSE(engine.IsDFUFileValid("/tmp/firmware.dfu"));
  EXPECT_FALSE(engine.CanTransfer()) << "the update refuses before it touches the device";
}

TEST_F(LinuxDfuTest, IdentificationByProductId) {
  // In firmware-management mode the product id tells the model.
  bus.AddUsbDevice(0xCD10);
  platform::ScopedLayers layers(Layers());
  BlueCoreMainState state;
  BlueCoreReport report;
  int result = IdentifyBlueCoreDevice(state, {}, &report);
  EXPECT_EQ(result, RR_RECOGNIZED_BY_PID);
  EXPECT_EQ(CheckDeviceCounts(result, state.nDeviceTarget, report.counters), RR_RECOGNIZED_BY_PID);
  EXPECT_EQ(state.profile.m_nModel, 0x4D10);
  EXPECT_EQ(state.nUsbStatus, 0xCD10);

  // In normal mode the device would have to be read: it is not found, and
  // not taken for another model.
  sim::SimBus normal;
  normal.AddUsbDevice(0x4D10);
  platform::Layers normalLayers = normal.Layers();
  normalLayers.dfu = platform::RealDfuEngine();
  platform::ScopedLayers scoped(normalLayers);
  BlueCoreMainState s;
  result = IdentifyBlueCoreDevice(s, {}, &report);
  EXPECT_EQ(result, RR_NOT_FOUND);
  EXPECT_TRUE(report.bConnectionUnsupported);
  EXPECT_EQ(s.bRecognized, 0);
}

}  // namespace
