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
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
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
};

Watch& TheWatch() {
  static Watch watch;
  return watch;
}

void WatchPath(const std::filesystem::path& path, std::function<void()> afterLook = {}) {
  std::lock_guard lock(TheWatch().mutex);
  TheWatch().path = path.string();
  TheWatch().nOpens = 0;
  TheWatch().afterLook = std::move(afterLook);
}

int OpensOfWatchedPath() {
  std::lock_guard lock(TheWatch().mutex);
  return TheWatch().nOpens;
}

bool IsWatched(const char* path) { return path != nullptr && TheWatch().path == path; }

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
    if (IsWatched(path)) after = std::exchange(TheWatch().afterLook, nullptr);
  }
  if (after) after();
  return result;
}

extern "C" int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  const int result = int(::syscall(SYS_newfstatat, dirfd, path, st, flags));
  std::function<void()> after;
  {
    std::lock_guard lock(TheWatch().mutex);
    if (IsWatchedAt(dirfd, path)) after = std::exchange(TheWatch().afterLook, nullptr);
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
  {
    // The walk's handles of folders (O_PATH) open nothing.
    std::lock_guard lock(TheWatch().mutex);
    if ((flags & O_PATH) == 0 && IsWatchedAt(dirfd, path)) ++TheWatch().nOpens;
  }
  return int(::syscall(SYS_openat, dirfd, path, flags, mode));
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

}  // namespace
