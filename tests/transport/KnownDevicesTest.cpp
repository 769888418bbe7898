// The known USB product ids and the count of known devices present.
#include <gtest/gtest.h>

#include <set>

#include "platform/Platform.h"
#include "support/sim/SimHid.h"
#include "transport/KnownDevices.h"
#include "transport/UsbVendor.h"

namespace {

TEST(KnownDevices, TableHoldsEachModelInBothModes) {
  const auto ids = KnownUsbProductIds();
  EXPECT_EQ(ids.size(), 84u);
  EXPECT_EQ(std::set<uint16_t>(ids.begin(), ids.end()).size(), 84u);
  EXPECT_EQ(KnownUsbModelCodes().size(), 41u);
  for (uint16_t code : KnownUsbModelCodes()) {
    EXPECT_TRUE(IsKnownUsbProductId(code)) << std::hex << code;
    EXPECT_TRUE(IsKnownUsbProductId(code | 0x8000)) << std::hex << code;
  }
  for (int id : {0x0001, 0xFFFF, 0x4D10, 0xCD10, 0x6470, 0xE470}) EXPECT_TRUE(IsKnownUsbProductId(id)) << id;
  for (int id : {0x0000, 0x8001, 0x7FFF, 0x5620, 0x4D06, 0x3310, 0x14D10}) EXPECT_FALSE(IsKnownUsbProductId(id)) << id;
}

// A device whose model key cannot be read is taken for the model its product
// id names, in either mode; only the ids that name no model fall back to the
// oldest headsets, which kept no model key.
TEST(KnownDevices, AnUnreadModelKeyTakesTheModelTheIdNames) {
  for (uint16_t code : KnownUsbModelCodes()) {
    EXPECT_EQ(ModelOfUnreadModelKey(code), code) << std::hex << code;
    EXPECT_EQ(ModelOfUnreadModelKey(code | 0x8000), code) << std::hex << (code | 0x8000);
  }
  for (int id : {0x0001, 0xFFFF}) EXPECT_EQ(ModelOfUnreadModelKey(id), 0x4D10) << std::hex << id;
}

class EnumTest : public ::testing::Test {
 protected:
  void Add(uint16_t productId, uint16_t vendorId = 0) {
    m_usb.Add(vendorId != 0 ? vendorId : GetMakerUsbVendorId(), productId);
  }
  int Enum(int nMax) { return EnumKnownUsbDevices(m_ids, nMax); }

  sim::SimUsbPresence m_usb;
  platform::ScopedLayers m_layers{[this] {
    platform::Layers layers;
    layers.usb = &m_usb;
    return layers;
  }()};
  int m_ids[4] = {-7, -7, -7, -7};
};

TEST_F(EnumTest, NothingOfTheMaker) {
  Add(0x4D10, 0x046D);  // known product id, other vendor
  Add(0x5620);          // the maker's, not in the list
  Add(0x4D06);
  EXPECT_EQ(Enum(2), 0);
  EXPECT_EQ(m_ids[0], -7);
}

TEST_F(EnumTest, CountsEveryMatchButStoresOnlyNMax) {
  Add(0x5310);
  Add(0x1234, 0x046D);
  Add(0xD310);  // firmware-management mode, stored as it is
  Add(0x4D10);
  EXPECT_EQ(Enum(2), 3);
  EXPECT_EQ(m_ids[0], 0x5310);
  EXPECT_EQ(m_ids[1], 0xD310);
  EXPECT_EQ(m_ids[2], -7);

  int none[1] = {-7};
  EXPECT_EQ(EnumKnownUsbDevices(none, 0), 3);
  EXPECT_EQ(none[0], -7);
  EXPECT_EQ(EnumKnownUsbDevices(nullptr, 0), 3);
}

TEST_F(EnumTest, ListNotAvailable) {
  Add(0x4D10);
  m_usb.SetUnavailable(true);
  EXPECT_EQ(Enum(2), 0);
  EXPECT_EQ(m_ids[0], -7);
}

TEST_F(EnumTest, HidDeviceCountsWhilePluggedIn) {
  sim::SimBus bus;
  platform::ScopedLayers layers(bus.Layers());
  auto device = bus.AddHidDevice(0x4D10);
  bus.AddUsbDevice(0xCD20);
  EXPECT_EQ(Enum(2), 2);
  device->Unplug();
  EXPECT_EQ(Enum(2), 1);
  EXPECT_EQ(m_ids[0], 0xCD20);
}

TEST(KnownDevicesNoLayer, EmptySystem) {
  platform::ScopedLayers none{platform::Layers{}};
  int ids[2] = {-7, -7};
  EXPECT_EQ(EnumKnownUsbDevices(ids, 2), 0);
  EXPECT_EQ(ids[0], -7);
}

}  // namespace
