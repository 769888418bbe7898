// The serial converter of a device found through sysfs: the one behind the
// same internal hub as the device's HID interfaces, and never one of another
// device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/SerialPorts.h"
#include "platform/SysfsUsb.h"
#include "support/FakeSysfs.h"
#include "support/TempDataFolder.h"

namespace {

using platform::ConverterLookup;
using testsupport::FakeSysfs;

constexpr unsigned kHubVendor = 0x05E3;
constexpr unsigned kMaker = 0x2F7B;
constexpr unsigned kFtdi = 0x0403;

class SerialPortsTest : public ::testing::Test {
 protected:
  // The headset: a hub at 1-2 with its two Bluetooth chips and its
  // converter.
  void AddHeadset(const std::string& hub = "1-2") {
    m_sysfs.AddUsbDevice(hub, kHubVendor, 0x0608);
    m_sysfs.AddUsbDevice(hub + ".1", kMaker, 0x5345);
    m_sysfs.AddHidNode(hub + ".1", "hidraw0");
    m_sysfs.AddUsbDevice(hub + ".2", kMaker, 0x5346);
    m_sysfs.AddHidNode(hub + ".2", "hidraw1");
  }

  platform::SerialConverter Find(const std::vector<std::string>& paths = {"/dev/hidraw0", "/dev/hidraw1"}) {
    return m_ports->FindConverterOf(paths);
  }

  testsupport::TempDataFolder m_folder;
  FakeSysfs m_sysfs{m_folder.Path()};
  std::unique_ptr<platform::ISerialPorts> m_ports = platform::MakeLinuxSerialPorts(m_sysfs.Sys(), m_sysfs.Dev());
};

TEST_F(SerialPortsTest, TheConverterBehindTheDevicesHub) {
  AddHeadset();
  m_sysfs.AddUsbDevice("1-2.3", kFtdi, 0x6001);
  m_sysfs.AddTerminal("1-2.3", "ttyUSB4");
  // Another converter on the PC, found first by a search of all of them.
  m_sysfs.AddUsbDevice("1-1", kFtdi, 0x6001);
  m_sysfs.AddTerminal("1-1", "ttyUSB0");

  const platform::SerialConverter found = Find();
  EXPECT_EQ(found.result, ConverterLookup::kFound);
  EXPECT_EQ(found.port, (m_sysfs.Dev() / "ttyUSB4").string());
  // One interface of the device is enough to tell.
  EXPECT_EQ(Find({"/dev/hidraw1"}).port, found.port);
}

TEST_F(SerialPortsTest, NoConverterOfItsOwn) {
  struct Case {
    const char* name;
    void (*arrange)(FakeSysfs&);
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"only another device's converter",
       [](FakeSysfs& s) {
         s.AddUsbDevice("1-1", kFtdi, 0x6001);
         s.AddTerminal("1-1", "ttyUSB0");
       },
       {"/dev/hidraw0", "/dev/hidraw1"}},
      {"a converter of another vendor behind the hub",
       [](FakeSysfs& s) {
         s.AddUsbDevice("1-2.3", 0x067B, 0x2303);
         s.AddTerminal("1-2.3", "ttyUSB0");
       },
       {"/dev/hidraw0", "/dev/hidraw1"}},
      {"two converters behind the hub",
       [](FakeSysfs& s) {
         s.AddUsbDevice("1-2.3", kFtdi, 0x6001);
         s.AddTerminal("1-2.3", "ttyUSB0");
         s.AddUsbDevice("1-2.4", kFtdi, 0x6001);
         s.AddTerminal("1-2.4", "ttyUSB1");
       },
       {"/dev/hidraw0", "/dev/hidraw1"}},
      {"interfaces of two different devices",
       [](FakeSysfs& s) {
         s.AddUsbDevice("1-2.3", kFtdi, 0x6001);
         s.AddTerminal("1-2.3", "ttyUSB0");
         s.AddUsbDevice("1-4", kHubVendor, 0x0608);
         s.AddUsbDevice("1-4.1", kMaker, 0x5346);
         s.AddHidNode("1-4.1", "hidraw7");
       },
       {"/dev/hidraw0", "/dev/hidraw7"}},
      {"an interface sysfs does not know", [](FakeSysfs&) {}, {"/dev/hidraw0", "/dev/hidraw9"}},
      {"a name that climbs out of sysfs", [](FakeSysfs&) {}, {"/dev/.."}},
      {"no interface at all", [](FakeSysfs&) {}, {}},
  };
  int nCase = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSysfs sysfs(m_folder.Path() / std::to_string(nCase++));
    sysfs.AddUsbDevice("1-2", kHubVendor, 0x0608);
    sysfs.AddUsbDevice("1-2.1", kMaker, 0x5345);
    sysfs.AddHidNode("1-2.1", "hidraw0");
    sysfs.AddUsbDevice("1-2.2", kMaker, 0x5346);
    sysfs.AddHidNode("1-2.2", "hidraw1");
    c.arrange(sysfs);
    const auto ports = platform::MakeLinuxSerialPorts(sysfs.Sys(), sysfs.Dev());
    const platform::SerialConverter found = ports->FindConverterOf(c.paths);
    EXPECT_EQ(found.result, ConverterLookup::kNoConverter);
    EXPECT_EQ(found.port, "");
  }
}

// Plugged straight into the PC, the device's neighbours are the PC's: a
// converter beside it is not its own.
TEST_F(SerialPortsTest, ADeviceOnARootPortHasNoNeighboursOfItsOwn) {
  m_sysfs.AddUsbDevice("1-1", kMaker, 0x5345);
  m_sysfs.AddHidNode("1-1", "hidraw0");
  m_sysfs.AddUsbDevice("1-3", kFtdi, 0x6001);
  m_sysfs.AddTerminal("1-3", "ttyUSB0");
  EXPECT_EQ(Find({"/dev/hidraw0"}).result, ConverterLookup::kNoConverter);
}

TEST_F(SerialPortsTest, AConverterWithoutAUsablePort) {
  AddHeadset();
  m_sysfs.AddUsbDevice("1-2.3", kFtdi, 0x6001);
  // No driver bound: no terminal at all.
  EXPECT_EQ(Find().result, ConverterLookup::kNoPort);
  // The terminal is listed but its node is missing.
  m_sysfs.AddTerminal("1-2.3", "ttyUSB2", {}, false);
  const platform::SerialConverter missing = Find();
  EXPECT_EQ(missing.result, ConverterLookup::kNoPort);
  EXPECT_EQ(missing.port, "");
}

TEST_F(SerialPortsTest, NoLayerFindsNothing) {
  EXPECT_EQ(platform::SerialPorts().FindConverterOf({"/dev/hidraw0"}).result, ConverterLookup::kNoConverter);
}

// The place on the bus the HID layer tells of an interface: the sysfs name
// of the USB device that holds its node, wherever it sits behind hubs; none
// for a node sysfs does not list, or a name that is no place.
TEST_F(SerialPortsTest, AHidNodesPlaceIsItsUsbDevicesName) {
  AddHeadset("1-4");
  m_sysfs.AddUsbDevice("3-1", kMaker, 0x3340);
  m_sysfs.AddHidNode("3-1", "hidraw7");
  EXPECT_EQ(platform::HidNodePlace(m_sysfs.Sys(), "/dev/hidraw0"), "1-4.1");
  EXPECT_EQ(platform::HidNodePlace(m_sysfs.Sys(), "/dev/hidraw1"), "1-4.2");
  EXPECT_EQ(platform::HidNodePlace(m_sysfs.Sys(), "/dev/hidraw7"), "3-1");
  EXPECT_EQ(platform::HidNodePlace(m_sysfs.Sys(), "/dev/hidraw9"), "") << "not listed";
  EXPECT_EQ(platform::HidNodePlace(m_sysfs.Sys(), "/dev/.."), "");
  EXPECT_EQ(platform::HidNodePlace(m_sysfs.Sys(), ""), "");
}

}  // namespace
