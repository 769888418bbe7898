// The settings file's writer: the program's values written on the
// writer's own thread, one write at a time and the latest values winning; a
// write that cannot be done tried again on the writer's clock, not at every
// handover; and a bound on the wait for a write that does not end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/SettingsFile.h"
#include "app/SettingsWriter.h"
#include "platform/FileWaits.h"
#include "platform/OwnWay.h"
#include "support/AccessList.h"
#include "support/Acts.h"
#include "support/FirstWaitHeld.h"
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

// The close's write of German into file begun, the first flush of the file
// held (to fail once let go, where bFails): true once that flush is held.
bool CloseWithItsFlushHeld(SettingsWriter& writer, const std::filesystem::path& file, bool bFails) {
  {
    std::lock_guard lock(g_flush.mutex);
    g_flush.name = file.filename().string();
    g_flush.bFail = bFails;
  }
  writer.Write(file, Language(LANG_GERMAN), true);
  std::unique_lock lock(g_flush.mutex);
  return g_flush.changed.wait_for(lock, 10s, [] { return g_flush.bHeld; });
}

// The held flush answers.
void LetGoTheFlush() {
  std::lock_guard lock(g_flush.mutex);
  g_flush.bLetGo = true;
  g_flush.changed.notify_all();
}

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

  // The writer's thread may outlive the writer (a write the system holds
  // in a call is not waited for): the call before each write, which uses
  // this fixture, goes before the fixture does, a write held at its start
  // let go first.
  ~Writing() {
    Release();
    m_writer.SetOnWriteForTests({});
  }
  Writing(const Writing&) = delete;
  Writing& operator=(const Writing&) = delete;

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
  // Handed over while the first write runs, before it has made the
  // file's content: it writes the latest of them, once (German, already
  // replaced, never goes into the file).
  w.Writer().Write(w.File(), Language(LANG_FRENCH));
  w.Writer().Write(w.File(), Language(LANG_CZECH));
  EXPECT_FALSE(w.Writer().Idle());
  w.Release();
  ASSERT_TRUE(w.Writer().Finish(5000ms));
  // Handed over while a write runs that has made its content: written next,
  // once, on the writer's thread.
  const std::vector<std::string> keptLines{"# note"};
  w.Writer().SetReplaceOptionsForTests([&] {
    platform::ReplaceOptions options;
    options.onStep = [&](platform::ReplaceStep step) {
      if (step != platform::ReplaceStep::kRead || w.Writes() != 2) return;
      w.Writer().Write(w.File(), Language(LANG_FRENCH));
      w.Writer().Write(w.File(), Language(LANG_DUTCH));
    };
    return options;
  }());
  w.Writer().Write(w.File(), Language(LANG_POLISH));
  ASSERT_TRUE(w.Writer().Finish(5000ms));
  w.Writer().SetReplaceOptionsForTests({});
  EXPECT_EQ(w.Writes(), 3u);
  for (const std::thread::id id : w.Threads()) EXPECT_NE(id, std::this_thread::get_id());
  const std::vector<SettingsWriter::Outcome> outcomes = w.Outcomes();
  ASSERT_EQ(outcomes.size(), 3u);
  const int written[] = {LANG_CZECH, LANG_POLISH, LANG_DUTCH};
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    EXPECT_TRUE(outcomes[i].bSaved);
    EXPECT_EQ(outcomes[i].settings.nLanguage, written[i]) << "write " << i;
    EXPECT_EQ(outcomes[i].settings.keptLines, keptLines);
  }
  EXPECT_TRUE(Holds(w.File(), "keyManagerLanguage=Dutch")) << ReadFile(w.File());
  EXPECT_TRUE(Holds(w.File(), "# note"));
}

// A write that waits for the file (another program's save in its middle,
// which ends meanwhile or not) while the user picks again writes the last
// pick, taken as it writes: the file never gets the pick already replaced,
// and a close then finds it holding the last one, with the other program's
// line.
TEST(SettingsWriter, AWriteThatWaitedWritesTheLastPickNeverAReplacedOne) {
  const std::string known = "keyManagerLanguage=German\r\n";
  const std::string half = known + "# the other program's";
  for (const bool bSaveEnds : {false, true}) {
    for (const bool bClose : {false, true}) {
      SCOPED_TRACE(std::string(bSaveEnds ? "the other save ends meanwhile" : "the other save stays cut") +
                   (bClose ? ", then a close" : ""));
      testsupport::FirstWaitHeld held;
      Writing w;  // after what its writes' step calls use: gone before it
      platform::ReplaceOptions options;
      options.bLeases = false;
      options.halfSavedQuiet = 300ms;
      // The first write's wait for the file holds until the user has
      // picked again.
      options.onStep = held.Step();
      w.Writer().SetReplaceOptionsForTests(options);
      WriteFile(w.File(), half);
      w.Writer().SetKnownText(known);
      w.Writer().Write(w.File(), Language(LANG_ITALIAN));
      ASSERT_TRUE(held.Waiting(10s));
      w.Writer().Write(w.File(), Language(LANG_KOREAN));
      if (bSaveEnds) WriteFile(w.File(), half + " line\r\n");
      held.LetGo();
      if (bClose) {
        w.Writer().Write(w.File(), Language(LANG_KOREAN), true);
        EXPECT_EQ(w.Writer().FinishAndJudge(), SettingsWriter::Verdict::kHolds);
      } else {
        EXPECT_TRUE(w.Writer().Finish(10000ms));
      }
      ASSERT_TRUE(w.Told(1));
      for (const SettingsWriter::Outcome& outcome : w.Outcomes()) {
        EXPECT_TRUE(outcome.bSaved);
        EXPECT_EQ(outcome.settings.nLanguage, LANG_KOREAN) << "a write gave the file a pick already replaced";
      }
      EXPECT_TRUE(Holds(w.File(), "keyManagerLanguage=Korean")) << ReadFile(w.File());
      EXPECT_NE(ReadFile(w.File()).find("# the other program's"), std::string::npos) << ReadFile(w.File());
    }
  }
}

// Values the writer has are not written again at each handover (the
// window hands its values over at every refresh until it is told); the
// close asks for them again, and a hand edit of one of them goes back.
// Each write and reading back reaches the file through the folder the
// writer's walk kept (on a slow network share a walk is many calls, each
// waited for), with no walk of its own, while it holds: not once others may
// write the folder (its way is walked again, and refused), nor through a
// link at the file's name (the walk follows it, as the user's path says).
TEST(SettingsWriter, AWriteReachesTheFileThroughTheFolderKeptWhileItHolds) {
  enum class Change { kNone, kOthersMayWrite, kLink };
  const struct {
    const char* name;
    Change change;
    bool bWalks;
    bool bSaved;
  } cases[] = {
      {"the folder as kept", Change::kNone, false, true},
      {"others may write the folder", Change::kOthersMayWrite, true, false},
      {"a link at the file's name", Change::kLink, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writing w;
    const std::filesystem::path file = w.File();
    WriteFile(file, "keyManagerLanguage=Polish\r\n# note\r\n");
    w.Writer().KeepFolderOf(file);
    w.Writer().Write(file, Language(LANG_GERMAN));
    ASSERT_TRUE(w.Told(1));
    ASSERT_TRUE(w.Outcomes()[0].bSaved);
    const std::filesystem::path real = file.parent_path() / "real.ovmgrconf";
    if (c.change == Change::kOthersMayWrite) {
      ASSERT_EQ(::chmod(file.parent_path().c_str(), 0777), 0);
    }
    if (c.change == Change::kLink) {
      std::filesystem::rename(file, real);
      std::filesystem::create_symlink(real.filename(), file);
    }
    std::atomic<int> nSteps{0};
    platform::SetOwnWayHook([&](const std::filesystem::path&) { ++nSteps; });
    w.Writer().Write(file, Language(LANG_CZECH));
    const bool bTold = w.Told(2);
    const SettingsWriter::Verdict verdict = w.Writer().Judge();
    platform::SetOwnWayHook({});
    ::chmod(file.parent_path().c_str(), 0700);
    ASSERT_TRUE(bTold);
    EXPECT_EQ(nSteps > 0, c.bWalks) << nSteps;
    EXPECT_EQ(w.Outcomes()[1].bSaved, c.bSaved);
    EXPECT_EQ(verdict == SettingsWriter::Verdict::kHolds, c.bSaved);
    EXPECT_EQ(Holds(c.change == Change::kLink ? real : file, "keyManagerLanguage=Czech"), c.bSaved);
    if (c.change == Change::kLink) {
      EXPECT_TRUE(std::filesystem::is_symlink(file));
    }
  }
}

// The settings go to the file at its path: the folder the writer kept is
// written into only while it still is the folder at that path. The data
// folder removed, removed and made again, or renamed aside and another made
// while the program runs, then a value chosen and the window closed: the
// write reaches the file at the path (its folder made again where it is
// missing, the user's alone, as the start makes it), the close says so, and
// nothing goes into a folder no longer at the path; the writes after it go
// through the folder found, with no walk. Where the folder now at the path
// is not the user's to take (others may write it), nothing is written and
// the close says the settings were not saved.
TEST(SettingsWriter, TheSettingsGoToTheFileAtItsPathWhateverBecameOfTheFolderKept) {
  namespace fs = std::filesystem;
  enum class Change { kRemoved, kMadeAgain, kRenamedAside, kAsideAndOthers };
  const struct {
    const char* name;
    Change change;
    bool bSaved;
  } cases[] = {
      {"the data folder removed", Change::kRemoved, true},
      {"the data folder removed and made again", Change::kMadeAgain, true},
      {"the data folder renamed aside and another made", Change::kRenamedAside, true},
      {"renamed aside, and a folder others may write made at its path", Change::kAsideAndOthers, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writing w;
    const fs::path file = w.File();
    const fs::path img = file.parent_path();
    const fs::path aside = img.parent_path() / "IMG aside";
    WriteFile(file, "keyManagerLanguage=Polish\r\n# note\r\n");
    w.Writer().KeepFolderOf(file);
    w.Writer().Write(file, Language(LANG_GERMAN));
    ASSERT_TRUE(w.Told(1));
    ASSERT_TRUE(Holds(file, "keyManagerLanguage=German"));
    // What that write left to do once it took the name (the file that lost
    // it removed) is done before the folder moves.
    ASSERT_TRUE(testsupport::WaitFor([&] { return w.Writer().Idle(); }, 10000ms));
    switch (c.change) {
      case Change::kRemoved: fs::remove_all(img); break;
      case Change::kMadeAgain:
        fs::remove_all(img);
        fs::create_directory(img);
        break;
      case Change::kRenamedAside:
      case Change::kAsideAndOthers:
        fs::rename(img, aside);
        fs::create_directory(img);
        break;
    }
    if (c.change == Change::kAsideAndOthers) {
      ASSERT_EQ(::chmod(img.c_str(), 0777), 0);
    }
    // A value chosen, then the close (a bound far above the writes' time).
    w.Writer().Write(file, Language(LANG_CZECH));
    w.Writer().Write(file, Language(LANG_CZECH), true);
    const SettingsWriter::Verdict said = w.Writer().FinishAndJudge(60s, 60s);
    EXPECT_EQ(said, c.bSaved ? SettingsWriter::Verdict::kHolds : SettingsWriter::Verdict::kLacks);
    EXPECT_EQ(Holds(file, "keyManagerLanguage=Czech"), c.bSaved) << ReadFile(file);
    if (c.change == Change::kRemoved) {
      struct stat st {};
      ASSERT_EQ(::stat(img.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    if (fs::exists(aside)) {
      // As the last write before it went aside left it, nothing beside it.
      EXPECT_TRUE(Holds(aside / file.filename(), "keyManagerLanguage=German")) << ReadFile(aside / file.filename());
      std::string names;
      for (const auto& entry : fs::directory_iterator(aside)) names += entry.path().filename().string() + " ";
      EXPECT_EQ(std::distance(fs::directory_iterator(aside), fs::directory_iterator()), 1) << names;
    }
    if (c.bSaved) {
      // Once found again, the folder is kept: a later write walks no way.
      w.Writer().Write(file, Language(LANG_FRENCH));
      ASSERT_TRUE(w.Writer().Finish(60s));
      std::atomic<int> nSteps{0};
      platform::SetOwnWayHook([&](const fs::path&) { ++nSteps; });
      w.Writer().Write(file, Language(LANG_GERMAN));
      const bool bWritten = w.Writer().Finish(60s);
      platform::SetOwnWayHook({});
      EXPECT_TRUE(bWritten);
      EXPECT_EQ(nSteps, 0);
      EXPECT_TRUE(Holds(file, "keyManagerLanguage=German"));
    }
    ::chmod(img.c_str(), 0700);
    fs::remove_all(aside);
  }
}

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

// The close asks for the values again (a hand edit of one of them goes
// back). While the write of those very values has yet to check the file
// before it takes the name, that write is the close's: it reads the hand
// edit (or its check finds it, and it reads again) and puts the value back,
// and no second write follows it. Once it has checked (here: taken the
// name), or where its look keeps the file as it is, a hand edit made since
// is put back by a write of the close's own.
TEST(SettingsWriter, TheClosesAskIsTheWriteUnderWayOnlyWhileThatWriteHasYetToLook) {
  using platform::ReplaceStep;
  const struct {
    const char* name;
    std::optional<ReplaceStep> held;  // nullopt: at its start
    const char* before;               // the language the file holds
    std::size_t nWrites;
  } cases[] = {
      {"held before it looks at the file", std::nullopt, "Polish", 1},
      // The check before the name is taken finds the edit: read again.
      {"held once its new file is written", ReplaceStep::kWritten, "Polish", 1},
      {"held once it has taken the name", ReplaceStep::kCommitted, "Polish", 2},
      // Its look writes the file: the check after it finds the edit.
      {"held once it has read a file that lacks them", ReplaceStep::kRead, "Polish", 1},
      // Its look keeps the file as it is, with no check after it.
      {"held once it has read a file that holds them", ReplaceStep::kRead, "German", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writing w;
    WriteFile(w.File(), std::string("keyManagerLanguage=") + c.before + "\r\n# note\r\n");
    std::mutex mutex;
    std::condition_variable changed;
    bool bHeld = false, bLetGo = false;
    if (c.held) {
      platform::ReplaceOptions options;
      options.onStep = [&](ReplaceStep step) {
        std::unique_lock lock(mutex);
        if (step != *c.held || bHeld) return;
        bHeld = true;
        changed.notify_all();
        changed.wait(lock, [&] { return bLetGo; });
      };
      w.Writer().SetReplaceOptionsForTests(options);
    } else {
      w.Hold();
    }
    w.Writer().Write(w.File(), Language(LANG_GERMAN));
    if (c.held) {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, 10000ms, [&] { return bHeld; }));
    } else {
      ASSERT_TRUE(w.Begun(1));
    }
    // By hand (as long as the file: a shorter one would be waited for).
    std::string edited = ReadFile(w.File());
    const std::size_t at = edited.find("keyManagerLanguage=") + 19;
    edited.replace(at, edited.find('\r', at) - at, "French");
    WriteFile(w.File(), edited);
    // The close.
    w.Writer().Write(w.File(), Language(LANG_GERMAN), true);
    w.Release();
    {
      std::lock_guard lock(mutex);
      bLetGo = true;
      changed.notify_all();
    }
    ASSERT_TRUE(w.Writer().Finish(10000ms));
    EXPECT_EQ(w.Writes(), c.nWrites);
    EXPECT_TRUE(Holds(w.File(), "keyManagerLanguage=German")) << ReadFile(w.File());
    EXPECT_TRUE(Holds(w.File(), "# note"));
    EXPECT_EQ(w.Writer().Judge(), SettingsWriter::Verdict::kHolds);
    w.Writer().SetReplaceOptionsForTests({});
  }
}

// The close's verdict is the write's own once a write that answers for the
// close's hand-over has given the file its values: the close ends then, not
// at the write's end (on a slow share, the folder's flush and the removal
// of the file that lost the name are calls of their own), and reads
// nothing back. A write whose check had begun when the close handed over
// does not answer for it: the close's own write follows (finding the file
// holds the values, it keeps it as it is), and is the one.
TEST(SettingsWriter, TheClosesVerdictIsThatOfTheWriteThatAnswersForItsHandOver) {
  using platform::ReplaceStep;
  const struct {
    const char* name;
    ReplaceStep held;  // where the first write waits for the close's hand-over
    std::size_t nWrites;
  } cases[] = {
      {"handed over while the write reads the file", ReplaceStep::kRead, 1},
      {"handed over once its new file is written", ReplaceStep::kWritten, 1},
      {"handed over once it has checked the file", ReplaceStep::kChecked, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writing w;
    WriteFile(w.File(), "keyManagerLanguage=Polish\r\n# note\r\n");
    std::mutex mutex;
    std::condition_variable changed;
    bool bHeld = false, bHandedOver = false, bJudged = false;
    std::size_t nCommitted = 0;
    platform::ReplaceOptions options;
    options.onStep = [&](ReplaceStep step) {
      std::unique_lock lock(mutex);
      if (step == c.held && !bHeld) {
        bHeld = true;
        changed.notify_all();
        changed.wait(lock, [&] { return bHandedOver; });
      }
      // The write that answers for the close, once it has taken the name,
      // goes on only once the close has judged (which the writer may let
      // end before this is told).
      if (step == ReplaceStep::kCommitted) {
        ++nCommitted;
        changed.notify_all();
        if (nCommitted == 1 && c.nWrites == 1) changed.wait(lock, [&] { return bJudged; });
      }
    };
    w.Writer().SetReplaceOptionsForTests(options);
    const auto readBack = std::make_shared<std::atomic<bool>>(false);
    w.Writer().SetOnReadBackForTests([readBack] { *readBack = true; });
    w.Writer().Write(w.File(), Language(LANG_GERMAN));
    {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, 10000ms, [&] { return bHeld; }));
    }
    // The close: its values handed over again, then its wait and verdict
    // (a bound far above the writes' time on a loaded machine).
    w.Writer().Write(w.File(), Language(LANG_GERMAN), true);
    {
      std::lock_guard lock(mutex);
      bHandedOver = true;
      changed.notify_all();
    }
    EXPECT_EQ(w.Writer().FinishAndJudge(60s, 60s), SettingsWriter::Verdict::kHolds);
    EXPECT_FALSE(*readBack) << "read back after the write that answers for the close";
    EXPECT_EQ(w.Writes(), c.nWrites) << "judged before the write that answers for the close";
    {
      std::unique_lock lock(mutex);
      EXPECT_TRUE(changed.wait_for(lock, 10000ms, [&] { return nCommitted > 0; }));
      EXPECT_EQ(nCommitted, 1u);
      bJudged = true;
      changed.notify_all();
    }
    ASSERT_TRUE(w.Writer().Finish(10000ms));
    EXPECT_EQ(w.Writes(), c.nWrites);
    EXPECT_TRUE(Holds(w.File(), "keyManagerLanguage=German")) << ReadFile(w.File());
    w.Writer().SetReplaceOptionsForTests({});
  }
}

// What a write has left to do once it took the name (the folder's flush,
// here held as a disk that is slow to answer holds it) is counted as work
// the process's end waits for, from before the close is told that the file
// has its values until it has ended: the close's end does not cut it.
TEST(SettingsWriter, WhatAWriteLeftOnceItTookTheNameIsWaitedForAtTheProcesssEnd) {
  Writing w;
  WriteFile(w.File(), "keyManagerLanguage=Polish\r\n# note\r\n");
  ASSERT_TRUE(platform::LeftWork::WaitUntilNone(Clock::now() + 20s)) << "work left by an earlier test";
  std::atomic<int> nLeftAtCommit{-1};
  platform::ReplaceOptions options;
  options.onStep = [&](platform::ReplaceStep step) {
    if (step == platform::ReplaceStep::kCommitted) nLeftAtCommit = platform::LeftWork::Running();
  };
  w.Writer().SetReplaceOptionsForTests(options);
  {
    std::lock_guard lock(g_flush.mutex);
    g_flush.name = w.File().parent_path().filename().string();
    g_flush.bHeld = g_flush.bLetGo = g_flush.bFail = false;
  }
  w.Writer().Write(w.File(), Language(LANG_GERMAN), true);
  EXPECT_EQ(w.Writer().FinishAndJudge(60s, 60s), SettingsWriter::Verdict::kHolds);
  {
    std::unique_lock lock(g_flush.mutex);
    EXPECT_TRUE(g_flush.changed.wait_for(lock, 10s, [] { return g_flush.bHeld; })) << "the folder was not flushed";
  }
  EXPECT_GE(nLeftAtCommit, 1) << "the file's values told before what the write left was counted";
  EXPECT_GE(platform::LeftWork::Running(), 1) << "the folder's flush is not waited for at the process's end";
  EXPECT_FALSE(w.Writer().Idle());
  LetGoTheFlush();
  EXPECT_TRUE(platform::LeftWork::WaitUntilNone(Clock::now() + 20s));
  EXPECT_TRUE(w.Writer().Idle()) << "none counted while the folder's flush still ran";
  EXPECT_TRUE(Holds(w.File(), "keyManagerLanguage=German")) << ReadFile(w.File());
  {
    std::lock_guard lock(g_flush.mutex);
    g_flush.name.clear();
  }
  w.Writer().SetReplaceOptionsForTests({});
}

// A write a close leaves to a call the system holds (held at its start
// here) is counted as left work until its thread has let go of it: the
// process's end knows that it may still run.
TEST(SettingsWriter, AWriteACloseLeavesInACallIsCountedUntilItsThreadLetsGo) {
  Writing w;
  WriteFile(w.File(), "keyManagerLanguage=Polish\r\n");
  ASSERT_TRUE(platform::LeftWork::WaitUntilNone(Clock::now() + 20s)) << "work left by an earlier test";
  w.Hold();
  w.Writer().Write(w.File(), Language(LANG_GERMAN), true);
  ASSERT_TRUE(w.Begun(1));
  w.Writer().Close(100ms);
  EXPECT_GE(platform::LeftWork::Running(), 1) << "the write left in its call is not counted";
  w.Release();
  EXPECT_TRUE(platform::LeftWork::WaitUntilNone(Clock::now() + 20s)) << "still counted once its thread let go";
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
    // Not said not to have saved them: the rename may yet end either way.
    if (c.bHeldPast) {
      EXPECT_EQ(w.Writer().Judge(), SettingsWriter::Verdict::kNotRead);
    }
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
  SettingsWriter writer([](const SettingsWriter::Outcome&) {});
  if (!CloseWithItsFlushHeld(writer, file, bFails)) return 10;
  // The close: its wait ends with the flush still held.
  writer.Finish(kSettingsStopWait);
  const bool bSaidNotSaved = Failing(writer);
  LetGoTheFlush();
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
    // A fail-safe far above the write's time on a loaded machine under the
    // sanitizers (seconds there, for a file this long).
    ASSERT_TRUE(w.Writer().Finish(120s));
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

// The close (FinishAndJudge) of a write in place of German into file (args:
// the file, whether its flush fails, whether it answers within the close's
// bound, whether it answers at all), its flush held past the close's wait:
// let go once the close waits for the name being taken (within its bound),
// or once the close has said its word (past it), or never. The close's
// verdict times 10, plus the writer's verdict once the write has ended (9
// for a flush that never answers); 100 and more when the flush was not held
// or the write did not end.
ODM_ACT(CloseInPlaceWithTheFlushHeld) {
  const std::filesystem::path file = args.Path(0);
  const bool bFails = args.Flag(1);
  const bool bWithinBound = args.Flag(2);
  const bool bNever = args.Flag(3);
  SettingsWriter writer([](const SettingsWriter::Outcome&) {});
  if (!CloseWithItsFlushHeld(writer, file, bFails)) return 100;
  std::thread within;
  if (bWithinBound) {
    within = std::thread([&] {
      testsupport::WaitFor([&] { return writer.GateForTests().Closed(); }, 60s);
      LetGoTheFlush();
    });
  }
  // Within the bound: one far above what the flush's answer takes; past
  // it: one the held flush outlasts.
  const SettingsWriter::Verdict said =
      writer.FinishAndJudge(kSettingsStopWait, bWithinBound ? std::chrono::milliseconds(60s) : 2 * kSettingsStopWait);
  if (within.joinable()) within.join();
  // The writer's thread stays in the flush: the process ends without it.
  if (bNever) return int(said) * 10 + 9;
  LetGoTheFlush();
  if (!testsupport::WaitFor([&] { return writer.Idle(); }, 10000ms)) return 101;
  return int(said) * 10 + int(writer.Judge());
}

// The close's write in place of root's file the user may write (an access
// list names the user): the file has the values once its flush has
// answered, not before. The close's word is the write's own: said saved
// only once the flush has ended and the file reads back so, not saved
// where the flush fails (what the file held put back) within the close's
// bound, and not known where the flush has not answered by then, whatever
// it answers after (the file then holds the values, or what it held is put
// back); never said saved of a file that holds its old values. The same
// for a wait for the writes (Finish) that ends with the flush held.
TEST(SettingsWriter, AWriteInPlaceIsSavedOnlyOnceItsFlushHasEnded) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file another owner";
  using V = SettingsWriter::Verdict;
  const struct {
    const char* name;
    bool bFails;
    bool bWithinBound;
    V said;   // the close's verdict
    std::optional<V> after;  // once the write has ended (nullopt: it never does)
  } closes[] = {
      {"the flush fails within the close's bound", true, true, V::kLacks, V::kLacks},
      {"the flush ends within the close's bound", false, true, V::kHolds, V::kHolds},
      {"the flush held past the close's bound, then failing", true, false, V::kNotRead, V::kLacks},
      {"the flush held past the close's bound, then ending", false, false, V::kNotRead, V::kHolds},
      {"the flush never answers", false, false, V::kNotRead, std::nullopt},
  };
  const std::string text = "keyManagerLanguage=Polish\r\n# note\r\n";
  const auto inPlace = [&](testsupport::TempDataFolder& data, std::filesystem::path& file) {
    file = SettingsFilePath();
    WriteFile(file, text);
    if (const int nError = testsupport::GiveToRootWritableBy(file, 65534); nError == ENOTSUP) {
      return false;
    } else {
      EXPECT_EQ(nError, 0);
    }
    EXPECT_TRUE(data.GiveToUser(65534, 65534));
    return true;
  };
  for (const auto& c : closes) {
    SCOPED_TRACE(c.name);
    testsupport::TempDataFolder data;
    std::filesystem::path file;
    if (!inPlace(data, file)) GTEST_SKIP() << "the file system of " << file << " keeps no access lists";
    const int nCode =
        testsupport::AsUser(65534, 65534, CloseInPlaceWithTheFlushHeld, {file, c.bFails, c.bWithinBound, !c.after});
    EXPECT_EQ(nCode, int(c.said) * 10 + (c.after ? int(*c.after) : 9));
    if (c.after) {
      EXPECT_EQ(Holds(file, "keyManagerLanguage=German"), c.after == V::kHolds) << ReadFile(file);
    }
    if (c.after == V::kLacks) {
      EXPECT_EQ(ReadFile(file), text);
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "not written in place";
  }
  for (const bool bFails : {true, false}) {
    SCOPED_TRACE(bFails ? "a wait for the writes, the flush failing after it" : "a wait, the flush ending after it");
    testsupport::TempDataFolder data;
    std::filesystem::path file;
    if (!inPlace(data, file)) GTEST_SKIP() << "the file system of " << file << " keeps no access lists";
    EXPECT_EQ(testsupport::AsUser(65534, 65534, CloseWithTheFlushHeld, {file, text, bFails}), 0);
  }
}

// Runs a tool (argv) to its end: true when it exited with 0.
bool RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int nStatus = 0;
  if (::waitpid(pid, &nStatus, 0) != pid) return false;
  return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

// A writer of one file in a folder of its own, and the outcomes it told:
// the cases of a table run side by side, each with its own.
class FileWriting {
 public:
  FileWriting(const testsupport::TempDataFolder& data, std::size_t nCase)
      : m_file(data.Path() / ("case-" + std::to_string(nCase)) / "OrvalisDeviceManager.ovmgrconf"),
        m_writer([this](const SettingsWriter::Outcome& outcome) {
          std::lock_guard lock(m_mutex);
          m_outcomes.push_back(outcome);
        }) {
    std::filesystem::create_directories(m_file.parent_path());
  }
  const std::filesystem::path& File() const { return m_file; }
  SettingsWriter& Writer() { return m_writer; }
  std::vector<SettingsWriter::Outcome> Outcomes() {
    std::lock_guard lock(m_mutex);
    return m_outcomes;
  }
  // The window's close: its values handed over again, its wait, and the
  // judgement its line on the standard error says (within the close's own
  // wait and bound, or the ones given).
  SettingsWriter::Verdict Close(const ManagerSettings& own, std::chrono::milliseconds wait = kSettingsCloseWait,
                                std::chrono::milliseconds bound = kSettingsCloseBound) {
    m_writer.Write(m_file, own, true);
    return m_writer.FinishAndJudge(wait, bound);
  }

 private:
  const std::filesystem::path m_file;
  std::mutex m_mutex;
  std::vector<SettingsWriter::Outcome> m_outcomes;
  SettingsWriter m_writer;  // last: gone before what it tells
};

// The file holds French and Chinese as the program's values (the language
// and the voice-prompt language set in the run).
bool HoldsTheChoices(const std::filesystem::path& file) {
  ManagerSettings read;
  return ReadSettingsFile(file, read) && read.nLanguage == LANG_FRENCH && read.strFirmwareLanguage == "Chinese";
}

// Hand edits of the settings file in each form that looks like a save in
// its middle, of a file the program read; the values it writes (a
// voice-prompt language set in the run, then a language chosen); and what
// a close after them left.
namespace edits {

const std::string kRead = "keyManagerLanguage=Polish\r\nkeyDeviceTarget=19728\r\n# note one\r\n# note two\r\n"
                          "# note three\r\n# note four\r\n# note five\r\n";

// The edit of the text the file holds, and the line that shows it.
struct Form {
  const char* name;
  std::function<std::string(const std::string&)> edit;
  const char* mark;
};
const Form kForms[] = {
    {"lines removed", [](std::string t) { return t.erase(t.find("# note three")); }, "# note two"},
    {"a shorter value", [](std::string t) { return t.replace(t.find("19728"), 5, "4096"); }, "keyDeviceTarget=4096"},
    {"no end on its last line", [](std::string t) { return t.replace(t.find("five\r\n"), 6, "five, edited"); },
     "# note five, edited"},
    {"empty", [](const std::string&) { return std::string(); }, nullptr},
    {"an editor's older buffer saved after the write", [](const std::string&) { return kRead + "# mine\r\n"; },
     "# mine"},
};

// The voice-prompt language set in the run, and with it the language chosen.
ManagerSettings Voice() {
  ManagerSettings voice;
  ParseSettingsText(kRead, voice);
  voice.strFirmwareLanguage = "Chinese";
  voice.nSetInThisRun = kOwnFirmwareLanguage;
  return voice;
}
ManagerSettings Chosen() {
  ManagerSettings chosen = Voice();
  chosen.nLanguage = LANG_FRENCH;
  chosen.nSetInThisRun |= kOwnLanguage;
  return chosen;
}

struct Case {
  Case(std::string nameOf, bool bStillThen, const char* markOf)
      : name(std::move(nameOf)), bStill(bStillThen), mark(markOf) {}
  std::string name;
  bool bStill = false;  // the edit stood still longer than a save's pause when the choice came
  const char* mark = nullptr;
  std::string edited;  // the file as the user left it
  std::string text;    // after the close
  SettingsWriter::Verdict verdict = SettingsWriter::Verdict::kNotRead;
  bool bHolds = false;
  bool bChoiceWrittenAtOnce = false;
  bool bFirstWritten = true;
};

// The choice handed over, the close after it, and what they left.
void ChooseAndClose(FileWriting& w, Case& c, std::chrono::milliseconds close) {
  // The outcome of the choice's own write comes after those told so far.
  const std::size_t nChoice = w.Outcomes().size();
  w.Writer().Write(w.File(), Chosen());
  std::this_thread::sleep_for(close);
  c.verdict = w.Close(Chosen());
  c.text = ReadFile(w.File());
  c.bHolds = HoldsTheChoices(w.File());
  const std::vector<SettingsWriter::Outcome> outcomes = w.Outcomes();
  c.bChoiceWrittenAtOnce = outcomes.size() > nChoice && outcomes[nChoice].bSaved;
}

// What the close says is what the file holds; a file that stood still is
// written at once, with the edit; a file not written is as the user left it.
void ExpectTheEditAndTheChoice(const Case& c) {
  SCOPED_TRACE(c.name);
  ASSERT_TRUE(c.bFirstWritten);
  EXPECT_EQ(c.verdict == SettingsWriter::Verdict::kHolds, c.bHolds) << c.text;
  if (c.bStill) {
    EXPECT_TRUE(c.bHolds) << c.text;
    EXPECT_TRUE(c.bChoiceWrittenAtOnce) << "the write of the choice waited on a file that stood still";
  }
  if (!c.bHolds) {
    EXPECT_EQ(c.text, c.edited) << "a file not written is as the user left it";
  } else if (c.mark != nullptr) {
    EXPECT_NE(c.text.find(std::string(c.mark) + "\r\n"), std::string::npos) << "the edit is lost:\n" << c.text;
    if (std::string(c.mark) == "# note two") {
      EXPECT_EQ(c.text.find("# note three"), std::string::npos) << c.text;
    }
  }
}

}  // namespace edits

// A hand edit of the file the program wrote (it set a voice-prompt language
// in the run), in each form that looks like a save in its middle, made
// 0.1 s, 3 s, 10 s or a minute before the user chooses a language, the
// window closed 0.5 s, 1 s or 2 s after the choice: the window's writer
// with the real file code. A file that has stood still longer than the
// wait's span (five seconds) is no save in its middle: the write of the
// choice takes it at once, so the close (whose bound is shorter than the
// span) has it written, with the edit; and what the close says (its
// judgement) is what the file holds in every case, a file left unwritten
// being as the user left it. (How long ago the edit was, past the 0.1 s
// the test waits, is told by the file system's clock read ahead: a change
// time cannot be set back.)
TEST(SettingsWriter, AHandEditIsWaitedForOnlyWhileItMayBeASaveInItsMiddle) {
  const std::chrono::milliseconds ages[] = {100ms, 3000ms, 10000ms, 60000ms};
  const std::chrono::milliseconds closes[] = {500ms, 1000ms, 2000ms};
  constexpr auto kSpan = 5000ms;
  testsupport::TempDataFolder data;
  std::size_t nCase = 0;
  for (const std::chrono::milliseconds close : closes) {
    // The cases of one close side by side, in threads of their own.
    std::vector<edits::Case> cases;
    for (const edits::Form& form : edits::kForms) {
      for (const std::chrono::milliseconds age : ages) {
        cases.emplace_back(std::string(form.name) + ", made " + std::to_string(age.count()) +
                               " ms before the choice, the close " + std::to_string(close.count()) + " ms after it",
                           age > kSpan, form.mark);
      }
    }
    std::vector<std::thread> threads;
    std::size_t i = 0;
    for (const edits::Form& form : edits::kForms) {
      for (const std::chrono::milliseconds age : ages) {
        threads.emplace_back([&, &c = cases[i++], age, close, n = nCase++] {
          FileWriting w(data, n);
          platform::ReplaceOptions options;
          options.fileClockAhead = age - 100ms;
          w.Writer().SetReplaceOptionsForTests(options);
          WriteFile(w.File(), edits::kRead);
          w.Writer().SetKnownText(edits::kRead);
          w.Writer().Write(w.File(), edits::Voice());
          c.bFirstWritten = w.Writer().Finish(10000ms) && !w.Outcomes().empty() && w.Outcomes()[0].bSaved;
          c.edited = form.edit(ReadFile(w.File()));
          WriteFile(w.File(), c.edited);
          std::this_thread::sleep_for(100ms);
          edits::ChooseAndClose(w, c, close);
        });
      }
    }
    for (std::thread& thread : threads) thread.join();
    for (const edits::Case& c : cases) edits::ExpectTheEditAndTheChoice(c);
  }
}

// A hand edit in each form that looks like a save in its middle, dated
// ahead by an hour or a day (by touch -d, or by a copy that keeps the
// times of a file from a machine whose clock is ahead: cp -p), ten seconds
// before the user chooses a language: made after the program's own write
// (at a choice), or before its start (the program read the file so). Its
// stillness is told by its change time, which only the kernel sets, not by
// the time it is dated: it has not changed for ten seconds, and the write
// of the choice takes it at once, so that a close a second after the
// choice has it written, with the edit. What the close says is what the
// file holds.
TEST(SettingsWriter, AFileDatedAheadIsStillOnceItHasNotChanged) {
  enum class Dating { kTouch, kCopy };
  const struct {
    const char* name;
    Dating dating;
    std::chrono::seconds ahead;
  } datings[] = {
      {"touched an hour ahead", Dating::kTouch, 3600s},
      {"touched a day ahead", Dating::kTouch, 86400s},
      {"copied with its times, an hour ahead", Dating::kCopy, 3600s},
      {"copied with its times, a day ahead", Dating::kCopy, 86400s},
  };
  constexpr auto kAge = 10000ms;
  testsupport::TempDataFolder data;
  // A tool one case starts would keep open a file another case is writing
  // at that moment (its stream is not closed on exec), and that file's
  // writes would wait for it: the cases write their files and start their
  // tools one at a time.
  std::mutex files;
  std::vector<edits::Case> cases;
  for (const bool bAtAStart : {false, true}) {
    for (const auto& dating : datings) {
      for (const edits::Form& form : edits::kForms) {
        cases.emplace_back(std::string(form.name) + ", " + dating.name + (bAtAStart ? ", at a start" : ", at a choice"),
                           true, form.mark);
      }
    }
  }
  std::vector<std::thread> threads;
  std::size_t i = 0;
  for (const bool bAtAStart : {false, true}) {
    for (const auto& dating : datings) {
      for (const edits::Form& form : edits::kForms) {
        threads.emplace_back([&, &c = cases[i], bAtAStart, dating, n = i] {
          FileWriting w(data, n);
          platform::ReplaceOptions options;
          options.fileClockAhead = kAge - 100ms;
          w.Writer().SetReplaceOptionsForTests(options);
          {
            std::lock_guard lock(files);
            WriteFile(w.File(), edits::kRead);
          }
          if (bAtAStart) {
            c.edited = form.edit(edits::kRead);
          } else {
            w.Writer().SetKnownText(edits::kRead);
            w.Writer().Write(w.File(), edits::Voice());
            c.bFirstWritten = w.Writer().Finish(10000ms) && !w.Outcomes().empty() && w.Outcomes()[0].bSaved;
            c.edited = form.edit(ReadFile(w.File()));
          }
          const std::string ahead = "@" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                                              std::chrono::system_clock::now().time_since_epoch() +
                                                              dating.ahead)
                                                              .count());
          std::unique_lock lock(files);
          if (dating.dating == Dating::kTouch) {
            WriteFile(w.File(), c.edited);
            EXPECT_TRUE(RunTool({"touch", "-d", ahead, w.File().string()}));
          } else {
            const std::filesystem::path source = w.File().parent_path() / "from-elsewhere.conf";
            WriteFile(source, c.edited);
            EXPECT_TRUE(RunTool({"touch", "-d", ahead, source.string()}));
            EXPECT_TRUE(RunTool({"cp", "-p", source.string(), w.File().string()}));
          }
          lock.unlock();
          // The program starts on the file as it stands.
          if (bAtAStart) w.Writer().SetKnownText(ReadFile(w.File()));
          std::this_thread::sleep_for(100ms);
          edits::ChooseAndClose(w, c, 1000ms);
        });
        ++i;
      }
    }
  }
  for (std::thread& thread : threads) thread.join();
  for (const edits::Case& c : cases) edits::ExpectTheEditAndTheChoice(c);
}

// Another program has the file open for writing when the window closes
// (`cat >> file` waiting for the user's typing, an editor's save in its
// middle that keeps it open), a language chosen half a second before, and
// lets it go early in the close, or late (three quarters into its wait,
// past the writer's own clock for trying again): the close looks at the
// file again and again within its whole bound, so that the value is in the
// file with what the other program saved, on a file system with leases
// (which show the holder) and on one without (where the program cannot see
// it, and waits only for a save that shows in the file). What the close
// says is what the file holds in every case. The close's wait is made
// longer here than the window's (the mechanism is the same), so that a
// late let-go still leaves the writer more than a second before its stop
// on a loaded machine.
TEST(SettingsWriter, TheCloseWaitsForTheFileToBeLetGoWithinItsWholeBound) {
  constexpr auto kWait = 6000ms;
  constexpr auto kBound = kWait + (kSettingsCloseBound - kSettingsCloseWait);
  const std::string text = "keyManagerLanguage=Polish\r\n# note\r\n";
  const std::string saved = text + "# the save's line\r\n";
  const std::size_t nInLine = text.size() + 10;
  const struct {
    const char* name;
    bool bSave;  // a save in its middle (else an appender that writes nothing)
  } holders[] = {{"an appender", false}, {"a save in its middle", true}};
  const std::chrono::milliseconds letGos[] = {300ms, 1000ms, 4500ms};
  testsupport::TempDataFolder data;
  struct Case {
    std::string name;
    std::string expected;  // a line the file keeps
    std::string text;
    SettingsWriter::Verdict verdict = SettingsWriter::Verdict::kNotRead;
    bool bHolds = false;
    Clock::duration letGoAfter{};  // into the close, as it came
  };
  std::vector<Case> cases;
  for (const bool bLeases : {true, false}) {
    for (const auto& holder : holders) {
      for (const std::chrono::milliseconds letGo : letGos) {
        cases.push_back({std::string(holder.name) + ", let go " + std::to_string(letGo.count()) + " ms into the close" +
                             (bLeases ? ", with leases" : ", without leases"),
                         holder.bSave ? "# the save's line" : "# note"});
      }
    }
  }
  std::vector<std::thread> threads;
  std::size_t i = 0;
  for (const bool bLeases : {true, false}) {
    for (const auto& holder : holders) {
      for (const std::chrono::milliseconds letGo : letGos) {
        threads.emplace_back([&, &c = cases[i], bLeases, bSave = holder.bSave, letGo, n = i] {
          FileWriting w(data, n);
          platform::ReplaceOptions options;
          options.bLeases = bLeases;
          // A save cut in a line that has held still for its quiet time is
          // taken as it is: that time is made longer than the close here, as
          // it is than the window's.
          options.halfSavedQuiet = 60s;
          w.Writer().SetReplaceOptionsForTests(options);
          WriteFile(w.File(), text);
          w.Writer().SetKnownText(text);
          const int fd = ::open(w.File().c_str(), O_WRONLY | O_CLOEXEC | (bSave ? O_TRUNC : O_APPEND));
          if (fd < 0) return;
          if (bSave) {
            EXPECT_EQ(::write(fd, saved.data(), nInLine), ssize_t(nInLine));
          }
          ManagerSettings own;
          ParseSettingsText(text, own);
          own.nLanguage = LANG_FRENCH;
          own.nSetInThisRun = kOwnLanguage;
          w.Writer().Write(w.File(), own);
          std::this_thread::sleep_for(500ms);
          const Clock::time_point closing = Clock::now();
          std::thread holding([&] {
            std::this_thread::sleep_until(closing + letGo);
            if (bSave) {
              EXPECT_EQ(::write(fd, saved.data() + nInLine, saved.size() - nInLine), ssize_t(saved.size() - nInLine));
            }
            c.letGoAfter = Clock::now() - closing;
            ::close(fd);
          });
          c.verdict = w.Close(own, kWait, kBound);
          holding.join();
          c.text = ReadFile(w.File());
          ManagerSettings read;
          c.bHolds = ReadSettingsFile(w.File(), read) && read.nLanguage == LANG_FRENCH;
        });
        ++i;
      }
    }
  }
  for (std::thread& thread : threads) thread.join();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.verdict == SettingsWriter::Verdict::kHolds, c.bHolds) << c.text;
    EXPECT_NE(c.text.find(c.expected + "\r\n"), std::string::npos) << "the holder's lines are lost:\n" << c.text;
    // (A machine so busy that the holder let go only as the close's write
    // was about to be stopped: not the close's to wait for.)
    if (c.letGoAfter < kWait - kSettingsStopWait - 1000ms) {
      EXPECT_TRUE(c.bHolds) << "let go within the close's bound, the value is lost:\n" << c.text;
    }
  }
}

// The reading back of a file far longer than is read of it (a sparse file
// of a GiB, as a file system may report) is waited for only as long as the
// reading of what is read of it (the read bound) may take: held past that,
// the file is not judged, the close not held a quarter of a second for
// each MiB of its length.
TEST(SettingsWriter, TheReadingBackIsWaitedForOnlyAsLongAsWhatIsReadOfTheFile) {
  Writing w;
  {
    const int fd = ::open(w.File().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(1) << 30), 0);
    ::close(fd);
  }
  w.Writer().Write(w.File(), Language(LANG_GERMAN), true);
  w.Writer().Finish(10000ms);
  // Held until judged, or for longer than the bound of what is read (2 s),
  // far shorter than the bound of the file's length (256 s).
  struct Reading {
    std::mutex mutex;
    std::condition_variable changed;
    bool bJudged = false;
  };
  const auto reading = std::make_shared<Reading>();
  w.Writer().SetOnReadBackForTests([reading] {
    std::unique_lock lock(reading->mutex);
    reading->changed.wait_for(lock, 10s, [&] { return reading->bJudged; });
  });
  EXPECT_EQ(w.Writer().Judge(), SettingsWriter::Verdict::kNotRead);
  std::lock_guard lock(reading->mutex);
  reading->bJudged = true;
  reading->changed.notify_all();
}

// The close's reading back of the file is part of its one bound: after a
// write held through the whole wait for it (a file system that stops
// answering), the reading back has what is left of the bound, and a file
// not read by then (its reading held until past the bound, far short of
// the wait of its own that the reading back has otherwise) is not judged;
// after a write that ended at once, a file read within the reading's own
// wait (far more than that least share) is judged.
TEST(SettingsWriter, TheReadingBackEndsWithinTheClosesOneBound) {
  const struct {
    const char* name;
    bool bWriteHeld;
    std::chrono::milliseconds readAfter;  // the reading held until this long into the close
    SettingsWriter::Verdict verdict;
  } cases[] = {
      {"the write held, the file read past the bound", true, kSettingsCloseBound + 300ms,
       SettingsWriter::Verdict::kNotRead},
      {"the write ended, the file read well within the bound", false, kSettingsReadBackWait / 2,
       SettingsWriter::Verdict::kHolds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writing w;
    WriteFile(w.File(), "keyManagerLanguage=Polish\r\n# note\r\n");
    // Shared with the reading's thread, which may outlive the close.
    struct Reading {
      std::mutex mutex;
      Clock::time_point closing;
    };
    const auto reading = std::make_shared<Reading>();
    const std::chrono::milliseconds readAfter = c.readAfter;
    w.Writer().SetOnReadBackForTests([reading, readAfter] {
      Clock::time_point closing;
      {
        std::lock_guard lock(reading->mutex);
        closing = reading->closing;
      }
      std::this_thread::sleep_until(closing + readAfter);
    });
    if (c.bWriteHeld) w.Hold();
    {
      std::lock_guard lock(reading->mutex);
      reading->closing = Clock::now();
    }
    w.Writer().Write(w.File(), Language(LANG_GERMAN), true);
    EXPECT_EQ(w.Writer().FinishAndJudge(), c.verdict);
    w.Release();
    ASSERT_TRUE(testsupport::WaitFor([&] { return w.Writer().Idle(); }, 10000ms));
  }
}

// The file the program read is removed while the program runs, and a write
// with nothing to put into it finds it so (the language chosen is the
// default, as a missing file reads): the file is still one the program
// read in this run, so the next write (French) that finds it missing waits
// for it as for a save that removes it and makes it anew (for the span of
// an editor's pause, not a moment), and builds on the file made (here 0.3 s
// after the write began to wait), which that save makes without finding
// its name taken.
TEST(SettingsWriter, AFileRemovedWhileTheProgramRunsIsStillOneItRead) {
  Writing w;
  const std::string text = "keyManagerLanguage=Polish\r\n# note\r\n";
  const std::string saved = text + "# the save's line\r\n";
  WriteFile(w.File(), text);
  w.Writer().SetKnownText(text);
  std::atomic<bool> bMade{false};
  std::atomic<int> nMade{-1};
  std::thread saving;
  struct Joined {
    std::thread& thread;
    ~Joined() {
      if (thread.joinable()) thread.join();
    }
  } joined{saving};
  platform::ReplaceOptions options;
  options.onStep = [&](platform::ReplaceStep step) {
    if (step != platform::ReplaceStep::kWaiting || saving.joinable()) return;
    // The save's own pause between its removal and its making anew.
    saving = std::thread([&] {
      std::this_thread::sleep_for(300ms);
      const int fd = ::open(w.File().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      nMade = fd;
      if (fd >= 0) {
        EXPECT_EQ(::write(fd, saved.data(), saved.size()), ssize_t(saved.size()));
        ::close(fd);
      }
      bMade = true;
    });
  };
  w.Writer().SetReplaceOptionsForTests(options);
  std::filesystem::remove(w.File());
  ManagerSettings english = Language(LANG_ENGLISH);
  english.nSetInThisRun = kOwnLanguage;
  w.Writer().Write(w.File(), english);
  ASSERT_TRUE(w.Writer().Finish(10000ms));
  ASSERT_FALSE(std::filesystem::exists(w.File())) << "a file made for the built-in values";
  ASSERT_FALSE(bMade);
  ManagerSettings french = Language(LANG_FRENCH);
  french.nSetInThisRun = kOwnLanguage;
  w.Writer().Write(w.File(), french);
  ASSERT_TRUE(w.Writer().Finish(10000ms));
  ASSERT_TRUE(saving.joinable()) << "made from nothing at once";
  saving.join();
  EXPECT_GE(nMade, 0) << "the save found the name taken";
  EXPECT_EQ(ReadFile(w.File()), "keyManagerVersion=v1.4\r\nkeyManagerLanguage=French\r\n# note\r\n# the save's line\r\n");
}

// Saves that remove the file and make it anew (unlink, then open with
// O_CREAT and O_EXCL: GNU install, cp --remove-destination, a checkout, and
// the same written out here), each a line more, while the window's writer
// is handed new values every millisecond (a folder chosen again and again)
// and writes them as fast as it can: no save finds the name taken (the
// tools would fail with "File exists" and the user's lines be lost), and
// once the values last chosen have been handed over again after the last
// save, as the window's close does, and the writes have ended, the file
// holds every line of the last save with the last value chosen (what is
// handed over after a save is in the file); on a file system with leases
// and exchange and on one without leases. (Without an exchange either, a removal right
// between a write's last check and its rename is the moment no check can
// close there: platform/EditedFile.h.)
TEST(SettingsWriter, ASaveThatRemovesTheFileAndMakesItAnewLosesNothing) {
  enum class Tool { kInstall, kCopy, kByHand };
  const struct {
    const char* name;
    Tool tool;
  } tools[] = {{"install", Tool::kInstall}, {"cp --remove-destination", Tool::kCopy}, {"unlink, then O_EXCL", Tool::kByHand}};
  constexpr int kSaves = 60;
  for (const bool bLeases : {true, false}) {
    for (const auto& tool : tools) {
      SCOPED_TRACE(std::string(tool.name) + (bLeases ? ", with leases" : ", without leases"));
      Writing w;
      platform::ReplaceOptions options;
      options.bLeases = bLeases;
      w.Writer().SetReplaceOptionsForTests(options);
      const std::filesystem::path source = w.File().parent_path().parent_path() / "saved.conf";
      std::string text = "keyManagerLanguage=Polish\r\n# the user's note\r\n";
      WriteFile(w.File(), text);
      w.Writer().SetKnownText(text);
      std::atomic<bool> bChoosing{true};
      std::atomic<int> nChosen{0};
      // The window's values, as it read them at its start.
      ManagerSettings read;
      ParseSettingsText(text, read);
      std::thread choosing([&] {
        for (int n = 1; bChoosing; ++n) {
          ManagerSettings own = read;
          own.strCurrentPath = "/home/rider/" + std::to_string(n) + "/";
          own.nSetInThisRun = kOwnCurrentPath;
          w.Writer().Write(w.File(), own);
          nChosen = n;
          std::this_thread::sleep_for(1ms);
        }
      });
      int nFailed = 0;
      for (int n = 1; n <= kSaves; ++n) {
        text += "# save " + std::to_string(n) + "\r\n";
        WriteFile(source, text);
        bool bSaved = false;
        switch (tool.tool) {
          case Tool::kInstall: bSaved = RunTool({"install", "-m", "600", source.string(), w.File().string()}); break;
          case Tool::kCopy: bSaved = RunTool({"cp", "--remove-destination", source.string(), w.File().string()}); break;
          case Tool::kByHand: {
            bSaved = ::unlink(w.File().c_str()) == 0;
            const int fd = ::open(w.File().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            bSaved = bSaved && fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0) ::close(fd);
            break;
          }
        }
        if (!bSaved) ++nFailed;
      }
      bChoosing = false;
      choosing.join();
      EXPECT_EQ(nFailed, 0) << "saves that found the name taken";
      // The window's close: the values chosen last handed over again (a
      // save that ended after their write replaced the file), then its
      // wait.
      ManagerSettings last = read;
      last.strCurrentPath = "/home/rider/" + std::to_string(nChosen) + "/";
      last.nSetInThisRun = kOwnCurrentPath;
      w.Writer().Write(w.File(), last, true);
      ASSERT_TRUE(w.Writer().Finish(10000ms));
      const std::string now = ReadFile(w.File());
      std::istringstream lines(text);
      for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(now.find(line + "\n"), std::string::npos) << line << " is lost:\n" << now;
      }
      ManagerSettings kept;
      ASSERT_TRUE(ReadSettingsFile(w.File(), kept));
      EXPECT_EQ(kept.strCurrentPath, "/home/rider/" + std::to_string(nChosen) + "/") << now;
    }
  }
}

}  // namespace
