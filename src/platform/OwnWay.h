#pragma once
// Whether what lies at a path is the user's to take: the data folder and
// every file the program reads, follows or writes there.
//
// The way to a path is walked from the root folder one entry at a time,
// each symbolic link followed by the walk itself, and it is the user's
// when:
// - every folder on it belongs to the user or to root (another user may
//   add, rename and remove files in a folder of that user's, whatever its
//   permissions);
// - from the first folder on it that others may write (writable by its
//   group or by anyone, sticky or not) on, every link on it and the entry
//   it ends at belong to the user or to root as well.
// The user's own links and folders, and root's, are taken wherever they
// lead. Anything else makes the way another's: not a byte of it is read,
// followed or written.
//
// A folder that others may write but not rename in (sticky) keeps what the
// walk found there: nobody but its owner, the user and root may replace
// the user's entries in it. In one that is not sticky, its group may
// rename the user's entries between the walk and their use; the walk
// cannot tell who else is in that group (the user's own private group is
// the common case), and leaves such a folder to its owner.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>

#include "platform/FolderHandle.h"

namespace platform {

// The user the program runs as (its effective user id), or root.
bool UserOrRoot(uid_t uid);

// What the walk says of a path.
struct OwnWay {
  enum class Verdict {
    kOwn,     // the user's, as far as it exists
    kOthers,  // something on it is another user's: not taken
    kFailed,  // not walked to its end: a file where a folder should be, too many
              // links, a folder that could not be opened or made
  };
  Verdict verdict = Verdict::kFailed;
  // The path without links: where the way ends (kOwn).
  std::filesystem::path end;
  // The end exists (kOwn; when it does not, the folders on the way to it
  // that do exist are the user's).
  bool bExists = false;
  // A folder on the way to the end (its own folder, or one before it) may
  // be written by others: whatever comes at the end later (a file put
  // there after the walk) must still be the user's or root's.
  bool bOpen = false;
  // The last folder the walk went into, open as it was judged (kOwn): the
  // end itself when it is an existing folder, else the folder it lies in,
  // or the last existing folder before it. The program acts on what lies
  // at the end through it (platform/FolderHandle.h).
  FolderHandle folder;
  // The way from folder to the end: empty when the end is folder itself,
  // the end's name when it lies in folder, the missing names otherwise.
  std::filesystem::path rest;
};

// Walks path (relative: from the current folder) as the top says. With
// bMakeFolders, a missing folder is made (readable by the user alone) and
// walked into, up to path itself; one that another program makes there
// first is looked at as any other.
OwnWay WalkOwnWay(const std::filesystem::path& path, bool bMakeFolders = false);

// Makes folder, with its missing parents, where its way is the user's
// (WalkOwnWay with bMakeFolders). True when it exists on such a way.
bool MakeOwnFolder(const std::filesystem::path& folder);

// Tests: called with each entry of a way right after the walk looked at
// it, before it goes on, and with an empty path once a walk found the way
// the user's, before its caller acts through the handle it hands on (empty
// hook: none).
void SetOwnWayHook(std::function<void(const std::filesystem::path&)> hook);

}  // namespace platform
