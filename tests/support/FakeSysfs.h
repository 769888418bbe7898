#pragma once
// A small sysfs tree and device-node folder for tests of what the program
// reads from sysfs: USB devices at their bus positions, the hidraw nodes of
// their HID interfaces and the terminals of their serial converters, laid
// out (folders and links) as Linux lays them out.
//
//   FakeSysfs sysfs(folder);
//   sysfs.AddUsbDevice("1-2", 0x05E3, 0x0608);       // the hub inside the headset
//   sysfs.AddUsbDevice("1-2.1", 0x2F7B, 0x5345);
//   sysfs.AddHidNode("1-2.1", "hidraw0");
//   sysfs.AddUsbDevice("1-2.3", 0x0403, 0x6001);
//   sysfs.AddTerminal("1-2.3", "ttyUSB0", "/dev/pts/7");
//   auto ports = platform::MakeLinuxSerialPorts(sysfs.Sys(), sysfs.Dev());

#include <filesystem>
#include <string>

namespace testsupport {

class FakeSysfs {
 public:
  // The tree goes under folder/sys, the nodes under folder/dev.
  explicit FakeSysfs(const std::filesystem::path& folder);

  const std::filesystem::path& Sys() const { return m_sys; }
  const std::filesystem::path& Dev() const { return m_dev; }

  // A USB device at bus position name ("1-2", "1-2.3": bus 1, port 2, port 3
  // of the hub at 1-2) with its ids. The device above it (a hub, or the
  // bus's root hub "usb1") must have been added, except a root hub, which is
  // made as needed.
  void AddUsbDevice(const std::string& name, unsigned vendorId, unsigned productId);
  // The hidraw node of the device's first interface, listed in class/hidraw.
  void AddHidNode(const std::string& device, const std::string& node);
  // A terminal of a usb-serial driver on the device's first interface; its
  // node in Dev() links to nodeTarget (a plain file when empty), or is
  // missing when bNode is false.
  void AddTerminal(const std::string& device, const std::string& tty, const std::string& nodeTarget = {},
                   bool bNode = true);

  // The folder of a USB device.
  std::filesystem::path DeviceFolder(const std::string& name) const;

 private:
  std::filesystem::path m_sys;
  std::filesystem::path m_dev;
};

}  // namespace testsupport
