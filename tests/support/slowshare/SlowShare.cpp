// odm_slowshare SOURCE MOUNTPOINT: a FUSE file system that passes every
// call on to the folder SOURCE, mounted at MOUNTPOINT, and that can behave
// as a network share whose server goes away or is far: every call held
// until it is let go, or each one made N ms slower. Run as a process of its
// own: a process that calls into a FUSE mount it serves itself waits for
// ever.
//
// Told what to do on its standard input, one command a line, each answered
// on its standard output once it holds:
//   stall         every call from now on waits until the next command
//   slow N        every call from now on takes N ms more (the held ones go)
//   normal        calls pass at once (the held ones go)
//   clock S       every time the share tells (a file's change, change of
//                 its state, access) is S seconds later than the source's,
//                 as from a server whose clock is so far ahead (behind
//                 when negative); "clock 0" undoes it
//   held          "held N": the calls waiting in the stall now
//   calls TID     "calls N OP:PATH ...": the calls made so far by the thread
//                 TID (a process's first thread has its process's id), in
//                 the order they came; not the releases of files let go,
//                 which no thread waits for
// With ODM_SLOWSHARE_LOG set to a file's path, each call is also written
// there as it comes ("MS TID OP PATH", ms since the start), the releases
// included, for a developer counting what a program does on a share.
// It says "mounted" once the file system is mounted ("failed: ..." and
// ends where it cannot be). At the end of its input (the test is done, or
// its process has gone) it lets every held call go, unmounts (lazily:
// whatever still has a file open there keeps it until it closes) and ends.
//
// Each call is made as the user who made it (the thread's file system user
// and groups are his, for that call), so that the folder's own modes and
// access lists decide what another user may do and whose a new file is, as
// on a local disk; mounted by root with allow_other, so that other users
// reach it at all (mounted by another user, only he does). Nothing is
// cached in the kernel (entries and attributes time out at once): every
// look at the share is a call.
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string g_source;

// What the share does with each call.
struct Behaviour {
  std::mutex mutex;
  std::condition_variable changed;
  bool bStalled = false;
  int nSlowMs = 0;
  int nHeld = 0;
  long nClockSeconds = 0;
  std::map<pid_t, std::vector<std::string>> calls;
};
Behaviour g_behaviour;

// Each call as it comes, where ODM_SLOWSHARE_LOG names a file.
FILE* g_log = nullptr;
const auto g_start = std::chrono::steady_clock::now();

// Where a path of the share lies in the source folder.
std::string Real(const char* path) { return g_source + path; }

// A call of the share: noted for its thread, held or slowed as told, then
// made as its caller (file system user and groups).
class Call {
 public:
  Call(const char* op, const char* path, bool bRelease = false) {
    const fuse_context* context = fuse_get_context();
    {
      std::unique_lock lock(g_behaviour.mutex);
      // Not a let-go file's release: the kernel sends it on its own and
      // waits for it nowhere, whichever thread let the file go.
      if (g_log != nullptr) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_start).count();
        ::fprintf(g_log, "%lld %d %s %s\n", static_cast<long long>(ms), int(context->pid), op,
                  path != nullptr ? path : "");
        ::fflush(g_log);
      }
      if (!bRelease) g_behaviour.calls[context->pid].push_back(std::string(op) + ":" + (path != nullptr ? path : ""));
      if (g_behaviour.bStalled) {
        ++g_behaviour.nHeld;
        g_behaviour.changed.wait(lock, [] { return !g_behaviour.bStalled; });
        --g_behaviour.nHeld;
      }
      if (g_behaviour.nSlowMs > 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_behaviour.nSlowMs);
        // Slowed, not held: a stall told meanwhile holds it from then on.
        g_behaviour.changed.wait_until(lock, until, [] { return g_behaviour.bStalled; });
        g_behaviour.changed.wait(lock, [] { return !g_behaviour.bStalled; });
      }
    }
    if (::geteuid() == 0 && (context->uid != 0 || context->gid != 0)) {
      gid_t groups[64];
      const int n = fuse_getgroups(64, groups);
      ::syscall(SYS_setgroups, n > 0 && n <= 64 ? n : 0, groups);
      ::syscall(SYS_setfsgid, context->gid);
      ::syscall(SYS_setfsuid, context->uid);
      m_bAsCaller = true;
    }
  }
  ~Call() {
    if (m_bAsCaller) {
      ::syscall(SYS_setfsuid, 0);
      ::syscall(SYS_setfsgid, 0);
      ::syscall(SYS_setgroups, 0, nullptr);
    }
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

 private:
  bool m_bAsCaller = false;
};

int Result(int n) { return n == -1 ? -errno : n; }

void* Init(fuse_conn_info*, fuse_config* config) {
  config->use_ino = 1;
  config->hard_remove = 1;  // an open file removed stays open, as on a disk
  config->entry_timeout = 0;
  config->negative_timeout = 0;
  config->attr_timeout = 0;
  config->kernel_cache = 0;
  return nullptr;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info* fi) {
  Call call("getattr", path);
  const int nResult = Result(fi != nullptr ? ::fstat(int(fi->fh), st) : ::lstat(Real(path).c_str(), st));
  if (nResult == 0) {
    // The times as the server's clock has them.
    long nClock = 0;
    {
      std::lock_guard lock(g_behaviour.mutex);
      nClock = g_behaviour.nClockSeconds;
    }
    st->st_atim.tv_sec += nClock;
    st->st_mtim.tv_sec += nClock;
    st->st_ctim.tv_sec += nClock;
  }
  return nResult;
}

int Access(const char* path, int mask) {
  Call call("access", path);
  return Result(::faccessat(AT_FDCWD, Real(path).c_str(), mask, AT_EACCESS));
}

int ReadLink(const char* path, char* buffer, size_t size) {
  Call call("readlink", path);
  const ssize_t n = ::readlink(Real(path).c_str(), buffer, size - 1);
  if (n == -1) return -errno;
  buffer[n] = '\0';
  return 0;
}

int OpenDir(const char* path, fuse_file_info* fi) {
  Call call("opendir", path);
  DIR* dir = ::opendir(Real(path).c_str());
  if (dir == nullptr) return -errno;
  fi->fh = reinterpret_cast<uintptr_t>(dir);
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi, fuse_readdir_flags) {
  Call call("readdir", path);
  DIR* dir = reinterpret_cast<DIR*>(fi->fh);
  ::rewinddir(dir);
  while (dirent* entry = ::readdir(dir)) {
    struct stat st {};
    st.st_ino = entry->d_ino;
    st.st_mode = DTTOIF(entry->d_type);
    if (fill(buffer, entry->d_name, &st, 0, fuse_fill_dir_flags(0)) != 0) break;
  }
  return 0;
}

int ReleaseDir(const char* path, fuse_file_info* fi) {
  Call call("releasedir", path, true);
  ::closedir(reinterpret_cast<DIR*>(fi->fh));
  return 0;
}

int MkNod(const char* path, mode_t mode, dev_t rdev) {
  Call call("mknod", path);
  if (S_ISFIFO(mode)) return Result(::mkfifo(Real(path).c_str(), mode));
  return Result(::mknod(Real(path).c_str(), mode, rdev));
}

int MkDir(const char* path, mode_t mode) {
  Call call("mkdir", path);
  return Result(::mkdir(Real(path).c_str(), mode));
}

int Unlink(const char* path) {
  Call call("unlink", path);
  return Result(::unlink(Real(path).c_str()));
}

int RmDir(const char* path) {
  Call call("rmdir", path);
  return Result(::rmdir(Real(path).c_str()));
}

int SymLink(const char* target, const char* path) {
  Call call("symlink", path);
  return Result(::symlink(target, Real(path).c_str()));
}

int Rename(const char* from, const char* to, unsigned int flags) {
  Call call("rename", from);
  return Result(::renameat2(AT_FDCWD, Real(from).c_str(), AT_FDCWD, Real(to).c_str(), flags));
}

int Link(const char* from, const char* to) {
  Call call("link", from);
  return Result(::link(Real(from).c_str(), Real(to).c_str()));
}

int ChMod(const char* path, mode_t mode, fuse_file_info* fi) {
  Call call("chmod", path);
  if (fi != nullptr) return Result(::fchmod(int(fi->fh), mode));
  return Result(::chmod(Real(path).c_str(), mode));
}

int ChOwn(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
  Call call("chown", path);
  if (fi != nullptr) return Result(::fchown(int(fi->fh), uid, gid));
  return Result(::lchown(Real(path).c_str(), uid, gid));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
  Call call("truncate", path);
  if (fi != nullptr) return Result(::ftruncate(int(fi->fh), size));
  return Result(::truncate(Real(path).c_str(), size));
}

int UTimeNs(const char* path, const timespec times[2], fuse_file_info* fi) {
  Call call("utimens", path);
  if (fi != nullptr) return Result(::futimens(int(fi->fh), times));
  return Result(::utimensat(AT_FDCWD, Real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
  Call call("create", path);
  const int fd = ::open(Real(path).c_str(), fi->flags, mode);
  if (fd == -1) return -errno;
  fi->fh = uint64_t(fd);
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  Call call("open", path);
  const int fd = ::open(Real(path).c_str(), fi->flags);
  if (fd == -1) return -errno;
  fi->fh = uint64_t(fd);
  return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
  Call call("read", path);
  return Result(int(::pread(int(fi->fh), buffer, size, offset)));
}

int Write(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
  Call call("write", path);
  return Result(int(::pwrite(int(fi->fh), buffer, size, offset)));
}

int StatFs(const char* path, struct statvfs* st) {
  Call call("statfs", path);
  return Result(::statvfs(Real(path).c_str(), st));
}

int Flush(const char* path, fuse_file_info* fi) {
  Call call("flush", path);
  // Closing a duplicate reports a write the source folder failed late.
  return Result(::close(::dup(int(fi->fh))));
}

int Release(const char* path, fuse_file_info* fi) {
  Call call("release", path, true);
  ::close(int(fi->fh));
  return 0;
}

int FSync(const char* path, int bDataOnly, fuse_file_info* fi) {
  Call call("fsync", path);
  return Result(bDataOnly != 0 ? ::fdatasync(int(fi->fh)) : ::fsync(int(fi->fh)));
}

int FSyncDir(const char* path, int, fuse_file_info* fi) {
  Call call("fsyncdir", path);
  return Result(::fsync(::dirfd(reinterpret_cast<DIR*>(fi->fh))));
}

int FAllocate(const char* path, int mode, off_t offset, off_t length, fuse_file_info* fi) {
  Call call("fallocate", path);
  if (mode != 0) return -EOPNOTSUPP;
  return -::posix_fallocate(int(fi->fh), offset, length);
}

int SetXAttr(const char* path, const char* name, const char* value, size_t size, int flags) {
  Call call("setxattr", path);
  return Result(::lsetxattr(Real(path).c_str(), name, value, size, flags));
}

int GetXAttr(const char* path, const char* name, char* value, size_t size) {
  Call call("getxattr", path);
  return Result(int(::lgetxattr(Real(path).c_str(), name, value, size)));
}

int ListXAttr(const char* path, char* list, size_t size) {
  Call call("listxattr", path);
  return Result(int(::llistxattr(Real(path).c_str(), list, size)));
}

int RemoveXAttr(const char* path, const char* name) {
  Call call("removexattr", path);
  return Result(::lremovexattr(Real(path).c_str(), name));
}

fuse_operations Operations() {
  fuse_operations ops{};
  ops.init = Init;
  ops.getattr = GetAttr;
  ops.access = Access;
  ops.readlink = ReadLink;
  ops.opendir = OpenDir;
  ops.readdir = ReadDir;
  ops.releasedir = ReleaseDir;
  ops.mknod = MkNod;
  ops.mkdir = MkDir;
  ops.symlink = SymLink;
  ops.unlink = Unlink;
  ops.rmdir = RmDir;
  ops.rename = Rename;
  ops.link = Link;
  ops.chmod = ChMod;
  ops.chown = ChOwn;
  ops.truncate = Truncate;
  ops.utimens = UTimeNs;
  ops.create = Create;
  ops.open = Open;
  ops.read = Read;
  ops.write = Write;
  ops.statfs = StatFs;
  ops.flush = Flush;
  ops.release = Release;
  ops.fsync = FSync;
  ops.fsyncdir = FSyncDir;
  ops.fallocate = FAllocate;
  ops.setxattr = SetXAttr;
  ops.getxattr = GetXAttr;
  ops.listxattr = ListXAttr;
  ops.removexattr = RemoveXAttr;
  return ops;
}

void Say(const std::string& line) {
  std::cout << line << std::endl;
}

// The commands of the standard input, until its end.
void Listen() {
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::unique_lock lock(g_behaviour.mutex);
    if (command == "stall") {
      g_behaviour.bStalled = true;
    } else if (command == "slow") {
      int nMs = 0;
      words >> nMs;
      g_behaviour.bStalled = false;
      g_behaviour.nSlowMs = nMs;
    } else if (command == "clock") {
      long nSeconds = 0;
      words >> nSeconds;
      g_behaviour.nClockSeconds = nSeconds;
    } else if (command == "normal") {
      g_behaviour.bStalled = false;
      g_behaviour.nSlowMs = 0;
    } else if (command == "held") {
      const int n = g_behaviour.nHeld;
      lock.unlock();
      Say("held " + std::to_string(n));
      continue;
    } else if (command == "calls") {
      pid_t tid = 0;
      words >> tid;
      std::string answer = "calls " + std::to_string(g_behaviour.calls[tid].size());
      for (const std::string& call : g_behaviour.calls[tid]) answer += " " + call;
      lock.unlock();
      Say(answer);
      continue;
    } else {
      lock.unlock();
      Say("unknown: " + line);
      continue;
    }
    g_behaviour.changed.notify_all();
    lock.unlock();
    Say("ok");
  }
  std::lock_guard lock(g_behaviour.mutex);
  g_behaviour.bStalled = false;
  g_behaviour.nSlowMs = 0;
  g_behaviour.changed.notify_all();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: odm_slowshare SOURCE MOUNTPOINT\n";
    return 2;
  }
  char source[PATH_MAX];
  if (::realpath(argv[1], source) == nullptr) {
    Say(std::string("failed: ") + argv[1] + ": " + ::strerror(errno));
    return 1;
  }
  g_source = source;
  if (const char* log = ::getenv("ODM_SLOWSHARE_LOG"); log != nullptr && *log != '\0') g_log = ::fopen(log, "ae");
  ::umask(0);  // the modes asked for are the caller's, already masked

  // Other users reach it only where root mounts it (a user may not, unless
  // the system's FUSE configuration allows it).
  const char* options[] = {argv[0], "-o",
                           ::geteuid() == 0 ? "allow_other,auto_unmount,fsname=odm_slowshare,subtype=odm_slowshare"
                                            : "auto_unmount,fsname=odm_slowshare,subtype=odm_slowshare"};
  fuse_args args = FUSE_ARGS_INIT(3, const_cast<char**>(options));
  const fuse_operations ops = Operations();
  fuse* share = fuse_new(&args, &ops, sizeof ops, nullptr);
  if (share == nullptr) {
    Say("failed: the file system could not be made");
    return 1;
  }
  if (fuse_mount(share, argv[2]) != 0) {
    Say(std::string("failed: ") + argv[2] + " could not be mounted");
    fuse_destroy(share);
    return 1;
  }
  Say("mounted");
  const std::string mountPoint = argv[2];
  std::thread listener([share, mountPoint] {
    Listen();
    // Unmounted lazily: the loop ends once nothing uses the mount.
    fuse_exit(share);
    const char* unmount[] = {"fusermount3", "-u", "-z", "-q", mountPoint.c_str(), nullptr};
    pid_t child = -1;
    if (::posix_spawnp(&child, "fusermount3", nullptr, nullptr, const_cast<char**>(unmount), environ) == 0) {
      ::waitpid(child, nullptr, 0);
    }
  });
  // A thread a call (up to ten at once; more wait for one).
  const int nResult = fuse_loop_mt(share, 0);
  listener.join();
  fuse_unmount(share);
  fuse_destroy(share);
  return nResult == 0 ? 0 : 1;
}
