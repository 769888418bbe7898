#include "platform/DataFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

#include <iterator>

#include "platform/AtomicFile.h"
#include "platform/OwnWay.h"

namespace platform {
namespace {

constexpr const char* kAppUpdateFolderName = "Updates";

std::mutex g_mutex;
std::filesystem::path g_override;

}  // namespace

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* pFound = nullptr;
  const int nResult = LookUpWithRoom(buffer, [&](char* pBuffer, std::size_t nSize) {
    return ::getpwuid_r(::getuid(), &entry, pBuffer, nSize, &pFound);
  });
  if (nResult != 0 || pFound == nullptr) return {};
  if (pFound->pw_dir == nullptr || pFound->pw_dir[0] != '/') return {};
  return pFound->pw_dir;
}

namespace {

std::filesystem::path DefaultFolder() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else if (std::filesystem::path home = HomeFolder(); !home.empty()) {
    base = home / ".local" / "share";
  } else {
    return {};
  }
  return base / "OrvalisDeviceManager" / "IMG";
}

std::filesystem::path ConfiguredFolder() {
  std::lock_guard lock(g_mutex);
  return g_override.empty() ? DefaultFolder() : g_override;
}

// The folder open as the walk of its way judged it (platform/OwnWay.h),
// made with its missing parents when bMake; empty when its way is not the
// user's or it does not end at an existing folder.
FolderHandle OwnFolder(const std::filesystem::path& folder, bool bMake) {
  if (folder.empty()) return {};
  const OwnWay way = WalkOwnWay(folder, bMake ? MakeFolders::kAll : MakeFolders::kNone);
  if (way.verdict != OwnWay::Verdict::kOwn || !way.bExists || !way.rest.empty()) return {};
  return way.folder;
}

// The folder of file is the data folder or its update folder, however the
// path spells it.
bool InDataFolder(const std::filesystem::path& file) {
  const std::filesystem::path data = ConfiguredFolder();
  if (data.empty() || file.empty() || !file.has_parent_path() || !file.has_filename()) return false;
  const std::filesystem::path parent = file.parent_path().lexically_normal();
  const std::filesystem::path updates = data / kAppUpdateFolderName;
  if (parent == data.lexically_normal() || parent == updates.lexically_normal()) return true;
  struct stat stParent {};
  if (::stat(file.parent_path().c_str(), &stParent) != 0) return false;
  for (const std::filesystem::path& folder : {data, updates}) {
    struct stat stFolder {};
    if (::stat(folder.c_str(), &stFolder) == 0 && stFolder.st_dev == stParent.st_dev &&
        stFolder.st_ino == stParent.st_ino) {
      return true;
    }
  }
  return false;
}

}  // namespace

FolderHandle GetDataFolder() { return OwnFolder(ConfiguredFolder(), false); }

FolderHandle EnsureDataFolder() { return OwnFolder(ConfiguredFolder(), true); }

FolderHandle EnsureAppUpdateFolder() {
  const FolderHandle data = EnsureDataFolder();
  return data.empty() ? FolderHandle() : OwnFolder(data.path() / kAppUpdateFolderName, true);
}

std::filesystem::path DataFolderPath() {
  const std::filesystem::path folder = ConfiguredFolder();
  if (folder.empty() || WalkOwnWay(folder).verdict != OwnWay::Verdict::kOwn) return {};
  return folder;
}

std::filesystem::path NamedDataFolder() { return ConfiguredFolder(); }

OwnWay WalkDataFolder() {
  const std::filesystem::path folder = ConfiguredFolder();
  return folder.empty() ? OwnWay() : WalkOwnWay(folder);
}

FilePlace ReachFile(const std::filesystem::path& file, bool bFollow, FileAt* pAt) {
  if (!InDataFolder(file)) return FilePlace::kElsewhere;
  FileAt at;
  if (bFollow) {
    // The walk follows the user's links at the name to the file they end at.
    const OwnWay way = WalkOwnWay(file);
    if (way.verdict == OwnWay::Verdict::kOthers) return FilePlace::kOthers;
    if (way.verdict != OwnWay::Verdict::kOwn) return FilePlace::kRefused;
    at.folder = way.folder;
    // A folder at the end: "." (no plain file); missing: a name that opens
    // nothing.
    const auto nNames = std::distance(way.rest.begin(), way.rest.end());
    at.name = nNames == 0 ? std::string(".") : nNames == 1 ? way.rest.string() : std::string("/");
  } else {
    at.folder = OwnFolder(file.parent_path(), false);
    if (at.folder.empty()) return FilePlace::kRefused;
    at.name = file.filename().string();
  }
  if (pAt != nullptr) *pAt = std::move(at);
  return FilePlace::kData;
}

int RemoveLeftoverTemporaryFiles(const FolderHandle& held, std::chrono::milliseconds clockAhead) {
  const FolderHandle data = held.empty() ? GetDataFolder() : held;
  if (data.empty()) return 0;
  int nRemoved = RemoveLeftoversAt(data, clockAhead);
  // The update folder the program made in that very folder, not one a link
  // leads to.
  if (const FolderHandle updates = OwnSubfolder(data, kAppUpdateFolderName)) {
    nRemoved += RemoveLeftoversAt(updates, clockAhead);
  }
  return nRemoved;
}

void SetDataFolderOverride(const std::filesystem::path& folder) {
  std::lock_guard lock(g_mutex);
  g_override = folder;
}

std::filesystem::path DataFolderOverride() {
  std::lock_guard lock(g_mutex);
  return g_override;
}

}  // namespace platform
