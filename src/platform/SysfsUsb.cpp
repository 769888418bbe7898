/*
 * Maps a HID node path to the USB device that holds it, by resolving the node's sysfs class link
 * and climbing the real folders. HidNodePlace runs the whole chain and returns the device's folder
 * name, or an empty string when a step fails.
 */
#include "platform/SysfsUsb.h"

#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

// A place as the kernel names a USB device: digits, a '-', then port
// numbers joined by '.'.
bool IsPlaceName(const std::string& name) {
  const std::size_t dash = name.find('-');
  // Rules out "31", "-1" and "3-" before the characters are checked.
  if (dash == 0 || dash == std::string::npos || dash + 1 == name.size()) return false;
  bool bDigitBefore = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c >= '0' && c <= '9') {
      bDigitBefore = true;
    } else if ((c == '-' && i == dash) || (c == '.' && i > dash)) {
      // Each separator needs a digit before it, so "3-1..4" fails at the second dot.
      if (!bDigitBefore) return false;
      bDigitBefore = false;
    } else {
      return false;
    }
  }
  return bDigitBefore;
}

}  // namespace

bool IsSysfsUsbDevice(const fs::path& folder) {
  std::error_code error;
  return folder.filename().string().find(':') == std::string::npos && fs::exists(folder / "idVendor", error);
}

// Climbs from the entry's parent and returns the nearest USB device, not the hubs above it. The
// sysfsRoot must be in the same resolved form as entry, since the two are compared as paths.
std::optional<fs::path> SysfsUsbDeviceHolding(const fs::path& entry, const fs::path& sysfsRoot) {
  for (fs::path folder = entry.parent_path(); !folder.empty() && folder != folder.root_path();
       folder = folder.parent_path()) {
    if (folder == sysfsRoot) break;
    if (IsSysfsUsbDevice(folder)) return folder;
  }
  return std::nullopt;
}

std::optional<fs::path> SysfsHidNodeEntry(const fs::path& sysfsRoot, const std::string& hidPath) {
  const std::string name = fs::path(hidPath).filename().string();
  // These names would resolve to a folder and not to a node's entry.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::error_code error;
  // Resolving the link matters: the parents of the unresolved path are only the class folders, not
  // the USB device.
  const fs::path entry = fs::canonical(sysfsRoot / "class" / "hidraw" / name, error);
  if (error) return std::nullopt;
  return entry;
}

std::string HidNodePlace(const fs::path& sysfsRoot, const std::string& hidPath) {
  const std::optional<fs::path> entry = SysfsHidNodeEntry(sysfsRoot, hidPath);
  if (!entry) return {};
  std::error_code rootError;
  const fs::path root = fs::weakly_canonical(sysfsRoot, rootError);
  const std::optional<fs::path> device = SysfsUsbDeviceHolding(*entry, root);
  if (!device) return {};
  const std::string place = device->filename().string();
  // A device directly behind no port, such as the root hub "usb1", has no place and gives an empty
  // string.
  return IsPlaceName(place) ? place : std::string();
}

}  // namespace platform
