#pragma once
// The program's data folder ("IMG"): settings file, settings archives,
// downloaded packages and diagnostic reports live here, and application
// updates in a folder of their own inside it.
//
// Default: $XDG_DATA_HOME/OrvalisDeviceManager/IMG, or
// <home>/.local/share/OrvalisDeviceManager/IMG when XDG_DATA_HOME is unset or
// not absolute; the home folder is $HOME, or the user's entry in the user
// database when HOME is unset or not absolute. A user without a home folder has no data
// folder: the program then keeps no files (nothing falls back to the shared
// temporary folder, where another user could have made the folder first).
// Tests point it elsewhere with SetDataFolderOverride.
//
// The folder is taken only when its way is the user's (platform/OwnWay.h):
// every folder on it the user's or root's, none that others may write and
// that is not sticky, and from the first folder that others may write on,
// every link too. Otherwise there is no data folder:
// nothing is read, followed or written there. The folders the program
// makes on the way are readable by the user alone. A file in the data
// folder or its update folder is read only when its own way is the user's
// too, and, when a folder on that way may be written by others, the file
// is the user's or root's (OwnDataFile).

#include <sys/stat.h>

#include <filesystem>

#include "platform/OwnWay.h"

namespace platform {

// The user's home folder: $HOME when it is an absolute path, else the home
// folder of the user database; empty when neither names one.
std::filesystem::path HomeFolder();

// The "IMG" folder; empty when there is none or its way is not the user's.
// Does not create it.
std::filesystem::path GetDataFolder();

// The "IMG" folder, created (with its parents) when missing. Returns an empty
// path when there is none, its way is not the user's or it cannot be
// created.
std::filesystem::path EnsureDataFolder();

// The folder application updates are downloaded into, "Updates" in the data
// folder, created when missing; empty when it cannot be. A file the update
// server names lands here, never on a file the program keeps.
std::filesystem::path EnsureAppUpdateFolder();

// The folder the data folder would be (as GetDataFolder, whatever its
// way); empty when none is named.
std::filesystem::path NamedDataFolder();

// A data folder is named, and something on its way is another user's:
// the program keeps no files.
bool DataFolderOfOthers();

// The walk of the way to the data folder as named (NamedDataFolder); with
// kOthers, the entry on it that is not the user's to take, and why.
OwnWay WalkDataFolder();

// The file open with the inode state st, which the program opened at
// path, may be read: true for a file outside the data folder and its update
// folder, and for one in them whose way is the user's (as the top says).
bool OwnDataFile(const std::filesystem::path& file, const struct stat& st);

// Removes what the program's writers leave behind when they are killed in
// the middle of a write: their temporary files (platform/AtomicFile.h) in
// the data folder and the update folder. Only for the program that holds
// the data folder's lock (platform::InstanceLock), at its start: another
// one's files being written would go too. Returns how many were removed.
int RemoveLeftoverTemporaryFiles();

// Replaces the folder for this process (empty path: back to the default).
void SetDataFolderOverride(const std::filesystem::path& folder);

}  // namespace platform
