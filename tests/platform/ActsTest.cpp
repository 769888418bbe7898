// The tests' acts (support/Acts.h): code run in the test program started
// afresh, never in a fork of the test's own process; its arguments, the
// data folder and the ids it is given arrive as they were given, and a
// process that ends otherwise than by the act's return says so.
#include "support/Acts.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "platform/DataFolder.h"
#include "support/TempDataFolder.h"

namespace {

// Held by a thread of the test while an act runs, as a thread of a test
// server holds the allocator's lock at a moment no test chooses.
std::mutex g_held;

ODM_ACT(TakeTheTestsLock) {
  const std::lock_guard lock(g_held);
  return 7;
}

TEST(Acts, AnActRunsInAProcessOfItsOwnWhateverTheTestsThreadsHold) {
  std::promise<void> held;
  std::promise<void> done;
  std::thread holder([&] {
    const std::lock_guard lock(g_held);
    held.set_value();
    // Held until the act has ended: a fork made meanwhile would find it
    // held for ever.
    done.get_future().wait();
  });
  held.get_future().wait();
  {
    testsupport::ActProcess act(testsupport::ThisUser(), TakeTheTestsLock);
    EXPECT_EQ(act.Returned(), 7);
  }
  done.set_value();
  holder.join();
}

// Says its arguments, each followed by '|', then the data folder.
ODM_ACT(SayWhatWasGiven) {
  for (const std::string& text : args.Texts()) testsupport::Say(text + "|");
  testsupport::Say(platform::DataFolderOverride().string());
  return int(args.size());
}

TEST(Acts, TheArgumentsAndTheDataFolderArriveAsGiven) {
  testsupport::TempDataFolder data;
  const std::string bytes("a\0b%00%c", 8);
  std::string said;
  EXPECT_EQ(testsupport::RunAct(SayWhatWasGiven, {bytes, "", 42, -1, true, data.Path()}, &said), 6);
  EXPECT_EQ(said, bytes + "||42|-1|1|" + data.Path().string() + "|" + data.Path().string());
}

// Its ids: 1 when they are as AsUser gives them, 2 as AsUserKeepingRoot
// gives them (args: the user and group).
ODM_ACT(Ids) {
  const uid_t uid = uid_t(args.Number(0));
  const gid_t gid = gid_t(args.Number(1));
  gid_t groups[4] = {};
  const int nGroups = ::getgroups(4, groups);
  if (::getuid() == uid && ::geteuid() == uid && ::getgid() == gid && nGroups == 0) return 1;
  if (::getuid() == 0 && ::geteuid() == uid && ::getegid() == gid && nGroups == 1 && groups[0] == gid) return 2;
  return 0;
}

ODM_ACT(Crash) { std::abort(); }

TEST(Acts, TheIdsAreTakenAndAnActThatDoesNotReturnIsTold) {
  EXPECT_EQ(testsupport::RunAct(Crash), 255);
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be another user";
  EXPECT_EQ(testsupport::AsUser(65534, 65533, Ids, {65534, 65533}), 1);
  EXPECT_EQ(testsupport::AsUserKeepingRoot(65534, 65533, Ids, {65534, 65533}), 2);
}

}  // namespace
