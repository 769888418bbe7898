#include "support/TempDataFolder.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

TempDataFolder::TempDataFolder() {
  std::string pattern = (Base() / "odm-test-XXXXXX").string();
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

int AsUserKeepingRoot(uid_t uid, gid_t gid, const std::function<int()>& run) {
  const pid_t pid = ::fork();
  if (pid < 0) return 255;
  if (pid == 0) {
    if (::setgroups(1, &gid) != 0 || ::setegid(gid) != 0 || ::seteuid(uid) != 0) ::_exit(255);
    ::_exit(run() & 0xFF);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 255;
  return WEXITSTATUS(status);
}

void AsRoot(const std::function<void()>& action) {
  const uid_t uid = ::geteuid();
  if (::seteuid(0) != 0) return;
  action();
  if (::seteuid(uid) != 0) ::_exit(254);
}

HeldByAnotherUser::HeldByAnotherUser(uid_t uid, gid_t gid, const std::function<int()>& hold) {
  int ready[2];
  int done[2];
  if (::pipe(ready) != 0) return;
  if (::pipe(done) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  m_child = ::fork();
  if (m_child == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    char nHeld = -1;
    if (::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0) nHeld = char(hold());
    static_cast<void>(::write(ready[1], &nHeld, 1) == 1);
    char c = 0;
    static_cast<void>(::read(done[0], &c, 1) >= 0);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  m_nDone = done[1];
  char nHeld = -1;
  if (m_child > 0 && ::read(ready[0], &nHeld, 1) == 1) m_nHeld = nHeld;
  ::close(ready[0]);
}

HeldByAnotherUser::~HeldByAnotherUser() {
  if (m_nDone >= 0) ::close(m_nDone);
  if (m_child > 0) {
    int status = 0;
    ::waitpid(m_child, &status, 0);
  }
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
