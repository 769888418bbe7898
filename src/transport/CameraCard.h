#pragma once
// The memory card of camera model 0x3020: the first mounted removable drive
// whose root holds the marker file.

#include <filesystem>

constexpr const char* kCameraCardMarker = "qeltra.bin";

// True when a removable drive's root holds the marker file; that root goes to
// *pRoot unless it is null.
bool FindCameraCard(std::filesystem::path* pRoot);
