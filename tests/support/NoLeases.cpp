// Put in front of the C library with LD_PRELOAD, this makes a process see
// every file system as many network and FUSE file systems are: one that
// gives no leases and cannot exchange two files in a rename. F_SETLEASE
// and renameat2 with RENAME_EXCHANGE fail with EINVAL, as such a file
// system answers; with ODM_KEEP_EXCHANGE=1 in the environment, only
// F_SETLEASE does (a file system that exchanges files but gives no
// leases). Every other call goes on to the C library.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

using Fcntl = int (*)(int, int, ...);
using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int Fcntl_(const char* name, int fd, int cmd, void* arg) {
  if (cmd == F_SETLEASE) {
    errno = EINVAL;
    return -1;
  }
  const Fcntl next = Next<Fcntl>(name);
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(fd, cmd, arg);
}

}  // namespace

extern "C" {

// Every fcntl argument is an int or a pointer, passed alike.
int fcntl(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  return Fcntl_("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  return Fcntl_("fcntl64", fd, cmd, arg);
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags) {
  const char* keep = ::getenv("ODM_KEEP_EXCHANGE");
  if ((flags & RENAME_EXCHANGE) != 0 && (keep == nullptr || ::strcmp(keep, "1") != 0)) {
    errno = EINVAL;
    return -1;
  }
  const Renameat2 next = Next<Renameat2>("renameat2");
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

}  // extern "C"
