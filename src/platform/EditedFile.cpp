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
// for a file to settle (kSettleWait) is not used up, up to the most.
constexpr int kRounds = 5;
constexpr int kMostRounds = 50;
// How long writers that have the file open are waited for: in all, before
// the name is taken, and again for the file read once it has lost it.
constexpr auto kWriterWait = std::chrono::milliseconds(250);
// How long a file caught in the middle of a save is waited for, in all,
// until it has settled.
constexpr auto kSettleWait = std::chrono::milliseconds(1500);
// How long a file that changed since it was last known must hold still to
// be taken as saved; one that looks half saved (emptied, shrunk, its last
// line without an end), longer: an editor may truncate it and write it a
// good while later, on a busy machine or over a network. The file read
// that looked so is watched as long again once it has lost its name.
constexpr auto kQuiet = std::chrono::milliseconds(20);
constexpr auto kLongQuiet = std::chrono::milliseconds(500);
// Without a lease: a writer that was opening the file just as it lost its
// name (its path looked up before, its opening not yet through) has come by
// then, and is seen.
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

// The same times of a file's content and of its inode.
bool SameTimes(const struct stat& a, const struct stat& b) {
  const auto same = [](const struct timespec& x, const struct timespec& y) {
    return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
  };
  return same(a.st_mtim, b.st_mtim) && same(a.st_ctim, b.st_ctim);
}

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

// What an open file held at a moment: its bytes, and its inode's state just
// after they were read.
struct Look {
  std::string bytes;
  struct stat st {};
};

std::optional<Look> LookAt(int fd, std::size_t nMax) {
  std::optional<std::string> bytes = ReadFrom(fd, nMax);
  Look look;
  if (!bytes || ::fstat(fd, &look.st) != 0) return std::nullopt;
  look.bytes = std::move(*bytes);
  return look;
}

bool SameLook(const Look& a, const Look& b) {
  return a.bytes == b.bytes && a.st.st_size == b.st.st_size && SameTimes(a.st, b.st);
}

bool EndsWithLineEnd(std::string_view text) { return text.ends_with('\n') || text.ends_with('\r'); }

// A file changed from known that looks caught in the middle of a save:
// emptied or shrunk, or its last line without an end (a part of it
// written).
bool LooksHalfSaved(const std::string& now, const std::string& known) {
  return now.size() < known.size() || (!now.empty() && !EndsWithLineEnd(now));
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

// lines less those of taken (each line of taken answers for one of lines).
std::vector<std::string> Without(const std::vector<std::string>& lines, const std::vector<std::string>& taken) {
  std::unordered_map<std::string_view, int> counts;
  for (const std::string& line : taken) ++counts[line];
  std::vector<std::string> rest;
  for (const std::string& line : lines) {
    if (auto it = counts.find(line); it != counts.end() && it->second > 0) {
      --it->second;
      continue;
    }
    rest.push_back(line);
  }
  return rest;
}

// Writes bytes over the open file from its start, cuts it after them and
// flushes it.
bool WriteOver(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
}

class Replacer {
 public:
  Replacer(const MakeReplacement& make, const ReplaceOptions& options)
      : m_make(make), m_options(options), m_known(options.known) {}

  ReplaceResult Run(const std::filesystem::path& file) {
    if (file.empty()) return ReplaceResult::kRefused;
    const Clock::time_point start = Clock::now();
    m_writerDeadline = start + kWriterWait;
    m_settleDeadline = start + kSettleWait;
    for (int nRound = 0; nRound < kMostRounds && (nRound < kRounds || Clock::now() < m_settleDeadline); ++nRound) {
      if (Stopped()) break;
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

  bool Stopped() const { return m_options.pStop != nullptr && m_options.pStop->load(); }

  void Held(const std::string& content) const {
    if (m_options.pHeld != nullptr) *m_options.pHeld = content;
  }

  // Waits for time, unless stopped.
  void Pause(Clock::duration time) const {
    const Clock::time_point end = Clock::now() + time;
    for (Clock::time_point now = Clock::now(); now < end && !Stopped(); now = Clock::now()) {
      std::this_thread::sleep_for(std::min<Clock::duration>(kPoll, end - now));
    }
  }

  // Waits until nobody has the file open for writing, up to deadline.
  Lease WaitForLease(int fd, Clock::time_point deadline) const {
    for (;;) {
      const Lease lease = TakeLease(fd, m_options.bLeases);
      if (lease != Lease::kWriters || Clock::now() >= deadline || Stopped()) return lease;
      std::this_thread::sleep_for(kPoll);
    }
  }

  enum class Still { kYes, kChanged, kMoved, kOut };

  // The file open as fd keeps the inode state st for time (looked at every
  // kPoll), and, when path is given, the name; kOut when stopped or when
  // that would end past deadline.
  Still HoldsStill(int fd, const struct stat& st, const std::filesystem::path& path, Clock::duration time,
                   Clock::time_point deadline) const {
    const Clock::time_point end = Clock::now() + time;
    if (end > deadline) return Still::kOut;
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
      if (Stopped()) return Still::kOut;
      std::this_thread::sleep_for(std::min<Clock::duration>(kPoll, end - now));
      struct stat stNow {};
      if (::fstat(fd, &stNow) != 0 || stNow.st_size != st.st_size || !SameTimes(stNow, st)) {
        return Still::kChanged;
      }
      if (!path.empty() && (::lstat(path.c_str(), &stNow) != 0 || !SameFile(stNow, st))) return Still::kMoved;
    }
    return Stopped() ? Still::kOut : Still::kYes;
  }

  enum class Settled { kYes, kBusy, kMoved, kFailed };

  // What the file open as fd holds once it has settled: at once when it
  // holds known (nobody has touched it since) or nothing is known; else
  // once it has held still for a quiet while. Without waiting when a lease
  // was just given (bLeased: no writer has it open, and any other is seen
  // when it comes) and the file does not look half saved, or when the file
  // was renamed into place since the last round (bRenamedIn: an editor
  // writes its file whole before it renames it, and waiting would only
  // bring the replacement to the moment of its next save). kMoved when
  // path, given, stops bearing the file meanwhile; kBusy when it kept
  // changing up to deadline (look is then the last look at it).
  Settled Settle(int fd, const std::optional<std::string>& known, bool bLeased, bool bRenamedIn,
                 const std::filesystem::path& path, Clock::time_point deadline, Look& look) const {
    std::optional<Look> now = LookAt(fd, m_options.nMaxRead);
    if (!now) return Settled::kFailed;
    Settled settled = Settled::kYes;
    while (known && now->bytes != *known && !bRenamedIn) {
      const bool bHalfSaved = LooksHalfSaved(now->bytes, *known);
      if (bLeased && !bHalfSaved) break;
      const Still still = HoldsStill(fd, now->st, path, bHalfSaved ? kLongQuiet : kQuiet, deadline);
      if (still == Still::kMoved) return Settled::kMoved;
      if (still == Still::kOut) {
        settled = Settled::kBusy;
        break;
      }
      std::optional<Look> again = LookAt(fd, m_options.nMaxRead);
      if (!again) return Settled::kFailed;
      if (still == Still::kYes && SameLook(*again, *now)) break;
      now = std::move(again);
    }
    look = std::move(*now);
    return settled;
  }

  // The lines still to add, against what the file holds now: those a
  // writer has put into it since they were taken are there already.
  void LateAgainst(const std::string& now) {
    if (!m_late.empty()) m_late = Without(m_late, LinesAdded(m_lateBase, now));
    m_lateBase = now;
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
    struct stat stOpen {};
    if (::fstat(fd.Get(), &stOpen) != 0 || !S_ISREG(stOpen.st_mode)) return ReplaceResult::kRefused;
    // Not read while someone writes it, nor before a save caught in its
    // middle has ended: an editor's save is read whole.
    Lease lease = WaitForLease(fd.Get(), m_writerDeadline);
    if (lease == Lease::kWriters) return ReplaceResult::kBusy;
    if (lease == Lease::kHeld) ReleaseLease(fd.Get());
    // A file other than the one the last round read bears the name: it was
    // renamed into place.
    const bool bRenamedIn = m_lastRead && !SameFile(*m_lastRead, stOpen);
    m_lastRead = stOpen;
    Look look;
    switch (Settle(fd.Get(), m_known, lease == Lease::kHeld, bRenamedIn, target, m_settleDeadline, look)) {
      case Settled::kFailed: return ReplaceResult::kRefused;
      case Settled::kBusy: return ReplaceResult::kBusy;
      case Settled::kMoved: return std::nullopt;
      case Settled::kYes: break;
    }
    const std::string& read = look.bytes;
    const struct stat& stRead = look.st;
    m_bReadHalfSaved = m_known && LooksHalfSaved(read, *m_known);
    m_known = read;
    LateAgainst(read);
    Step(ReplaceStep::kRead);

    const Replacement replacement = m_make(read, m_late);
    if (replacement.kind == Replacement::Kind::kKeep) {
      Held(read);
      return ReplaceResult::kKept;
    }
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
    bool bInPlace = false;
    if ((stMade.st_uid != stRead.st_uid || stMade.st_gid != stRead.st_gid) &&
        ::fchown(out.Get(), stRead.st_uid, stRead.st_gid) != 0) {
      if (stMade.st_uid != stRead.st_uid) {
        // Another user's file the user may write: a new file would be the
        // user's, so it is written where it is. The temporary file keeps
        // the new content meanwhile, the user's own.
        bInPlace = true;
      } else {
        // The user's own file in a group the user is not in (one handed
        // back with `sudo chown user` keeps root's group): it stays the
        // user's, in the user's group, whose members may do no more than
        // anyone else could.
        mode = (mode & ~mode_t(070)) | ((mode & 07) << 3);
      }
    }
    if (!bInPlace && ::fchmod(out.Get(), mode) != 0) return ReplaceResult::kRefused;
    if (!WriteAllBytes(out.Get(), replacement.content) || ::fsync(out.Get()) != 0 || !out.Close()) {
      return ReplaceResult::kRefused;
    }
    if (bInPlace) return InPlace(fd.Get(), target, look, replacement.content, temporary);
    // Kept open to be looked at, should the exchange be undone.
    Descriptor made(::open(temporary.Path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (made.Get() < 0) return ReplaceResult::kRefused;
    Step(ReplaceStep::kWritten);

    // The file at the name is the one read, as it was read; from here on a
    // writer that opens it is seen.
    lease = WaitForLease(fd.Get(), m_writerDeadline);
    if (lease == Lease::kWriters) return ReplaceResult::kBusy;
    const bool bLeased = lease == Lease::kHeld;
    if (bLeased) TakeLease(made.Get(), true);
    if (!Unchanged(fd.Get(), target, look)) return std::nullopt;
    Step(ReplaceStep::kChecked);

    const bool bExchanged =
        m_options.bExchange &&
        ::renameat2(AT_FDCWD, temporary.Path().c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
    if (!bExchanged) {
      if (m_options.bExchange && !RenameUnsupported(errno)) return ReplaceResult::kRefused;
      // A file system that cannot exchange: the file read, checked just
      // now, is replaced, and only looked at afterwards.
      if (::rename(temporary.Path().c_str(), target.c_str()) != 0) return ReplaceResult::kRefused;
      temporary.Keep();
      SyncFolder(target.parent_path());
      made.Close();
      return Committed(fd.Get(), read, replacement.content, bLeased);
    }
    // What lost the name is under the temporary name now. Not the file
    // read (an editor renamed its own file over it in between): given its
    // name back at once, before the editor reads the new file for its
    // next save.
    struct stat stLost {};
    bool bUndo = ::lstat(temporary.Path().c_str(), &stLost) != 0 || !SameFile(stLost, stRead);
    if (!bUndo) {
      Step(ReplaceStep::kExchanged);
      if (bLeased) {
        // A writer that opened the file read since the lease was taken,
        // even one opening it right now, broke the lease.
        bUndo = !LeaseIntact(fd.Get());
      } else {
        Pause(kSettle);
        bUndo = !Unchanged(fd.Get(), {}, look);
      }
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
    return Committed(fd.Get(), read, replacement.content, bLeased);
  }

  // The file read (fd), another user's, written where it is once it is
  // checked to be as read; the temporary file beside it holds content until
  // then (and afterwards, should the file be left neither as it was nor
  // as it should be).
  std::optional<ReplaceResult> InPlace(int fd, const std::filesystem::path& target, const Look& look,
                                       const std::string& content, TemporaryName& temporary) {
    Step(ReplaceStep::kWritten);
    Descriptor out(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (out.Get() < 0) {
      if (errno == ENOENT || errno == ELOOP) return std::nullopt;
      return ReplaceResult::kRefused;
    }
    struct stat stOut {};
    if (::fstat(out.Get(), &stOut) != 0 || !SameFile(stOut, look.st)) return std::nullopt;
    if (!Unchanged(fd, target, look)) return std::nullopt;
    Step(ReplaceStep::kChecked);
    if (!WriteOver(out.Get(), content)) {
      // The file as it was read, not a part of the new one (a full disk
      // takes no more than the file had); failing that, the new content
      // stays beside it for the next start.
      if (!WriteOver(out.Get(), look.bytes)) temporary.Keep();
      return ReplaceResult::kRefused;
    }
    m_known = content;
    m_late.clear();
    m_lateBase = content;
    Step(ReplaceStep::kCommitted);
    // A writer that wrote into it meanwhile: read again.
    if (ReadFrom(fd, m_options.nMaxRead) != content) return std::nullopt;
    Held(content);
    return ReplaceResult::kReplaced;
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
    Held(replacement.content);
    return ReplaceResult::kReplaced;
  }

  // The file open as fd, when path is given the one bearing it, holds what
  // look saw (as its size says too, for a file longer than was read). The
  // name is looked at last: right before it is taken.
  bool Unchanged(int fd, const std::filesystem::path& path, const Look& look) const {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size != look.st.st_size) return false;
    if (ReadFrom(fd, m_options.nMaxRead) != look.bytes) return false;
    return path.empty() || (::lstat(path.c_str(), &st) == 0 && SameFile(st, look.st));
  }

  // The new file (content) bears the name. The file read (fd) is looked at
  // once more, after a writer that still had it open: what it holds beyond
  // read goes into the file at the name in the next round.
  std::optional<ReplaceResult> Committed(int fd, const std::string& read, const std::string& content, bool bLeased) {
    if (bLeased) ReleaseLease(fd);
    m_known = content;
    m_late.clear();
    m_lateBase = content;
    Held(content);
    Step(ReplaceStep::kCommitted);
    TakeLateLines(fd, read, m_bReadHalfSaved);
    if (m_late.empty()) return ReplaceResult::kReplaced;
    return std::nullopt;
  }

  // The lines of the file open as fd that known does not hold, for the
  // next round; read once no writer has it open (with a lease) and once it
  // has settled. bWatch: known looked half saved when it was read, a save
  // that may still be written into the file: unless a lease shows that
  // nobody has it open, the file is watched for a long quiet while first.
  void TakeLateLines(int fd, const std::string& known, bool bWatch = false) {
    const Lease lease = WaitForLease(fd, Clock::now() + kWriterWait);
    if (lease == Lease::kHeld) ReleaseLease(fd);
    if (lease == Lease::kNone) Pause(kSettle);
    // At least one long quiet while, even late in the replacement.
    const Clock::time_point deadline = std::max(m_settleDeadline, Clock::now() + 2 * kLongQuiet);
    Look look;
    if (Settle(fd, known, lease == Lease::kHeld, false, {}, deadline, look) == Settled::kFailed) return;
    // A save that had emptied the file before it was read may only now be
    // written into it.
    if (look.bytes == known && bWatch && lease != Lease::kHeld &&
        HoldsStill(fd, look.st, {}, kLongQuiet, deadline) == Still::kChanged) {
      if (Settle(fd, known, false, false, {}, deadline, look) == Settled::kFailed) return;
    }
    if (look.bytes == known) return;
    for (std::string& line : LinesAdded(known, look.bytes)) m_late.push_back(std::move(line));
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
    if (const std::optional<std::string> now = ReadFrom(fd.Get(), m_options.nMaxRead)) LateAgainst(*now);
    if (m_late.empty()) return;
    std::string text;
    char last = '\n';
    if (::fstat(fd.Get(), &st) == 0 && st.st_size > 0 && ::pread(fd.Get(), &last, 1, st.st_size - 1) != 1) last = '\n';
    if (last != '\n' && last != '\r') text += m_options.lineEnd;
    for (const std::string& line : m_late) text += line + m_options.lineEnd;
    if (WriteAllBytes(fd.Get(), text)) m_late.clear();
  }

  const MakeReplacement& m_make;
  const ReplaceOptions& m_options;
  Clock::time_point m_writerDeadline;
  Clock::time_point m_settleDeadline;
  // What the file was last known to hold: the caller's, then each read's
  // and each write's.
  std::optional<std::string> m_known;
  // The file the last round read, and whether it looked half saved then.
  std::optional<struct stat> m_lastRead;
  bool m_bReadHalfSaved = false;
  // Lines the file at the name must get, missing from m_lateBase.
  std::vector<std::string> m_late;
  std::string m_lateBase;
};

// The last line of text when it has no line end ("" when it has one).
std::string_view UnendedLastLine(std::string_view text) {
  const std::size_t end = text.find_last_of("\r\n");
  return end == std::string_view::npos ? text : text.substr(end + 1);
}

bool BeginsALineOf(std::string_view part, const std::string& text) {
  for (std::string_view line : LinesOf(text)) {
    if (line.starts_with(part)) return true;
  }
  return false;
}

}  // namespace

ReplaceResult ReplaceEditedFile(const std::filesystem::path& file, const MakeReplacement& make,
                                const ReplaceOptions& options) {
  return Replacer(make, options).Run(file);
}

int RestoreFromTemporaryFiles(const std::filesystem::path& file,
                              const std::function<bool(std::string_view line)>& restore, std::size_t nMaxRead,
                              const std::string& lineEnd) {
  const std::filesystem::path target = LinkTarget(file);
  if (target.empty() || !target.has_filename()) return 0;
  std::vector<std::filesystem::path> leftovers;
  std::error_code ec;
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsTemporaryFileOf(it->path().filename().string(), target)) leftovers.push_back(it->path());
  }
  if (leftovers.empty()) return 0;
  // The oldest first, as they were left.
  const auto modified = [](const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? std::pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec) : std::pair(0L, 0L);
  };
  std::sort(leftovers.begin(), leftovers.end(), [&](const auto& a, const auto& b) {
    return std::pair(modified(a), a) < std::pair(modified(b), b);
  });

  Descriptor out(::open(target.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat stFile {};
  const bool bMissing = out.Get() < 0 && errno == ENOENT;
  if (!bMissing && (out.Get() < 0 || ::fstat(out.Get(), &stFile) != 0 || !S_ISREG(stFile.st_mode))) return -1;
  std::string held;
  if (!bMissing) {
    std::optional<std::string> now = ReadFrom(out.Get(), nMaxRead);
    if (!now) return -1;
    held = std::move(*now);
  }

  // What goes back, line by line, after a line end the file's last line
  // may lack.
  const std::string join = !held.empty() && !EndsWithLineEnd(held) ? lineEnd : std::string();
  std::string text;
  int nRestored = 0;
  std::vector<std::filesystem::path> read;
  for (const std::filesystem::path& leftover : leftovers) {
    Descriptor in(::open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    // Only what one of the file's writers left: a file of the user's (or of
    // the file's owner, for a start as root).
    if (in.Get() < 0 || ::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_uid != ::geteuid() && (bMissing || st.st_uid != stFile.st_uid)) continue;
    const std::optional<std::string> bytes = ReadFrom(in.Get(), nMaxRead);
    if (!bytes) continue;
    read.push_back(leftover);
    const std::string known = held + join + text;
    std::vector<std::string> lines = LinesAdded(known, *bytes);
    // A write cut short leaves the beginning of a line the file holds (or
    // of one past what was read).
    const std::string_view cut = UnendedLastLine(*bytes);
    if (!cut.empty() && !lines.empty() && lines.back() == cut &&
        (bytes->size() >= nMaxRead || BeginsALineOf(cut, known))) {
      lines.pop_back();
    }
    for (const std::string& line : lines) {
      if (!restore(line)) continue;
      text += line + lineEnd;
      ++nRestored;
    }
  }
  if (!text.empty()) {
    Descriptor made(bMissing ? ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                      0666)
                             : -1);
    const int fd = bMissing ? made.Get() : out.Get();
    if (fd < 0) return -1;
    text.insert(0, join);
    // On the medium before the files that held the lines go.
    if (!WriteAllBytes(fd, text) || ::fdatasync(fd) != 0) return -1;
  }
  for (const std::filesystem::path& leftover : read) ::unlink(leftover.c_str());
  return nRestored;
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
