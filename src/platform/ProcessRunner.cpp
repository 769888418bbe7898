#include "platform/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/Descriptor.h"
#include "platform/Platform.h"

extern char** environ;

namespace platform {
namespace {

constexpr std::size_t kReadBytes = 10240;

// What the program sees while no process layer is installed.
class NoProcesses final : public IProcessRunner {
 public:
  ProcessResult Run(const std::vector<std::string>&, const Output&, const Cancelled&) override { return {}; }
};

class SpawnSetup {
 public:
  SpawnSetup() {
    m_bReady = posix_spawn_file_actions_init(&m_actions) == 0;
    m_bReady = posix_spawnattr_init(&m_attr) == 0 && m_bReady;
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Input from /dev/null, output and errors into the pipe, nothing else
  // inherited; a process group of its own (so that it can be stopped with
  // whatever it started); the signals this program ignores or blocks back to
  // their defaults.
  bool Prepare(int writeEnd) {
    if (!m_bReady) return false;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
    return posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
           posix_spawn_file_actions_adddup2(&m_actions, writeEnd, STDOUT_FILENO) == 0 &&
           posix_spawn_file_actions_adddup2(&m_actions, writeEnd, STDERR_FILENO) == 0 &&
           posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1) == 0 &&
           posix_spawnattr_setflags(&m_attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                 POSIX_SPAWN_SETSIGDEF) == 0 &&
           posix_spawnattr_setpgroup(&m_attr, 0) == 0 && posix_spawnattr_setsigmask(&m_attr, &none) == 0 &&
           posix_spawnattr_setsigdefault(&m_attr, &defaults) == 0;
  }

  bool Spawn(pid_t& pid, const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const bool bPath = argv[0].find('/') != std::string::npos;
    const int error = bPath ? posix_spawn(&pid, args[0], &m_actions, &m_attr, args.data(), environ)
                            : posix_spawnp(&pid, args[0], &m_actions, &m_attr, args.data(), environ);
    return error == 0;
  }

 private:
  bool m_bReady = false;
  posix_spawn_file_actions_t m_actions{};
  posix_spawnattr_t m_attr{};
};

class LinuxProcessRunner final : public IProcessRunner {
 public:
  ProcessResult Run(const std::vector<std::string>& argv, const Output& onOutput,
                    const Cancelled& cancelled) override {
    ProcessResult result;
    if (argv.empty() || argv[0].empty()) return result;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return result;
    Descriptor readEnd(ends[0]);
    Descriptor writeEnd(ends[1]);
    SpawnSetup setup;
    pid_t pid = 0;
    if (!setup.Prepare(writeEnd.Get()) || !setup.Spawn(pid, argv)) return result;
    result.bStarted = true;
    writeEnd.Close();

    using Clock = std::chrono::steady_clock;
    bool bEnded = false;   // reaped
    bool bLost = false;    // reaped by someone else: how it ended is unknown
    bool bEof = false;     // the pipe's last writer has gone
    int status = 0;
    Clock::time_point stopAt{};  // when SIGKILL follows a SIGTERM (or an ended program's pipe is let go)
    bool bStopping = false;
    char buffer[kReadBytes];
    while (!(bEnded && bEof)) {
      if (!bEof) {
        pollfd fd{readEnd.Get(), POLLIN, 0};
        const int ready = ::poll(&fd, 1, kProcessPollMs);
        if (ready > 0) {
          const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
          if (n > 0) {
            if (onOutput) onOutput(std::string_view(buffer, std::size_t(n)));
          } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            bEof = true;
          }
        }
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (!bEnded) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // No such child any more: someone else took its status (another
        // wait, or SIGCHLD set to be ignored).
        bLost = r < 0 && errno == ECHILD;
        if (r == pid || bLost) {
          bEnded = true;
          // Whatever it left running may hold the pipe: its output is taken
          // for a little while longer.
          if (!bEof && !bStopping) stopAt = Clock::now() + std::chrono::milliseconds(kProcessStopGraceMs);
        }
      }
      if (!bStopping && !result.bCancelled && cancelled && cancelled()) {
        result.bCancelled = true;
        bStopping = true;
        ::kill(-pid, SIGTERM);
        stopAt = Clock::now() + std::chrono::milliseconds(kProcessStopGraceMs);
      }
      if (stopAt != Clock::time_point{} && Clock::now() >= stopAt) {
        ::kill(-pid, SIGKILL);
        stopAt = {};
        if (bEnded) break;  // only its leftovers hold the pipe
      }
    }
    result.bExited = !bLost && WIFEXITED(status);
    result.nExitStatus = result.bExited ? WEXITSTATUS(status) : -1;
    return result;
  }
};

}  // namespace

IProcessRunner& Processes() {
  static NoProcesses none;
  IProcessRunner* layer = Current().process;
  return layer != nullptr ? *layer : none;
}

IProcessRunner* RealProcessRunner() {
  static LinuxProcessRunner runner;
  return &runner;
}

}  // namespace platform
