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
// - no folder on it may be written by others unless it is sticky. Who may
//   write is what the kernel lets (OthersMayWrite): anyone, when its mode
//   lets anyone; its group, when its mode lets its group, unless that group
//   is the user's private one; and with an access list, each user and group
//   it names (another user, a group other than the user's private one)
//   whose entry, and the list's mask, let them write (a folder: write and
//   search, without which the kernel lets nobody change its entries). The
//   user's private group is the user's primary group with no member listed
//   in the group database but the user and, where the user database lists
//   its users, no other user with it as primary group (the user's own
//   entries are asked for by the user's id; the group's members and the
//   user list are each read at most once in a run, and each member's name
//   asked for once however often it is listed; what a name service does not show, the walk cannot tell:
//   another user with that group as primary where users are not listed or
//   the list ends early, a member where groups list none; where the
//   databases answer with an error, a list ends in one, or the system's
//   local account file, /etc/passwd or /etc/group, cannot be read, the
//   group is not taken as the user's private one). In a
//   folder that is not sticky, whoever may write it may rename the user's
//   entries between the walk and their use;
// - from the first folder on it that others may write (sticky, then) on,
//   every link on it and the entry it ends at belong to the user or to
//   root as well.
// The user's own links and folders, and root's, are taken wherever they
// lead. Anything else makes the way another's: not a byte of it is read,
// followed or written.
//
// In a user namespace that does not map root (an unprivileged sandbox, a
// rootless container), what root owns shows as owned by the overflow id
// (/proc/sys/kernel/overflowuid): the folders above the user's home folder
// owned so are taken as root's; anywhere else that owner is another
// user's. (Above the home folder the walk then cannot tell root from
// another user the namespace does not map.)

#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/FolderHandle.h"

namespace platform {

// The user the program runs as (its effective user id), or root.
bool UserOrRoot(uid_t uid);

// Asks the user or group database through lookup (buffer, its size: a
// get*_r call's answer) in buffer, which grows for as long as the answer is
// ERANGE (an entry longer than the buffer). The last answer: ERANGE only for
// an entry longer than 16 MiB, which the caller takes as an error.
int LookUpWithRoom(std::vector<char>& buffer, const std::function<int(char* pBuffer, std::size_t nSize)>& lookup);

// Someone besides the user and root may write the open file or folder fd
// (st: its state), as the kernel decides it: its mode lets anyone write,
// or its group (unless that is the user's private group), or its access
// list lets another user or such a group write, by an entry that lets
// write where the list's mask does too (a folder: write and search). The
// access list is read as AccessListOf reads it; on a file system that
// keeps none, the mode alone tells. Where a list it may have cannot be
// read and its mode lets its group class write, whom that class holds
// cannot be told: others may. (Its owner is judged apart.)
bool OthersMayWrite(int fd, const struct stat& st);

// Someone besides the user and root could write a plain file of the group
// gid with the access list acl (and the mode it makes), as OthersMayWrite
// judges a file that has them: permissions judged before any file has them.
bool OthersCouldWrite(acl_t acl, gid_t gid);

// The access list of the open file or folder fd (to be freed with
// acl_free); null where it has none to read or it cannot be read. Where
// pUnread is given, *pUnread tells the two apart: false on a file system
// that keeps no lists (the mode is all the permissions there are), true
// where a list it may have could not be read (a file opened for its path
// only, or a folder so opened that the user may not read, without /proc).
acl_t AccessListOf(int fd, bool* pUnread = nullptr);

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
  // The end's state as the walk looked at it (bExists): a file by its
  // name, a folder through what was opened.
  struct stat st {};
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
  // kOthers: the folder, link or file on the way that is not the user's to
  // take (its path as walked: without links), and why.
  enum class Refusal {
    kNone,
    kOwner,     // another user's
    kWritable,  // a folder others may write that is not sticky
  };
  std::filesystem::path refused;
  Refusal refusal = Refusal::kNone;
};

// Which missing folders a walk makes (readable by the user alone) and
// walks into; one that another program makes there first is looked at as
// any other.
enum class MakeFolders {
  kNone,
  kAll,        // every one, up to path itself
  kBeforeEnd,  // those path's last name lies in, not a folder at that name
               // (nor the folders of where a link at that name leads)
};

// Walks path (relative: from the current folder) as the top says.
OwnWay WalkOwnWay(const std::filesystem::path& path, MakeFolders make = MakeFolders::kNone);

// The folder name in folder (a folder a walk opened), as a walk going on
// from folder takes it: a folder at that name, not a link, that the rule
// above takes. Empty otherwise (or when missing).
FolderHandle OwnSubfolder(const FolderHandle& folder, const std::string& name);

// Makes folder, with its missing parents, where its way is the user's
// (WalkOwnWay with MakeFolders::kAll). True when it exists on such a way.
bool MakeOwnFolder(const std::filesystem::path& folder);

// Tests: called with each entry of a way right after the walk looked at
// it, before it goes on, and with an empty path once a walk found the way
// the user's, before its caller acts through the handle it hands on (empty
// hook: none).
void SetOwnWayHook(std::function<void(const std::filesystem::path&)> hook);

// Tests: the user and group databases are read from these files (in the
// formats of /etc/passwd and /etc/group) instead of the system's (empty
// paths: the system's again). bUsersListed false: the user database
// answers for a user asked by id or name, but lists none (as a name
// service that does not enumerate). The user list and the group's members
// read in the run are forgotten.
void SetAccountFilesForTests(const std::filesystem::path& passwd, const std::filesystem::path& group,
                             bool bUsersListed = true);

}  // namespace platform
