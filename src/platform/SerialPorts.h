#pragma once
// The serial converter built into a device: a USB serial converter (FTDI,
// vendor id 0x0403) that sits in the same device as the device's own HID
// interfaces, behind the device's internal USB hub, and its serial port.
//
// A converter is taken only when it belongs to the device: it hangs off the
// same hub as every one of the device's HID interfaces, and that hub is not
// one of the PC's own (a root hub). A converter elsewhere on the PC - a
// programmer, another device's cable - is never chosen, and neither is one
// among several that would all qualify.
//
// The layer in use is platform::Current().serial; SerialPorts() gives it, or
// a system without converters while none is installed.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

constexpr unsigned kSerialConverterVendorId = 0x0403;

enum class ConverterLookup {
  kFound,        // port holds the converter's serial port
  kNoConverter,  // the device has no converter of its own (or it cannot be told apart)
  kNoPort,       // the converter is there, but it offers no serial port
};

struct SerialConverter {
  ConverterLookup result = ConverterLookup::kNoConverter;
  std::string port;  // the terminal's device path, e.g. /dev/ttyUSB0
};

class ISerialPorts {
 public:
  virtual ~ISerialPorts() = default;

  // The converter of the device whose HID interfaces were opened from the
  // node paths hidPaths (e.g. /dev/hidraw3).
  virtual SerialConverter FindConverterOf(const std::vector<std::string>& hidPaths) = 0;
};

// The installed layer, or one without converters.
ISerialPorts& SerialPorts();

// The real layer over sysfs (/sys) and the device nodes (/dev). The
// process-wide instance.
ISerialPorts* RealSerialPorts();

// The same over another sysfs tree and device-node folder: an interface node
// <name> is looked up as <sysfsRoot>/class/hidraw/<name>, a serial port
// <tty> of the converter is <devRoot>/<tty>.
std::unique_ptr<ISerialPorts> MakeLinuxSerialPorts(std::filesystem::path sysfsRoot, std::filesystem::path devRoot);

}  // namespace platform
