#include "platform/HidBackend.h"

#include <chrono>
#include <thread>

#include "platform/Platform.h"

namespace platform {
namespace {

// What the program sees while no HID layer is installed: nothing present.
class NoHid final : public IHidBackend {
 public:
  std::vector<HidInterfaceInfo> Enumerate() override { return {}; }
  HidOpenResult Open(const std::string&) override { return {}; }
};

}  // namespace

void IHidDevice::Pause(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

IHidBackend& Hid() {
  static NoHid none;
  IHidBackend* layer = Current().hid;
  return layer != nullptr ? *layer : none;
}

}  // namespace platform
