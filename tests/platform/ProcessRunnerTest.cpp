// The real process runner: arguments reach the program as they are, output
// arrives while the program runs, the exit status comes back, a program can
// be stopped, and nothing of this program leaks into it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ProcessRunner.h"
#include "support/TempDataFolder.h"

namespace {

using platform::ProcessResult;

struct Ran {
  ProcessResult result;
  std::string output;
  int nChunks = 0;
  long long nMs = 0;
};

Ran RunProgram(const std::vector<std::string>& argv, const platform::IProcessRunner::Cancelled& cancelled = {},
        const std::function<void(const std::string& soFar)>& onChunk = {}) {
  Ran ran;
  const auto start = std::chrono::steady_clock::now();
  ran.result = platform::RealProcessRunner()->Run(
      argv,
      [&](std::string_view chunk) {
        ran.output += chunk;
        ++ran.nChunks;
        if (onChunk) onChunk(ran.output);
      },
      cancelled);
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

// A program whose status another wait took ended in a way this runner
// cannot know: it did not finish, although it exited with 0.
TEST(ProcessRunnerTest, AProgramReapedBySomeoneElseDidNotFinish) {
  testsupport::TempDataFolder folder;
  const std::filesystem::path go = folder.File("go");
  int nReapedStatus = -1;
  const Ran ran = RunProgram(
      {"/bin/sh", "-c", "echo $$; while [ ! -e \"$1\" ]; do sleep 0.01; done; exit 0", "sh", go.string()}, {},
      [&](const std::string& soFar) {
        if (nReapedStatus != -1 || soFar.empty() || soFar.back() != '\n') return;
        const pid_t pid = std::stoi(soFar);
        testsupport::WriteFile(go, "");
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) nReapedStatus = WEXITSTATUS(status);
      });
  ASSERT_EQ(nReapedStatus, 0) << "the other wait saw it exit with 0";
  EXPECT_TRUE(ran.result.bStarted);
  EXPECT_FALSE(ran.result.bExited);
  EXPECT_FALSE(ran.result.Succeeded());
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

TEST(ProcessRunnerTest, NoLayerStartsNothing) {
  const ProcessResult result = platform::Processes().Run({"/bin/true"}, {}, {});
  EXPECT_FALSE(result.bStarted);
}

}  // namespace
