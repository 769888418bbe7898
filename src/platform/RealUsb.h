#pragma once
// The real USB presence layer: the device list of libusb-1.0.

#include "platform/UsbPresence.h"

namespace platform {

// The process-wide libusb layer (its context is made on first use).
IUsbPresence* RealUsbPresence();

}  // namespace platform
