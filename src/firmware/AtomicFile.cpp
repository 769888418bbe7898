/*
 * Replaces, renames and re-reads files with POSIX calls, so that a reader of the target name meets
 * either the old content or the complete new one. Writing goes through a sibling named with ".tmp"
 * appended, which keeps the rename inside one file system. Both renaming functions finish by
 * syncing the target's folder, and a failure of that last sync is not reported.
 */
#include "firmware/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace {

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    // An interrupted call wrote nothing, so the same bytes are offered again; a short write
    // instead moves the view on by n.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(std::size_t(n));
  }
  return true;
}

// Makes the rename itself durable.
void SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content) {
  if (file.empty() || !file.has_filename()) return false;
  std::filesystem::path temp = file;
  temp += ".tmp";

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) ok = false;
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return false;
  }
  SyncFolder(file.parent_path());
  return true;
}

bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    // An existing target gives EEXIST and ends here; just the two "not supported" errors reach the
    // fallback.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: look first.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(to, ec)) || ec) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
  }
  SyncFolder(to.parent_path());
  return true;
}

// POSIX_FADV_DONTNEED skips pages not yet written out, hence the sync before it; length 0 means up
// to the file's end.
void ForgetCachedContent(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}
