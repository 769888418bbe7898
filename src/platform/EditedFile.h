#pragma once
// Replacing a file the user may edit while the program runs (the settings
// file), so that what the user writes is not lost to the program's write and
// nothing the user removed comes back, however the editor saves: in place
// (ed, `cat new > file`, many scripts), by renaming a new file over it
// (most editors) or by appending.
//
// A replacement reads the file, makes its new content from what it read,
// writes that to a temporary file beside it (platform/AtomicFile.h) and
// gives it the file's name in one rename:
//
// - The file is replaced only once a save of it has ended. Where the
//   system gives a read lease (the user's own file on a local file system),
//   not while anybody has it open for writing. A file that differs from
//   what the caller last knew it to hold is taken once it has held still
//   for a moment. One that is empty, shorter than the caller knew it or
//   whose last line has no end (a save that has written a part of it) is
//   waited for until it looks whole, and taken as it stands once it has
//   held still for five seconds (halfSavedQuiet): an editor may truncate
//   it and write it a good while later. Stillness is counted from the
//   file's own last change: its change time, which the file system sets
//   at every change and nobody can set otherwise (a modification time
//   set ahead by a copy that keeps times or by touch tells nothing),
//   against the clock the file system stamps it with, read off a file
//   made for it in the folder; not from the moment the replacement looks:
//   a file that has stood still that long already is taken at once,
//   whatever its form. So is a file that holds what the caller itself
//   last wrote into it (bKnownIsOwn): no save of another's is in it. One
//   whose change time is ahead of that clock (the clock set back since) is
//   judged as one changed just now: by whether it holds still while it is
//   looked at. A file put at the name since the last look is taken at once
//   unless it is empty or its last line has no end: an editor writes its
//   file whole before it renames it over the name, but one that makes a
//   new file at the name writes it there. A file that is to stay as it is
//   (the caller's make says so of what it holds) is not waited for in any
//   of these ways: leaving it loses nothing of a save in its middle.
// - A file the caller read or wrote (known) that is missing may be in the
//   middle of a save that removes it and makes it anew (GNU install,
//   `cp --remove-destination`, a checkout): it is made from nothing only
//   once it has stayed missing for halfSavedQuiet, counted from the last
//   change of its folder (it went then at the latest); one that comes back
//   meanwhile is read. A file never known is made at once.
// - Right before the name is taken, the file at the name is checked to be
//   the file read (its inode), holding what was read byte for byte, and,
//   with a lease, opened for writing by nobody since.
// - The name is taken by exchanging the two files in one rename where the
//   file system can: the file that lost the name is then under the
//   temporary name, and when it is not the file read (an editor renamed its
//   own file over it in between) or, with a lease, somebody opened it for
//   writing meanwhile, the exchange is undone at once and the file read
//   again. Elsewhere the new file is renamed over the file read.
// - A kill at any moment leaves the file as it was read or as the
//   replacement made it; what it leaves beside it is removed at a start once
//   it is old enough to be no write's under way (FinishCutWrites), which
//   changes nothing else.
//
// What no check closes, as wide as a few system calls (the README gives the
// figures): without a lease, a writer that opened the file before the name
// was taken and writes into it only afterwards writes into the file that
// lost its name; without an exchange, an editor's file renamed over the
// name between the check and the rename is replaced unread, and a save
// that removes the file in that moment and makes it anew finds the name
// taken (its exclusive creation fails); a kill between
// the exchange and the look at the file that lost the name leaves under
// the temporary name, for the next start to remove, what lost the name: an
// editor's file renamed over it between the check and the exchange, or,
// with a lease, the file read that a writer whose opening the lease held
// back then writes into. And what no look can tell: without a lease (or on
// another user's file, written in place), a save that keeps the file open
// and pauses longer than a half-saved file is waited for, or that pauses
// after whole lines that make the file look saved, is taken as it stands,
// and what it writes afterwards goes into the file that lost its name (or
// over the content written in place).
//
// A replacement that keeps meeting changes, or a file kept open for writing
// (a quarter of a second at most, a second and a half in all beyond the
// first few rounds; a file that keeps looking half saved, or a missing one,
// a second and a half beyond its own wait), ends kBusy and leaves the file
// as it is: the caller tries again later.
//
// A file at the end of symbolic links is replaced where it is, in its own
// folder, and the links stay links. Each round walks the way once and does
// everything to the file (opening, the temporary file, the exchange or
// rename, the removals) through the handle of the folder that walk opened
// (platform/FolderHandle.h), by the file's name in it; a temporary file is
// readable by the user alone until it takes the old file's permissions. The file is taken only when its way is
// the user's (platform/OwnWay.h): every folder on it the user's or root's,
// and from the first folder that others may write on (/tmp, a team's
// folder), every link and the file itself too. Anything another user put
// on the way leaves the file alone, unread and unwritten; so does a file
// found there once opened that is not the user's to take
// (platform/FolderHandle.h's TakenIn: another user's, one others may
// write, a second name where others may add files). The new file has the
// old one's owner and permissions, as every file the program replaces
// (platform/FolderHandle.h's KeepPermissionsOfReplaced: its group, mode and
// access list; the user's file in a group the user is not in goes to the
// user's group, whose members get no more than anyone else had), but where
// others may add files, where it is the user's alone (0600). A file of root's that the user may write (through the user's
// private group, or an access list that names the user) cannot be
// replaced by a file of the user's: it is written where it is, once it is
// checked as above. What it held and what it is to hold
// are written beside it first, in a record only the user may read; the
// file is then made one byte longer than the longer of the two (the bytes
// past its end zero), written from its start and cut to its new length. A
// write killed in its middle is finished at the next start, provided the
// file is still exactly as such a write leaves it: that long, its new
// content written over it up to some byte and the rest as it was made. No
// finished write leaves a file so, and no editor saves one: a file edited
// since is left as it is. A file the user may not write (read-only), one
// that cannot be read and anything but a plain file are never replaced.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/FolderHandle.h"

namespace platform {

// What to do with the file.
struct Replacement {
  enum class Kind {
    kWrite,   // replace it with content
    kKeep,    // leave it: it holds what it should
    kRefuse,  // leave it: it must not be replaced (too large, ...)
  };
  Kind kind = Kind::kKeep;
  std::string content;
};

// Makes the replacement from what the file holds now (its first nMaxRead
// bytes; nullopt when there is no file). Called again, whatever the file
// holds, once the replacement has waited for the file (to settle, or to
// stay missing): what the caller has to write then is what it writes.
using MakeReplacement = std::function<Replacement(const std::optional<std::string>& now)>;

enum class ReplaceResult {
  kReplaced,  // the file holds the content made
  kKept,      // the content made was to keep the file as it is
  kRefused,   // the file cannot or must not be replaced; it is left as it is
  kBusy,      // the file kept changing, stayed open for writing, or the replacement was
              // stopped: left as it is
};

// The moments of a replacement, for tests that bring a writer in at each.
enum class ReplaceStep {
  kWaiting,    // the replacement begins to wait: for writers that have the file open to
               // close it, or for the file to hold still
  kRead,       // the file was read
  kWritten,    // the temporary file is written; the check follows
  kChecked,    // the file at the name is the one read, unchanged; the exchange, the rename
               // or the write in place follows
  kExchanged,  // the name is the new file's, the file read (or what an editor renamed over
               // it) has the temporary one; whether to undo that is looked at next
  kWrittenInPlace,  // the new content is written in place and flushed; it is read back
                    // next (a writer that wrote into it meanwhile has it read again)
  kCommitted,  // the new content has the name (or is written in place and read back
               // so), told at once: the folder's flush and the removals follow
};

// Shared with a thread that may stop a replacement. Stopped, the
// replacement gives up at its next wait; closed, it no longer gives the
// file its new content (it ends kBusy at that moment instead). Whether the
// file has its new content (Taken) is then known for certain: a
// replacement closed while it takes the name (a rename; or the write in
// place with its flush, which puts back what the file held when it fails)
// is waited for until it has taken it or given it back, within the
// deadline; past it, whether it does is not known (Taking).
class ReplaceGate {
 public:
  void Stop();
  // Closes the gate; waits at most until deadline for a name being taken.
  // True when the file has its new content.
  bool Close(std::chrono::steady_clock::time_point deadline);
  bool Stopped() const;
  bool Closed() const;
  bool Taken() const;
  // A name is being taken at this moment (past Close's wait: the system
  // holds it in that call, and whether the file gets its new content is
  // not known).
  bool Taking() const;
  // What the file held is being put back in the name's place (a write in
  // place whose flush failed): whatever the system does with it, the file
  // does not get the new content.
  bool PuttingBack() const;
  // Open again, for the next replacement.
  void Reset();
  // Whatever the file holds at this moment is what the replacement under
  // way goes by: neither a look at the file whose outcome may leave it as
  // it is, nor the check before its name is taken, has begun yet (a change
  // made before this call is read by a look, or found by the check, after
  // it). False once either has begun, until Reset.
  bool LooksAfter() const;
  // The check before the name is taken has begun (false until Reset once
  // it has).
  bool Checking() const;

  // The replacement's side: the name is about to be taken (false, with
  // nothing done, once closed), and was taken (or given back).
  bool BeginTaking();
  void EndTaking(bool bTaken);
  // Taking the name failed, and what the file held is being put back.
  void BeginPuttingBack();
  // A round's look at the file begins (what it finds may keep the file as
  // it is); the look's outcome is to write the file, which the check before
  // the name is taken judges again (Looked); that check begins.
  void Looking();
  void Looked();
  void BeginChecking();

 private:
  std::atomic<unsigned> m_bits{0};
};

struct ReplaceOptions {
  // Bytes of the file read at most (what the make function is given).
  std::size_t nMaxRead = 4 * 1024 * 1024;
  // What the caller last read from the file or wrote into it (nullopt:
  // nothing known): a file that differs from it is taken once it has
  // settled.
  std::optional<std::string> known;
  // known is what the caller itself wrote into the file (not what it read
  // of it): a file that holds it is not waited for, whatever its form.
  bool bKnownIsOwn = false;
  // Set by the replacement to what the file holds when it ends with
  // kReplaced or kKept (when given; nullopt for a missing file kept so).
  std::optional<std::string>* pHeld = nullptr;
  // Shared with a thread that may stop the replacement.
  ReplaceGate* pGate = nullptr;
  // False: no lease is asked for, as on a system or file that gives none.
  bool bLeases = true;
  // False: no exchange is tried, as on a file system that has none.
  bool bExchange = true;
  // The folders the file lies in are made when missing, by the same walk
  // of its way that reaches the file (platform/OwnWay.h).
  bool bMakeFolders = false;
  // The folder the file's path names it in, as an earlier walk of its way
  // opened it (KeptFolder; the caller keeps it: on a slow network share a
  // walk is many calls, each waited for): the file is reached through it,
  // with no walk, while it holds (ThroughKept: still the folder at that
  // path, the user's); otherwise its way is walked (making the folders
  // where bMakeFolders says so), and *pFolderLost (when given) is set where
  // it is no longer the folder at the path: the caller walks again to keep
  // one.
  FolderHandle folder;
  bool* pFolderLost = nullptr;
  // Where given, what a replacement by rename or exchange has left to do
  // once the name is taken (letting go of the file read, the folder's
  // flush, the removal of the file that lost the name: on a slow share,
  // calls of their own) is handed to it, to run as it sees fit (on a thread
  // of its own, so that the caller's next replacement need not wait for
  // it), rather than done before the replacement returns.
  std::function<void(std::function<void()>)> afterTaking;
  // Called at each step (tests).
  std::function<void(ReplaceStep)> onStep;
  // How long a file that looks half saved must hold still to be taken as
  // it stands, and a missing file that was known stay missing to be made
  // anew (tests that need no editor's pause: shorter).
  std::chrono::milliseconds halfSavedQuiet{5000};
  // Tests: the file system's clock as the replacement reads it is this
  // much ahead, so that a file looks that much longer still (its change
  // time cannot be set back); behind when negative, so that the file's
  // change time is ahead of it, as after the clock was set back.
  std::chrono::milliseconds fileClockAhead{0};
};

// Replaces file (through its symbolic links) with what make gives, as the
// header says. A missing file is made (one that was known, once it has
// stayed missing), unless one appears meanwhile (it is then read). The
// folder must exist, unless options make it.
ReplaceResult ReplaceEditedFile(const std::filesystem::path& file, const MakeReplacement& make,
                                const ReplaceOptions& options = {});

// Reads file (through its symbolic links, as a replacement follows them)
// at the start: once nobody has it open for writing, where leases tell it
// (a quarter of a second at most, past which it is read as it stands).
// Nothing else is waited for: an empty file, or one whose last line has no
// end, is read at once as it stands (the caller writes back only what it
// changes, and a replacement waits for a save caught in its middle as the
// top says). bytes: its first
// nMaxRead bytes. False when there is no file, or it cannot be read (no
// plain file, not permitted, a link not followed). options: the seams of
// the tests (leases; kWaiting when the wait for a writer begins, kRead).
bool ReadSavedFile(const std::filesystem::path& file, std::size_t nMaxRead, std::string& bytes,
                   const ReplaceOptions& options = {});

// At the start of the program, before anything writes file: what killed
// replacements of file left beside it (beside the file its symbolic links
// end at) is removed, where it is provably such a leftover
// (platform/FolderHandle.h's IsLeftover: a temporary file of the
// program's own making, as it makes them, whose maker, a process of this
// system, has ended, or unchanged for longer than any write takes; a
// younger one whose maker cannot be told ended may be another computer's
// write under way, on a folder the two share). A write in place that a kill cut short is
// finished first, however young its record, when that record is provably
// the one the program wrote (a plain file of the user's with no other
// name, that no one else may read or write), the file is still the one it
// wrote (its inode) and holds exactly what a write cut short leaves (see
// the top): a write under way makes the file just that; a file changed
// since in any way is left as it is. nMaxRead: the replacement's read
// bound; clockAhead: tests, the file system's clock read that much later.
// Returns 1 when a cut write was finished, 0 when the file was not
// touched, -1 when finishing one failed.
int FinishCutWrites(const std::filesystem::path& file, std::size_t nMaxRead,
                    std::chrono::milliseconds clockAhead = {});

// The same for the file of that name in a folder the caller holds open (the
// data folder as the program's lock holds it): what lies beside it there is
// looked at through that handle, not by a new walk of the folder's way. A
// symbolic link at the name (the user's or root's where others may add
// files to the folder) is read through the handle, and the file it leads
// to is taken as FinishCutWrites takes it.
int FinishCutWritesAt(const FileAt& file, std::size_t nMaxRead, std::chrono::milliseconds clockAhead = {});

// Opens the file a chain of links at path ends at for reading when it is a
// plain file, following no link that appears meanwhile and
// waiting on nothing else in its place. -1 otherwise (errno tells: ENOENT
// for no file, EACCES for a way or a file that is not the user's, EINVAL
// for no plain file).
// kept: as ReplaceOptions::folder.
int OpenEditedFile(const std::filesystem::path& path, const FolderHandle& kept = {});

// The folder the file at path lies in, by its path, open as a walk of its
// way judged it (made when missing): empty where that way is not the
// user's or does not end at a folder. Kept by a caller that reaches the
// file again and again (ReplaceOptions::folder).
FolderHandle KeptFolder(const std::filesystem::path& path);

// Whether kept is still the folder at the path folder (the folder a walk
// of it opened and kept: KeptFolder): the folder the system finds at that
// path now, as the user's path says (following its links, as the walk
// does; on a network share, a look-up of each name on it), is that very
// folder (its device and inode), and still a folder of the user's or
// root's that nobody else may write (OthersMayWrite). A folder removed,
// removed and made again, or renamed aside and another made at the path
// no longer holds. *pFolder: its state, when it holds.
bool KeptFolderHolds(const FolderHandle& kept, const std::filesystem::path& folder, struct stat* pFolder = nullptr);

// The file at path reached through kept, the folder its path names it in,
// with no walk of its way: while kept holds (KeptFolderHolds, looked at at
// each call) and no link bears the file's name there. *pEnd: what bears
// the name (nullopt for nothing), and *pLooked, where given, that very file
// looked up and kept (LookUpAt), for its opening (OpenLookedUp) to make no
// second look-up of its name. False where it does not hold (the way is
// then walked); *pFolderGone, where given, is set when kept itself no
// longer holds.
bool ThroughKept(const FolderHandle& kept, const std::filesystem::path& path, FileAt& at,
                 std::optional<struct stat>* pEnd = nullptr, Descriptor* pLooked = nullptr,
                 bool* pFolderGone = nullptr);

// Tests and fuzzing: the record an in-place write keeps beside the file
// (the file's device and inode, what it held and what it is to hold), and
// its reading (nullopt for anything else).
struct InPlaceRecord {
  dev_t nDevice = 0;
  ino_t nInode = 0;
  std::string before;
  std::string after;
};
std::string FormatInPlaceRecord(const InPlaceRecord& record);
std::optional<InPlaceRecord> ParseInPlaceRecord(const std::string& bytes);

}  // namespace platform
