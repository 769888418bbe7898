// The tests' slow share (tests/support/SlowShare.h) itself: what is written
// through it is in its folder; a call made while it is stalled is held
// until it is let go and then answered, and is told as the calling
// thread's; and another user meets the folder's own modes there, and owns
// what he makes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/Acts.h"
#include "support/ProgramStart.h"
#include "support/SlowShare.h"
#include "support/TempDataFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr auto kAnswerTime = 10s;

// Reads the file (args: its path) as the act's user: 0 when it could.
ODM_ACT(ReadThroughTheShare) { return ::open(args.Path(0).c_str(), O_RDONLY | O_CLOEXEC) >= 0 ? 0 : 1; }

// Makes the file (args: its path) as the act's user: 0 when it could.
ODM_ACT(MakeThroughTheShare) {
  const int fd = ::open(args.Path(0).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  return fd >= 0 && ::close(fd) == 0 ? 0 : 1;
}

class SlowShareItself : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!m_share.Missing().empty()) GTEST_SKIP() << "no FUSE share: " << m_share.Missing();
  }
  testsupport::SlowShare m_share{ODM_SLOWSHARE_PATH};
};

TEST_F(SlowShareItself, PassesEveryCallOnToItsFolder) {
  WriteFile(m_share.Mount() / "through", "written through the share\n");
  EXPECT_EQ(ReadFile(m_share.Source() / "through"), "written through the share\n");
  WriteFile(m_share.Source() / "beside", "written beside it\n");
  EXPECT_EQ(ReadFile(m_share.Mount() / "beside"), "written beside it\n");
  // Two names exchanged, as a write that keeps an editor's save does.
  ASSERT_EQ(::renameat2(AT_FDCWD, (m_share.Mount() / "through").c_str(), AT_FDCWD,
                        (m_share.Mount() / "beside").c_str(), RENAME_EXCHANGE),
            0)
      << std::strerror(errno);
  EXPECT_EQ(ReadFile(m_share.Source() / "beside"), "written through the share\n");
  struct stat through {}, source {};
  ASSERT_EQ(::stat((m_share.Mount() / "beside").c_str(), &through), 0);
  ASSERT_EQ(::stat((m_share.Source() / "beside").c_str(), &source), 0);
  EXPECT_EQ(through.st_ino, source.st_ino);
}

TEST_F(SlowShareItself, HoldsACallUntilLetGoAndTellsWhoseItWas) {
  WriteFile(m_share.Source() / "file", "x");
  ASSERT_TRUE(m_share.Stall());
  std::atomic<pid_t> tid{0};
  std::atomic<int> nAnswer{-2};
  std::thread looker([&] {
    tid = pid_t(::syscall(SYS_gettid));
    struct stat st {};
    nAnswer = ::stat((m_share.Mount() / "file").c_str(), &st) == 0 ? int(st.st_size) : -1;
  });
  const bool bHeld = m_share.WaitUntilHeld(kAnswerTime);
  const int nWhileHeld = nAnswer;
  ASSERT_TRUE(m_share.Normal());
  looker.join();
  EXPECT_TRUE(bHeld) << "no call held";
  EXPECT_EQ(nWhileHeld, -2) << "answered while held";
  EXPECT_EQ(nAnswer, 1);
  const std::vector<std::string> calls = m_share.CallsOf(tid);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "getattr:/file"), calls.end()) << ::testing::PrintToString(calls);
  EXPECT_TRUE(m_share.CallsOf(::getpid()).empty()) << "told as another thread's";
  // Slowed, a call is still answered.
  ASSERT_TRUE(m_share.Slow(50));
  EXPECT_EQ(ReadFile(m_share.Mount() / "file"), "x");
}

TEST_F(SlowShareItself, AnotherUserMeetsTheFolderSModesAndOwnsWhatHeMakes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kUser = 65534;
  constexpr gid_t kGroup = 65534;
  WriteFile(m_share.Source() / "private", "root's");
  ::chmod((m_share.Source() / "private").c_str(), 0600);
  WriteFile(m_share.Source() / "public", "anyone's");
  ::chmod((m_share.Source() / "public").c_str(), 0644);
  fs::create_directory(m_share.Source() / "his");
  ::chown((m_share.Source() / "his").c_str(), kUser, kGroup);
  // The way to the share, as the tests' folders are: passed by anyone.
  ::chmod(m_share.Beside().c_str(), 0711);
  EXPECT_EQ(testsupport::AsUser(kUser, kGroup, ReadThroughTheShare, {m_share.Mount() / "private"}), 1);
  EXPECT_EQ(testsupport::AsUser(kUser, kGroup, ReadThroughTheShare, {m_share.Mount() / "public"}), 0);
  EXPECT_EQ(testsupport::AsUser(kUser, kGroup, MakeThroughTheShare, {m_share.Mount() / "not-his"}), 1);
  ASSERT_EQ(testsupport::AsUser(kUser, kGroup, MakeThroughTheShare, {m_share.Mount() / "his" / "made"}), 0);
  struct stat st {};
  ASSERT_EQ(::stat((m_share.Source() / "his" / "made").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kUser);
  EXPECT_EQ(st.st_gid, kGroup);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
