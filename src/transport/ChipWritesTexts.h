#pragma once
// What the user is told when a change to a device through its Bluetooth
// chip's engine (a persistent-store write, a firmware transfer) is refused
// because the user has not enabled such changes on this system
// (platform::IDfuEngine::WritesEnabled).

#include <span>
#include <string>

#include "text/Language.h"

// The reason, after a failure heading or as a note of identification:
// "Writing to this device through its Bluetooth chip is not enabled".
std::string GetStrChipWritesNotEnabled(int nLanguage);

// The box: what is not enabled, why, and how to enable it: the line to add
// to the settings file strSettingsFile.
std::string GetStrChipWritesHowToEnable(const std::string& strSettingsFile, int nLanguage);

// The box's size in pixels.
constexpr int kChipWritesBoxWidth = 560;
constexpr int kChipWritesBoxHeight = 300;

// Every text row of this file, for the checks of the translations.
std::span<const TextRow* const> ChipWritesTextRows();
