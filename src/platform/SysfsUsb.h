#pragma once
// USB devices as sysfs lays them out: a device's folder is named by its
// place on the bus ("1-4.2": bus 1, port 2 of the hub at port 4) and holds
// its descriptor's ids; its interfaces' folders have a ':' in their names
// ("1-4.2:1.0"), and a hidraw node is listed in class/hidraw with a link
// into the interface that carries it.

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Whether a sysfs folder is a USB device's (not one of its interfaces').
bool IsSysfsUsbDevice(const std::filesystem::path& folder);

// The USB device that holds a sysfs entry: the nearest folder upwards that
// is one, below sysfsRoot (canonical).
std::optional<std::filesystem::path> SysfsUsbDeviceHolding(const std::filesystem::path& entry,
                                                           const std::filesystem::path& sysfsRoot);

// The sysfs entry (canonical) of the hidraw node at hidPath ("/dev/hidraw3":
// <sysfsRoot>/class/hidraw/hidraw3, its links followed); none where there is
// no such entry.
std::optional<std::filesystem::path> SysfsHidNodeEntry(const std::filesystem::path& sysfsRoot,
                                                       const std::string& hidPath);

// The place on the bus of the USB device that holds the hidraw node at
// hidPath ("1-4.2"), read from the sysfs tree at sysfsRoot; "" where it does
// not tell (no such node, a node not on USB, a name that is no place).
std::string HidNodePlace(const std::filesystem::path& sysfsRoot, const std::string& hidPath);

}  // namespace platform
