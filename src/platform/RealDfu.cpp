#include "platform/RealDfu.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/UsbPresence.h"

namespace platform {
namespace {

const char* const kNotSupported = "the persistent store and DFU transfers are not supported on Linux yet";

DfuResult NotSupported() { return DfuResult(kDfuNotSupported, kNotSupported); }

class LinuxDfu final : public IDfuEngine {
 public:
  void Init() override {}
  void Deinit() override {}

  std::vector<std::string> EnumerateDevices() override {
    std::vector<std::string> names;
    List(names);
    return names;
  }

  // Names are already in the engine's form.
  std::string PathInternal(const std::string& strName) override {
    std::lock_guard lock(m_mutex);
    return std::find(m_listed.begin(), m_listed.end(), strName) != m_listed.end() ? strName : std::string();
  }

  std::unique_ptr<IBccmdTransport> NewTransport() override { return MakeRefusingTransport(NotSupported()); }

  int GetUSBDeviceNames(std::vector<std::string>& names) override {
    List(names);
    return int(names.size());
  }

  std::unique_ptr<IDfuSession> NewSession() override { return MakeRefusingSession(NotSupported()); }

  bool IsDFUFileValid(const std::string&) override { return false; }

  bool CanTransfer() override { return false; }

 private:
  // One name per present USB device: "usb#VID_vvvv&PID_pppp#i", i its place
  // in the USB layer's list.
  void List(std::vector<std::string>& names) {
    names.clear();
    std::vector<UsbDeviceIds> devices;
    if (Usb().ListDevices(devices)) {
      for (std::size_t i = 0; i < devices.size(); ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "usb#VID_%04X&PID_%04X#%zu", unsigned(devices[i].vendorId),
                      unsigned(devices[i].productId), i);
        names.emplace_back(name);
      }
    }
    std::lock_guard lock(m_mutex);
    m_listed = names;
  }

  std::mutex m_mutex;
  std::vector<std::string> m_listed;
};

}  // namespace

IDfuEngine* RealDfuEngine() {
  static LinuxDfu engine;
  return &engine;
}

}  // namespace platform
