// Put in front of the C library with LD_PRELOAD, this holds a process's
// flush (fsync, fdatasync) of a file or folder whose name begins with the
// text of ODM_HOLD_FSYNC, as a stalled disk or a network file system that
// does not answer would: the calling thread waits for ever (the process
// still ends when it exits or is killed). First it creates the file named
// by ODM_HOLD_FSYNC_MARK, so that a test sees the flush was reached. With
// ODM_HOLD_FSYNC_AFTER, only once the file it names exists (the flushes of
// a write before it go through). With
// ODM_FAIL_FSYNC_FIRST=n, the first n such flushes fail (EIO, as a disk
// that cannot write answers) and only the ones after are held. With
// ODM_HOLD_FSYNC_UNTIL, a held flush is held only until the file it names
// exists, and then answers: fails (EIO) with ODM_FAIL_FSYNC_HELD=1 (a
// network file system that answers late that it could not write), else
// goes on to the C library. With
// ODM_HOLD_OPEN, the opening of a file whose name begins with its text is
// held the same way once the file named by ODM_HOLD_OPEN_AFTER exists (a
// file system that stops answering while the program runs). With
// ODM_HOLD_WALK, so is every opening in an open folder of a folder or file
// whose name begins with one of its texts (separated by ':'; a walk's step
// to a folder included), and with ODM_HOLD_UNLINK every removal of such a
// name in an open folder: these are held only
// until the file named by ODM_HOLD_OPEN_AFTER is removed again (the share
// answers again). Every other call goes on to the C library.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

namespace {

using Flush = int (*)(int);

bool Held(int fd) {
  const char* prefix = ::getenv("ODM_HOLD_FSYNC");
  if (prefix == nullptr || *prefix == '\0') return false;
  if (const char* after = ::getenv("ODM_HOLD_FSYNC_AFTER"); after != nullptr && ::access(after, F_OK) != 0) {
    return false;
  }
  char link[64];
  ::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  const char* slash = ::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  return ::strncmp(name, prefix, ::strlen(prefix)) == 0;
}

int Hold() {
  if (const char* mark = ::getenv("ODM_HOLD_FSYNC_MARK")) {
    const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  for (;;) ::pause();
}

int Next(const char* name, int fd);

// The flush of fd (by the C library's function name), held or failed as
// the environment says.
int HoldFlush(const char* name, int fd) {
  static std::atomic<long> nFailed{0};
  if (const char* fail = ::getenv("ODM_FAIL_FSYNC_FIRST"); fail != nullptr && nFailed++ < ::atol(fail)) {
    errno = EIO;
    return -1;
  }
  const char* until = ::getenv("ODM_HOLD_FSYNC_UNTIL");
  if (until == nullptr || *until == '\0') return Hold();
  if (const char* mark = ::getenv("ODM_HOLD_FSYNC_MARK")) {
    const int marked = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (marked >= 0) ::close(marked);
  }
  while (::access(until, F_OK) != 0) ::usleep(2000);
  if (const char* fail = ::getenv("ODM_FAIL_FSYNC_HELD"); fail != nullptr && ::strcmp(fail, "1") == 0) {
    errno = EIO;
    return -1;
  }
  return Next(name, fd);
}

bool OpenHeld(const char* path) {
  const char* prefix = ::getenv("ODM_HOLD_OPEN");
  const char* after = ::getenv("ODM_HOLD_OPEN_AFTER");
  if (prefix == nullptr || *prefix == '\0' || after == nullptr || ::access(after, F_OK) != 0) return false;
  // A file looked up before, opened again through /proc: by its own name.
  char own[PATH_MAX];
  if (::strncmp(path, "/proc/self/fd/", 14) == 0) {
    const ssize_t n = ::readlink(path, own, sizeof own - 1);
    if (n > 0) {
      own[n] = '\0';
      path = own;
    }
  }
  const char* slash = ::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  return ::strncmp(name, prefix, ::strlen(prefix)) == 0;
}

// The name at the end of path begins with one of the texts of the
// variable, separated by ':'.
bool NameBegins(const char* variable, const char* path) {
  const char* texts = ::getenv(variable);
  if (texts == nullptr) return false;
  const char* slash = ::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  for (const char* text = texts; *text != '\0';) {
    const char* end = ::strchr(text, ':');
    const std::size_t nLength = end != nullptr ? std::size_t(end - text) : ::strlen(text);
    if (nLength > 0 && ::strncmp(name, text, nLength) == 0) return true;
    if (end == nullptr) break;
    text = end + 1;
  }
  return false;
}

// A call the share holds while the file named by ODM_HOLD_OPEN_AFTER
// exists, as the variable asks of path: held until that file is removed.
void HoldWhileStalled(const char* variable, const char* path) {
  const char* after = ::getenv("ODM_HOLD_OPEN_AFTER");
  if (after == nullptr || ::access(after, F_OK) != 0 || !NameBegins(variable, path)) return;
  if (const char* mark = ::getenv("ODM_HOLD_FSYNC_MARK")) {
    const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  while (::access(after, F_OK) == 0) ::usleep(2000);
}

// An opening not held goes to the system itself, as the C library's open
// would send it. Not through the next open in line: under the thread
// sanitizer that is its watcher, which would see this library make the
// descriptor but not its caller close it (Qt's own calls are not watched)
// nor the program make that number again with openat (which it does not
// watch), and would take the program's next use of it on another thread
// for a race with this opening.
int OpenNext(const char* path, int flags, va_list args) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) mode = va_arg(args, mode_t);
  if (OpenHeld(path)) return Hold();
  return int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

using OpenAt = int (*)(int, const char*, int, ...);

// The same for a name opened in an open folder (the data folder's files
// are opened so).
int OpenAtNext(const char* function, int dirfd, const char* path, int flags, va_list args) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) mode = va_arg(args, mode_t);
  if ((flags & O_PATH) == 0 && OpenHeld(path)) return Hold();
  HoldWhileStalled("ODM_HOLD_WALK", path);
  // A file looked up (not opened) asks the share all the same; a folder so
  // looked at is a walk's step (ODM_HOLD_WALK).
  if ((flags & O_PATH) != 0 && OpenHeld(path)) {
    struct stat st {};
    if (::fstatat(dirfd, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) return Hold();
  }
  const OpenAt next = reinterpret_cast<OpenAt>(::dlsym(RTLD_NEXT, function));
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(dirfd, path, flags, mode);
}

int Next(const char* name, int fd) {
  const Flush next = reinterpret_cast<Flush>(::dlsym(RTLD_NEXT, name));
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(fd);
}

}  // namespace

extern "C" {

int fsync(int fd) { return Held(fd) ? HoldFlush("fsync", fd) : Next("fsync", fd); }

int fdatasync(int fd) { return Held(fd) ? HoldFlush("fdatasync", fd) : Next("fdatasync", fd); }

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenNext(path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenNext(path, flags, args);
  va_end(args);
  return fd;
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenAtNext("openat", dirfd, path, flags, args);
  va_end(args);
  return fd;
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenAtNext("openat64", dirfd, path, flags, args);
  va_end(args);
  return fd;
}

int unlinkat(int dirfd, const char* path, int flags) {
  HoldWhileStalled("ODM_HOLD_UNLINK", path);
  using UnlinkAt = int (*)(int, const char*, int);
  const UnlinkAt next = reinterpret_cast<UnlinkAt>(::dlsym(RTLD_NEXT, "unlinkat"));
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(dirfd, path, flags);
}

}  // extern "C"
