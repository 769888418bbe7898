#include "platform/FolderHandle.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

#include "platform/OwnWay.h"

namespace platform {
namespace {

// -1 with errno and *pFailure set.
int Refuse(OpenFailure failure, int nError, OpenFailure* pFailure) {
  if (pFailure != nullptr) *pFailure = failure;
  errno = nError;
  return -1;
}

// The folder opened for reading its entries or flushing it.
int OpenForReading(const FolderHandle& folder) {
  if (folder.empty()) return -1;
  return ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Why a file is not the user's to take.
enum class NotTaken {
  kNone,
  kKind,        // no plain file
  kOwner,       // another user's
  kWritable,    // others may write it
  kSecondName,  // another name of it, where others may add files
};

NotTaken WhyNotTaken(const FolderHandle& folder, int fd, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return NotTaken::kKind;
  if (!UserOrRoot(st.st_uid)) return NotTaken::kOwner;
  if (OthersMayWrite(fd, st)) return NotTaken::kWritable;
  if (folder.shared() && st.st_nlink > 1) return NotTaken::kSecondName;
  return NotTaken::kNone;
}

std::mutex g_reportedMutex;
std::set<std::pair<std::string, NotTaken>> g_reported;

// Says on the standard error, once in a run for each file and reason, why
// the file is not taken and what the user can do.
void Report(const std::filesystem::path& file, NotTaken why) {
  {
    std::lock_guard lock(g_reportedMutex);
    if (!g_reported.insert({file.string(), why}).second) return;
  }
  const char* pszFile = file.c_str();
  switch (why) {
    case NotTaken::kOwner:
      std::fprintf(stderr,
                   "The Orvalis Device Manager does not read %s: it belongs to another user, who may change it. "
                   "Remove it, or ask its owner to.\n",
                   pszFile);
      break;
    case NotTaken::kWritable:
      std::fprintf(stderr,
                   "The Orvalis Device Manager does not read %s: other users may write it (its permissions or its "
                   "access list let them). If it is yours and holds what you expect, make it yours alone with "
                   "chmod 600 %s; otherwise remove it.\n",
                   pszFile, pszFile);
      break;
    case NotTaken::kSecondName:
      std::fprintf(stderr,
                   "The Orvalis Device Manager does not read %s: it has another name (a hard link), which another "
                   "user may have given it, as others may add files to its folder. If it holds what you expect, "
                   "give it a name of its own (copy it, then move the copy over it); otherwise remove it.\n",
                   pszFile);
      break;
    case NotTaken::kNone:
    case NotTaken::kKind:
      break;
  }
}

}  // namespace

bool TakenIn(const FileAt& file, int fd, const struct stat& st) {
  const NotTaken why = WhyNotTaken(file.folder, fd, st);
  if (why == NotTaken::kNone) return true;
  Report(file.folder.path() / file.name, why);
  return false;
}

int OpenFileAt(const FolderHandle& folder, const std::string& name, OpenFailure* pFailure) {
  if (pFailure != nullptr) *pFailure = OpenFailure::kNone;
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos) {
    return Refuse(OpenFailure::kCannotOpen, ENOENT, pFailure);
  }
  // Neither a FIFO nor a device is opened: the kind is looked at first, the
  // opening does not wait, and what was opened is looked at again.
  struct stat before {};
  if (::fstatat(folder.fd(), name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
    return Refuse(OpenFailure::kCannotOpen, errno, pFailure);
  }
  // A link at the name (put there after the walk followed what was there)
  // is not followed: no plain file.
  if (!S_ISREG(before.st_mode)) return Refuse(OpenFailure::kNotPlainFile, EINVAL, pFailure);
  Descriptor fd(::openat(folder.fd(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  if (fd.Get() < 0) {
    // A link put at the name meanwhile is not followed.
    if (errno == ELOOP) return Refuse(OpenFailure::kNotPlainFile, EINVAL, pFailure);
    return Refuse(OpenFailure::kCannotOpen, errno, pFailure);
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return Refuse(OpenFailure::kNotPlainFile, EINVAL, pFailure);
  if (!TakenIn({folder, name}, fd.Get(), st)) return Refuse(OpenFailure::kOthers, EACCES, pFailure);
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags == -1 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) == -1) {
    return Refuse(OpenFailure::kCannotOpen, errno, pFailure);
  }
  return fd.Release();
}

int CreateTemporaryFileAt(const FolderHandle& folder, const std::string& target, std::string* pName,
                          struct stat* pMade) {
  if (folder.empty() || target.empty() || target.find('/') != std::string::npos) return -1;
  for (int nTry = 0; nTry < 100; ++nTry) {
    const std::string name = TemporaryFileName(target);
    const int fd = ::openat(folder.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      // The user's alone, whatever the umask took from it (it can only
      // have taken bits: nobody else may read it even so).
      struct stat made {};
      if (::fstat(fd, &made) != 0 || ((made.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0)) {
        ::close(fd);
        ::unlinkat(folder.fd(), name.c_str(), 0);
        return -1;
      }
      made.st_mode = (made.st_mode & ~mode_t(07777)) | 0600;
      if (pMade != nullptr) *pMade = made;
      if (pName != nullptr) *pName = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

bool TakeModeOfReplaced(const FolderHandle& folder, const std::string& name, int fd) {
  // Where others may add files, whatever stands at the name may be theirs:
  // the new file is the user's alone.
  if (folder.empty() || folder.shared()) return true;
  // Only a file the user may take passes its mode on: not one others may
  // write, which the program would not read back.
  const Descriptor old(::openat(folder.fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (old.Get() < 0 || ::fstat(old.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 07777) == 0600 || OthersMayWrite(old.Get(), st)) {
    return true;
  }
  return ::fchmod(fd, st.st_mode & 07777) == 0;
}

bool WriteFileAtomicallyAt(const FolderHandle& folder, const std::string& name, std::string_view content,
                           Flush flush) {
  std::string temporary;
  const int fd = CreateTemporaryFileAt(folder, name, &temporary);
  if (fd < 0) return false;
  bool ok = WriteAllBytes(fd, content) && TakeModeOfReplaced(folder, name, fd);
  if (ok && flush == Flush::kToDisk && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::renameat(folder.fd(), temporary.c_str(), folder.fd(), name.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlinkat(folder.fd(), temporary.c_str(), 0);
    return false;
  }
  if (flush == Flush::kToDisk) SyncFolderAt(folder);
  return true;
}

bool RenameWithoutReplacingAt(const FolderHandle& folder, const std::string& from, const std::string& to,
                              Flush flush) {
  if (folder.empty()) return false;
  if (::renameat2(folder.fd(), from.c_str(), folder.fd(), to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: look first.
    struct stat st {};
    if (::fstatat(folder.fd(), to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return false;
    if (::renameat(folder.fd(), from.c_str(), folder.fd(), to.c_str()) != 0) return false;
  }
  if (flush == Flush::kToDisk) SyncFolderAt(folder);
  return true;
}

bool RemoveOwnFileAt(const FolderHandle& folder, const std::string& name) {
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos) return false;
  struct stat st {};
  if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
  return ::unlinkat(folder.fd(), name.c_str(), 0) == 0;
}

int RemoveTemporaryFilesAt(const FolderHandle& folder, const std::string& target) {
  int nRemoved = 0;
  for (const std::string& name : FileNamesAt(folder)) {
    if (!(target.empty() ? IsTemporaryFileName(name) : IsTemporaryFileOf(name, target))) continue;
    if (RemoveOwnFileAt(folder, name)) ++nRemoved;
  }
  return nRemoved;
}

std::vector<std::string> FileNamesAt(const FolderHandle& folder) {
  std::vector<std::string> names;
  const int fd = OpenForReading(folder);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return names;
  }
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

void SyncFolderAt(const FolderHandle& folder) {
  const int fd = OpenForReading(folder);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

FolderHandle OpenChosenFolder(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : folder;
  auto fd = std::make_shared<const Descriptor>(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (fd->Get() < 0) return {};
  return FolderHandle(std::move(fd), folder, false);
}

}  // namespace platform
