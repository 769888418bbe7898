#include "support/KillHarness.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

namespace testsupport {
namespace {

// Names of the calls a file writer makes, for the sweep's record.
std::string CallName(unsigned long long nr) {
  switch (nr) {
    case SYS_openat: return "openat";
    case SYS_write: return "write";
    case SYS_fsync: return "fsync";
    case SYS_close: return "close";
    case SYS_rename: return "rename";
    case SYS_renameat: return "renameat";
    case SYS_renameat2: return "renameat2";
    case SYS_unlink: return "unlink";
    case SYS_unlinkat: return "unlinkat";
    case SYS_mkdir: return "mkdir";
    case SYS_mkdirat: return "mkdirat";
    default: return "#" + std::to_string(nr);
  }
}

void KillAndReap(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

enum class RunEnd { kKilled, kFinished, kNoTrace };

// One traced run of write, killed at its nStop-th system-call stop.
RunEnd RunKilledAt(const std::function<void()>& write, int nStop, std::string* pCall) {
  const pid_t pid = ::fork();
  if (pid < 0) return RunEnd::kNoTrace;
  if (pid == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(3);
    ::raise(SIGSTOP);
    write();
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
    KillAndReap(pid);
    return RunEnd::kNoTrace;
  }
  if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
    KillAndReap(pid);
    return RunEnd::kNoTrace;
  }
  unsigned long long nCall = 0;
  int nSignal = 0;
  for (int nSeen = 0;;) {
    if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(nSignal))) != 0) {
      KillAndReap(pid);
      return RunEnd::kNoTrace;
    }
    nSignal = 0;
    if (::waitpid(pid, &status, 0) != pid) return RunEnd::kNoTrace;
    if (WIFEXITED(status) || WIFSIGNALED(status)) return RunEnd::kFinished;
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      nSignal = WSTOPSIG(status);  // a signal of the child's own: delivered
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) > 0 &&
        info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      nCall = info.entry.nr;
    }
    if (++nSeen == nStop) {
      *pCall = CallName(nCall);
      KillAndReap(pid);
      return RunEnd::kKilled;
    }
  }
}

}  // namespace

KillSweep KillAtEveryStep(const std::function<void()>& write, const std::function<void()>& check) {
  KillSweep sweep;
  for (int nStop = 1;; ++nStop) {
    std::string call;
    const RunEnd end = RunKilledAt(write, nStop, &call);
    if (end == RunEnd::kNoTrace) {
      sweep.strProblem = "a child cannot be traced here";
      return sweep;
    }
    sweep.bTraced = true;
    check();
    if (end == RunEnd::kFinished) return sweep;
    ++sweep.nKills;
    sweep.calls.insert(call);
  }
}

int KillAtRandom(const std::function<void()>& writeForEver, int n, const std::function<void()>& check) {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delayUs(0, 3000);
  int nKills = 0;
  for (int i = 0; i < n; ++i) {
    const pid_t pid = ::fork();
    if (pid < 0) break;
    if (pid == 0) {
      writeForEver();
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    KillAndReap(pid);
    ++nKills;
    check();
  }
  return nKills;
}

}  // namespace testsupport
