// Replacing a file the user edits meanwhile: an editor that saves in place,
// one that saves by rename and an appender come in at every step of the
// replacement, with the system's leases and without; no line of theirs is
// lost, and the replacement's own line is in the file whenever it says it
// replaced it.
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
  std::string lateText;
  for (const std::string& line : late) lateText += line + "\n";
  const std::vector<std::string> added = platform::LinesAdded(text, lateText);
  if (now && added.empty() && HasLine(text, kOwnLine)) return {platform::Replacement::Kind::kKeep, {}};
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && !line.starts_with("program=")) out += line + "\n";
  }
  for (const std::string& line : added) out += line + "\n";
  return {platform::Replacement::Kind::kWrite, out + kOwnLine + "\n"};
}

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
  for (const bool bLeases : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (bLeases ? ", with leases" : ", without leases"));
      testsupport::TempDataFolder data;
      const fs::path file = data.File("edited.conf");
      WriteFile(file, "# first\nprogram=1\n# second\n");
      Editor editor(file, c.way, c.nOpenAt, c.nWriteAt, "# the editor's");
      std::vector<ReplaceStep> steps;
      platform::ReplaceOptions options;
      options.bLeases = bLeases;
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
      // is, not put together with the file it replaced.
      EXPECT_EQ(HasLine(text, "# second"), c.way == Way::kAppend) << text;
      // An editor that has the file open for writing when the lease is
      // asked for holds the replacement up until it gives up; any other
      // writer is waited for or read again.
      const bool bHeldOpen = bLeases && c.way != Way::kRename && c.nOpenAt <= W && c.nWriteAt > c.nOpenAt;
      EXPECT_EQ(result, bHeldOpen ? ReplaceResult::kBusy : ReplaceResult::kReplaced);
      // Whoever saved after the replacement saved what it wrote.
      if (result == ReplaceResult::kReplaced) {
        EXPECT_TRUE(HasLine(text, kOwnLine)) << text;
      } else {
        EXPECT_TRUE(HasLine(text, "program=1")) << "left as it was:\n" << text;
      }
      // A save before the check is found by the check: the file read does
      // not lose its name to a file made from what it held before.
      if (c.nWriteAt <= W && !bHeldOpen) {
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
