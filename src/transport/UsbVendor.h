#pragma once
// The maker's USB vendor id: every device the program manages carries it,
// on HID and in firmware-management mode alike.
//
// The default is a value of our own choosing, 0x2F7B, kept in this one
// constant. A site whose devices report another id sets it at start-up
// (the main window reads it from the settings file and calls
// SetMakerUsbVendorId); the device searches, the USB presence count and the
// device rules then use that id.

#include <cstdint>

constexpr uint16_t kDefaultMakerUsbVendorId = 0x2F7B;

// The vendor id in use (kDefaultMakerUsbVendorId until set). Safe from any
// thread.
uint16_t GetMakerUsbVendorId();

// Replaces the vendor id for the rest of the run. 0 restores the default.
void SetMakerUsbVendorId(uint16_t vendorId);
