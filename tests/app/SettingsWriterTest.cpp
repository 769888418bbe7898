// The settings file's writer: the program's values written on the
// writer's own thread, one write at a time and the latest values winning; a
// write that cannot be done tried again on the writer's clock, not at every
// handover; and a bound on the wait for a write that does not end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/SettingsFile.h"
#include "app/SettingsWriter.h"
#include "support/AccessList.h"
#include "support/Acts.h"
#include "support/ProgramStart.h"
#include "support/TempDataFolder.h"
#include "text/Language.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::WriteFile;
using Clock = std::chrono::steady_clock;

// The first flush of the file named name (the settings file), held until
// the test lets it go, then failed or done as the test says; every other
// flush goes to the system.
struct HeldFlush {
  std::mutex mutex;
  std::condition_variable changed;
  std::string name;
  bool bHeld = false, bLetGo = false, bFail = false;
};
HeldFlush g_flush;

bool IsFileNamed(int fd, const std::string& name) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  std::error_code ec;
  return std::filesystem::read_symlink(link, ec).filename() == name && !ec;
}

}  // namespace

// Takes the place of the C library's in this test's program.
extern "C" int fsync(int fd) {
  {
    std::unique_lock lock(g_flush.mutex);
    if (!g_flush.name.empty() && !g_flush.bHeld && IsFileNamed(fd, g_flush.name)) {
      g_flush.bHeld = true;
      g_flush.changed.notify_all();
      g_flush.changed.wait(lock, [] { return g_flush.bLetGo; });
      if (g_flush.bFail) {
        errno = EIO;
        return -1;
      }
    }
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

ManagerSettings Language(int nLanguage) {
  ManagerSettings own;
  own.nLanguage = nLanguage;
  return own;
}

bool Holds(const std::filesystem::path& file, const std::string& line) {
  return ReadFile(file).find(line + "\r\n") != std::string::npos;
}

// The writer does not know the file to hold the values last handed over.
bool Failing(const SettingsWriter& writer) { return writer.Judge() != SettingsWriter::Verdict::kHolds; }

// A writer of the data folder's settings file, and what it did: its writes
// (the threads they ran on) and the outcomes it told.
class Writing {
 public:
  Writing()
      : m_writer([this](const SettingsWriter::Outcome& outcome) {
          std::lock_guard lock(m_mutex);
          m_outcomes.push_back(outcome);
          m_changed.notify_all();
        }) {
    m_writer.SetOnWriteForTests([this] {
      std::unique_lock lock(m_mutex);
      m_threads.push_back(std::this_thread::get_id());
      m_changed.notify_all();
      m_changed.wait(lock, [this] { return !m_bHeld; });
    });
  }

  SettingsWriter& Writer() { return m_writer; }
  std::filesystem::path File() const { return SettingsFilePath(); }

  // Writes wait at their start until Release.
  void Hold() {
    std::lock_guard lock(m_mutex);
    m_bHeld = true;
  }
  void Release() {
    std::lock_guard lock(m_mutex);
    m_bHeld = false;
    m_changed.notify_all();
  }
  // Waits (at most time) until n writes have begun.
  bool Begun(std::size_t n, std::chrono::milliseconds time = 5000ms) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, time, [&] { return m_threads.size() >= n; });
  }
  // Waits (at most time) until n outcomes have been told.
  bool Told(std::size_t n, std::chrono::milliseconds time = 5000ms) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, time, [&] { return m_outcomes.size() >= n; });
  }
  std::size_t Writes() {
    std::lock_guard lock(m_mutex);
    return m_threads.size();
  }
  std::vector<std::thread::id> Threads() {
    std::lock_guard lock(m_mutex);
    return m_threads;
  }
  std::vector<SettingsWriter::Outcome> Outcomes() {
    std::lock_guard lock(m_mutex);
    return m_outcomes;
  }

 private:
  testsupport::TempDataFolder m_data;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_bHeld = false;
  std::vector<std::thread::id> m_threads;
  std::vector<SettingsWriter::Outcome> m_outcomes;
  SettingsWriter m_writer;  // last: gone before what it tells
};

TEST(SettingsWriter, WritesOnItsOwnThreadOneAtATimeAndTheLatestValuesWin) {
  Writing w;
  WriteFile(w.File(), "keyManagerLanguage=Polish\r\n# note\r\n");
  w.Hold();
  w.Writer().Write(w.File(), Language(LANG_GERMAN));
  ASSERT_TRUE(w.Begun(1));
  // Handed over while the first write runs: the latest of them is written
  // next, once.
  w.Writer().Write(w.File(), Language(LANG_FRENCH));
  w.Writer().Write(w.File(), Language(LANG_CZECH));
  EXPECT_FALSE(w.Writer().Idle());
  w.Release();
  ASSERT_TRUE(w.Writer().Finish(5000ms));
  EXPECT_EQ(w.Writes(), 2u);
  for (const std::thread::id id : w.Threads()) EXPECT_NE(id, std::this_thread::get_id());
  const std::vector<SettingsWriter::Outcome> outcomes = w.Outcomes();
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_TRUE(outcomes[0].bSaved && outcomes[1].bSaved);
  EXPECT_EQ(outcomes[1].settings.nLanguage, LANG_CZECH);
  EXPECT_EQ(outcomes[1].settings.keptLines, std::vector<std::string>{"# note"});
  EXPECT_TRUE(Holds(w.File(), "keyManagerLanguage=Czech")) << ReadFile(w.File());
  EXPECT_TRUE(Holds(w.File(), "# note"));
}

// Values the writer has are not written again at each handover (the
// window hands its values over at every refresh until it is told); the
// close asks for them again, and a hand edit of one of them goes back.
TEST(SettingsWriter, ValuesItHasAreWrittenAgainOnlyWhenAskedTo) {
  Writing w;
  w.Writer().Write(w.File(), Language(LANG_GERMAN));
  ASSERT_TRUE(w.Writer().Finish(5000ms));
  // By hand (the file as long as before: a shorter one would be waited
  // for as a save in its middle).
  std::string edited = ReadFile(w.File());
  edited.replace(edited.find("German"), 6, "French");
  WriteFile(w.File(), edited);
  for (int i = 0; i < 3; ++i) w.Writer().Write(w.File(), Language(LANG_GERMAN));
  ASSERT_TRUE(w.Writer().Finish(5000ms));
  EXPECT_EQ(w.Writes(), 1u);
  EXPECT_EQ(ReadFile(w.File()), edited);
  w.Writer().Write(w.File(), Language(LANG_GERMAN), true);
  ASSERT_TRUE(w.Writer().Finish(5000ms));
  EXPECT_EQ(w.Writes(), 2u);
  EXPECT_TRUE(Holds(w.File(), "keyManagerLanguage=German"));

  // The same values, another of them set in this run: not the values the
  // writer has. (Values with none set, before any others, the file holds as
  // the program read it: see below.)
  WriteFile(w.File(), "keyManagerLanguage=German\r\nkeyDeviceTarget=4242\r\n");
  w.Writer().SetKnownText(ReadFile(w.File()));
  ManagerSettings own = Language(LANG_GERMAN);
  own.nSetInThisRun = kOwnLanguage;
  w.Writer().Write(w.File(), own);
  ASSERT_TRUE(w.Writer().Finish(5000ms));
  EXPECT_EQ(w.Writes(), 3u);
  EXPECT_TRUE(Holds(w.File(), "keyDeviceTarget=4242")) << "a value not set is written";
  own.nSetInThisRun = kOwnLanguage | kOwnDeviceTarget;
  w.Writer().Write(w.File(), own);
  ASSERT_TRUE(w.Writer().Finish(5000ms));
  EXPECT_EQ(w.Writes(), 4u);
  EXPECT_TRUE(Holds(w.File(), "keyDeviceTarget=0"));
}

// Values none of which was set in this run, before any others were handed
// over: the file holds them as the program read it, and nothing is written
// (the window hands its values over at every refresh), unless asked to (the
// close, which leaves out what a cut write left).
TEST(SettingsWriter, ValuesNoneOfWhichWasSetAreNotWritten) {
  Writing w;
  WriteFile(w.File(), "keyManagerLanguage=French\r\n");
  ManagerSettings own = Language(LANG_GERMAN);
  own.nSetInThisRun = 0;
  for (int i = 0; i < 3; ++i) w.Writer().Write(w.File(), own);
  ASSERT_TRUE(w.Writer().Finish(5000ms));
  EXPECT_EQ(w.Writes(), 0u);
  EXPECT_FALSE(Failing(w.Writer()));
  w.Writer().Write(w.File(), own, true);
  ASSERT_TRUE(w.Writer().Finish(5000ms));
  EXPECT_EQ(w.Writes(), 1u);
  EXPECT_EQ(ReadFile(w.File()), "keyManagerLanguage=French\r\n");
  EXPECT_FALSE(Failing(w.Writer()));
}

// A write that cannot be done now is tried again on the writer's clock, not
// at each handover of the same values; other values are tried at once.
// Once the file can be written, the values are in it without a handover.
TEST(SettingsWriter, AWriteThatCannotBeDoneIsTriedAgainOnItsOwnClock) {
  Writing w;
  std::filesystem::create_directories(w.File() / "in the way");
  w.Writer().Write(w.File(), Language(LANG_GERMAN));
  ASSERT_TRUE(w.Writer().Finish(5000ms));
  for (int i = 0; i < 5; ++i) w.Writer().Write(w.File(), Language(LANG_GERMAN));
  ASSERT_TRUE(w.Writer().Finish(5000ms));
  EXPECT_EQ(w.Writes(), 1u);
  w.Writer().Write(w.File(), Language(LANG_FINNISH));
  ASSERT_TRUE(w.Writer().Finish(5000ms));
  EXPECT_EQ(w.Writes(), 2u);
  ASSERT_EQ(w.Outcomes().size(), 2u);
  EXPECT_FALSE(w.Outcomes()[1].bSaved);

  const Clock::time_point failed = Clock::now();
  std::filesystem::remove_all(w.File());
  ASSERT_TRUE(w.Told(3, 10 * kSettingsRetry));
  EXPECT_GE(Clock::now() - failed, kSettingsRetry / 2) << "tried again at once, not on its clock";
  EXPECT_TRUE(w.Outcomes()[2].bSaved);
  EXPECT_TRUE(Holds(w.File(), "keyManagerLanguage=Finnish"));
}

// A write that cannot end (the file keeps changing, on a file system
// without leases) is stopped at its next wait by a wait for the writes that
// reaches its bound, and leaves the file as it is; the writer goes on
// writing afterwards.
TEST(SettingsWriter, AWriteThatDoesNotEndIsStoppedAtItsNextWait) {
  Writing w;
  // An editor that saves a line each time the write has made its file: the
  // file it read is never the file at the name any more, and the write
  // begins again after each save has held still (on its own it would go on
  // for a second and more, a save at each round).
  std::atomic<bool> bEditing{true};
  std::atomic<int> nSaves{0};
  platform::ReplaceOptions options;
  options.bLeases = false;
  options.onStep = [&](platform::ReplaceStep step) {
    if (step != platform::ReplaceStep::kWritten || !bEditing) return;
    WriteFile(w.File(), ReadFile(w.File()) + "# " + std::to_string(++nSaves) + "\n");
  };
  w.Writer().SetReplaceOptionsForTests(options);
  WriteFile(w.File(), "# 0\n");
  w.Writer().SetKnownText("# 0\n");
  w.Writer().Write(w.File(), Language(LANG_GERMAN));
  ASSERT_TRUE(w.Begun(1));
  // The editor has met the write once.
  ASSERT_TRUE(testsupport::WaitFor([&] { return nSaves > 0; }, 10000ms));
  EXPECT_FALSE(w.Writer().Finish(kSettingsStopWait));
  const int nAtTheBound = nSaves;
  ASSERT_TRUE(testsupport::WaitFor([&] { return w.Writer().Idle(); }, 10000ms));
  // Its round under way at most, not the rounds that would come.
  EXPECT_LE(nSaves - nAtTheBound, 1) << "the write went on after it was stopped";
  EXPECT_TRUE(Failing(w.Writer()));
  bEditing = false;
  EXPECT_FALSE(Holds(w.File(), "keyManagerLanguage=German"));

  w.Writer().Write(w.File(), Language(LANG_GERMAN), true);
  ASSERT_TRUE(w.Writer().Finish(5000ms));
  EXPECT_FALSE(Failing(w.Writer()));
  EXPECT_TRUE(Holds(w.File(), "keyManagerLanguage=German"));
  EXPECT_TRUE(Holds(w.File(), "# 1")) << ReadFile(w.File());
}

// What a wait for the writes that reaches its bound leaves behind is told
// for certain (Failing): the file holds the values last handed over, or it
// does not and never will through the write under way. A write held in a
// call (here: once it has checked the file, as in the flush before) that
// goes on while the wait stops it takes the name and has saved them; one
// still held when the wait ends never takes it; one held once it has taken
// the name (in the folder's flush) has saved them; values handed over
// after the held write's and dropped by the wait are not saved, whatever
// the held write does.
TEST(SettingsWriter, WhatAWaitThatReachesItsBoundLeavesIsKnown) {
  using platform::ReplaceStep;
  const struct {
    const char* name;
    ReplaceStep held;     // where the write is held
    bool bNewerValues;    // handed over while the write is held
    bool bGoesOnAtStop;   // let go when the wait stops it (else once the wait has ended)
    bool bSaved;          // the file holds the values last handed over
  } cases[] = {
      {"a write that goes on when stopped", ReplaceStep::kChecked, false, true, true},
      {"a write held past the wait", ReplaceStep::kChecked, false, false, false},
      {"a write held past the wait once it has taken the name", ReplaceStep::kCommitted, false, false, true},
      {"a write that goes on when stopped, newer values dropped", ReplaceStep::kChecked, true, true, false},
      {"a write held past the wait once it has taken the name, newer values dropped", ReplaceStep::kCommitted, true,
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writing w;
    WriteFile(w.File(), "keyManagerLanguage=Polish\r\n# note\r\n");
    std::mutex mutex;
    std::condition_variable changed;
    bool bChecked = false, bLetGo = false, bTaken = false;
    platform::ReplaceOptions options;
    options.onStep = [&](platform::ReplaceStep step) {
      std::unique_lock lock(mutex);
      if (step == platform::ReplaceStep::kCommitted) bTaken = true;
      if (step == c.held && !bChecked) {
        bChecked = true;
        changed.notify_all();
        changed.wait(lock, [&] { return bLetGo; });
      }
      changed.notify_all();
    };
    const auto letGo = [&] {
      std::lock_guard lock(mutex);
      bLetGo = true;
      changed.notify_all();
    };
    w.Writer().SetReplaceOptionsForTests(options);
    if (c.bGoesOnAtStop) {
      // Let go once stopped, and on once it has taken the name.
      w.Writer().SetOnStopForTests([&] {
        letGo();
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return bTaken; });
      });
    }
    w.Writer().Write(w.File(), Language(LANG_GERMAN));
    {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, 10000ms, [&] { return bChecked; }));
    }
    if (c.bNewerValues) w.Writer().Write(w.File(), Language(LANG_CZECH));
    EXPECT_FALSE(w.Writer().Finish(kSettingsStopWait));
    EXPECT_EQ(Failing(w.Writer()), !c.bSaved);
    letGo();
    ASSERT_TRUE(testsupport::WaitFor([&] { return w.Writer().Idle(); }, 10000ms));
    // And so it stays once the write has ended.
    EXPECT_EQ(Failing(w.Writer()), !c.bSaved);
    EXPECT_EQ(Holds(w.File(), "keyManagerLanguage=German"), c.bGoesOnAtStop || c.held == ReplaceStep::kCommitted)
        << ReadFile(w.File());
    EXPECT_FALSE(Holds(w.File(), "keyManagerLanguage=Czech"));
    EXPECT_TRUE(Holds(w.File(), "# note"));
  }
}

// What the close says is judged from what the file holds once no write can
// change it any more, whatever runs as the close hands its values over: a
// write of the same values held once it has taken the name (in the
// folder's flush) has saved them, one of other values has not; a write in
// the middle of taking the name as the wait ends (a rename, an exchange and
// its look at the file that lost the name) is waited for until it has
// taken it, and has saved them.
TEST(SettingsWriter, TheCloseJudgesByWhatTheFileHolds) {
  using platform::ReplaceStep;
  const struct {
    const char* name;
    ReplaceStep held;  // where the write of German is held
    int nClose;        // the values the close hands over
    bool bSaved;
    bool bHeldPast = false;  // held in the middle of taking the name past the wait for it
  } cases[] = {
      {"the same values, held once the name is taken", ReplaceStep::kCommitted, LANG_GERMAN, true},
      {"other values, held once the name is taken", ReplaceStep::kCommitted, LANG_CZECH, false},
      {"the same values, held in the middle of taking the name", ReplaceStep::kExchanged, LANG_GERMAN, true},
      {"other values, held in the middle of taking the name", ReplaceStep::kExchanged, LANG_CZECH, false},
      {"the same values, held before the name is taken", ReplaceStep::kChecked, LANG_GERMAN, false},
      // Whether the name stays taken is not known: not said to be saved.
      {"the same values, held in the middle of taking the name past the wait", ReplaceStep::kExchanged, LANG_GERMAN,
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writing w;
    WriteFile(w.File(), "keyManagerLanguage=Polish\r\n# note\r\n");
    std::mutex mutex;
    std::condition_variable changed;
    bool bHeld = false, bLetGo = false;
    platform::ReplaceOptions options;
    options.onStep = [&](ReplaceStep step) {
      std::unique_lock lock(mutex);
      if (step != c.held || bHeld) return;
      bHeld = true;
      changed.notify_all();
      if (step == ReplaceStep::kExchanged && !c.bHeldPast) {
        // Goes on once the wait for the writes has closed the gate, while
        // that wait waits for the name being taken.
        lock.unlock();
        ASSERT_TRUE(testsupport::WaitFor([&] { return w.Writer().GateForTests().Closed(); }, 10000ms));
        return;
      }
      changed.wait(lock, [&] { return bLetGo; });
    };
    w.Writer().SetReplaceOptionsForTests(options);
    // A name let go while it is waited for is taken within the wait, however
    // busy the machine: the bound is a fail-safe there.
    if (c.held == ReplaceStep::kExchanged && !c.bHeldPast) w.Writer().SetTakingWaitForTests(60s);
    w.Writer().Write(w.File(), Language(LANG_GERMAN));
    {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, 10000ms, [&] { return bHeld; }));
    }
    // The close: its values handed over again, then its wait.
    w.Writer().Write(w.File(), Language(c.nClose), true);
    EXPECT_FALSE(w.Writer().Finish(kSettingsStopWait));
    EXPECT_EQ(Failing(w.Writer()), !c.bSaved) << ReadFile(w.File());
    EXPECT_EQ(Holds(w.File(), "keyManagerLanguage=German"), c.held != ReplaceStep::kChecked) << ReadFile(w.File());
    {
      std::lock_guard lock(mutex);
      bLetGo = true;
      changed.notify_all();
    }
    ASSERT_TRUE(testsupport::WaitFor([&] { return w.Writer().Idle(); }, 10000ms));
    // Once it has ended, the file tells.
    EXPECT_EQ(Failing(w.Writer()), !c.bSaved && !c.bHeldPast);
    EXPECT_TRUE(Holds(w.File(), "# note"));
  }
}

// The close's write of German into file (args: the file, what it holds,
// whether its flush fails), the flush held past the close's wait, then let
// go: 0 when the close said the values were not saved and the file then
// holds what the flush's outcome says; what went wrong otherwise.
ODM_ACT(CloseWithTheFlushHeld) {
  const std::filesystem::path file = args.Path(0);
  const std::string& text = args.Text(1);
  const bool bFails = args.Flag(2);
  {
    std::lock_guard lock(g_flush.mutex);
    g_flush.name = file.filename().string();
    g_flush.bFail = bFails;
  }
  SettingsWriter writer([](const SettingsWriter::Outcome&) {});
  writer.Write(file, Language(LANG_GERMAN), true);
  {
    std::unique_lock lock(g_flush.mutex);
    if (!g_flush.changed.wait_for(lock, 10s, [] { return g_flush.bHeld; })) return 10;
  }
  // The close: its wait ends with the flush still held.
  writer.Finish(kSettingsStopWait);
  const bool bSaidNotSaved = Failing(writer);
  {
    std::lock_guard lock(g_flush.mutex);
    g_flush.bLetGo = true;
    g_flush.changed.notify_all();
  }
  if (!testsupport::WaitFor([&] { return writer.Idle(); }, 10000ms)) return 11;
  const bool bHolds = Holds(file, "keyManagerLanguage=German");
  if (!bSaidNotSaved) return 1;                    // said saved, the flush not answered
  if (bHolds == bFails) return 2;                  // the flush's outcome not in the file
  if (bFails && ReadFile(file) != text) return 3;  // not put back as it was
  if (Failing(writer) != bFails) return 4;        // the file not told as it is now
  return 0;
}

// What the close says of a large file is judged from the file, read back
// within a bound that grows with its length: a file of 3.9 MiB (the read
// bound is 4 MiB) whose reading takes longer than a small file's bound
// (here: held on its thread until past it; the bound's growth made far
// larger than the reading takes on a busy machine) is judged as it is,
// holding the values or not; one not read within its own bound is not
// judged (never said not to hold them).
TEST(SettingsWriter, AFileIsReadBackWithinABoundThatGrowsWithIt) {
  enum class Edit { kNone, kOtherValue };
  const struct {
    const char* name;
    Edit edit;           // by hand, once the write has ended
    bool bHeldPastIt;    // the reading held until the close has judged
    SettingsWriter::Verdict verdict;
  } cases[] = {
      {"holding the values", Edit::kNone, false, SettingsWriter::Verdict::kHolds},
      {"holding another value", Edit::kOtherValue, false, SettingsWriter::Verdict::kLacks},
      {"not read within its bound", Edit::kNone, true, SettingsWriter::Verdict::kNotRead},
  };
  std::string text = "keyManagerLanguage=German\r\n";
  while (text.size() < 3900 * 1024) text += "# a note of the user's, a line of some length\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writing w;
    WriteFile(w.File(), text);
    w.Writer().SetKnownText(text);
    w.Writer().Write(w.File(), Language(LANG_GERMAN), true);
    ASSERT_TRUE(w.Writer().Finish(10000ms));
    ASSERT_EQ(ReadFile(w.File()), text) << "a file that holds the values is written";
    if (c.edit == Edit::kOtherValue) {
      std::string edited = text;
      WriteFile(w.File(), edited.replace(edited.find("German"), 6, "French"));
    }
    // Shared with the reading's thread, which may outlive the judgement.
    struct Reading {
      std::mutex mutex;
      std::condition_variable changed;
      Clock::time_point judging;
      bool bJudged = false;
    };
    const auto reading = std::make_shared<Reading>();
    const bool bHeldPastIt = c.bHeldPastIt;
    if (!bHeldPastIt) w.Writer().SetReadBackWaitPerMiBForTests(60s);
    w.Writer().SetOnReadBackForTests([reading, bHeldPastIt] {
      std::unique_lock lock(reading->mutex);
      if (bHeldPastIt) {
        reading->changed.wait(lock, [&] { return reading->bJudged; });
      } else {
        // Past the bound of a file of no length, on the clock the bound is.
        const Clock::time_point past = reading->judging + kSettingsReadBackWait + 50ms;
        lock.unlock();
        std::this_thread::sleep_until(past);
      }
    });
    {
      std::lock_guard lock(reading->mutex);
      reading->judging = Clock::now();
    }
    EXPECT_EQ(w.Writer().Judge(), c.verdict);
    std::lock_guard lock(reading->mutex);
    reading->bJudged = true;
    reading->changed.notify_all();
  }
}

// The close's write in place of root's file the user may write (an access
// list names the user): the file has the values once its flush has answered,
// not before. A flush held past the close's wait leaves them not known to
// be saved, and the close says so, whether the flush then fails (what the
// file held is put back) or ends (the file has them after all).
TEST(SettingsWriter, AWriteInPlaceIsNotSavedBeforeItsFlushHasAnswered) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file another owner";
  for (const bool bFails : {true, false}) {
    SCOPED_TRACE(bFails ? "the flush fails" : "the flush ends");
    testsupport::TempDataFolder data;
    const std::filesystem::path file = SettingsFilePath();
    const std::string text = "keyManagerLanguage=Polish\r\n# note\r\n";
    WriteFile(file, text);
    if (const int nError = testsupport::GiveToRootWritableBy(file, 65534); nError == ENOTSUP) {
      GTEST_SKIP() << "the file system of " << file << " keeps no access lists";
    } else {
      ASSERT_EQ(nError, 0);
    }
    ASSERT_TRUE(data.GiveToUser(65534, 65534));
    const int nCode = testsupport::AsUser(65534, 65534, CloseWithTheFlushHeld, {file, text, bFails});
    EXPECT_EQ(nCode, 0);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "not written in place";
  }
}

}  // namespace
