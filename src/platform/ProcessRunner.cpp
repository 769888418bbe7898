#include "platform/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "platform/Descriptor.h"
#include "platform/Platform.h"

extern char** environ;

namespace platform {
namespace {

constexpr std::size_t kReadBytes = 10240;

// What the program sees while no process layer is installed.
class NoProcesses final : public IProcessRunner {
 public:
  ProcessResult Run(const std::vector<std::string>&, const Output&, const Cancelled&, const Output&) override {
    return {};
  }
};

// ---------------------------------------------------------------------------
// The process starter.
//
// This process sends it, on the starter's socket, one message for each
// program: a byte that says which of the program's descriptors come with it,
// and the descriptors themselves: the run's own socket, then the program's
// standard output, its standard error and its channel (those present). The
// starter forks a keeper for the program, which reads the program's
// arguments and environment from the run's socket, starts it and tells
// on that socket what became of it (Report). The keeper leaves the ended
// program unreaped until this process lets go of the run's socket: until
// then its process id (and group) cannot be another's, and a stop sent to
// it reaches nothing else.

enum : std::uint8_t { kWithOut = 1, kWithErr = 2, kWithChannel = 4 };
constexpr int kMostFds = 4;
// A request longer than this (arguments and environment) is refused.
constexpr std::uint32_t kMostRequestBytes = 8u << 20;

enum class ReportKind : std::int32_t { kStarted = 1, kNotStarted = 2, kEnded = 3 };
struct Report {
  ReportKind kind;
  std::int32_t nValue;   // kStarted: the process id; kNotStarted: errno; kEnded: 1 exited, 0 killed
  std::int32_t nStatus;  // kEnded: the exit status or the signal
};

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

bool ReadAll(int fd, char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

void Tell(int fd, ReportKind kind, std::int32_t nValue, std::int32_t nStatus = 0) {
  const Report report{kind, nValue, nStatus};
  WriteAll(fd, reinterpret_cast<const char*>(&report), sizeof report);
}

// The request: the number of arguments and of environment entries, then
// each of them ended by a NUL.
std::string RequestOf(const std::vector<std::string>& argv) {
  std::vector<const char*> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.push_back(*e);
  std::string body;
  const std::uint32_t counts[2] = {std::uint32_t(argv.size()), std::uint32_t(env.size())};
  body.append(reinterpret_cast<const char*>(counts), sizeof counts);
  // (An argument reaches the program up to a NUL it may hold, as exec gives it.)
  for (const std::string& a : argv) body.append(a.c_str(), std::strlen(a.c_str()) + 1);
  for (const char* e : env) body.append(e, std::strlen(e) + 1);
  const std::uint32_t nSize = std::uint32_t(body.size());
  return std::string(reinterpret_cast<const char*>(&nSize), sizeof nSize) + body;
}

// Splits the request's body into its arguments and environment (pointers
// into body), or false.
bool SplitRequest(std::string& body, std::vector<char*>& args, std::vector<char*>& env) {
  std::uint32_t counts[2];
  if (body.size() < sizeof counts) return false;
  std::memcpy(counts, body.data(), sizeof counts);
  std::size_t at = sizeof counts;
  for (std::uint32_t i = 0; i < counts[0] + counts[1]; ++i) {
    const std::size_t end = body.find('\0', at);
    if (end == std::string::npos) return false;
    (i < counts[0] ? args : env).push_back(body.data() + at);
    at = end + 1;
  }
  if (at != body.size() || args.empty()) return false;
  args.push_back(nullptr);
  env.push_back(nullptr);
  return true;
}

// The keeper of one program, in a process of its own (forked by the
// starter, with nothing open but what came with the request): starts it,
// tells, waits for its end, tells, and reaps it once the run lets go.
[[noreturn]] void Keep(int run, int out, int err, int channel) {
  std::uint32_t nSize = 0;
  std::string body;
  if (!ReadAll(run, reinterpret_cast<char*>(&nSize), sizeof nSize) || nSize > kMostRequestBytes) ::_exit(0);
  body.resize(nSize);
  if (!ReadAll(run, body.data(), body.size())) ::_exit(0);
  std::vector<char*> args, env;
  if (!SplitRequest(body, args, env)) {
    Tell(run, ReportKind::kNotStarted, EINVAL);
    ::_exit(0);
  }
  // A run let go before its program started starts nothing.
  pollfd gone{run, POLLRDHUP, 0};
  if (::poll(&gone, 1, 0) != 0) ::_exit(0);
  // Out of the way of the program's own numbers (0 to kProgramChannelFd).
  auto high = [](int fd) {
    if (fd < 0) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
  };
  out = high(out);
  err = high(err);
  channel = high(channel);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0 || posix_spawnattr_init(&attr) != 0) {
    Tell(run, ReportKind::kNotStarted, ENOMEM);
    ::_exit(0);
  }
  // Input from /dev/null, output and errors where the run said, nothing
  // else inherited (the keeper has only the run's own descriptors to
  // close); a process group of its own (so that it can be stopped with
  // whatever it started); the signals back to their defaults.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
  auto dupOrNull = [&](int fd, int to) {
    return fd >= 0 ? posix_spawn_file_actions_adddup2(&actions, fd, to)
                   : posix_spawn_file_actions_addopen(&actions, to, "/dev/null", O_WRONLY, 0);
  };
  const bool bReady =
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
      dupOrNull(out, STDOUT_FILENO) == 0 && dupOrNull(err, STDERR_FILENO) == 0 &&
      (channel < 0 || posix_spawn_file_actions_adddup2(&actions, channel, kProgramChannelFd) == 0) &&
      posix_spawn_file_actions_addclosefrom_np(&actions, channel < 0 ? STDERR_FILENO + 1 : kProgramChannelFd + 1) ==
          0 &&
      posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
      posix_spawnattr_setpgroup(&attr, 0) == 0 && posix_spawnattr_setsigmask(&attr, &none) == 0 &&
      posix_spawnattr_setsigdefault(&attr, &defaults) == 0;
  if (!bReady) {
    Tell(run, ReportKind::kNotStarted, ENOMEM);
    ::_exit(0);
  }
  // A name is looked up in the PATH the run gave.
  environ = env.data();
  pid_t pid = 0;
  const bool bPath = std::strchr(args[0], '/') != nullptr;
  const int error = bPath ? posix_spawn(&pid, args[0], &actions, &attr, args.data(), env.data())
                          : posix_spawnp(&pid, args[0], &actions, &attr, args.data(), env.data());
  // Only the program writes to its pipes now: their ends come once it and
  // what it started have gone.
  for (int fd : {out, err, channel}) {
    if (fd >= 0) ::close(fd);
  }
  if (error != 0) {
    Tell(run, ReportKind::kNotStarted, error);
    ::_exit(0);
  }
  Tell(run, ReportKind::kStarted, pid);
  siginfo_t info{};
  while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) {
      info.si_code = 0;
      break;
    }
  }
  if (info.si_code == CLD_EXITED) {
    Tell(run, ReportKind::kEnded, 1, info.si_status);
  } else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
    Tell(run, ReportKind::kEnded, 0, info.si_status);
  }
  // Until the run lets go (or its process has gone).
  for (;;) {
    char c;
    const ssize_t n = ::read(run, &c, 1);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    break;
  }
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  ::_exit(0);
}

// The starter's whole life, in the child of the fork. The process it was
// forked from may have had threads: up to the keeper's fork only calls
// that are safe there are made.
[[noreturn]] void BeStarter(int socket) {
  // A process group of its own: a Ctrl+C in the terminal is this program's
  // to handle, not the starter's or a keeper's.
  ::setpgid(0, 0);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  // Keepers that end are reaped by the kernel.
  ::sigaction(SIGCHLD, &ignore, nullptr);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  // Nothing of this program's kept open: the standard files to /dev/null,
  // the socket alone beside them.
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd < 3; ++fd) {
    if (null >= 0 && null != fd) ::dup2(null, fd);
  }
  int control = ::fcntl(socket, F_DUPFD_CLOEXEC, 3);
  if (control < 0) ::_exit(1);
  if (control != 3) {
    ::close_range(3, unsigned(control) - 1, 0);
    ::dup3(control, 3, O_CLOEXEC);
    control = 3;
  }
  ::close_range(4, ~0U, 0);
  for (;;) {
    char flags = 0;
    iovec iov{&flags, 1};
    alignas(cmsghdr) char rights[CMSG_SPACE(sizeof(int) * kMostFds)];
    msghdr message{};
    message.msg_iov = &iov;
    message.msg_iovlen = 1;
    message.msg_control = rights;
    message.msg_controllen = sizeof rights;
    const ssize_t n = ::recvmsg(control, &message, MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ::_exit(0);  // this program has gone
    int fds[kMostFds];
    int nFds = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      const int nHere = int((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
      for (int i = 0; i < nHere; ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
        if (nFds < kMostFds) fds[nFds++] = fd;
        else ::close(fd);
      }
    }
    int at = 1;
    auto next = [&](std::uint8_t flag) { return (flags & flag) != 0 && at < nFds ? fds[at++] : -1; };
    const int out = next(kWithOut), err = next(kWithErr), channel = next(kWithChannel);
    if (nFds > 0 && at == nFds && ::fork() == 0) {
      ::close(control);
      ::signal(SIGCHLD, SIG_DFL);
      Keep(fds[0], out, err, channel);
    }
    for (int i = 0; i < nFds; ++i) ::close(fds[i]);
  }
}

class Starter {
 public:
  bool Start() {
    std::lock_guard lock(m_mutex);
    return StartLocked();
  }

  // Hands a program's descriptors to the starter (the run's socket first);
  // false where no starter takes them.
  bool Send(std::uint8_t flags, const std::vector<int>& fds) {
    std::lock_guard lock(m_mutex);
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!StartLocked()) return false;
      iovec iov{&flags, 1};
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostFds)] = {};
      msghdr message{};
      message.msg_iov = &iov;
      message.msg_iovlen = 1;
      message.msg_control = control;
      message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
      cmsghdr* c = CMSG_FIRSTHDR(&message);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
      std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
      ssize_t n;
      do {
        n = ::sendmsg(m_socket.Get(), &message, MSG_NOSIGNAL);
      } while (n < 0 && errno == EINTR);
      if (n == 1) return true;
      // The starter has gone (killed): a new one.
      m_socket.Close();
      if (m_pid > 0) ::waitpid(m_pid, nullptr, WNOHANG);
      m_pid = -1;
    }
    return false;
  }

 private:
  bool StartLocked() {
    if (m_socket.Get() >= 0) return true;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) BeStarter(ends[1]);
    ::close(ends[1]);
    if (pid < 0) {
      ::close(ends[0]);
      return false;
    }
    m_socket.Reset(ends[0]);
    m_pid = pid;
    return true;
  }

  std::mutex m_mutex;
  Descriptor m_socket;
  pid_t m_pid = -1;
};

Starter& TheStarter() {
  static Starter* starter = new Starter;  // lives to the process's end
  return *starter;
}

// A program handed to a keeper: the run's socket, once the program's
// descriptors have gone with the request; and what the keeper tells.
class Kept {
 public:
  // Hands argv to a keeper with the program's descriptors (-1: not given).
  bool Hand(const std::vector<std::string>& argv, int out, int err, int channel) {
    int ends[2];
    if (argv.empty() || argv[0].empty() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      return false;
    }
    m_run.Reset(ends[0]);
    const Descriptor theirs(ends[1]);
    // This end only: the keeper's blocks.
    if (::fcntl(m_run.Get(), F_SETFL, O_NONBLOCK) != 0) return false;
    std::uint8_t flags = 0;
    std::vector<int> fds = {theirs.Get()};
    const int given[] = {out, err, channel};
    const std::uint8_t flagOf[] = {kWithOut, kWithErr, kWithChannel};
    for (int i = 0; i < 3; ++i) {
      if (given[i] < 0) continue;
      flags |= flagOf[i];
      fds.push_back(given[i]);
    }
    if (!TheStarter().Send(flags, fds)) return false;
    m_request = RequestOf(argv);
    return true;
  }

  int Fd() const { return m_run.Get(); }
  bool Writing() const { return m_nWritten < m_request.size(); }
  // Writes what the socket takes of the request.
  void Write() {
    while (Writing()) {
      const ssize_t n =
          ::send(m_run.Get(), m_request.data() + m_nWritten, m_request.size() - m_nWritten, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      m_nWritten += std::size_t(n);
    }
  }
  // Reads what the keeper told; false once it has gone.
  bool Read(const std::function<void(const Report&)>& onReport) {
    char buffer[256];
    for (;;) {
      const ssize_t n = ::read(m_run.Get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return true;
      if (n <= 0) return false;
      m_told.append(buffer, std::size_t(n));
      while (m_told.size() >= sizeof(Report)) {
        Report report;
        std::memcpy(&report, m_told.data(), sizeof report);
        m_told.erase(0, sizeof report);
        onReport(report);
      }
    }
  }

 private:
  Descriptor m_run;
  std::string m_request;
  std::size_t m_nWritten = 0;
  std::string m_told;
};

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) >= 0; }

// A pipe whose reading end this process keeps, the writing end going to a
// program.
struct Pipe {
  Descriptor read, write;
  bool Make() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    read.Reset(ends[0]);
    write.Reset(ends[1]);
    return true;
  }
};

class LinuxProcessRunner final : public IProcessRunner {
 public:
  ProcessResult Run(const std::vector<std::string>& argv, const Output& onOutput, const Cancelled& cancelled,
                    const Output& onChannel) override {
    ProcessResult result;
    Pipe output, channel;
    if (!output.Make() || (onChannel && !channel.Make())) return result;
    Kept kept;
    if (!kept.Hand(argv, output.write.Get(), output.write.Get(), channel.write.Get())) return result;
    output.write.Close();
    channel.write.Close();

    using Clock = std::chrono::steady_clock;
    pid_t pid = 0;          // once started
    bool bKnown = false;    // started or not, as the keeper told
    bool bEnded = false;    // told ended, or the keeper has gone
    bool bLost = false;     // the keeper went without telling how it ended
    bool bOutputEof = false;
    bool bChannelEof = !onChannel;
    Clock::time_point stopAt{};  // when SIGKILL follows a SIGTERM (or an ended program's pipes are let go)
    bool bStopping = false;
    bool bTermSent = false;
    char buffer[kReadBytes];
    // Reads a pipe: false at its end.
    auto take = [&](int fd, const Output& to) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        if (to) to(std::string_view(buffer, std::size_t(n)));
        return true;
      }
      return n < 0 && (errno == EINTR || errno == EAGAIN);
    };
    auto onReport = [&](const Report& report) {
      switch (report.kind) {
        case ReportKind::kStarted:
          pid = report.nValue;
          result.bStarted = pid > 0;
          bKnown = true;
          break;
        case ReportKind::kNotStarted: bKnown = true; break;
        case ReportKind::kEnded:
          bEnded = true;
          result.bExited = report.nValue == 1;
          result.nExitStatus = result.bExited ? report.nStatus : -1;
          break;
      }
    };
    kept.Write();
    while (!(bEnded && bOutputEof && bChannelEof)) {
      // (The keeper's socket once it has told the end: only its closing
      // would come.)
      pollfd fds[3] = {{bEnded ? -1 : kept.Fd(), short(POLLIN | (kept.Writing() ? POLLOUT : 0)), 0},
                       {bOutputEof ? -1 : output.read.Get(), POLLIN, 0},
                       {bChannelEof ? -1 : channel.read.Get(), POLLIN, 0}};
      if (::poll(fds, 3, kProcessPollMs) > 0) {
        if (fds[1].revents != 0) bOutputEof = !take(output.read.Get(), onOutput);
        if (fds[2].revents != 0) bChannelEof = !take(channel.read.Get(), onChannel);
        if ((fds[0].revents & POLLOUT) != 0) kept.Write();
        if ((fds[0].revents & ~POLLOUT) != 0 && !bEnded && !kept.Read(onReport) && !bEnded) {
          // The keeper has gone without a word on the program's end.
          bEnded = true;
          bLost = bKnown && result.bStarted;
        }
      }
      if (bKnown && !result.bStarted) return result;
      if (bEnded && !bKnown) return result;  // the keeper went before it started anything
      if (bEnded && stopAt == Clock::time_point{} && !(bOutputEof && bChannelEof) && !bStopping) {
        // Whatever it left running may hold the pipes: its output is taken
        // for a little while longer.
        stopAt = Clock::now() + std::chrono::milliseconds(kProcessStopGraceMs);
      }
      if (!bStopping && !result.bCancelled && cancelled && cancelled()) {
        result.bCancelled = true;
        bStopping = true;
        stopAt = Clock::now() + std::chrono::milliseconds(kProcessStopGraceMs);
      }
      // A stop asked before the keeper told the start is sent once it has.
      if (bStopping && result.bStarted && !bEnded && !bTermSent) {
        ::kill(-pid, SIGTERM);
        bTermSent = true;
      }
      if (stopAt != Clock::time_point{} && Clock::now() >= stopAt) {
        if (!bKnown) return result;  // the starter has not taken it: given up
        if (!bLost) ::kill(-pid, SIGKILL);
        stopAt = {};
        if (bEnded) break;  // only its leftovers hold the pipes
      }
    }
    if (bLost) {
      result.bExited = false;
      result.nExitStatus = -1;
    }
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

bool StartProcessStarter() { return TheStarter().Start(); }

bool StartProgram(const std::vector<std::string>& argv) {
  Kept kept;
  if (!kept.Hand(argv, IsOpen(STDOUT_FILENO) ? STDOUT_FILENO : -1, IsOpen(STDERR_FILENO) ? STDERR_FILENO : -1, -1)) {
    return false;
  }
  bool bStarted = false, bKnown = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProcessStopGraceMs);
  kept.Write();
  while (!bKnown) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{kept.Fd(), short(POLLIN | (kept.Writing() ? POLLOUT : 0)), 0};
    if (::poll(&fd, 1, int(left)) <= 0) continue;
    if ((fd.revents & POLLOUT) != 0) kept.Write();
    if ((fd.revents & ~POLLOUT) != 0 && !kept.Read([&](const Report& report) {
          bKnown = bKnown || report.kind != ReportKind::kEnded;
          bStarted = bStarted || report.kind == ReportKind::kStarted;
        })) {
      break;
    }
  }
  // Let go: the keeper reaps the program once it ends.
  return bStarted;
}

}  // namespace platform
