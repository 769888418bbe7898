#include "platform/OwnWay.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/Descriptor.h"

namespace platform {
namespace {

constexpr int kMaxLinks = 40;
// The longest link target read (a path may be no longer).
constexpr std::size_t kMaxLinkBytes = std::size_t(1) << 16;

std::mutex g_hookMutex;
std::function<void(const std::filesystem::path&)> g_hook;
std::atomic<bool> g_bHooked{false};  // a hook is set: the walk names each entry for it

void Hook(const std::filesystem::path& entry) {
  std::function<void(const std::filesystem::path&)> hook;
  {
    std::lock_guard lock(g_hookMutex);
    hook = g_hook;
  }
  if (hook) hook(entry);
}

// ---------------------------------------------------------------------------
// Who may write a folder: the user and group databases

std::mutex g_accountsMutex;  // the databases are walked through the C library's one cursor
std::filesystem::path g_passwdFile;  // tests: read instead of the system's databases
std::filesystem::path g_groupFile;

// Calls each with every entry of the user database until it returns false;
// false when it did, or when the database could not be read to its end.
bool ForEachUser(const std::function<bool(const struct passwd&)>& each) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* pEntry = nullptr;
  if (!g_passwdFile.empty()) {
    std::FILE* file = std::fopen(g_passwdFile.c_str(), "re");
    if (file == nullptr) return false;
    int nError = 0;
    while ((nError = ::fgetpwent_r(file, &entry, buffer.data(), buffer.size(), &pEntry)) == 0) {
      if (!each(entry)) break;
    }
    std::fclose(file);
    return nError == ENOENT;
  }
  ::setpwent();
  int nError = 0;
  while ((nError = ::getpwent_r(&entry, buffer.data(), buffer.size(), &pEntry)) == 0) {
    if (!each(entry)) break;
  }
  ::endpwent();
  return nError == ENOENT;
}

// The names listed as members of the group; none when the group database
// has no such group (or cannot be read).
std::optional<std::vector<std::string>> GroupMembers(gid_t gid) {
  std::vector<char> buffer(65536);
  struct group entry {};
  struct group* pEntry = nullptr;
  bool bFound = false;
  if (!g_groupFile.empty()) {
    std::FILE* file = std::fopen(g_groupFile.c_str(), "re");
    if (file == nullptr) return std::nullopt;
    while (::fgetgrent_r(file, &entry, buffer.data(), buffer.size(), &pEntry) == 0) {
      if (entry.gr_gid == gid) {
        bFound = true;
        break;
      }
    }
    std::fclose(file);
  } else {
    bFound = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &pEntry) == 0 && pEntry != nullptr;
  }
  if (!bFound) return std::nullopt;
  std::vector<std::string> members;
  for (char** ppName = entry.gr_mem; ppName != nullptr && *ppName != nullptr; ++ppName) members.emplace_back(*ppName);
  return members;
}

// The group is the user's private group: the user is in it, and nobody
// else, neither listed as a member nor by having it as primary group. A
// group the databases do not show whole (not found, not read to the end)
// is not.
bool GroupOfUserAlone(gid_t gid, uid_t uid) {
  std::lock_guard lock(g_accountsMutex);
  const std::optional<std::vector<std::string>> members = GroupMembers(gid);
  if (!members) return false;
  std::set<std::string> userNames;  // the user's names (one user may have several)
  bool bUserIn = false;
  const bool bRead = ForEachUser([&](const struct passwd& user) {
    if (user.pw_uid == uid) {
      userNames.insert(user.pw_name);
      bUserIn = bUserIn || user.pw_gid == gid;
      return true;
    }
    return user.pw_gid != gid;
  });
  if (!bRead) return false;
  for (const std::string& name : *members) {
    if (userNames.count(name) == 0) return false;
    bUserIn = true;
  }
  return bUserIn;
}

// ---------------------------------------------------------------------------
// Whose an entry is

// Whether a path is a folder above another (a proper ancestor of it, by
// their names).
bool IsAbove(const std::filesystem::path& folder, const std::filesystem::path& below) {
  auto itBelow = below.begin();
  for (const std::filesystem::path& part : folder) {
    if (part.empty()) continue;
    if (itBelow == below.end() || *itBelow != part) return false;
    ++itBelow;
  }
  for (; itBelow != below.end(); ++itBelow) {
    if (!itBelow->empty()) return true;
  }
  return false;
}

// An id from one of the kernel's overflow files; -1 when it cannot be read.
long long ReadId(const char* pszFile) {
  std::FILE* file = std::fopen(pszFile, "re");
  if (file == nullptr) return -1;
  long long nId = -1;
  if (std::fscanf(file, "%lld", &nId) != 1) nId = -1;
  std::fclose(file);
  return nId;
}

// This process runs in a user namespace that does not map root: what root
// owns shows as the overflow id there, as does what any other user left
// unmapped owns.
bool RootUnmapped() {
  std::FILE* file = std::fopen("/proc/self/uid_map", "re");
  if (file == nullptr) return false;
  bool bRootMapped = false;
  unsigned long long nInside = 0, nOutside = 0, nCount = 0;
  while (std::fscanf(file, "%llu %llu %llu", &nInside, &nOutside, &nCount) == 3) {
    if (nOutside == 0 && nCount > 0) bRootMapped = true;
  }
  std::fclose(file);
  return !bRootMapped;
}

// The entry at path (as the walk names it: without links), owned by uid,
// is the user's or root's. In a user namespace that does not map root,
// the folders above the user's home folder (`/`, `/home`) show as owned by
// the overflow id: there that owner is taken as root's (as a way that
// stops at the home folder would never look at them); everywhere else it
// is another user's.
bool OwnerTaken(uid_t uid, uid_t user, const std::filesystem::path& path) {
  if (uid == 0 || uid == user) return true;
  if (static_cast<long long>(uid) != ReadId("/proc/sys/kernel/overflowuid") || !RootUnmapped()) return false;
  const std::filesystem::path home = HomeFolder();
  if (home.empty()) return false;
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(home, ec);
  return IsAbove(path, home.lexically_normal()) || (!ec && IsAbove(path, real));
}

// Who besides the user and root may add, rename and remove entries in a
// folder.
enum class Writers {
  kNone,    // nobody: not writable by its group (unless that is the user's private group) nor by anyone
  kSticky,  // others may add entries, but not rename or remove the user's (sticky)
  kFree,    // others may rename and remove the user's entries
};

// The groups one walk found to be the user's private group or not: the
// databases are read once per group in a walk, never kept past it.
using GroupsSeen = std::vector<std::pair<gid_t, bool>>;

Writers FolderWriters(const struct stat& folder, uid_t user, GroupsSeen& groups) {
  const bool bAnyone = (folder.st_mode & S_IWOTH) != 0;
  const bool bGroup = (folder.st_mode & S_IWGRP) != 0;
  if (!bAnyone && !bGroup) return Writers::kNone;
  // A sticky folder keeps the user's entries whoever else may write it:
  // only a folder that is not needs to know who is in its group.
  if ((folder.st_mode & S_ISVTX) != 0) return Writers::kSticky;
  if (bAnyone) return Writers::kFree;
  auto seen = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == folder.st_gid; });
  if (seen == groups.end()) seen = groups.insert(groups.end(), {folder.st_gid, GroupOfUserAlone(folder.st_gid, user)});
  return seen->second ? Writers::kNone : Writers::kFree;
}

// A folder walked into: open (for looking up its entries only), its path
// without links, and whether it or a folder before it may be written by
// others.
struct Level {
  std::shared_ptr<Descriptor> fd;
  std::filesystem::path path;
  bool bOpen = false;
};

OwnWay Verdict(OwnWay::Verdict verdict) {
  OwnWay way;
  way.verdict = verdict;
  return way;
}

// Another user's way, and the entry on it that made it so.
OwnWay Refused(const std::filesystem::path& entry, OwnWay::Refusal refusal) {
  OwnWay way = Verdict(OwnWay::Verdict::kOthers);
  way.refused = entry;
  way.refusal = refusal;
  return way;
}

// A folder on the way, as opened at path: the user's or root's, and
// nobody else may rename what is in it (refused: kOthers, with why).
// *pOpen: others may add entries to it.
std::optional<OwnWay> JudgeFolder(const struct stat& folder, uid_t user, GroupsSeen& groups,
                                  const std::filesystem::path& path, bool* pOpen) {
  if (!OwnerTaken(folder.st_uid, user, path)) return Refused(path, OwnWay::Refusal::kOwner);
  const Writers writers = FolderWriters(folder, user, groups);
  if (writers == Writers::kFree) return Refused(path, OwnWay::Refusal::kWritable);
  *pOpen = writers == Writers::kSticky;
  return std::nullopt;
}

// Looking again at an entry replaced while it was looked at: this many
// times in all, so that no other program keeps the walk going.
constexpr int kMaxLooksAgain = 100;

}  // namespace

bool UserOrRoot(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

bool MakeOwnFolder(const std::filesystem::path& folder) {
  const OwnWay way = WalkOwnWay(folder, MakeFolders::kAll);
  return way.verdict == OwnWay::Verdict::kOwn && way.bExists;
}

void SetOwnWayHook(std::function<void(const std::filesystem::path&)> hook) {
  std::lock_guard lock(g_hookMutex);
  g_bHooked = bool(hook);
  g_hook = std::move(hook);
}

void SetAccountFilesForTests(const std::filesystem::path& passwd, const std::filesystem::path& group) {
  std::lock_guard lock(g_accountsMutex);
  g_passwdFile = passwd;
  g_groupFile = group;
}

namespace {

// A name still to walk, and whether it is made when missing.
struct Name {
  std::string name;
  bool bMake = false;
};

OwnWay Walk(const std::filesystem::path& path, MakeFolders make) {
  if (path.empty()) return Verdict(OwnWay::Verdict::kFailed);
  std::filesystem::path whole = path;
  if (!whole.is_absolute()) {
    std::error_code ec;
    whole = std::filesystem::current_path(ec) / path;
    if (ec) return Verdict(OwnWay::Verdict::kFailed);
  }
  const uid_t user = ::geteuid();
  GroupsSeen groups;
  Level root;
  root.fd = std::make_shared<Descriptor>(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  root.path = "/";
  struct stat stRoot {};
  if (root.fd->Get() < 0 || ::fstat(root.fd->Get(), &stRoot) != 0) return Verdict(OwnWay::Verdict::kFailed);
  if (std::optional<OwnWay> refused = JudgeFolder(stRoot, user, groups, root.path, &root.bOpen)) return *refused;

  // The names still to walk, the next first.
  std::deque<Name> names;
  for (const std::filesystem::path& part : whole.relative_path()) {
    if (!part.empty()) names.push_back({part.string(), make != MakeFolders::kNone});
  }
  if (make == MakeFolders::kBeforeEnd && !names.empty()) names.back().bMake = false;
  std::vector<Level> levels{root};
  int nLinks = 0;
  int nLooksAgain = 0;
  while (!names.empty()) {
    const std::string name = names.front().name;
    if (name == ".") {
      names.pop_front();
      continue;
    }
    if (name == "..") {
      names.pop_front();
      if (levels.size() > 1) levels.pop_back();
      continue;
    }
    const Level& level = levels.back();
    const bool bLast = names.size() == 1;
    // A folder on the way is looked at as it is opened (as a folder, so
    // that an automounted one is mounted, not followed if it is a link):
    // the walk goes on from the very folder it judged. Anything else there
    // (a link, a file), and the end, most often a file, are looked at by
    // their names; a folder at the end is opened after its look.
    struct stat st {};
    std::shared_ptr<Descriptor> fd;
    int nLooked = -1;
    int nError = 0;
    bool bByName = bLast;
    if (!bLast) {
      const int nFd = ::openat(level.fd->Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      nError = errno;
      if (nFd >= 0) {
        fd = std::make_shared<Descriptor>(nFd);
        nLooked = ::fstat(nFd, &st);
        nError = errno;
      } else {
        bByName = nError == ENOTDIR || nError == ELOOP;  // no folder: a link or a file
      }
    }
    if (bByName) {
      nLooked = ::fstatat(level.fd->Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
      nError = errno;
    }
    if (g_bHooked) Hook(level.path / name);
    if (nLooked != 0) {
      if (nError != ENOENT) return Verdict(OwnWay::Verdict::kFailed);
      if (names.front().bMake) {
        // Made, or made by another program first: looked at next either way.
        // Made here, it is the user's alone whatever the umask took: only
        // the user or root may replace it in a folder the walk took (others
        // may not rename it away even where they may add entries).
        const bool bMade = ::mkdirat(level.fd->Get(), name.c_str(), 0700) == 0;
        if ((!bMade && errno != EEXIST) || ++nLooksAgain >= kMaxLooksAgain ||
            (bMade && ::fchmodat(level.fd->Get(), name.c_str(), 0700, 0) != 0)) {
          return Verdict(OwnWay::Verdict::kFailed);
        }
        continue;
      }
      // What is missing from here on is the user's to make.
      OwnWay way;
      way.verdict = OwnWay::Verdict::kOwn;
      way.end = level.path;
      for (const Name& rest : names) {
        way.end /= rest.name;
        way.rest /= rest.name;
      }
      way.bOpen = level.bOpen;
      way.folder = FolderHandle(level.fd, level.path, level.bOpen);
      return way;
    }
    // From the first folder that others may write on, nothing of theirs.
    if (level.bOpen && !OwnerTaken(st.st_uid, user, level.path / name)) {
      return Refused(level.path / name, OwnWay::Refusal::kOwner);
    }
    if (S_ISLNK(st.st_mode)) {
      if (++nLinks > kMaxLinks) return Verdict(OwnWay::Verdict::kFailed);
      // Its size as reported may be 0 (links of /proc) or stale: read into a
      // buffer that grows until the whole target fits.
      std::string target;
      ssize_t n = -1;
      for (std::size_t nSize = std::max<std::size_t>(std::size_t(st.st_size > 0 ? st.st_size : 0) + 1, 256);
           nSize <= kMaxLinkBytes; nSize *= 2) {
        target.assign(nSize, '\0');
        n = ::readlinkat(level.fd->Get(), name.c_str(), target.data(), target.size());
        if (n < 0 || std::size_t(n) < target.size()) break;
      }
      if (n < 0 || std::size_t(n) >= target.size()) {
        // Replaced meanwhile: looked at again.
        if ((n < 0 && errno != EINVAL && errno != ENOENT) || ++nLooksAgain >= kMaxLooksAgain) {
          return Verdict(OwnWay::Verdict::kFailed);
        }
        continue;
      }
      target.resize(std::size_t(n));
      // Where it leads is made as the link's own name would be.
      const bool bMake = names.front().bMake;
      names.pop_front();
      const std::filesystem::path link(target);
      std::vector<Name> parts;
      for (const std::filesystem::path& part : link.relative_path()) {
        if (!part.empty()) parts.push_back({part.string(), bMake});
      }
      names.insert(names.begin(), parts.begin(), parts.end());
      if (link.is_absolute()) levels.resize(1);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      if (!bLast) return Verdict(OwnWay::Verdict::kFailed);  // a file where a folder should be
      OwnWay way;
      way.verdict = OwnWay::Verdict::kOwn;
      way.end = level.path / name;
      way.bExists = true;
      way.bOpen = level.bOpen;
      way.folder = FolderHandle(level.fd, level.path, level.bOpen);
      way.rest = name;
      return way;
    }
    // The folder as opened is the one judged: what the walk goes on from.
    struct stat stOpen = st;
    if (!fd) {
      fd = std::make_shared<Descriptor>(
          ::openat(level.fd->Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (fd->Get() < 0 || ::fstat(fd->Get(), &stOpen) != 0) {
        // Replaced meanwhile (by a link, a file): looked at again.
        if (fd->Get() < 0 && (errno == ELOOP || errno == ENOTDIR || errno == ENOENT) &&
            ++nLooksAgain < kMaxLooksAgain) {
          continue;
        }
        return Verdict(OwnWay::Verdict::kFailed);
      }
    }
    // Every folder on the way is the user's or root's, and nobody else may
    // rename what is in it.
    bool bOpen = false;
    std::filesystem::path entry = level.path / name;
    if (std::optional<OwnWay> refused = JudgeFolder(stOpen, user, groups, entry, &bOpen)) return *refused;
    Level next;
    next.fd = std::move(fd);
    next.path = std::move(entry);
    next.bOpen = level.bOpen || bOpen;
    names.pop_front();
    levels.push_back(std::move(next));
  }
  // Ends at a folder: whatever is in it may be another's when it, or one
  // before it, may be written by others.
  OwnWay way;
  way.verdict = OwnWay::Verdict::kOwn;
  way.end = levels.back().path;
  way.bExists = true;
  way.bOpen = levels.back().bOpen;
  way.folder = FolderHandle(levels.back().fd, levels.back().path, levels.back().bOpen);
  return way;
}

}  // namespace

FolderHandle OwnSubfolder(const FolderHandle& folder, const std::string& name) {
  if (folder.empty() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
  auto fd = std::make_shared<Descriptor>(
      ::openat(folder.fd(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (fd->Get() < 0 || ::fstat(fd->Get(), &st) != 0) return {};
  GroupsSeen groups;
  bool bOpen = false;
  const std::filesystem::path path = folder.path() / name;
  if (JudgeFolder(st, ::geteuid(), groups, path, &bOpen)) return {};
  return FolderHandle(std::move(fd), path, folder.open() || bOpen);
}

OwnWay WalkOwnWay(const std::filesystem::path& path, MakeFolders make) {
  OwnWay way = Walk(path, make);
  if (way.verdict == OwnWay::Verdict::kOwn && g_bHooked) Hook({});
  return way;
}

}  // namespace platform
