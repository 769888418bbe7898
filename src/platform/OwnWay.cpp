#include "platform/OwnWay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Descriptor.h"

namespace platform {
namespace {

constexpr int kMaxLinks = 40;
// The longest link target read (a path may be no longer).
constexpr std::size_t kMaxLinkBytes = std::size_t(1) << 16;

std::mutex g_hookMutex;
std::function<void(const std::filesystem::path&)> g_hook;

void Hook(const std::filesystem::path& entry) {
  std::function<void(const std::filesystem::path&)> hook;
  {
    std::lock_guard lock(g_hookMutex);
    hook = g_hook;
  }
  if (hook) hook(entry);
}

// A folder others than the user and root may add files to: writable by
// its group or by anyone.
bool WritableByOthers(const struct stat& folder) { return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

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

// Looking again at an entry replaced while it was looked at: this many
// times in all, so that no other program keeps the walk going.
constexpr int kMaxLooksAgain = 100;

}  // namespace

bool UserOrRoot(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

bool MakeOwnFolder(const std::filesystem::path& folder) {
  const OwnWay way = WalkOwnWay(folder, true);
  return way.verdict == OwnWay::Verdict::kOwn && way.bExists;
}

void SetOwnWayHook(std::function<void(const std::filesystem::path&)> hook) {
  std::lock_guard lock(g_hookMutex);
  g_hook = std::move(hook);
}

namespace {

OwnWay Walk(const std::filesystem::path& path, bool bMakeFolders) {
  if (path.empty()) return Verdict(OwnWay::Verdict::kFailed);
  std::filesystem::path whole = path;
  if (!whole.is_absolute()) {
    std::error_code ec;
    whole = std::filesystem::current_path(ec) / path;
    if (ec) return Verdict(OwnWay::Verdict::kFailed);
  }
  Level root;
  root.fd = std::make_shared<Descriptor>(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  root.path = "/";
  struct stat stRoot {};
  if (root.fd->Get() < 0 || ::fstat(root.fd->Get(), &stRoot) != 0) return Verdict(OwnWay::Verdict::kFailed);
  if (!UserOrRoot(stRoot.st_uid)) return Verdict(OwnWay::Verdict::kOthers);
  root.bOpen = WritableByOthers(stRoot);

  // The names still to walk, the next first.
  std::deque<std::string> names;
  for (const std::filesystem::path& part : whole.relative_path()) {
    if (!part.empty()) names.push_back(part.string());
  }
  std::vector<Level> levels{root};
  int nLinks = 0;
  int nLooksAgain = 0;
  while (!names.empty()) {
    const std::string name = names.front();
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
    struct stat st {};
    const int nLooked = ::fstatat(level.fd->Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    const int nError = errno;
    Hook(level.path / name);
    if (nLooked != 0) {
      if (nError != ENOENT) return Verdict(OwnWay::Verdict::kFailed);
      if (bMakeFolders) {
        // Made, or made by another program first: looked at next either way.
        if ((::mkdirat(level.fd->Get(), name.c_str(), 0700) != 0 && errno != EEXIST) ||
            ++nLooksAgain >= kMaxLooksAgain) {
          return Verdict(OwnWay::Verdict::kFailed);
        }
        continue;
      }
      // What is missing from here on is the user's to make.
      OwnWay way;
      way.verdict = OwnWay::Verdict::kOwn;
      way.end = level.path;
      for (const std::string& rest : names) {
        way.end /= rest;
        way.rest /= rest;
      }
      way.bOpen = level.bOpen;
      way.folder = FolderHandle(level.fd, level.path, level.bOpen);
      return way;
    }
    // From the first folder that others may write on, nothing of theirs.
    if (level.bOpen && !UserOrRoot(st.st_uid)) return Verdict(OwnWay::Verdict::kOthers);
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
      names.pop_front();
      const std::filesystem::path link(target);
      std::vector<std::string> parts;
      for (const std::filesystem::path& part : link.relative_path()) {
        if (!part.empty()) parts.push_back(part.string());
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
    auto fd = std::make_shared<Descriptor>(
        ::openat(level.fd->Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat stOpen {};
    if (fd->Get() < 0 || ::fstat(fd->Get(), &stOpen) != 0) {
      // Replaced meanwhile (by a link, a file): looked at again.
      if (fd->Get() < 0 && (errno == ELOOP || errno == ENOTDIR || errno == ENOENT) && ++nLooksAgain < kMaxLooksAgain) {
        continue;
      }
      return Verdict(OwnWay::Verdict::kFailed);
    }
    // Every folder on the way is the user's or root's.
    if (!UserOrRoot(stOpen.st_uid)) return Verdict(OwnWay::Verdict::kOthers);
    Level next;
    next.fd = std::move(fd);
    next.path = level.path / name;
    next.bOpen = level.bOpen || WritableByOthers(stOpen);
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

OwnWay WalkOwnWay(const std::filesystem::path& path, bool bMakeFolders) {
  OwnWay way = Walk(path, bMakeFolders);
  if (way.verdict == OwnWay::Verdict::kOwn) Hook({});
  return way;
}

}  // namespace platform
