#pragma once
// The check of a downloaded update file of the program before it takes its
// name in the update folder: the body must be a file of the format its name
// announces (a gzip'd tar for ".tar.gz", a zip archive for ".zip", ...),
// judged by its content. The formats are a table of name endings and their
// checks; a name of no format in the table is taken as it comes, there is
// nothing to check it against.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

// The most a gzip'd tar update file may unpack to. The program with its
// libraries unpacks to a few hundred MiB at most, and programs compress to
// about a third with gzip, so even the largest body a download takes
// (256 MiB) unpacks to well under 1 GiB; what unpacks to more is not the
// program's archive. Unpacking 1 GiB takes about half a second.
inline constexpr std::uint64_t kMaxUnpackedUpdateBytes = std::uint64_t(1) << 30;

// Whether file holds a file of the format that name (the file name the
// server's version list gives) announces; true for a name of no known
// format. Reads the file only. A gzip'd tar is read to its
// end (the digest and length of each of its gzip members checked, bytes
// after the last member ignored as gzip does), and refused as soon as what
// it unpacks to does not begin with a tar header or passes
// kMaxUnpackedUpdateBytes. cancelled, when given, is asked between the
// blocks read: once it says true the check ends at once, refusing the file.
bool IsUpdateFileOfItsFormat(const std::filesystem::path& file, std::string_view name,
                             const std::function<bool()>& cancelled = {});
