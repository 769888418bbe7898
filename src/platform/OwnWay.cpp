#include "platform/OwnWay.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/Descriptor.h"

namespace platform {
namespace {

constexpr int kMaxLinks = 40;
// The longest link target read (a path may be no longer).
constexpr std::size_t kMaxLinkBytes = std::size_t(1) << 16;
// The most room a lookup in the user or group database is given: an entry
// longer than this is an error (which cannot tell), never an end.
constexpr std::size_t kMaxLookupBytes = std::size_t(1) << 24;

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
// Who may write: the user and group databases

std::mutex g_accountsMutex;  // the user list is walked through the C library's one cursor
std::filesystem::path g_passwdFile;  // tests: read instead of the system's databases
std::filesystem::path g_groupFile;
bool g_bUsersListed = true;  // tests: the user list shows the file's users (else none)

// The answer of the one listing of users a run makes: whether a user other
// than user has gid as primary group (or the list could not be read to its
// end, which cannot tell).
struct Listing {
  uid_t user;
  gid_t gid;
  bool bOther;
};
std::optional<Listing> g_listing;

// The answer of the one reading of the group database's members of the
// user's primary group a run makes: whether every name it lists is one of
// the user's (not where the group is unknown or cannot be read).
struct Members {
  uid_t user;
  gid_t gid;
  bool bUsersAlone;
};
std::optional<Members> g_members;

// The answer of a lookup in the user or group database: an entry (kFound),
// none (the database does not know it, or a listing has ended), or an error
// (the database could not be read): then the walk cannot tell.
enum class Looked { kFound, kNone, kError };

// Asks through lookup (a get*_r call, with LookUpWithRoom), which puts its
// entry's address into pEntry: an entry, none ("not found" and the end of
// a listing are 0 without an entry, or ENOENT), or an error.
template <typename Entry>
Looked LookUp(std::vector<char>& buffer, Entry* const& pEntry,
              const std::function<int(char* pBuffer, std::size_t nSize)>& lookup) {
  const int nResult = LookUpWithRoom(buffer, lookup);
  if (nResult == 0) return pEntry != nullptr ? Looked::kFound : Looked::kNone;
  return nResult == ENOENT ? Looked::kNone : Looked::kError;
}

// The system's local account file (/etc/passwd, /etc/group) can be read.
// The C library answers a listing whose local file it cannot open as one
// that has ended, and a lookup there as "not found" (the next name service
// may answer for a few built-in entries): a database that cannot be read
// whole is seen here, before it is asked.
bool LocalFileReadable(const char* pszFile) {
  const int fd = ::open(pszFile, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Tests: the first entry of the passwd file for which match is true.
Looked FindInFile(const std::function<bool(const struct passwd&)>& match, std::vector<char>& buffer,
                  struct passwd& found) {
  std::FILE* file = std::fopen(g_passwdFile.c_str(), "re");
  if (file == nullptr) return Looked::kError;
  struct passwd* pEntry = nullptr;
  Looked looked = Looked::kNone;
  do {
    looked = LookUp(buffer, pEntry, [&](char* pBuffer, std::size_t nSize) {
      return ::fgetpwent_r(file, &found, pBuffer, nSize, &pEntry);
    });
  } while (looked == Looked::kFound && !match(found));
  std::fclose(file);
  return looked;
}

// The user's primary group, asked by the user's own id (never a listing):
// the user database's, or the group the program runs with where the
// database does not know the user; none when the database cannot be read.
std::optional<gid_t> PrimaryGroup(uid_t user) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  Looked looked = Looked::kError;
  if (!g_passwdFile.empty()) {
    looked = FindInFile([&](const struct passwd& e) { return e.pw_uid == user; }, buffer, entry);
  } else {
    struct passwd* pEntry = nullptr;
    looked = LookUp(buffer, pEntry, [&](char* pBuffer, std::size_t nSize) {
      return ::getpwuid_r(user, &entry, pBuffer, nSize, &pEntry);
    });
  }
  switch (looked) {
    case Looked::kFound: return entry.pw_gid;
    case Looked::kNone: return ::getegid();
    case Looked::kError: break;
  }
  return std::nullopt;
}

// The name is one of the user's (a user may have several), asked by the
// name; not when the database cannot be read.
bool NameOfUser(const std::string& name, uid_t user) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  Looked looked = Looked::kError;
  if (!g_passwdFile.empty()) {
    looked = FindInFile([&](const struct passwd& e) { return name == e.pw_name; }, buffer, entry);
  } else {
    struct passwd* pEntry = nullptr;
    looked = LookUp(buffer, pEntry, [&](char* pBuffer, std::size_t nSize) {
      return ::getpwnam_r(name.c_str(), &entry, pBuffer, nSize, &pEntry);
    });
  }
  return looked == Looked::kFound && entry.pw_uid == user;
}

// Whether a user the user list shows, other than user, has gid as primary
// group: the list is read to its end (a name service that lists no users
// shows none). None when it cannot tell: the list stopped with an error.
std::optional<bool> OtherUserListedWithPrimary(gid_t gid, uid_t user) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* pEntry = nullptr;
  std::FILE* file = nullptr;
  if (!g_passwdFile.empty()) {
    if (!g_bUsersListed) return false;
    file = std::fopen(g_passwdFile.c_str(), "re");
    if (file == nullptr) return std::nullopt;
  } else {
    // (An unreadable local file lists as no users at all.)
    if (!LocalFileReadable("/etc/passwd")) return std::nullopt;
    ::setpwent();
  }
  std::optional<bool> other = false;
  for (;;) {
    const Looked looked = LookUp(buffer, pEntry, [&](char* pBuffer, std::size_t nSize) {
      return file != nullptr ? ::fgetpwent_r(file, &entry, pBuffer, nSize, &pEntry)
                             : ::getpwent_r(&entry, pBuffer, nSize, &pEntry);
    });
    if (looked == Looked::kError) other = std::nullopt;
    if (looked != Looked::kFound) break;
    if (entry.pw_gid == gid && entry.pw_uid != user) {
      other = true;
      break;
    }
  }
  if (file != nullptr) {
    std::fclose(file);
  } else {
    ::endpwent();
  }
  return other;
}

// The names listed as members of the group, each once; none when the
// group database has no such group, or cannot be read.
std::optional<std::vector<std::string>> GroupMembers(gid_t gid) {
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* pEntry = nullptr;
  Looked looked = Looked::kError;
  if (!g_groupFile.empty()) {
    std::FILE* file = std::fopen(g_groupFile.c_str(), "re");
    if (file == nullptr) return std::nullopt;
    do {
      looked = LookUp(buffer, pEntry, [&](char* pBuffer, std::size_t nSize) {
        return ::fgetgrent_r(file, &entry, pBuffer, nSize, &pEntry);
      });
    } while (looked == Looked::kFound && entry.gr_gid != gid);
    std::fclose(file);
  } else {
    // (Without the local file, another name service may answer for the
    // group with no members.)
    if (!LocalFileReadable("/etc/group")) return std::nullopt;
    looked = LookUp(buffer, pEntry, [&](char* pBuffer, std::size_t nSize) {
      return ::getgrgid_r(gid, &entry, pBuffer, nSize, &pEntry);
    });
  }
  if (looked != Looked::kFound) return std::nullopt;
  // Each name once, however often the group lists it.
  std::vector<std::string> members;
  std::unordered_set<std::string_view> listed;
  for (char** ppName = entry.gr_mem; ppName != nullptr && *ppName != nullptr; ++ppName) {
    if (listed.insert(*ppName).second) members.emplace_back(*ppName);
  }
  return members;
}

// The group is the user's private group: the user's primary group, known
// to the group database, with no member listed but the user and, where the
// user list shows its users, no other user with it as primary group. Only
// the user's own entry is asked for each time; the group's members and the
// user list are read once in a run (the account databases change by an
// administrator's hand), and only once the user's primary group may write
// what a walk looks at: a group that lists many names, or one name over
// and over, costs a start one reading, not one a walk.
bool PrivateGroup(gid_t gid, uid_t user) {
  std::lock_guard lock(g_accountsMutex);
  // (Nor when the database cannot be read.)
  if (const std::optional<gid_t> primary = PrimaryGroup(user); !primary || *primary != gid) return false;
  if (!g_members || g_members->user != user || g_members->gid != gid) {
    const std::optional<std::vector<std::string>> members = GroupMembers(gid);
    bool bUsersAlone = members.has_value();
    for (std::size_t i = 0; bUsersAlone && i < members->size(); ++i) bUsersAlone = NameOfUser((*members)[i], user);
    g_members = Members{user, gid, bUsersAlone};
  }
  if (!g_members->bUsersAlone) return false;
  if (!g_listing || g_listing->user != user || g_listing->gid != gid) {
    // A list that cannot be read to its end cannot tell: as if it showed one.
    g_listing = Listing{user, gid, OtherUserListedWithPrimary(gid, user).value_or(true)};
  }
  return !g_listing->bOther;
}

// The groups one walk found to be the user's private group or not: each
// is judged once in a walk.
using GroupsSeen = std::vector<std::pair<gid_t, bool>>;

bool PrivateGroup(gid_t gid, uid_t user, GroupsSeen& groups) {
  auto seen = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == gid; });
  if (seen == groups.end()) seen = groups.insert(groups.end(), {gid, PrivateGroup(gid, user)});
  return seen->second;
}

// An entry of an access list lets its users change what it is on: write,
// and for a folder search too (the kernel adds, renames and removes a
// folder's entries only for whom it lets do both).
bool EntryWrites(acl_entry_t entry, bool bFolder) {
  acl_permset_t permset = nullptr;
  return ::acl_get_permset(entry, &permset) == 0 && ::acl_get_perm(permset, ACL_WRITE) == 1 &&
         (!bFolder || ::acl_get_perm(permset, ACL_EXECUTE) == 1);
}

// The same for a class of the mode (its write and search bits).
bool ClassWrites(mode_t mode, mode_t write, mode_t search, bool bFolder) {
  return (mode & write) != 0 && (!bFolder || (mode & search) != 0);
}

// Someone besides user and root may write an entry of mode (a folder:
// bFolder) and group gid with the access list acl, as the kernel decides
// it: anyone, when its other class may; the owning group, and each user
// and group the list names, when its entry lets them and so does its mask
// (the mode's group bits). A group that may write is others unless it is
// the user's private group.
bool ListLetsOthersWrite(acl_t acl, mode_t mode, gid_t gid, bool bFolder, uid_t user, GroupsSeen& groups) {
  if (ClassWrites(mode, S_IWOTH, S_IXOTH, bFolder)) return true;
  // The group class (the owning group, or an access list's mask) may not
  // write: nobody in it may.
  if (!ClassWrites(mode, S_IWGRP, S_IXGRP, bFolder)) return false;
  // (The mode's group bits are the list's mask, which lets write: each
  // entry's own write decides.)
  bool bOthers = false;
  acl_entry_t entry = nullptr;
  for (int nWhich = ACL_FIRST_ENTRY; !bOthers && ::acl_get_entry(acl, nWhich, &entry) == 1;
       nWhich = ACL_NEXT_ENTRY) {
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    if (::acl_get_tag_type(entry, &tag) != 0) continue;
    if ((tag != ACL_GROUP_OBJ && tag != ACL_USER && tag != ACL_GROUP) || !EntryWrites(entry, bFolder)) continue;
    if (tag == ACL_GROUP_OBJ) {
      bOthers = !PrivateGroup(gid, user, groups);
      continue;
    }
    // A named user or group: one whose id cannot be read is another's.
    void* pId = ::acl_get_qualifier(entry);
    const id_t id = pId != nullptr ? *static_cast<const id_t*>(pId) : id_t(-1);
    if (pId != nullptr) ::acl_free(pId);
    bOthers = tag == ACL_USER ? id != user && id != 0 : !PrivateGroup(gid_t(id), user, groups);
  }
  return bOthers;
}

// The same for the open entry fd (st its state), by its own access list.
bool OthersMayWriteEntry(int fd, const struct stat& st, uid_t user, GroupsSeen& groups) {
  const bool bFolder = S_ISDIR(st.st_mode);
  if (ClassWrites(st.st_mode, S_IWOTH, S_IXOTH, bFolder)) return true;
  if (!ClassWrites(st.st_mode, S_IWGRP, S_IXGRP, bFolder)) return false;
  // Where the file system keeps no access lists, the one the mode makes:
  // its group. Where a list it may have cannot be read, the group class
  // that may write may hold anyone it names: that cannot be told.
  bool bUnread = false;
  acl_t acl = AccessListOf(fd, &bUnread);
  if (bUnread) return true;
  if (acl == nullptr) acl = ::acl_from_mode(st.st_mode);
  if (acl == nullptr) return true;  // (out of memory: nothing to tell by)
  const bool bOthers = ListLetsOthersWrite(acl, st.st_mode, st.st_gid, bFolder, user, groups);
  ::acl_free(acl);
  return bOthers;
}

// The permission bits the access list acl makes its entry's mode: its
// owner's, its mask's (else its owning group's) and anyone else's.
mode_t ModeOfList(acl_t acl) {
  mode_t owner = 0, group = 0, mask = 0, others = 0;
  bool bMask = false;
  acl_entry_t entry = nullptr;
  for (int nWhich = ACL_FIRST_ENTRY; ::acl_get_entry(acl, nWhich, &entry) == 1; nWhich = ACL_NEXT_ENTRY) {
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    acl_permset_t permset = nullptr;
    if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &permset) != 0) continue;
    const mode_t bits = (::acl_get_perm(permset, ACL_READ) == 1 ? 4 : 0) |
                        (::acl_get_perm(permset, ACL_WRITE) == 1 ? 2 : 0) |
                        (::acl_get_perm(permset, ACL_EXECUTE) == 1 ? 1 : 0);
    switch (tag) {
      case ACL_USER_OBJ: owner = bits; break;
      case ACL_GROUP_OBJ: group = bits; break;
      case ACL_MASK:
        mask = bits;
        bMask = true;
        break;
      case ACL_OTHER: others = bits; break;
      default: break;
    }
  }
  return (owner << 6) | ((bMask ? mask : group) << 3) | others;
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
  kNone,    // nobody: neither anyone, nor a group (unless the user's private one) or another user an
            // access list lets write
  kSticky,  // others may add entries, but not rename or remove the user's (sticky)
  kFree,    // others may rename and remove the user's entries
};

Writers FolderWriters(int fd, const struct stat& folder, uid_t user, GroupsSeen& groups) {
  if (!ClassWrites(folder.st_mode, S_IWOTH, S_IXOTH, true) && !ClassWrites(folder.st_mode, S_IWGRP, S_IXGRP, true)) {
    return Writers::kNone;
  }
  // A sticky folder keeps the user's entries whoever else may write it:
  // only a folder that is not needs to know who may.
  if ((folder.st_mode & S_ISVTX) != 0) return Writers::kSticky;
  return OthersMayWriteEntry(fd, folder, user, groups) ? Writers::kFree : Writers::kNone;
}

// A folder walked into: open (for looking up its entries only), its path
// without links, whether it or a folder before it may be written by
// others, and whether others may add entries to it.
struct Level {
  std::shared_ptr<Descriptor> fd;
  std::size_t nPath = 0;  // its path: the walk's path up to this length
  bool bOpen = false;
  bool bShared = false;  // others may add entries to it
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

// A folder on the way, as opened at path (fd, in the state folder): the
// user's or root's, and nobody else may rename what is in it (refused:
// kOthers, with why). *pOpen: others may add entries to it.
std::optional<OwnWay> JudgeFolder(int fd, const struct stat& folder, uid_t user, GroupsSeen& groups,
                                  std::string_view path, bool* pOpen) {
  if (!OwnerTaken(folder.st_uid, user, path)) return Refused(path, OwnWay::Refusal::kOwner);
  const Writers writers = FolderWriters(fd, folder, user, groups);
  if (writers == Writers::kFree) return Refused(path, OwnWay::Refusal::kWritable);
  *pOpen = writers == Writers::kSticky;
  return std::nullopt;
}

// Looking again at an entry replaced while it was looked at: this many
// times in all, so that no other program keeps the walk going.
constexpr int kMaxLooksAgain = 100;

}  // namespace

bool UserOrRoot(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

int LookUpWithRoom(std::vector<char>& buffer, const std::function<int(char*, std::size_t)>& lookup) {
  if (buffer.empty()) buffer.resize(1024);
  for (;;) {
    const int nResult = lookup(buffer.data(), buffer.size());
    if (nResult != ERANGE || buffer.size() >= kMaxLookupBytes) return nResult;
    buffer.resize(std::min(buffer.size() * 2, kMaxLookupBytes));
  }
}

bool MakeOwnFolder(const std::filesystem::path& folder) {
  const OwnWay way = WalkOwnWay(folder, MakeFolders::kAll);
  return way.verdict == OwnWay::Verdict::kOwn && way.bExists;
}

void SetOwnWayHook(std::function<void(const std::filesystem::path&)> hook) {
  std::lock_guard lock(g_hookMutex);
  g_bHooked = bool(hook);
  g_hook = std::move(hook);
}

bool OthersMayWrite(int fd, const struct stat& st) {
  GroupsSeen groups;
  return OthersMayWriteEntry(fd, st, ::geteuid(), groups);
}

bool OthersCouldWrite(acl_t acl, gid_t gid) {
  GroupsSeen groups;
  return ListLetsOthersWrite(acl, ModeOfList(acl), gid, false, ::geteuid(), groups);
}

namespace {

// The access list of the open file or folder fd, or null with errno set.
acl_t ReadAccessList(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1) return nullptr;
  if ((flags & O_PATH) == 0) return ::acl_get_fd(fd);
  // A folder opened for its path only: opened again, for reading, through
  // that handle (a folder the user may not read: through its name in /proc).
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    const int nFolder = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nFolder >= 0) {
      acl_t acl = ::acl_get_fd(nFolder);
      const int nError = errno;
      ::close(nFolder);
      errno = nError;
      return acl;
    }
  }
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return ::acl_get_file(proc.c_str(), ACL_TYPE_ACCESS);
}

}  // namespace

acl_t AccessListOf(int fd, bool* pUnread) {
  acl_t acl = ReadAccessList(fd);
  // (Only a file system that keeps no lists says so: it has none.)
  if (pUnread != nullptr) *pUnread = acl == nullptr && errno != ENOTSUP && errno != EOPNOTSUPP;
  return acl;
}

void SetAccountFilesForTests(const std::filesystem::path& passwd, const std::filesystem::path& group,
                             bool bUsersListed) {
  std::lock_guard lock(g_accountsMutex);
  g_passwdFile = passwd;
  g_groupFile = group;
  g_bUsersListed = bUsersListed;
  g_listing.reset();
  g_members.reset();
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
  if (std::optional<OwnWay> refused = JudgeFolder(root.fd->Get(), root.st, user, groups, walked, &root.bShared)) {
    return *refused;
  }
  root.bOpen = root.bShared;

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
    way.folder = FolderHandle(level.fd, std::filesystem::path(folder), level.bShared);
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
    if (std::optional<OwnWay> refused = JudgeFolder(fd->Get(), stOpen, user, groups, walked, &bOpen)) {
      return *refused;
    }
    Level next;
    next.fd = std::move(fd);
    next.nPath = walked.size();
    next.bOpen = level.bOpen || bOpen;
    next.bShared = bOpen;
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

FolderHandle OwnSubfolder(const FolderHandle& folder, const std::string& name) {
  if (folder.empty() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
  auto fd = std::make_shared<Descriptor>(
      ::openat(folder.fd(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (fd->Get() < 0 || ::fstat(fd->Get(), &st) != 0) return {};
  GroupsSeen groups;
  bool bOpen = false;
  const std::filesystem::path path = folder.path() / name;
  if (JudgeFolder(fd->Get(), st, ::geteuid(), groups, path.native(), &bOpen)) return {};
  return FolderHandle(std::move(fd), path, bOpen);
}

OwnWay WalkOwnWay(const std::filesystem::path& path, MakeFolders make) {
  OwnWay way = Walk(path, make);
  if (way.verdict == OwnWay::Verdict::kOwn && g_bHooked) Hook({});
  return way;
}

}  // namespace platform
