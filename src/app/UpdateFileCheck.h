#pragma once
// The check of a downloaded update file of the program before it takes its
// name in the update folder: the body must be a file of the format its name
// announces (a gzip'd tar for ".tar.gz", a zip archive for ".zip", ...),
// judged by its content. The formats are a table of name endings and their
// checks; a name of no format in the table is taken as it comes, there is
// nothing to check it against.

#include <filesystem>
#include <string_view>

// Whether file holds a file of the format that name (the file name the
// server's version list gives) announces; true for a name of no known
// format. Reads the file only; a gzip'd tar is read to its end (its digest
// and length checked), bounded by what it unpacks to.
bool IsUpdateFileOfItsFormat(const std::filesystem::path& file, std::string_view name);
