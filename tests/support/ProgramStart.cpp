#include "support/ProgramStart.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace testsupport {

bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= end) return ready();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::map<std::string, std::optional<std::string>> UserFolders(const std::filesystem::path& root,
                                                              const std::filesystem::path& dataHome) {
  std::filesystem::create_directories(root / "home");
  std::filesystem::create_directories(root / "run");
  ::chmod((root / "run").c_str(), 0700);
  return {{"HOME", (root / "home").string()},
          {"XDG_DATA_HOME", dataHome.string()},
          {"XDG_RUNTIME_DIR", (root / "run").string()},
          {"XDG_CACHE_HOME", (root / "cache").string()},
          {"TMPDIR", (root / "no-such-folder").string()},
          {"QT_QPA_PLATFORM", "offscreen"}};
}

Start::Start(const std::filesystem::path& cwd, const std::map<std::string, std::optional<std::string>>& changes,
             const std::filesystem::path& errors, const char* program, std::vector<std::string> args) {
  std::map<std::string, std::string> env;
  for (char** p = environ; *p != nullptr; ++p) {
    const std::string entry = *p;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : changes) {
    if (value) env[name] = *value;
    else env.erase(name);
  }
  std::vector<std::string> entries;
  for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<char*> argv{const_cast<char*>(program)};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Started fresh (not a fork of this process, which may have threads):
  // in its working folder, its error output to the file.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  pid_t pid = -1;
  m_nStartError = ::posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
  if (m_nStartError == 0 && pid > 0) m_pid = pid;
  posix_spawn_file_actions_destroy(&actions);
}

Start::~Start() {
  if (Signal(SIGKILL)) {
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

bool Start::Running() {
  if (m_status) return false;
  int status = 0;
  if (m_pid <= 0 || ::waitpid(m_pid, &status, WNOHANG) == 0) return m_pid > 0;
  m_status = status;
  return false;
}

int Start::ExitCode(std::chrono::milliseconds time) {
  if (!WaitFor([this] { return !Running(); }, time) || !m_status || !WIFEXITED(*m_status)) return -1;
  return WEXITSTATUS(*m_status);
}

bool Start::Terminate() { return Signal(SIGTERM); }

bool Start::Signal(int nSignal) {
  // Only a program this started and has not yet reaped: a start that failed
  // holds no process (and kill(-1, ...) would reach every process the test
  // may signal), and a reaped one's id may be another's by now. Running()
  // reaps one that has ended.
  if (!Running()) return false;
  return ::kill(m_pid, nSignal) == 0;
}

}  // namespace testsupport
