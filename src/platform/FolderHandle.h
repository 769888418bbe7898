#pragma once
// An open folder, as the walk of its way judged it (platform/OwnWay.h), and
// the program's one way of acting on the files in it: through that handle,
// by their names in it, never by a path resolved again. A folder renamed
// away or replaced by a link after the walk does not move what is done:
// the files are opened, made, renamed and removed in the folder the walk
// looked at, and a link at a file's name is never followed.
//
// What is opened is judged on its descriptor: a plain file, and, in a
// folder on a way that others may write (open()), the user's or root's.
// What the program makes there is readable and writable by the user alone,
// whatever the umask (files 0600, folders 0700); a file it replaces keeps
// the mode of the one it replaces.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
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
  FolderHandle(std::shared_ptr<const Descriptor> fd, std::filesystem::path path, bool bOpen)
      : m_fd(std::move(fd)), m_path(std::move(path)), m_bOpen(bOpen) {}

  // The descriptor (O_PATH), -1 for none. Valid while a copy of the handle
  // lives.
  int fd() const { return m_fd ? m_fd->Get() : -1; }
  // Its path without links, as the walk found it: for messages, and for a
  // file handed on to what takes only a path.
  const std::filesystem::path& path() const { return m_path; }
  // A folder on its way (it or one before it) may be written by others:
  // only what is the user's or root's is taken in it.
  bool open() const { return m_bOpen; }
  bool empty() const { return fd() < 0; }
  explicit operator bool() const { return !empty(); }

 private:
  std::shared_ptr<const Descriptor> m_fd;
  std::filesystem::path m_path;
  bool m_bOpen = false;
};

// A file of a folder: its folder's handle and its name in it.
struct FileAt {
  FolderHandle folder;
  std::string name;
};

// The open file (its inode state st) may be taken in folder: a plain file,
// and the user's or root's where the folder's way is open.
bool TakenIn(const FolderHandle& folder, const struct stat& st);

// Opens name in folder for reading: a plain file, not through a link, never
// waiting on anything else in its place, judged as TakenIn says (refused:
// EACCES). The descriptor, or -1 with *pFailure (and errno) set.
int OpenFileAt(const FolderHandle& folder, const std::string& name, OpenFailure* pFailure = nullptr);

// A new temporary file for target (AtomicFile.h's name) in folder, made
// exclusively for writing, readable and writable by the user alone. Its
// descriptor and *pName (and, when given, *pMade: its state as made); -1
// when none can be made.
int CreateTemporaryFileAt(const FolderHandle& folder, const std::string& target, std::string* pName,
                          struct stat* pMade = nullptr);

// Writes content to name in folder (made, or replaced: its mode kept when it
// was a plain file of the user's), as WriteFileAtomically does.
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

// Removes the temporary files (AtomicFile.h) in folder that are the
// program's own (RemoveOwnFileAt): all of them, or those of target when it
// is not empty. Returns how many were removed.
int RemoveTemporaryFilesAt(const FolderHandle& folder, const std::string& target = {});

// The names in folder (not "." and ".."); empty when it cannot be read.
std::vector<std::string> FileNamesAt(const FolderHandle& folder);

// Makes the renames in folder durable.
void SyncFolderAt(const FolderHandle& folder);

// The folder at path as the user chose it (a folder outside the data
// folder): opened as it stands, its way not judged. Empty when it cannot be
// opened.
FolderHandle OpenChosenFolder(const std::filesystem::path& folder);

}  // namespace platform
