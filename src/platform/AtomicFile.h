#pragma once
// Replacing a file so that a crash or a full disk never leaves it half
// written: the content goes to a temporary file beside it, every write and
// the close are checked, the data is flushed to disk, and only then does the
// temporary file take the file's name.
//
// Every writer of the program that replaces a file this way names its
// temporary file alike, ".<file name>.tmp-", the token of the process that
// makes it and a dot, and six letters or digits: four drawn at random, and
// two made from them, the token and the file's name, so that what a crash
// leaves behind is recognised as the program's own, and told from a file a
// person named in that form, and removed at a later start
// (platform/FolderHandle.h's RemoveLeftoversAt). The token,
// "<pid>.<start>.<seal>", is the process's id, its start (clock ticks since
// the boot) and eight letters or digits made from them, the system's boot
// and the process's pid namespace: a start on the same system, in the same
// boot and namespace, can tell for certain whether the process that made a
// file still runs (MakerHasEnded); on another computer that shares the
// folder it cannot. Where the system does not tell the token (no /proc of
// the process's own), or a name with it would be longer than a file system
// allows, the name has none: ".<file name>.tmp-" and the six letters.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Whether a replaced file is flushed to disk before it takes its name (and
// its folder after): not for a file that no one reads after a crash, which
// is not worth the wait.
enum class Flush { kToDisk, kNone };

// Writes content to file (created or replaced). False when any step fails;
// the previous file is then left as it was and the temporary file removed.
// In the data folder the file keeps the permissions of the one it replaces
// (platform/FolderHandle.h's WriteFileAtomicallyAt); elsewhere (a folder
// the user chose, a memory card) it is readable and writable by the user
// alone, as made, where the file system keeps permissions.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content, Flush flush = Flush::kToDisk);
// The same, told step by step for a wait that lasts as long as the write
// moves (platform/FileWaits.h's WorkMoves): elsewhere than in the data
// folder (a memory card, whose flush of a large file takes seconds) the
// content is written and flushed piece by piece, and moved() is called as
// each piece has reached the medium and before the name is taken; its
// false stops the write there (the previous file left as it was, the
// temporary file removed).
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content, Flush flush,
                         const std::function<bool()>& moved);

// A new temporary file beside target, created exclusively for writing
// (permissions mode, less the user's umask: by default readable and
// writable by the user alone from the moment it exists, where the file
// system keeps permissions). Returns its descriptor and sets *pPath; -1
// when none can be created.
int CreateTemporaryFile(const std::filesystem::path& target, std::filesystem::path* pPath, mode_t mode = 0600);

// Writes all of bytes to the file descriptor fd, through short writes and
// interrupted calls. False at the first failure.
bool WriteAllBytes(int fd, std::string_view bytes);

// A name CreateTemporaryFile may give a temporary file of the file named
// target (its random part new at each call).
std::string TemporaryFileName(std::string_view target);

// The token of process nPid of this system, as that process puts it into
// the names of its temporary files; started: as a process of that id that
// started then would (tests). Empty where the system does not tell it.
std::string ProcessToken(pid_t nPid, const std::optional<std::string>& started = std::nullopt);

// TemporaryFileName as the process whose token is token (ProcessToken;
// empty, or not in a token's form: none) gives it (tests: another
// process's, another computer's).
std::string TemporaryFileNameOf(std::string_view target, const std::string& token);

// True for a name TemporaryFileName gives (of any file, with a token or
// without): not for a name of that form whose last two letters are not
// those it makes.
bool IsTemporaryFileName(std::string_view name);

// True when the temporary file named name was made by a process that has
// ended, where that is known for certain: its token was made on this very
// system, in this boot and pid namespace (its seal is this system's), and
// no process of that id with that start runs. False for a name without a
// token, one made elsewhere (another computer, another boot or namespace:
// nothing can be told of it here) and one whose maker still runs.
bool MakerHasEnded(std::string_view name);

// The name of the file a temporary file named name is written for (its
// name, as TemporaryFileName was given it); empty where name is none
// (IsTemporaryFileName).
std::string TargetOfTemporaryFile(std::string_view name);

// True for the name of a temporary file CreateTemporaryFile makes for
// target (not for any other file).
bool IsTemporaryFileOf(std::string_view name, const std::filesystem::path& target);

// Removes the temporary files that writers of target left beside it (the
// names CreateTemporaryFile gives for target, not those of any other file);
// only plain files of the user's are touched. Returns how many were
// removed.
int RemoveTemporaryFilesOf(const std::filesystem::path& target);

// Removes file when it is the program's own: in the data folder, a plain
// file of the user's reached through the walk of its folder's way
// (platform/FolderHandle.h); elsewhere, the file at the name. True when it
// was removed.
bool RemoveFile(const std::filesystem::path& file);

// Gives file `from` the name `to` unless a file of that name exists, then
// makes the rename durable (unless flush is kNone: the caller flushes the
// folder). False (nothing renamed) when `to` exists or the rename fails.
bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                            Flush flush = Flush::kToDisk);

// Makes the renames in folder durable (flushes the folder itself).
void SyncFolder(const std::filesystem::path& folder);

// Asks the system to forget the file's content it holds in memory (written
// through already), so that the next read of it comes from the medium: a
// read-back that checks what the medium holds.
void ForgetCachedContent(const std::filesystem::path& file);

}  // namespace platform
