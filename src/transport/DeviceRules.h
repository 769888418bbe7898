#pragma once
// Access to the devices for an ordinary user: the udev rules file made from
// the known product ids, and the message shown when a known device is
// present but may not be opened.
//
// The rules tag every HID interface of KnownHidProductIds and every USB
// device of KnownUsbProductIds (normal and firmware-management mode) and
// KnownSwitchedUsbProductIds of the maker's vendor id with "uaccess", so
// that the user at the seat may open them. No mode is set: nobody else
// gains access.

#include <cstdint>
#include <span>
#include <string>

#include "text/Language.h"

constexpr const char* kDeviceRulesFileName = "70-orvalis-device-manager.rules";

// Where the install step puts the rules file.
std::string GetDeviceRulesPath();

// The rules file for vendorId.
std::string BuildDeviceRules(uint16_t vendorId);

// "The device was found but cannot be opened: permission denied. ..." in
// the UI language nLanguage, naming the rules file to install.
std::string GetStrHidAccessDenied(int nLanguage);

// Every text row of this file, for the checks of the translations.
std::span<const TextRow* const> DeviceRulesTextRows();
