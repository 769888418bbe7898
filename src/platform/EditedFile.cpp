#include "platform/EditedFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <iterator>
#include <chrono>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Descriptor.h"
#include "platform/FileReads.h"
#include "platform/FolderHandle.h"
#include "platform/OwnWay.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds of reading, writing and checking before a replacement that keeps
// meeting changes gives up: at least this many, and more while the wait
// for a file to settle (kSettleWait) is not used up, up to the most.
constexpr int kRounds = 5;
constexpr int kMostRounds = 50;
// How long writers that have the file open are waited for, in all.
constexpr auto kWriterWait = std::chrono::milliseconds(250);
// How long a file that changed since it was last known is waited for, in
// all, until it has settled.
constexpr auto kSettleWait = std::chrono::milliseconds(1500);
// How long a file that changed since it was last known must hold still to
// be taken as saved. One that looks half saved (emptied, shrunk, its last
// line without an end) is waited for until it looks whole, and taken as it
// stands only once it has held still for ReplaceOptions::halfSavedQuiet:
// an editor may truncate it and write it a good while later, on a busy
// machine or over a network. That wait may take kSettleWait beyond it in
// all, for a file that keeps changing and still looks half saved. Both
// count from the file's own last change (FileClock).
constexpr auto kQuiet = std::chrono::milliseconds(20);
constexpr auto kPoll = std::chrono::milliseconds(2);

// The first line of the record an in-place write keeps beside the file.
constexpr std::string_view kRecordMark = "in-place write 1\n";

// The temporary name in the file's folder, removed with whatever file
// bears it when the round ends, unless it is kept.
class TemporaryName {
 public:
  explicit TemporaryName(const FolderHandle& folder) : m_folder(folder) {}
  ~TemporaryName() {
    if (!m_name.empty()) ::unlinkat(m_folder.fd(), m_name.c_str(), 0);
  }
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  std::string& Name() { return m_name; }
  void Keep() { m_name.clear(); }

 private:
  const FolderHandle& m_folder;
  std::string m_name;
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The same times of a file's content and of its inode.
bool SameTimes(const struct stat& a, const struct stat& b) {
  const auto same = [](const struct timespec& x, const struct timespec& y) {
    return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
  };
  return same(a.st_mtim, b.st_mtim) && same(a.st_ctim, b.st_ctim);
}

// A file system that has no exchange.
bool ExchangeUnsupported(int nError) { return nError == EINVAL || nError == ENOSYS || nError == EOPNOTSUPP; }

bool Exchange(const FolderHandle& folder, const std::string& a, const std::string& b) {
  return ::renameat2(folder.fd(), a.c_str(), folder.fd(), b.c_str(), RENAME_EXCHANGE) == 0;
}

// What bears name in folder, not through a link: its inode and kind only.
int LookAtName(const FolderHandle& folder, const std::string& name, struct stat& st) {
  return LookAtNameOnly(folder.fd(), name.c_str(), st);
}

int LookAtName(const FileAt& at, struct stat& st) { return LookAtName(at.folder, at.name, st); }

int OpenExisting(const FolderHandle& folder, const std::string& name, int nMode) {
  return ::openat(folder.fd(), name.c_str(), nMode | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

int OpenExisting(const FileAt& at, int nMode) { return OpenExisting(at.folder, at.name, nMode); }

// The first nMax bytes of the open file, from its start; nullopt when it
// cannot be read.
std::optional<std::string> ReadFrom(int fd, std::size_t nMax) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return std::nullopt;
  std::string bytes;
  if (!ReadUpTo(fd, nMax, bytes)) return std::nullopt;
  return bytes;
}

// Reads on from the end of bytes, up to nMax bytes in all, the open file
// being nSize bytes long as far as is known: until its end, or a byte past
// nSize (it has grown). A read that ends at nSize is taken as its end.
bool ReadOn(int fd, std::size_t nMax, off_t nSize, std::string& bytes) {
  const std::size_t nWant = std::min(nMax, std::size_t(std::max<off_t>(nSize, 0)) + 1);
  while (bytes.size() < nWant) {
    const std::size_t nDone = bytes.size();
    bytes.resize(nWant);
    const ssize_t n = ::pread(fd, bytes.data() + nDone, nWant - nDone, off_t(nDone));
    bytes.resize(nDone + std::size_t(std::max<ssize_t>(n, 0)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0 || off_t(bytes.size()) >= nSize) break;
  }
  return true;
}

// The first nMax bytes of the open file of nSize bytes (as an fstat just
// now said); nullopt when it cannot be read.
std::optional<std::string> ReadKnownSize(int fd, std::size_t nMax, off_t nSize) {
  std::string bytes;
  if (!ReadOn(fd, nMax, nSize, bytes)) return std::nullopt;
  return bytes;
}

// What an open file held at a moment: its bytes, and its inode's state just
// after they were read.
struct Look {
  std::string bytes;
  struct stat st {};
};

// nSize: the file's length as last seen; a file found longer than what was
// read once it has been read is read on.
std::optional<Look> LookAt(int fd, std::size_t nMax, off_t nSize) {
  Look look;
  for (;;) {
    if (!ReadOn(fd, nMax, nSize, look.bytes) || ::fstat(fd, &look.st) != 0) return std::nullopt;
    if (look.bytes.size() >= nMax || off_t(look.bytes.size()) >= look.st.st_size) return look;
    nSize = look.st.st_size;
  }
}

// The same from the state st the open file had just before it is read (as
// an fstat just now said): a file read whole to that length is taken with
// that state, with no look at it after the read (on a network share, a call
// of its own). A change in between shows in its times when the file is
// checked before its name is taken (Unchanged), and the round is read again.
std::optional<Look> LookAt(int fd, std::size_t nMax, const struct stat& st) {
  Look look;
  if (!ReadOn(fd, nMax, st.st_size, look.bytes)) return std::nullopt;
  if (off_t(look.bytes.size()) != st.st_size && look.bytes.size() < nMax) return LookAt(fd, nMax, st.st_size);
  look.st = st;
  return look;
}

bool SameLook(const Look& a, const Look& b) {
  return a.bytes == b.bytes && a.st.st_size == b.st.st_size && SameTimes(a.st, b.st);
}

// The last change of a file (or folder): its change time, which the file
// system sets at every change of it and nobody can set otherwise. Not its
// modification time, which whoever may write it sets to any moment, past
// or ahead (touch -d, cp -p and rsync -t from a machine whose clock is
// ahead, a sync tool): such a file has changed when it was set so.
std::chrono::nanoseconds LastChange(const struct stat& st) { return ChangeTime(st); }

// The clock a file system stamps its files' times with, which is not this
// program's on a network file system: read off a file made for it in the
// folder, once, and carried on by the steady clock from that moment.
class FileClock {
 public:
  // ahead: tests, as if the file system's clock were that much later.
  explicit FileClock(std::chrono::milliseconds ahead) : m_ahead(ahead) {}

  // How long before now st last changed (LastChange), on the clock of the
  // file system the file at lies on; nothing (zero) when that cannot be
  // told, or for a change time ahead of it (the clock set back since): such
  // a file is still only once it holds still while it is looked at.
  Clock::duration Since(const struct stat& st, const FileAt& at) {
    if (!m_bRead) Read(at);
    if (!m_stamp) return Clock::duration::zero();
    const std::chrono::nanoseconds now = *m_stamp + (Clock::now() - m_at) + m_ahead;
    return std::max(std::chrono::duration_cast<Clock::duration>(now - LastChange(st)), Clock::duration::zero());
  }

 private:
  // The stamp of a file made now beside the file at (FileSystemNow: where
  // the file system allows it, one without a name, so that the folder's own
  // times stay as they are: they tell when a file in it went).
  void Read(const FileAt& at) {
    m_bRead = true;
    m_stamp = FileSystemNow(at.folder, at.name);
    m_at = Clock::now();
  }

  const std::chrono::milliseconds m_ahead;
  bool m_bRead = false;
  std::optional<std::chrono::nanoseconds> m_stamp;
  Clock::time_point m_at;
};

bool EndsWithLineEnd(std::string_view text) { return text.ends_with('\n') || text.ends_with('\r'); }

// A file that looks caught in the middle of a save, whatever was known of
// it before (it may have been read in that state): empty, shorter than it
// was known, or its last line without an end (a part of it written). The
// zero bytes that a write in place cut short leaves at the end (kept by an
// edit since) are no part of a line, and no editor writes them.
bool LooksHalfSaved(const std::string& now, const std::optional<std::string>& known) {
  const std::string_view text = std::string_view(now).substr(0, now.find_last_not_of('\0') + 1);
  return text.empty() || !EndsWithLineEnd(text) || (known && now.size() < known->size());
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

// bLeases: leases are asked for, and the lease signal is ignored
// (LeaseSignalIgnored). The signal is told each time: a lease given up
// takes it back.
Lease TakeLease(int fd, bool bLeases) {
  if (!bLeases) return Lease::kNone;
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return Lease::kNone;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return Lease::kHeld;
  return errno == EAGAIN ? Lease::kWriters : Lease::kNone;
}

// Nobody opened the file for writing since the lease was taken.
bool LeaseIntact(int fd) { return ::fcntl(fd, F_GETLEASE) == F_RDLCK; }

void ReleaseLease(int fd) { ::fcntl(fd, F_SETLEASE, F_UNLCK); }

// Writes bytes over the open file from its start.
bool WriteFromStart(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// The length a write in place of after over before gives the file while it
// writes: one byte past the longer of the two, so that the file ends with a
// zero byte until the write is done.
std::size_t CutLength(std::string_view before, std::string_view after) {
  return std::max(before.size(), after.size()) + 1;
}

// Writes after in place over the open file that holds before: made
// CutLength long, written, cut to after's length (the file's content; not
// flushed).
bool WriteInPlace(int fd, std::string_view before, std::string_view after) {
  return ::ftruncate(fd, off_t(CutLength(before, after))) == 0 && WriteFromStart(fd, after) &&
         ::ftruncate(fd, off_t(after.size())) == 0;
}

// What a write in place of after over before (WriteInPlace) leaves when it
// is cut short: CutLength bytes, the first k of them after's (for some k up
// to after's length) and the rest what the file was made to hold first
// (before, then zero bytes). A finished write, and an editor's save, leave
// no such file.
bool IsCutWrite(std::string_view now, std::string_view before, std::string_view after) {
  if (now.size() != CutLength(before, after)) return false;
  const std::size_t nSame = std::mismatch(now.begin(), now.end(), after.begin(), after.end()).first - now.begin();
  for (std::size_t i = nSame; i < now.size(); ++i) {
    if (now[i] != (i < before.size() ? before[i] : '\0')) return false;
  }
  return true;
}

// Writes bytes over the open file from its start, cuts it after them and
// flushes it.
bool WriteOver(int fd, std::string_view bytes) {
  return WriteFromStart(fd, bytes) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
}

// The file a chain of links at path ends at, when the way to it is the
// user's (platform/OwnWay.h): the folder it lies in, open as the walk judged
// it, and its name there; everything done to the file goes through that
// handle. Nothing (an empty folder) otherwise; *pMissing: the way ends in a
// folder that does not exist. The file found at the end (which may be put
// there after the walk) is judged once open (TakenIn). *pEnd: what bears
// the name as the walk looked at it (no link: the walk follows links),
// nullopt for nothing.
FileAt Target(const std::filesystem::path& path, bool* pMissing = nullptr, MakeFolders make = MakeFolders::kNone,
              std::optional<struct stat>* pEnd = nullptr) {
  if (pMissing != nullptr) *pMissing = false;
  OwnWay way = WalkOwnWay(path, make);
  if (way.verdict != OwnWay::Verdict::kOwn) return {};
  if (pEnd != nullptr) *pEnd = way.bExists ? std::optional<struct stat>(way.st) : std::nullopt;
  const auto nNames = std::distance(way.rest.begin(), way.rest.end());
  if (nNames > 1) {
    if (pMissing != nullptr) *pMissing = true;
    return {};
  }
  // A folder at the end is looked at as "." (no plain file).
  return {std::move(way.folder), nNames == 0 ? std::string(".") : way.rest.string()};
}

}  // namespace

FolderHandle KeptFolder(const std::filesystem::path& path) {
  if (path.empty() || !path.has_parent_path()) return {};
  OwnWay way = WalkOwnWay(path.parent_path(), MakeFolders::kAll);
  if (way.verdict != OwnWay::Verdict::kOwn || !way.bExists || !way.rest.empty()) return {};
  return std::move(way.folder);
}

bool KeptFolderHolds(const FolderHandle& kept, const std::filesystem::path& folder, struct stat* pFolder) {
  if (kept.empty()) return false;
  // The folder at the path now, its way resolved by the system as the
  // user's path says (each name on it looked up again: on a network share
  // a call each), its state as that look-up had it; and the kept one's
  // identity, which no call need ask.
  struct statx atPath {};
  struct stat own {};
  if (::statx(AT_FDCWD, folder.empty() ? "." : folder.c_str(), AT_STATX_DONT_SYNC, STATX_BASIC_STATS, &atPath) != 0 ||
      StateAsOpened(kept.fd(), own) != 0 || makedev(atPath.stx_dev_major, atPath.stx_dev_minor) != own.st_dev ||
      atPath.stx_ino != own.st_ino) {
    return false;
  }
  struct stat st = own;
  st.st_mode = atPath.stx_mode;
  st.st_nlink = atPath.stx_nlink;
  st.st_uid = atPath.stx_uid;
  st.st_gid = atPath.stx_gid;
  if (!S_ISDIR(st.st_mode) || !UserOrRoot(st.st_uid) || OthersMayWrite(kept.fd(), st)) return false;
  if (pFolder != nullptr) *pFolder = st;
  return true;
}

bool ThroughKept(const FolderHandle& kept, const std::filesystem::path& path, FileAt& at,
                 std::optional<struct stat>* pEnd, Descriptor* pLooked, bool* pFolderGone) {
  if (pFolderGone != nullptr) *pFolderGone = false;
  if (kept.empty() || !path.has_filename()) return false;
  if (!KeptFolderHolds(kept, path.parent_path(), nullptr)) {
    if (pFolderGone != nullptr) *pFolderGone = true;
    return false;
  }
  std::string name = path.filename().string();
  struct stat st {};
  std::optional<struct stat> end;
  // Kept looked up where the caller opens it next: no second look-up of
  // its name then.
  Descriptor looked(pLooked != nullptr ? LookUpAt(kept, name, st) : -1);
  if (pLooked != nullptr ? looked.Get() >= 0 : LookAtNameOnly(kept.fd(), name.c_str(), st) == 0) {
    // A link is followed by the walk, as the user's path says.
    if (S_ISLNK(st.st_mode)) return false;
    end = st;
  } else if (errno != ENOENT) {
    return false;
  }
  if (pEnd != nullptr) *pEnd = end;
  if (pLooked != nullptr) pLooked->Reset(looked.Release());
  at = {kept, std::move(name)};
  return true;
}

namespace {

class Replacer {
 public:
  Replacer(const MakeReplacement& make, const ReplaceOptions& options)
      : m_make(make),
        m_options(options),
        m_fileClock(options.fileClockAhead),
        m_known(options.known),
        m_bKnownIsOwn(options.bKnownIsOwn) {}

  ReplaceResult Run(const std::filesystem::path& file) {
    if (file.empty()) return ReplaceResult::kRefused;
    const Clock::time_point start = Clock::now();
    m_writerWaitLeft = kWriterWait;
    m_settleDeadline = start + kSettleWait;
    m_halfSavedDeadline = start + m_options.halfSavedQuiet + kSettleWait;
    m_bLeases = m_options.bLeases && LeaseSignalIgnored();
    for (int nRound = 0; nRound < kMostRounds && (nRound < kRounds || Clock::now() < m_settleDeadline); ++nRound) {
      if (Stopped()) break;
      if (m_options.pGate != nullptr) m_options.pGate->Looking();
      // The folders the file lies in are made by the first round's walk;
      // a later round's finds them. What bears the name is as the walk
      // looked at it (a link made there since is not followed by the
      // opening: looked at again next round).
      std::optional<struct stat> end;
      FileAt target;
      Descriptor looked;
      bool bFolderGone = false;
      if (!ThroughKept(m_options.folder, file, target, &end, &looked, &bFolderGone)) {
        if (bFolderGone && m_options.pFolderLost != nullptr) *m_options.pFolderLost = true;
        target = Target(file, nullptr, nRound == 0 && m_options.bMakeFolders ? MakeFolders::kBeforeEnd : MakeFolders::kNone,
                        &end);
      }
      if (target.folder.empty()) return ReplaceResult::kRefused;
      std::optional<ReplaceResult> result;
      if (!end) {
        result = Missing(target);
      } else if (S_ISREG(end->st_mode)) {
        result = Existing(target, looked.Get(), *end);
      } else {
        return ReplaceResult::kRefused;
      }
      if (result) return *result;
    }
    return ReplaceResult::kBusy;
  }

 private:
  void Step(ReplaceStep step) const {
    if (m_options.onStep) m_options.onStep(step);
  }

  bool Stopped() const { return m_options.pGate != nullptr && m_options.pGate->Stopped(); }

  // Stopped with its temporary file written (the program is closing): the
  // file is left as it is, and the temporary file for a later start to
  // remove (FinishCutWrites, as after a kill), so that the stop makes no
  // more calls on the file system than closing what it has open.
  ReplaceResult Stop(TemporaryName& temporary) const {
    temporary.Keep();
    return ReplaceResult::kBusy;
  }

  // The name may be taken now: not once the gate is closed.
  bool BeginTaking() const { return m_options.pGate == nullptr || m_options.pGate->BeginTaking(); }
  void EndTaking(bool bTaken) const {
    if (m_options.pGate != nullptr) m_options.pGate->EndTaking(bTaken);
  }

  void Held(const std::optional<std::string>& content) const {
    if (m_options.pHeld != nullptr) *m_options.pHeld = content;
  }

  // Waits until nobody has the file open for writing, for what is left of
  // kWriterWait: the time spent waiting for writers counts, not the time
  // the replacement took otherwise (a writer met once a save has been
  // waited for is waited for too).
  Lease WaitForLease(int fd) {
    const Clock::time_point begun = Clock::now();
    for (bool bWaiting = false;; bWaiting = true) {
      const Lease lease = TakeLease(fd, m_bLeases);
      const Clock::duration waited = Clock::now() - begun;
      if (lease != Lease::kWriters || waited >= m_writerWaitLeft || Stopped()) {
        m_writerWaitLeft -= std::min(waited, m_writerWaitLeft);
        return lease;
      }
      if (!bWaiting) Step(ReplaceStep::kWaiting);
      std::this_thread::sleep_for(kPoll);
    }
  }

  enum class Still { kYes, kChanged, kMoved, kOut };

  // The file open as fd keeps the inode state st for time (looked at every
  // kPoll) and the name path; kOut when stopped, or when deadline comes
  // first. A time that would end past deadline is still watched up to it: a
  // save that goes on meanwhile (the file whole at last) is seen.
  Still HoldsStill(int fd, const struct stat& st, const FileAt& path, Clock::duration time,
                   Clock::time_point deadline) const {
    const Clock::time_point end = Clock::now() + time;
    const Clock::time_point until = std::min(end, deadline);
    for (Clock::time_point now = Clock::now(); now < until; now = Clock::now()) {
      if (Stopped()) return Still::kOut;
      std::this_thread::sleep_for(std::min<Clock::duration>(kPoll, until - now));
      struct stat stNow {};
      if (::fstat(fd, &stNow) != 0 || stNow.st_size != st.st_size || !SameTimes(stNow, st)) {
        return Still::kChanged;
      }
      if (LookAtName(path, stNow) != 0 || !SameFile(stNow, st)) return Still::kMoved;
    }
    return Stopped() || end > deadline ? Still::kOut : Still::kYes;
  }

  enum class Settled { kYes, kBusy, kMoved, kFailed };

  // Whether the file as look saw it is to be waited for before it is
  // replaced: when it looks half saved, or differs from what was last known
  // while a writer may still have it open (no lease says otherwise). A file
  // put at the name since the last round (bRenamedIn) is waited for only
  // when it is empty or its last line has no end: an editor that renames
  // its file over the name writes it whole first (waiting would only bring
  // the replacement to the moment of its next save), but one that makes a
  // new file at the name writes it there.
  bool Unsettled(const Look& look, bool bNoWriters, bool bRenamedIn) const {
    // What the caller itself wrote into it, as it wrote it: no save of
    // another's is in it, whatever its form.
    if (m_bKnownIsOwn && m_known && look.bytes == *m_known) return false;
    if (bRenamedIn) return LooksHalfSaved(look.bytes, std::nullopt);
    const bool bChanged = m_known && look.bytes != *m_known;
    return LooksHalfSaved(look.bytes, m_known) || (bChanged && !bNoWriters);
  }

  // Waits, from look (what the file open as fd held when it was first
  // looked at; bRenamedIn: put at the name since the last round), until the
  // file has settled (Unsettled no longer holds), or
  // has held still for a quiet while since its own last change (its times:
  // FileClock): kQuiet, or halfSavedQuiet when it looks half saved; look is
  // then what it holds. A file that has stood still that long already is
  // not waited for. kMoved when path stops bearing the file meanwhile;
  // kBusy when it kept changing up to the deadline (or the replacement was
  // stopped).
  Settled Settle(int fd, bool bNoWriters, bool bRenamedIn, const FileAt& path, Look& look) {
    // Once it looked half saved, the file is waited for up to the later
    // deadline: also for the moment it must hold still once whole.
    bool bWasHalfSaved = false;
    while (Unsettled(look, bNoWriters, bRenamedIn)) {
      const bool bHalfSaved = LooksHalfSaved(look.bytes, bRenamedIn ? std::nullopt : m_known);
      bWasHalfSaved = bWasHalfSaved || bHalfSaved;
      const Clock::duration quiet = bHalfSaved ? Clock::duration(m_options.halfSavedQuiet) : Clock::duration(kQuiet);
      const Clock::duration stillFor = m_fileClock.Since(look.st, path);
      if (stillFor >= quiet) break;
      Step(ReplaceStep::kWaiting);
      const Clock::time_point deadline = bWasHalfSaved ? m_halfSavedDeadline : m_settleDeadline;
      const Still still = HoldsStill(fd, look.st, path, quiet - stillFor, deadline);
      if (still == Still::kMoved) return Settled::kMoved;
      if (still == Still::kOut) return Settled::kBusy;
      std::optional<Look> again = LookAt(fd, m_options.nMaxRead, look.st.st_size);
      if (!again) return Settled::kFailed;
      if (still == Still::kYes && SameLook(*again, look)) break;
      look = std::move(*again);
    }
    return Settled::kYes;
  }

  // One round over the file at target (nLooked: looked up already, its
  // state looked; -1: opened by its name); nullopt: it changed, read it
  // again.
  std::optional<ReplaceResult> Existing(const FileAt& target, int nLooked, const struct stat& looked) {
    OpenFailure failure = OpenFailure::kNone;
    Descriptor fd(nLooked >= 0 ? OpenLookedUp(target, nLooked, looked, &failure) : OpenExisting(target, O_RDONLY));
    if (fd.Get() < 0) {
      // Gone or made a link meanwhile: looked at again. Anything else (not
      // permitted above all) leaves it alone: a file that cannot be read
      // would lose its lines.
      if (failure == OpenFailure::kOthers) return ReplaceResult::kRefused;
      if (errno == ENOENT || errno == ELOOP || failure == OpenFailure::kNotPlainFile) return std::nullopt;
      return ReplaceResult::kRefused;
    }
    // No plain file, or one another user may write (its owner, others by
    // its mode or access list, or a second name where others may put
    // files): neither read nor written (judged already when it was
    // opened as looked up).
    // Its state as the opening's look-up of the name just had it: on a
    // network share, no call of its own (a change after that shows in its
    // times when it is checked before its name is taken).
    struct stat stOpen {};
    if (StateAsOpened(fd.Get(), stOpen) != 0 || (nLooked < 0 && !TakenIn(target, fd.Get(), stOpen))) {
      return ReplaceResult::kRefused;
    }
    // Not read while someone writes it: an editor's save is read whole.
    Lease lease = WaitForLease(fd.Get());
    if (lease == Lease::kWriters) return ReplaceResult::kBusy;
    if (lease == Lease::kHeld) ReleaseLease(fd.Get());
    // A file other than the one the last round read bears the name: it was
    // renamed into place.
    const bool bRenamedIn = m_lastRead && !SameFile(*m_lastRead, stOpen);
    m_lastRead = stOpen;
    std::optional<Look> first = LookAt(fd.Get(), m_options.nMaxRead, stOpen);
    if (!first) return ReplaceResult::kRefused;
    Look look = std::move(*first);
    // What the file as it stands asks for: one that is to stay as it is is
    // not waited for, whatever its form (leaving it loses nothing of a save
    // in its middle); one to be replaced is replaced only once it has
    // settled, with what it holds then.
    Replacement replacement = m_make(look.bytes);
    if (replacement.kind == Replacement::Kind::kWrite && Unsettled(look, lease == Lease::kHeld, bRenamedIn)) {
      switch (Settle(fd.Get(), lease == Lease::kHeld, bRenamedIn, target, look)) {
        case Settled::kFailed: return ReplaceResult::kRefused;
        case Settled::kBusy: return ReplaceResult::kBusy;
        case Settled::kMoved: return std::nullopt;
        case Settled::kYes: break;
      }
      // Made again once waited for, whatever the file holds now: what the
      // caller has to write may have changed meanwhile too (the last
      // choice wins over a write that waited).
      replacement = m_make(look.bytes);
    }
    if (look.bytes != m_known) {
      m_known = look.bytes;
      m_bKnownIsOwn = false;
    }
    Step(ReplaceStep::kRead);

    if (replacement.kind == Replacement::Kind::kKeep) {
      Held(look.bytes);
      return ReplaceResult::kKept;
    }
    if (replacement.kind == Replacement::Kind::kRefuse) return ReplaceResult::kRefused;
    if (Stopped()) return ReplaceResult::kBusy;
    // A file the user may not write (made read-only) stays as it is; one
    // gone meanwhile is looked at again.
    // Asked of the file read, open (no second look-up of its name: the name
    // is checked to bear it before it is taken); by its name where the
    // system cannot.
    if (::faccessat(fd.Get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH) != 0 &&
        (errno != EINVAL || ::faccessat(target.folder.fd(), target.name.c_str(), W_OK, AT_EACCESS) != 0)) {
      if (errno == ENOENT) return std::nullopt;
      return ReplaceResult::kRefused;
    }

    // The kind of write is known: whatever the file holds from now on is
    // judged by the check before the name is taken.
    if (m_options.pGate != nullptr) m_options.pGate->Looked();
    if (Stopped()) return ReplaceResult::kBusy;

    // The new file, with the owner and permissions of the one it replaces,
    // readable by no one else until it has them.
    TemporaryName temporary(target.folder);
    struct stat stMade {};
    Descriptor out(CreateTemporaryFileAt(target.folder, target.name, &temporary.Name(), &stMade));
    if (out.Get() < 0) return ReplaceResult::kRefused;
    // Root's file the user may write (through the user's private group, or
    // an access list that names the user): a new file would be the user's,
    // so it is written where it is.
    if (stMade.st_uid != look.st.st_uid) {
      if (::fchown(out.Get(), look.st.st_uid, gid_t(-1)) != 0) {
        return InPlace(fd.Get(), target, look, replacement.content, out, temporary);
      }
      stMade.st_uid = look.st.st_uid;
    }
    // Its group, mode and access list (the user's own file in a group the
    // user is not in, as `sudo chown user` leaves it, goes to the user's
    // group), as every replaced file's.
    // (The states of both as just looked at: the file read is checked to be
    // unchanged, its times included, before the name is taken.)
    // A stop is looked for between the calls: on a slow network share each
    // is a round trip.
    if (Stopped()) return Stop(temporary);
    if (!KeepPermissionsOfReplaced(target, out.Get(), fd.Get(), &stMade, &look.st, [this] { return Stopped(); })) {
      return Stopped() ? Stop(temporary) : ReplaceResult::kRefused;
    }
    if (Stopped()) return Stop(temporary);
    if (!WriteAllBytes(out.Get(), replacement.content)) return ReplaceResult::kRefused;
    if (Stopped()) return Stop(temporary);
    if (::fsync(out.Get()) != 0) return ReplaceResult::kRefused;
    if (Stopped()) return Stop(temporary);
    // Flushed, and closed only once the name is taken: on a network share
    // a close is a call of its own, which the name need not wait for.
    Step(ReplaceStep::kWritten);

    // The file at the name is the one read, as it was read; from here on a
    // writer that opens it is seen, where there is a lease.
    lease = WaitForLease(fd.Get());
    if (lease == Lease::kWriters) return ReplaceResult::kBusy;
    const bool bLeased = lease == Lease::kHeld;
    if (Stopped()) return Stop(temporary);
    if (!Unchanged(fd.Get(), target, look, !m_options.bExchange)) return std::nullopt;
    Step(ReplaceStep::kChecked);

    if (!BeginTaking()) return ReplaceResult::kBusy;
    if (m_options.bExchange && Exchange(target.folder, temporary.Name(), target.name)) {
      Step(ReplaceStep::kExchanged);
      // What lost the name is under the temporary name now. Not the file
      // read (an editor renamed its own file over it in between), or the
      // file read opened for writing since it was checked: the name goes
      // back to it at once, and it is read again.
      struct stat stLost {};
      const bool bUndo = LookAtName(target.folder, temporary.Name(), stLost) != 0 || !SameFile(stLost, look.st) ||
                         (bLeased && !LeaseIntact(fd.Get()));
      if (bUndo) {
        // Should the name not go back, what lost it stays beside it.
        const bool bBack = Exchange(target.folder, temporary.Name(), target.name);
        if (!bBack) temporary.Keep();
        EndTaking(!bBack);
        return std::nullopt;
      }
    } else {
      const int nError = errno;
      // The name is gone (a save that removes the file and makes it anew
      // is in its middle): looked at again, never made from nothing here.
      if (m_options.bExchange && nError == ENOENT) {
        EndTaking(false);
        return std::nullopt;
      }
      if (m_options.bExchange && !ExchangeUnsupported(nError)) {
        EndTaking(false);
        return ReplaceResult::kRefused;
      }
      // A file system that cannot exchange: the new file is renamed over
      // the file read, checked just now (its name too, here).
      struct stat st {};
      if (m_options.bExchange && (LookAtName(target, st) != 0 || !SameFile(st, look.st))) {
        EndTaking(false);
        return std::nullopt;
      }
      if (::renameat(target.folder.fd(), temporary.Name().c_str(), target.folder.fd(), target.name.c_str()) != 0) {
        EndTaking(false);
        return ReplaceResult::kRefused;
      }
      temporary.Keep();
    }
    EndTaking(true);
    Step(ReplaceStep::kCommitted);
    // The new file let go of at once (no writer of the program's left on
    // it). What is left (the file read let go of, the folder's flush, the
    // file that lost the name removed: on a slow share, calls of their own)
    // is handed on where the caller takes it, so that its next write need
    // not wait for it; the file read has no name now once the temporary one
    // goes.
    out.Close();
    std::string lost = temporary.Name();
    temporary.Keep();
    auto tail = std::make_shared<Descriptor>(fd.Release());
    const FolderHandle folder = target.folder;
    std::function<void()> rest = [tail, folder, lost] {
      tail->Close();
      SyncFolderAt(folder);
      if (!lost.empty()) ::unlinkat(folder.fd(), lost.c_str(), 0);
    };
    if (m_options.afterTaking) {
      m_options.afterTaking(std::move(rest));
    } else {
      rest();
    }
    Held(replacement.content);
    return ReplaceResult::kReplaced;
  }

  // The file read (fd), root's, written where it is once it is
  // checked to be as read (WriteInPlace). The record beside it (out, at
  // temporary) says what it held and what it is to hold until the write
  // has ended, for a start after a kill in between (FinishCutWrites).
  std::optional<ReplaceResult> InPlace(int fd, const FileAt& target, const Look& look,
                                       const std::string& content, Descriptor& out, TemporaryName& temporary) {
    const std::string record = FormatInPlaceRecord({look.st.st_dev, look.st.st_ino, look.bytes, content});
    if (!WriteAllBytes(out.Get(), record) || ::fsync(out.Get()) != 0 || !out.Close()) return ReplaceResult::kRefused;
    SyncFolderAt(target.folder);
    Step(ReplaceStep::kWritten);
    Descriptor file(OpenExisting(target, O_WRONLY));
    if (file.Get() < 0) {
      if (errno == ENOENT || errno == ELOOP) return std::nullopt;
      return ReplaceResult::kRefused;
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0 || !SameFile(st, look.st)) return std::nullopt;
    if (!Unchanged(fd, target, look)) return std::nullopt;
    Step(ReplaceStep::kChecked);
    // The file has its new content once it is flushed, not before: a flush
    // that fails puts back what it held, so that the name is being taken
    // until the flush has answered (and what it held is back).
    if (!BeginTaking()) return ReplaceResult::kBusy;
    if (!WriteInPlace(file.Get(), look.bytes, content) || ::fsync(file.Get()) != 0) {
      // The file as it was read, not a part of the new one (a full disk
      // takes no more than the file had); failing that, the record stays
      // for the next start to finish the write.
      if (m_options.pGate != nullptr) m_options.pGate->BeginPuttingBack();
      if (!WriteOver(file.Get(), look.bytes)) temporary.Keep();
      EndTaking(false);
      return ReplaceResult::kRefused;
    }
    Step(ReplaceStep::kWrittenInPlace);
    // A writer that wrote into it meanwhile: read again. The file has the
    // new content once it is read back so.
    m_known = content;
    m_bKnownIsOwn = true;
    const bool bHolds = ReadFrom(fd, m_options.nMaxRead) == content;
    EndTaking(bHolds);
    if (!bHolds) return std::nullopt;
    Step(ReplaceStep::kCommitted);
    Held(content);
    return ReplaceResult::kReplaced;
  }

  enum class Absence { kLasts, kEnded, kBusy };

  // Whether the file at target, missing, stays missing for halfSavedQuiet,
  // counted from the last change of its folder (when it went, at the
  // latest): kEnded as soon as a file bears its name again, kBusy when
  // stopped or past the deadline.
  Absence StaysMissing(const FileAt& target) {
    struct stat stFolder {};
    const Clock::duration gone = ::fstat(target.folder.fd(), &stFolder) == 0
                                     ? m_fileClock.Since(stFolder, target)
                                     : Clock::duration::zero();
    const Clock::duration span = m_options.halfSavedQuiet;
    if (gone >= span) return Absence::kLasts;
    Step(ReplaceStep::kWaiting);
    const Clock::time_point end = Clock::now() + (span - gone);
    for (;;) {
      struct stat st {};
      if (LookAtName(target, st) == 0) return Absence::kEnded;
      const Clock::time_point now = Clock::now();
      if (now >= end) return Absence::kLasts;
      if (Stopped() || now >= m_halfSavedDeadline) return Absence::kBusy;
      std::this_thread::sleep_for(std::min<Clock::duration>(kPoll, end - now));
    }
  }

  // No file at target: made, unless one comes meanwhile. One the caller
  // read or wrote is made only once it has stayed missing (StaysMissing):
  // a save that removes it and makes it anew would find the name taken,
  // and its lines lost.
  std::optional<ReplaceResult> Missing(const FileAt& target) {
    Replacement replacement = m_make(std::nullopt);
    if (replacement.kind == Replacement::Kind::kWrite) {
      // A file made at the name from now on keeps the name its own: the
      // rename below does not replace it.
      if (m_options.pGate != nullptr) m_options.pGate->Looked();
      if (m_known) {
        switch (StaysMissing(target)) {
          case Absence::kEnded: return std::nullopt;
          case Absence::kBusy: return ReplaceResult::kBusy;
          case Absence::kLasts: break;
        }
        // Made again once waited for, as for a file that bears the name.
        replacement = m_make(std::nullopt);
      }
    }
    if (replacement.kind == Replacement::Kind::kKeep) {
      Held(std::nullopt);
      return ReplaceResult::kKept;
    }
    if (replacement.kind == Replacement::Kind::kRefuse) return ReplaceResult::kRefused;
    TemporaryName temporary(target.folder);
    Descriptor out(CreateTemporaryFileAt(target.folder, target.name, &temporary.Name()));
    if (out.Get() < 0) return ReplaceResult::kRefused;
    if (!WriteAllBytes(out.Get(), replacement.content) || ::fsync(out.Get()) != 0 || !out.Close()) {
      return ReplaceResult::kRefused;
    }
    Step(ReplaceStep::kWritten);
    if (m_options.pGate != nullptr) m_options.pGate->BeginChecking();
    if (!BeginTaking()) return ReplaceResult::kBusy;
    if (!RenameWithoutReplacingAt(target.folder, temporary.Name(), target.name, Flush::kNone)) {
      EndTaking(false);
      struct stat st {};
      if (LookAtName(target, st) == 0) return std::nullopt;  // the user's file came first: read
      return ReplaceResult::kRefused;
    }
    temporary.Keep();
    EndTaking(true);
    Step(ReplaceStep::kCommitted);
    SyncFolderAt(target.folder);
    Held(replacement.content);
    return ReplaceResult::kReplaced;
  }

  // The file open as fd, which path bears, holds what look saw (as its
  // size says too, for a file longer than was read). The name is looked at
  // last: right before it is taken; not where the name is to be taken by an
  // exchange (bName false), which itself looks at what lost the name and
  // gives it back when that is not the file read.
  bool Unchanged(int fd, const FileAt& path, const Look& look, bool bName = true) const {
    if (m_options.pGate != nullptr) m_options.pGate->BeginChecking();
    struct stat st {};
    // Its times too: a change of its permissions (its change time) since the
    // look whose state the new file took them from is read again.
    if (::fstat(fd, &st) != 0 || st.st_size != look.st.st_size || !SameTimes(st, look.st)) return false;
    if (ReadKnownSize(fd, m_options.nMaxRead, st.st_size) != look.bytes) return false;
    return !bName || (LookAtName(path, st) == 0 && SameFile(st, look.st));
  }

  const MakeReplacement& m_make;
  const ReplaceOptions& m_options;
  FileClock m_fileClock;
  // Leases are asked for (and their signal is ignored).
  bool m_bLeases = false;
  // What is left of the wait for writers (kWriterWait in all).
  Clock::duration m_writerWaitLeft{};
  Clock::time_point m_settleDeadline;
  Clock::time_point m_halfSavedDeadline;
  // What the file was last known to hold: the caller's, then each read's;
  // and whether that is what the caller (or this replacement) wrote.
  std::optional<std::string> m_known;
  bool m_bKnownIsOwn = false;
  // The file the last round read.
  std::optional<struct stat> m_lastRead;
};

// A number of the record's second line, up to its end (a blank or the
// line's end), in the one form the record is written with (decimal digits,
// no leading zero); false for anything else.
template <typename T>
bool ReadNumber(std::string_view& text, char end, T& value) {
  if (text.size() >= 2 && text[0] == '0' && text[1] != end) return false;
  const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || next == text.data() || next == text.data() + text.size() || *next != end) return false;
  text.remove_prefix(std::size_t(next - text.data()) + 1);
  return true;
}

}  // namespace

ReplaceResult ReplaceEditedFile(const std::filesystem::path& file, const MakeReplacement& make,
                                const ReplaceOptions& options) {
  return Replacer(make, options).Run(file);
}

bool ReadSavedFile(const std::filesystem::path& file, std::size_t nMaxRead, std::string& bytes,
                   const ReplaceOptions& options) {
  Descriptor fd(OpenEditedFile(file));
  if (fd.Get() < 0) return false;
  // Another program has it open for writing, where a lease tells it: its
  // save is waited for, within the bound. Nothing else is: what the file
  // holds decides nothing about a save (an emptied file, one whose last
  // line has no end may be just as the user left it).
  const Clock::time_point deadline = Clock::now() + kWriterWait;
  const bool bLeases = options.bLeases && LeaseSignalIgnored();
  for (bool bWaiting = false;; bWaiting = true) {
    const Lease lease = TakeLease(fd.Get(), bLeases);
    if (lease == Lease::kHeld) ReleaseLease(fd.Get());
    if (lease != Lease::kWriters || Clock::now() >= deadline) break;
    if (!bWaiting && options.onStep) options.onStep(ReplaceStep::kWaiting);
    std::this_thread::sleep_for(kPoll);
  }
  std::string read;
  if (!ReadUpTo(fd.Get(), nMaxRead, read)) return false;
  if (options.onStep) options.onStep(ReplaceStep::kRead);
  bytes = std::move(read);
  return true;
}

std::string FormatInPlaceRecord(const InPlaceRecord& record) {
  return std::string(kRecordMark) + std::to_string(record.nDevice) + " " + std::to_string(record.nInode) + " " +
         std::to_string(record.before.size()) + " " + std::to_string(record.after.size()) + "\n" + record.before +
         record.after;
}

std::optional<InPlaceRecord> ParseInPlaceRecord(const std::string& bytes) {
  std::string_view text = bytes;
  if (!text.starts_with(kRecordMark)) return std::nullopt;
  text.remove_prefix(kRecordMark.size());
  InPlaceRecord record;
  std::size_t nBefore = 0, nAfter = 0;
  if (!ReadNumber(text, ' ', record.nDevice) || !ReadNumber(text, ' ', record.nInode) ||
      !ReadNumber(text, ' ', nBefore) || !ReadNumber(text, '\n', nAfter)) {
    return std::nullopt;
  }
  if (nBefore > text.size() || nAfter != text.size() - nBefore) return std::nullopt;
  record.before = text.substr(0, nBefore);
  record.after = text.substr(nBefore);
  return record;
}

namespace {

// The leftover open as fd (st) is a record this program wrote: a plain file
// of the user's, with no other name (not a link to a file another user may
// write into), that no one else may read or write (records are made 0600).
bool OwnRecord(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 && (st.st_mode & 077) == 0;
}

// FinishCutWrites for the file at target, reached.
int FinishCutWritesOf(const FileAt& target, std::size_t nMaxRead, std::chrono::milliseconds clockAhead) {
  if (target.folder.empty() || target.name == "." || target.name.find('/') != std::string::npos) return 0;
  std::vector<std::string> leftovers;
  for (const std::string& name : FileNamesAt(target.folder)) {
    if (IsTemporaryFileOf(name, target.name)) leftovers.push_back(name);
  }
  if (leftovers.empty()) return 0;
  Descriptor fd(OpenExisting(target, O_RDWR));
  struct stat stFile {};
  const bool bFile = fd.Get() >= 0 && ::fstat(fd.Get(), &stFile) == 0 && TakenIn(target, fd.Get(), stFile);
  const std::optional<std::chrono::nanoseconds> now = FileSystemNow(target.folder, target.name);
  int nResult = 0;
  for (const std::string& leftover : leftovers) {
    Descriptor in(OpenExisting(target.folder, leftover, O_RDONLY));
    struct stat st {};
    // Only what one of the file's writers left is looked at: a file of the
    // user's; another's is not even read.
    if (in.Get() < 0 || ::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // Read as a record only when it is provably one this program wrote.
    const std::optional<std::string> bytes =
        OwnRecord(st) ? ReadFrom(in.Get(), 2 * nMaxRead + 128) : std::nullopt;
    const std::optional<InPlaceRecord> record = bytes ? ParseInPlaceRecord(*bytes) : std::nullopt;
    if (record && bFile && record->nDevice == stFile.st_dev && record->nInode == stFile.st_ino) {
      // Finished whatever the record's age: a write under way (another
      // computer's) makes the file what this makes it.
      const std::optional<std::string> held = ReadFrom(fd.Get(), CutLength(record->before, record->after) + 1);
      if (held && IsCutWrite(*held, record->before, record->after)) {
        if (!WriteOver(fd.Get(), record->after)) {
          nResult = -1;
          continue;  // the record stays for the next start
        }
        nResult = std::max(nResult, 1);
      }
    }
    // Removed only once it is provably a leftover (a write under way may
    // still use a younger one).
    if (IsLeftover(leftover, st, now ? std::optional(*now + clockAhead) : std::nullopt, bFile ? &stFile : nullptr)) {
      ::unlinkat(target.folder.fd(), leftover.c_str(), 0);
    }
  }
  return nResult;
}

}  // namespace

int FinishCutWrites(const std::filesystem::path& file, std::size_t nMaxRead, std::chrono::milliseconds clockAhead) {
  return FinishCutWritesOf(Target(file), nMaxRead, clockAhead);
}

int FinishCutWritesAt(const FileAt& file, std::size_t nMaxRead, std::chrono::milliseconds clockAhead) {
  struct stat st {};
  if (file.folder.empty() || ::fstatat(file.folder.fd(), file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISLNK(st.st_mode)) {
    return FinishCutWritesOf(file, nMaxRead, clockAhead);
  }
  // A link of the user's: where it leads is walked as any path the user
  // gives. Another user's is not followed where others may add files.
  if (file.folder.shared() && !UserOrRoot(st.st_uid)) return 0;
  std::error_code ec;
  const std::filesystem::path target =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(file.folder.fd()) + "/" + file.name, ec);
  if (ec || target.empty()) return 0;
  return FinishCutWrites(target.is_absolute() ? target : file.folder.path() / target, nMaxRead, clockAhead);
}

int OpenEditedFile(const std::filesystem::path& path, const FolderHandle& kept) {
  bool bMissing = false;
  FileAt target;
  std::optional<struct stat> end;
  Descriptor looked;
  if (ThroughKept(kept, path, target, &end, &looked)) {
    if (!end) {
      errno = ENOENT;
      return -1;
    }
    return OpenLookedUp(target, looked.Get(), *end);
  }
  target = Target(path, &bMissing);
  if (target.folder.empty()) {
    errno = bMissing ? ENOENT : EACCES;
    return -1;
  }
  return OpenFileAt(target.folder, target.name);
}

namespace {

constexpr unsigned kGateStop = 1, kGateClosed = 2, kGateTaking = 4, kGateTaken = 8, kGatePuttingBack = 16,
                   kGateLooking = 32, kGateChecking = 64;

}  // namespace

void ReplaceGate::Stop() { m_bits.fetch_or(kGateStop); }

bool ReplaceGate::Close(std::chrono::steady_clock::time_point deadline) {
  unsigned bits = m_bits.fetch_or(kGateStop | kGateClosed);
  while ((bits & kGateTaking) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    bits = m_bits.load();
  }
  return (bits & kGateTaken) != 0;
}

bool ReplaceGate::Stopped() const { return (m_bits.load() & kGateStop) != 0; }

bool ReplaceGate::Closed() const { return (m_bits.load() & kGateClosed) != 0; }

bool ReplaceGate::Taken() const { return (m_bits.load() & kGateTaken) != 0; }

bool ReplaceGate::Taking() const { return (m_bits.load() & kGateTaking) != 0; }

bool ReplaceGate::PuttingBack() const { return (m_bits.load() & kGatePuttingBack) != 0; }

void ReplaceGate::Reset() { m_bits = 0; }

bool ReplaceGate::BeginTaking() {
  if ((m_bits.fetch_or(kGateTaking) & kGateClosed) == 0) return true;
  m_bits.fetch_and(~kGateTaking);
  return false;
}

void ReplaceGate::EndTaking(bool bTaken) {
  if (bTaken) m_bits.fetch_or(kGateTaken);
  m_bits.fetch_and(~(kGateTaking | kGatePuttingBack));
}

void ReplaceGate::BeginPuttingBack() { m_bits.fetch_or(kGatePuttingBack); }

void ReplaceGate::Looking() { m_bits.fetch_or(kGateLooking); }

void ReplaceGate::Looked() { m_bits.fetch_and(~kGateLooking); }

void ReplaceGate::BeginChecking() { m_bits.fetch_or(kGateChecking); }

bool ReplaceGate::Checking() const { return (m_bits.load() & kGateChecking) != 0; }

bool ReplaceGate::LooksAfter() const { return (m_bits.load() & (kGateLooking | kGateChecking)) == 0; }

}  // namespace platform
