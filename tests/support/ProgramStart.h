#pragma once
// A program of the build started as a user starts it, in a child process
// started fresh (posix_spawn, never a fork of the test's process): from a
// working folder, with an environment of the test's, its error output to a
// file; killed if the test leaves it running.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Waits until ready() or the time is up, looking every 20 ms; the last
// answer of ready().
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds time);

// The environment of a program started as a user starts it in folders of
// the test's under root (made here: home, run, a private runtime folder),
// its data folder's parent dataHome, drawn off screen; nothing of the
// test's own folders is used.
std::map<std::string, std::optional<std::string>> UserFolders(const std::filesystem::path& root,
                                                              const std::filesystem::path& dataHome);

class Start {
 public:
  // changes: variables set (a value) or removed (none) in the test's own
  // environment.
  Start(const std::filesystem::path& cwd, const std::map<std::string, std::optional<std::string>>& changes,
        const std::filesystem::path& errors, const char* program, std::vector<std::string> args = {});
  ~Start();
  Start(const Start&) = delete;
  Start& operator=(const Start&) = delete;

  // Started: false where the program could not be started (not there, not
  // built yet, no process left), which holds no process at all.
  bool Started() const { return m_pid > 0; }
  // Why it could not be started (an errno); 0 once started.
  int StartError() const { return m_nStartError; }
  bool Running();
  // The exit code once it has ended by itself within time; -1 when it has
  // not, or ended by a signal.
  int ExitCode(std::chrono::milliseconds time);
  // A signal to the program while it has not been reaped; false, sending
  // nothing, where it never started or has ended.
  bool Terminate();
  bool Signal(int nSignal);
  // Its process id (its first thread's id); -1 where it never started.
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  int m_nStartError = 0;
  std::optional<int> m_status;
};

}  // namespace testsupport
