#pragma once
// Looks at the process starter from outside (platform/ProcessRunner.h): its
// process id, what it holds, and signals sent through a pidfd (never to a
// process id that may be another's by then).

#include <sys/types.h>

#include <chrono>
#include <string>

namespace testsupport {

// The starter's process id, as a program it starts sees it (its keeper's
// parent); -1 where no program starts.
pid_t StarterPid();

// A line of /proc/<pid>/status ("SigCgt", ...): its value; empty where
// the process or the line is not there.
std::string StatusLine(pid_t pid, const std::string& name);

// The open descriptors of a process, "fd=target" one a line, by number.
std::string OpenFiles(pid_t pid);

// A process held by its pidfd from now on (not a child of the caller's).
class HeldProcess {
 public:
  explicit HeldProcess(pid_t pid);
  ~HeldProcess();
  HeldProcess(const HeldProcess&) = delete;
  HeldProcess& operator=(const HeldProcess&) = delete;

  bool Held() const { return m_pidfd >= 0; }
  // Sends nSignal to the process held: false where none is held or it has
  // ended.
  bool Signal(int nSignal);
  // True once it has ended, within time.
  bool EndsWithin(std::chrono::milliseconds time);

 private:
  int m_pidfd = -1;
};

}  // namespace testsupport
