#pragma once
// Replacing a file the user may edit while the program runs (the settings
// file), so that no line the user writes is lost to the program's write,
// however the user's editor saves: in place (the file truncated and written
// again: ed, `cat new > file`, many scripts), by rename (a new file takes
// the name: most editors) or by appending; and on any file system, whether
// it gives leases and exchanges or not (network and FUSE file systems).
//
// A replacement reads the file, makes its new content from what it read,
// writes that to a temporary file beside it (platform/AtomicFile.h) and
// gives it the file's name. The name is taken only from the file that was
// read, as it was read:
//
// - Nothing is built on a file caught in the middle of a save. A file that
//   holds what the caller last knew it to hold is taken at once; one that
//   changed since is taken once it has held still for a moment, and one
//   emptied or shrunk since, or whose last line has no end yet (a save that
//   has written a part of it), once it has held still for longer: an editor
//   may truncate it and write it a good while later (such a file, once it
//   has lost its name, is watched as long again for that write). A file
//   renamed into place during the replacement is taken at once: it was
//   written whole.
// - From before it reads until the name is taken, the replacement holds a
//   read lease on the file (where the system gives one: the user's own
//   file on a local file system). A lease is only given while nobody has
//   the file open for writing, so the replacement first waits for a writer
//   to close it, for a bounded while, and never reads a file half saved;
//   and while it holds the lease, a writer that opens the file is held
//   back by the system and the lease shows that it came.
// - Just before the name is taken, the file at the name is checked to hold
//   what was read, byte for byte (and no more), and, last, to be the file
//   that was read (its inode).
// - The name is taken by exchanging the two files in one rename: the file
//   that lost the name is still there, under the temporary name. If it is
//   not the file that was read (an editor renamed its own file over it in
//   between), the exchange is undone at once. Then, if the file read was
//   opened for writing or changed meanwhile, it is undone too (a writer
//   held back then writes into the file that bears the name again); without
//   a lease, that is looked at a short while after the exchange. After an
//   undo the replacement starts again from a new read, and lines a writer
//   put into the new file while it had the name are kept for it. Where the
//   file system has no exchange, the new file is renamed over the file
//   read right after the check: a file an editor renames over the name in
//   the few microseconds between the two is replaced unread, a moment no
//   rename can close there (moving the file aside first would leave the
//   name without a file for that moment instead).
// - Once the name is taken, the file read is looked at again, after any
//   writer that still had it open has closed it and once it has settled:
//   lines written into it meanwhile are added to the file that bears the
//   name. A line added that repeats a line of the file is added too.
//
// A replacement that keeps meeting changes gives up after a few rounds (a
// second and a half at most, beyond the first few; a writer that keeps the
// file open is waited for a quarter of a second) and leaves the file as it
// is; lines it took from a file that lost its name are then added at the
// file's end.
//
// A file at the end of symbolic links is replaced where it is, in its own
// folder, and the links stay links. The new file has the old one's owner
// and permissions (the user's file in a group the user is not in goes to
// the user's group, whose members get no more than anyone else had). A file
// of another user that the user may write (one shared 0666, or writable by
// a group of the user's) cannot be replaced by a file of that user's: it is
// written where it is, once it is checked as above, with its new content
// kept beside it until it is written (a kill in the middle leaves that for
// RestoreFromTemporaryFiles). A file the user may not write (read-only),
// one that cannot be read and anything but a plain file are never replaced.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// bytes; nullopt when there is no file) and the lines it must get that it
// does not hold (written into a file the replacement took the name from,
// after it had been read): the new content must add every one of them,
// repeats included, and may keep the file only when there are none.
using MakeReplacement =
    std::function<Replacement(const std::optional<std::string>& now, const std::vector<std::string>& lateLines)>;

enum class ReplaceResult {
  kReplaced,  // the file holds the content made
  kKept,      // the content made was to keep the file as it is
  kRefused,   // the file cannot or must not be replaced; it is left as it is
  kBusy,      // the file kept changing, stayed open for writing, or the replacement was
              // stopped: left as it is
};

// The moments of a replacement, for tests that bring a writer in at each.
enum class ReplaceStep {
  kRead,       // the file was read
  kWritten,    // the temporary file is written; the check follows
  kChecked,    // the file at the name is the one read, unchanged; the exchange (or the
               // write in place) follows
  kExchanged,  // the name is the new file's, the file read has the temporary one; whether
               // the file read was written meanwhile is looked at next
  kCommitted,  // the new file keeps the name (or the file is written in place); the file
               // read, without a name now, is looked at next
};

struct ReplaceOptions {
  // Bytes of the file read at most (what the make function is given).
  std::size_t nMaxRead = 4 * 1024 * 1024;
  // What the caller last read from the file or wrote into it (nullopt:
  // nothing known): a file that differs from it is taken once it has
  // settled.
  std::optional<std::string> known;
  // Set by the replacement to what the file holds when it ends with
  // kReplaced or kKept (when given).
  std::string* pHeld = nullptr;
  // Set from another thread: the replacement gives up at its next wait.
  const std::atomic<bool>* pStop = nullptr;
  // False: no lease is asked for, as on a system or file that gives none.
  bool bLeases = true;
  // False: no exchange is tried, as on a file system that has none.
  bool bExchange = true;
  // The line end of lines added at the end of the file.
  std::string lineEnd = "\n";
  // Called at each step (tests).
  std::function<void(ReplaceStep)> onStep;
};

// Replaces file (through its symbolic links) with what make gives, as the
// header says. A missing file is made, unless one appears meanwhile (it is
// then read). The folder must exist.
ReplaceResult ReplaceEditedFile(const std::filesystem::path& file, const MakeReplacement& make,
                                const ReplaceOptions& options = {});

// At the start of the program, before temporary files are removed: what
// the temporary files of a replacement of file that was killed hold (beside
// the file its symbolic links end at; only plain files of the user's or of
// the file's owner) and the file does not goes back into it, line by line
// at its end; then they are removed. A replacement killed once it had
// exchanged the files leaves the file read there, with any line a writer
// put into it in that moment; one killed before, the new file, whose lines
// the file holds. Lines for which restore is false do not go back (the
// caller's own keys, whose values the file holds as the caller last wrote
// them); nor does an unended last line that begins a line of the file (a
// write cut short). A missing file is made of the lines. Returns how many
// lines went back; -1 when they could not (the temporary files then stay).
int RestoreFromTemporaryFiles(const std::filesystem::path& file,
                              const std::function<bool(std::string_view line)>& restore, std::size_t nMaxRead,
                              const std::string& lineEnd);

// The file a chain of symbolic links at path ends at (path itself when it
// is no link; the end may not exist). Empty for a chain of more than 40
// links.
std::filesystem::path LinkTarget(const std::filesystem::path& path);

// The lines of after that are not lines of before (each line of before
// answers for one line of after), in after's order; a line ends with LF,
// CR LF or CR, and empty lines are none.
std::vector<std::string> LinesAdded(const std::string& before, const std::string& after);

}  // namespace platform
