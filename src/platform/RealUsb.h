#pragma once
// The real USB layers over libusb-1.0: the presence list the program counts
// devices with, and the direct access the chip's engine opens devices with.

#include <memory>

#include "platform/UsbDevices.h"
#include "platform/UsbPresence.h"

namespace platform {

// The process-wide libusb layers (their context is made on first use).
IUsbPresence* RealUsbPresence();
IUsbDevices* RealUsbDevices();

// A libusb layer with a context of its own, made on first use; for tests
// that put a USB system of their own in place before it starts.
std::unique_ptr<IUsbDevices> MakeLibusbDevices();

}  // namespace platform
