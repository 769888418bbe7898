// The tests' own start of a program of the build signals only what it
// started and has not yet reaped: a start that failed holds no process, and
// nothing it does afterwards sends a signal anywhere.
//
// This test binary puts its own kill() in front of the C library's: every
// call is recorded, and one that names no single process (a group, or
// every process) is never passed on, so that a fault here cannot reach
// another process of the machine.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "support/ProgramStart.h"
#include "support/TempDataFolder.h"

namespace {

std::mutex g_mutex;
std::vector<std::pair<pid_t, int>> g_sent;

std::vector<std::pair<pid_t, int>> Sent() {
  std::lock_guard lock(g_mutex);
  return g_sent;
}

void ForgetSent() {
  std::lock_guard lock(g_mutex);
  g_sent.clear();
}

}  // namespace

extern "C" int kill(pid_t pid, int sig) {
  {
    std::lock_guard lock(g_mutex);
    g_sent.emplace_back(pid, sig);
  }
  if (pid <= 0) return 0;  // recorded, never sent
  using Kill = int (*)(pid_t, int);
  static const Kill real = reinterpret_cast<Kill>(::dlsym(RTLD_NEXT, "kill"));
  return real(pid, sig);
}

namespace {

using namespace std::chrono_literals;

struct ProgramStartTest : ::testing::Test {
  testsupport::TempDataFolder folder;
};

TEST_F(ProgramStartTest, AProgramThatDidNotStartIsSentNothing) {
  ForgetSent();
  {
    testsupport::Start start(folder.Path(), {}, folder.File("errors"), "/nonexistent/odm-not-built-yet");
    EXPECT_FALSE(start.Started());
    EXPECT_NE(start.StartError(), 0);
    EXPECT_FALSE(start.Running());
    EXPECT_EQ(start.ExitCode(10ms), -1);
    EXPECT_FALSE(start.Terminate());
    EXPECT_FALSE(start.Signal(SIGKILL));
    EXPECT_FALSE(start.Signal(SIGSTOP));
  }
  EXPECT_TRUE(Sent().empty()) << "first signal sent to " << Sent().front().first;
}

// Once it has ended and been reaped, its id is no longer its own: nothing
// is sent to it, from the test or at the start's end.
TEST_F(ProgramStartTest, AReapedProgramIsSentNothing) {
  ForgetSent();
  {
    testsupport::Start start(folder.Path(), {}, folder.File("errors"), "/bin/sh", {"-c", "exit 4"});
    ASSERT_TRUE(start.Started());
    EXPECT_EQ(start.ExitCode(20s), 4);
    EXPECT_FALSE(start.Running());
    EXPECT_FALSE(start.Terminate());
    EXPECT_FALSE(start.Signal(SIGKILL));
  }
  EXPECT_TRUE(Sent().empty()) << "first signal sent to " << Sent().front().first;
}

// One that runs is signalled, itself alone, and is killed and reaped when
// the test leaves it running.
TEST_F(ProgramStartTest, ARunningProgramIsSignalledItselfAlone) {
  ForgetSent();
  pid_t pid = -1;
  {
    const std::string ready = folder.File("ready").string();
    testsupport::Start start(folder.Path(), {}, folder.File("errors"), "/bin/sh",
                             {"-c", "trap 'exit 7' TERM; touch '" + ready + "'; while :; do sleep 0.05; done"});
    ASSERT_TRUE(start.Started());
    pid = start.Pid();
    ASSERT_TRUE(testsupport::WaitFor([&] { return std::filesystem::exists(ready); }, 20s));
    ASSERT_TRUE(start.Signal(SIGSTOP));
    ASSERT_TRUE(start.Signal(SIGCONT));
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
          start.Terminate();
          return !start.Running();
        },
        20s));
    EXPECT_EQ(start.ExitCode(0ms), 7);
  }
  ASSERT_FALSE(Sent().empty());
  for (const auto& [to, sig] : Sent()) EXPECT_EQ(to, pid) << "signal " << sig;

  ForgetSent();
  {
    testsupport::Start left(folder.Path(), {}, folder.File("errors"), "/bin/sleep", {"600"});
    ASSERT_TRUE(left.Started());
    pid = left.Pid();
  }
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0], std::make_pair(pid, int(SIGKILL)));
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << "reaped";
}

}  // namespace
