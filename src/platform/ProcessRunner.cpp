#include "platform/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "platform/Descriptor.h"
#include "platform/FileWaits.h"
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
// on that socket what became of it (Report): the program's process itself
// tells its start, before it execs. The keeper leaves the ended
// program unreaped until this process lets go of the run's socket: until
// then its process id (and group) cannot be another's, and a stop sent to
// it reaches nothing else.

enum : std::uint8_t { kWithOut = 1, kWithErr = 2, kWithChannel = 4 };
constexpr int kMostFds = 4;
// A request longer than this (arguments and environment) is refused.
constexpr std::uint32_t kMostRequestBytes = 8u << 20;

// kStarted comes from the program's process before it execs; kRunning (it
// execs) or kNotStarted (its exec failed, errno) from the keeper then.
enum class ReportKind : std::int32_t { kStarted = 1, kNotStarted = 2, kEnded = 3, kRunning = 4 };
struct Report {
  ReportKind kind;
  std::int32_t nValue;   // kStarted, kRunning: the process id; kNotStarted: errno; kEnded: 1 exited, 0 killed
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

// The program's own process, forked by its keeper: as clean as a program
// started anew (its own process group, every signal at its default and
// none blocked, its input empty, its output, errors and channel where the
// run said, nothing else open once it execs). It tells its start itself,
// before it runs: the program may end its keeper at once, and its start is
// known all the same. Where the exec fails, its errno goes to the keeper on
// status.
[[noreturn]] void BeProgram(int run, int status, int out, int err, int channel, char** args) {
  ::setpgid(0, 0);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &byDefault, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Every descriptor here is closed on exec but those dup2 gives the
  // program (out, err, channel and status lie above kProgramChannelFd).
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const bool bReady = null >= 0 && ::dup2(null, STDIN_FILENO) == STDIN_FILENO &&
                      ::dup2(out >= 0 ? out : null, STDOUT_FILENO) == STDOUT_FILENO &&
                      ::dup2(err >= 0 ? err : null, STDERR_FILENO) == STDERR_FILENO &&
                      (channel < 0 || ::dup2(channel, kProgramChannelFd) == kProgramChannelFd);
  if (bReady) {
    Tell(run, ReportKind::kStarted, ::getpid());
    // A name is looked up in the PATH the run gave (environ).
    if (std::strchr(args[0], '/') != nullptr) ::execve(args[0], args, environ);
    else ::execvpe(args[0], args, environ);
  }
  const int error = errno;
  while (::write(status, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// The keeper of one program, in a process of its own (forked by the
// starter, with nothing open but what came with the request): starts it,
// tells whether it runs, waits for its end, tells, and reaps it once the
// run lets go.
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
  int status[2];
  if (::pipe2(status, O_CLOEXEC) != 0) {
    Tell(run, ReportKind::kNotStarted, errno);
    ::_exit(0);
  }
  status[0] = high(status[0]);
  status[1] = high(status[1]);
  environ = env.data();
  const pid_t pid = ::fork();
  if (pid == 0) BeProgram(run, status[1], out, err, channel, args.data());
  const int forkError = errno;
  // Only the program writes to its pipes now: their ends come once it and
  // what it started have gone.
  for (int fd : {out, err, channel, status[1]}) {
    if (fd >= 0) ::close(fd);
  }
  if (pid < 0) {
    Tell(run, ReportKind::kNotStarted, forkError);
    ::_exit(0);
  }
  // The status pipe's end at the exec, or the exec's errno.
  int error = 0;
  ssize_t n;
  while ((n = ::read(status[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(status[0]);
  if (n == sizeof error) {
    Tell(run, ReportKind::kNotStarted, error);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  Tell(run, ReportKind::kRunning, pid);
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

// Sends byte with fds (none or up to kMostFds) on a datagram socket; false
// where the other end has gone.
bool SendWithFds(int socket, std::uint8_t byte, const int* fds, int nFds) {
  iovec iov{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostFds)] = {};
  msghdr message{};
  message.msg_iov = &iov;
  message.msg_iovlen = 1;
  if (nFds > 0) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(sizeof(int) * std::size_t(nFds));
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * std::size_t(nFds));
    std::memcpy(CMSG_DATA(c), fds, sizeof(int) * std::size_t(nFds));
  }
  ssize_t n;
  do {
    n = ::sendmsg(socket, &message, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n == 1;
}

// Receives a byte and the descriptors that came with it (at most
// kMostFds, close-on-exec) into fds; the number of bytes (0: the other end
// has gone), the descriptors' count in *pFds.
ssize_t ReceiveWithFds(int socket, char* pByte, int (&fds)[kMostFds], int* pFds) {
  iovec iov{pByte, 1};
  alignas(cmsghdr) char rights[CMSG_SPACE(sizeof(int) * kMostFds)];
  msghdr message{};
  message.msg_iov = &iov;
  message.msg_iovlen = 1;
  message.msg_control = rights;
  message.msg_controllen = sizeof rights;
  ssize_t n;
  do {
    n = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  *pFds = 0;
  if (n <= 0) return n;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const int nHere = int((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
    for (int i = 0; i < nHere; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      if (*pFds < kMostFds) fds[(*pFds)++] = fd;
      else ::close(fd);
    }
  }
  return n;
}

// Sets a process forked from this program apart, as one started anew: a
// process group of its own (a Ctrl+C in the terminal is this program's to
// handle), every signal at its default but SIGCHLD and SIGPIPE ignored
// (children that end are reaped by the kernel; a socket whose other end
// has gone is an error, not an end), none blocked, the standard files on
// /dev/null and socket alone beside them, as descriptor 3 (returned).
// Only calls that are safe in the child of a process with threads.
int SetApart(int socket) {
  ::setpgid(0, 0);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) {
      ::sigaction(sig, sig == SIGCHLD || sig == SIGPIPE ? &ignore : &byDefault, nullptr);
    }
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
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
  return control;
}

// The starter's whole life, in a child of the maker: a keeper forked for
// each program handed to it, until this program lets go of its socket.
[[noreturn]] void BeStarter(int socket) {
  const int control = SetApart(socket);
  for (;;) {
    char flags = 0;
    int fds[kMostFds];
    int nFds = 0;
    if (ReceiveWithFds(control, &flags, fds, &nFds) <= 0) ::_exit(0);  // this program has gone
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

// The maker of starters, forked from this program before it holds any file
// (StartProcessStarter) and then let go (its parent ends at once: neither
// it nor a starter is ever this program's child to reap). Each byte this
// program sends asks for a starter: the answer is the starter's socket and
// a pidfd of it, or no descriptor where none could be made. A starter made
// again is so made as cleanly as the first; one that ends is reaped at
// once (the maker ignores SIGCHLD).
[[noreturn]] void BeMaker(int socket) {
  const int control = SetApart(socket);
  for (;;) {
    char asked = 0;
    ssize_t n;
    while ((n = ::recv(control, &asked, 1, 0)) < 0 && errno == EINTR) {
    }
    if (n <= 0) ::_exit(0);  // this program has gone
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
      SendWithFds(control, 0, nullptr, 0);
      continue;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(control);
      BeStarter(ends[1]);
    }
    ::close(ends[1]);
    const int pidfd = pid > 0 ? int(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    const int answer[2] = {ends[0], pidfd};
    if (pidfd >= 0) SendWithFds(control, 0, answer, 2);
    else SendWithFds(control, 0, nullptr, 0);  // (a starter without its pidfd ends with its socket)
    ::close(ends[0]);
    if (pidfd >= 0) ::close(pidfd);
  }
}

class Starter {
 public:
  bool Start() {
    std::lock_guard lock(m_mutex);
    return MakerLocked();
  }

  // Hands a program's descriptors to the starter (the run's socket first);
  // its generation in *pGeneration. False where no starter takes them.
  bool Send(std::uint8_t flags, const std::vector<int>& fds, std::uint64_t* pGeneration) {
    std::lock_guard lock(m_mutex);
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!StarterLocked()) return false;
      if (SendWithFds(m_socket.Get(), flags, fds.data(), int(fds.size()))) {
        *pGeneration = m_nGeneration;
        return true;
      }
      // The starter has gone (killed): a new one.
      DropLocked();
    }
    return false;
  }

  // The starter of that generation took no program within
  // kStarterAnswerMs (it is stopped): ended, the next start asks for a new
  // one.
  void Retire(std::uint64_t nGeneration) {
    std::lock_guard lock(m_mutex);
    if (nGeneration != m_nGeneration || m_socket.Get() < 0) return;
    ::syscall(SYS_pidfd_send_signal, m_pidfd.Get(), SIGKILL, nullptr, 0);
    DropLocked();
  }

 private:
  // The maker, made once: one made again would come from this process,
  // which may hold files by then.
  bool MakerLocked() {
    if (m_bMakerMade) return m_maker.Get() >= 0;
    m_bMakerMade = true;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::fork() == 0) BeMaker(ends[1]);
      ::_exit(0);
    }
    ::close(ends[1]);
    if (pid < 0) {
      ::close(ends[0]);
      return false;
    }
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_maker.Reset(ends[0]);
    return true;
  }

  // A starter from the maker, whose answer is waited for kStarterAnswerMs
  // at most (one that comes later serves the next start).
  bool StarterLocked() {
    if (m_socket.Get() >= 0) return true;
    if (!MakerLocked()) return false;
    if (!m_bAsked) {
      const char ask = 1;
      if (::send(m_maker.Get(), &ask, 1, MSG_NOSIGNAL) != 1) {
        m_maker.Close();  // the maker has gone
        return false;
      }
      m_bAsked = true;
    }
    pollfd answer{m_maker.Get(), POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStarterAnswerMs);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      const int n = ::poll(&answer, 1, int(left));
      if (n > 0) break;
      if (n < 0 && errno != EINTR) return false;
    }
    char byte = 0;
    int fds[kMostFds];
    int nFds = 0;
    const ssize_t n = ReceiveWithFds(m_maker.Get(), &byte, fds, &nFds);
    if (n < 0 && errno == EAGAIN) return false;
    m_bAsked = false;
    if (n <= 0) {
      m_maker.Close();  // the maker has gone
      return false;
    }
    if (nFds != 2) {
      for (int i = 0; i < nFds; ++i) ::close(fds[i]);
      return false;
    }
    m_socket.Reset(fds[0]);
    m_pidfd.Reset(fds[1]);
    ++m_nGeneration;
    return true;
  }

  void DropLocked() {
    m_socket.Close();
    m_pidfd.Close();
  }

  std::mutex m_mutex;
  Descriptor m_maker;
  bool m_bMakerMade = false;
  bool m_bAsked = false;  // a starter asked of the maker, not yet received
  Descriptor m_socket;    // the starter's
  Descriptor m_pidfd;
  std::uint64_t m_nGeneration = 0;
};

Starter& TheStarter() {
  static Starter* starter = new Starter;  // lives to the process's end
  return *starter;
}

// A program handed to a keeper: the run's socket, once the program's
// descriptors have gone with the request; and what the keeper tells.
class Kept {
 public:
  using OnReport = std::function<void(const Report&)>;

  // Hands argv to a keeper with the program's descriptors (-1: not given)
  // and waits for the first word on its start, passed to onReport with
  // what comes with it; false where none came. A starter that takes no
  // program within kStarterAnswerMs (stopped) is ended: the program goes
  // to a new one once the keeper's socket has ended untold (the request
  // went with the starter), and so does one whose starter went before it
  // started anything (the program tells its start before it runs: a
  // socket that ends untold started none), once.
  bool Begin(const std::vector<std::string>& argv, int out, int err, int channel, const OnReport& onReport) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!Hand(argv, out, err, channel)) return false;
      using Clock = std::chrono::steady_clock;
      const Clock::time_point retireAt = Clock::now() + std::chrono::milliseconds(kStarterAnswerMs);
      const Clock::time_point giveUpAt = retireAt + std::chrono::milliseconds(kStarterAnswerMs);
      bool bRetired = false;
      bool bGone = false;
      while (!bGone) {
        const Clock::time_point now = Clock::now();
        if (now >= giveUpAt) return false;
        if (now >= retireAt && !bRetired) {
          TheStarter().Retire(m_nGeneration);
          bRetired = true;
        }
        pollfd fd{Fd(), short(POLLIN | (Writing() ? POLLOUT : 0)), 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>((bRetired ? giveUpAt : retireAt) - now);
        if (::poll(&fd, 1, int(left.count()) + 1) <= 0) continue;
        if ((fd.revents & POLLOUT) != 0) Write();
        if ((fd.revents & ~POLLOUT) == 0) continue;
        bool bTold = false;
        bGone = !Read([&](const Report& report) {
          bTold = true;
          onReport(report);
        });
        if (bTold) return true;
      }
    }
    return false;
  }

  // Hands argv to a keeper with the program's descriptors (-1: not given).
  bool Hand(const std::vector<std::string>& argv, int out, int err, int channel) {
    m_request.clear();
    m_nWritten = 0;
    m_told.clear();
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
    if (!TheStarter().Send(flags, fds, &m_nGeneration)) return false;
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
  std::uint64_t m_nGeneration = 0;  // of the starter it was handed to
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

    using Clock = std::chrono::steady_clock;
    pid_t pid = 0;          // once started
    bool bKnown = false;    // started or not, as the program's process or its keeper told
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
        case ReportKind::kNotStarted:
          // (Its exec failed, after its process told the start.)
          result.bStarted = false;
          bKnown = true;
          break;
        case ReportKind::kRunning: break;
        case ReportKind::kEnded:
          bEnded = true;
          result.bExited = report.nValue == 1;
          result.nExitStatus = result.bExited ? report.nStatus : -1;
          break;
      }
    };
    // (Begin returns once the start is known.)
    Kept kept;
    if (!kept.Begin(argv, output.write.Get(), output.write.Get(), channel.write.Get(), onReport)) return result;
    output.write.Close();
    channel.write.Close();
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

namespace {

// Starts argv on its own and waits, at most kStarterAnswerMs after its
// keeper's first word, for its exec: true once it runs (or its process told
// its start and its keeper went untold, which the program itself may do).
bool StartOnItsOwn(const std::vector<std::string>& argv) {
  bool bStarted = false, bKnown = false;
  auto onReport = [&](const Report& report) {
    if (report.kind == ReportKind::kStarted) bStarted = true;
    if (report.kind == ReportKind::kNotStarted) bStarted = false;
    bKnown = bKnown || report.kind == ReportKind::kRunning || report.kind == ReportKind::kNotStarted;
  };
  Kept kept;
  if (!kept.Begin(argv, IsOpen(STDOUT_FILENO) ? STDOUT_FILENO : -1, IsOpen(STDERR_FILENO) ? STDERR_FILENO : -1, -1,
                  onReport)) {
    return false;
  }
  // An exec may wait (the folders of PATH on a share that does not answer).
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStarterAnswerMs);
  while (!bKnown) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{kept.Fd(), POLLIN, 0};
    if (::poll(&fd, 1, int(left)) <= 0) continue;
    if (!kept.Read(onReport)) break;
  }
  // Let go: the keeper reaps the program once it ends.
  return bStarted;
}

}  // namespace

void StartProgram(const std::vector<std::string>& argv, std::function<void(bool bStarted)> onKnown) {
  const bool bThread = RunLeft([argv, onKnown] {
    const bool bStarted = StartOnItsOwn(argv);
    if (onKnown) onKnown(bStarted);
  });
  if (!bThread && onKnown) onKnown(false);
}

}  // namespace platform
