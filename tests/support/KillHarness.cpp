#include "support/KillHarness.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"

namespace testsupport {
namespace {

// The longest wait for the writers' parent to answer: far above the start
// of any test program, and any run of a writer.
constexpr int kAnswerWaitMs = 120'000;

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
    case SYS_bind: return "bind";
    case SYS_fchmod: return "fchmod";
    case SYS_fchmodat: return "fchmodat";
    case SYS_fchown: return "fchown";
    case SYS_fsetxattr: return "fsetxattr";
    default: return "#" + std::to_string(nr);
  }
}

// A child this forked and has not reaped (pid > 0: never a group or every
// process).
void KillAndReap(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Reads exactly nSize bytes, waiting at most nWaitMs for each part (-1: as
// long as it takes); false at the end of the file or past the wait.
bool ReadAll(int fd, void* pData, std::size_t nSize, int nWaitMs) {
  char* p = static_cast<char*>(pData);
  while (nSize > 0) {
    if (nWaitMs >= 0) {
      pollfd poll{fd, POLLIN, 0};
      const int nReady = ::poll(&poll, 1, nWaitMs);
      if (nReady < 0 && errno == EINTR) continue;
      if (nReady <= 0) return false;
    }
    const ssize_t n = ::read(fd, p, nSize);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    nSize -= std::size_t(n);
  }
  return true;
}

// How a traced run ended (kNoFilter: the run could not hand its calls to
// the tracer before they are made, and ran none of the writer).
enum RunEnd : char { kKilled = 'K', kFinished = 'F', kNoTrace = 'N', kNoFilter = 'X' };

// The exit status of a run that could not set up its filter.
constexpr int kNoFilterExit = 5;

// In the run: every system call stops for the tracer before it is made.
// What a kill leaves differs only at calls: a kill as a call returns leaves
// what a kill before the next call leaves, so one stop per call (not one at
// its entry and one at its exit) reaches every moment, with half the
// tracer's round trips, which a busy machine makes slow.
bool EveryCallToTheTracer() {
  sock_filter filter[] = {BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE)};
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// In the writers' parent: one traced run of write (a fork of this process),
// killed at its nStop-th stop: before its nStop-th system call (bFilter),
// or, where a run cannot set up that filter, at the nStop-th entry or exit
// of a call.
RunEnd RunKilledAt(ActFunction write, const ActArgs& args, int nStop, bool bFilter, std::string* pCall) {
  const pid_t pid = ::fork();
  if (pid < 0) return kNoTrace;
  if (pid == 0) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(3);
    ::raise(SIGSTOP);
    // The tracer takes the filter's stops from here on.
    if (bFilter && !EveryCallToTheTracer()) ::_exit(kNoFilterExit);
    write(args);
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
    KillAndReap(pid);
    return kNoTrace;
  }
  const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | (bFilter ? PTRACE_O_TRACESECCOMP : 0);
  if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr, options) != 0) {
    KillAndReap(pid);
    return kNoTrace;
  }
  const int nFilterStop = SIGTRAP | (PTRACE_EVENT_SECCOMP << 8);
  unsigned long long nCall = 0;
  int nSignal = 0;
  for (int nSeen = 0;;) {
    if (::ptrace(bFilter ? PTRACE_CONT : PTRACE_SYSCALL, pid, nullptr,
                 reinterpret_cast<void*>(static_cast<long>(nSignal))) != 0) {
      KillAndReap(pid);
      return kNoTrace;
    }
    nSignal = 0;
    if (::waitpid(pid, &status, 0) != pid) return kNoTrace;
    if (WIFEXITED(status) && bFilter && nSeen == 0 && WEXITSTATUS(status) == kNoFilterExit) return kNoFilter;
    if (WIFEXITED(status) || WIFSIGNALED(status)) return kFinished;
    if (!WIFSTOPPED(status)) continue;
    const bool bCallStop = bFilter ? (status >> 8) == nFilterStop : WSTOPSIG(status) == (SIGTRAP | 0x80);
    if (!bCallStop) {
      nSignal = WSTOPSIG(status);  // a signal of the child's own: delivered
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) > 0) {
      if (info.op == PTRACE_SYSCALL_INFO_SECCOMP) nCall = info.seccomp.nr;
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY) nCall = info.entry.nr;
    }
    if (++nSeen == nStop) {
      *pCall = CallName(nCall);
      KillAndReap(pid);
      return kKilled;
    }
  }
}

// The writers' parent (args: the writer act's name, then the writer's
// arguments): the test program started afresh, with no thread of its own,
// so that each run of the writer may be a fork of it (a fork of a process
// with threads could hang on a lock one of them held). It starts and kills
// the runs as the test asks, one command at a time:
//   'S' and a stop (4 bytes): a traced run killed at that system-call stop;
//       answered with how it ended ('K', 'F', 'N'), then the call's name (a
//       byte of length, then its text);
//   'G': a run of the writer killed after a random short while; answered
//       with 'K'.
// The test checks what each run left before its next command.
ODM_ACT(KillHarnessWriters) {
  const ActFunction write = FindAct(args.Text(0));
  if (write == nullptr) return 1;
  const ActArgs writerArgs(std::vector<std::string>(args.Texts().begin() + 1, args.Texts().end()));
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delayUs(0, 3000);
  bool bFilter = true;  // until a run cannot set it up: then for the whole sweep
  for (char command = 0; ReadAll(kActCommandFd, &command, 1, -1);) {
    if (command == 'S') {
      std::int32_t nStop = 0;
      if (!ReadAll(kActCommandFd, &nStop, sizeof nStop, -1)) return 2;
      std::string call;
      RunEnd end = RunKilledAt(write, writerArgs, nStop, bFilter, &call);
      if (end == kNoFilter && nStop == 1) {
        bFilter = false;
        end = RunKilledAt(write, writerArgs, nStop, bFilter, &call);
      }
      call.resize(std::min<std::size_t>(call.size(), 255));
      const char answer[2] = {end, static_cast<char>(call.size())};
      if (!platform::WriteAllBytes(kActReportFd, std::string_view(answer, 2)) || !platform::WriteAllBytes(kActReportFd, call)) {
        return 3;
      }
    } else if (command == 'G') {
      const pid_t pid = ::fork();
      if (pid < 0) return 4;
      if (pid == 0) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ::_exit(3);
        write(writerArgs);
        ::_exit(0);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
      KillAndReap(pid);
      if (!platform::WriteAllBytes(kActReportFd, "K")) return 3;
    } else {
      return 5;
    }
  }
  return 0;
}

// The writers' parent of one sweep, from the test's side: started with it,
// ended with it.
class Writers {
 public:
  Writers(const Act& write, const ActArgs& args) {
    std::vector<std::string> texts = {write.Name()};
    texts.insert(texts.end(), args.Texts().begin(), args.Texts().end());
    m_started = StartAct(ThisUser(), KillHarnessWriters, ActArgs(std::move(texts)), ActStart::kCommanded);
    char ready = 0;
    m_bReady = m_started.pid > 0 && ReadAll(m_started.nReport, &ready, 1, kAnswerWaitMs) && ready == 'R';
  }
  ~Writers() {
    if (m_started.nCommand >= 0) ::close(m_started.nCommand);
    if (m_started.nReport >= 0) ::close(m_started.nReport);
    if (m_started.pid > 0) KillAndReap(m_started.pid);
  }
  Writers(const Writers&) = delete;
  Writers& operator=(const Writers&) = delete;

  // A traced run killed at its nStop-th stop: how it ended, and where.
  RunEnd KilledAt(int nStop, std::string* pCall) {
    char command[1 + sizeof(std::int32_t)] = {'S'};
    const std::int32_t nStop32 = nStop;
    std::copy_n(reinterpret_cast<const char*>(&nStop32), sizeof nStop32, command + 1);
    char answer[2] = {};
    if (!m_bReady || !platform::WriteAllBytes(m_started.nCommand, std::string_view(command, sizeof command)) ||
        !ReadAll(m_started.nReport, answer, 2, kAnswerWaitMs)) {
      return kNoTrace;
    }
    pCall->assign(static_cast<unsigned char>(answer[1]), '\0');
    if (!ReadAll(m_started.nReport, pCall->data(), pCall->size(), kAnswerWaitMs)) return kNoTrace;
    return RunEnd(answer[0]);
  }

  // A run killed after a random short while; false when none could be.
  bool KilledAtRandom() {
    char answer = 0;
    return m_bReady && platform::WriteAllBytes(m_started.nCommand, "G") &&
           ReadAll(m_started.nReport, &answer, 1, kAnswerWaitMs) && answer == 'K';
  }

 private:
  StartedAct m_started;
  bool m_bReady = false;
};

}  // namespace

KillSweep KillAtEveryStep(const Act& write, const ActArgs& args, const std::function<void()>& check) {
  KillSweep sweep;
  Writers writers(write, args);
  for (int nStop = 1;; ++nStop) {
    std::string call;
    const RunEnd end = writers.KilledAt(nStop, &call);
    if (end != kKilled && end != kFinished) {
      sweep.strProblem = "a child cannot be traced here";
      return sweep;
    }
    sweep.bTraced = true;
    check();
    if (end == kFinished) return sweep;
    ++sweep.nKills;
    sweep.calls.insert(call);
  }
}

int KillAtRandom(const Act& writeForEver, const ActArgs& args, int n, const std::function<void()>& check) {
  Writers writers(writeForEver, args);
  int nKills = 0;
  for (int i = 0; i < n && writers.KilledAtRandom(); ++i) {
    ++nKills;
    check();
  }
  return nKills;
}

}  // namespace testsupport
