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
// every folder on it the user's or root's, none that others may write (by
// its mode or its access list) and that is not sticky, and from the first
// folder that others may write on, every link too. Otherwise there is no
// data folder: nothing is read, followed or written there. The folders the
// program makes on the way, and every file it makes in it, are readable by
// the user alone. The walk hands on the folder open as it judged it; what
// lies in it is reached through that handle, never by its path again, and
// a file there is taken only when it is a plain file of the user's or
// root's that nobody else may write (platform/FolderHandle.h's TakenIn;
// ReachFile).

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "platform/FolderHandle.h"
#include "platform/OwnWay.h"

namespace platform {

// The user's home folder: $HOME when it is an absolute path, else the home
// folder of the user database; empty when neither names one.
std::filesystem::path HomeFolder();

// The "IMG" folder, open as the walk of its way judged it
// (platform/FolderHandle.h): every file of it is opened, made, renamed and
// removed through this handle. Empty when there is none, it does not exist
// (yet) or its way is not the user's. Does not create it.
FolderHandle GetDataFolder();

// The "IMG" folder, created (with its parents) when missing. Empty when
// there is none, its way is not the user's or it cannot be created.
FolderHandle EnsureDataFolder();

// The folder application updates are downloaded into, "Updates" in the data
// folder, created when missing; empty when it cannot be. A file the update
// server names lands here, never on a file the program keeps.
FolderHandle EnsureAppUpdateFolder();

// The data folder's path when its way is the user's, whether it exists or
// not (for a file handed on by its path: reached again through ReachFile);
// empty otherwise.
std::filesystem::path DataFolderPath();

// The folder the data folder would be (as GetDataFolder, whatever its
// way); empty when none is named.
std::filesystem::path NamedDataFolder();

// How the program reaches a file it is given by its path (ReachFile).
enum class FilePlace {
  kElsewhere,  // outside the data folder and its update folder: the user's
               // choice, taken by its path
  kData,       // in one of them, its way the user's: through *pAt
  kRefused,    // in one of them, and its way is not the user's (or cannot
               // be walked): not to be touched
  kOthers,     // (followed) in one of them, and something on its way or at
               // its name is another user's: not to be touched, as if no
               // file were there
};

// Where file lies. A file in the data folder or its update folder (however
// its path spells them) is reached through the walk of its way, judged once
// for this use: *pAt is the handle of the folder it lies in, as the walk
// opened it, and its name there. bFollow: a link at its name is followed by
// the walk (what is read), else the name itself is what is given
// (what is replaced).
FilePlace ReachFile(const std::filesystem::path& file, bool bFollow, FileAt* pAt);

// The walk of the way to the data folder as named (NamedDataFolder); with
// kOthers, the entry on it that is not the user's to take, and why.
OwnWay WalkDataFolder();

// Removes what the program's writers leave behind when they are killed in
// the middle of a write: their temporary files in the data folder and the
// update folder, and only those that are provably leftovers of the
// program's own (platform/FolderHandle.h's IsLeftover: names of its own
// making, as it makes its files, whose maker on this computer has ended, or
// unchanged for longer than any write takes). Only for the program that holds the data folder's lock
// (platform::InstanceLock), at its start: another one's files being written
// would go too (a program on another computer that shares the folder is
// not kept out by the lock: its files are young). Returns how many were
// removed. data: the data folder as the lock holds it (none: as its walk
// finds it now). clockAhead: tests, the file system's clock read that much
// later.
int RemoveLeftoverTemporaryFiles(const FolderHandle& data = {}, std::chrono::milliseconds clockAhead = {});

// Replaces the folder for this process (empty path: back to the default).
void SetDataFolderOverride(const std::filesystem::path& folder);
// The folder SetDataFolderOverride set; empty when none is.
std::filesystem::path DataFolderOverride();

}  // namespace platform
