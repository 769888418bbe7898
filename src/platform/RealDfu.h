#pragma once
// The DFU engine on Linux: the chip's engine (platform/ChipDfuEngine.h) over
// the process's libusb layer.

#include "platform/DfuEngine.h"

namespace platform {

// The process-wide engine.
IDfuEngine* RealDfuEngine();

// Persistent-store writes and firmware transfers through the process-wide
// engine: off until the settings file enables them (keyEnableChipWrites).
void EnableRealDfuWrites(bool bEnabled);
bool RealDfuWritesEnabled();

}  // namespace platform
