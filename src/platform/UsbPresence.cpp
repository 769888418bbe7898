#include "platform/UsbPresence.h"

#include "platform/Platform.h"

namespace platform {
namespace {

// What the program sees while no USB layer is installed: an empty bus.
class NoUsb final : public IUsbPresence {
 public:
  bool ListDevices(std::vector<UsbDeviceIds>& devices) override {
    devices.clear();
    return true;
  }
};

}  // namespace

IUsbPresence& Usb() {
  static NoUsb none;
  IUsbPresence* layer = Current().usb;
  return layer != nullptr ? *layer : none;
}

}  // namespace platform
