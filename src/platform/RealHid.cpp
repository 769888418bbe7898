#include "platform/RealHid.h"

#include <hidapi.h>

#include <cerrno>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SysfsUsb.h"

namespace platform {
namespace {

// After a failed transfer: a node that has disappeared means the device was
// unplugged (or restarted); anything else is a plain I/O error.
int FailureCode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? kHidIoError : kHidGone;
}

HidOpenError OpenErrorOf(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return HidOpenError::PermissionDenied;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return HidOpenError::NotFound;
    default:
      return HidOpenError::Failed;
  }
}

// Opens path for reading and writing and asks it for its report
// descriptor's size, as only a hidraw node answers. None when both work.
HidOpenError ProbeHidrawNode(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return OpenErrorOf(errno);
  int descriptorSize = 0;
  const bool hidraw = ::ioctl(fd, HIDIOCGRDESCSIZE, &descriptorSize) >= 0;
  ::close(fd);
  return hidraw ? HidOpenError::None : HidOpenError::Failed;
}

class HidapiDevice final : public IHidDevice {
 public:
  HidapiDevice(hid_device* dev, std::string path) : m_dev(dev), m_path(std::move(path)) {}
  ~HidapiDevice() override {
    if (m_controlFd >= 0) ::close(m_controlFd);
    hid_close(m_dev);
  }
  HidapiDevice(const HidapiDevice&) = delete;
  HidapiDevice& operator=(const HidapiDevice&) = delete;

  int Write(const uint8_t* data, size_t length) override {
    int n = hid_write(m_dev, data, length);
    return n >= 0 ? n : FailureCode(m_path);
  }

  int Read(uint8_t* data, size_t length, int timeoutMs) override {
    int n = hid_read_timeout(m_dev, data, length, timeoutMs < 0 ? -1 : timeoutMs);
    return n >= 0 ? n : FailureCode(m_path);
  }

  // hidapi writes output reports through the interrupt pipe when the
  // interface has one; the control pipe needs the hidraw ioctl on a node of
  // our own.
  bool SetOutputReport(const uint8_t* data, size_t length) override {
    if (m_controlFd < 0) m_controlFd = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC);
    if (m_controlFd < 0) return false;
    return ::ioctl(m_controlFd, HIDIOCSOUTPUT(length), data) >= 0;
  }

  int GetInputReport(uint8_t* data, size_t length) override {
    int n = hid_get_input_report(m_dev, data, length);
    return n >= 0 ? n : FailureCode(m_path);
  }

  std::string Path() const override { return m_path; }

 private:
  hid_device* m_dev;
  std::string m_path;
  int m_controlFd = -1;
};

class HidapiBackend final : public IHidBackend {
 public:
  HidapiBackend() { m_ready = hid_init() == 0; }
  ~HidapiBackend() override {
    if (m_ready) hid_exit();
  }

  std::vector<HidInterfaceInfo> Enumerate() override {
    std::vector<HidInterfaceInfo> list;
    if (!m_ready) return list;
    std::lock_guard lock(m_mutex);
    hid_device_info* all = hid_enumerate(0, 0);
    // A node listed once per collection is looked up once.
    std::map<std::string, std::string> places;
    for (hid_device_info* it = all; it != nullptr; it = it->next) {
      if (it->path == nullptr) continue;
      HidInterfaceInfo info;
      info.path = it->path;
      info.vendorId = it->vendor_id;
      info.productId = it->product_id;
      info.usagePage = it->usage_page;
      info.usage = it->usage;
      info.interfaceNumber = it->interface_number;
      const auto known = places.find(info.path);
      info.place = known != places.end() ? known->second : places[info.path] = HidNodePlace("/sys", info.path);
      list.push_back(std::move(info));
    }
    hid_free_enumeration(all);
    return list;
  }

  HidOpenResult Open(const std::string& path) override {
    HidOpenResult result;
    if (!m_ready) {
      result.error = HidOpenError::Failed;
      return result;
    }
    // hidapi is handed only nodes that answer as hidraw nodes: it does not
    // cope well with anything else, and the probe tells why a node does not
    // open.
    result.error = ProbeHidrawNode(path);
    if (result.error != HidOpenError::None) return result;
    hid_device* dev = nullptr;
    {
      std::lock_guard lock(m_mutex);
      dev = hid_open_path(path.c_str());
    }
    if (dev == nullptr) {
      result.error = ProbeHidrawNode(path);  // gone or changed meanwhile
      if (result.error == HidOpenError::None) result.error = HidOpenError::Failed;
      return result;
    }
    result.handle = std::make_shared<HidapiDevice>(dev, path);
    result.error = HidOpenError::None;
    return result;
  }

 private:
  bool m_ready = false;
  std::mutex m_mutex;  // hidapi keeps its error text in globals
};

}  // namespace

IHidBackend* RealHidBackend() {
  static HidapiBackend backend;
  return &backend;
}

}  // namespace platform
