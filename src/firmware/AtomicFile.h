#pragma once
// Replacing a file so that a crash or a full disk never leaves it half
// written: the content goes to a temporary file beside it, every write and
// the close are checked, the data is flushed to disk, and only then does the
// temporary file take the file's name.

#include <filesystem>
#include <string_view>

// Writes content to file (created or replaced). False when any step fails;
// the previous file is then left as it was and the temporary file removed.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content);

// Gives file `from` the name `to` unless a file of that name exists, then
// makes the rename durable. False (nothing renamed) when `to` exists or the
// rename fails.
bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Asks the system to forget the file's content it holds in memory (written
// through already), so that the next read of it comes from the medium: a
// read-back that checks what the medium holds.
void ForgetCachedContent(const std::filesystem::path& file);
