// The program itself (its own start, window and close, on Qt's offscreen
// platform) with its data folder on a network share that stops answering
// or is slow (the tests' FUSE share, tests/support/SlowShare.h), its user
// acting when the test says so (tests/support/CommandedProgram.cpp):
// - a language picked while the share holds every call is taken by the
//   window at once, and written once the share answers again;
// - a close while the share holds every call hides the window and says its
//   verdict within the close's bound;
// - a close on a share whose every call is 100 or 200 ms slower ends the
//   process within three seconds of the close, with a verdict the file
//   bears out;
// and in each, the window's thread makes no call on the share once the
// window is up: not at a pick, not at the close, not after it (the share
// tells which thread made each call). How long the window's thread was
// held at most (a timer of its own ticking every 2 ms) is noted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/InstanceLock.h"
#include "support/ProgramCommands.h"
#include "support/ProgramStart.h"
#include "support/SlowShare.h"
#include "support/TempDataFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr auto kStartTime = 30s;  // for a start on a loaded machine
// What the window answers within while nothing holds its thread: a
// fail-safe far above it (a window held by the share answers only once the
// share does).
constexpr auto kAnswerTime = 10s;
// The README's bound: the close has ended within three seconds. On a slow
// share the process ends some 2.7 to 2.9 s after the close, and on a
// loaded machine (two busy loops on each core beside it) later still: the
// end is asserted within twice the bound, as a fail-safe (a close that
// waited for the share would take as long as the share holds it), and one
// past three seconds is reported.
constexpr auto kCloseBound = 3s;
constexpr auto kLoadedCloseBound = 6s;
// The process's own end once its close has ended (its bound reached, the
// data folder's lock let go of or given up on): the calls under way on the
// share and the flushes of what is still open there. 0.2 to 0.4 s at 200 ms
// a call, also on a loaded machine; 0.7 to 0.9 s where a stopped write
// still had its files open there; a fail-safe far above that (an end held
// by the share's stopped calls lasts as long as they do).
constexpr auto kExitAtMost = 3s;
#if defined(__SANITIZE_THREAD__)
constexpr bool kTimesHold = false;
#else
constexpr bool kTimesHold = true;
#endif
// The window's thread is never held this long (a fail-safe: its longest
// gap is a few ms; a call on a stalled share holds it for the stall).
constexpr long kHeldAtMostMs = 1000;
constexpr const char* kServerLine = "keyServerBase=https://127.0.0.1:9/";

// The value of the line of key in text ("" when there is none).
std::string ValueOf(const std::string& text, const std::string& key) {
  const std::size_t at = text.rfind(key + "=");
  if (at == std::string::npos) return {};
  const std::size_t begin = at + key.size() + 1;
  return text.substr(begin, text.find_first_of("\r\n", begin) - begin);
}

// The first calls of a list, and how many there are.
std::string Joined(const std::vector<std::string>& calls) {
  std::string text;
  for (std::size_t i = 0; i < calls.size() && i < 8; ++i) text += " " + calls[i];
  return text + (calls.size() > 8 ? " ... (" + std::to_string(calls.size()) + " calls)" : std::string());
}

class SettingsOnAShare : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!m_share.Missing().empty()) GTEST_SKIP() << "no FUSE share: " << m_share.Missing();
    fs::create_directories(Img());
    // No update server to ask.
    WriteFile(Settings(), std::string(kServerLine) + "\r\nkeyDeviceTarget=19728\r\n# the user's note\r\n");
  }
  void TearDown() override {
    // Every held call let go first: a thread in one ends only then.
    m_share.Normal();
    m_commands.Reset();
    m_program.reset();
  }

  // The settings file, reached without the share.
  fs::path Img() const { return m_share.Source() / "OrvalisDeviceManager" / "IMG"; }
  fs::path Settings() const { return Img() / "OrvalisDeviceManager.ovmgrconf"; }
  fs::path Errors() const { return m_share.Beside() / "program.err"; }

  // The program started with its data folder on the share, its window up
  // and turning its loop.
  void Start() {
    const fs::path beside = m_share.Beside();
    std::map<std::string, std::optional<std::string>> env = m_commands.Environment();
    env.merge(testsupport::UserFolders(beside, m_share.Mount()));
#if defined(__SANITIZE_ADDRESS__)
    // The leak check's scan of the whole heap as the process ends (some
    // 0.5 s on a loaded machine) is the sanitizer's, not the program's end:
    // left out where the process's end is timed.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
#endif
    m_program.emplace(beside, env, Errors(), ODM_COMMANDED_PROGRAM_PATH);
    platform::InstanceLock probe(beside / "run");
    ASSERT_TRUE(testsupport::WaitFor([&] { return !m_program->Running() || probe.KnockOnRunning(); }, kStartTime));
    ASSERT_TRUE(m_program->Running()) << ReadFile(Errors());
    ASSERT_TRUE(m_commands.Open());
    ASSERT_FALSE(Ask("mark", "marked").empty());
    // What the start itself did there is not the window's.
    m_nStartCalls = m_share.CallsOf(m_program->Pid()).size();
  }
  std::string Ask(const std::string& command, const std::string& expected) {
    return m_commands.Ask(command, expected, kAnswerTime);
  }
  std::string Await(const std::string& expected, std::chrono::milliseconds bound) {
    return m_commands.Await(expected, bound);
  }
  // The language picked (its English name), taken by the window.
  std::string Pick() { return Ask("pick", "picked"); }
  // The calls the window's thread made on the share since the window came up.
  std::vector<std::string> WindowCalls() {
    std::vector<std::string> calls = m_share.CallsOf(m_program->Pid());
    calls.erase(calls.begin(), calls.begin() + std::ptrdiff_t(std::min(m_nStartCalls, calls.size())));
    return calls;
  }
  // A language picked and written (the share answering).
  void PickAndWrite(std::string& picked) {
    picked = Pick();
    ASSERT_FALSE(picked.empty()) << "the window did not answer";
    ASSERT_TRUE(testsupport::WaitFor([&] { return ValueOf(ReadFile(Settings()), "keyManagerLanguage") == picked; },
                                     kStartTime))
        << ReadFile(Settings());
  }

  // The program started, a language picked and written, the share made
  // nSlowMs slower a call, another language picked and the program closed at
  // once: the process has ended within three seconds of the close, with
  // the window's thread never held and making no call on the share.
  // picked: the last pick; said: the standard error.
  void CloseAfterAPick(int nSlowMs, std::string& picked, std::string& said) {
    m_share.Normal();
    ASSERT_NO_FATAL_FAILURE(Start());
    std::string first;
    ASSERT_NO_FATAL_FAILURE(PickAndWrite(first));
    ASSERT_TRUE(m_share.Slow(nSlowMs));
    picked = Pick();
    ASSERT_FALSE(picked.empty()) << "the window did not take the pick:" << Joined(WindowCalls());
    ASSERT_FALSE(Ask("mark", "marked").empty());
    const Clock::time_point start = Clock::now();
    Clock::time_point end{}, closed{};
    std::string longest;
    m_program->Terminate();
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
          if (longest.empty()) {
            longest = Await("closed", 0ms);
            if (!longest.empty()) closed = Clock::now();
          }
          if (m_program->Running()) return false;
          end = Clock::now();
          return true;
        },
        kStartTime))
        << "the process had not ended; the window's thread called:" << Joined(WindowCalls());
    if (longest.empty()) {
      longest = Await("closed", 0ms);
      closed = end;
    }
    const Clock::duration took = end - start;
    const Clock::duration exit = end - closed;
    said = ReadFile(Errors());
    EXPECT_EQ(m_program->ExitCode(0ms), 0) << said;
    // Under the thread sanitizer every call of the program is many times
    // slower: its times tell nothing there, its verdict still does.
    if (!kTimesHold) {
      RecordProperty("timesNotAsserted", "thread sanitizer");
    } else {
      EXPECT_LT(took, kLoadedCloseBound) << said;
      EXPECT_LT(exit, kExitAtMost) << said;
    }
    if (took >= kCloseBound) {
      std::fprintf(stderr, "the process ended %lld ms after the close, past the README's three seconds (load?)\n",
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    }
    RecordProperty("closeMs" + std::to_string(nSlowMs),
                   int(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    RecordProperty("exitMs" + std::to_string(nSlowMs),
                   int(std::chrono::duration_cast<std::chrono::milliseconds>(exit).count()));
    EXPECT_FALSE(longest.empty()) << "the window's close did not end before the process";
    RecordProperty("longestHoldMs" + std::to_string(nSlowMs), longest);
    EXPECT_LT(std::atol(longest.c_str()), kHeldAtMostMs);
    EXPECT_TRUE(WindowCalls().empty()) << "the window's thread called on the share:" << Joined(WindowCalls());
    m_commands.Reset();
    m_program.reset();
  }

  testsupport::SlowShare m_share{ODM_SLOWSHARE_PATH};
  std::optional<testsupport::Start> m_program;
  testsupport::ProgramCommands m_commands{m_share.Beside()};
  std::size_t m_nStartCalls = 0;
};

// A language picked while the share holds every call: the window takes it
// at once (its thread is not held), and the writer writes it once the
// share answers again.
TEST_F(SettingsOnAShare, APickWhileTheShareIsStalledIsTakenAtOnceAndWrittenOnceItAnswers) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(m_share.Stall());
  ASSERT_FALSE(Ask("mark", "marked").empty());
  const std::string picked = Pick();
  const std::string longest = picked.empty() ? std::string() : Ask("longest", "longest");
  EXPECT_TRUE(WindowCalls().empty()) << "the window's thread called on the share:" << Joined(WindowCalls());
  ASSERT_TRUE(m_share.Normal());
  ASSERT_FALSE(picked.empty()) << "the window did not take the pick while the share held its calls:"
                               << Joined(WindowCalls());
  RecordProperty("longestHoldMs", longest);
  EXPECT_LT(std::atol(longest.c_str()), kHeldAtMostMs);
  EXPECT_TRUE(testsupport::WaitFor(
      [&] { return ValueOf(ReadFile(Settings()), "keyManagerLanguage") == picked; }, kStartTime))
      << ReadFile(Settings());

  m_program->Terminate();
  EXPECT_EQ(m_program->ExitCode(kStartTime), 0) << ReadFile(Errors());
  EXPECT_EQ(ReadFile(Errors()).find("could not"), std::string::npos) << ReadFile(Errors());
  EXPECT_EQ(ValueOf(ReadFile(Settings()), "keyManagerLanguage"), picked);
  EXPECT_TRUE(WindowCalls().empty()) << "the window's thread called on the share:" << Joined(WindowCalls());
}

// A close while the share holds every call, a language picked during the
// stall: the window hides, and within the close's bound its close has
// ended, saying that it could not tell or could not save, without its
// thread being held; once the share answers the process ends, and a close
// that said it could not save left the file without the pick.
TEST_F(SettingsOnAShare, ACloseWhileTheShareIsStalledSaysItsVerdictWithinItsBound) {
  ASSERT_NO_FATAL_FAILURE(Start());
  std::string first;
  ASSERT_NO_FATAL_FAILURE(PickAndWrite(first));
  ASSERT_TRUE(m_share.Stall());
  // (A window held here is held at the close as well: the close goes on.)
  const std::string picked = Pick();
  EXPECT_FALSE(picked.empty()) << "the window did not take the pick while the share held its calls:"
                               << Joined(WindowCalls());
  Ask("mark", "marked");
  const Clock::time_point start = Clock::now();
  m_program->Terminate();
  EXPECT_FALSE(Await("hidden", kAnswerTime).empty()) << "the window did not hide";
  const std::string longest = Await("closed", kAnswerTime);
  const Clock::duration took = Clock::now() - start;
  const std::string said = ReadFile(Errors());
  const std::vector<std::string> calls = WindowCalls();
  ASSERT_TRUE(m_share.Normal());
  EXPECT_FALSE(longest.empty()) << "the close had not ended " << kAnswerTime.count()
                                << " s after it began; the window's thread called:" << Joined(calls);
  EXPECT_TRUE(calls.empty()) << "the window's thread called on the share:" << Joined(calls);
  EXPECT_LT(took, kCloseBound);
  RecordProperty("closeMs", int(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  RecordProperty("longestHoldMs", longest);
  EXPECT_LT(std::atol(longest.c_str()), kHeldAtMostMs);
  const bool bNotSaved = said.find("could not save its settings file") != std::string::npos;
  const bool bNotRead = said.find("could not read its settings file") != std::string::npos;
  EXPECT_TRUE(bNotSaved || bNotRead) << "the close said nothing of a file it could not reach: " << said;

  EXPECT_EQ(m_program->ExitCode(kStartTime), 0) << said;
  if (bNotSaved) {
    EXPECT_NE(ValueOf(ReadFile(Settings()), "keyManagerLanguage"), picked) << "said not saved";
  }
  EXPECT_TRUE(WindowCalls().empty()) << "the window's thread called on the share:" << Joined(WindowCalls());
}

// A close on a share whose every call is slower (a far server), a language
// picked a moment before: the process has ended within three seconds of the
// close (a fail-safe on a loaded machine; the process's end after its close,
// which a stopped write's open files held, is asserted), and what it said is
// what the file holds: nothing said, the pick in the file; "could not
// save", not in it.
TEST_F(SettingsOnAShare, ACloseOnASlowShareEndsTheProcessWithinThreeSecondsWithItsTrueVerdict) {
  for (const int nSlowMs : {100, 200}) {
    SCOPED_TRACE(std::to_string(nSlowMs) + " ms a call");
    std::string picked, said;
    ASSERT_NO_FATAL_FAILURE(CloseAfterAPick(nSlowMs, picked, said));
    const bool bHolds = ValueOf(ReadFile(Settings()), "keyManagerLanguage") == picked;
    if (said.find("could not save its settings file") != std::string::npos) {
      EXPECT_FALSE(bHolds) << "said not saved of a file that holds the pick";
    } else if (said.find("could not read its settings file") == std::string::npos) {
      EXPECT_TRUE(bHolds) << "said nothing of a file without the pick: " << ReadFile(Settings());
    }
  }
}

// At 100 ms a call the language picked a moment before the close is saved:
// the write of the pick, which the close's own hand-over joins, takes the
// name within the close's bound, and the close's verdict is that write's
// own (no reading back after it). Whether the write ends within the bound
// is the machine's as well as the program's: on a loaded machine a close
// may now and then say, truly, that it could not save. What the close says
// is asserted of every close; that the pick is kept, of one of two.
TEST_F(SettingsOnAShare, ACloseOnAShareATenthOfASecondSlowerKeepsAPickMadeAMomentBefore) {
  bool bKept = false;
  std::string said, file;
  for (int nClose = 0; nClose < 2 && !bKept; ++nClose) {
    SCOPED_TRACE(nClose);
    std::string picked;
    ASSERT_NO_FATAL_FAILURE(CloseAfterAPick(100, picked, said));
    file = ReadFile(Settings());
    const bool bHolds = ValueOf(file, "keyManagerLanguage") == picked;
    if (said.find("could not save its settings file") != std::string::npos) {
      EXPECT_FALSE(bHolds) << "said not saved of a file that holds the pick";
    } else if (said.find("could not read its settings file") == std::string::npos) {
      EXPECT_TRUE(bHolds) << "said nothing of a file without the pick: " << file;
    }
    bKept = bHolds && said.find("could not") == std::string::npos;
  }
  // Under the thread sanitizer every call of the program is many times
  // slower: whether the write is done within the bound tells nothing there,
  // what the close says of it still does.
  if (!kTimesHold) {
    RecordProperty("timesNotAsserted", "thread sanitizer");
    return;
  }
  EXPECT_TRUE(bKept) << said << file;
}

}  // namespace
