#pragma once
// The real HID layer: hidapi over the kernel's hidraw nodes.

#include "platform/HidBackend.h"

namespace platform {

// The process-wide hidapi layer (initialises hidapi on first use).
IHidBackend* RealHidBackend();

}  // namespace platform
