// One program per user: the first start holds the lock, a later one knocks
// and is heard; a lock left by a crashed program is taken over; a folder
// others may write to holds no lock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/InstanceLock.h"
#include "support/TempDataFolder.h"

namespace {

using platform::InstanceLock;
using Result = InstanceLock::Result;

// A private folder of the test's own, as the runtime folder is.
std::filesystem::path PrivateFolder(const testsupport::TempDataFolder& data) {
  const auto folder = data.Path() / "run";
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 0700);
  return folder;
}

TEST(InstanceLock, LaterStartKnocksOnTheFirst) {
  testsupport::TempDataFolder data;
  const auto folder = PrivateFolder(data);
  {
    InstanceLock first(folder);
    ASSERT_EQ(first.Acquire(), Result::First);
    EXPECT_GE(first.ListenFd(), 0);
    EXPECT_FALSE(first.TakeKnocks());

    InstanceLock second(folder);
    EXPECT_EQ(second.Acquire(), Result::Running);
    EXPECT_TRUE(second.KnockOnRunning());
    EXPECT_TRUE(first.TakeKnocks());
    EXPECT_FALSE(first.TakeKnocks()) << "each knock is answered once";
  }
  // Once the first has ended the next start is the first again.
  InstanceLock next(folder);
  EXPECT_EQ(next.Acquire(), Result::First);
}

TEST(InstanceLock, LockOfACrashedProgramIsTakenOver) {
  testsupport::TempDataFolder data;
  const auto folder = PrivateFolder(data);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Holds the lock and its socket, then dies without cleaning up.
    InstanceLock crashed(folder);
    ::_exit(crashed.Acquire() == Result::First ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(std::filesystem::exists(folder / "OrvalisDeviceManager.socket")) << "left behind";

  InstanceLock first(folder);
  ASSERT_EQ(first.Acquire(), Result::First);
  InstanceLock second(folder);
  EXPECT_EQ(second.Acquire(), Result::Running);
  EXPECT_TRUE(second.KnockOnRunning());
  EXPECT_TRUE(first.TakeKnocks());
}

TEST(InstanceLock, NoAnswerWithoutARunningProgram) {
  testsupport::TempDataFolder data;
  InstanceLock alone(PrivateFolder(data));
  EXPECT_FALSE(alone.KnockOnRunning(100));
}

TEST(InstanceLock, OnlyAPrivateFolderHoldsTheLock) {
  testsupport::TempDataFolder data;
  const auto shared = data.Path() / "shared";
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 0777);
  InstanceLock lock(shared);
  EXPECT_EQ(lock.Acquire(), Result::Unavailable);
  EXPECT_FALSE(lock.KnockOnRunning(100));
  EXPECT_FALSE(std::filesystem::exists(shared / "OrvalisDeviceManager.lock"));

  InstanceLock missing(data.Path() / "missing");
  EXPECT_EQ(missing.Acquire(), Result::Unavailable);
}

}  // namespace
