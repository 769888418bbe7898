#include "support/KillHarness.h"

#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/Descriptor.h"

namespace testsupport {
namespace {

// The longest wait for a writer's process to begin its act: far above the
// start of any test program.
constexpr int kBeginWaitMs = 60'000;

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
RunEnd RunKilledAt(const Act& write, const ActArgs& args, int nStop, std::string* pCall) {
  const StartedAct started = StartAct(ThisUser(), write, args, ActStart::kTraced);
  if (started.pid < 0) return RunEnd::kNoTrace;
  // Its report is not read (the run's end is seen by the wait), only kept
  // open for the writer to write its end to.
  const platform::Descriptor report(started.nReport);
  const pid_t pid = started.pid;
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

KillSweep KillAtEveryStep(const Act& write, const ActArgs& args, const std::function<void()>& check) {
  KillSweep sweep;
  for (int nStop = 1;; ++nStop) {
    std::string call;
    const RunEnd end = RunKilledAt(write, args, nStop, &call);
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

int KillAtRandom(const Act& writeForEver, const ActArgs& args, int n, const std::function<void()>& check) {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delayUs(0, 3000);
  int nKills = 0;
  for (int i = 0; i < n; ++i) {
    const StartedAct started = StartAct(ThisUser(), writeForEver, args);
    if (started.pid < 0) break;
    // The random moment is counted from the writer's first step, not from
    // its process's start.
    const platform::Descriptor report(started.nReport);
    pollfd p{report.Get(), POLLIN, 0};
    char ready = 0;
    const bool bBegun = ::poll(&p, 1, kBeginWaitMs) == 1 && ::read(report.Get(), &ready, 1) == 1 && ready == 'R';
    if (!bBegun) {
      KillAndReap(started.pid);
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    KillAndReap(started.pid);
    ++nKills;
    check();
  }
  return nKills;
}

}  // namespace testsupport
