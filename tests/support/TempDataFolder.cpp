#include "support/TempDataFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/DataFolder.h"

namespace testsupport {

namespace {

// Where the folders are made. For a test run as root, which gives files to
// other users, a folder of root's that no one else may write, and no
// folder on its way either: in the shared temporary folder the program
// takes no file of another user's (platform/OwnWay.h).
std::filesystem::path Base() {
  if (::geteuid() == 0) {
    const std::filesystem::path base = "/run/odm-tests";
    if ((::mkdir(base.c_str(), 0711) == 0 || errno == EEXIST) && ::chmod(base.c_str(), 0711) == 0) return base;
  }
  return std::filesystem::temp_directory_path();
}

}  // namespace

std::filesystem::path NewTestFolder() {
  std::string pattern = (Base() / "odm-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

TempDataFolder::TempDataFolder() {
  m_root = NewTestFolder();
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

std::string TemporaryNameOf(const std::string& target, const std::string& random) {
  // The two letters that end it are the ones the program's check takes.
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (const char first : letters) {
    for (const char second : letters) {
      const std::string name = "." + target + ".tmp-" + random + first + second;
      if (platform::IsTemporaryFileOf(name, target)) return name;
    }
  }
  return {};
}

}  // namespace testsupport
