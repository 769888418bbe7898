#include "platform/EditedFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/AtomicFile.h"
#include "platform/Descriptor.h"
#include "platform/FileReads.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds of reading, writing and checking before a replacement that keeps
// meeting changes gives up: at least this many, and more while the wait
// for writers (kWriterWait) is not used up, up to the most.
constexpr int kRounds = 5;
constexpr int kMostRounds = 50;
// How long writers that have the file open are waited for: in all, before
// the name is taken, and again for the file read once it has lost it.
constexpr auto kWriterWait = std::chrono::milliseconds(250);
// After the exchange: a writer that was opening the file read at that very
// moment (its path looked up before, its opening not yet through) has come
// by then, and is seen.
constexpr auto kSettle = std::chrono::milliseconds(10);
constexpr auto kPoll = std::chrono::milliseconds(2);
constexpr int kMaxLinks = 40;

// The temporary name, removed with whatever file bears it when the round
// ends, unless the file there took the target's name.
class TemporaryName {
 public:
  TemporaryName() = default;
  ~TemporaryName() {
    if (!m_path.empty()) ::unlink(m_path.c_str());
  }
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  std::filesystem::path& Path() { return m_path; }
  void Keep() { m_path.clear(); }

 private:
  std::filesystem::path m_path;
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A file system that has no exchange or no-replace rename.
bool RenameUnsupported(int nError) { return nError == EINVAL || nError == ENOSYS || nError == EOPNOTSUPP; }

// The first nMax bytes of the open file, from its start; nullopt when it
// cannot be read.
std::optional<std::string> ReadFrom(int fd, std::size_t nMax) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return std::nullopt;
  std::string bytes;
  if (!ReadUpTo(fd, nMax, bytes)) return std::nullopt;
  return bytes;
}

// A read lease on an open file: held, not to be had while someone has the
// file open for writing, or not given at all here (another user's file, a
// file system without leases).
enum class Lease { kHeld, kWriters, kNone };

// The system tells a lease holder that a writer came with a signal: one
// whose default is to be ignored, and the lease is asked about instead. Not
// while the program has a handler of its own for that signal.
bool LeaseSignalIgnored() {
  struct sigaction action {};
  if (::sigaction(SIGURG, nullptr, &action) != 0) return false;
  return (action.sa_flags & SA_SIGINFO) == 0 && (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN);
}

Lease TakeLease(int fd, bool bLeases) {
  if (!bLeases || !LeaseSignalIgnored()) return Lease::kNone;
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return Lease::kNone;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return Lease::kHeld;
  return errno == EAGAIN ? Lease::kWriters : Lease::kNone;
}

// Waits until nobody has the file open for writing, up to deadline.
Lease WaitForLease(int fd, bool bLeases, Clock::time_point deadline) {
  for (;;) {
    const Lease lease = TakeLease(fd, bLeases);
    if (lease != Lease::kWriters || Clock::now() >= deadline) return lease;
    std::this_thread::sleep_for(kPoll);
  }
}

// Nobody opened the file for writing since the lease was taken.
bool LeaseIntact(int fd) { return ::fcntl(fd, F_GETLEASE) == F_RDLCK; }

void ReleaseLease(int fd) { ::fcntl(fd, F_SETLEASE, F_UNLCK); }

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    if (end > 0) lines.push_back(text.substr(0, end));
    std::size_t next = end;
    if (next < text.size()) next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    text.remove_prefix(next);
  }
  return lines;
}

class Replacer {
 public:
  Replacer(const MakeReplacement& make, const ReplaceOptions& options) : m_make(make), m_options(options) {}

  ReplaceResult Run(const std::filesystem::path& file) {
    if (file.empty()) return ReplaceResult::kRefused;
    m_deadline = Clock::now() + kWriterWait;
    for (int nRound = 0; nRound < kMostRounds && (nRound < kRounds || Clock::now() < m_deadline); ++nRound) {
      const std::filesystem::path target = LinkTarget(file);
      if (target.empty()) return ReplaceResult::kRefused;
      struct stat st {};
      std::optional<ReplaceResult> result;
      if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) continue;  // made a link meanwhile: followed next round
        if (!S_ISREG(st.st_mode)) return ReplaceResult::kRefused;
        result = Existing(target);
      } else if (errno == ENOENT) {
        result = Missing(target);
      } else {
        return ReplaceResult::kRefused;
      }
      if (result) {
        if (*result != ReplaceResult::kReplaced && *result != ReplaceResult::kKept) AppendLateLines(file);
        return *result;
      }
    }
    AppendLateLines(file);
    return ReplaceResult::kBusy;
  }

 private:
  void Step(ReplaceStep step) const {
    if (m_options.onStep) m_options.onStep(step);
  }

  // One round over the file at target; nullopt: it changed, read it again.
  std::optional<ReplaceResult> Existing(const std::filesystem::path& target) {
    Descriptor fd(::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0) {
      // Gone or made a link meanwhile: looked at again. Anything else (not
      // permitted above all) leaves it alone: a file that cannot be read
      // would lose its lines.
      if (errno == ENOENT || errno == ELOOP) return std::nullopt;
      return ReplaceResult::kRefused;
    }
    struct stat stRead {};
    if (::fstat(fd.Get(), &stRead) != 0 || !S_ISREG(stRead.st_mode)) return ReplaceResult::kRefused;
    // Not read while someone writes it: an editor's save is read whole.
    Lease lease = WaitForLease(fd.Get(), m_options.bLeases, m_deadline);
    if (lease == Lease::kWriters) return ReplaceResult::kBusy;
    if (lease == Lease::kHeld) ReleaseLease(fd.Get());
    const std::optional<std::string> read = ReadFrom(fd.Get(), m_options.nMaxRead);
    if (!read || ::fstat(fd.Get(), &stRead) != 0) return ReplaceResult::kRefused;
    Step(ReplaceStep::kRead);

    const Replacement replacement = m_make(read, m_late);
    if (replacement.kind == Replacement::Kind::kKeep) return ReplaceResult::kKept;
    if (replacement.kind == Replacement::Kind::kRefuse) return ReplaceResult::kRefused;
    // A file the user may not write (made read-only) stays as it is.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return ReplaceResult::kRefused;

    // The new file, with the owner and permissions of the one it replaces
    // (a file of the user's stays the user's when the program runs as
    // root), readable by no one else until it has them.
    TemporaryName temporary;
    Descriptor out(CreateTemporaryFile(target, &temporary.Path(), 0600));
    if (out.Get() < 0) return ReplaceResult::kRefused;
    struct stat stMade {};
    if (::fstat(out.Get(), &stMade) != 0) return ReplaceResult::kRefused;
    mode_t mode = stRead.st_mode & 07777;
    if ((stMade.st_uid != stRead.st_uid || stMade.st_gid != stRead.st_gid) &&
        ::fchown(out.Get(), stRead.st_uid, stRead.st_gid) != 0) {
      // The user's own file in a group the user is not in (one handed back
      // with `sudo chown user` keeps root's group): it stays the user's, in
      // the user's group, whose members may do no more than anyone else
      // could.
      if (stMade.st_uid != stRead.st_uid) return ReplaceResult::kRefused;
      mode = (mode & ~mode_t(070)) | ((mode & 07) << 3);
    }
    if (::fchmod(out.Get(), mode) != 0) return ReplaceResult::kRefused;
    if (!WriteAllBytes(out.Get(), replacement.content) || ::fsync(out.Get()) != 0 || !out.Close()) {
      return ReplaceResult::kRefused;
    }
    // Kept open to be looked at, should the exchange be undone.
    Descriptor made(::open(temporary.Path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (made.Get() < 0) return ReplaceResult::kRefused;
    Step(ReplaceStep::kWritten);

    // The file at the name is the one read, as it was read; from here on a
    // writer that opens it is seen.
    lease = WaitForLease(fd.Get(), m_options.bLeases, m_deadline);
    if (lease == Lease::kWriters) return ReplaceResult::kBusy;
    const bool bLeased = lease == Lease::kHeld;
    if (bLeased) TakeLease(made.Get(), true);
    if (!Unchanged(fd.Get(), target, stRead, *read)) return std::nullopt;
    Step(ReplaceStep::kChecked);

    if (::renameat2(AT_FDCWD, temporary.Path().c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
      if (!RenameUnsupported(errno)) return ReplaceResult::kRefused;
      // A file system that cannot exchange: the file read is replaced, and
      // only looked at afterwards.
      if (::rename(temporary.Path().c_str(), target.c_str()) != 0) return ReplaceResult::kRefused;
      temporary.Keep();
      SyncFolder(target.parent_path());
      made.Close();
      std::this_thread::sleep_for(kSettle);
      return Committed(fd.Get(), *read, bLeased);
    }
    // What lost the name is under the temporary name now. Not the file
    // read (an editor renamed its own file over it in between): given its
    // name back at once, before the editor reads the new file for its
    // next save.
    struct stat stLost {};
    bool bUndo = ::lstat(temporary.Path().c_str(), &stLost) != 0 || !SameFile(stLost, stRead);
    if (!bUndo) {
      Step(ReplaceStep::kExchanged);
      std::this_thread::sleep_for(kSettle);
      bUndo = bLeased ? !LeaseIntact(fd.Get()) : !Unchanged(fd.Get(), {}, stRead, *read);
    }
    if (bUndo) {
      // Another file took the name in between, or the file read was opened
      // for writing or written: undone, and read again. A writer held back
      // writes into the file that bears the name once more.
      const bool bUndone =
          ::renameat2(AT_FDCWD, temporary.Path().c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
      made.Close();
      if (bLeased) ReleaseLease(fd.Get());
      // What has the temporary name now (the new file, or what could not be
      // given its name back) may hold lines a writer put there meanwhile.
      TakeLateLines(temporary.Path(), replacement.content);
      if (!bUndone) SyncFolder(target.parent_path());
      return std::nullopt;
    }
    // The name is the new file's; the file read has none once it goes.
    ::unlink(temporary.Path().c_str());
    temporary.Keep();
    SyncFolder(target.parent_path());
    made.Close();
    return Committed(fd.Get(), *read, bLeased);
  }

  // No file at target: made, unless one comes meanwhile.
  std::optional<ReplaceResult> Missing(const std::filesystem::path& target) {
    const Replacement replacement = m_make(std::nullopt, m_late);
    if (replacement.kind == Replacement::Kind::kKeep) return ReplaceResult::kKept;
    if (replacement.kind == Replacement::Kind::kRefuse) return ReplaceResult::kRefused;
    TemporaryName temporary;
    Descriptor out(CreateTemporaryFile(target, &temporary.Path()));
    if (out.Get() < 0) return ReplaceResult::kRefused;
    if (!WriteAllBytes(out.Get(), replacement.content) || ::fsync(out.Get()) != 0 || !out.Close()) {
      return ReplaceResult::kRefused;
    }
    Step(ReplaceStep::kWritten);
    if (!RenameWithoutReplacing(temporary.Path(), target)) {
      struct stat st {};
      if (::lstat(target.c_str(), &st) == 0) return std::nullopt;  // the user's file came first: read
      return ReplaceResult::kRefused;
    }
    temporary.Keep();
    m_late.clear();
    return ReplaceResult::kReplaced;
  }

  // The file open as fd, when path is given the one bearing it, holds read
  // (as its size says too, for a file longer than was read).
  bool Unchanged(int fd, const std::filesystem::path& path, const struct stat& stRead,
                 const std::string& read) const {
    struct stat st {};
    if (!path.empty() && (::lstat(path.c_str(), &st) != 0 || !SameFile(st, stRead))) return false;
    if (::fstat(fd, &st) != 0 || st.st_size != stRead.st_size) return false;
    return ReadFrom(fd, m_options.nMaxRead) == read;
  }

  // The new file bears the name. The file read (fd) is looked at once more,
  // after a writer that still had it open: what it holds beyond read goes
  // into the file at the name in the next round.
  std::optional<ReplaceResult> Committed(int fd, const std::string& read, bool bLeased) {
    m_late.clear();
    if (bLeased) ReleaseLease(fd);
    Step(ReplaceStep::kCommitted);
    TakeLateLines(fd, read);
    if (m_late.empty()) return ReplaceResult::kReplaced;
    return std::nullopt;
  }

  // The lines of the file open as fd that known does not hold, for the
  // next round; read once no writer has it open (with a lease), or once it
  // has stayed the same for a moment (without one).
  void TakeLateLines(int fd, const std::string& known) {
    const auto deadline = Clock::now() + kWriterWait;
    const Lease lease = WaitForLease(fd, m_options.bLeases, deadline);
    if (lease == Lease::kHeld) ReleaseLease(fd);
    std::optional<std::string> now = ReadFrom(fd, m_options.nMaxRead);
    while (lease == Lease::kNone && now && Clock::now() < deadline) {
      std::this_thread::sleep_for(kSettle);
      std::optional<std::string> again = ReadFrom(fd, m_options.nMaxRead);
      if (again == now) break;
      now = std::move(again);
    }
    if (!now || *now == known) return;
    for (std::string& line : LinesAdded(known, *now)) m_late.push_back(std::move(line));
  }

  void TakeLateLines(const std::filesystem::path& path, const std::string& known) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (fd.Get() >= 0 && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode)) TakeLateLines(fd.Get(), known);
  }

  // Lines taken from a file that lost its name and not written since: the
  // replacement gives up, and they go to the end of the file at the name,
  // as an appender would put them.
  void AppendLateLines(const std::filesystem::path& file) {
    if (m_late.empty()) return;
    const std::filesystem::path target = LinkTarget(file);
    Descriptor fd(::open(target.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    std::string text;
    char last = '\n';
    if (st.st_size > 0 && ::pread(fd.Get(), &last, 1, st.st_size - 1) != 1) last = '\n';
    if (last != '\n' && last != '\r') text += m_options.lineEnd;
    for (const std::string& line : m_late) text += line + m_options.lineEnd;
    if (WriteAllBytes(fd.Get(), text)) m_late.clear();
  }

  const MakeReplacement& m_make;
  const ReplaceOptions& m_options;
  Clock::time_point m_deadline;
  std::vector<std::string> m_late;
};

}  // namespace

ReplaceResult ReplaceEditedFile(const std::filesystem::path& file, const MakeReplacement& make,
                                const ReplaceOptions& options) {
  return Replacer(make, options).Run(file);
}

std::filesystem::path LinkTarget(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int i = 0; i <= kMaxLinks; ++i) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::error_code ec;
    const std::filesystem::path next = std::filesystem::read_symlink(current, ec);
    if (ec) return current;  // gone meanwhile: the caller looks again
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return {};
}

std::vector<std::string> LinesAdded(const std::string& before, const std::string& after) {
  std::unordered_map<std::string_view, int> known;
  for (std::string_view line : LinesOf(before)) ++known[line];
  std::vector<std::string> added;
  for (std::string_view line : LinesOf(after)) {
    if (auto it = known.find(line); it != known.end() && it->second > 0) {
      --it->second;
      continue;
    }
    added.emplace_back(line);
  }
  return added;
}

}  // namespace platform
