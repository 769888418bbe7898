#include "support/Acts.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"

extern char** environ;

namespace testsupport {
namespace {

constexpr const char* kActFlag = "--odm-act";
// The act's report and, for an act kept alive, the pipe whose end lets it
// go (a commanded act's commands): at these descriptors in its process.
constexpr int kReportFd = kActReportFd;
constexpr int kKeepFd = kActCommandFd;
// The longest wait for an act kept alive to return: far above any act's.
constexpr int kReturnWaitMs = 120'000;

std::map<std::string, ActFunction>& Registry() {
  static std::map<std::string, ActFunction> acts;
  return acts;
}

// In an act's process: what it said, and its parent's id for the death
// signal, set again after every change of ids (which clears it).
std::string g_said;
pid_t g_parent = -1;

void DieWithParent() {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != g_parent) ::_exit(255);
}

// Text of an argument: every byte but '%' and NUL as it is, those two as
// %XX (an argument of a process cannot hold a NUL).
std::string Encode(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '%' || c == '\0') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Decode(const char* psz) {
  std::string out;
  for (const char* p = psz; *p != '\0'; ++p) {
    if (*p == '%' && p[1] != '\0' && p[2] != '\0') {
      const char hex[3] = {p[1], p[2], '\0'};
      out += static_cast<char>(std::strtol(hex, nullptr, 16));
      p += 2;
    } else {
      out += *p;
    }
  }
  return out;
}

// A pipe whose ends lie at 10 or above (clear of the descriptors the act's
// process gets them at), both closed on exec.
bool HighPipe(int fds[2]) {
  int low[2];
  if (::pipe2(low, O_CLOEXEC) != 0) return false;
  fds[0] = ::fcntl(low[0], F_DUPFD_CLOEXEC, 10);
  fds[1] = ::fcntl(low[1], F_DUPFD_CLOEXEC, 10);
  ::close(low[0]);
  ::close(low[1]);
  if (fds[0] >= 0 && fds[1] >= 0) return true;
  if (fds[0] >= 0) ::close(fds[0]);
  if (fds[1] >= 0) ::close(fds[1]);
  return false;
}

std::string IdsText(const ActIds& ids) {
  switch (ids.kind) {
    case ActIds::Kind::kThisUser: return "t";
    case ActIds::Kind::kUser: return "u:" + std::to_string(ids.uid) + ":" + std::to_string(ids.gid);
    case ActIds::Kind::kUserKeepingRoot: return "k:" + std::to_string(ids.uid) + ":" + std::to_string(ids.gid);
  }
  return "t";
}

// Takes the ids named by text ("t", "u:UID:GID", "k:UID:GID").
bool TakeIds(const std::string& text) {
  if (text == "t") return true;
  unsigned long nUid = 0, nGid = 0;
  char kind = 0;
  if (std::sscanf(text.c_str(), "%c:%lu:%lu", &kind, &nUid, &nGid) != 3) return false;
  const uid_t uid = uid_t(nUid);
  const gid_t gid = gid_t(nGid);
  if (kind == 'u') {
    // Permissions do not bind root: only root becomes the user.
    if (::geteuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
  }
  if (kind == 'k') return ::setgroups(1, &gid) == 0 && ::setegid(gid) == 0 && ::seteuid(uid) == 0;
  return false;
}

// Starts the act; mode: 'p' plain, 't' traced, 'k' kept alive (its
// process waits, once the act has returned, for *pKeep's end to close).
StartedAct Start(const ActIds& ids, const Act& act, const ActArgs& args, char mode, int* pKeep) {
  StartedAct started;
  int report[2];
  if (!HighPipe(report)) return started;
  int keep[2] = {-1, -1};
  if (pKeep != nullptr && !HighPipe(keep)) {
    ::close(report[0]);
    ::close(report[1]);
    return started;
  }
  std::vector<std::string> texts = {"/proc/self/exe", kActFlag, act.Name(), IdsText(ids), std::string(1, mode),
                                    std::to_string(::getpid()), Encode(platform::DataFolderOverride().string())};
  for (const std::string& arg : args.Texts()) texts.push_back(Encode(arg));
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // Only its report (and keep) pipe beyond the standard three.
  posix_spawn_file_actions_adddup2(&actions, report[1], kReportFd);
  if (pKeep != nullptr) posix_spawn_file_actions_adddup2(&actions, keep[0], kKeepFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, pKeep != nullptr ? kKeepFd + 1 : kReportFd + 1);
  // Every signal at its default and none blocked, whatever the test set.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int nError = ::posix_spawn(&pid, "/proc/self/exe", &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(report[1]);
  if (pKeep != nullptr) ::close(keep[0]);
  if (nError != 0) {
    ::close(report[0]);
    if (pKeep != nullptr) ::close(keep[1]);
    return started;
  }
  started.pid = pid;
  started.nReport = report[0];
  if (pKeep != nullptr) *pKeep = keep[1];
  return started;
}

// Reads the report to its end (waiting at most nWaitMs in all; -1: as long
// as it takes): the act's number, or -1 when it did not return; *pSaid.
int ReadReport(int fd, int nWaitMs, std::string* pSaid) {
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nWaitMs);
  for (;;) {
    if (nWaitMs >= 0) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return -1;
      pollfd p{fd, POLLIN, 0};
      const int nReady = ::poll(&p, 1, int(left));
      if (nReady < 0 && errno == EINTR) continue;
      if (nReady <= 0) return -1;
    }
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, std::size_t(n));
  }
  // 'R', then 'E' and the number.
  if (bytes.size() < 6 || bytes[0] != 'R' || bytes[1] != 'E') return -1;
  std::int32_t nReturned = 0;
  std::memcpy(&nReturned, bytes.data() + 2, sizeof nReturned);
  if (pSaid != nullptr) *pSaid = bytes.substr(6);
  return nReturned;
}

}  // namespace

ActArgs::ActArgs(std::initializer_list<ActArg> args) {
  for (const ActArg& arg : args) m_texts.push_back(arg.Text());
}

const std::string& ActArgs::Text(std::size_t i) const {
  if (i >= m_texts.size()) {
    std::fprintf(stderr, "an act asked for argument %zu of %zu\n", i, m_texts.size());
    ::_exit(255);
  }
  return m_texts[i];
}

long long ActArgs::Number(std::size_t i) const {
  const std::string& text = Text(i);
  char* pEnd = nullptr;
  errno = 0;
  const long long n = std::strtoll(text.c_str(), &pEnd, 10);
  if (text.empty() || *pEnd != '\0' || errno != 0) {
    std::fprintf(stderr, "an act's argument %zu is no number: %s\n", i, text.c_str());
    ::_exit(255);
  }
  return n;
}

Act::Act(const char* pszName, ActFunction run) : m_pszName(pszName) {
  if (!Registry().emplace(pszName, run).second) {
    std::fprintf(stderr, "two acts are named %s in this test program\n", pszName);
    std::abort();
  }
}

int RunActAs(const ActIds& ids, const Act& act, const ActArgs& args, std::string* pSaid) {
  const StartedAct started = Start(ids, act, args, 'p', nullptr);
  if (started.pid < 0) return 255;
  const int nReturned = ReadReport(started.nReport, -1, pSaid);
  ::close(started.nReport);
  int status = 0;
  while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (nReturned < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 255;
  return nReturned;
}

int RunActForItsEnd(const Act& act, const ActArgs& args) {
  const StartedAct started = Start(ThisUser(), act, args, 'p', nullptr);
  if (started.pid < 0) return -1;
  ReadReport(started.nReport, -1, nullptr);
  ::close(started.nReport);
  int status = 0;
  while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

void AsRoot(const std::function<void()>& action) {
  const uid_t uid = ::geteuid();
  if (::seteuid(0) != 0) return;
  action();
  if (::seteuid(uid) != 0) ::_exit(254);
  DieWithParent();
}

void Say(std::string_view text) { g_said += text; }

ActProcess::ActProcess(const ActIds& ids, const Act& act, const ActArgs& args) {
  const StartedAct started = Start(ids, act, args, 'k', &m_nKeep);
  m_pid = started.pid;
  m_nReport = started.nReport;
}

ActProcess::~ActProcess() {
  if (m_nKeep >= 0) ::close(m_nKeep);
  if (m_nReport >= 0) ::close(m_nReport);
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

int ActProcess::Returned() {
  if (m_nReturned != -2) return m_nReturned;
  m_nReturned = m_nReport < 0 ? -1 : ReadReport(m_nReport, kReturnWaitMs, &m_said);
  return m_nReturned;
}

StartedAct StartAct(const ActIds& ids, const Act& act, const ActArgs& args, ActStart start) {
  switch (start) {
    case ActStart::kPlain: return Start(ids, act, args, 'p', nullptr);
    case ActStart::kTraced: return Start(ids, act, args, 't', nullptr);
    case ActStart::kCommanded: {
      int nCommand = -1;
      StartedAct started = Start(ids, act, args, 'k', &nCommand);
      started.nCommand = nCommand;
      return started;
    }
  }
  return {};
}

ActFunction FindAct(std::string_view name) {
  const auto act = Registry().find(std::string(name));
  return act == Registry().end() ? nullptr : act->second;
}

void RunActIfAsked(int argc, char** argv) {
  if (argc < 7 || std::strcmp(argv[1], kActFlag) != 0) return;
  const auto act = Registry().find(argv[2]);
  if (act == Registry().end()) {
    std::fprintf(stderr, "this test program has no act named %s\n", argv[2]);
    ::_exit(255);
  }
  const char mode = argv[4][0];
  g_parent = pid_t(std::strtol(argv[5], nullptr, 10));
  if (const std::string data = Decode(argv[6]); !data.empty()) platform::SetDataFolderOverride(data);
  std::vector<std::string> texts;
  for (int i = 7; i < argc; ++i) texts.push_back(Decode(argv[i]));
  const ActArgs args(std::move(texts));
  if (!TakeIds(argv[3])) ::_exit(255);
  DieWithParent();
  const char ready = 'R';
  if (!platform::WriteAllBytes(kReportFd, std::string_view(&ready, 1))) ::_exit(255);
  if (mode == 't' && (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || ::raise(SIGSTOP) != 0)) ::_exit(255);
  const std::int32_t nReturned = act->second(args) & 0xFF;
  char end[5] = {'E'};
  std::memcpy(end + 1, &nReturned, sizeof nReturned);
  if (!platform::WriteAllBytes(kReportFd, std::string_view(end, sizeof end)) || !platform::WriteAllBytes(kReportFd, g_said)) {
    ::_exit(255);
  }
  ::close(kReportFd);
  if (mode == 'k') {
    // Holds what the act took until the test lets go (or has gone).
    char c = 0;
    while (::read(kKeepFd, &c, 1) < 0 && errno == EINTR) {
    }
  }
  ::_exit(0);
}

}  // namespace testsupport
