#pragma once
// The program's data folder ("IMG"): settings file, settings archives,
// downloaded packages and diagnostic reports live here.
//
// Default: $XDG_DATA_HOME/OrvalisDeviceManager/IMG, or
// ~/.local/share/OrvalisDeviceManager/IMG when XDG_DATA_HOME is unset or not
// absolute. Tests point it elsewhere with SetDataFolderOverride.

#include <filesystem>

namespace platform {

// The "IMG" folder. Does not create it.
std::filesystem::path GetDataFolder();

// The "IMG" folder, created (with its parents) when missing. Returns an empty
// path when it cannot be created.
std::filesystem::path EnsureDataFolder();

// Replaces the folder for this process (empty path: back to the default).
void SetDataFolderOverride(const std::filesystem::path& folder);

}  // namespace platform
