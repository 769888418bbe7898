#pragma once
// Asking the device an update works on over HID for its firmware version.
// (Finding the unit itself is the unit finder's; whether it has come back
// after its restart is the device wait's: DeviceWait.h.)

#include <optional>

#include "firmware/UpdateOffer.h"
#include "platform/HidHandle.h"
#include "transport/UnitIdentity.h"

// The firmware version the device reports (HIDCMD_GET_VERSION, reply bytes 3
// to 6: major, minor, secondary type, secondary number); nullopt when it does
// not answer. A model of the control-report transfer (nTarget) is asked in a
// control report (its firmware's version, payload bytes 0 to 3).
std::optional<FirmwareVersion> QueryHidFirmwareVersion(const HidHandle& device, int nTarget = 0);

// Model 0x5060: whether the Bluetooth address of the recognised unit (found
// among the DFU engine's devices by the address it tells: ConnectUnitChip)
// lies in the partner batch (0x3323F1 to 0x333584 in its low three bytes);
// nullopt when the unit could not be found, connected and read.
std::optional<bool> ReadPartnerAddressFlag(const UnitIdentity& unit);
