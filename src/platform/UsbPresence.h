#pragma once
// Devices present on the PC's USB buses, by vendor and product id and, where
// the layer tells it, their place on the bus. Nothing is opened: the ids come
// from the device descriptors the system already holds. A device in
// firmware-management mode shows its own product id (the model code with bit
// 15 set for the maker's devices).
//
// The layer in use is platform::Current().usb; Usb() gives it, or an empty
// system while none is installed.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct UsbDeviceIds {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  // The bus number and the chain of hub ports that leads to the device
  // ("1-4.2", as platform::IUsbDevices names it): it stays the same while
  // the device restarts in another mode on the same port. Empty when the
  // layer does not tell (its initializer lets a list of the ids alone,
  // {vendor, product}, leave it out without a warning).
  std::string place{};
};

class IUsbPresence {
 public:
  virtual ~IUsbPresence() = default;

  // Fills devices with every present USB device, in the system's order.
  // Returns false (devices left empty) when the list cannot be obtained.
  virtual bool ListDevices(std::vector<UsbDeviceIds>& devices) = 0;
};

// The installed USB presence layer, or an empty system when none is installed.
IUsbPresence& Usb();

}  // namespace platform
