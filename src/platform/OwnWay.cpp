#include "platform/OwnWay.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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
bool OwnerTaken(uid_t uid, uid_t user, std::string_view entry) {
  if (uid == 0 || uid == user) return true;
  const std::filesystem::path path(entry);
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
  std::size_t nPath = 0;  // its path: the walk's path up to this length
  bool bOpen = false;
  struct stat st {};  // as opened
};

// The path of the entry name in the folder at path, as the walk names it.
std::string Entry(std::string_view folder, const std::string& name) {
  std::string entry;
  entry.reserve(folder.size() + 1 + name.size());
  entry += folder;
  if (entry.empty() || entry.back() != '/') entry += '/';
  entry += name;
  return entry;
}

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
std::optional<OwnWay> JudgeFolder(const struct stat& folder, uid_t user, GroupsSeen& groups, std::string_view path,
                                  bool* pOpen) {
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

// Appends the names of the way path gives (without empty ones) to names,
// which holds the next name to walk last: path's first name ends up last.
void PushNames(std::string_view path, bool bMake, std::vector<Name>& names) {
  const std::size_t nFirst = names.size();
  for (std::size_t at = 0; at < path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    if (end > at) names.push_back({std::string(path.substr(at, end - at)), bMake});
    at = end + 1;
  }
  std::reverse(names.begin() + std::ptrdiff_t(nFirst), names.end());
}

OwnWay Walk(const std::filesystem::path& path, MakeFolders make) {
  if (path.empty()) return Verdict(OwnWay::Verdict::kFailed);
  std::string whole = path.native();
  if (!path.is_absolute()) {
    std::error_code ec;
    whole = (std::filesystem::current_path(ec) / path).native();
    if (ec) return Verdict(OwnWay::Verdict::kFailed);
  }
  const uid_t user = ::geteuid();
  GroupsSeen groups;
  // The path walked so far, without links: each level's is its beginning.
  std::string walked = "/";
  walked.reserve(whole.size() + 64);
  Level root;
  root.fd = std::make_shared<Descriptor>(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  root.nPath = walked.size();
  if (root.fd->Get() < 0 || ::fstat(root.fd->Get(), &root.st) != 0) return Verdict(OwnWay::Verdict::kFailed);
  if (std::optional<OwnWay> refused = JudgeFolder(root.st, user, groups, walked, &root.bOpen)) return *refused;

  // The names still to walk, the next last.
  std::vector<Name> names;
  names.reserve(16);
  PushNames(whole, make != MakeFolders::kNone, names);
  if (make == MakeFolders::kBeforeEnd && !names.empty()) names.front().bMake = false;
  std::vector<Level> levels;
  levels.reserve(names.size() + 1);
  levels.push_back(std::move(root));
  const auto pathOf = [&walked](const Level& level) { return std::string_view(walked).substr(0, level.nPath); };
  // What is missing from the folder at level on is the user's to make.
  const auto missing = [&names, &pathOf](const Level& level) {
    OwnWay way;
    way.verdict = OwnWay::Verdict::kOwn;
    const std::string_view folder = pathOf(level);
    std::string end(folder);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      if (end.back() != '/') end += '/';
      end += it->name;
      way.rest /= it->name;
    }
    way.end = std::move(end);
    way.bOpen = level.bOpen;
    way.folder = FolderHandle(level.fd, std::filesystem::path(folder), level.bOpen);
    return way;
  };
  int nLinks = 0;
  int nLooksAgain = 0;
  while (!names.empty()) {
    const std::string& name = names.back().name;
    if (name == ".") {
      names.pop_back();
      continue;
    }
    if (name == "..") {
      names.pop_back();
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
    if (g_bHooked) Hook(Entry(pathOf(level), name));
    if (nLooked != 0) {
      if (nError != ENOENT) return Verdict(OwnWay::Verdict::kFailed);
      if (names.back().bMake) {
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
      return missing(level);
    }
    // From the first folder that others may write on, nothing of theirs.
    if (level.bOpen && st.st_uid != 0 && st.st_uid != user && !OwnerTaken(st.st_uid, user, Entry(pathOf(level), name))) {
      return Refused(Entry(pathOf(level), name), OwnWay::Refusal::kOwner);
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
      const bool bMake = names.back().bMake;
      names.pop_back();
      PushNames(target, bMake, names);
      if (target.starts_with('/')) levels.resize(1);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      if (!bLast) return Verdict(OwnWay::Verdict::kFailed);  // a file where a folder should be
      OwnWay way = missing(level);
      way.bExists = true;
      way.st = st;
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
    walked.resize(level.nPath);
    if (walked.back() != '/') walked += '/';
    walked += name;
    if (std::optional<OwnWay> refused = JudgeFolder(stOpen, user, groups, walked, &bOpen)) return *refused;
    Level next;
    next.fd = std::move(fd);
    next.nPath = walked.size();
    next.bOpen = level.bOpen || bOpen;
    next.st = stOpen;
    names.pop_back();
    levels.push_back(std::move(next));
  }
  // Ends at a folder: whatever is in it may be another's when it, or one
  // before it, may be written by others.
  OwnWay way = missing(levels.back());
  way.bExists = true;
  way.st = levels.back().st;
  return way;
}

}  // namespace

OwnWay WalkOwnWay(const std::filesystem::path& path, MakeFolders make) {
  OwnWay way = Walk(path, make);
  if (way.verdict == OwnWay::Verdict::kOwn && g_bHooked) Hook({});
  return way;
}

}  // namespace platform
