#include "platform/DataFolder.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace platform {
namespace {

std::mutex g_mutex;
std::filesystem::path g_override;

std::filesystem::path DefaultFolder() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return base / "OrvalisDeviceManager" / "IMG";
}

}  // namespace

std::filesystem::path GetDataFolder() {
  std::lock_guard lock(g_mutex);
  return g_override.empty() ? DefaultFolder() : g_override;
}

std::filesystem::path EnsureDataFolder() {
  std::filesystem::path folder = GetDataFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) return {};
  return folder;
}

void SetDataFolderOverride(const std::filesystem::path& folder) {
  std::lock_guard lock(g_mutex);
  g_override = folder;
}

}  // namespace platform
