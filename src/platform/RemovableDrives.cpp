/*
 * Hands out the installed removable-drive layer, looked up afresh on each call, or an empty one so
 * that callers need no null check.
 */
#include "platform/RemovableDrives.h"

#include "platform/Platform.h"

namespace platform {
namespace {

class NoDrives final : public IRemovableDrives {
 public:
  std::vector<std::filesystem::path> ListRemovableDrives() override { return {}; }
};

}  // namespace

IRemovableDrives& Drives() {
  static NoDrives none;
  IRemovableDrives* layer = Current().drives;
  return layer != nullptr ? *layer : none;
}

}  // namespace platform
