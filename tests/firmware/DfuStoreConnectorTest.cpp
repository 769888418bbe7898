// The firmware core's key access over the DFU engine.
#include <gtest/gtest.h>

#include "firmware/DfuStoreConnector.h"
#include "platform/Platform.h"
#include "support/sim/SimHid.h"

namespace {

using Write = sim::SimBlueCoreDevice::PsWrite;

// The unit recognised, wherever the engine lists it: the device that tells
// its address; every other device is asked its address and nothing else.
TEST(DfuStoreConnector, ReachesTheRecognisedUnit) {
  sim::SimBus bus;
  auto foreign = bus.AddBlueCoreDevice(0x5060);
  foreign->SetVendorId(0x0A12);
  auto other = bus.AddBlueCoreDevice(0x5060);
  auto device = bus.AddBlueCoreDevice(0x5060);
  platform::ScopedLayers layers(bus.Layers());
  const UnitIdentity unit = UnitIdentity::Of(0x5060, "5B0002[00A1C5]");  // the third added

  CDfuStoreConnector connector(unit);
  {
    std::unique_ptr<IPersistentStore> store = connector.ConnectUnit();
    ASSERT_TRUE(store);
    EXPECT_EQ(connector.UnitPath(), device->Path());
    EXPECT_EQ(bus.Dfu().OpenCount(), 1);
    uint8_t address[8] = {};
    ASSERT_TRUE(store->ReadKey(0x0001, address, sizeof address));
    EXPECT_EQ(address[2], 0xC5);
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
  EXPECT_EQ(other->Reads(), std::vector<uint16_t>{0x0001});
  EXPECT_TRUE(other->Writes().empty());
  EXPECT_EQ(foreign->ConnectAttempts(), 0);

  // Not there, or offering no connection: nothing is reached.
  device->SetConnectable(false);
  EXPECT_FALSE(connector.ConnectUnit());
  EXPECT_EQ(connector.UnitPath(), "");
  EXPECT_EQ(bus.Dfu().OpenCount(), 0);
  device->SetConnectable(true);
  device->Unplug();
  EXPECT_FALSE(connector.ConnectUnit());

  // A unit that told no address is the one known device listed, only while
  // it is alone.
  device->Plug();
  CDfuStoreConnector untold(UnitIdentity::Of(0x5060, ""));
  EXPECT_FALSE(untold.ConnectUnit()) << "two units of the model";
  other->Unplug();
  EXPECT_TRUE(untold.ConnectUnit());
  EXPECT_EQ(untold.UnitPath(), device->Path());
}

}  // namespace
