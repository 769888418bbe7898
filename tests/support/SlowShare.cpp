/*
 * Runs a FUSE server as a child process and steers it with one-line commands over a pair of pipes.
 * The constructor makes the folders, checks what the mount needs, spawns the server and waits for
 * its first line, noting a reason in m_missing if a step fails. Ask() then carries each command
 * and ReadLine() its answer, and the public calls only word the command and interpret the reply.
 * Unmount() ends the server before the destructor deletes the folders.
 */
#include "support/SlowShare.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <thread>

#include "support/ProgramStart.h"
#include "support/TempDataFolder.h"

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto kAnswerTime = 10s;  // for an answer on a loaded machine

// Empty PATH entries are skipped, and an unset PATH falls back to two usual folders.
bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Whether a file system is mounted at path (its device differs from its
// parent's).
bool MountedAt(const fs::path& path) {
  struct stat at {}, parent {};
  if (::stat(path.c_str(), &at) != 0) return errno == ENOTCONN;  // a server gone
  return ::stat(path.parent_path().c_str(), &parent) == 0 && at.st_dev != parent.st_dev;
}

// With -z the mount point is detached at once even while files are open there, so this does not
// wait for users of the share.
void LazyUnmount(const fs::path& mount) {
  const char* args[] = {"fusermount3", "-u", "-z", "-q", mount.c_str(), nullptr};
  pid_t child = -1;
  if (::posix_spawnp(&child, "fusermount3", nullptr, nullptr, const_cast<char**>(args), environ) == 0) {
    ::waitpid(child, nullptr, 0);
  }
}

}  // namespace

SlowShare::SlowShare(const fs::path& program) {
  m_root = NewTestFolder();
  m_source = m_root / "source";
  m_mount = m_root / "share";
  fs::create_directories(m_source);
  fs::create_directories(m_mount);
  ::chmod(m_source.c_str(), 0755);
  if (program.empty()) {
    m_missing = "built without libfuse3 (odm_slowshare)";
    return;
  }
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    m_missing = std::string("no /dev/fuse to use: ") + std::strerror(errno);
    return;
  }
  if (!OnPath("fusermount3")) {
    m_missing = "no fusermount3";
    return;
  }
  int in[2], out[2];
  // Close-on-exec keeps the test's pipe ends out of the server. If it inherited in[1], closing
  // m_toShare would never give it end of input. The dup2 actions make copies without that flag.
  if (::pipe2(in, O_CLOEXEC) != 0) {
    m_missing = "no pipe";
    return;
  }
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    m_missing = "no pipe";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const std::string errors = (m_root / "slowshare.err").string();
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string name = program.string(), source = m_source.string(), mount = m_mount.string();
  char* argv[] = {name.data(), source.data(), mount.data(), nullptr};
  const int nSpawned = ::posix_spawn(&m_pid, name.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  m_toShare = in[1];
  m_fromShare = out[0];
  if (nSpawned != 0) {
    // posix_spawn returns the error number itself, and Unmount() takes any positive m_pid for a
    // child to reap.
    m_pid = -1;
    m_missing = "odm_slowshare could not be started: " + std::string(std::strerror(nSpawned));
    return;
  }
  const std::string said = ReadLine(kAnswerTime);
  // After another answer, or none, m_pid stays set, so the destructor still ends the process.
  if (said != "mounted") {
    m_missing = "the share could not be mounted: " + (said.empty() ? std::string("no answer") : said) + " " +
                ReadFile(errors);
  }
}

SlowShare::~SlowShare() {
  // Must come before the removal, which would otherwise walk into the mounted share.
  Unmount();
  std::error_code ec;
  fs::remove_all(m_root, ec);
}

void SlowShare::Unmount() {
  if (m_pid > 0) {
    // Its input's end: every held call goes, the share is unmounted
    // lazily, and it ends once nothing uses the share.
    ::close(m_toShare);
    m_toShare = -1;
    // Each look also reaps the child if it has ended; until then waitpid returns 0 and the process
    // id stays valid for the kill below.
    if (!WaitFor([this] { return ::waitpid(m_pid, nullptr, WNOHANG) == m_pid; }, kAnswerTime)) {
      // Still used: ended, which fails whatever still waits there.
      LazyUnmount(m_mount);
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
  }
  if (m_toShare >= 0) ::close(m_toShare);
  if (m_fromShare >= 0) ::close(m_fromShare);
  m_toShare = m_fromShare = -1;
  // Catches a mount that outlived its server, including one that answers ENOTCONN.
  if (MountedAt(m_mount)) LazyUnmount(m_mount);
}

// Bytes past the newline stay in m_pending for the next call: reading "ok" and "held 2" together
// returns "ok" now and "held 2" later without polling. Empty means time up, end of output or a
// read error.
std::string SlowShare::ReadLine(std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (const std::size_t at = m_pending.find('\n'); at != std::string::npos) {
      std::string line = m_pending.substr(0, at);
      m_pending.erase(0, at + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (m_fromShare < 0 || left.count() <= 0) return {};
    pollfd p{m_fromShare, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the time left decides.
    if (::poll(&p, 1, int(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(m_fromShare, buffer, sizeof buffer);
    if (n <= 0) return {};
    m_pending.append(buffer, std::size_t(n));
  }
}

std::string SlowShare::Ask(const std::string& command) {
  // Without a share every command gets an empty answer, which callers turn into false, -1 or an
  // empty list.
  if (!m_missing.empty() || m_toShare < 0) return {};
  const std::string line = command + "\n";
  if (::write(m_toShare, line.data(), line.size()) != ssize_t(line.size())) return {};
  return ReadLine(kAnswerTime);
}

bool SlowShare::Stall() { return Ask("stall") == "ok"; }

bool SlowShare::Slow(int ms) { return Ask("slow " + std::to_string(ms)) == "ok"; }

bool SlowShare::Normal() { return Ask("normal") == "ok"; }

bool SlowShare::ClockAhead(std::chrono::seconds ahead) { return Ask("clock " + std::to_string(ahead.count())) == "ok"; }

int SlowShare::Held() {
  const std::string answer = Ask("held");
  // "held 3" gives 3, the number starting at index 5.
  return answer.starts_with("held ") ? std::atoi(answer.c_str() + 5) : -1;
}

bool SlowShare::WaitUntilHeld(std::chrono::milliseconds bound) {
  // An unanswered look gives -1, which counts as nothing held yet.
  return WaitFor([this] { return Held() > 0; }, bound);
}

std::vector<std::string> SlowShare::CallsOf(pid_t tid) {
  std::istringstream answer(Ask("calls " + std::to_string(tid)));
  std::string word;
  std::size_t n = 0;
  // The answer's leading word and number are read off first, so "calls 2 getattr:/a getattr:/b"
  // leaves the two calls.
  answer >> word >> n;
  std::vector<std::string> calls;
  while (answer >> word) calls.push_back(word);
  return calls;
}

}  // namespace testsupport
