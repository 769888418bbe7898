// Replacing a file the user edits meanwhile: an editor that saves in place,
// one that saves by rename and an appender come in at every step of the
// replacement, with the system's leases and exchange and without either (as
// on network file systems); no line of theirs is lost, and the
// replacement's own line is in the file whenever it says it replaced it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/EditedFile.h"
#include "support/TempDataFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::ReplaceResult;
using platform::ReplaceStep;
using testsupport::ReadFile;
using testsupport::WriteFile;
using namespace std::chrono_literals;

constexpr const char* kOwnLine = "program=2";

bool HasLine(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (l == line) return true;
  }
  return false;
}

// The program's content: the file's lines, the lines found written late,
// and its own line once.
platform::Replacement Make(const std::optional<std::string>& now, const std::vector<std::string>& late) {
  const std::string text = now.value_or("");
  if (now && late.empty() && HasLine(text, kOwnLine)) return {platform::Replacement::Kind::kKeep, {}};
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && !line.starts_with("program=")) out += line + "\n";
  }
  for (const std::string& line : late) out += line + "\n";
  return {platform::Replacement::Kind::kWrite, out + kOwnLine + "\n"};
}

// The file systems a replacement meets: a local one (leases, exchange),
// and those of a network or FUSE mount (neither, or an exchange alone).
struct FileSystem {
  const char* name;
  bool bLeases, bExchange;
};
constexpr FileSystem kFileSystems[] = {
    {"with leases and exchange", true, true},
    {"without leases", false, true},
    {"without leases and exchange", false, false},
};

// A read lease on the file with this inode number is being broken: a writer
// that opened it is held back.
bool LeaseBreaking(ino_t inode) {
  std::ifstream locks("/proc/locks");
  const std::string suffix = ":" + std::to_string(inode);
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    // "1: LEASE  BREAKING  UNLCK 13313 fe:00:10954126 0 EOF"
    if (f.size() >= 6 && f[1] == "LEASE" && f[2] == "BREAKING" && f[5].ends_with(suffix)) return true;
  }
  return false;
}

enum class Way { kInPlace, kRename, kAppend };

// The end of the replacement, after its last step.
constexpr int kEnd = 100;

// An editor in a thread of its own; its save removes the line "# second"
// and adds a line. In place: at openAt it reads the file and opens it for
// writing, truncated; at writeAt it writes what it read with its change and
// closes it. Appending (it only adds): it opens the file at openAt and
// writes its line at writeAt. By rename: at writeAt it reads the file,
// writes it with its change to a file of its own and renames that over the
// file. Each step is waited for until the editor is through or
// held back by the replacement's lease.
class Editor {
 public:
  Editor(fs::path file, Way way, int openAt, int writeAt, std::string line)
      : m_file(std::move(file)), m_way(way), m_nOpenAt(openAt), m_nWriteAt(writeAt), m_line(std::move(line)) {
    m_thread = std::thread([this] { Work(); });
  }
  ~Editor() { Finish(); }

  void At(int nStep) {
    if (!m_bOpenDone && m_way != Way::kRename && nStep >= m_nOpenAt) {
      m_bOpenDone = true;
      Queue([this] { Open(); });
    }
    if (!m_bWriteDone && nStep >= m_nWriteAt) {
      m_bWriteDone = true;
      Queue([this] { Write(); });
    }
    // The editor's own thread cannot say that it is held back in the
    // system: the lease is looked at meanwhile.
    std::unique_lock lock(m_mutex);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!(m_queue.empty() && !m_bBusy) && !(m_nOpening != 0 && LeaseBreaking(m_nOpening))) {
      if (std::chrono::steady_clock::now() >= end) {
        ADD_FAILURE() << "the editor is stuck at step " << nStep;
        return;
      }
      m_changed.wait_for(lock, 2ms);
    }
  }

  void Finish() {
    if (!m_thread.joinable()) return;
    At(kEnd);
    {
      std::lock_guard lock(m_mutex);
      m_bStop = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }

 private:
  void Queue(std::function<void()> action) {
    {
      std::lock_guard lock(m_mutex);
      m_queue.push_back(std::move(action));
    }
    m_changed.notify_all();
  }

  void Work() {
    for (;;) {
      std::function<void()> action;
      {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_bStop || !m_queue.empty(); });
        if (m_queue.empty()) return;
        action = std::move(m_queue.front());
        m_queue.pop_front();
        m_bBusy = true;
      }
      action();
      {
        std::lock_guard lock(m_mutex);
        m_bBusy = false;
      }
      m_changed.notify_all();
    }
  }

  void Open() {
    struct stat st {};
    ASSERT_EQ(::stat(m_file.c_str(), &st), 0);
    if (m_way == Way::kInPlace) m_read = ReadFile(m_file);
    SetOpening(st.st_ino);
    m_fd = ::open(m_file.c_str(), O_WRONLY | O_CLOEXEC | (m_way == Way::kInPlace ? O_TRUNC : O_APPEND));
    SetOpening(0);
    ASSERT_GE(m_fd, 0);
  }

  // text with the editor's change.
  std::string Edited(std::string text) const {
    if (const std::size_t at = text.find("# second\n"); at != std::string::npos) text.erase(at, 9);
    return text + m_line + "\n";
  }

  void Write() {
    if (m_way == Way::kRename) {
      const fs::path own = m_file.parent_path() / "editor.swp";
      WriteFile(own, Edited(ReadFile(m_file)));
      ASSERT_EQ(::rename(own.c_str(), m_file.c_str()), 0);
      return;
    }
    ASSERT_GE(m_fd, 0);
    const std::string text = m_way == Way::kInPlace ? Edited(m_read) : m_line + "\n";
    ASSERT_EQ(::write(m_fd, text.data(), text.size()), ssize_t(text.size()));
    ::close(m_fd);
    m_fd = -1;
  }

  void SetOpening(ino_t inode) {
    {
      std::lock_guard lock(m_mutex);
      m_nOpening = inode;
    }
    m_changed.notify_all();
  }

  const fs::path m_file;
  const Way m_way;
  const int m_nOpenAt, m_nWriteAt;
  const std::string m_line;
  bool m_bOpenDone = false, m_bWriteDone = false;  // queued (the test's thread only)
  std::string m_read;
  int m_fd = -1;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::function<void()>> m_queue;
  bool m_bBusy = false, m_bStop = false;
  ino_t m_nOpening = 0;
  std::thread m_thread;
};

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

constexpr int S(ReplaceStep step) { return static_cast<int>(step); }

TEST(EditedFile, NoLineOfAnEditorIsLostAtAnyStep) {
  constexpr int R = S(ReplaceStep::kRead), W = S(ReplaceStep::kWritten), C = S(ReplaceStep::kChecked),
                X = S(ReplaceStep::kExchanged), K = S(ReplaceStep::kCommitted);
  const struct {
    const char* name;
    Way way;
    int nOpenAt, nWriteAt;
  } cases[] = {
      {"in place at the read", Way::kInPlace, R, R},
      {"in place once the new file is written", Way::kInPlace, W, W},
      {"in place between the check and the exchange", Way::kInPlace, C, C},
      {"in place right after the exchange", Way::kInPlace, X, X},
      {"in place, truncated at the read, written after the exchange", Way::kInPlace, R, X},
      {"in place, opened before the exchange, written after it", Way::kInPlace, C, X},
      {"in place, truncated at the read, written once the name is taken", Way::kInPlace, R, K},
      {"appended at the read", Way::kAppend, R, R},
      {"appended once the new file is written", Way::kAppend, W, W},
      {"appended between the check and the exchange", Way::kAppend, C, C},
      {"appended right after the exchange", Way::kAppend, X, X},
      {"opened at the read, appended after the exchange", Way::kAppend, R, X},
      {"opened before the exchange, appended after it", Way::kAppend, C, X},
      {"opened at the read, appended once the name is taken", Way::kAppend, R, K},
      {"renamed at the read", Way::kRename, 0, R},
      {"renamed once the new file is written", Way::kRename, 0, W},
      {"renamed between the check and the exchange", Way::kRename, 0, C},
      {"renamed right after the exchange", Way::kRename, 0, X},
      {"renamed once the name is taken", Way::kRename, 0, K},
  };
  for (const FileSystem& system : kFileSystems) {
    const bool bLeases = system.bLeases;
    for (const auto& c : cases) {
      // Without an exchange, a file renamed over the name between the
      // check and the rename is replaced unread: that moment is the one no
      // check can close there, and it is as short as a system call.
      if (!system.bExchange && c.way == Way::kRename && c.nWriteAt == C) continue;
      SCOPED_TRACE(std::string(c.name) + ", " + system.name);
      // Without an exchange, what comes right after it comes once the name
      // is taken.
      const auto moment = [&](int nStep) { return !system.bExchange && nStep == X ? K : nStep; };
      const int nOpenAt = moment(c.nOpenAt), nWriteAt = moment(c.nWriteAt);
      testsupport::TempDataFolder data;
      const fs::path file = data.File("edited.conf");
      WriteFile(file, "# first\nprogram=1\n# second\n");
      Editor editor(file, c.way, nOpenAt, nWriteAt, "# the editor's");
      std::vector<ReplaceStep> steps;
      platform::ReplaceOptions options;
      options.bLeases = bLeases;
      options.bExchange = system.bExchange;
      options.onStep = [&](ReplaceStep step) {
        steps.push_back(step);
        editor.At(S(step));
      };
      const ReplaceResult result = platform::ReplaceEditedFile(file, Make, options);
      editor.Finish();
      const std::string text = ReadFile(file);
      for (const char* line : {"# first", "# the editor's"}) {
        EXPECT_TRUE(HasLine(text, line)) << line << " is lost:\n" << text;
      }
      // A line the editor removed stays removed: its save is taken as it
      // is, not put together with the file it replaced. Not where the
      // file it saved into had lost its name by then (without an
      // exchange): its lines are added to the new file.
      const bool bSavedIntoTheFileReplaced = !system.bExchange && c.way == Way::kInPlace && nWriteAt >= C;
      if (!bSavedIntoTheFileReplaced) EXPECT_EQ(HasLine(text, "# second"), c.way == Way::kAppend) << text;
      // An editor that has the file open for writing when the lease is
      // asked for holds the replacement up until it gives up; any other
      // writer is waited for or read again.
      const bool bHeldOpen = bLeases && c.way != Way::kRename && nOpenAt <= W && nWriteAt > nOpenAt;
      EXPECT_EQ(result, bHeldOpen ? ReplaceResult::kBusy : ReplaceResult::kReplaced);
      // Whoever saved after the replacement saved what it wrote.
      if (result == ReplaceResult::kReplaced) {
        EXPECT_TRUE(HasLine(text, kOwnLine)) << text;
      } else {
        EXPECT_TRUE(HasLine(text, "program=1")) << "left as it was:\n" << text;
      }
      // A save before the check is found by the check: the file read does
      // not lose its name to a file made from what it held before.
      if (nWriteAt <= W && !bHeldOpen) {
        const auto firstExchange = std::find(steps.begin(), steps.end(), ReplaceStep::kExchanged);
        const auto secondRead = std::find(std::find(steps.begin(), steps.end(), ReplaceStep::kRead) + 1, steps.end(),
                                          ReplaceStep::kRead);
        EXPECT_TRUE(secondRead != steps.end()) << "the file was not read again";
        EXPECT_TRUE(secondRead < firstExchange) << "an exchange before the file was read again";
      }
      std::set<std::string> expected{"edited.conf"};
      EXPECT_EQ(FilesIn(data.Path()), expected);
    }
  }
}

// A save in place caught in its middle: the file truncated, for some kinds
// of save a part of it written (longer than the file was: cut in a line,
// or whole lines), the rest a while later, the file open meanwhile. The
// replacement builds on the save once it has ended, on every file system:
// with a lease it waits for the writer to close the file, without one
// until the file has settled. Nothing is built on a part of the save,
// nothing of it is lost and no half line is left. A save that keeps the
// file empty longer than that wait (on a busy machine, over a network):
// without a lease the empty file is taken as the user's, and the file it
// replaced is watched as long again, so that the save written into it is
// not lost; with one, the writer holds the replacement up.
TEST(EditedFile, ASaveCaughtInItsMiddleIsWaitedFor) {
  const std::string known = "# first\nprogram=1\n";
  const std::string note = "# a note the user added, longer than the file was\n";
  const std::string server = "keyServerBase=https://mirror.example.org/\n";
  const std::string saved = known + note + server;
  const struct {
    const char* name;
    std::size_t nFirst;  // bytes written at once
    std::chrono::milliseconds rest;  // when the rest is written
    bool bLonger;  // than the replacement waits
  } saves[] = {
      {"truncated, written 40 ms later", 0, 40ms, false},
      {"written in two parts 40 ms apart, the first cut in a line", known.size() + note.size() + 22, 40ms, false},
      {"written in two parts 2 ms apart, the first of whole lines", known.size() + note.size(), 2ms, false},
      {"truncated, written 700 ms later", 0, 700ms, true},
  };
  for (const FileSystem& system : kFileSystems) {
    for (const auto& save : saves) {
      SCOPED_TRACE(std::string(save.name) + ", " + system.name);
      testsupport::TempDataFolder data;
      const fs::path file = data.File("edited.conf");
      WriteFile(file, known);
      const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, saved.data(), save.nFirst), ssize_t(save.nFirst));
      std::thread rest([&] {
        std::this_thread::sleep_for(save.rest);
        EXPECT_EQ(::write(fd, saved.data() + save.nFirst, saved.size() - save.nFirst),
                  ssize_t(saved.size() - save.nFirst));
        ::close(fd);
      });
      platform::ReplaceOptions options;
      options.known = known;
      options.bLeases = system.bLeases;
      options.bExchange = system.bExchange;
      std::vector<std::string> builtOn;
      const auto make = [&](const std::optional<std::string>& now, const std::vector<std::string>& late) {
        builtOn.push_back(now.value_or(""));
        return Make(now, late);
      };
      const ReplaceResult result = platform::ReplaceEditedFile(file, make, options);
      rest.join();
      const std::string text = ReadFile(file);
      EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"edited.conf"});
      if (save.bLonger) {
        for (const char* line : {"# first", "# a note the user added, longer than the file was",
                                 "keyServerBase=https://mirror.example.org/"}) {
          EXPECT_TRUE(HasLine(text, line)) << line << ":\n" << text;
        }
        EXPECT_EQ(result, system.bLeases ? ReplaceResult::kBusy : ReplaceResult::kReplaced);
        if (result == ReplaceResult::kReplaced) EXPECT_TRUE(HasLine(text, kOwnLine)) << text;
        continue;
      }
      EXPECT_EQ(result, ReplaceResult::kReplaced);
      EXPECT_EQ(text, "# first\n" + note + server + kOwnLine + "\n");
      EXPECT_EQ(builtOn, std::vector<std::string>{saved}) << "built on a part of the save";
    }
  }
}

// An editor that saves twice in place as the name is taken: its first save
// goes into the file read, which loses its name, its second (of the same
// text) into the new file. Its line, found late in the first, is in the
// second already: it is in the file once. (With a lease, an editor that
// has the file open holds the replacement up instead.)
TEST(EditedFile, ALineSavedIntoBothFilesIsInTheFileOnce) {
  for (const FileSystem& system : kFileSystems) {
    if (system.bLeases) continue;
    SCOPED_TRACE(system.name);
    testsupport::TempDataFolder data;
    const fs::path file = data.File("edited.conf");
    const std::string read = "# first\nprogram=1\n";
    const std::string saved = read + "# saved\n";
    WriteFile(file, read);
    int fd = -1;
    platform::ReplaceOptions options;
    options.bLeases = false;
    options.bExchange = system.bExchange;
    options.onStep = [&](ReplaceStep step) {
      if (step == ReplaceStep::kRead && fd == -1) fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
      if (step == ReplaceStep::kCommitted && fd >= 0) {
        EXPECT_EQ(::pwrite(fd, saved.data(), saved.size(), 0), ssize_t(saved.size()));
        ::close(fd);
        fd = -2;
        WriteFile(file, saved);
      }
    };
    EXPECT_EQ(platform::ReplaceEditedFile(file, Make, options), ReplaceResult::kReplaced);
    EXPECT_EQ(ReadFile(file), "# first\n# saved\n" + std::string(kOwnLine) + "\n");
  }
}

// The temporary files a killed replacement left go back into the file at
// the start: every line they hold that the file does not, at its end, but
// those the caller keeps back (its own keys) and a line a write cut short;
// a line the user repeated is kept twice. Then they are gone.
TEST(EditedFile, LinesLeftInTemporaryFilesGoBackIntoTheFile) {
  const auto restore = [](std::string_view line) { return !line.starts_with("program="); };
  const struct {
    const char* name;
    std::optional<std::string> file;  // nullopt: none
    std::vector<std::string> leftovers;
    std::string after;
    int nRestored;
  } cases[] = {
      {"the file read, with a line appended as the new file took its name",
       "# first\nprogram=2\n", {"# first\nprogram=1\n# appended\n"}, "# first\nprogram=2\n# appended\n", 1},
      {"the new file, not written whole: its lines are the file's",
       "# first\n# second\nprogram=1\n", {"# first\n# second\nprogram=2\n# fir"}, "# first\n# second\nprogram=1\n",
       0},
      {"a line repeated", "# a\n# b\n", {"# a\n# b\n# a\n"}, "# a\n# b\n# a\n", 1},
      {"a file without a last line end, two leftovers", "# a", {"# a\n# b\n", "# a\n# c\n"},
       "# a\n# b\n# c\n", 2},
      {"no file", std::nullopt, {"program=2\n# only here\n"}, "# only here\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDataFolder data;
    const fs::path file = data.File("edited.conf");
    if (c.file) WriteFile(file, *c.file);
    const char* const suffixes[] = {"a1B2c3", "b9Y8x7"};
    for (std::size_t i = 0; i < c.leftovers.size(); ++i) {
      WriteFile(data.File(std::string(".edited.conf.tmp-") + suffixes[i]), c.leftovers[i]);
    }
    // Not the file's: left alone.
    WriteFile(data.File(".other.conf.tmp-q1W2e3"), "# another file's\n");
    EXPECT_EQ(platform::RestoreFromTemporaryFiles(file, restore, 1 << 20, "\n"), c.nRestored);
    EXPECT_EQ(ReadFile(file), c.after);
    EXPECT_EQ(FilesIn(data.Path()), (std::set<std::string>{"edited.conf", ".other.conf.tmp-q1W2e3"}));
  }

  // One another user left (a file planted in a shared folder) is not read.
  if (::geteuid() == 0) {
    testsupport::TempDataFolder data;
    const fs::path file = data.File("edited.conf");
    WriteFile(file, "# first\n");
    const fs::path planted = data.File(".edited.conf.tmp-a1B2c3");
    WriteFile(planted, "# planted\n");
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    EXPECT_EQ(platform::RestoreFromTemporaryFiles(file, restore, 1 << 20, "\n"), 0);
    EXPECT_EQ(ReadFile(file), "# first\n");
  }
}

// Without a file, the new one is made; a file the user makes meanwhile is
// not replaced unread.
TEST(EditedFile, AFileMadeMeanwhileIsReadFirst) {
  testsupport::TempDataFolder data;
  const fs::path file = data.File("edited.conf");
  platform::ReplaceOptions options;
  int nRounds = 0;
  options.onStep = [&](ReplaceStep step) {
    if (step == ReplaceStep::kWritten && nRounds++ == 0) WriteFile(file, "# made by the user\n");
  };
  EXPECT_EQ(platform::ReplaceEditedFile(file, Make, options), ReplaceResult::kReplaced);
  EXPECT_EQ(ReadFile(file), std::string("# made by the user\n") + kOwnLine + "\n");
  EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"edited.conf"});

  // And with nothing in the way, made.
  fs::remove(file);
  EXPECT_EQ(platform::ReplaceEditedFile(file, Make), ReplaceResult::kReplaced);
  EXPECT_EQ(ReadFile(file), std::string(kOwnLine) + "\n");
  // Holding what it should, the file is left alone.
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  EXPECT_EQ(platform::ReplaceEditedFile(file, Make), ReplaceResult::kKept);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

// A program that keeps the file open for writing (`cat >> file` while the
// user types): the replacement waits for it a bounded while, then leaves
// the file to it; once it is closed, the replacement goes through.
TEST(EditedFile, AWriterThatKeepsTheFileOpenIsNotCutOff) {
  testsupport::TempDataFolder data;
  const fs::path file = data.File("edited.conf");
  WriteFile(file, "# first\n");
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  platform::ReplaceOptions options;
  const auto start = std::chrono::steady_clock::now();
  const ReplaceResult result = platform::ReplaceEditedFile(file, Make, options);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  ASSERT_EQ(::write(fd, "# typed\n", 8), 8);
  ::close(fd);
  EXPECT_EQ(result, ReplaceResult::kBusy);
  EXPECT_EQ(ReadFile(file), "# first\n# typed\n");
  EXPECT_EQ(platform::ReplaceEditedFile(file, Make, options), ReplaceResult::kReplaced);
  EXPECT_EQ(ReadFile(file), std::string("# first\n# typed\n") + kOwnLine + "\n");
}

// Lines found in the file read after the name was taken, when every later
// round meets a change: they are not lost with the rounds, but added at the
// end of the file.
TEST(EditedFile, LinesFoundLateAreKeptWhenTheReplacementGivesUp) {
  testsupport::TempDataFolder data;
  const fs::path file = data.File("edited.conf");
  WriteFile(file, "# first\nprogram=1");
  int fd = -1;
  bool bLate = false;
  int nEdits = 0;
  platform::ReplaceOptions options;
  options.bLeases = false;
  options.lineEnd = "\r\n";
  options.onStep = [&](ReplaceStep step) {
    if (step == ReplaceStep::kRead && fd < 0 && !bLate) fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (step == ReplaceStep::kCommitted && fd >= 0) {
      EXPECT_EQ(::write(fd, "\n# late\n", 8), 8);
      ::close(fd);
      fd = -1;
      bLate = true;
    }
    // Every exchange after that is met by an edit in place.
    if (step == ReplaceStep::kChecked && bLate) {
      const std::string text = ReadFile(file) + "# edit " + std::to_string(++nEdits) + "\n";
      std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
  };
  EXPECT_EQ(platform::ReplaceEditedFile(file, Make, options), ReplaceResult::kBusy);
  const std::string text = ReadFile(file);
  EXPECT_GT(nEdits, 0);
  for (int i = 1; i <= nEdits; ++i) EXPECT_TRUE(HasLine(text, "# edit " + std::to_string(i))) << text;
  EXPECT_TRUE(text.ends_with("# late\r\n")) << text;
  EXPECT_TRUE(HasLine(text, "# first")) << text;
}

// A file its user may write but not read (write-only, or another user's
// after a start through sudo): replaced, it would lose its lines; it is
// refused at once, before anything is written beside it.
TEST(EditedFile, AFileThatCannotBeReadIsRefused) {
  testsupport::TempDataFolder data;
  const fs::path file = data.File("edited.conf");
  WriteFile(file, "# the user's\n");
  ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
  if (::geteuid() == 0) {
    ASSERT_TRUE(data.GiveToUser(65534, 65534));
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  }
  const int nResult =
      testsupport::AsUser(65534, 65534, [&] { return static_cast<int>(platform::ReplaceEditedFile(file, Make)); });
  EXPECT_EQ(nResult, static_cast<int>(ReplaceResult::kRefused));
  ::chmod(file.c_str(), 0600);
  EXPECT_EQ(ReadFile(file), "# the user's\n");
  EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"edited.conf"});
}

TEST(EditedFile, LinkTargets) {
  testsupport::TempDataFolder data;
  const fs::path d = data.Path();
  fs::create_directories(d / "dotfiles" / "sub");
  WriteFile(d / "dotfiles" / "sub" / "real.conf", "");
  fs::create_symlink("dotfiles/sub/real.conf", d / "relative");
  fs::create_symlink(d / "relative", d / "chain");
  fs::create_symlink("sub/missing.conf", d / "dotfiles" / "dangling");
  fs::create_symlink("loop", d / "loop");
  const struct {
    fs::path link, target;
  } cases[] = {
      {d / "dotfiles" / "sub" / "real.conf", d / "dotfiles" / "sub" / "real.conf"},
      {d / "relative", d / "dotfiles/sub/real.conf"},
      {d / "chain", d / "dotfiles/sub/real.conf"},
      {d / "dotfiles" / "dangling", d / "dotfiles" / "sub/missing.conf"},
      {d / "nothing", d / "nothing"},
      {d / "loop", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::LinkTarget(c.link), c.target) << c.link;
}

TEST(EditedFile, LinesAdded) {
  const struct {
    std::string before, after;
    std::vector<std::string> added;
  } cases[] = {
      {"a\nb\n", "a\nb\nc\n", {"c"}},
      {"a\r\nb\r\n", "a\nb", {}},                     // line ends do not make lines
      {"a\nb\n", "b\r\r\na\rc", {"c"}},                // nor does their order
      {"a\n", "a\na\n", {"a"}},                        // a line given twice is added once more
      {"a\nb\nc\n", "c\n", {}},                        // removed lines are no added ones
      {"", "x\n\ny\n", {"x", "y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::LinesAdded(c.before, c.after), c.added) << c.after;
}

}  // namespace
