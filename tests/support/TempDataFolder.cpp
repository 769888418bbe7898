#include "support/TempDataFolder.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

int AsUser(uid_t uid, gid_t gid, const std::function<int()>& check) {
  if (::geteuid() != 0) return check();
  const pid_t pid = ::fork();
  if (pid < 0) return 255;
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(255);
    ::_exit(check() & 0xFF);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 255;
  return WEXITSTATUS(status);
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
