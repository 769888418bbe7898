/*
 * Serves one DFU engine to the whole process, built on first use over the shared USB devices; the
 * write switch acts on that same engine.
 */
#include "platform/RealDfu.h"

#include "platform/ChipDfuEngine.h"
#include "platform/RealUsb.h"

namespace platform {
namespace {

ChipDfuEngine& ProcessEngine() {
  static ChipDfuEngine engine(*RealUsbDevices());
  return engine;
}

}  // namespace

IDfuEngine* RealDfuEngine() { return &ProcessEngine(); }

void EnableRealDfuWrites(bool bEnabled) { ProcessEngine().SetWritesEnabled(bEnabled); }

bool RealDfuWritesEnabled() { return ProcessEngine().WritesEnabled(); }

}  // namespace platform
