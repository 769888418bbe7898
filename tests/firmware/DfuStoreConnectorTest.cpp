// The firmware core's key access over the DFU engine.
#include <gtest/gtest.h>

#include "firmware/DfuStoreConnector.h"
#include "platform/Platform.h"
#include "support/sim/SimHid.h"

namespace {

using Write = sim::SimBlueCoreDevice::PsWrite;

TEST(DfuStoreConnector, ReachesTheFirstKnownDevice) {
  sim::SimBus bus;
  auto foreign = bus.AddBlueCoreDevice(0x5060);
  foreign->SetVendorId(0x0A12);
  auto device = bus.AddBlueCoreDevice(0x5060);
  auto second = bus.AddBlueCoreDevice(0x5060);
  platform::ScopedLayers layers(bus.Layers());

  CDfuStoreConnector connector;
  {
    std::unique_ptr<IPersistentStore> store = connector.ConnectFirstKnownDevice();
    ASSERT_TRUE(store);
    EXPECT_EQ(bus.Dfu().OpenCount(), 1);
    uint8_t address[8] = {};
    ASSERT_TRUE(store->ReadKey(0x0001, address, sizeof address));
    EXPECT_EQ(address[7], 0x5B);
    uint8_t name[16] = {};
    device->SetName("A name of thirty-two characters");
    device->SetRefusalsExpected(true);
    EXPECT_FALSE(store->ReadKey(0x0108, name, sizeof name)) << "the name key is longer than asked";
    EXPECT_EQ(device->Refusals(), (std::vector<std::string>{"a read of 16 bytes of key 0x0108, which holds 32"}));
    const uint8_t model[2] = {0x11, 0x50};
    EXPECT_TRUE(store->WriteKey(0x02A3, model, sizeof model));
    device->FailSet(0x02BF);
    EXPECT_FALSE(store->WriteKey(0x02BF, model, sizeof model));
  }
  EXPECT_EQ(bus.Dfu().OpenCount(), 0);
  EXPECT_EQ(device->Writes(), (std::vector<Write>{{0x02A3, {0x5011}}}));
  EXPECT_EQ(second->ConnectAttempts(), 0);
  EXPECT_EQ(foreign->ConnectAttempts(), 0);

  // Only the first known device is examined.
  device->SetConnectable(false);
  EXPECT_FALSE(connector.ConnectFirstKnownDevice());
  EXPECT_EQ(second->ConnectAttempts(), 0);
  EXPECT_EQ(bus.Dfu().OpenCount(), 0);
}

}  // namespace
