#include "platform/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/AtomicFile.h"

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

std::filesystem::path EnsureFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) return {};
  return folder;
}

}  // namespace

std::filesystem::path GetDataFolder() {
  std::lock_guard lock(g_mutex);
  return g_override.empty() ? DefaultFolder() : g_override;
}

std::filesystem::path EnsureDataFolder() { return EnsureFolder(GetDataFolder()); }

std::filesystem::path EnsureAppUpdateFolder() {
  const std::filesystem::path data = GetDataFolder();
  return data.empty() ? std::filesystem::path() : EnsureFolder(data / kAppUpdateFolderName);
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
