#pragma once
// The memory card of a camera: the first mounted removable drive whose root
// holds the camera's marker file (a name that may hold a '/').

#include <filesystem>

constexpr const char* kCameraCardMarker = "qeltra.bin";

// True when a removable drive's root holds marker as a file; that root goes
// to *pRoot unless it is null.
bool FindCardByMarker(const std::filesystem::path& marker, std::filesystem::path* pRoot);

// The card of camera model 0x3020 (marker kCameraCardMarker).
bool FindCameraCard(std::filesystem::path* pRoot);
