// Replacing a file the user edits meanwhile: an editor that saves in place,
// one that saves by rename and an appender come in at every step of the
// replacement, with the system's leases and exchange and without either (as
// on network file systems); no line of theirs is lost but in the moments
// no check can close where there is no lease (a writer that opened the file
// before its name was taken and writes into it after), and the
// replacement's own line is in the file whenever it says it replaced it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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
#include "platform/OwnWay.h"
#include "support/Acts.h"
#include "support/TempDataFolder.h"

namespace {

// Set: a file without a name (O_TMPFILE) cannot be made, as on network and
// FUSE file systems.
std::atomic<bool> g_bNoUnnamedFiles{false};
// Set: an exchange of two names is refused (EINVAL), as on a file system
// that has none, whatever the replacement asks for.
std::atomic<bool> g_bNoExchange{false};

}  // namespace

// Takes the place of the C library's in this test's program.
extern "C" int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                         unsigned int flags) noexcept {
  if ((flags & RENAME_EXCHANGE) != 0 && g_bNoExchange) {
    errno = EINVAL;
    return -1;
  }
  return int(::syscall(SYS_renameat2, olddirfd, oldpath, newdirfd, newpath, flags));
}

// Takes the place of the C library's in this test's program.
extern "C" int openat(int dirfd, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = mode_t(va_arg(args, int));
    va_end(args);
  }
  if ((flags & O_TMPFILE) == O_TMPFILE && g_bNoUnnamedFiles) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return int(::syscall(SYS_openat, dirfd, path, flags, mode));
}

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

// The program's content: the file's lines and its own line once.
platform::Replacement Make(const std::optional<std::string>& now) {
  const std::string text = now.value_or("");
  if (now && HasLine(text, kOwnLine)) return {platform::Replacement::Kind::kKeep, {}};
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && !line.starts_with("program=")) out += line + "\n";
  }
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

enum class Way { kInPlace, kSameSize, kRename, kAppend };

// The end of the replacement, after its last step.
constexpr int kEnd = 100;

// An editor in a thread of its own; its save removes the line "# second"
// and adds a line (or, kSameSize, puts its line of the same length in the
// place of "# second": the file keeps its size). In place: at openAt it
// reads the file and opens it for writing, truncated; at writeAt it writes
// what it read with its change and closes it. Appending (it only adds): it opens the file at openAt and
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
    const bool bInPlace = m_way == Way::kInPlace || m_way == Way::kSameSize;
    if (bInPlace) m_read = ReadFile(m_file);
    SetOpening(st.st_ino);
    m_fd = ::open(m_file.c_str(), O_WRONLY | O_CLOEXEC | (bInPlace ? O_TRUNC : O_APPEND));
    SetOpening(0);
    ASSERT_GE(m_fd, 0);
  }

  // text with the editor's change.
  std::string Edited(std::string text) const {
    const std::size_t at = text.find("# second\n");
    if (m_way == Way::kSameSize) {
      EXPECT_EQ(m_line.size(), 8u);
      if (at != std::string::npos) text.replace(at, 8, m_line);
      return text;
    }
    if (at != std::string::npos) text.erase(at, 9);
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
    const std::string text = m_way == Way::kAppend ? m_line + "\n" : Edited(m_read);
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
    const char* line = "# the editor's";
  } cases[] = {
      // An edit that keeps the file's size (a value changed) is seen by
      // what the file holds, not by its size.
      {"in place, the same size, at the read", Way::kSameSize, R, R, "# SECOND"},
      {"in place, the same size, once the new file is written", Way::kSameSize, W, W, "# SECOND"},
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
      Editor editor(file, c.way, nOpenAt, nWriteAt, c.line);
      std::vector<ReplaceStep> steps;
      platform::ReplaceOptions options;
      options.bLeases = bLeases;
      options.bExchange = system.bExchange;
      // An editor that truncates the file and writes it at a later step
      // leaves it half saved until the replacement goes on, which it does
      // once the file has held still: how long is not what is held here.
      options.halfSavedQuiet = 100ms;
      options.onStep = [&](ReplaceStep step) {
        steps.push_back(step);
        editor.At(S(step));
      };
      const ReplaceResult result = platform::ReplaceEditedFile(file, Make, options);
      editor.Finish();
      const std::string text = ReadFile(file);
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
      std::set<std::string> expected{"edited.conf"};
      EXPECT_EQ(FilesIn(data.Path()), expected);
      // Without a lease, a writer that opened the file by the check and
      // writes into it after it writes into the file that loses the name:
      // the moments no check closes there.
      if (!bLeases && c.way != Way::kRename && nOpenAt <= C && nWriteAt >= C) continue;
      for (const char* line : {"# first", c.line}) {
        EXPECT_TRUE(HasLine(text, line)) << line << " is lost:\n" << text;
      }
      // A line the editor removed stays removed: its save is taken as it
      // is, not put together with the file it replaced.
      EXPECT_EQ(HasLine(text, "# second"), c.way == Way::kAppend) << text;
      // A save before the check is found by the check: the file read does
      // not lose its name to a file made from what it held before.
      if (nWriteAt <= W && !bHeldOpen) {
        const auto firstExchange = std::find(steps.begin(), steps.end(), ReplaceStep::kExchanged);
        const auto secondRead = std::find(std::find(steps.begin(), steps.end(), ReplaceStep::kRead) + 1, steps.end(),
                                          ReplaceStep::kRead);
        EXPECT_TRUE(secondRead != steps.end()) << "the file was not read again";
        EXPECT_TRUE(secondRead < firstExchange) << "an exchange before the file was read again";
      }
    }
  }
}

// A save in place caught in its middle: the file truncated, for some kinds
// of save a part of it written (longer than the file was: cut in a line,
// or whole lines), the rest later, the file open meanwhile or, for a save
// that truncates the file in one opening and writes it in another, closed
// meanwhile. The replacement builds on the save once it has ended, on
// every file system: with a lease it waits for the writer to close the
// file, and for a file that looks half saved (empty, its last line without
// an end) to hold still, which a lease does not show; without one until
// the file has settled. This holds whatever the program last read of the
// file: also when it read it emptied by an earlier save, as the file is
// again now. Nothing is built on a part of the save, nothing of it is lost
// and no half line is left. The rest of each save comes while the
// replacement waits: written by the test when the replacement says it
// waits, however slow the machine.
//
// A save that pauses longer than the replacement waits (here made short):
// one that keeps the file open and empty holds the replacement up where
// there is a lease (without one, the empty file is taken as the user's,
// and the save goes into the file replaced: a moment no check can close
// there); one that closes the file in the middle of a line is taken with
// that half line, which ends there, and the rest of the line comes after
// the file's lines.
TEST(EditedFile, ASaveCaughtInItsMiddleIsWaitedFor) {
  const std::string known = "# first\nprogram=1\n";
  const std::string note = "# a note the user added, longer than the file was\n";
  const std::string server = "keyServerBase=https://mirror.example.org/\n";
  const std::string saved = known + note + server;
  const std::size_t nInLine = known.size() + note.size() + 22;
  const struct {
    const char* name;
    std::string read;    // what the program last read of the file
    std::size_t nFirst;  // bytes written at once
    bool bReopened;      // the file closed after the first part, opened again for the rest
    bool bLonger;        // the rest comes only once the replacement has ended
    bool bLate = false;  // the rest comes two seconds after the replacement begins to wait
    // With bLate: what comes then is the file up to this byte, cut in a
    // line, and the rest only at the replacement's next wait (0: the rest).
    std::size_t nLatePart = 0;
  } saves[] = {
      {"truncated, written later", known, 0, false, false},
      {"written in two parts, the first cut in a line", known, nInLine, false, false},
      {"written in two parts, the first of whole lines", known, known.size() + note.size(), false, false},
      {"truncated and closed, written later", known, 0, true, false},
      {"truncated, as the program read it, written later", "", 0, false, false},
      {"truncated and closed, as the program read it, written later", "", 0, true, false},
      {"cut in a line and closed, as the program read it, written later", saved.substr(0, nInLine), nInLine, true,
       false},
      {"truncated, written after the replacement", known, 0, false, true},
      {"cut in a line and closed, written after the replacement", known, nInLine, true, true},
      // Later than a file that changed is waited for (a second and a half):
      // the file, whole at last, is still taken in the same replacement.
      {"truncated and closed, written two seconds later", known, 0, true, false, true},
      // A part of the save that looks half saved again comes when less than
      // a half-saved file's wait is left: what is left is still waited
      // through, and the rest, when it comes, is taken.
      {"truncated and closed, cut in a line two seconds later, the rest at the next wait", known, 0, true, false,
       true, nInLine},
  };
  for (const FileSystem& system : kFileSystems) {
    for (const auto& save : saves) {
      // The save that keeps the file open longer: no lease, no way to see it.
      if (save.bLonger && !save.bReopened && !system.bLeases) continue;
      SCOPED_TRACE(std::string(save.name) + ", " + system.name);
      testsupport::TempDataFolder data;
      const fs::path file = data.File("edited.conf");
      WriteFile(file, known);
      int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, saved.data(), save.nFirst), ssize_t(save.nFirst));
      if (save.bReopened) {
        ::close(fd);
        fd = -1;
      }
      std::atomic<bool> bRestWritten{false};
      std::atomic<bool> bLatePartWritten{false};
      std::thread late;
      // Appends saved from byte from up to byte to (through fd while the
      // save keeps the file open).
      const auto append = [&](std::size_t from, std::size_t to) {
        const int out = fd >= 0 ? fd : ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        EXPECT_EQ(::write(out, saved.data() + from, to - from), ssize_t(to - from));
        ::close(out);
      };
      const auto writeRest = [&] {
        bRestWritten = true;
        append(bLatePartWritten ? save.nLatePart : save.nFirst, saved.size());
      };
      platform::ReplaceOptions options;
      options.known = save.read;
      options.bLeases = system.bLeases;
      options.bExchange = system.bExchange;
      options.onStep = [&](ReplaceStep step) {
        if (step != ReplaceStep::kWaiting || save.bLonger || bRestWritten) return;
        // The wait that follows the late part.
        if (bLatePartWritten) return writeRest();
        if (late.joinable()) return;
        if (save.bLate) {
          late = std::thread([&] {
            std::this_thread::sleep_for(2s);
            if (save.nLatePart == 0) return writeRest();
            bLatePartWritten = true;
            append(save.nFirst, save.nLatePart);
          });
        } else {
          writeRest();
        }
      };
      if (save.bLonger) options.halfSavedQuiet = 200ms;
      // Without a lease a file of whole lines is waited for only while it
      // changed moments ago: the first part is made to look just written
      // however long this machine takes to get from it to the look (the
      // file system's clock read behind its change time).
      if (!system.bLeases) options.fileClockAhead = -1h;
      std::vector<std::string> builtOn;
      const auto make = [&](const std::optional<std::string>& now) {
        builtOn.push_back(now.value_or(""));
        return Make(now);
      };
      const ReplaceResult result = platform::ReplaceEditedFile(file, make, options);
      if (late.joinable()) late.join();
      const bool bWaited = bRestWritten;
      if (!bRestWritten) writeRest();
      const std::string text = ReadFile(file);
      EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"edited.conf"});
      if (save.bLonger && !save.bReopened) {
        EXPECT_EQ(result, ReplaceResult::kBusy);
        EXPECT_EQ(text, saved);
        continue;
      }
      EXPECT_EQ(result, ReplaceResult::kReplaced);
      // What was written was built on what the file held last.
      ASSERT_FALSE(builtOn.empty());
      if (save.bLonger) {
        EXPECT_EQ(builtOn.back(), saved.substr(0, nInLine));
        EXPECT_EQ(text, "# first\n" + note + server.substr(0, 22) + "\n" + kOwnLine + "\n" + server.substr(22));
        continue;
      }
      EXPECT_TRUE(bWaited) << "taken without a wait";
      EXPECT_EQ(text, "# first\n" + note + server + kOwnLine + "\n");
      EXPECT_EQ(builtOn.back(), saved) << "built on a part of the save";
    }
  }
}

// A save in place caught in its middle (the file emptied) whose next part,
// still cut in a line, comes two seconds into the wait, and its rest only
// after the replacement: less than a half-saved file's quiet time (five
// seconds) is left before the replacement's deadline when that part comes,
// so that the file cannot hold still for it; it is watched up to the
// deadline and left as the save left it, never taken as settled before its
// quiet time and replaced over the cut text.
TEST(EditedFile, AHalfSavedFileIsNotTakenBeforeItHasHeldStillForItsQuietTime) {
  const std::string known = "# first\nprogram=1\n";
  const std::string saved = known + "# a note the user added, longer than the file was\n";
  const std::size_t nInLine = known.size() + 12;
  testsupport::TempDataFolder data;
  const fs::path file = data.File("edited.conf");
  WriteFile(file, "");
  platform::ReplaceOptions options;
  options.known = known;
  std::thread editor;
  options.onStep = [&](ReplaceStep step) {
    if (step != ReplaceStep::kWaiting || editor.joinable()) return;
    editor = std::thread([&] {
      std::this_thread::sleep_for(2s);
      WriteFile(file, saved.substr(0, nInLine));
    });
  };
  const ReplaceResult result = platform::ReplaceEditedFile(file, Make, options);
  if (editor.joinable()) editor.join();
  EXPECT_EQ(result, ReplaceResult::kBusy);
  EXPECT_EQ(ReadFile(file), saved.substr(0, nInLine));
  EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"edited.conf"});
}

// An editor that saves by making a new file at the name (the old one kept
// under another name, as some editors keep a backup) and writing it there,
// caught in the middle of its save by a replacement that has read the old
// file: the new file, cut in a line, is waited for as any file that looks
// half saved, and the replacement builds on the whole save. (A file an
// editor renames over the name is whole, and taken at once: above.)
TEST(EditedFile, ANewFileMadeAtTheNameIsWaitedForUntilWhole) {
  const std::string saved = "# first\nprogram=1\nkeyServerBase=https://mirror.example.org/\n";
  const std::size_t nInLine = saved.size() - 10;
  for (const FileSystem& system : kFileSystems) {
    SCOPED_TRACE(system.name);
    testsupport::TempDataFolder data;
    const fs::path file = data.File("edited.conf");
    WriteFile(file, "# first\nprogram=1\n");
    bool bMade = false, bWaited = false;
    platform::ReplaceOptions options;
    options.known = ReadFile(file);
    options.bLeases = system.bLeases;
    options.bExchange = system.bExchange;
    options.onStep = [&](ReplaceStep step) {
      if (step == ReplaceStep::kWritten && !bMade) {
        bMade = true;
        ASSERT_EQ(::rename(file.c_str(), (file.string() + "~").c_str()), 0);
        WriteFile(file, saved.substr(0, nInLine));
      } else if (step == ReplaceStep::kWaiting && bMade && !bWaited) {
        bWaited = true;
        WriteFile(file, saved);
      }
    };
    std::vector<std::string> builtOn;
    const auto make = [&](const std::optional<std::string>& now) {
      builtOn.push_back(now.value_or(""));
      return Make(now);
    };
    EXPECT_EQ(platform::ReplaceEditedFile(file, make, options), ReplaceResult::kReplaced);
    EXPECT_TRUE(bWaited) << "the new file was taken in the middle of its save";
    EXPECT_EQ(builtOn.back(), saved);
    EXPECT_EQ(ReadFile(file), Make(saved).content);
  }
}

// A file that is to stay as it is costs the replacement no wait, whatever
// its form: empty, its last line without an end, shorter than it was last
// read, or changed since with no lease to tell that its writer is done
// (leaving it loses nothing of a save in its middle). The same file to be
// replaced is waited for, as above; not for the zero bytes a write in
// place cut short leaves after its last line, which no save writes.
TEST(EditedFile, AFileToBeKeptIsNotWaitedFor) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string now;
    std::string known;  // what was last read of it
    bool bHalfSaved;
    bool bChanged = false;
  } files[] = {
      {"empty, as last read", "", "", true},
      {"its last line without an end, as last read", "# first\nprogram=2", "# first\nprogram=2", true},
      {"shorter than last read", "program=2\n", "# first\nprogram=2\n", true},
      {"changed since it was last read", "program=2\n# added\n", "program=2\n", false, true},
      {"zero bytes after its last line, as last read", "program=2\n\0\0"s, "program=2\n\0\0"s, false},
      {"zero bytes after a line cut short, as last read", "program=2\n# ha\0\0"s, "program=2\n# ha\0\0"s, true},
  };
  for (const FileSystem& system : kFileSystems) {
    for (const auto& f : files) {
      for (const bool bKeep : {true, false}) {
        SCOPED_TRACE(std::string(f.name) + (bKeep ? ", kept, " : ", replaced, ") + system.name);
        testsupport::TempDataFolder data;
        const fs::path file = data.File("edited.conf");
        WriteFile(file, f.now);
        std::vector<ReplaceStep> steps;
        std::optional<std::string> held = "untouched";
        platform::ReplaceOptions options;
        options.known = f.known;
        options.bLeases = system.bLeases;
        options.bExchange = system.bExchange;
        options.pHeld = &held;
        options.halfSavedQuiet = 200ms;
        // The file looks just written however long this machine takes to
        // get from the write to the look (the file system's clock read
        // behind its change time): whether it is waited for is what tells.
        options.fileClockAhead = -1h;
        options.onStep = [&](ReplaceStep step) { steps.push_back(step); };
        const auto make = [&](const std::optional<std::string>&) {
          return bKeep ? platform::Replacement{platform::Replacement::Kind::kKeep, {}}
                       : platform::Replacement{platform::Replacement::Kind::kWrite, "written\n"};
        };
        const ReplaceResult result = platform::ReplaceEditedFile(file, make, options);
        const bool bWaited = std::count(steps.begin(), steps.end(), ReplaceStep::kWaiting) != 0;
        if (bKeep) {
          EXPECT_EQ(result, ReplaceResult::kKept);
          EXPECT_FALSE(bWaited) << "waited on a file it leaves as it is";
          EXPECT_EQ(held, f.now);
          EXPECT_EQ(ReadFile(file), f.now);
        } else {
          EXPECT_EQ(result, ReplaceResult::kReplaced);
          EXPECT_EQ(bWaited, f.bHalfSaved || (f.bChanged && !system.bLeases));
          EXPECT_EQ(ReadFile(file), "written\n");
        }
      }
    }
  }
}

// A file that looks caught in a save (emptied, shorter than last known,
// its last line without an end) or that changed since it was last known
// (with no lease to tell that its writer is done) is waited for only while
// it may still be changing: until it has stood still for the wait's span
// (for a changed file a moment, which a busy machine may let pass before
// the replacement looks) since its own last change, by its times on the
// file system's clock, not since the replacement first looked at it. One that has stood still that
// long already is taken at once, whatever its form (a minute ago here: the
// file system's clock read ahead, as a change time cannot be set back); so
// is one that holds what the caller itself last wrote into it. Its change
// time tells, not its modification time, which anyone who may write it can
// set back or ahead (touch -d, cp -p): a file still for a minute whose
// modification time is ahead is taken at once. One whose change time is
// ahead of the clock (set back since) is waited for as one changed just
// now, and taken once it has held still that long.
TEST(EditedFile, AFileIsWaitedForOnlyWhileItMayStillChange) {
  const struct {
    const char* name;
    std::string now;
    std::string known;  // what the caller last read or wrote of it
    bool bKnownIsOwn;   // ... wrote
    bool bHalfSaved;    // (else waited for a moment only)
  } forms[] = {
      {"empty", "", "program=1\n# first\n", false, true},
      {"shorter than last known", "program=1\n", "program=1\n# first\n", false, true},
      {"its last line without an end", "program=1\n# first, edit", "program=1\n# first\n", false, true},
      {"changed since it was last known", "program=1\n# first!\n", "program=1\n# first\n", false, false},
      {"its last line without an end, as the caller read it", "program=1\n# first", "program=1\n# first", false,
       true},
      {"its last line without an end, as the caller wrote it", "program=1\n# first", "program=1\n# first", true,
       true},
  };
  enum class Age { kJustNow, kMinuteAgo, kChangeAhead };
  const struct {
    const char* name;
    Age age;
    std::chrono::seconds modified{0};  // the modification time set this far from now (touch -d, cp -p)
  } ages[] = {
      {"changed just now", Age::kJustNow},
      {"changed a minute ago", Age::kMinuteAgo},
      {"changed just now, its modification time set an hour back", Age::kJustNow, -3600s},
      {"changed a minute ago, its modification time set an hour ahead", Age::kMinuteAgo, 3600s},
      {"changed a minute ago, its modification time set a day ahead", Age::kMinuteAgo, 86400s},
      // The clock set back since: whether it holds still while it is
      // looked at tells, within the wait's span.
      {"its change time an hour ahead of the clock", Age::kChangeAhead},
  };
  struct Case {
    std::string name;
    std::optional<bool> bWaits;  // (nullopt: either)
    std::unique_ptr<testsupport::TempDataFolder> data;
    ReplaceResult result = ReplaceResult::kBusy;
    std::string text, expected;
    bool bWaited = false;
  };
  std::vector<Case> cases;
  std::vector<std::thread> threads;
  // Each in a folder and a thread of its own, all at once: the waits (of a
  // span far above how long a busy machine takes to look) overlap.
  for (const FileSystem& system : kFileSystems) {
    for (const auto& form : forms) {
      for (const auto& age : ages) {
        const bool bMayBeASave = !form.bKnownIsOwn && (form.bHalfSaved || !system.bLeases);
        std::optional<bool> bWaits = bMayBeASave && age.age != Age::kMinuteAgo;
        if (*bWaits && !form.bHalfSaved) bWaits.reset();
        cases.push_back({std::string(form.name) + ", " + age.name + ", " + system.name, bWaits,
                         std::make_unique<testsupport::TempDataFolder>()});
      }
    }
  }
  std::size_t i = 0;
  for (const FileSystem& system : kFileSystems) {
    for (const auto& form : forms) {
      for (const auto& age : ages) {
        Case& c = cases[i++];
        const fs::path file = c.data->File("edited.conf");
        WriteFile(file, form.now);
        if (age.modified != 0s) {
          struct timespec times[2] {};
          ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &times[0]), 0);
          times[0].tv_sec += age.modified.count();
          times[1] = times[0];
          ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
        c.expected = Make(form.now).content;
        platform::ReplaceOptions options;
        options.known = form.known;
        options.bKnownIsOwn = form.bKnownIsOwn;
        options.bLeases = system.bLeases;
        options.bExchange = system.bExchange;
        options.halfSavedQuiet = 2s;
        if (age.age == Age::kMinuteAgo) options.fileClockAhead = 60s;
        if (age.age == Age::kChangeAhead) options.fileClockAhead = -3600s;
        threads.emplace_back([&c, file, options]() mutable {
          options.onStep = [&c](ReplaceStep step) { c.bWaited = c.bWaited || step == ReplaceStep::kWaiting; };
          c.result = platform::ReplaceEditedFile(file, Make, options);
          c.text = ReadFile(file);
        });
      }
    }
  }
  for (std::thread& thread : threads) thread.join();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, ReplaceResult::kReplaced);
    EXPECT_EQ(c.text, c.expected) << "not built on the file as it stands";
    if (c.bWaits) {
      EXPECT_EQ(c.bWaited, *c.bWaits);
    }
    EXPECT_EQ(FilesIn(c.data->Path()), std::set<std::string>{"edited.conf"});
  }
}

// On a file system that makes no file without a name (network and FUSE
// file systems), the clock its times are stamped with is read off a file
// made under a temporary name and removed at once: a file changed just now
// that looks half saved is waited for, one changed a minute ago (the clock
// read ahead) is not, and a file gone a minute ago is made at once; nothing
// is left beside the file.
TEST(EditedFile, TheFileSystemsClockIsReadWhereNoFileWithoutANameCanBeMade) {
  g_bNoUnnamedFiles = true;
  const struct {
    const char* name;
    bool bMissing;
    std::chrono::milliseconds ahead;
    bool bWaited;
  } cases[] = {
      {"shorter than known, changed just now", false, 0ms, true},
      {"shorter than known, changed a minute ago", false, 60s, false},
      {"gone a minute ago", true, 60s, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDataFolder data;
    const fs::path file = data.File("edited.conf");
    WriteFile(file, "# first\n");
    if (c.bMissing) fs::remove(file);
    std::vector<ReplaceStep> steps;
    platform::ReplaceOptions options;
    options.known = "# first\n# second\n";
    options.fileClockAhead = c.ahead;
    // Far above how long a busy machine takes to look.
    options.halfSavedQuiet = 2s;
    options.onStep = [&](ReplaceStep step) { steps.push_back(step); };
    EXPECT_EQ(platform::ReplaceEditedFile(file, Make, options), ReplaceResult::kReplaced);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), ReplaceStep::kWaiting) != 0, c.bWaited);
    EXPECT_EQ(ReadFile(file), c.bMissing ? std::string(kOwnLine) + "\n" : Make("# first\n").content);
    EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"edited.conf"});
  }
  g_bNoUnnamedFiles = false;
}

// A save that removes the file and makes it anew (GNU install, cp
// --remove-destination, a checkout: unlink, then open with O_CREAT and
// O_EXCL), caught in its middle at each step of a replacement of the file
// the caller read: the replacement never makes the file from nothing in
// that gap, where the save would find the name taken and fail with its
// lines, but waits for the file to come back and builds on it, on every
// file system (without an exchange, a removal right between the check and
// the rename is the moment no check closes). A file the caller never read
// is made at once, and so is one gone long ago (its folder last changed a
// minute ago: the file system's clock read ahead) or one that stays
// missing for the wait's span.
TEST(EditedFile, AFileRemovedAndMadeAnewIsWaitedFor) {
  constexpr int R = S(ReplaceStep::kRead), W = S(ReplaceStep::kWritten), C = S(ReplaceStep::kChecked);
  const std::string before = "# first\nprogram=1\n";
  const std::string saved = "# first\nprogram=1\n# the save's\n";
  const struct {
    const char* name;
    int nRemovedAt;
  } moments[] = {
      {"removed once read", R},
      {"removed once the new file is written", W},
      {"removed between the check and the name taken", C},
  };
  for (const FileSystem& system : kFileSystems) {
    for (const auto& moment : moments) {
      if (!system.bExchange && moment.nRemovedAt == C) continue;
      SCOPED_TRACE(std::string(moment.name) + ", " + system.name);
      testsupport::TempDataFolder data;
      const fs::path file = data.File("edited.conf");
      WriteFile(file, before);
      bool bRemoved = false, bMade = false;
      int nMade = -1;
      platform::ReplaceOptions options;
      options.known = before;
      options.bLeases = system.bLeases;
      options.bExchange = system.bExchange;
      options.onStep = [&](ReplaceStep step) {
        if (!bRemoved && S(step) == moment.nRemovedAt) {
          bRemoved = true;
          ASSERT_EQ(::unlink(file.c_str()), 0);
        } else if (bRemoved && !bMade && step == ReplaceStep::kWaiting) {
          bMade = true;
          nMade = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
          ASSERT_GE(nMade, 0) << "the save found the name taken";
          ASSERT_EQ(::write(nMade, saved.data(), saved.size()), ssize_t(saved.size()));
          ::close(nMade);
        }
      };
      EXPECT_EQ(platform::ReplaceEditedFile(file, Make, options), ReplaceResult::kReplaced);
      EXPECT_TRUE(bMade) << "not waited for";
      EXPECT_EQ(ReadFile(file), Make(saved).content);
      EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"edited.conf"});
    }
  }
  const struct {
    const char* name;
    std::optional<std::string> known;
    std::chrono::milliseconds ahead;
    bool bWaited;
  } gone[] = {
      {"never read", std::nullopt, 0ms, false},
      {"read, gone a minute ago", before, 60s, false},
      {"read, gone just now and staying so", before, 0ms, true},
  };
  for (const auto& g : gone) {
    SCOPED_TRACE(g.name);
    testsupport::TempDataFolder data;
    const fs::path file = data.File("edited.conf");
    WriteFile(file, before);
    fs::remove(file);
    std::vector<ReplaceStep> steps;
    platform::ReplaceOptions options;
    options.known = g.known;
    options.fileClockAhead = g.ahead;
    // Far above how long a busy machine takes to look.
    options.halfSavedQuiet = 2s;
    options.onStep = [&](ReplaceStep step) { steps.push_back(step); };
    EXPECT_EQ(platform::ReplaceEditedFile(file, Make, options), ReplaceResult::kReplaced);
    EXPECT_EQ(ReadFile(file), std::string(kOwnLine) + "\n");
    EXPECT_EQ(std::count(steps.begin(), steps.end(), ReplaceStep::kWaiting) != 0, g.bWaited);
  }
}

// The start's read of a file the user's editor is saving: where a lease
// tells that another program has it open for writing, read once that
// program has closed it (the wait ends as soon as it has); otherwise, and
// past the wait, read at once as it stands: an emptied file, or one whose
// last line has no end, costs no wait (a start in the middle of a save
// loses nothing even so: the caller writes back only what it sets). Nothing
// is written.
TEST(EditedFile, TheStartWaitsOnlyForAWriterALeaseShows) {
  const std::string saved = "# first\nprogram=1\nkeyServerBase=https://mirror.example.org/\n";
  const std::size_t nInLine = saved.size() - 10;
  const struct {
    const char* name;
    std::optional<std::size_t> nFirst;  // bytes written at once (none: the file is saved whole)
    bool bKeptOpen;  // the file kept open for writing after the first part
  } saves[] = {
      {"saved whole", std::nullopt, false},
      {"truncated, kept open", 0, true},
      {"truncated and closed", 0, false},
      {"cut in a line, kept open", nInLine, true},
      {"cut in a line and closed", nInLine, false},
  };
  for (const FileSystem& system : kFileSystems) {
    for (const auto& save : saves) {
      SCOPED_TRACE(std::string(save.name) + ", " + system.name);
      testsupport::TempDataFolder data;
      const fs::path file = data.File("edited.conf");
      WriteFile(file, save.nFirst ? "# what the file held before\n" : saved);
      int fd = -1;
      if (save.nFirst) {
        fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, saved.data(), *save.nFirst), ssize_t(*save.nFirst));
        if (!save.bKeptOpen) {
          ::close(fd);
          fd = -1;
        }
      }
      // The writer ends its save as soon as the read waits for it.
      bool bWaited = false;
      platform::ReplaceOptions options;
      options.bLeases = system.bLeases;
      options.bExchange = system.bExchange;
      options.onStep = [&](ReplaceStep step) {
        if (step != ReplaceStep::kWaiting) return;
        bWaited = true;
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, saved.data() + *save.nFirst, saved.size() - *save.nFirst),
                  ssize_t(saved.size() - *save.nFirst));
        ::close(fd);
        fd = -1;
      };
      std::string read;
      EXPECT_TRUE(platform::ReadSavedFile(file, 4096, read, options));
      if (fd >= 0) ::close(fd);
      const bool bWaits = save.bKeptOpen && system.bLeases;
      EXPECT_EQ(bWaited, bWaits) << "waited for what no lease shows";
      EXPECT_EQ(read, !save.nFirst || bWaits ? saved : saved.substr(0, *save.nFirst));
      EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"edited.conf"});
    }
  }
  {
    // A writer that keeps it open past the bound: read as it stands.
    testsupport::TempDataFolder data;
    const fs::path file = data.File("edited.conf");
    WriteFile(file, "# half");
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string read;
    EXPECT_TRUE(platform::ReadSavedFile(file, 4096, read));
    ::close(fd);
    EXPECT_EQ(read, "# half");
  }
  testsupport::TempDataFolder data;
  std::string read = "untouched";
  EXPECT_FALSE(platform::ReadSavedFile(data.File("missing.conf"), 4096, read));
  EXPECT_EQ(read, "untouched");
}

// What a write in place of after over before leaves when a kill cuts it
// after its first k bytes: the file made one byte longer than the longer of
// the two (zero bytes past before's end), the first k bytes written. (The
// kill test of the settings file kills the real write at each of its
// calls: the start finishes every such file.)
std::string CutInPlace(const std::string& before, const std::string& after, std::size_t k) {
  std::string made = before;
  made.resize(std::max(before.size(), after.size()) + 1, '\0');
  return made.replace(0, k, after.substr(0, k));
}

// What killed replacements left beside the file is removed at the start,
// and the file is changed only to finish a write in place that it shows
// cut short: still the file written (its inode), holding exactly what a
// write cut short leaves, by the write's record, which the program made
// itself. A file that holds anything else (edited since) stays as it is,
// also where the edit makes it look like a part of the write: a record that
// outlived a write that had ended (a kill after it, a power cut before the
// record's removal reached the disk) undoes no edit made since. So does a
// file when what was left is a new file not yet given its name, or the
// file an exchange took the name from: lines in them that the file lacks
// were removed by the user since, or never were the file's. And a record
// that is not provably the program's own (another name of a file, one that
// others may write, a link) is not even read.
TEST(EditedFile, TheStartFinishesOnlyAWriteInPlaceItShowsCutShort) {
  const std::string before = "# first\nprogram=1\n# a longer line of the user's\n";
  const std::string shorter = "program=2\n# first\n";
  const std::string longer = "program=2\n# first\n# a longer line of the user's\n# and one more\n";
  // Two values changed, the folder's after the program's.
  const std::string twoValues = "# first\nprogram=1\nfolder=/home/a\n# note\n";
  const std::string twoChanged = "# first\nprogram=2\nfolder=/home/b\n# note\n";
  const std::string folderBack = "# first\nprogram=2\nfolder=/home/a\n# note\n";
  const std::string uncut = CutInPlace(before, shorter, shorter.size());
  enum class Left { kText, kRecord, kRecordOfAnotherFile, kHardLinked, kOthersMayWrite, kLinkToARecord };
  const struct {
    const char* name;
    std::string file;
    Left left;
    std::string text;   // the leftover (kText), or the record's new content
    std::string after;  // the file after the start
    std::string recordBefore = {};  // what the record says the file held (before when empty)
  } cases[] = {
      {"a new file not yet given the name", before, Left::kText, shorter, before},
      {"the file an exchange took the name from, a line removed since", "# first\nprogram=2\n", Left::kText,
       before, "# first\nprogram=2\n"},
      {"in place, not begun", before, Left::kRecord, shorter, before},
      {"in place, done", shorter, Left::kRecord, shorter, shorter},
      {"in place, made longer, nothing written", CutInPlace(before, shorter, 0), Left::kRecord, shorter, shorter},
      {"in place, cut after its first bytes", CutInPlace(before, shorter, 4), Left::kRecord, shorter, shorter},
      {"in place, written but not cut to its length", uncut, Left::kRecord, shorter, shorter},
      {"in place, cut past the end of what the file held", CutInPlace(before, longer, before.size() + 3),
       Left::kRecord, longer, longer},
      {"in place, cut, then a line added by hand", uncut + "# by hand\n", Left::kRecord, shorter,
       uncut + "# by hand\n"},
      {"in place, cut, then its last line removed by hand", uncut.substr(0, uncut.rfind('\n') + 1), Left::kRecord,
       shorter, uncut.substr(0, uncut.rfind('\n') + 1)},
      {"in place, done, then its last line removed by hand", longer.substr(0, before.size()), Left::kRecord, longer,
       longer.substr(0, before.size())},
      {"in place, done, then the value it changed last put back by hand", folderBack, Left::kRecord, twoChanged,
       folderBack, twoValues},
      {"in place of another file", uncut, Left::kRecordOfAnotherFile, shorter, uncut},
      {"a record with another name", uncut, Left::kHardLinked, shorter, uncut},
      {"a record others may write", uncut, Left::kOthersMayWrite, shorter, uncut},
      {"a link to a record", uncut, Left::kLinkToARecord, shorter, uncut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDataFolder data;
    const fs::path file = data.File("edited.conf");
    WriteFile(file, c.file);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const ino_t inode = c.left == Left::kRecordOfAnotherFile ? st.st_ino + 1 : st.st_ino;
    const std::string recorded = platform::FormatInPlaceRecord(
        {st.st_dev, inode, c.recordBefore.empty() ? before : c.recordBefore, c.text});
    const fs::path leftover = data.File(platform::TemporaryFileName("edited.conf"));
    // Beside the data folder: the record's other name, or where the link
    // points.
    const fs::path elsewhere = data.Path().parent_path() / "record";
    switch (c.left) {
      case Left::kText: WriteFile(leftover, c.text); break;
      case Left::kLinkToARecord:
        WriteFile(elsewhere, recorded);
        fs::create_symlink(elsewhere, leftover);
        break;
      default: WriteFile(leftover, recorded); break;
    }
    if (c.left != Left::kLinkToARecord) {
      ASSERT_EQ(::chmod(leftover.c_str(), 0600), 0);
    }
    if (c.left == Left::kHardLinked) {
      ASSERT_EQ(::link(leftover.c_str(), elsewhere.c_str()), 0);
    }
    if (c.left == Left::kOthersMayWrite) {
      ASSERT_EQ(::chmod(leftover.c_str(), 0666), 0);
    }
    // Not the file's: left alone.
    WriteFile(data.File(".other.conf.tmp-q1W2e3"), "# another file's\n");
    const int nFinished = platform::FinishCutWrites(file, 1 << 20, testsupport::kLongAgo);
    EXPECT_EQ(ReadFile(file), c.after);
    EXPECT_EQ(nFinished, c.after != c.file ? 1 : 0);
    // A link, a file with another name, one others may write: not as the
    // program makes its files, left.
    std::set<std::string> left{"edited.conf", ".other.conf.tmp-q1W2e3"};
    if (c.left == Left::kLinkToARecord || c.left == Left::kHardLinked || c.left == Left::kOthersMayWrite) {
      left.insert(leftover.filename());
    }
    EXPECT_EQ(FilesIn(data.Path()), left);
    if (c.left == Left::kHardLinked || c.left == Left::kLinkToARecord) {
      EXPECT_EQ(ReadFile(elsewhere), recorded);
    }
  }

  // Without the file, a leftover goes and no file is made.
  {
    testsupport::TempDataFolder data;
    const fs::path leftover = data.File(platform::TemporaryFileName("edited.conf"));
    WriteFile(leftover, shorter);
    ASSERT_EQ(::chmod(leftover.c_str(), 0600), 0);
    EXPECT_EQ(platform::FinishCutWrites(data.File("edited.conf"), 1 << 20, testsupport::kLongAgo), 0);
    EXPECT_TRUE(FilesIn(data.Path()).empty());
  }

  // A record another user left (planted in a shared folder) is neither
  // read nor removed.
  if (::geteuid() == 0) {
    testsupport::TempDataFolder data;
    const fs::path file = data.File("edited.conf");
    WriteFile(file, uncut);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const fs::path planted = data.File(platform::TemporaryFileName("edited.conf"));
    WriteFile(planted, platform::FormatInPlaceRecord({st.st_dev, st.st_ino, before, shorter}));
    ASSERT_EQ(::chmod(planted.c_str(), 0600), 0);
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    EXPECT_EQ(platform::FinishCutWrites(file, 1 << 20, testsupport::kLongAgo), 0);
    EXPECT_EQ(ReadFile(file), uncut);
    EXPECT_TRUE(fs::exists(planted));
    // Nor, by a start as root, is one of the file's owner, when the file is
    // another user's: root's program takes nothing of a file another user
    // may write.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    EXPECT_EQ(platform::FinishCutWrites(file, 1 << 20), 0);
    EXPECT_EQ(ReadFile(file), uncut);
    EXPECT_TRUE(fs::exists(planted));
  }
}

// The record of a write in place is read as it is written, and nothing
// else is taken for one.
TEST(EditedFile, InPlaceRecords) {
  const platform::InPlaceRecord record{2049, 131074, "# before\r\n", "# after\r\nkey=1\r\n"};
  const std::string text = platform::FormatInPlaceRecord(record);
  const std::optional<platform::InPlaceRecord> read = platform::ParseInPlaceRecord(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->nDevice, record.nDevice);
  EXPECT_EQ(read->nInode, record.nInode);
  EXPECT_EQ(read->before, record.before);
  EXPECT_EQ(read->after, record.after);
  const std::string header = text.substr(0, text.find('\n', text.find('\n') + 1) + 1);
  ASSERT_EQ(header, "in-place write 1\n2049 131074 10 16\n");
  const std::string wrongs[] = {
      "", "# before\r\n", text.substr(0, text.size() - 1), text + "x", header,
      "in-place write 1\n2049 131074 10 18\n", "in-place write 1\n2049 131074 -1 18\n" + record.before + record.after,
      "in-place write 1\n2049 131074 99999999999999999999999 0\n",
      // A number in another form than the one written (a leading zero).
      "in-place write 1\n02049 131074 10 16\n" + record.before + record.after,
      "in-place write 1\n2049 131074 010 16\n" + record.before + record.after,
      "in-place write 1\n2049 131074 10 016\n" + record.before + record.after};
  for (const std::string& wrong : wrongs) {
    EXPECT_FALSE(platform::ParseInPlaceRecord(wrong)) << wrong;
  }
  // Zero is written as it is.
  const platform::InPlaceRecord empty{0, 0, "", ""};
  const std::optional<platform::InPlaceRecord> zero = platform::ParseInPlaceRecord(platform::FormatInPlaceRecord(empty));
  ASSERT_TRUE(zero);
  EXPECT_EQ(platform::FormatInPlaceRecord(*zero), platform::FormatInPlaceRecord(empty));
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

// A replacement stopped (the program is closing) ends at its next step,
// leaving the file as it is: stopped once it has read the file, it makes
// no new file; stopped once its new file is written, it leaves that file
// beside the file, for the next start to remove (which leaves the file as
// it is), and makes no more calls for it.
TEST(EditedFile, AStoppedReplacementEndsAtItsNextStepLeavingTheFileAsItIs) {
  const struct {
    const char* name;
    ReplaceStep stop;
    bool bLeftBeside;
  } cases[] = {
      {"stopped once it has read the file", ReplaceStep::kRead, false},
      {"stopped once its new file is written", ReplaceStep::kWritten, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDataFolder data;
    const fs::path file = data.File("edited.conf");
    WriteFile(file, "# first\n");
    platform::ReplaceGate gate;
    platform::ReplaceOptions options;
    options.pGate = &gate;
    std::vector<ReplaceStep> steps;
    options.onStep = [&](ReplaceStep step) {
      steps.push_back(step);
      if (step == c.stop) gate.Stop();
    };
    EXPECT_EQ(platform::ReplaceEditedFile(file, Make, options), ReplaceResult::kBusy);
    EXPECT_EQ(steps.back(), c.stop);
    EXPECT_FALSE(gate.Taken());
    EXPECT_EQ(ReadFile(file), "# first\n");
    EXPECT_EQ(FilesIn(data.Path()).size(), c.bLeftBeside ? 2u : 1u);
    EXPECT_EQ(platform::FinishCutWrites(file, 1024, testsupport::kLongAgo), 0);
    EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"edited.conf"});
    EXPECT_EQ(ReadFile(file), "# first\n");
  }
}

// Where an exchange is asked for and the file system refuses it, the new
// file is renamed over the name only once the name is checked to bear the
// file read: an editor's file renamed over it meanwhile is read, not
// replaced unread. Renamed over it before the file read is checked (whose
// change time its loss of the name moves), or after that check, right
// before the exchange is tried (the name's own look then sees it).
TEST(EditedFile, WhereTheExchangeIsRefusedTheNameIsCheckedBeforeTheRename) {
  for (const ReplaceStep renamedAt : {ReplaceStep::kWritten, ReplaceStep::kChecked}) {
    SCOPED_TRACE(renamedAt == ReplaceStep::kWritten ? "before the check" : "after the check");
    testsupport::TempDataFolder data;
    const fs::path file = data.File("edited.conf");
    WriteFile(file, "# first\n");
    platform::ReplaceOptions options;
    options.bLeases = false;
    int nRounds = 0;
    options.onStep = [&](ReplaceStep step) {
      if (step != renamedAt || nRounds++ != 0) return;
      WriteFile(data.File("editor.tmp"), "# first\n# the editor's\n");
      fs::rename(data.File("editor.tmp"), file);
    };
    g_bNoExchange = true;
    const ReplaceResult result = platform::ReplaceEditedFile(file, Make, options);
    g_bNoExchange = false;
    EXPECT_EQ(result, ReplaceResult::kReplaced);
    EXPECT_EQ(ReadFile(file), std::string("# first\n# the editor's\n") + kOwnLine + "\n");
    EXPECT_EQ(nRounds, 2);
    EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"edited.conf"});
  }
}

// The new file takes the permissions of the file read as it was looked at:
// the user's chmod of it between that look and the take (its change time
// moves, its bytes do not) is read again, and the new file has the mode
// the user gave, not the one looked at.
TEST(EditedFile, PermissionsChangedBeforeTheTakeAreTheNewFiles) {
  testsupport::TempDataFolder data;
  const fs::path file = data.File("edited.conf");
  WriteFile(file, "# first\n");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  platform::ReplaceOptions options;
  options.bKnownIsOwn = true;
  options.known = std::string("# first\n");
  int nRounds = 0;
  options.onStep = [&](ReplaceStep step) {
    if (step == ReplaceStep::kWritten && nRounds++ == 0) {
      ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    }
  };
  EXPECT_EQ(platform::ReplaceEditedFile(file, Make, options), ReplaceResult::kReplaced);
  EXPECT_EQ(ReadFile(file), std::string("# first\n") + kOwnLine + "\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(nRounds, 2);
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

// A save that empties the file and writes it later in another opening,
// which it keeps open a moment after it has written it whole: the
// replacement waits for the save, takes the file once whole, and meets the
// writer at its check: it waits for that writer too (the wait for writers
// counts only the time spent waiting for them, not the wait for the save)
// and replaces the file once the writer has closed it, built on the save.
TEST(EditedFile, AWriterMetAfterTheWaitForASaveIsWaitedFor) {
  testsupport::TempDataFolder data;
  const fs::path file = data.File("edited.conf");
  const std::string saved = "# first\nprogram=1\n# saved\n";
  WriteFile(file, "");
  std::thread saving;
  platform::ReplaceOptions options;
  options.known = "# first\nprogram=1\n";
  options.onStep = [&](ReplaceStep step) {
    if (step != ReplaceStep::kWaiting || saving.joinable()) return;
    saving = std::thread([&] {
      // Past the first quarter of a second of the replacement.
      std::this_thread::sleep_for(400ms);
      const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(::write(fd, saved.data(), saved.size()), ssize_t(saved.size()));
      std::this_thread::sleep_for(100ms);
      ::close(fd);
    });
  };
  EXPECT_EQ(platform::ReplaceEditedFile(file, Make, options), ReplaceResult::kReplaced);
  ASSERT_TRUE(saving.joinable());
  saving.join();
  EXPECT_EQ(ReadFile(file), Make(saved).content);
}

// A replacement that meets an edit at every check gives up after its
// rounds, and leaves the file as the edits made it. The editor saves whole
// files renamed over the name, which the replacement takes as they are
// (a save in place would be waited for to settle, and that wait's bound,
// not the rounds, would end the replacement on a slow machine).
TEST(EditedFile, AReplacementThatKeepsMeetingEditsGivesUp) {
  testsupport::TempDataFolder data;
  const fs::path file = data.File("edited.conf");
  WriteFile(file, "# first\nprogram=1\n");
  int nEdits = 0;
  platform::ReplaceOptions options;
  options.bLeases = false;
  options.onStep = [&](ReplaceStep step) {
    if (step != ReplaceStep::kWritten) return;
    const std::string text = ReadFile(file) + "# edit " + std::to_string(++nEdits) + "\n";
    const fs::path saved = data.File("edited.conf~");
    WriteFile(saved, text);
    fs::rename(saved, file);
  };
  EXPECT_EQ(platform::ReplaceEditedFile(file, Make, options), ReplaceResult::kBusy);
  std::string expected = "# first\nprogram=1\n";
  for (int i = 1; i <= nEdits; ++i) expected += "# edit " + std::to_string(i) + "\n";
  EXPECT_GE(nEdits, 5);
  EXPECT_EQ(ReadFile(file), expected);
  EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"edited.conf"});
}

// The program's replacement of a file (args: the file): what it ended with.
ODM_ACT(ReplaceWithTheProgramsLine) { return static_cast<int>(platform::ReplaceEditedFile(args.Path(0), Make)); }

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
  const int nResult = testsupport::AsUser(65534, 65534, ReplaceWithTheProgramsLine, {file});
  EXPECT_EQ(nResult, static_cast<int>(ReplaceResult::kRefused));
  ::chmod(file.c_str(), 0600);
  EXPECT_EQ(ReadFile(file), "# the user's\n");
  EXPECT_EQ(FilesIn(data.Path()), std::set<std::string>{"edited.conf"});
}

// The file a chain of links at a name ends at is where the walk of its way
// ends: what a write of the file replaces.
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
  for (const auto& c : cases) {
    const platform::OwnWay way = platform::WalkOwnWay(c.link);
    EXPECT_EQ(way.verdict == platform::OwnWay::Verdict::kOwn ? way.end : fs::path(), c.target) << c.link;
  }
}

// What gives a new file the permissions of the file it replaces asks
// between each two of its calls whether to stop (a close on a slow share,
// where each is a round trip): once told so, the new file is given nothing
// more (the user's alone, as it was made, until its list is set) and the
// answer is that it may not take the name.
TEST(EditedFile, KeepingAReplacedFilesPermissionsStopsBetweenItsCalls) {
  const struct {
    int nStopAt;  // the ask that says stop; 0: none does
    bool bKept;
    mode_t mode;  // of the new file after it
  } cases[] = {{1, false, 0600}, {2, false, 0600}, {3, false, 0644}, {0, true, 0644}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nStopAt);
    testsupport::TempDataFolder data;
    const fs::path file = data.File("kept.txt");
    WriteFile(file, "old\n");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const platform::FolderHandle folder = platform::KeptFolder(file);
    ASSERT_FALSE(folder.empty());
    std::string name;
    const int fd = platform::CreateTemporaryFileAt(folder, "kept.txt", &name);
    ASSERT_GE(fd, 0);
    int nAsked = 0;
    const bool bKept = platform::KeepPermissionsOfReplaced({folder, "kept.txt"}, fd, -1, nullptr, nullptr,
                                                           [&] { return ++nAsked == c.nStopAt; });
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    ::close(fd);
    EXPECT_EQ(bKept, c.bKept);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(nAsked, c.nStopAt == 0 ? 3 : c.nStopAt) << "asked after it was told to stop, or not between calls";
  }
}

}  // namespace
