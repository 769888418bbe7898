/*
 * Builds a tree of real folders, small text files and links on disk, so that code which reads
 * sysfs can run against it. A bus position is turned into a nested path by cutting its name back
 * one step at a time to the root hub, and the adders all start from that path. The constructor
 * makes the fixed folders first, as later links and nodes are placed in them.
 */
#include "support/FakeSysfs.h"

#include <cstdio>
#include <fstream>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// The mask keeps the text at four lower-case digits: 0x05E3 gives "05e3", and 0x12345 gives
// "2345".
std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value & 0xFFFF);
  return text;
}

void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::trunc);
  out << text << "\n";
}

// "1-2.3" hangs off "1-2", "1-2" off the root hub "usb1".
std::string ParentOf(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) return name.substr(0, dot);
  return "usb" + name.substr(0, name.find('-'));
}

}  // namespace

FakeSysfs::FakeSysfs(const fs::path& folder) : m_sys(folder / "sys"), m_dev(folder / "dev") {
  fs::create_directories(m_sys / "devices" / "pci0000:00" / "0000:00:14.0");
  fs::create_directories(m_sys / "class" / "hidraw");
  fs::create_directories(m_dev);
}

fs::path FakeSysfs::DeviceFolder(const std::string& name) const {
  // The recursion ends at a root hub, so "1-2.3" becomes usb1/1-2/1-2.3 below the controller's
  // folder.
  if (name.rfind("usb", 0) == 0) return m_sys / "devices" / "pci0000:00" / "0000:00:14.0" / name;
  return DeviceFolder(ParentOf(name)) / name;
}

void FakeSysfs::AddUsbDevice(const std::string& name, unsigned vendorId, unsigned productId) {
  const std::string parent = ParentOf(name);
  // The idVendor file marks a root hub as made, so a second device on the same bus leaves it
  // alone.
  if (parent.rfind("usb", 0) == 0 && !fs::exists(DeviceFolder(parent) / "idVendor")) {
    fs::create_directories(DeviceFolder(parent));
    WriteText(DeviceFolder(parent) / "idVendor", "1d6b");
    WriteText(DeviceFolder(parent) / "idProduct", "0002");
  }
  const fs::path folder = DeviceFolder(name);
  fs::create_directories(folder / (name + ":1.0"));
  WriteText(folder / "idVendor", Hex4(vendorId));
  WriteText(folder / "idProduct", Hex4(productId));
}

void FakeSysfs::AddHidNode(const std::string& device, const std::string& node) {
  const fs::path function = DeviceFolder(device) / (device + ":1.0");
  const fs::path hid = function / ("0003:" + Hex4(0x2F7B) + ":" + Hex4(0) + "." + node);
  fs::create_directories(hid / "hidraw" / node);
  // The target is stored as it stands, so the constructor's folder must be absolute for the link
  // to resolve. An existing link of that name makes this call throw.
  fs::create_directory_symlink(hid / "hidraw" / node, m_sys / "class" / "hidraw" / node);
}

void FakeSysfs::AddTerminal(const std::string& device, const std::string& tty, const std::string& nodeTarget,
                            bool bNode) {
  fs::create_directories(DeviceFolder(device) / (device + ":1.0") / tty);
  if (!bNode) return;
  if (nodeTarget.empty()) {
    WriteText(m_dev / tty, "");
  } else {
    fs::create_symlink(nodeTarget, m_dev / tty);
  }
}

}  // namespace testsupport
