#pragma once
// Reaching the device an update works on over HID: opening its interfaces by
// the target model's product id, asking its firmware version, and deciding
// whether it has come back after its restart with the firmware it was given.

#include <optional>

#include "firmware/UpdateOffer.h"
#include "platform/HidHandle.h"

// Opens the interfaces of the target model (the maker's vendor id, the
// model's product id, the vendor-defined collection) into first and, when the
// device has a second one, second; handles already there are released
// first. True when the first interface is open.
bool OpenUpdateInterfaces(int nTarget, HidHandle& first, HidHandle& second);

// The firmware version the device reports (HIDCMD_GET_VERSION, reply bytes 3
// to 6: major, minor, secondary type, secondary number); nullopt when it does
// not answer. A model of the control-report transfer (nTarget) is asked in a
// control report (its firmware's version, payload bytes 0 to 3).
std::optional<FirmwareVersion> QueryHidFirmwareVersion(const HidHandle& device, int nTarget = 0);

// Whether a version the device reports is the one expected after an update:
// the same major and minor, and the same secondary number when the expected
// version names one.
bool MatchesExpectedVersion(const FirmwareVersion& expected, const FirmwareVersion& reported);

enum class DeviceBack {
  kNotYet,        // not on USB (or its interface does not open) yet
  kPresent,       // there, but not yet as it must be to be judged: it does not answer, or the
                  // camera's card has not shown up
  kBack,          // back (answering with the expected version, or any, when none is expected)
  kOtherVersion,  // answers with another firmware than the one sent
  kOtherDevice,   // not back, and another device of the maker is on USB in its place
};

// Whether the HID interface of a model of the maker other than nTarget is
// present (the interfaces of the model's own second functions and auxiliary
// chips are its own).
bool IsOtherHidModelPresent(int nTarget);

// Model 0x5060: whether the Bluetooth address of the first known device the
// DFU engine lists lies in the partner batch (0x3323F1 to 0x333584 in its
// low three bytes); nullopt when no such device could be connected and read.
std::optional<bool> ReadPartnerAddressFlag();

// Judges a device after its restart: bOpened whether its interface opened,
// reported the version it reported (nullopt: it did not answer).
DeviceBack JudgeReturnedDevice(bool bOpened, const std::optional<FirmwareVersion>& reported,
                               const std::optional<FirmwareVersion>& expected);
