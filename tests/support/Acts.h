#pragma once
// Acts: code a test runs in a process of its own, started fresh. A test
// that must be another user (to see what that user may do to the user's
// files, or what the program does to that user's), that must keep a lock
// or a file open from outside, or that must be killed in the middle of a
// write, runs that code as an act: the test binary itself is started again
// (posix_spawn of /proc/self/exe) with an argument naming the act, and its
// main() runs the act before anything else. Never a fork of the test's own
// process: that process may have threads (a test server's workers, say),
// and a forked child that allocates or asks the name service may wait for
// ever on a lock one of them held at the fork.
//
// An act is a function of its arguments, defined at namespace scope in the
// test's source with ODM_ACT:
//
//   ODM_ACT(ReadRecord) {                   // args: the ActArgs below
//     const FolderHandle data = platform::GetDataFolder();
//     return ReadPutBackRecordOf(data, Address(args.Number(0))) ? 1 : 0;
//   }
//
//   EXPECT_EQ(testsupport::AsUser(kUser, kGroup, ReadRecord, {7}), 0);
//
// It sees nothing of the test's process but what it is given: its
// arguments (texts, paths, numbers and flags, turned into text and back),
// the environment, working folder and umask the test has when it starts
// it, and the data folder the test points the program at
// (platform::SetDataFolderOverride). Every other setting of the program's
// (a hook of the walk, account files for tests) the act makes itself.
// It returns a number from 0 to 254 for the test to check, and may hand
// back text with Say(); it does not use the test's assertions (nothing
// would see them). Its name is its function's: one name per test binary.
//
// The act's process takes the ids the call names before the act runs:
// - RunAct: this process's user, whoever it is.
// - AsUser(uid, gid): the user (real and effective ids, no supplementary
//   groups) when the test runs as root, whom permissions do not bind; this
//   process's user otherwise.
// - AsUserKeepingRoot(uid, gid): the effective ids of the user (gid its
//   only supplementary group), its real user root, so that the act may do
//   a thing as root meanwhile (AsRoot: a hook's swap that the user could
//   not do); only for a test run as root.
// What the call returns is the act's number, or 255 when the act could not
// take the ids or its process ended otherwise (killed, crashed).
//
// RunActForItsEnd gives how the act's process ended (a signal that killed
// it), for what a death test checked.
//
// HeldByAnotherUser keeps an act's process alive while the object lives:
// another user who holds locks or files open while the test goes on (the
// act returns what it took). ActProcess is the same for any of the ids
// above, also for an act that runs on until the object goes (another user
// who keeps swapping entries: killed then).
//
// Converting a fork or a lambda run as another user: the lambda's body
// becomes an ODM_ACT whose captures are its arguments; the call names the
// act and gives them, e.g. `AsUser(u, g, [&] { return f(path) ? 1 : 0; })`
// becomes `ODM_ACT(F) { return f(args.Path(0)) ? 1 : 0; }` and
// `AsUser(u, g, F, {path})`.
//
// The test's main() must call RunActIfAsked first (tests/support's mains,
// TestMain.cpp and QtTestMain.cpp, do).

#include <sys/types.h>

#include <concepts>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace testsupport {

// One argument of an act, as text.
class ActArg {
 public:
  ActArg(std::string text) : m_text(std::move(text)) {}
  ActArg(const char* psz) : m_text(psz) {}
  ActArg(std::string_view text) : m_text(text) {}
  ActArg(const std::filesystem::path& path) : m_text(path.string()) {}
  template <typename T>
    requires std::integral<T> || std::is_enum_v<T>
  ActArg(T value) {
    if constexpr (std::is_enum_v<T>) {
      m_text = std::to_string(static_cast<long long>(value));
    } else {
      m_text = std::to_string(value);
    }
  }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

// The arguments an act is given, in their order.
class ActArgs {
 public:
  ActArgs() = default;
  ActArgs(std::initializer_list<ActArg> args);
  explicit ActArgs(std::vector<std::string> texts) : m_texts(std::move(texts)) {}

  std::size_t size() const { return m_texts.size(); }
  const std::vector<std::string>& Texts() const { return m_texts; }
  // The i-th argument as given: a text, a path, a number (of an integral
  // or enum type), a flag. An act asked for one it was not given ends its
  // process (the call then returns 255).
  const std::string& Text(std::size_t i) const;
  std::filesystem::path Path(std::size_t i) const { return Text(i); }
  long long Number(std::size_t i) const;
  bool Flag(std::size_t i) const { return Number(i) != 0; }
  template <typename E>
  E Enum(std::size_t i) const {
    return static_cast<E>(Number(i));
  }

 private:
  std::vector<std::string> m_texts;
};

using ActFunction = int (*)(const ActArgs&);

// An act: registered under its name when the test binary starts.
class Act {
 public:
  Act(const char* pszName, ActFunction run);
  Act(const Act&) = delete;
  Act& operator=(const Act&) = delete;
  const char* Name() const { return m_pszName; }

 private:
  const char* m_pszName;
};

// Defines the act name: a function of `args` (const ActArgs&) returning
// an int from 0 to 254, and the object the calls below take.
#define ODM_ACT(name)                                              \
  int name##Body(const ::testsupport::ActArgs& args);              \
  const ::testsupport::Act name(#name, &name##Body);               \
  int name##Body([[maybe_unused]] const ::testsupport::ActArgs& args)

// Who an act's process is (see the top).
struct ActIds {
  enum class Kind { kThisUser, kUser, kUserKeepingRoot };
  Kind kind = Kind::kThisUser;
  uid_t uid = 0;
  gid_t gid = 0;
};
inline ActIds ThisUser() { return {}; }
inline ActIds User(uid_t uid, gid_t gid) { return {ActIds::Kind::kUser, uid, gid}; }
inline ActIds UserKeepingRoot(uid_t uid, gid_t gid) { return {ActIds::Kind::kUserKeepingRoot, uid, gid}; }

// Runs act in a process of its own as ids say and waits for it to end.
// What the act returned (255: see the top); *pSaid: what it said.
int RunActAs(const ActIds& ids, const Act& act, const ActArgs& args = {}, std::string* pSaid = nullptr);

inline int RunAct(const Act& act, const ActArgs& args = {}, std::string* pSaid = nullptr) {
  return RunActAs(ThisUser(), act, args, pSaid);
}
inline int AsUser(uid_t uid, gid_t gid, const Act& act, const ActArgs& args = {}, std::string* pSaid = nullptr) {
  return RunActAs(User(uid, gid), act, args, pSaid);
}
inline int AsUserKeepingRoot(uid_t uid, gid_t gid, const Act& act, const ActArgs& args = {},
                             std::string* pSaid = nullptr) {
  return RunActAs(UserKeepingRoot(uid, gid), act, args, pSaid);
}

// Runs act in a process of its own as this process's user and waits for
// it: how its process ended (waitpid's status: a signal that killed it, or
// its exit code, 0 once the act returned); -1 when it could not start.
int RunActForItsEnd(const Act& act, const ActArgs& args = {});

// In an act run by AsUserKeepingRoot: action done as root, then the user's
// again.
void AsRoot(const std::function<void()>& action);

// In an act: text handed back to the test (RunActAs's *pSaid), after what
// it said before.
void Say(std::string_view text);

// An act in a process of its own while this object lives: started here,
// killed (SIGKILL) and waited for when the object goes. The act may run on
// for ever (it is killed), or return and keep what it holds (locks, open
// files) until then. The process ends as well when the thread that started
// it ends.
class ActProcess {
 public:
  ActProcess(const ActIds& ids, const Act& act, const ActArgs& args = {});
  ~ActProcess();
  ActProcess(const ActProcess&) = delete;
  ActProcess& operator=(const ActProcess&) = delete;

  // Waits until the act has returned: its number (what it holds is held
  // from then on); -1 when its process ended first or could not start, or
  // after a wait far longer than any act's (two minutes).
  int Returned();
  // What the act said by the time it returned.
  const std::string& Said() const { return m_said; }

 private:
  pid_t m_pid = -1;
  int m_nReport = -1;
  int m_nKeep = -1;  // closed: the act's process ends
  int m_nReturned = -2;  // -2: not known yet
  std::string m_said;
};

// Another user (uid, gid: AsUser's ids) holding what the act takes until
// this object goes; Held() is what the act returned (how many of its things
// it could take; -1 when the process could not start or take the ids).
class HeldByAnotherUser {
 public:
  HeldByAnotherUser(uid_t uid, gid_t gid, const Act& hold, const ActArgs& args = {})
      : m_process(User(uid, gid), hold, args), m_nHeld(m_process.Returned()) {}
  int Held() const { return m_nHeld; }

 private:
  ActProcess m_process;
  int m_nHeld;
};

// For the test support's harnesses (support/KillHarness.h): an act's
// process started and left to the caller, which must wait for it.
struct StartedAct {
  pid_t pid = -1;
  // Reads the act's report: a byte 'R' just before the act runs, then what
  // the act writes to kActReportFd itself (a commanded act), then 'E', its
  // number (4 bytes) and what it said, then the end of the file.
  int nReport = -1;
  // A commanded act's commands: what is written here the act reads from
  // kActCommandFd; closed, the act sees the end of its commands.
  int nCommand = -1;
};
enum class ActStart {
  kPlain,
  // The act's process asks to be traced (PTRACE_TRACEME) and stops itself
  // (SIGSTOP) right after its 'R', before the act: its tracer sees the
  // act's system calls and nothing of the start before it.
  kTraced,
  // The act talks with the test while it runs: it reads commands from
  // kActCommandFd and answers on kActReportFd.
  kCommanded,
};
StartedAct StartAct(const ActIds& ids, const Act& act, const ActArgs& args, ActStart start = ActStart::kPlain);
constexpr int kActReportFd = 3;
constexpr int kActCommandFd = 4;

// The act of that name in this test program; none (nullptr) when there is
// no such act.
ActFunction FindAct(std::string_view name);

// The test's main() first: when this process was started for an act, runs
// it and ends the process (never returns then); otherwise returns at once.
void RunActIfAsked(int argc, char** argv);

}  // namespace testsupport
