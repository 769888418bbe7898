#pragma once
// An open folder, as the walk of its way judged it (platform/OwnWay.h), and
// the program's one way of acting on the files in it: through that handle,
// by their names in it, never by a path resolved again. A folder renamed
// away or replaced by a link after the walk does not move what is done:
// the files are opened, made, renamed and removed in the folder the walk
// looked at, and a link at a file's name is never followed.
//
// What is opened is judged on its descriptor: a plain file of the user's
// or root's that nobody else may write (platform/OwnWay.h's
// OthersMayWrite: its mode or its access list), and, in a folder others
// may add files to (shared()), with no second name, which another user
// could have given it there. What the program makes is readable and
// writable by the user alone, whatever the umask (files 0600, folders
// 0700) from the moment it exists; a file it replaces keeps the
// permissions of the user's file it replaces (KeepPermissionsOfReplaced:
// group, mode and access list), unless others could write it so, those
// its old group kept out would gain, or its list cannot be read, but in a
// folder others may add files to, where what it writes is the user's
// alone.

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Descriptor.h"
#include "platform/FileReads.h"

namespace platform {

class FolderHandle {
 public:
  FolderHandle() = default;
  FolderHandle(std::shared_ptr<const Descriptor> fd, std::filesystem::path path, bool bShared)
      : m_fd(std::move(fd)), m_path(std::move(path)), m_bShared(bShared) {}

  // The descriptor (O_PATH), -1 for none. Valid while a copy of the handle
  // lives.
  int fd() const { return m_fd ? m_fd->Get() : -1; }
  // Its path without links, as the walk found it: for messages, and for a
  // file handed on to what takes only a path.
  const std::filesystem::path& path() const { return m_path; }
  // Others may add entries to the folder itself (a sticky folder others may
  // write): a file's name there may be theirs, and what the program writes
  // there is the user's alone.
  bool shared() const { return m_bShared; }
  bool empty() const { return fd() < 0; }
  explicit operator bool() const { return !empty(); }

 private:
  std::shared_ptr<const Descriptor> m_fd;
  std::filesystem::path m_path;
  bool m_bShared = false;
};

// A file of a folder: its folder's handle and its name in it.
struct FileAt {
  FolderHandle folder;
  std::string name;
};

// The file open as fd at file (st: its state) may be taken as the user's:
// a plain file, the user's or root's, that nobody else may write, and with
// no second name where others may add files to its folder. A file refused for any
// of these but its kind is named on the standard error, once in a run,
// with why and what the user can do.
bool TakenIn(const FileAt& file, int fd, const struct stat& st);

// What bears name in the folder open as nFolderFd, not through a link: its
// inode (st_dev, st_ino) and kind (st_mode) as the look-up of the name made
// them, nothing else of st. 0, or -1 with errno set.
int LookAtNameOnly(int nFolderFd, const char* name, struct stat& st);

// The state of the file open as fd as the kernel holds it now, without
// asking a network share again where it has just told it (the file made or
// looked up by this very call's opening): its owner, group, mode, inode and
// kind, which only its owner (or root) can change, and its times as the
// kernel last had them. 0, or -1 with errno set.
int StateAsOpened(int fd, struct stat& st);

// Opens name in folder for reading: a plain file, not through a link, never
// waiting on anything else in its place, judged as TakenIn says (refused:
// OpenFailure::kOthers, EACCES). The descriptor, or -1 with *pFailure (and
// errno) set.
int OpenFileAt(const FolderHandle& folder, const std::string& name, OpenFailure* pFailure = nullptr);

// What bears name in folder, not through a link, looked up and kept
// without being opened (O_PATH: nothing it is, a FIFO or a device, is
// waited on or told of it), and st its state as the look-up had it
// (StateAsOpened). The descriptor, or -1 with errno set.
int LookUpAt(const FolderHandle& folder, const std::string& name, struct stat& st);

// Opens the file looked up at file as nLooked (LookUpAt; st: its state) for
// reading, as OpenFileAt does: without looking its name up again where the
// system can (through /proc; on a network share, a look-up is a call of
// its own), else by its name, and then only when the name still bears it
// (otherwise ENOENT, kCannotOpen).
int OpenLookedUp(const FileAt& file, int nLooked, const struct stat& st, OpenFailure* pFailure = nullptr);

// A new temporary file for target (AtomicFile.h's name) in folder, made
// exclusively for writing, readable and writable by the user alone. Its
// descriptor and *pName (and, when given, *pMade: its state as made); -1
// when none can be made.
int CreateTemporaryFileAt(const FolderHandle& folder, const std::string& target, std::string* pName,
                          struct stat* pMade = nullptr);

// Gives the new file fd (made by CreateTemporaryFileAt: the user's alone),
// written to replace file, the permissions of the file of the same owner it
// replaces there (nReplaced: that file, open in any way; -1: the plain file
// at the name): its group, where the user may give it that group (else the
// user's own, whose members get no more than anyone else had), its mode and
// its access list, and nothing else (a default list of the folder that the
// new file took is gone). Where others may add files to the folder, or no
// such file is replaced, it stays as it was made. What it is to keep is
// judged before the file is given any of it, as the kernel will judge it
// (OthersCouldWrite): permissions with which others could write it are
// never given, and the file is made the user's alone (0600, no named
// entries) instead; so is a file whose old group gives way to the user's
// where that group, or one its list names, had less than anyone else
// (others may not gain what the old file kept from them), and a file whose
// access list cannot be read (a file the user may not read, without /proc)
// where its mode lets its group class or anyone else something (whom its
// list names or keeps out cannot be told). The standard error says when
// any of these is done. False when its permissions cannot be
// set: it is not to take the name. pMade and pReplaced: the states of fd
// and nReplaced as the caller last looked at them (fstat), where it did and
// nothing changed them since but what the caller checks before the name is
// taken (on a network share each look is a call to the server); otherwise
// they are looked at here. stopped, where given, is asked between the calls
// (on a slow share each a round trip): once it says so, nothing more is
// done and the answer is false.
bool KeepPermissionsOfReplaced(const FileAt& file, int fd, int nReplaced = -1, const struct stat* pMade = nullptr,
                               const struct stat* pReplaced = nullptr, const std::function<bool()>& stopped = {});

// Writes content to name in folder (made, or replaced: its permissions kept
// as KeepPermissionsOfReplaced says), as WriteFileAtomically does.
bool WriteFileAtomicallyAt(const FolderHandle& folder, const std::string& name, std::string_view content,
                           Flush flush = Flush::kToDisk);

// Gives from the name to unless a file of that name exists (nothing
// renamed then); made durable unless flush is kNone.
bool RenameWithoutReplacingAt(const FolderHandle& folder, const std::string& from, const std::string& to,
                              Flush flush = Flush::kToDisk);

// Removes name from folder when it is the program's own: a plain file of
// the user's (a link, a folder or another user's file stays). True when it
// was removed.
bool RemoveOwnFileAt(const FolderHandle& folder, const std::string& name);

// Removes the temporary files of target (AtomicFile.h's names) in folder
// that are the program's own (RemoveOwnFileAt). Returns how many were
// removed.
int RemoveTemporaryFilesAt(const FolderHandle& folder, const std::string& target);

// How long a write of the program's may leave its temporary file as it is
// while it still goes on: a download that waits for a slow server (half a
// minute at most), a settings write on a slow share (seconds). One
// unchanged for longer is what a write left that ended without removing
// it (a kill, a crash).
constexpr std::chrono::minutes kLeftoverAge{10};

// The moment it is now on the clock of the file system folder lies on (not
// this program's on a network share), since the epoch: the change time of
// a file made there for it, without a name where the file system allows it, else under a
// temporary name of target's (AtomicFile.h), removed at once. nullopt where
// no file can be made.
std::optional<std::chrono::nanoseconds> FileSystemNow(const FolderHandle& folder, const std::string& target);

// The last change of what st is the state of (its change time), in the
// terms of FileSystemNow.
std::chrono::nanoseconds ChangeTime(const struct stat& st);

// The file name in a folder, whose state (not through a link) is st, is
// what a write of the program's left there: a temporary file of its own
// making (AtomicFile.h's IsTemporaryFileName), as the program makes them (a
// plain file of the user's with no other name, readable and writable by
// the user alone, 0600, or with the permissions of the file it was written
// for, which it takes from that file before it takes its name: the mode of
// target, the state of that file beside it, when it is the user's), and
// either made by a process of this system that has ended (AtomicFile.h's
// MakerHasEnded: whatever its age), or last changed (its change time, which
// only the system sets) kLeftoverAge or more before now, on the file
// system's clock (FileSystemNow; nullopt: not known, and a file whose maker
// cannot be told ended is kept). A younger one whose maker cannot be told
// ended may be a write still under way: another computer's, on a folder
// the two share. A change time ahead of now (a clock set back, a share
// whose clock is ahead of the program's) is of a file changed just now.
bool IsLeftover(const std::string& name, const struct stat& st, std::optional<std::chrono::nanoseconds> now,
                const struct stat* pTarget);

// Removes the leftovers (IsLeftover) of killed writes in folder, now being
// read off the folder's file system (clockAhead: tests, that clock read so
// much later); none where it cannot be. Returns how many were removed.
int RemoveLeftoversAt(const FolderHandle& folder, std::chrono::milliseconds clockAhead = {});

// The names in folder (not "." and ".."); empty when it cannot be read.
std::vector<std::string> FileNamesAt(const FolderHandle& folder);

// Makes the renames in folder durable.
void SyncFolderAt(const FolderHandle& folder);

// The folder at path as the user chose it (a folder outside the data
// folder): opened as it stands, its way not judged. Empty when it cannot be
// opened.
FolderHandle OpenChosenFolder(const std::filesystem::path& folder);

}  // namespace platform
