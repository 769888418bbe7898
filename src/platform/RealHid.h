#pragma once
// The real HID layer: hidapi over the kernel's hidraw nodes.

#include "platform/HidBackend.h"

namespace platform {

// The process-wide hidapi layer (initialises hidapi on first use).
IHidBackend* RealHidBackend();

// How a failed open of path is reported: looks at why the node itself
// cannot be opened (missing, no permission, other).
HidOpenError ClassifyOpenFailure(const std::string& path);

}  // namespace platform
