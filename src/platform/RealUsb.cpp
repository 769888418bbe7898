/*
 * Lists the USB devices that are present and opens one by its place, through a libusb context made
 * by the first call that needs it. ListDevices, ListIds and Open all go through Walk, which holds
 * libusb's device list for one pass and hands each device to a lambda. An open device is wrapped
 * in a LibusbHandle that owns the libusb handle and remembers its claimed interfaces. Handles use
 * the context of the LibusbDevices that opened them, so they must be destroyed before it.
 */
#include "platform/RealUsb.h"

#include <libusb.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <set>

namespace platform {
namespace {

UsbError FromLibusb(int code) {
  switch (code) {
    case LIBUSB_SUCCESS: return UsbError::kNone;
    case LIBUSB_ERROR_NO_DEVICE: return UsbError::kNoDevice;
    case LIBUSB_ERROR_ACCESS: return UsbError::kAccess;
    case LIBUSB_ERROR_BUSY: return UsbError::kBusy;
    case LIBUSB_ERROR_PIPE: return UsbError::kStall;
    case LIBUSB_ERROR_TIMEOUT: return UsbError::kTimeout;
    case LIBUSB_ERROR_NOT_FOUND: return UsbError::kNotFound;
    case LIBUSB_ERROR_OVERFLOW: return UsbError::kOverflow;
    // Codes without a case of their own, including ones a later libusb may add, count as a general
    // transfer failure.
    default: return UsbError::kIo;
  }
}

// libusb takes 0 as "no time-out": every wait here has one.
unsigned Bounded(unsigned timeoutMs) { return std::max(1u, timeoutMs); }

// Joins the bus number and the port path: bus 3, ports 1 and 4 give "3-1.4". A device without
// ports, such as a root hub, or a failed port query (n negative) leaves the bus number alone, "3".
std::string PlaceOf(libusb_device* device) {
  std::string place = std::to_string(libusb_get_bus_number(device));
  std::uint8_t ports[8];
  const int n = libusb_get_port_numbers(device, ports, int(sizeof ports));
  for (int i = 0; i < n; ++i) {
    place += i == 0 ? '-' : '.';
    place += std::to_string(ports[i]);
  }
  return place;
}

void ReadInterfaces(libusb_device* device, UsbDeviceInfo& info) {
  libusb_config_descriptor* config = nullptr;
  // An unconfigured device has no active descriptor. It stays in the list with no interfaces, and
  // there is nothing to free yet.
  if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS || config == nullptr) return;
  for (int i = 0; i < config->bNumInterfaces; ++i) {
    const libusb_interface& interface = config->interface[i];
    // Each alternate setting becomes an entry, so an interface with two settings appears twice
    // under the same number.
    for (int a = 0; a < interface.num_altsetting; ++a) {
      const libusb_interface_descriptor& d = interface.altsetting[a];
      UsbInterfaceInfo entry;
      entry.number = d.bInterfaceNumber;
      entry.alternate = d.bAlternateSetting;
      entry.interfaceClass = d.bInterfaceClass;
      entry.subClass = d.bInterfaceSubClass;
      entry.protocol = d.bInterfaceProtocol;
      for (int e = 0; e < d.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& ep = d.endpoint[e];
        entry.endpoints.push_back({ep.bEndpointAddress, ep.bmAttributes, ep.wMaxPacketSize});
      }
      // Copied, because d.extra points into the descriptor that is freed at the end.
      if (d.extra != nullptr && d.extra_length > 0) entry.extra.assign(d.extra, d.extra + d.extra_length);
      info.interfaces.push_back(std::move(entry));
    }
  }
  libusb_free_config_descriptor(config);
}

class LibusbHandle final : public IUsbDeviceHandle {
 public:
  explicit LibusbHandle(libusb_device_handle* handle) : m_handle(handle) {
    // Interfaces a kernel driver holds are handed back when released.
    libusb_set_auto_detach_kernel_driver(m_handle, 1);
  }
  ~LibusbHandle() override {
    // Interfaces must be released while the handle is still open, so this comes before
    // libusb_close.
    for (std::uint8_t n : m_claimed) libusb_release_interface(m_handle, n);
    libusb_close(m_handle);
  }

  UsbError ClaimInterface(std::uint8_t nInterface) override {
    const UsbError error = FromLibusb(libusb_claim_interface(m_handle, nInterface));
    // Only successful claims are recorded; claiming the same interface again leaves a single
    // entry.
    if (error == UsbError::kNone) m_claimed.insert(nInterface);
    return error;
  }

  void ReleaseInterface(std::uint8_t nInterface) override {
    // An interface that was not claimed here, or was already released, is ignored.
    if (m_claimed.erase(nInterface) != 0) libusb_release_interface(m_handle, nInterface);
  }

  UsbError ControlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                           std::span<std::uint8_t> data, unsigned timeoutMs, std::size_t* pTransferred) override {
    if (pTransferred != nullptr) *pTransferred = 0;
    // The length field of a control request has 16 bits. Without this check the cast below would
    // turn 0x10000 bytes into a request for 0.
    if (data.size() > 0xFFFF) return UsbError::kOverflow;
    const int n = libusb_control_transfer(m_handle, requestType, request, value, index, data.data(),
                                          std::uint16_t(data.size()), Bounded(timeoutMs));
    // A negative result is an error code; otherwise it is the byte count, which may be less than
    // data.size().
    if (n < 0) return FromLibusb(n);
    if (pTransferred != nullptr) *pTransferred = std::size_t(n);
    return UsbError::kNone;
  }

  UsbError InterruptRead(std::uint8_t endpoint, std::span<std::uint8_t> data, unsigned timeoutMs,
                         std::size_t* pTransferred) override {
    if (pTransferred != nullptr) *pTransferred = 0;
    if (data.size() > std::size_t(INT_MAX)) return UsbError::kOverflow;
    int transferred = 0;
    // Bit 7 marks an IN endpoint, so 0x01 and 0x81 both read from 0x81.
    const int code = libusb_interrupt_transfer(m_handle, std::uint8_t(endpoint | 0x80), data.data(),
                                               int(data.size()), &transferred, Bounded(timeoutMs));
    // Set before the error is looked at: a transfer that times out may still have delivered some
    // bytes.
    if (pTransferred != nullptr) *pTransferred = std::size_t(std::max(transferred, 0));
    return FromLibusb(code);
  }

  UsbError Reset() override {
    const int code = libusb_reset_device(m_handle);
    // The device came back as another one: this handle has lost it.
    if (code == LIBUSB_ERROR_NOT_FOUND) {
      // Forgetting the claims keeps the destructor and ReleaseInterface from releasing interfaces
      // on a lost device; only the close remains to be done.
      m_claimed.clear();
      return UsbError::kNoDevice;
    }
    return FromLibusb(code);
  }

 private:
  libusb_device_handle* m_handle;
  std::set<std::uint8_t> m_claimed;
};

class LibusbDevices final : public IUsbDevices {
 public:
  ~LibusbDevices() override {
    if (m_context != nullptr) libusb_exit(m_context);
  }

  bool ListDevices(std::vector<UsbDeviceInfo>& devices) override {
    devices.clear();
    // Returning false from the lambda visits every device. A true result with an empty vector
    // means nothing was found, while false means the list could not be read.
    return Walk([&](libusb_device* device, const libusb_device_descriptor& desc) {
      UsbDeviceInfo info;
      info.place = PlaceOf(device);
      info.vendorId = desc.idVendor;
      info.productId = desc.idProduct;
      info.bcdDevice = desc.bcdDevice;
      ReadInterfaces(device, info);
      devices.push_back(std::move(info));
      return false;
    });
  }

  // The ids and places alone, without the configuration.
  bool ListIds(std::vector<UsbDeviceIds>& devices) {
    devices.clear();
    return Walk([&](libusb_device* device, const libusb_device_descriptor& desc) {
      devices.push_back({desc.idVendor, desc.idProduct, PlaceOf(device)});
      return false;
    });
  }

  std::unique_ptr<IUsbDeviceHandle> Open(const std::string& place, UsbError* pError) override {
    // Stays kNotFound when no device matches place; a match overwrites it with the result of the
    // open.
    UsbError error = UsbError::kNotFound;
    std::unique_ptr<IUsbDeviceHandle> opened;
    const bool listed = Walk([&](libusb_device* device, const libusb_device_descriptor&) {
      if (PlaceOf(device) != place) return false;
      libusb_device_handle* handle = nullptr;
      error = FromLibusb(libusb_open(device, &handle));
      if (error == UsbError::kNone) opened = std::make_unique<LibusbHandle>(handle);
      // Ends the walk at the match even when the open failed, so that error is what the caller
      // gets.
      return true;
    });
    // Without a list nothing is known about the place, so this is reported as an I/O failure and
    // not as a missing device.
    if (!listed) error = UsbError::kIo;
    if (pError != nullptr) *pError = error;
    return opened;
  }

 private:
  // Calls visit for each present device until it returns true; false when
  // the list cannot be obtained.
  template <typename Visit>
  bool Walk(Visit visit) {
    libusb_context* context = Context();
    if (context == nullptr) return false;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    if (count < 0) return false;
    for (ssize_t i = 0; i < count; ++i) {
      libusb_device_descriptor desc{};
      // One unreadable device is skipped and does not fail the whole walk.
      if (libusb_get_device_descriptor(list[i], &desc) != LIBUSB_SUCCESS) continue;
      if (visit(list[i], desc)) break;
    }
    // The 1 also drops the list's reference to each device, so visitors must not keep the raw
    // pointer. A device opened during the walk stays valid because its handle holds a reference of
    // its own.
    libusb_free_device_list(list, 1);
    return true;
  }

  libusb_context* Context() {
    // Guards only the creation of the context, so two first calls cannot both start libusb. The
    // walks themselves run outside the lock.
    std::lock_guard lock(m_mutex);
    // A failed start (no USB support yet) is tried again on the next call.
    if (m_context == nullptr && libusb_init(&m_context) != LIBUSB_SUCCESS) m_context = nullptr;
    return m_context;
  }

  std::mutex m_mutex;
  libusb_context* m_context = nullptr;
};

// Both process-wide layers share this object, and with it one libusb context.
LibusbDevices& ProcessDevices() {
  static LibusbDevices devices;
  return devices;
}

class LibusbPresence final : public IUsbPresence {
 public:
  bool ListDevices(std::vector<UsbDeviceIds>& devices) override { return ProcessDevices().ListIds(devices); }
};

}  // namespace

IUsbPresence* RealUsbPresence() {
  static LibusbPresence presence;
  return &presence;
}

IUsbDevices* RealUsbDevices() { return &ProcessDevices(); }

std::unique_ptr<IUsbDevices> MakeLibusbDevices() { return std::make_unique<LibusbDevices>(); }

}  // namespace platform
