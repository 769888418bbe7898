#include "platform/DataFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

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
  long nSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(nSize > 0 ? std::size_t(nSize) : 16384);
  struct passwd entry {};
  struct passwd* pFound = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &pFound) != 0 || pFound == nullptr) return {};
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

// The folder when its way is the user's (platform/OwnWay.h), made with its
// missing parents when bMake; empty otherwise.
std::filesystem::path OwnFolder(const std::filesystem::path& folder, bool bMake) {
  if (folder.empty()) return {};
  const OwnWay way = WalkOwnWay(folder, bMake);
  if (way.verdict != OwnWay::Verdict::kOwn) return {};
  // A file where the folder should be is no data folder.
  std::error_code ec;
  if (way.bExists && !std::filesystem::is_directory(way.end, ec)) return {};
  return folder;
}

}  // namespace

std::filesystem::path GetDataFolder() { return OwnFolder(ConfiguredFolder(), false); }

std::filesystem::path EnsureDataFolder() { return OwnFolder(ConfiguredFolder(), true); }

std::filesystem::path EnsureAppUpdateFolder() {
  const std::filesystem::path data = EnsureDataFolder();
  return data.empty() ? std::filesystem::path() : OwnFolder(data / kAppUpdateFolderName, true);
}

std::filesystem::path NamedDataFolder() { return ConfiguredFolder(); }

bool DataFolderOfOthers() { return WalkDataFolder().verdict == OwnWay::Verdict::kOthers; }

OwnWay WalkDataFolder() {
  const std::filesystem::path folder = ConfiguredFolder();
  return folder.empty() ? OwnWay() : WalkOwnWay(folder);
}

bool OwnDataFile(const std::filesystem::path& file, const struct stat& st) {
  if (file.empty() || !file.has_parent_path()) return true;
  // Only what lies in the data folder or its update folder; a file the user
  // chose elsewhere is the user's choice.
  const std::filesystem::path data = ConfiguredFolder();
  if (data.empty()) return true;
  struct stat stParent {};
  if (::stat(file.parent_path().c_str(), &stParent) != 0) return true;  // gone: the open fails anyway
  bool bInData = false;
  for (const std::filesystem::path& folder : {data, data / kAppUpdateFolderName}) {
    struct stat stFolder {};
    if (::stat(folder.c_str(), &stFolder) == 0 && stFolder.st_dev == stParent.st_dev &&
        stFolder.st_ino == stParent.st_ino) {
      bInData = true;
    }
  }
  if (!bInData) return true;
  const OwnWay way = WalkOwnWay(file);
  return way.verdict == OwnWay::Verdict::kOwn && (!way.bOpen || UserOrRoot(st.st_uid));
}

int RemoveLeftoverTemporaryFiles() {
  const std::filesystem::path data = GetDataFolder();
  if (data.empty()) return 0;
  return RemoveTemporaryFiles(data) + RemoveTemporaryFiles(data / kAppUpdateFolderName);
}

void SetDataFolderOverride(const std::filesystem::path& folder) {
  std::lock_guard lock(g_mutex);
  g_override = folder;
}

}  // namespace platform
