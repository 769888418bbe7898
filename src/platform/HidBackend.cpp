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

long long IHidDevice::ClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

IHidBackend& Hid() {
  static NoHid none;
  IHidBackend* layer = Current().hid;
  return layer != nullptr ? *layer : none;
}

}  // namespace platform
