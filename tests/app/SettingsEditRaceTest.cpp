// The program itself (its own main(), on Qt's offscreen platform) closed
// again and again while the user's editor saves the settings file in a
// loop, a line more at each save: by appending, with `ed`, by rename (as
// most editors do), in place in one write (as `cat new > file` does), in
// place in two writes, and in place slowly (truncated, written 40 ms
// later). Each on a local file system and on one without leases and
// exchange (as network and FUSE file systems are, made so by
// tests/support/NoLeases.cpp); the rename-saving editor also on one without
// leases that exchanges files. The program is one whose user chooses a
// language as its window comes up (tests/support/ChoosingProgram.cpp): the
// close writes back the line of that language, which the user removed by
// hand; no line is ever left in half or twice, none comes
// back, the note and the server line the user wrote before stay, and the
// program's value still gets into the file. No line the editor writes is
// lost where there are leases; without them, only one saved while the
// close was under way, whose save overlaps the moment the program's write
// takes the name, which no check can see there (platform/EditedFile.h; its
// step test takes every editor at every moment of a write).
//
// The program started in the middle of an editor's save, for pauses of
// half a second to three seconds: its close writes none of what it read
// back, so the values saved are in the file; and a hand edit made while it
// runs stays.
//
// A value chosen and chosen back while the write of the first choice
// waits: the last one is in the file at a kill.
//
// And the program held in a flush of its write: killed there, then the
// user's edit, then a start, which brings back nothing the user removed or
// changed; or closed there, which says on the standard error what happened
// to the file (also for a write in place whose flush fails and whose
// put-back is held, and on a file system that stops answering).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/SettingsFile.h"
#include "app/SettingsWriter.h"
#include "platform/DataFolder.h"
#include "platform/InstanceLock.h"
#include "support/AccessList.h"
#include "support/Acts.h"
#include "support/ProgramStart.h"
#include "support/TempDataFolder.h"
#include "text/Language.h"
#include "text/LanguageNames.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr auto kStartTime = 30s;  // for a start on a loaded machine
constexpr int kCloses = 12;
constexpr const char* kServerLine = "keyServerBase=https://127.0.0.1:9/";
constexpr const char* kNote = "# the user's note";

enum class Way { kAppend, kEd, kRename, kInPlace, kTwoWrites, kSlow };

enum class System { kLocal, kNoLeases, kNoLeasesNoExchange };

struct Race {
  Way way;
  System system;
};

std::string EditLine(int n) { return "# edit " + std::to_string(n) + "\r\n"; }

// The value of the line of key in text ("" when there is none).
std::string ValueOf(const std::string& text, const std::string& key) {
  const std::size_t at = text.rfind(key + "=");
  if (at == std::string::npos) return {};
  const std::size_t begin = at + key.size() + 1;
  return text.substr(begin, text.find_first_of("\r\n", begin) - begin);
}

void WriteAll(int fd, std::string_view bytes) {
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

using Clock = std::chrono::steady_clock;

// The user's editor in a thread of its own: it saves the file in its way,
// a line more at each save, with pauses of up to 25 ms, until it is
// stopped. It notes when each save began and ended.
class Editing {
 public:
  Editing(fs::path file, Way way, int nLast) : m_file(std::move(file)), m_way(way), m_nLast(nLast) {
    m_thread = std::thread([this] {
      std::minstd_rand random(std::random_device{}());
      while (!m_bStop) {
        const Clock::time_point begun = Clock::now();
        Save(m_nLast + 1, random);
        m_saves[m_nLast + 1] = {begun, Clock::now()};
        ++m_nLast;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 25000));
      }
    });
  }
  // The number of the last line saved.
  int Stop() {
    m_bStop = true;
    m_thread.join();
    return m_nLast;
  }
  // Once stopped: the save of line n, or a part of it, fell between from
  // and to.
  bool SavedBetween(int n, Clock::time_point from, Clock::time_point to) const {
    const auto it = m_saves.find(n);
    return it != m_saves.end() && it->second.first <= to && it->second.second >= from;
  }

 private:
  void Save(int n, std::minstd_rand& random) {
    switch (m_way) {
      case Way::kAppend: {
        const int fd = ::open(m_file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        WriteAll(fd, EditLine(n));
        ::close(fd);
        break;
      }
      case Way::kEd: {
        // ed reads its commands from a file: the line is appended with its
        // carriage return, and ed writes the file in place.
        const fs::path script = m_file.parent_path().parent_path() / "ed-script";
        WriteFile(script, "$a\n# edit " + std::to_string(n) + "\r\n.\nw\nq\n");
        const std::string command = "ed -s '" + m_file.string() + "' < '" + script.string() + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        break;
      }
      case Way::kRename: {
        const fs::path own = m_file.string() + "~new";
        WriteFile(own, ReadFile(m_file) + EditLine(n));
        EXPECT_EQ(::rename(own.c_str(), m_file.c_str()), 0);
        break;
      }
      case Way::kInPlace:
      case Way::kTwoWrites:
      case Way::kSlow: {
        const std::string text = ReadFile(m_file) + EditLine(n);
        const int fd = ::open(m_file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::size_t nFirst = text.size();
        if (m_way == Way::kSlow) {
          nFirst = 0;
          std::this_thread::sleep_for(40ms);
        } else if (m_way == Way::kTwoWrites) {
          // Cut in the middle of a line, as a buffer's end falls.
          const std::size_t server = text.find(kServerLine);
          nFirst = server != std::string::npos ? server + 22 : text.size() / 2;
        }
        WriteAll(fd, std::string_view(text).substr(0, nFirst));
        if (m_way == Way::kTwoWrites) std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        WriteAll(fd, std::string_view(text).substr(nFirst));
        ::close(fd);
        break;
      }
    }
  }

  const fs::path m_file;
  const Way m_way;
  std::map<int, std::pair<Clock::time_point, Clock::time_point>> m_saves;
  std::atomic<int> m_nLast;
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
};

// A program started as a user starts it, in folders of the test's.
class ProgramFolders {
 protected:
  ProgramFolders() {
    m_img = Root() / "data" / "OrvalisDeviceManager" / "IMG";
    fs::create_directories(m_img);
    m_runtime = Root() / "run";
    fs::create_directories(m_runtime);
    ::chmod(m_runtime.c_str(), 0700);
    fs::create_directories(Root() / "home");
  }

  fs::path Root() const { return m_root.Path().parent_path(); }
  fs::path Settings() const { return m_img / "OrvalisDeviceManager.ovmgrconf"; }
  std::map<std::string, std::optional<std::string>> Environment(System system = System::kLocal) const {
    std::map<std::string, std::optional<std::string>> env = {
        {"HOME", (Root() / "home").string()},      {"XDG_DATA_HOME", (Root() / "data").string()},
        {"XDG_RUNTIME_DIR", m_runtime.string()},     {"XDG_CACHE_HOME", (Root() / "cache").string()},
        {"TMPDIR", (Root() / "no-such-folder").string()}, {"QT_QPA_PLATFORM", "offscreen"}};
    if (system != System::kLocal) {
      env["LD_PRELOAD"] = ODM_NO_LEASES_PATH;
      if (system == System::kNoLeases) env["ODM_KEEP_EXCHANGE"] = "1";
      // A sanitizer build's runtime would refuse a library loaded before it.
      env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    }
    return env;
  }
  // The program started, its window up (it has read the file).
  void StartAndWaitForTheWindow(std::optional<testsupport::Start>& program, System system = System::kLocal) {
    StartAndWaitForTheWindow(program, Environment(system));
  }
  void StartAndWaitForTheWindow(std::optional<testsupport::Start>& program,
                                const std::map<std::string, std::optional<std::string>>& env,
                                const char* path = ODM_PROGRAM_PATH) {
    program.emplace(Root(), env, Root() / "program.err", path);
    platform::InstanceLock probe(m_runtime);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !program->Running() || probe.KnockOnRunning(); }, kStartTime));
    ASSERT_TRUE(program->Running()) << ReadFile(Root() / "program.err");
  }
  // The language the user of the choosing program chooses in a start on the
  // file as it is now: the one after the language it reads.
  std::string NextLanguage() const {
    ManagerSettings read;
    if (fs::exists(Settings())) ParseSettingsText(ReadFile(Settings()), read);
    return GetStrEnglishLanguageName((read.nLanguage + 1) % kUiLanguageCount);
  }
  // The program of a user who chooses a language as its window comes up
  // (tests/support/ChoosingProgram.cpp) started with env, until the write
  // of that choice is in the file; chosen: the language's name.
  void StartChoosing(std::optional<testsupport::Start>& program, std::string& chosen,
                     const std::map<std::string, std::optional<std::string>>& env) {
    chosen = NextLanguage();
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForTheWindow(program, env, ODM_CHOOSING_PROGRAM_PATH));
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return fs::exists(Settings()) && ValueOf(ReadFile(Settings()), "keyManagerLanguage") == chosen; },
        kStartTime))
        << (fs::exists(Settings()) ? ReadFile(Settings()) : "no file");
  }
  // The line of key removed from the file by hand (saved by rename).
  void RemoveLineByHand(const std::string& key) {
    std::string text = ReadFile(Settings());
    const std::size_t at = text.rfind(key + "=");
    ASSERT_NE(at, std::string::npos) << text;
    text.erase(at, text.find('\n', at) + 1 - at);
    WriteFile(Settings().string() + "~hand", text);
    ASSERT_EQ(::rename((Settings().string() + "~hand").c_str(), Settings().c_str()), 0);
  }

  testsupport::TempDataFolder m_root;  // its parent folder is the test's
  fs::path m_img, m_runtime;
};

class SettingsEditRace : public ::testing::TestWithParam<Race>, protected ProgramFolders {
 protected:
  void SetUp() override {
    // No update server to ask.
    WriteFile(Settings(), std::string(kServerLine) + "\r\nkeyDeviceTarget=19728\r\n" + kNote + "\r\n");
  }
};

TEST_P(SettingsEditRace, NoLineOfTheEditorIsLostWhenTheProgramCloses) {
  std::minstd_rand random(std::random_device{}());
  int nLast = 0;
  int nWritten = 0;
  // Without a lease, a save that overlaps the moment the program's write
  // takes the name goes into the file replaced (the moment no check can
  // close there; a loaded machine may stretch it over more than one save):
  // only a line saved while the close was under way may be lost. With a
  // lease, none.
  const bool bMayLose = GetParam().system != System::kLocal;
  int nMostLostAtAClose = 0;
  std::set<int> lost;
  for (int nClose = 0; nClose < kCloses; ++nClose) {
    SCOPED_TRACE(nClose);
    std::optional<testsupport::Start> program;
    std::string chosen;
    ASSERT_NO_FATAL_FAILURE(StartChoosing(program, chosen, Environment(GetParam().system)));

    // The line of the language chosen in this run removed by hand: its
    // close puts it back.
    ASSERT_NO_FATAL_FAILURE(RemoveLineByHand("keyManagerLanguage"));

    Editing editing(Settings(), GetParam().way, nLast);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
    const Clock::time_point closed = Clock::now();
    program->Terminate();
    EXPECT_EQ(program->ExitCode(kStartTime), 0) << ReadFile(Root() / "program.err");
    const Clock::time_point ended = Clock::now();
    nLast = editing.Stop();

    // Every line is one the editor, the user or the program wrote, whole,
    // and once; every line the editor wrote is there.
    const std::string now = ReadFile(Settings());
    std::map<std::string, int> counts;
    std::istringstream lines(now);
    for (std::string line; std::getline(lines, line);) ++counts[line];
    int nLostNow = 0;
    for (int n = 1; n <= nLast; ++n) {
      const std::string line = EditLine(n).substr(0, EditLine(n).size() - 1);
      ASSERT_LE(counts[line], 1) << "line " << n << " is twice:\n" << now;
      ASSERT_FALSE(counts[line] == 1 && lost.count(n) != 0) << "line " << n << " lost earlier is back:\n" << now;
      if (counts[line] == 0 && lost.insert(n).second) {
        ++nLostNow;
        ASSERT_TRUE(bMayLose) << "line " << n << " is lost:\n" << now;
        ASSERT_TRUE(editing.SavedBetween(n, closed, ended)) << "line " << n << ", saved before or after the close, is lost:\n" << now;
      }
      counts.erase(line);
    }
    nMostLostAtAClose = std::max(nMostLostAtAClose, nLostNow);
    EXPECT_EQ(counts[kNote + std::string("\r")], 1) << now;
    EXPECT_EQ(counts[kServerLine + std::string("\r")], 1) << now;
    counts.erase(kNote + std::string("\r"));
    counts.erase(kServerLine + std::string("\r"));
    for (const auto& [line, nCount] : counts) {
      EXPECT_TRUE(line.starts_with("keyManager") || line.starts_with("keyApply") || line.starts_with("keyDevice") ||
                  line.starts_with("keyFirmware"))
          << "a line no one wrote: " << line << "\n" << now;
    }
    // The line of a value nothing in this run set is the user's.
    EXPECT_EQ(ValueOf(now, "keyDeviceTarget"), "19728") << now;
    // Not written at this close: the next start chooses again all the same.
    if (ValueOf(now, "keyManagerLanguage") == chosen) ++nWritten;
  }
  // The close that met no save, or got through between them, wrote.
  EXPECT_GT(nWritten, 0);
  RecordProperty("closesThatWrote", nWritten);
  RecordProperty("linesLost", int(lost.size()));
  RecordProperty("mostLostAtAClose", nMostLostAtAClose);
}

std::string RaceName(const ::testing::TestParamInfo<Race>& info) {
  const char* const ways[] = {"Appending", "Ed", "ByRename", "InPlace", "InPlaceInTwoWrites", "InPlaceSlowly"};
  const char* const systems[] = {"", "WithoutLeases", "WithoutLeasesOrExchange"};
  return std::string(ways[int(info.param.way)]) + systems[int(info.param.system)];
}

constexpr Way kEveryWay[] = {Way::kAppend, Way::kEd, Way::kRename, Way::kInPlace, Way::kTwoWrites, Way::kSlow};

std::vector<Race> Races() {
  std::vector<Race> races;
  for (const Way way : kEveryWay) races.push_back({way, System::kLocal});
  races.push_back({Way::kRename, System::kNoLeases});
  for (const Way way : kEveryWay) races.push_back({way, System::kNoLeasesNoExchange});
  return races;
}

INSTANTIATE_TEST_SUITE_P(Editors, SettingsEditRace, ::testing::ValuesIn(Races()), RaceName);

// The program started in the middle of the user's editor saving the file:
// emptied, or written up to the middle of a line, the editor keeping the
// file open through its pause or closing it and opening it again later;
// pauses of half a second to three seconds, each case's own (a parameter of
// the editor, never a check); on each kind of file system. The editor ends
// its save once the program's window is up (it has read the file) and its
// pause is over. Whatever the start read, its close writes none of it
// back: the values saved are in the file as the editor saved them, and so
// is a hand edit made while the program runs; and the close says nothing.
class StartDuringASave : public ::testing::TestWithParam<System>, protected ProgramFolders {};

TEST_P(StartDuringASave, TheValuesSavedAreKept) {
  const std::string saved =
      "keyManagerLanguage=German\r\nkeyDeviceTarget=19728\r\n" + std::string(kServerLine) + "\r\n" + kNote + "\r\n";
  const std::size_t nInLine = saved.find("keyDeviceTarget") + 7;
  const struct {
    const char* name;
    std::size_t nFirst;  // bytes written before the pause
    bool bKeptOpen;
    std::chrono::milliseconds pause;
  } saves[] = {
      {"emptied, kept open for half a second", 0, true, 500ms},
      {"emptied, kept open for three seconds", 0, true, 3000ms},
      {"emptied, closed, written again 1.2 s later", 0, false, 1200ms},
      {"half written, kept open for 1.2 s", nInLine, true, 1200ms},
      {"half written, closed, written again half a second later", nInLine, false, 500ms},
  };
  for (const auto& save : saves) {
    SCOPED_TRACE(save.name);
    WriteFile(Settings(), saved);
    int fd = ::open(Settings().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    WriteAll(fd, std::string_view(saved).substr(0, save.nFirst));
    if (!save.bKeptOpen) {
      ::close(fd);
      fd = -1;
    }
    const Clock::time_point begun = Clock::now();
    std::optional<testsupport::Start> program;
    program.emplace(Root(), Environment(GetParam()), Root() / "program.err", ODM_PROGRAM_PATH);
    platform::InstanceLock probe(m_runtime);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !program->Running() || probe.KnockOnRunning(); }, kStartTime));
    ASSERT_TRUE(program->Running()) << ReadFile(Root() / "program.err");
    // The editor's pause, then the rest of its save.
    std::this_thread::sleep_until(begun + save.pause);
    if (fd < 0) fd = ::open(Settings().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    WriteAll(fd, std::string_view(saved).substr(save.nFirst));
    ::close(fd);
    // A hand edit of a value of the program's while it runs.
    std::string edited = saved;
    edited.replace(edited.find("German"), 6, "French");
    WriteFile(Settings().string() + "~hand", edited);
    ASSERT_EQ(::rename((Settings().string() + "~hand").c_str(), Settings().c_str()), 0);

    program->Terminate();
    EXPECT_EQ(program->ExitCode(kStartTime), 0);
    const std::string errors = ReadFile(Root() / "program.err");
    EXPECT_EQ(errors.find("could not save"), std::string::npos) << errors;
    EXPECT_EQ(ReadFile(Settings()), edited) << "the values saved are lost";
  }
}

std::string SystemName(const ::testing::TestParamInfo<System>& info) {
  const char* const names[] = {"WithLeases", "WithoutLeases", "WithoutLeasesOrExchange"};
  return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(FileSystems, StartDuringASave,
                         ::testing::Values(System::kLocal, System::kNoLeases, System::kNoLeasesNoExchange), SystemName);

// The program held in a flush of its settings write (tests/support/
// HoldFsync.cpp): of the new file, before it takes the name; or of the
// folder, once it has taken it and the file it replaced lies beside it.
class HeldSettingsWrite : public ::testing::Test, protected ProgramFolders {
 protected:
  static constexpr const char* kBeforeTheName = ".OrvalisDeviceManager.ovmgrconf.tmp-";
  static constexpr const char* kAfterTheName = "IMG";

  // The choosing program started with its settings writes held, from the
  // close on, at the flush of what bears a name beginning with prefix; its
  // close writes: the user has removed the line of the language chosen by
  // hand, or (bNoFile) the file, which the close makes again (the file
  // system's clock read a minute ahead: removed long ago, not in the
  // middle of a save that makes it anew).
  void StartHeld(std::optional<testsupport::Start>& program, const char* prefix, std::string& chosen,
                 bool bNoFile = false) {
    std::map<std::string, std::optional<std::string>> env = Environment();
    if (bNoFile) env["ODM_FILE_CLOCK_AHEAD_MS"] = "60000";
    env["LD_PRELOAD"] = ODM_HOLD_FSYNC_PATH;
    env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    env["ODM_HOLD_FSYNC"] = prefix;
    env["ODM_HOLD_FSYNC_MARK"] = Mark().string();
    env["ODM_HOLD_FSYNC_AFTER"] = Closing().string();
    fs::remove(Closing());
    ASSERT_NO_FATAL_FAILURE(StartChoosing(program, chosen, env));
    if (bNoFile) {
      fs::remove(Settings());
    } else {
      RemoveTheChoiceByHand(chosen);
    }
    WriteFile(Closing(), "");
  }
  // The line of the language chosen removed by hand, a note of its length
  // added in its place (a file shorter than the program last knew it would
  // be waited for as a save in its middle, past the close's bound); returns
  // the file's text.
  std::string RemoveTheChoiceByHand(const std::string& chosen) {
    const std::string line = "keyManagerLanguage=" + chosen + "\r\n";
    std::string note = "# a note added by hand";
    note.resize(std::max(note.size(), line.size() - 2), '.');
    std::string text = ReadFile(Settings());
    const std::size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << text;
    if (at != std::string::npos) text.replace(at, line.size(), note + "\r\n");
    WriteFile(Settings(), text);
    return text;
  }
  // Once it exists, the flushes are held.
  fs::path Closing() const { return Root() / "closing"; }
  fs::path Mark() const { return Root() / "held"; }
};

// A write killed in its middle, then a line removed and a value changed by
// hand: the next start brings back neither; what the killed write left
// beside the file, made just now (as a write under way on another computer
// that shares the folder would be), it leaves, and a start long after
// removes it, the file as it is.
TEST_F(HeldSettingsWrite, AWriteKilledInItsMiddleBringsNothingBackAtTheNextStart) {
  for (const char* prefix : {kBeforeTheName, kAfterTheName}) {
    SCOPED_TRACE(prefix);
    WriteFile(Settings(), std::string(kServerLine) + "\r\nkeyDeviceTarget=19728\r\nkeyEnableChipWrites=1\r\n" + kNote +
                              "\r\n# the line removed by hand\r\n");
    fs::remove(Mark());
    std::optional<testsupport::Start> program;
    std::string chosen;
    ASSERT_NO_FATAL_FAILURE(StartHeld(program, prefix, chosen));
    program->Terminate();
    ASSERT_TRUE(testsupport::WaitFor([&] { return fs::exists(Mark()); }, kStartTime)) << "the write was not held";
    program->Signal(SIGKILL);
    // Held once it has taken the name (the folder's flush), the write has
    // given the file its values: the close need not wait for it, and the
    // process's end waits for it only within the close's time, so that the
    // process may have ended by itself, the write in its middle all the
    // same. Held before (the new file's flush), the close waits for it
    // within its bound only: on a loaded machine the process may have
    // ended by itself past that bound before the kill came, the write in
    // its middle as well. Either way the write is cut where it was held.
    const int nExit = program->ExitCode(kStartTime);
    EXPECT_TRUE(nExit == -1 || nExit == 0) << nExit;
    program.reset();

    std::string text = ReadFile(Settings());
    ASSERT_NE(text.find("# the line removed by hand\r\n"), std::string::npos) << text;
    text.erase(text.find("# the line removed by hand\r\n"), 28);
    text.replace(text.find("keyEnableChipWrites=1"), 21, "keyEnableChipWrites=0");
    WriteFile(Settings(), text);

    ASSERT_NO_FATAL_FAILURE(StartAndWaitForTheWindow(program));
    EXPECT_EQ(ReadFile(Settings()), text) << "the start changed the file";
    // The values it read are its own now: its close has nothing to write.
    program->Terminate();
    EXPECT_EQ(program->ExitCode(kStartTime), 0) << ReadFile(Root() / "program.err");
    EXPECT_EQ(ReadFile(Settings()), text);
    const platform::FolderHandle img = platform::OpenChosenFolder(m_img);
    FinishCutSettingsWrites(img, testsupport::kLongAgo);
    platform::RemoveLeftoverTemporaryFiles(img, testsupport::kLongAgo);
    for (const auto& entry : fs::directory_iterator(m_img)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(kBeforeTheName)) << "left by the killed write";
    }
    EXPECT_EQ(ReadFile(Settings()), text);
  }
}

// What the close says on the standard error is what happened to the file
// (the program's user has chosen a language, whose line is removed by
// hand): a close whose write the system holds in a flush (a stalled disk, a
// network file system that does not answer) ends once its wait is over and
// says that the settings were not saved, when the flush holds the write
// before it took the name (the file stays as the user left it), and says
// nothing when the write had taken the name (the file holds the program's
// value), also when it made the file (whose folder's flush comes after the
// name is taken, not inside); a close whose write fails (something else at
// the file's name) says so. The time from the close to the end of the process is measured
// by odm_settings_bench, beside busy loops; here only a far bound that
// keeps a stuck close from holding the suite up.
TEST_F(HeldSettingsWrite, WhatTheCloseSaysIsWhatHappenedToTheFile) {
  const struct {
    const char* name;
    const char* held;  // the flush held (nullptr: none)
    bool bFolderInTheWay;  // a folder put at the file's name before the close
    bool bSaved;
    bool bNoFile = false;  // the close makes the file
  } closes[] = {
      {"held before the name is taken", kBeforeTheName, false, false},
      {"held once the name is taken", kAfterTheName, false, true},
      {"a folder at the file's name", nullptr, true, false},
      {"the file made, held once the name is taken", kAfterTheName, false, true, true},
  };
  for (const auto& c : closes) {
    SCOPED_TRACE(c.name);
    WriteFile(Settings(), std::string(kServerLine) + "\r\nkeyDeviceTarget=19728\r\n" + kNote + "\r\n");
    fs::remove(Mark());
    std::optional<testsupport::Start> program;
    std::string chosen;
    if (c.held != nullptr) {
      ASSERT_NO_FATAL_FAILURE(StartHeld(program, c.held, chosen, c.bNoFile));
    } else {
      ASSERT_NO_FATAL_FAILURE(StartChoosing(program, chosen, Environment()));
      fs::remove(Settings());
      fs::create_directory(Settings());
    }
    const std::string edited = c.bFolderInTheWay ? std::string() : ReadFile(Settings());
    program->Terminate();
    EXPECT_EQ(program->ExitCode(kStartTime), 0) << ReadFile(Root() / "program.err");
    if (c.held != nullptr) {
      EXPECT_TRUE(fs::exists(Mark())) << "the write was not held";
    }
    const std::string errors = ReadFile(Root() / "program.err");
    EXPECT_EQ(errors.find("could not save its settings file") == std::string::npos, c.bSaved) << errors;
    if (c.bFolderInTheWay) {
      EXPECT_TRUE(fs::is_directory(Settings()));
      fs::remove(Settings());
    } else if (c.bNoFile) {
      EXPECT_EQ(ReadFile(Settings()), "keyManagerVersion=v1.4\r\nkeyManagerLanguage=" + chosen + "\r\n");
    } else if (c.bSaved) {
      EXPECT_EQ(ValueOf(ReadFile(Settings()), "keyManagerLanguage"), chosen) << ReadFile(Settings());
      EXPECT_EQ(ValueOf(ReadFile(Settings()), "keyDeviceTarget"), "19728") << ReadFile(Settings());
    } else {
      EXPECT_EQ(ReadFile(Settings()), edited);
    }
  }
}

// A language chosen, and the one read chosen again while the write of the
// first choice waits for the file (its last line has no end, so that the
// write waits for it to hold still; or another program has it open for
// writing, so that the write waits and is tried again later): the write
// takes the language chosen last as it writes; once the writes have ended
// the file holds the language chosen last (the first choice never went
// into it), and a kill then (no close) leaves it so.
TEST_F(HeldSettingsWrite, AValueChosenBackWhileTheWriteOfTheChoiceWaitsIsInTheFileAtAKill) {
  const struct {
    const char* name;
    std::string text;
    bool bHolder;
  } cases[] = {
      {"no end after its last line", "keyManagerLanguage=German\r\n# note", false},
      {"held open for writing", "keyManagerLanguage=German\r\n# note\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Settings(), c.text);
    const int holder = c.bHolder ? ::open(Settings().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
    std::map<std::string, std::optional<std::string>> env = Environment();
    env["ODM_CHOOSE_BACK"] = "1";
    const fs::path ended = Root() / "writes-ended";
    fs::remove(ended);
    env["ODM_WRITES_ENDED"] = ended.string();
    std::optional<testsupport::Start> program;
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForTheWindow(program, env, ODM_CHOOSING_PROGRAM_PATH));
    if (holder >= 0) ::close(holder);
    EXPECT_TRUE(testsupport::WaitFor([&] { return fs::exists(ended); }, kStartTime)) << "the writes did not end";
    const std::string atEnd = ReadFile(Settings());
    EXPECT_EQ(ValueOf(atEnd, "keyManagerLanguage"), "German") << atEnd;
    EXPECT_NE(atEnd.find("# note"), std::string::npos) << atEnd;
    program->Signal(SIGKILL);
    EXPECT_EQ(program->ExitCode(kStartTime), -1);
    program.reset();
    EXPECT_EQ(ReadFile(Settings()), atEnd);
  }
}

// A file system that stops answering while the program runs (every opening
// of the settings file held from then on: the close's write, and the file
// read back to tell whether it holds the values): the close ends within
// its bounds and the file stays as the user left it; where a value was
// chosen (whose line the user removed by hand) it says that it could not
// tell whether the settings were kept (not that they were not saved: the
// file may hold them), and where none was it says nothing.
TEST_F(HeldSettingsWrite, ACloseOnAFileSystemThatStopsAnsweringEnds) {
  for (const bool bChosen : {true, false}) {
    SCOPED_TRACE(bChosen ? "a language chosen" : "nothing chosen");
    WriteFile(Settings(), std::string(kServerLine) + "\r\nkeyDeviceTarget=19728\r\n" + kNote + "\r\n");
    fs::remove(Root() / "stalled");
    fs::remove(Mark());
    std::map<std::string, std::optional<std::string>> env = Environment();
    env["LD_PRELOAD"] = ODM_HOLD_FSYNC_PATH;
    env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    env["ODM_HOLD_OPEN"] = "OrvalisDeviceManager.ovmgrconf";
    env["ODM_HOLD_OPEN_AFTER"] = (Root() / "stalled").string();
    env["ODM_HOLD_FSYNC_MARK"] = Mark().string();
    std::optional<testsupport::Start> program;
    std::string text = ReadFile(Settings());
    if (bChosen) {
      std::string chosen;
      ASSERT_NO_FATAL_FAILURE(StartChoosing(program, chosen, env));
      text = RemoveTheChoiceByHand(chosen);
    } else {
      ASSERT_NO_FATAL_FAILURE(StartAndWaitForTheWindow(program, env));
    }
    WriteFile(Root() / "stalled", "");

    program->Terminate();
    // A fail-safe: the close's bounds add up to a few seconds.
    EXPECT_EQ(program->ExitCode(kStartTime), 0) << "the close waits on the file";
    EXPECT_TRUE(fs::exists(Mark())) << "the file's opening was not held";
    const std::string errors = ReadFile(Root() / "program.err");
    EXPECT_EQ(errors.find("could not read its settings file " + Settings().string() +
                          " back as it closed: whether it keeps the language, device model and folder chosen is "
                          "not known.") != std::string::npos,
              bChosen)
        << errors;
    EXPECT_EQ(errors.find("could not save"), std::string::npos) << errors;
    EXPECT_EQ(ReadFile(Settings()), text);
  }
}

// The data folder on a share that stops answering while the program runs
// (tests/support/HoldFsync.cpp): every step of a walk to the data folder
// and every opening of the settings file held, or the removal of the
// program's line there at its end, until the share answers again. A
// language chosen meanwhile is the window's at once (the window's thread
// neither walks the way to the file nor opens it), and written once the
// share answers; a close while the share still does not answer ends, its
// verdict said (whether the file holds the choice cannot be told), and the
// process's end does not wait for a thread the share holds.
TEST_F(HeldSettingsWrite, TheWindowTakesAChoiceAndClosesWhileTheShareDoesNotAnswer) {
  const struct {
    const char* name;
    const char* variable;
    const char* held;
    bool bAnswersBeforeTheClose;
  } cases[] = {
      {"held, the share back before the close", "ODM_HOLD_WALK", "IMG:OrvalisDeviceManager.ovmgrconf", true},
      {"held through the close", "ODM_HOLD_WALK", "IMG:OrvalisDeviceManager.ovmgrconf", false},
      {"the removal of the program's line held", "ODM_HOLD_UNLINK", "OrvalisDeviceManager.running", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string(kServerLine) + "\r\n" + kNote + "\r\n";
    WriteFile(Settings(), text);
    for (const char* name : {"stalled", "choose", "chosen"}) fs::remove(Root() / name);
    fs::remove(Mark());
    std::map<std::string, std::optional<std::string>> env = Environment();
    env["LD_PRELOAD"] = ODM_HOLD_FSYNC_PATH;
    env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    env[c.variable] = c.held;
    env["ODM_HOLD_OPEN_AFTER"] = (Root() / "stalled").string();
    env["ODM_HOLD_FSYNC_MARK"] = Mark().string();
    env["ODM_CHOOSE_WHEN"] = (Root() / "choose").string();
    env["ODM_CHOSEN"] = (Root() / "chosen").string();
    const std::string language = NextLanguage();
    std::optional<testsupport::Start> program;
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForTheWindow(program, env, ODM_CHOOSING_PROGRAM_PATH));
    const bool bFileHeld = std::string(c.variable) == "ODM_HOLD_WALK";
    WriteFile(Root() / "stalled", "");
    WriteFile(Root() / "choose", "");
    // Taken by the window while its write is held (a fail-safe bound: the
    // window answers at once).
    ASSERT_TRUE(testsupport::WaitFor([&] { return fs::exists(Root() / "chosen"); }, kStartTime))
        << "the window waited on the share";
    if (bFileHeld) {
      EXPECT_TRUE(testsupport::WaitFor([&] { return fs::exists(Mark()); }, kStartTime)) << "the write was not held";
      EXPECT_EQ(ReadFile(Settings()), text);
    }
    if (c.bAnswersBeforeTheClose) {
      fs::remove(Root() / "stalled");
      EXPECT_TRUE(testsupport::WaitFor(
          [&] { return ValueOf(ReadFile(Settings()), "keyManagerLanguage") == language; }, kStartTime))
          << ReadFile(Settings());
    }
    program->Terminate();
    // A fail-safe far above the close's bounds.
    EXPECT_EQ(program->ExitCode(kStartTime), 0) << "the end waits on the share";
    const bool bHeldAtTheClose = fs::exists(Root() / "stalled");
    fs::remove(Root() / "stalled");
    EXPECT_TRUE(fs::exists(Mark())) << "nothing was held";
    const std::string errors = ReadFile(Root() / "program.err");
    EXPECT_EQ(errors.find("could not save"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("could not read its settings file") != std::string::npos, bFileHeld && bHeldAtTheClose)
        << errors;
    if (!bFileHeld || !bHeldAtTheClose) {
      EXPECT_EQ(ValueOf(ReadFile(Settings()), "keyManagerLanguage"), language) << ReadFile(Settings());
      EXPECT_NE(ReadFile(Settings()).find(kNote), std::string::npos);
    } else {
      EXPECT_EQ(ReadFile(Settings()), text) << "written after the close";
    }
  }
}

// A later start's knock (args: its runtime folder): 0 when the running
// program answered.
ODM_ACT(KnockOnTheRunningProgram) {
  platform::InstanceLock probe(args.Path(0));
  return probe.KnockOnRunning() ? 0 : 1;
}

// The close's write in place of root's file the user may write (an access
// list names the user), its flush failing or held (tests/support/
// HoldFsync.cpp): what the close says is what it knows of the file. Its
// flush fails (a disk that cannot write) and what the file held is put
// back, the put-back's own flush held (the disk then does not answer): the
// settings were not saved, and the file holds what the user left in it.
// Its flush held past the close and failing once the close has said its
// word, or never answering: whether the file keeps the settings is not
// known, and that is said (never nothing, as of a saved file); the file
// holds what the user left in it or the settings, nothing torn.
TEST_F(HeldSettingsWrite, WhatTheCloseSaysOfAWriteInPlaceIsWhatItKnows) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  constexpr uid_t kUser = 65534;
  const struct {
    const char* name;
    bool bFailsFirst;  // the flush fails at once, and the put-back's is held
    bool bAnswers;     // the held flush fails once the close has said its word
    const char* said;
  } closes[] = {
      {"its flush fails, the put-back's flush held", true, false, "could not save its settings file"},
      {"its flush held past the close, then failing", false, true, "could not read its settings file"},
      {"its flush never answering", false, false, "could not read its settings file"},
  };
  for (const auto& c : closes) {
    SCOPED_TRACE(c.name);
    WriteFile(Settings(), std::string(kServerLine) + "\r\nkeyDeviceTarget=19728\r\n" + kNote + "\r\n");
    if (const int nError = testsupport::GiveToRootWritableBy(Settings(), kUser); nError == ENOTSUP) {
      GTEST_SKIP() << "the file system of " << Settings() << " keeps no access lists";
    } else {
      ASSERT_EQ(nError, 0);
    }
    // The program's folders are the user's.
    ASSERT_EQ(::chmod(Root().c_str(), 0711), 0);
    for (const fs::path& folder : {m_img, m_runtime, Root() / "home"}) {
      ASSERT_EQ(::chown(folder.c_str(), kUser, kUser), 0) << folder;
    }
    const fs::path mark = Root() / "home" / "held";  // where the user may make it
    const fs::path answer = Root() / "home" / "answer";
    fs::remove(mark);
    fs::remove(answer);
    fs::remove(Closing());
    std::map<std::string, std::optional<std::string>> env = Environment();
    env["LD_PRELOAD"] = ODM_HOLD_FSYNC_PATH;
    env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    env["ODM_HOLD_FSYNC"] = "OrvalisDeviceManager.ovmgrconf";
    if (c.bFailsFirst) env["ODM_FAIL_FSYNC_FIRST"] = "1";
    if (c.bAnswers) {
      env["ODM_HOLD_FSYNC_UNTIL"] = answer.string();
      env["ODM_FAIL_FSYNC_HELD"] = "1";
    }
    env["ODM_HOLD_FSYNC_MARK"] = mark.string();
    // The write of the language the user chooses as the window comes up
    // goes through; the close's is failed or held.
    env["ODM_HOLD_FSYNC_AFTER"] = Closing().string();
    const std::string chosen = NextLanguage();
    std::optional<testsupport::Start> program;
    program.emplace(Root(), env, Root() / "program.err", "/usr/bin/setpriv",
                    std::vector<std::string>{"--reuid=65534", "--regid=65534", "--clear-groups",
                                             ODM_CHOOSING_PROGRAM_PATH});
    const auto knock = [&] { return testsupport::AsUser(kUser, kUser, KnockOnTheRunningProgram, {m_runtime}) == 0; };
    ASSERT_TRUE(testsupport::WaitFor([&] { return !program->Running() || knock(); }, kStartTime));
    ASSERT_TRUE(program->Running()) << ReadFile(Root() / "program.err");
    ASSERT_TRUE(testsupport::WaitFor([&] { return ValueOf(ReadFile(Settings()), "keyManagerLanguage") == chosen; },
                                     kStartTime))
        << ReadFile(Settings());
    // The line of the language chosen removed by hand: the close writes it
    // back.
    const std::string text = RemoveTheChoiceByHand(chosen);
    WriteFile(Closing(), "");

    program->Terminate();
    if (c.bAnswers) {
      // Once the close has said its word (or the process has ended without
      // one), the flush fails.
      EXPECT_TRUE(testsupport::WaitFor(
          [&] { return ReadFile(Root() / "program.err").find("as it closed") != std::string::npos || !program->Running(); },
          kStartTime));
      WriteFile(answer, "");
    }
    EXPECT_EQ(program->ExitCode(kStartTime), 0) << ReadFile(Root() / "program.err");
    EXPECT_TRUE(fs::exists(mark)) << "the flush was not held";
    const std::string errors = ReadFile(Root() / "program.err");
    EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
    if (c.bFailsFirst) {
      EXPECT_EQ(ReadFile(Settings()), text);
    } else {
      EXPECT_EQ(errors.find("could not save"), std::string::npos) << errors;
      const std::string now = ReadFile(Settings());
      EXPECT_TRUE(now == text || (ValueOf(now, "keyManagerLanguage") == chosen && now.find(kNote) != std::string::npos))
          << now;
    }
    struct stat st {};
    ASSERT_EQ(::stat(Settings().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "not written in place";
    program.reset();
  }
}

// The library that takes leases and exchange away does: a start of this
// test's own program under it can take neither a lease nor exchange two
// files (only a lease with ODM_KEEP_EXCHANGE=1), and one without it can
// (the probe below, run in that start).
TEST(NoLeasesLibrary, TakesLeasesAndExchangeAway) {
  testsupport::TempDataFolder data;
  const auto probe = [&](const char* name, bool bPreloaded, bool bKeepExchange) {
    const fs::path folder = data.Path() / name;
    fs::create_directories(folder);
    std::map<std::string, std::optional<std::string>> env = {{"ODM_LEASE_PROBE", folder.string()}};
    if (bPreloaded) {
      env["LD_PRELOAD"] = ODM_NO_LEASES_PATH;
      env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    }
    if (bKeepExchange) env["ODM_KEEP_EXCHANGE"] = "1";
    testsupport::Start start(folder, env, folder / "probe.err", "/proc/self/exe",
                             {"--gtest_filter=NoLeasesLibrary.Probe"});
    const int nCode = start.ExitCode(kStartTime);
    EXPECT_EQ(nCode, 0) << name << ":\n" << ReadFile(folder / "probe.err");
  };
  probe("plain", false, false);
  probe("preloaded", true, false);
  probe("preloaded, exchange kept", true, true);
}

// Run by the test above only, in a start of its own: this process takes a
// lease and exchanges two files, unless the library is loaded (which lets
// the exchange through with ODM_KEEP_EXCHANGE=1); everything else goes
// through either way.
TEST(NoLeasesLibrary, Probe) {
  const char* folder = std::getenv("ODM_LEASE_PROBE");
  if (folder == nullptr) GTEST_SKIP() << "run by NoLeasesLibrary.TakesLeasesAndExchangeAway";
  const char* preload = std::getenv("LD_PRELOAD");
  const bool bPreloaded = preload != nullptr && std::string(preload).find("no_leases") != std::string::npos;
  const bool bExchange = !bPreloaded || std::getenv("ODM_KEEP_EXCHANGE") != nullptr;
  const fs::path a = fs::path(folder) / "a", b = fs::path(folder) / "b";
  WriteFile(a, "a");
  WriteFile(b, "b");
  const int fd = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const int nLease = ::fcntl(fd, F_SETLEASE, F_RDLCK);
  const int nLeaseError = errno;
  ::close(fd);
  const int nExchange = ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
  const int nExchangeError = errno;
  if (bPreloaded) {
    EXPECT_EQ(nLease, -1);
    EXPECT_EQ(nLeaseError, EINVAL);
  } else {
    EXPECT_EQ(nLease, 0);
  }
  if (bExchange) {
    EXPECT_EQ(nExchange, 0);
    EXPECT_EQ(ReadFile(a), "b");
  } else {
    EXPECT_EQ(nExchange, -1);
    EXPECT_EQ(nExchangeError, EINVAL);
    EXPECT_EQ(ReadFile(a), "a");
  }
  // Everything else goes through.
  EXPECT_GE(::fcntl(STDERR_FILENO, F_GETFD), 0);
  EXPECT_EQ(::renameat2(AT_FDCWD, b.c_str(), AT_FDCWD, (fs::path(folder) / "c").c_str(), RENAME_NOREPLACE), 0);
}

}  // namespace
