// The real process runner: arguments reach the program as they are, output
// arrives while the program runs, the exit status comes back, a program can
// be stopped, its channel is its own, and nothing of this program leaks
// into it, nor does a file of this program's on a share that stops
// answering hold it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/ProcessRunner.h"
#include "support/ProgramStart.h"
#include "support/SlowShare.h"
#include "support/StarterLook.h"
#include "support/TempDataFolder.h"

namespace {

using platform::ProcessResult;

// Far above any start on a machine however busy.
constexpr std::chrono::seconds kFailSafe{20};

struct Ran {
  ProcessResult result;
  std::string output;
  int nChunks = 0;
  long long nMs = 0;
};

// A fail-safe far above a start: unless disarmed within kFailSafe, letGo
// runs (a start held for ever goes on, and the test fails rather than
// hangs).
class FailSafe {
 public:
  explicit FailSafe(std::function<void()> letGo)
      : m_thread([this, letGo = std::move(letGo)] {
          std::unique_lock hold(m_mutex);
          if (!m_ended.wait_for(hold, kFailSafe, [this] { return m_bDisarmed; })) {
            m_bLetGo = true;
            letGo();
          }
        }) {}
  ~FailSafe() { Disarm(); }
  // True where it had let go.
  bool Disarm() {
    {
      std::lock_guard hold(m_mutex);
      m_bDisarmed = true;
    }
    m_ended.notify_all();
    if (m_thread.joinable()) m_thread.join();
    return m_bLetGo;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_ended;
  bool m_bDisarmed = false;
  bool m_bLetGo = false;
  std::thread m_thread;  // (last: it uses the members above)
};

Ran RunProgram(const std::vector<std::string>& argv, const platform::IProcessRunner::Cancelled& cancelled = {},
        const std::function<void(const std::string& soFar)>& onChunk = {}, std::string* pChannel = nullptr) {
  Ran ran;
  const auto start = std::chrono::steady_clock::now();
  platform::IProcessRunner::Output onChannel;
  if (pChannel != nullptr) onChannel = [pChannel](std::string_view chunk) { *pChannel += chunk; };
  ran.result = platform::RealProcessRunner()->Run(
      argv,
      [&](std::string_view chunk) {
        ran.output += chunk;
        ++ran.nChunks;
        if (onChunk) onChunk(ran.output);
      },
      cancelled, onChannel);
  ran.nMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  return ran;
}

TEST(ProcessRunnerTest, ArgumentsReachTheProgramAsTheyAreWithoutAShell) {
  testsupport::TempDataFolder folder;
  const std::filesystem::path marker = folder.File("made-by-a-shell");
  const std::vector<std::string> args = {"a b", "$HOME", "; touch " + marker.string(), "$(touch " + marker.string() + ")",
                                         "*", "", "'quoted'"};
  std::vector<std::string> argv = {"printf", "[%s]\\n"};
  argv.insert(argv.end(), args.begin(), args.end());
  const Ran ran = RunProgram(argv);
  EXPECT_TRUE(ran.result.Succeeded());
  std::string expected;
  for (const std::string& a : args) expected += "[" + a + "]\n";
  EXPECT_EQ(ran.output, expected);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ProcessRunnerTest, ExitStatusAndBothOutputsComeBack) {
  const Ran failed = RunProgram({"/bin/sh", "-c", "echo to-out; echo to-err >&2; exit 3"});
  EXPECT_TRUE(failed.result.bStarted);
  EXPECT_TRUE(failed.result.bExited);
  EXPECT_EQ(failed.result.nExitStatus, 3);
  EXPECT_FALSE(failed.result.Succeeded());
  EXPECT_EQ(failed.output, "to-out\nto-err\n");

  // Killed by a signal: not an exit of its own.
  const Ran killed = RunProgram({"/bin/sh", "-c", "kill -KILL $$"});
  EXPECT_TRUE(killed.result.bStarted);
  EXPECT_FALSE(killed.result.bExited);
  EXPECT_FALSE(killed.result.Succeeded());
}

TEST(ProcessRunnerTest, AProgramThatIsNotThereDoesNotStart) {
  for (const char* program : {"odm-no-such-program-here", "/nonexistent/odm-tool", ""}) {
    SCOPED_TRACE(program);
    const Ran ran = RunProgram({program, "-v"});
    EXPECT_FALSE(ran.result.bStarted);
    EXPECT_FALSE(ran.result.Succeeded());
    EXPECT_EQ(ran.output, "");
  }
  EXPECT_FALSE(platform::RealProcessRunner()->Run({}, {}, {}).bStarted);
}

// The program goes on only once its first line has been read: output that
// came only at the end would leave it waiting until it is stopped.
TEST(ProcessRunnerTest, OutputArrivesWhileTheProgramRuns) {
  testsupport::TempDataFolder folder;
  const std::filesystem::path go = folder.File("go");
  const auto start = std::chrono::steady_clock::now();
  const Ran ran = RunProgram({"/bin/sh", "-c", "echo waiting; while [ ! -e \"$1\" ]; do sleep 0.01; done; echo done", "sh",
                       go.string()},
                      [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(20); },
                      [&](const std::string& soFar) {
                        if (soFar == "waiting\n") testsupport::WriteFile(go, "");
                      });
  EXPECT_TRUE(ran.result.Succeeded());
  EXPECT_FALSE(ran.result.bCancelled);
  EXPECT_EQ(ran.output, "waiting\ndone\n");
  EXPECT_GE(ran.nChunks, 2);
}

TEST(ProcessRunnerTest, AStoppedProgramEndsWithWhatItStarted) {
  std::atomic<bool> bStop{false};
  const Ran ran = RunProgram({"/bin/sh", "-c", "sleep 30 & echo started; wait"}, [&] { return bStop.load(); },
                      [&](const std::string& soFar) {
                        if (soFar == "started\n") bStop = true;
                      });
  EXPECT_TRUE(ran.result.bStarted);
  EXPECT_TRUE(ran.result.bCancelled);
  EXPECT_FALSE(ran.result.Succeeded());
  EXPECT_LT(ran.nMs, 10000) << "the sleep the program started was stopped with it";

  // One that ignores the polite request is killed after the grace time.
  bStop = false;
  const Ran stubborn = RunProgram({"/bin/sh", "-c", "trap '' TERM; echo started; while :; do sleep 0.05; done"},
                           [&] { return bStop.load(); },
                           [&](const std::string& soFar) {
                             if (soFar == "started\n") bStop = true;
                           });
  EXPECT_TRUE(stubborn.result.bCancelled);
  EXPECT_FALSE(stubborn.result.bExited);
  EXPECT_GE(stubborn.nMs, platform::kProcessStopGraceMs);
  EXPECT_LT(stubborn.nMs, 10000);
}

// A program whose keeper went before it told how the program ended (it
// was killed, here by the program at once, before the keeper could say
// anything) ended in a way this runner cannot know: it started, and did not
// finish, although it exited with 0. Over and over: the kill comes at
// every moment of the keeper's.
TEST(ProcessRunnerTest, AProgramWhoseEndIsNotToldDidNotFinish) {
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const Ran ran = RunProgram({"/bin/sh", "-c", "kill -KILL $PPID; echo told; exit 0"});
    EXPECT_EQ(ran.output, "told\n");
    EXPECT_TRUE(ran.result.bStarted);
    EXPECT_FALSE(ran.result.bExited);
    EXPECT_FALSE(ran.result.Succeeded());
  }
  // Programs start after that as before.
  EXPECT_TRUE(RunProgram({"/bin/true"}).result.Succeeded());
}

TEST(ProcessRunnerTest, AProgramThatLeavesAHelperRunningIsNotWaitedForLong) {
  // The helper keeps the output pipe open after the program itself ended.
  const Ran ran = RunProgram({"/bin/sh", "-c", "sleep 30 & echo bye"});
  EXPECT_TRUE(ran.result.Succeeded());
  EXPECT_EQ(ran.output, "bye\n");
  EXPECT_LT(ran.nMs, 10000);
}

TEST(ProcessRunnerTest, TheProgramInheritsOnlyItsThreeStandardFiles) {
  testsupport::TempDataFolder folder;
  const int file = ::open(folder.File("secret").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  const int leaky = ::fcntl(file, F_DUPFD, 50);  // without close-on-exec
  ::close(file);
  ASSERT_GE(leaky, 50);
  const Ran ran = RunProgram({"/bin/sh", "-c", "ls /proc/self/fd; read line && echo read:$line"});
  ::close(leaky);
  EXPECT_TRUE(ran.result.bStarted);
  // ls lists 0, 1, 2 and the folder it reads; nothing of ours.
  EXPECT_EQ(ran.output.find(std::to_string(leaky) + "\n"), std::string::npos) << ran.output;
  EXPECT_EQ(ran.output.find("read:"), std::string::npos) << "standard input is empty";
}

// What the program writes on its channel comes apart from its output,
// however much that is; where no channel is asked for, it has none.
TEST(ProcessRunnerTest, TheChannelIsTheProgramsOwn) {
  std::string channel;
  const Ran ran = RunProgram({"/bin/sh", "-c",
                              "head -c 3000000 /dev/zero | tr '\\0' x; printf 'shown\\0' >&3; "
                              "head -c 100000 /dev/zero >&2; printf 'chosen:/a\\nb\\0' >&3; echo out"},
                             {}, {}, &channel);
  EXPECT_TRUE(ran.result.Succeeded());
  EXPECT_EQ(channel, std::string("shown\0chosen:/a\nb\0", 18));
  EXPECT_EQ(ran.output.size(), 3000000u + 100000u + 4u);

  const Ran without = RunProgram({"/bin/sh", "-c", "echo x >&3"});
  EXPECT_TRUE(without.result.bExited);
  EXPECT_NE(without.result.nExitStatus, 0) << "descriptor 3 was open";
}

// The program's files on a share that stops answering (its lock file, kept
// open, and another not to be closed on exec): a program started meanwhile
// starts and ends at once, neither having them nor closing them (a close
// of a file there, even as the program starts or ends, waits for the
// share); so does one the desktop opens, started on its own.
TEST(ProcessRunnerTest, AProgramStartsWhateverAShareHoldingFilesOfOursDoes) {
  testsupport::SlowShare share(ODM_SLOWSHARE_PATH);
  if (!share.Missing().empty()) GTEST_SKIP() << "no FUSE share: " << share.Missing();
  testsupport::TempDataFolder local;
  const std::string told = local.File("fds").string();
  {
    const platform::Descriptor lock(
        ::open((share.Mount() / "OrvalisDeviceManager.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    const platform::Descriptor inheritable(::open((share.Mount() / "other").c_str(), O_RDWR | O_CREAT, 0600));
    ASSERT_GE(lock.Get(), 0);
    ASSERT_GE(inheritable.Get(), 0);
    ASSERT_TRUE(share.Stall());
    // The starter made again now (the first one killed) comes from a
    // process that holds none of them either.
    testsupport::HeldProcess starter(testsupport::StarterPid());
    ASSERT_TRUE(starter.Signal(SIGKILL));
    ASSERT_TRUE(starter.EndsWithin(kFailSafe));
    // A program held by the share goes on once it is let go.
    FailSafe failSafe([&share] { share.Normal(); });
    const Ran ran = RunProgram({"/bin/sh", "-c", "ls -l /proc/$$/fd"});
    const auto nOpened = std::make_shared<std::atomic<int>>(-1);
    platform::StartProgram(
        {"/bin/sh", "-c", "ls -l /proc/$$/fd > '" + told + "'.part; mv '" + told + "'.part '" + told + "'"},
        [nOpened](bool bStarted) { *nOpened = bStarted ? 1 : 0; });
    testsupport::WaitFor([&] { return std::filesystem::exists(told); }, kFailSafe);
    EXPECT_FALSE(failSafe.Disarm()) << "a program waited for the share";
    EXPECT_TRUE(ran.result.Succeeded());
    EXPECT_EQ(ran.output.find(share.Mount().string()), std::string::npos) << ran.output;
    EXPECT_TRUE(testsupport::WaitFor([&] { return *nOpened != -1; }, kFailSafe));
    EXPECT_EQ(*nOpened, 1);
    EXPECT_EQ(testsupport::ReadFile(told).find(share.Mount().string()), std::string::npos)
        << testsupport::ReadFile(told);
    ASSERT_TRUE(share.Normal());
  }
}

// The starter as a program started anew has it: every signal at its
// default but the two it ignores itself, none blocked, nothing open but
// /dev/null and its socket.
void ExpectApart(pid_t starter) {
  SCOPED_TRACE("starter " + std::to_string(starter));
  constexpr unsigned long long kIgnored = (1ull << (SIGCHLD - 1)) | (1ull << (SIGPIPE - 1));
  EXPECT_EQ(std::stoull(testsupport::StatusLine(starter, "SigCgt"), nullptr, 16), 0u);
  EXPECT_EQ(std::stoull(testsupport::StatusLine(starter, "SigBlk"), nullptr, 16), 0u);
  EXPECT_EQ(std::stoull(testsupport::StatusLine(starter, "SigIgn"), nullptr, 16), kIgnored);
  EXPECT_EQ(testsupport::OpenFiles(starter), "0=/dev/null\n1=/dev/null\n2=/dev/null\n3=socket\n");
}

volatile sig_atomic_t g_nTerms = 0;

// A starter killed (as an out-of-memory kill would) is reaped at once, and
// the next program starts from a new one, as clean as the first, although
// this process now catches a signal, blocks another and holds a file it
// does not close on exec.
TEST(ProcessStarterTest, AStarterMadeAgainIsAsCleanAsTheFirst) {
  const pid_t first = testsupport::StarterPid();
  ASSERT_GT(first, 0);
  ExpectApart(first);

  struct sigaction caught {}, before {};
  caught.sa_handler = [](int) { g_nTerms = g_nTerms + 1; };
  ASSERT_EQ(::sigaction(SIGTERM, &caught, &before), 0);
  sigset_t blocked, mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &mask), 0);
  testsupport::TempDataFolder folder;
  const platform::Descriptor file(::open(folder.File("ours").c_str(), O_CREAT | O_WRONLY, 0600));
  ASSERT_GE(file.Get(), 0);

  testsupport::HeldProcess starter(first);
  ASSERT_TRUE(starter.Signal(SIGKILL));
  ASSERT_TRUE(starter.EndsWithin(kFailSafe));
  // Reaped (by the process that made it), not left a zombie until the
  // next start.
  EXPECT_TRUE(testsupport::WaitFor([&] { return !std::filesystem::exists("/proc/" + std::to_string(first)); },
                                   kFailSafe));

  const pid_t again = testsupport::StarterPid();
  ASSERT_GT(again, 0);
  EXPECT_NE(again, first);
  ExpectApart(again);
  EXPECT_TRUE(RunProgram({"/bin/true"}).result.Succeeded());

  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  ::sigaction(SIGTERM, &before, nullptr);
}

// A starter that does not take programs (stopped) keeps none from
// starting past its bound: it is ended, and the program starts from a new
// one; so does a program started on its own, whose start no caller waits
// for.
TEST(ProcessStarterTest, AStoppedStarterIsEndedAndProgramsStartFromANewOne) {
  testsupport::TempDataFolder folder;
  const std::filesystem::path opened = folder.File("opened");
  for (const bool bOnItsOwn : {false, true}) {
    SCOPED_TRACE(bOnItsOwn ? "on its own" : "run");
    const pid_t stopped = testsupport::StarterPid();
    ASSERT_GT(stopped, 0);
    testsupport::HeldProcess starter(stopped);
    ASSERT_TRUE(starter.Signal(SIGSTOP));
    FailSafe failSafe([&starter] { starter.Signal(SIGKILL); });
    const auto nStarted = std::make_shared<std::atomic<int>>(-1);
    if (bOnItsOwn) {
      platform::StartProgram({"/bin/sh", "-c", "echo x > '" + opened.string() + "'"},
                             [nStarted](bool bStarted) { *nStarted = bStarted ? 1 : 0; });
      // Handed over: the caller went on while the starter could not start it.
      EXPECT_FALSE(starter.EndsWithin(std::chrono::milliseconds(0))) << "the call waited for the start";
      EXPECT_EQ(*nStarted, -1);
      EXPECT_FALSE(std::filesystem::exists(opened));
      EXPECT_TRUE(
          testsupport::WaitFor([&] { return *nStarted != -1 && std::filesystem::exists(opened); }, kFailSafe));
      EXPECT_EQ(*nStarted, 1);
    } else {
      const Ran ran = RunProgram({"/bin/sh", "-c", "echo started"});
      EXPECT_TRUE(ran.result.Succeeded());
      EXPECT_EQ(ran.output, "started\n");
    }
    EXPECT_FALSE(failSafe.Disarm()) << "the start waited for the stopped starter";
    EXPECT_TRUE(starter.EndsWithin(kFailSafe)) << "the stopped starter was ended";
    const pid_t again = testsupport::StarterPid();
    EXPECT_NE(again, stopped);
    ExpectApart(again);
  }
}

TEST(ProcessRunnerTest, NoLayerStartsNothing) {
  const ProcessResult result = platform::Processes().Run({"/bin/true"}, {}, {});
  EXPECT_FALSE(result.bStarted);
}

}  // namespace
