// Put in front of the C library with LD_PRELOAD, this holds a process's
// flush (fsync, fdatasync) of a file or folder whose name begins with the
// text of ODM_HOLD_FSYNC, as a stalled disk or a network file system that
// does not answer would: the calling thread waits for ever (the process
// still ends when it exits or is killed). First it creates the file named
// by ODM_HOLD_FSYNC_MARK, so that a test sees the flush was reached. With
// ODM_FAIL_FSYNC_FIRST=n, the first n such flushes fail (EIO, as a disk
// that cannot write answers) and only the ones after are held. Every other
// flush goes on to the C library.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

namespace {

using Flush = int (*)(int);

bool Held(int fd) {
  const char* prefix = ::getenv("ODM_HOLD_FSYNC");
  if (prefix == nullptr || *prefix == '\0') return false;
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
  static std::atomic<long> nFailed{0};
  if (const char* fail = ::getenv("ODM_FAIL_FSYNC_FIRST"); fail != nullptr && nFailed++ < ::atol(fail)) {
    errno = EIO;
    return -1;
  }
  if (const char* mark = ::getenv("ODM_HOLD_FSYNC_MARK")) {
    const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  for (;;) ::pause();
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

int fsync(int fd) { return Held(fd) ? Hold() : Next("fsync", fd); }

int fdatasync(int fd) { return Held(fd) ? Hold() : Next("fdatasync", fd); }

}  // extern "C"
