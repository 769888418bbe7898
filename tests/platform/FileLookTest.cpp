// How a file the program reads is opened: its kind is looked at before
// anything opens it, and what is at its name by the time it is opened is
// neither waited on nor kept when it is no plain file.
//
// This test binary puts its own stat() and open() in front of the C
// library's (each passes the call on to the system unchanged), so that it
// sees which paths are opened, and can put something else at a file's name
// right after the look at it: the race between the look and the opening,
// made without timing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/FileReads.h"
#include "support/Fifo.h"
#include "support/TempDataFolder.h"

namespace {

// The path the test watches: how often it was opened, and what happens at
// the next look at it.
struct Watch {
  std::mutex mutex;
  std::string path;
  int nOpens = 0;
  std::function<void()> afterLook;
  // afterLook comes after the look-up that keeps the file (O_PATH), not
  // after the look of the walk before it.
  bool bAfterLookUp = false;
};

Watch& TheWatch() {
  static Watch watch;
  return watch;
}

void WatchPath(const std::filesystem::path& path, std::function<void()> afterLook = {}, bool bAfterLookUp = false) {
  std::lock_guard lock(TheWatch().mutex);
  TheWatch().path = path.string();
  TheWatch().nOpens = 0;
  TheWatch().afterLook = std::move(afterLook);
  TheWatch().bAfterLookUp = bAfterLookUp;
}

int OpensOfWatchedPath() {
  std::lock_guard lock(TheWatch().mutex);
  return TheWatch().nOpens;
}

bool IsWatched(const char* path) {
  if (path == nullptr) return false;
  if (TheWatch().path == path) return true;
  // A file looked up and kept, opened through /proc.
  const std::string_view own = "/proc/self/fd/";
  if (std::string_view(path).substr(0, own.size()) != own) return false;
  char target[4096];
  const ssize_t n = ::readlink(path, target, sizeof target - 1);
  return n > 0 && TheWatch().path == std::string_view(target, std::size_t(n));
}

// A name looked up in an open folder (the data folder's files are reached
// so: platform/FolderHandle.h) is the watched path's when it is its last
// part.
bool IsWatchedAt(int dirfd, const char* path) {
  if (dirfd == AT_FDCWD) return IsWatched(path);
  if (path == nullptr || path[0] == '\0') return false;
  const std::string& watched = TheWatch().path;
  const std::string name = std::string("/") + path;
  return watched.size() > name.size() && watched.compare(watched.size() - name.size(), name.size(), name) == 0;
}

}  // namespace

extern "C" int stat(const char* path, struct stat* st) {
  const int result = int(::syscall(SYS_newfstatat, AT_FDCWD, path, st, 0));
  std::function<void()> after;
  {
    std::lock_guard lock(TheWatch().mutex);
    if (IsWatched(path) && !TheWatch().bAfterLookUp) after = std::exchange(TheWatch().afterLook, nullptr);
  }
  if (after) after();
  return result;
}

extern "C" int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  const int result = int(::syscall(SYS_newfstatat, dirfd, path, st, flags));
  std::function<void()> after;
  {
    std::lock_guard lock(TheWatch().mutex);
    if (IsWatchedAt(dirfd, path) && !TheWatch().bAfterLookUp) after = std::exchange(TheWatch().afterLook, nullptr);
  }
  if (after) after();
  return result;
}

extern "C" int openat(int dirfd, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = mode_t(va_arg(args, int));
    va_end(args);
  }
  bool bLookUp = false;
  {
    // The walk's handles of folders, and a file looked up (O_PATH), open
    // nothing.
    std::lock_guard lock(TheWatch().mutex);
    if ((flags & O_PATH) == 0 && IsWatchedAt(dirfd, path)) ++TheWatch().nOpens;
    bLookUp = (flags & O_PATH) != 0 && TheWatch().bAfterLookUp && IsWatchedAt(dirfd, path);
  }
  const int result = int(::syscall(SYS_openat, dirfd, path, flags, mode));
  std::function<void()> after;
  if (bLookUp) {
    std::lock_guard lock(TheWatch().mutex);
    after = std::exchange(TheWatch().afterLook, nullptr);
  }
  if (after) after();
  return result;
}

extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = mode_t(va_arg(args, int));
    va_end(args);
  }
  {
    std::lock_guard lock(TheWatch().mutex);
    if (IsWatched(path)) ++TheWatch().nOpens;
  }
  return int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

namespace {

namespace fs = std::filesystem;
using platform::OpenFailure;

// Opening a FIFO for reading waits for a writer (and lets one that waits
// through), opening a device may set it going: neither is opened at all,
// nor a folder, nor a link to any of them. A plain file is opened once.
TEST(FileLook, NothingButAPlainFileIsOpened) {
  testsupport::TempDataFolder data;
  testsupport::WriteFile(data.File("part.bin"), "bytes");
  ASSERT_TRUE(testsupport::MakeFifo(data.File("fifo.bin")));
  fs::create_directory(data.File("folder.bin"));
  fs::create_symlink(data.File("fifo.bin"), data.File("link-to-fifo.bin"));
  fs::create_symlink("/dev/null", data.File("link-to-device.bin"));
  const struct {
    fs::path file;
    OpenFailure failure;
  } cases[] = {
      {data.File("part.bin"), OpenFailure::kNone},
      {data.File("fifo.bin"), OpenFailure::kNotPlainFile},
      {data.File("folder.bin"), OpenFailure::kNotPlainFile},
      {data.File("link-to-fifo.bin"), OpenFailure::kNotPlainFile},
      {data.File("link-to-device.bin"), OpenFailure::kNotPlainFile},
      {"/dev/null", OpenFailure::kNotPlainFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    WatchPath(c.file);
    OpenFailure failure = OpenFailure::kNone;
    int fd = -2;
    ASSERT_TRUE(testsupport::ReturnsWithin([&] { fd = platform::OpenPlainFile(c.file, &failure); },
                                           data.File("fifo.bin")));
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(fd >= 0, c.failure == OpenFailure::kNone);
    EXPECT_EQ(OpensOfWatchedPath(), c.failure == OpenFailure::kNone ? 1 : 0) << "opened before it was refused";
  }
}

// Something put at a plain file's name between the look at it and its
// opening: the opening does not wait on it, and it is refused once open.
TEST(FileLook, WhatTakesAFilesNameAfterTheLookIsRefused) {
  testsupport::TempDataFolder data;
  const fs::path file = data.File("part.bin");
  const struct {
    const char* name;
    std::function<void()> swap;
  } cases[] = {
      {"a FIFO",
       [&] {
         fs::remove(file);
         testsupport::MakeFifo(file);
       }},
      {"a link to a device",
       [&] {
         fs::remove(file);
         fs::create_symlink("/dev/null", file);
       }},
      {"a folder",
       [&] {
         fs::remove(file);
         fs::create_directory(file);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file);
    testsupport::WriteFile(file, "bytes");
    WatchPath(file, c.swap);
    OpenFailure failure = OpenFailure::kNone;
    int fd = -2;
    EXPECT_TRUE(testsupport::ReturnsWithin([&] { fd = platform::OpenPlainFile(file, &failure); }, file))
        << "the opening waits on what took the file's name";
    if (fd >= 0) ::close(fd);
    EXPECT_LT(fd, 0);
    EXPECT_EQ(failure, OpenFailure::kNotPlainFile);
    EXPECT_FALSE(fs::is_regular_file(file)) << "the name was not taken";
  }
}

// Runs act in a child process with /proc hidden from it (a mount namespace
// of its own): its exit code, 100 where /proc cannot be hidden here.
int WithProcHidden(const std::function<int()>& act) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool bHidden = ::unshare(CLONE_NEWNS) == 0 &&
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         ::umount2("/proc", MNT_DETACH) == 0;
    ::_exit(bHidden ? act() : 100);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A file in the data folder is looked up (and kept) before it is opened:
// where /proc lets it, the very file looked up is opened then, whatever
// took its name meanwhile; without /proc it is opened by its name, and
// anything but that file is refused once open, never waited on.
TEST(FileLook, AFileLookedUpIsTheFileOpened) {
  testsupport::TempDataFolder data;
  const fs::path file = data.File("part.bin");
  const struct {
    const char* name;
    std::function<void()> swap;
    OpenFailure withoutProc;
  } cases[] = {
      {"a FIFO",
       [&] {
         fs::remove(file);
         testsupport::MakeFifo(file);
       },
       OpenFailure::kNotPlainFile},
      {"a link to a device",
       [&] {
         fs::remove(file);
         fs::create_symlink("/dev/null", file);
       },
       OpenFailure::kNotPlainFile},
      {"another plain file",
       [&] {
         fs::remove(file);
         testsupport::WriteFile(file, "other");
       },
       OpenFailure::kCannotOpen},
  };
  for (const auto& c : cases) {
    for (const bool bProc : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (bProc ? "" : ", without /proc"));
      fs::remove_all(file);
      testsupport::WriteFile(file, "bytes");
      WatchPath(file, c.swap, true);
      // 0: the file looked up was opened; 1 + the failure: refused.
      const auto open = [&] {
        OpenFailure failure = OpenFailure::kNone;
        const int fd = platform::OpenPlainFile(file, &failure);
        if (fd < 0) return 1 + int(failure);
        char bytes[8] = {};
        const bool bLookedUp = ::read(fd, bytes, sizeof bytes) == 5 && std::string(bytes) == "bytes";
        ::close(fd);
        return bLookedUp ? 0 : 99;
      };
      int nResult = -1;
      EXPECT_TRUE(testsupport::ReturnsWithin([&] { nResult = bProc ? open() : WithProcHidden(open); }, file))
          << "the opening waits on what took the file's name";
      if (nResult == 100) {
        ADD_FAILURE() << "/proc cannot be hidden here";
        continue;
      }
      EXPECT_EQ(nResult, bProc ? 0 : 1 + int(c.withoutProc));
    }
  }
}

}  // namespace
