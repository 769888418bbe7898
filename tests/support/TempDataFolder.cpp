#include "support/TempDataFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/DataFolder.h"

namespace testsupport {

TempDataFolder::TempDataFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "odm-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_root = pattern;
  m_img = m_root / "IMG";
  std::filesystem::create_directories(m_img);
  platform::SetDataFolderOverride(m_img);
}

TempDataFolder::~TempDataFolder() {
  platform::SetDataFolderOverride({});
  std::error_code ec;
  std::filesystem::remove_all(m_root, ec);
}

bool TempDataFolder::GiveToUser(uid_t uid, gid_t gid) const {
  return ::chmod(m_root.c_str(), 0711) == 0 && ::chown(m_img.c_str(), uid, gid) == 0;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace testsupport
