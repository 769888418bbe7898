#pragma once
// The DFU engine on Linux: the chip's engine (platform/ChipDfuEngine.h) over
// the process's libusb layer.

#include "platform/DfuEngine.h"

namespace platform {

// The process-wide engine.
IDfuEngine* RealDfuEngine();

// The settings-file key that enables persistent-store writes and firmware
// transfers through the process-wide engine ("keyEnableChipWrites=1").
constexpr const char* kChipWritesSettingsKey = "keyEnableChipWrites";

// Persistent-store writes and firmware transfers through the process-wide
// engine: off until the settings file enables them.
void EnableRealDfuWrites(bool bEnabled);
bool RealDfuWritesEnabled();

}  // namespace platform
