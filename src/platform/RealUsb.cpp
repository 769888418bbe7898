#include "platform/RealUsb.h"

#include <libusb.h>

#include <mutex>

namespace platform {
namespace {

class LibusbPresence final : public IUsbPresence {
 public:
  ~LibusbPresence() override {
    if (m_context != nullptr) libusb_exit(m_context);
  }

  bool ListDevices(std::vector<UsbDeviceIds>& devices) override {
    devices.clear();
    std::lock_guard lock(m_mutex);
    // A failed start (no USB support yet) is tried again on the next call.
    if (m_context == nullptr && libusb_init(&m_context) != 0) {
      m_context = nullptr;
      return false;
    }
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(m_context, &list);
    if (count < 0) return false;
    for (ssize_t i = 0; i < count; ++i) {
      libusb_device_descriptor desc {};
      if (libusb_get_device_descriptor(list[i], &desc) != 0) continue;
      devices.push_back({desc.idVendor, desc.idProduct});
    }
    libusb_free_device_list(list, 1);
    return true;
  }

 private:
  std::mutex m_mutex;
  libusb_context* m_context = nullptr;
};

}  // namespace

IUsbPresence* RealUsbPresence() {
  static LibusbPresence presence;
  return &presence;
}

}  // namespace platform
