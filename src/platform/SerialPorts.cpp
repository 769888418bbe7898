/*
 * Finds the serial port of a converter built into a device, starting from the device's HID node
 * paths. DeviceHub follows each path through sysfs to its USB device and requires a common parent
 * hub. FindConverterOf then looks for a single converter among that hub's children, and
 * TerminalsOf supplies the terminal name that is joined to the device-node folder. Doubt at any
 * stage ends in a result without a port, not in a guess.
 */
#include "platform/SerialPorts.h"

#include <fstream>
#include <optional>
#include <system_error>

#include "platform/Platform.h"
#include "platform/SysfsUsb.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class NoSerialPorts final : public ISerialPorts {
 public:
  SerialConverter FindConverterOf(const std::vector<std::string>&) override { return {}; }
};

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// Root hubs are the PC's own: "usb1", "usb2", ...
bool IsRootHub(const fs::path& device) { return device.filename().string().rfind("usb", 0) == 0; }

// Takes one to four hex digits, building the value from the left: "0403" goes 0, 4, 64, 1027,
// which is 0x0403. A missing file, a longer word or another character gives nullopt.
std::optional<unsigned> ReadHexId(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text) || text.empty() || text.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * 16 + unsigned(digit);
  }
  return value;
}

// The terminals a USB device offers: a usb-serial driver puts ttyUSB<n>
// beside each interface it drives, a modem driver a "tty" folder holding
// its ttyACM<n>.
std::vector<std::string> TerminalsOf(const fs::path& device) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& function : fs::directory_iterator(device, error)) {
    const std::string functionName = function.path().filename().string();
    // Interface folders carry a colon, as in "3-1.3:1.0"; this passes over attribute files and
    // child devices.
    if (functionName.find(':') == std::string::npos || !IsFolder(function.path())) continue;
    std::error_code inner;
    for (const fs::directory_entry& e : fs::directory_iterator(function.path(), inner)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("ttyUSB", 0) == 0) names.push_back(name);
      if (name == "tty") {
        std::error_code ttyError;
        for (const fs::directory_entry& t : fs::directory_iterator(e.path(), ttyError)) {
          names.push_back(t.path().filename().string());
        }
      }
    }
  }
  return names;
}

class LinuxSerialPorts final : public ISerialPorts {
 public:
  LinuxSerialPorts(fs::path sysfsRoot, fs::path devRoot)
      : m_sysfsRoot(std::move(sysfsRoot)), m_devRoot(std::move(devRoot)) {}

  SerialConverter FindConverterOf(const std::vector<std::string>& hidPaths) override {
    SerialConverter none;
    std::optional<fs::path> hub = DeviceHub(hidPaths);
    if (!hub) return none;

    std::optional<fs::path> converter;
    std::error_code error;
    for (const fs::directory_entry& child : fs::directory_iterator(*hub, error)) {
      // The hub's own interface folders lie beside its child devices and are skipped here.
      if (!IsSysfsUsbDevice(child.path())) continue;
      // An id that could not be read is an empty optional, which equals no number, so that child
      // is skipped too.
      if (ReadHexId(child.path() / "idVendor") != kSerialConverterVendorId) continue;
      if (converter) return none;  // two of them: neither is known to be the device's
      converter = child.path();
    }
    if (!converter) return none;

    SerialConverter found;
    // The converter is known from here on, so the failures below mean a missing port and not a
    // missing converter.
    found.result = ConverterLookup::kNoPort;
    const std::vector<std::string> terminals = TerminalsOf(*converter);
    // With no terminal there is nothing to open, and with several nothing tells which one is
    // meant.
    if (terminals.size() != 1) return found;
    const fs::path port = m_devRoot / terminals.front();
    std::error_code portError;
    // Sysfs can name a terminal whose node is not in the device folder.
    if (!fs::exists(port, portError)) return found;
    found.result = ConverterLookup::kFound;
    found.port = port.string();
    return found;
  }

 private:
  // The hub inside the device: the parent of the USB devices of every one of
  // its interfaces, the same for all, and not a root hub of the PC.
  std::optional<fs::path> DeviceHub(const std::vector<std::string>& hidPaths) const {
    std::error_code rootError;
    // The entries are canonical paths, so the root must be resolved as well or the upward search
    // would not recognise it.
    const fs::path root = fs::weakly_canonical(m_sysfsRoot, rootError);
    std::optional<fs::path> hub;
    for (const std::string& hidPath : hidPaths) {
      const std::optional<fs::path> entry = SysfsHidNodeEntry(m_sysfsRoot, hidPath);
      // One path that cannot be followed rejects the whole device; an empty hidPaths also ends
      // without a hub.
      if (!entry) return std::nullopt;
      const std::optional<fs::path> device = SysfsUsbDeviceHolding(*entry, root);
      if (!device) return std::nullopt;
      const fs::path parent = device->parent_path();
      if (!IsSysfsUsbDevice(parent) || IsRootHub(parent)) return std::nullopt;
      // HID devices 3-1.1 and 3-1.2 agree on hub 3-1, where a converter 3-1.3 would be found. One
      // at 3-2.1 would break the agreement.
      if (hub && *hub != parent) return std::nullopt;
      hub = parent;
    }
    return hub;
  }

  fs::path m_sysfsRoot;
  fs::path m_devRoot;
};

}  // namespace

ISerialPorts& SerialPorts() {
  static NoSerialPorts none;
  ISerialPorts* layer = Current().serial;
  return layer != nullptr ? *layer : none;
}

ISerialPorts* RealSerialPorts() {
  static const std::unique_ptr<ISerialPorts> ports = MakeLinuxSerialPorts("/sys", "/dev");
  return ports.get();
}

std::unique_ptr<ISerialPorts> MakeLinuxSerialPorts(fs::path sysfsRoot, fs::path devRoot) {
  return std::make_unique<LinuxSerialPorts>(std::move(sysfsRoot), std::move(devRoot));
}

}  // namespace platform
