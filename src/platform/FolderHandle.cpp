#include "platform/FolderHandle.h"

#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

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

int LookAtNameOnly(int nFolderFd, const char* name, struct stat& st) {
  // The kernel's own entry for the name, as the look-up just made it (on a
  // network share, the look-up asks the server), and nothing more: the
  // file's other attributes are not asked for again (there, a call of its
  // own). What an inode is, and of which kind, never changes.
  struct statx found {};
  if (::statx(nFolderFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &found) != 0) {
    return -1;
  }
  st = {};
  st.st_dev = makedev(found.stx_dev_major, found.stx_dev_minor);
  st.st_ino = found.stx_ino;
  st.st_mode = found.stx_mode;
  return 0;
}

int StateAsOpened(int fd, struct stat& st) {
  struct statx found {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_BASIC_STATS, &found) != 0) return -1;
  st = {};
  st.st_dev = makedev(found.stx_dev_major, found.stx_dev_minor);
  st.st_ino = found.stx_ino;
  st.st_mode = found.stx_mode;
  st.st_nlink = found.stx_nlink;
  st.st_uid = found.stx_uid;
  st.st_gid = found.stx_gid;
  st.st_size = off_t(found.stx_size);
  st.st_atim = {found.stx_atime.tv_sec, found.stx_atime.tv_nsec};
  st.st_mtim = {found.stx_mtime.tv_sec, found.stx_mtime.tv_nsec};
  st.st_ctim = {found.stx_ctime.tv_sec, found.stx_ctime.tv_nsec};
  return 0;
}

bool TakenIn(const FileAt& file, int fd, const struct stat& st) {
  const NotTaken why = WhyNotTaken(file.folder, fd, st);
  if (why == NotTaken::kNone) return true;
  Report(file.folder.path() / file.name, why);
  return false;
}

int LookUpAt(const FolderHandle& folder, const std::string& name, struct stat& st) {
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos) {
    errno = ENOENT;
    return -1;
  }
  Descriptor fd(::openat(folder.fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (fd.Get() < 0 || StateAsOpened(fd.Get(), st) != 0) return -1;
  return fd.Release();
}

int OpenLookedUp(const FileAt& file, int nLooked, const struct stat& st, OpenFailure* pFailure) {
  if (pFailure != nullptr) *pFailure = OpenFailure::kNone;
  // A link at the name (put there after the walk followed what was there)
  // is not followed: no plain file. Neither is a FIFO or a device opened.
  if (!S_ISREG(st.st_mode)) return Refuse(OpenFailure::kNotPlainFile, EINVAL, pFailure);
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  const std::string own = "/proc/self/fd/" + std::to_string(nLooked);
  Descriptor fd(::open(own.c_str(), kFlags));
  if (fd.Get() < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    // No /proc: by its name, not through a link put there meanwhile.
    fd.Reset(::openat(file.folder.fd(), file.name.c_str(), kFlags | O_NOFOLLOW));
    if (fd.Get() < 0 && errno == ELOOP) return Refuse(OpenFailure::kNotPlainFile, EINVAL, pFailure);
  }
  if (fd.Get() < 0) return Refuse(OpenFailure::kCannotOpen, errno, pFailure);
  // The file looked up, and no other put at its name since (by its name:
  // what took the name is neither waited on nor kept).
  struct stat now {};
  if (StateAsOpened(fd.Get(), now) != 0) return Refuse(OpenFailure::kCannotOpen, errno, pFailure);
  if (!S_ISREG(now.st_mode)) return Refuse(OpenFailure::kNotPlainFile, EINVAL, pFailure);
  if (now.st_dev != st.st_dev || now.st_ino != st.st_ino) return Refuse(OpenFailure::kCannotOpen, ENOENT, pFailure);
  if (!TakenIn(file, fd.Get(), now)) return Refuse(OpenFailure::kOthers, EACCES, pFailure);
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags == -1 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) == -1) {
    return Refuse(OpenFailure::kCannotOpen, errno, pFailure);
  }
  return fd.Release();
}

int OpenFileAt(const FolderHandle& folder, const std::string& name, OpenFailure* pFailure) {
  // Neither a FIFO nor a device is opened: what bears the name is looked
  // up first, and opened only as a plain file.
  struct stat st {};
  const Descriptor looked(LookUpAt(folder, name, st));
  if (looked.Get() < 0) return Refuse(OpenFailure::kCannotOpen, errno, pFailure);
  return OpenLookedUp({folder, name}, looked.Get(), st, pFailure);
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
      if (StateAsOpened(fd, made) != 0 || ((made.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0)) {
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

namespace {

// The file of the user's at name in folder that a new file is to replace,
// open (for reading, where the user may read it; else for its path only),
// and its state; -1 when there is none (a missing name, a link, anything
// but a plain file).
int OpenReplaced(const FolderHandle& folder, const std::string& name, struct stat& st) {
  if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return -1;
  int fd = ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::openat(folder.fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The file system keeps no access lists.
bool NoAccessLists(int nError) { return nError == ENOTSUP || nError == EOPNOTSUPP; }

// Gives the open file fd the access list acl, with its mode's special bits
// (set-user-ID, set-group-ID, sticky) those of mode; where the file system
// keeps no lists, the mode alone (the permissions acl makes).
bool SetAccessList(int fd, acl_t acl, mode_t mode) {
  if (::acl_set_fd(fd, acl) != 0) {
    if (!NoAccessLists(errno)) return false;
    mode_t listed = 0;
    if (::acl_equiv_mode(acl, &listed) != 0) return false;  // (named entries cannot be kept there)
    return ::fchmod(fd, listed | (mode & 07000)) == 0;
  }
  struct stat st {};
  return (mode & 07000) == 0 || (::fstat(fd, &st) == 0 && ::fchmod(fd, (st.st_mode & 0777) | (mode & 07000)) == 0);
}

// Makes the open file fd readable and writable by the user alone (0600),
// with no named entries in its access list.
bool MakeUsersAlone(int fd) {
  acl_t acl = ::acl_from_mode(0600);
  if (acl == nullptr) return false;
  const bool bMade = SetAccessList(fd, acl, 0600);
  ::acl_free(acl);
  return bMade;
}

// The permission bits of an access list's entry (read 4, write 2, search 1).
unsigned BitsOf(acl_entry_t entry) {
  acl_permset_t permset = nullptr;
  if (::acl_get_permset(entry, &permset) != 0) return 0;
  return (::acl_get_perm(permset, ACL_READ) == 1 ? 4u : 0u) | (::acl_get_perm(permset, ACL_WRITE) == 1 ? 2u : 0u) |
         (::acl_get_perm(permset, ACL_EXECUTE) == 1 ? 1u : 0u);
}

// What a new file keeps of the file it replaces.
enum class Kept {
  kList,      // its access list (or the one its mode makes)
  kExcluded,  // nothing: a group it kept from what anyone else had would get it
  kUnread,    // nothing: its list cannot be read, and its mode lets others something
  kFailed,    // nothing: the list cannot be made
};

// The access list that passes the permissions of the file open as nOld (st:
// its state) on: its own, or the one its mode makes where its file system
// keeps none. Where its list cannot be read (a file the user may not read,
// opened for its path only, without /proc), the mode cannot tell whom it
// names or keeps out: only a mode that lets its group class and anyone
// else nothing makes a list that lets them exactly what the old one did
// (nothing); any other is not passed on (kUnread). Where its group is not
// kept, the owning group (the
// user's, then) gets what anyone else had; and since the members of the
// old group then get what anyone else has, and those of the user's group
// who are in a group the list names get it too, there is none where that
// group or a named one had less than anyone else (after the mask): its
// members would read what they could not (kExcluded).
Kept ListOfReplaced(int nOld, const struct stat& st, bool bGroupKept, acl_t* pList) {
  *pList = nullptr;
  bool bUnread = false;
  // A file without a list of its own is not looked at a second time for
  // its mode (as reading the list would): st has it.
  const bool bNoList = ::fgetxattr(nOld, "system.posix_acl_access", nullptr, 0) < 0 && errno == ENODATA;
  acl_t acl = bNoList ? nullptr : AccessListOf(nOld, &bUnread);
  if (bUnread && (st.st_mode & 077) != 0) return Kept::kUnread;
  if (acl == nullptr) acl = ::acl_from_mode(st.st_mode & 0777);
  if (acl == nullptr) return Kept::kFailed;
  if (bGroupKept) {
    *pList = acl;
    return Kept::kList;
  }
  acl_permset_t others = nullptr;
  acl_entry_t group = nullptr;
  acl_entry_t entry = nullptr;
  unsigned nOthers = 0, nGroup = 0, nMask = 7;
  std::vector<unsigned> named;
  for (int nWhich = ACL_FIRST_ENTRY; ::acl_get_entry(acl, nWhich, &entry) == 1; nWhich = ACL_NEXT_ENTRY) {
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    if (::acl_get_tag_type(entry, &tag) != 0) continue;
    switch (tag) {
      case ACL_GROUP_OBJ:
        group = entry;
        nGroup = BitsOf(entry);
        break;
      case ACL_OTHER:
        if (::acl_get_permset(entry, &others) != 0) others = nullptr;
        nOthers = BitsOf(entry);
        break;
      case ACL_MASK: nMask = BitsOf(entry); break;
      case ACL_GROUP: named.push_back(BitsOf(entry)); break;
      default: break;
    }
  }
  bool bExcluded = (nOthers & ~(nGroup & nMask)) != 0;
  for (const unsigned nNamed : named) bExcluded = bExcluded || (nOthers & nMask & ~(nNamed & nMask)) != 0;
  if (group == nullptr || others == nullptr || bExcluded || ::acl_set_permset(group, others) != 0) {
    ::acl_free(acl);
    return bExcluded ? Kept::kExcluded : Kept::kFailed;
  }
  *pList = acl;
  return Kept::kList;
}

// Why a new file was made the user's alone.
enum class MadeAlone {
  kOthersWrite,  // with the permissions it would keep, others could write it
  kExclusion,    // its old group's place would let read who could not
  kUnread,       // the old file's access list could not be read
};

// Says on the standard error that the new file at path was made the user's
// alone, and why.
void ReportMadeUsersAlone(const std::filesystem::path& path, MadeAlone why) {
  const char* pszWhy = "";
  switch (why) {
    case MadeAlone::kOthersWrite:
      pszWhy = "with the permissions of the file it replaced (its mode, group or access list), other users could "
               "have written it.";
      break;
    case MadeAlone::kExclusion:
      pszWhy = "the file it replaced belongs to a group you are not in, and its permissions kept a group from what "
               "others may do; with your group in place of its own, that group's members could have done more with "
               "the new file than with the old one.";
      break;
    case MadeAlone::kUnread:
      pszWhy = "the access list of the file it replaced could not be read (a file you may not read, where /proc is "
               "not mounted), and without it the new file could have let users or groups that list kept out do "
               "what they could not do with the old one.";
      break;
  }
  std::fprintf(stderr, "The Orvalis Device Manager wrote %s readable and writable by you alone: %s\n", path.c_str(),
               pszWhy);
}

// Makes the new file fd the user's alone and says so. False when it cannot
// be made so.
bool MakeUsersAloneSaid(int fd, const FileAt& file, MadeAlone why) {
  if (!MakeUsersAlone(fd)) return false;
  ReportMadeUsersAlone(file.folder.path() / file.name, why);
  return true;
}

}  // namespace

bool KeepPermissionsOfReplaced(const FileAt& file, int fd, int nReplaced, const struct stat* pMade,
                               const struct stat* pReplaced, const std::function<bool()>& stopped) {
  const auto bStopped = [&stopped] { return stopped && stopped(); };
  struct stat made {};
  if (file.folder.empty()) return false;
  if (pMade != nullptr) {
    made = *pMade;
  } else if (::fstat(fd, &made) != 0) {
    return false;
  }
  // Where others may add files, whatever stands at the name may be theirs:
  // the new file stays the user's alone, as it was made.
  if (!file.folder.shared()) {
    struct stat old {};
    const Descriptor opened(nReplaced < 0 ? OpenReplaced(file.folder, file.name, old) : -1);
    if (nReplaced < 0) {
      nReplaced = opened.Get();
    } else if (pReplaced != nullptr) {
      old = *pReplaced;
      if (!S_ISREG(old.st_mode)) nReplaced = -1;
    } else if (::fstat(nReplaced, &old) != 0 || !S_ISREG(old.st_mode)) {
      nReplaced = -1;
    }
    // Only a file of the new one's owner passes its permissions on.
    if (nReplaced >= 0 && old.st_uid == made.st_uid) {
      // Its group, where the user may give it that group; else the user's
      // own, whose members get no more than anyone else had. Given while
      // the file is still the user's alone: its group has no permission.
      const bool bGroupKept = made.st_gid == old.st_gid || ::fchown(fd, uid_t(-1), old.st_gid) == 0;
      if (!bGroupKept && made.st_gid != ::getegid() && ::fchown(fd, uid_t(-1), ::getegid()) != 0) return false;
      acl_t acl = nullptr;
      if (bStopped()) return false;
      switch (ListOfReplaced(nReplaced, old, bGroupKept, &acl)) {
        case Kept::kFailed: return false;
        case Kept::kExcluded: return MakeUsersAloneSaid(fd, file, MadeAlone::kExclusion);
        case Kept::kUnread: return MakeUsersAloneSaid(fd, file, MadeAlone::kUnread);
        case Kept::kList: break;
      }
      // Judged before the file has them, as the kernel will judge them: a
      // file others could write so stays the user's alone. Only what is
      // judged safe is given, so that at no moment may another user open it
      // for writing.
      const bool bOthers = OthersCouldWrite(acl, bGroupKept ? old.st_gid : ::getegid());
      const bool bSet = !bOthers && !bStopped() && SetAccessList(fd, acl, old.st_mode);
      ::acl_free(acl);
      if (bOthers) return MakeUsersAloneSaid(fd, file, MadeAlone::kOthersWrite);
      if (!bSet) return false;
    }
  }
  // Judged again as the kernel judges it, now that its mode, group and list
  // are set.
  struct stat now {};
  if (bStopped() || ::fstat(fd, &now) != 0) return false;
  return !OthersMayWrite(fd, now) || MakeUsersAloneSaid(fd, file, MadeAlone::kOthersWrite);
}

bool WriteFileAtomicallyAt(const FolderHandle& folder, const std::string& name, std::string_view content,
                           Flush flush) {
  std::string temporary;
  const int fd = CreateTemporaryFileAt(folder, name, &temporary);
  if (fd < 0) return false;
  bool ok = WriteAllBytes(fd, content) && KeepPermissionsOfReplaced({folder, name}, fd);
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
    if (!IsTemporaryFileOf(name, target)) continue;
    if (RemoveOwnFileAt(folder, name)) ++nRemoved;
  }
  return nRemoved;
}

std::optional<std::chrono::nanoseconds> FileSystemNow(const FolderHandle& folder, const std::string& target) {
  struct stat st {};
  int fd = ::openat(folder.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const bool bStamped = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!bStamped) return std::nullopt;
    return ChangeTime(st);
  }
  std::string name;
  fd = CreateTemporaryFileAt(folder, target, &name, &st);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  ::unlinkat(folder.fd(), name.c_str(), 0);
  return ChangeTime(st);
}

std::chrono::nanoseconds ChangeTime(const struct stat& st) {
  return std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec);
}

bool IsLeftover(const std::string& name, const struct stat& st, std::optional<std::chrono::nanoseconds> now,
                const struct stat* pTarget) {
  if (!IsTemporaryFileName(name) || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) return false;
  const mode_t mode = st.st_mode & 07777;
  const bool bTargets = pTarget != nullptr && S_ISREG(pTarget->st_mode) && pTarget->st_uid == st.st_uid &&
                        (pTarget->st_mode & 07777) == mode;
  if (mode != 0600 && !bTargets) return false;
  if (MakerHasEnded(name)) return true;
  // A change time ahead of now (the clock set back since): changed just now.
  return now && *now - ChangeTime(st) >= kLeftoverAge;
}

int RemoveLeftoversAt(const FolderHandle& folder, std::chrono::milliseconds clockAhead) {
  std::vector<std::string> names;
  for (std::string& name : FileNamesAt(folder)) {
    if (IsTemporaryFileName(name)) names.push_back(std::move(name));
  }
  if (names.empty()) return 0;
  // Where no file can be made, how old they are cannot be told: only those
  // whose maker has ended go.
  std::optional<std::chrono::nanoseconds> now = FileSystemNow(folder, "OrvalisDeviceManager");
  if (now) *now += clockAhead;
  int nRemoved = 0;
  for (const std::string& name : names) {
    struct stat st {};
    struct stat target {};
    if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool bTarget =
        ::fstatat(folder.fd(), TargetOfTemporaryFile(name).c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0;
    if (!IsLeftover(name, st, now, bTarget ? &target : nullptr)) continue;
    if (::unlinkat(folder.fd(), name.c_str(), 0) == 0) ++nRemoved;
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
