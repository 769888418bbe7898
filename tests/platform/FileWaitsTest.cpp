// The waits for work on the data folder (platform/FileWaits.h): a wait ends
// with its work or at its bound, the work going on alone; a close's cut ends
// the waits under way and shortens those begun while it holds, until it is
// given up; and the pieces of a queue end in their order, one held in a call
// holding up the later ones.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/FileWaits.h"
#include "support/Acts.h"
#include "support/TempDataFolder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::FileQueue;
using platform::FileWaits;
using platform::LeftWork;

// Far above what a wait that is not held takes, far below the bound of one
// that nothing ends.
constexpr auto kFailSafe = 10s;

// Work held as in a call a share does not answer, until the test lets it
// go.
class Gate {
 public:
  void Hold() {
    std::unique_lock lock(m_mutex);
    m_open.wait(lock, [this] { return m_bOpen; });
  }
  void Open() {
    std::lock_guard lock(m_mutex);
    m_bOpen = true;
    m_open.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_open;
  bool m_bOpen = false;
};

TEST(FileWaits, AWaitEndsWithItsWorkOrAtItsBoundAndHeldWorkGoesOnAlone) {
  FileWaits waits;
  waits.SetBound(300ms);
  bool bRan = false;
  EXPECT_TRUE(waits.Run([&bRan] { bRan = true; }));
  EXPECT_TRUE(bRan);

  const auto gate = std::make_shared<Gate>();
  const auto ended = std::make_shared<std::atomic<bool>>(false);
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(waits.Run([gate, ended] {
    gate->Hold();
    *ended = true;
  }));
  EXPECT_GE(Clock::now() - start, 300ms) << "the wait ended before its bound";
  EXPECT_FALSE(waits.TakeCutShort()) << "no close cut it";
  EXPECT_FALSE(*ended);
  gate->Open();
  EXPECT_TRUE(LeftWork::WaitUntilNone(Clock::now() + kFailSafe));
  EXPECT_TRUE(*ended) << "the work did not go on alone";
}

TEST(FileWaits, ACutEndsTheWaitsUnderWayAndShortensThoseBegunUntilItIsGivenUp) {
  FileWaits waits;  // the whole bound of 30 s: only the cut ends these waits
  const auto gate = std::make_shared<Gate>();
  const auto entered = std::make_shared<std::atomic<bool>>(false);
  const auto held = [gate, entered] {
    *entered = true;
    gate->Hold();
  };
  bool bEnded = true;
  Clock::duration took{};
  std::thread waiting([&] {
    const Clock::time_point start = Clock::now();
    bEnded = waits.Run(held);
    took = Clock::now() - start;
  });
  // The work has begun (its wait with it) when the close cuts it.
  while (!*entered) std::this_thread::yield();
  FileWaits(waits).Cut();
  waiting.join();
  EXPECT_FALSE(bEnded);
  EXPECT_LT(took, kFailSafe);
  EXPECT_TRUE(waits.TakeCutShort());

  // Begun while the cut holds: a moment at most, whatever the bound.
  Clock::time_point start = Clock::now();
  EXPECT_FALSE(waits.Run(held));
  EXPECT_LT(Clock::now() - start, kFailSafe);
  EXPECT_TRUE(waits.TakeCutShort());
  EXPECT_FALSE(waits.TakeCutShort()) << "told twice";

  // Given up: the whole bound again.
  waits.Uncut();
  waits.SetBound(1s);
  start = Clock::now();
  EXPECT_FALSE(waits.Run(held));
  EXPECT_GE(Clock::now() - start, 1s) << "still cut short";
  EXPECT_FALSE(waits.TakeCutShort());
  gate->Open();
  EXPECT_TRUE(LeftWork::WaitUntilNone(Clock::now() + kFailSafe));
}

TEST(FileWaits, APieceHeldInACallHoldsUpTheLaterOnesWhichEndInTheirOrder) {
  FileWaits waits;
  waits.SetBound(200ms);
  FileQueue queue(waits);
  const auto gate = std::make_shared<Gate>();
  const auto order = std::make_shared<std::string>();  // written by the queue's thread alone
  EXPECT_FALSE(queue.Run([gate, order] {
    gate->Hold();
    *order += "A";
  }));
  EXPECT_FALSE(queue.Run([order] { *order += "B"; })) << "ran past the piece held before it";
  gate->Open();
  EXPECT_TRUE(LeftWork::WaitUntilNone(Clock::now() + kFailSafe));
  EXPECT_EQ(*order, "AB");
  EXPECT_TRUE(queue.Run([order] { *order += "C"; }));
  EXPECT_EQ(*order, "ABC");
}

}  // namespace

// What a left thread's work holds goes before the thread stops being
// counted: "none runs" is never said while that state still goes (its
// destructor may still use what the waiter is about to take away). For
// each way work is left: on its own, under a wait, in a queue.
TEST(LeftWork, TheCountFallsOnlyOnceTheWorksStateHasGone) {
  ASSERT_TRUE(LeftWork::WaitUntilNone(Clock::now() + kFailSafe));
  // Notes the count as it goes.
  struct Witness {
    explicit Witness(std::shared_ptr<std::atomic<int>> count) : countAtItsEnd(std::move(count)) {}
    ~Witness() { *countAtItsEnd = LeftWork::Running(); }
    std::shared_ptr<std::atomic<int>> countAtItsEnd;
  };
  const std::function<bool(std::function<void()>)> ways[] = {
      [](std::function<void()> work) { return platform::RunLeft(std::move(work)); },
      [](std::function<void()> work) {
        FileWaits waits;
        return waits.Run(std::move(work));
      },
      [](std::function<void()> work) {
        FileQueue queue{FileWaits()};
        return queue.Run(std::move(work));
      },
  };
  for (std::size_t i = 0; i < std::size(ways); ++i) {
    SCOPED_TRACE(i);
    const auto countAtItsEnd = std::make_shared<std::atomic<int>>(-1);
    // (The work holds the only reference.)
    EXPECT_TRUE(ways[i]([witness = std::make_shared<Witness>(countAtItsEnd)] {}));
    EXPECT_TRUE(LeftWork::WaitUntilNone(Clock::now() + kFailSafe));
    EXPECT_GE(*countAtItsEnd, 1) << "the thread was no longer counted as its work's state went";
  }
}

namespace {

// A process at its end (args: a file for its output, whether it leaves
// work): a static object that writes as it is destroyed; output written,
// not yet flushed; work left held in a call (its gate is never opened) or
// none, and the end's wait for it; then the exit, with status 7.
ODM_ACT(ExitsWithWorkLeftOrNone) {
  static std::FILE* s_file = std::fopen(args.Path(0).c_str(), "w");
  if (s_file == nullptr) return 1;
  struct WritesAsItGoes {
    ~WritesAsItGoes() { std::fputs(", torn down", s_file); }
  };
  static WritesAsItGoes s_static;
  std::fputs("written before the end", s_file);
  if (args.Flag(1)) {
    static Gate* const s_held = new Gate;  // never destroyed: the test sees the teardown, not a hang in it
    if (!platform::RunLeft([] { s_held->Hold(); })) return 2;
  }
  LeftWork::WaitUntilNone(Clock::now() + (args.Flag(1) ? 10ms : kFailSafe));
  std::exit(7);
}

}  // namespace

// Where the end's wait leaves work in a call, the exit ends the process at
// once, with its status and its output flushed, before it destroys its
// static objects under that work; where none is left, the exit is as
// always.
TEST(LeftWork, AnExitWhileWorkIsLeftInACallEndsTheProcessBeforeItsTeardown) {
  testsupport::TempDataFolder data;
  const std::filesystem::path output = data.Path() / "output";
  for (const bool bLeft : {true, false}) {
    SCOPED_TRACE(bLeft ? "work left" : "none left");
    const int nEnd = testsupport::RunActForItsEnd(ExitsWithWorkLeftOrNone, {output, bLeft});
    ASSERT_TRUE(WIFEXITED(nEnd)) << nEnd;
    EXPECT_EQ(WEXITSTATUS(nEnd), 7);
    EXPECT_EQ(testsupport::ReadFile(output),
              bLeft ? "written before the end" : "written before the end, torn down");
  }
}
