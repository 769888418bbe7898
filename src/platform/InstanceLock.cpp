#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/FileWaits.h"
#include "platform/OwnWay.h"

namespace platform {
namespace {

constexpr const char* kLockName = "OrvalisDeviceManager.lock";
constexpr const char* kSocketName = "OrvalisDeviceManager.socket";
// In the data folder: the runtime folder of the program that holds it.
constexpr const char* kHolderName = "OrvalisDeviceManager.running";
// What the running program sends once its window is in front.
constexpr char kAnswer = 'R';

bool IsPrivate(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Only a folder of this user's that nobody else may write to holds the lock:
// elsewhere another user could take it first or plant a socket.
bool IsPrivateFolder(const std::filesystem::path& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && IsPrivate(st);
}

// A handle of the folder when it is a private folder of this user's (not a
// link to one); -1 otherwise. What is done through the handle happens in
// the folder that was checked, whatever is renamed meanwhile.
int OpenPrivateFolder(const std::filesystem::path& folder) {
  if (folder.empty() || !folder.is_absolute()) return -1;
  const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !IsPrivate(st)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The folder, made private when it is missing (with the folders missing on
// its way); empty when what is there is not a private folder of this
// user's, or its way is not the user's (platform/OwnWay.h): a start as root
// given another user's HOME or TMPDIR (`sudo -E`) makes nothing in that
// user's folders.
std::filesystem::path MakePrivateFolder(const std::filesystem::path& folder) {
  return MakeOwnFolder(folder) && IsPrivateFolder(folder) ? folder : std::filesystem::path();
}

// The path in /proc of the folder open as nFolderFd.
std::string HandlePath(int nFolderFd) { return "/proc/self/fd/" + std::to_string(nFolderFd); }

// The path names the folder open as nFolderFd.
bool NamesFolder(const std::filesystem::path& path, int nFolderFd) {
  struct stat opened {}, named {};
  return ::fstat(nFolderFd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// The socket's address in the folder open as nFolderFd, whose path is
// folder: through the handle of the folder, short whatever the folder's
// path; where /proc is not mounted, the folder's own path while it names
// that folder and fits (a socket's own address holds 107 bytes). False when
// it has neither.
bool SocketAddress(int nFolderFd, const std::filesystem::path& folder, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::string handle = HandlePath(nFolderFd);
  std::string text;
  if (NamesFolder(handle, nFolderFd)) {
    text = handle + "/" + kSocketName;
  } else if (folder.is_absolute() && NamesFolder(folder, nFolderFd)) {
    text = (folder / kSocketName).native();
  }
  if (text.empty() || text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

enum class Lock { Taken, Held, Failed, Missing };

// Takes the lock file; fd is its descriptor when taken. A lock file is
// only locked, never written: it is opened for reading, so that one a umask
// left without its owner's write bit still locks.
Lock TakeLock(int nFolderFd, const char* pszPath, int& fd) {
  fd = ::openat(nFolderFd, pszPath, O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return Lock::Failed;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fd = -1;
    return Lock::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
  const int nError = errno;
  ::close(fd);
  fd = -1;
  return nError == EWOULDBLOCK ? Lock::Held : Lock::Failed;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The data folder's lock: a file there only the user may open, made by the
// user readable and writable by the user alone and opened through the
// folder's handle. Whatever else stands at its name (a link, a FIFO, a
// folder, another user's file, one others may open, a file with a second
// name where others may add files: another user may have given one of the
// user's files that name) is no lock, as another user could hold it or it
// is not the program's: the guard is then the runtime folder's alone. The
// file is made only with bMake (Missing: there is none); a file the program
// did not make is only locked, its mode never changed. fd is the file's
// descriptor when taken.
Lock TakeDataFolderLock(int nFolderFd, bool bShared, bool bMake, int& fd) {
  constexpr int kOpen = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  fd = bMake ? ::openat(nFolderFd, kLockName, kOpen | O_CREAT | O_EXCL, 0600) : -1;
  const bool bMade = fd >= 0;
  if (!bMade && (!bMake || errno == EEXIST)) fd = ::openat(nFolderFd, kLockName, kOpen);
  if (fd < 0) return !bMake && errno == ENOENT ? Lock::Missing : Lock::Failed;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
      (bShared && st.st_nlink > 1)) {
    CloseFd(fd);
    return Lock::Failed;
  }
  // Made under a umask that takes the user's own bits: the user's alone, as
  // every file the program makes.
  if (bMade && (st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) {
    CloseFd(fd);
    return Lock::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
  const int nError = errno;
  CloseFd(fd);
  return nError == EWOULDBLOCK ? Lock::Held : Lock::Failed;
}

// The path of the folder open as nFolderFd (given as folder) as the system
// names it: absolute, without links, "." or ".." (empty when it cannot be
// had).
std::filesystem::path PathOfFolder(int nFolderFd, const std::filesystem::path& folder) {
  std::string text(PATH_MAX + 1, '\0');
  const ssize_t n = ::readlink(HandlePath(nFolderFd).c_str(), text.data(), text.size());
  if (n > 0 && std::size_t(n) < text.size()) {
    text.resize(std::size_t(n));
    return text;
  }
  // Where /proc is not mounted: the folder's own path without links, while
  // it names that folder.
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(folder, ec);
  return !ec && NamesFolder(real, nFolderFd) ? real : std::filesystem::path();
}

// The line the holder of the data folder keeps for later starts; empty when
// its folder has no such line (they then knock nowhere).
std::string HolderFolderLine(const std::filesystem::path& folder) {
  const std::string line = folder.native() + "\n";
  return IsHolderFolderLine(line) ? line : std::string();
}

}  // namespace

bool IsHolderFolderLine(std::string_view line) {
  if (line.size() < 3 || line.front() != '/' || line.back() != '\n') return false;
  const std::string_view folder = line.substr(0, line.size() - 1);
  if (folder.back() == '/' || folder.find_first_of(std::string_view("\n\0", 2)) != std::string_view::npos) {
    return false;
  }
  // No "//", "." or "..": the folder as the system names it.
  return std::filesystem::path(folder).lexically_normal().native() == folder;
}

std::filesystem::path RuntimeFolder() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/' && IsPrivateFolder(xdg)) {
    return xdg;
  }
  // The shared temporary folder, where another user may have made the
  // folder first or the folder named may be missing ...
  std::error_code ec;
  if (const std::filesystem::path temp = std::filesystem::temp_directory_path(ec); !ec && temp.is_absolute()) {
    if (std::filesystem::path folder = MakePrivateFolder(temp / ("OrvalisDeviceManager-" + std::to_string(::getuid())));
        !folder.empty()) {
      return folder;
    }
  }
  // ... and then the user's cache folder, which no one else can take.
  std::filesystem::path cache;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    cache = xdg;
  } else if (const std::filesystem::path home = HomeFolder(); !home.empty()) {
    cache = home / ".cache";
  } else {
    return {};
  }
  return MakePrivateFolder(cache / "OrvalisDeviceManager" / "run");
}

InstanceLock::InstanceLock(std::filesystem::path folder, std::filesystem::path dataFolder)
    : m_folder(std::move(folder)), m_dataFolder(dataFolder.empty() ? FolderHandle() : OpenChosenFolder(dataFolder)) {}

InstanceLock::InstanceLock(std::filesystem::path folder, FolderHandle dataFolder)
    : m_folder(std::move(folder)), m_dataFolder(std::move(dataFolder)) {}

InstanceLock::~InstanceLock() { Release(); }

InstanceLock::Held InstanceLock::TakeHeld() {
  Held held;
  held.knocks = std::move(m_knocks);
  m_knocks.clear();
  held.nListenFd = std::exchange(m_nListenFd, -1);
  held.nFolderFd = std::exchange(m_nFolderFd, -1);
  held.nLockFd = std::exchange(m_nLockFd, -1);
  held.nDataFolderFd = std::exchange(m_nDataFolderFd, -1);
  held.nDataLockFd = std::exchange(m_nDataLockFd, -1);
  held.bHolderWritten = std::exchange(m_bHolderWritten, false);
  held.lineRemoval = std::move(m_lineRemoval);
  return held;
}

void InstanceLock::RemoveHolderLineSoon() {
  if (!m_bHolderWritten || m_nDataLockFd < 0 || m_lineRemoval) return;
  auto removal = std::make_shared<LineRemoval>();
  // Left running where the share holds it: the process's end knows of it.
  if (!RunLeft([removal, nFolderFd = m_nDataFolderFd] {
        ::unlinkat(nFolderFd, kHolderName, 0);
        std::lock_guard lock(removal->mutex);
        removal->bDone = true;
        removal->done.notify_all();
      })) {
    return;  // removed at the end, as without this call
  }
  m_lineRemoval = std::move(removal);
  m_bHolderWritten = false;
}

void InstanceLock::LetGo(Held& held) {
  for (int& fd : held.knocks) CloseFd(fd);
  held.knocks.clear();
  if (held.nListenFd >= 0) {
    CloseFd(held.nListenFd);
    // The socket is this process's while it holds the lock.
    ::unlinkat(held.nFolderFd, kSocketName, 0);
  }
  CloseFd(held.nLockFd);
  CloseFd(held.nFolderFd);
  if (held.nDataLockFd >= 0) {
    // The file names no program once none holds the data folder (should
    // this fail, the next holder writes its own over it): removed here, or
    // by the removal begun at the close, which the lock is held for.
    if (held.bHolderWritten) ::unlinkat(held.nDataFolderFd, kHolderName, 0);
    held.bHolderWritten = false;
    if (const std::shared_ptr<LineRemoval> removal = std::move(held.lineRemoval)) {
      std::unique_lock lock(removal->mutex);
      removal->done.wait(lock, [&] { return removal->bDone; });
    }
    CloseFd(held.nDataLockFd);
  }
  CloseFd(held.nDataFolderFd);
}

void InstanceLock::Release() {
  Held held = TakeHeld();
  LetGo(held);
}

bool InstanceLock::ReleaseBy(std::chrono::steady_clock::time_point deadline) {
  struct Release {
    std::mutex mutex;
    std::condition_variable done;
    bool bDone = false;
    Held held;
  };
  const auto release = std::make_shared<Release>();
  release->held = TakeHeld();
  if (!RunLeft([release] {
        LetGo(release->held);
        std::lock_guard lock(release->mutex);
        release->bDone = true;
        release->done.notify_all();
      })) {
    LetGo(release->held);  // no thread to be had: let go of here
    return true;
  }
  std::unique_lock lock(release->mutex);
  return release->done.wait_until(lock, deadline, [&] { return release->bDone; });
}

InstanceLock::Result InstanceLock::Acquire() {
  if (m_nLockFd >= 0 || m_nDataLockFd >= 0) return Result::First;
  m_bKnockViaDataFolder = false;

  // The data folder first: every start of the user's meets there, whatever
  // its environment. (A data folder that cannot be locked leaves the guard
  // to the runtime folder.)
  // Its lock file is made only once the runtime folder's lock is taken: a
  // start that defers to a running program writes nothing.
  bool bMakeDataLock = false;
  if (!m_dataFolder.empty()) {
    m_nDataFolderFd = ::fcntl(m_dataFolder.fd(), F_DUPFD_CLOEXEC, 0);
    const Lock lock = m_nDataFolderFd < 0
                          ? Lock::Failed
                          : TakeDataFolderLock(m_nDataFolderFd, m_dataFolder.shared(), false, m_nDataLockFd);
    switch (lock) {
      case Lock::Taken:
        break;
      case Lock::Held:
        CloseFd(m_nDataFolderFd);
        m_bKnockViaDataFolder = true;
        return Result::Running;
      case Lock::Missing:
        bMakeDataLock = true;
        break;
      case Lock::Failed:
        CloseFd(m_nDataFolderFd);
        break;
    }
  }

  m_nFolderFd = OpenPrivateFolder(m_folder);
  if (m_nFolderFd >= 0) {
    switch (TakeLock(m_nFolderFd, kLockName, m_nLockFd)) {
      case Lock::Taken:
        break;
      case Lock::Held:
        Release();
        return Result::Running;
      case Lock::Missing:
      case Lock::Failed:
        CloseFd(m_nFolderFd);
        break;
    }
  }
  if (bMakeDataLock) {
    switch (TakeDataFolderLock(m_nDataFolderFd, m_dataFolder.shared(), true, m_nDataLockFd)) {
      case Lock::Taken:
        break;
      case Lock::Held:  // made and taken by another start meanwhile
        Release();
        m_bKnockViaDataFolder = true;
        return Result::Running;
      case Lock::Missing:
      case Lock::Failed:
        CloseFd(m_nDataFolderFd);
        break;
    }
  }
  if (m_nLockFd < 0 && m_nDataLockFd < 0) return Result::Unavailable;

  if (m_nLockFd >= 0) {
    // A socket file left by a program that crashed is replaced. The socket
    // file is made with the socket's own mode less the umask: given 0600
    // first, nobody else may connect to it from the moment it exists,
    // whatever the folder lets others pass. A umask that takes the user's
    // own bits (0277: 0400, no later start could connect) is undone after
    // the bind, before anyone may knock.
    sockaddr_un address{};
    const bool bAddress = SocketAddress(m_nFolderFd, m_folder, address);
    ::unlinkat(m_nFolderFd, kSocketName, 0);
    const int listenFd = bAddress ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
    if (listenFd >= 0 && ::fchmod(listenFd, 0600) == 0 &&
        ::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::fchmodat(m_nFolderFd, kSocketName, 0600, 0) == 0 && ::listen(listenFd, SOMAXCONN) == 0) {
      m_nListenFd = listenFd;
    } else if (listenFd >= 0) {
      ::close(listenFd);
    }
  }
  if (m_nDataLockFd >= 0) {
    // A later start from another environment finds the socket through the
    // folder named in the data folder, a file it only reads. Replaced whole,
    // it is never seen half written, and whatever stood at its name goes.
    const std::string line =
        m_nListenFd >= 0 ? HolderFolderLine(PathOfFolder(m_nFolderFd, m_folder)) : std::string();
    // Read only while this process holds the folder (the folder's lock is
    // the guard, the line a hint): not flushed to disk, which no reader
    // needs and the window would wait for.
    m_bHolderWritten = !line.empty() && WriteFileAtomicallyAt(m_dataFolder, kHolderName, line, Flush::kNone);
    // Without it, no later start knocks on a folder named by a program
    // that has gone.
    if (!m_bHolderWritten) ::unlinkat(m_nDataFolderFd, kHolderName, 0);
  }
  return Result::First;
}

bool InstanceLock::TakeKnocks() {
  if (m_nListenFd < 0) return false;
  bool bKnocked = false;
  for (;;) {
    const int fd = ::accept4(m_nListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bKnocked = true;
    m_knocks.push_back(fd);
  }
  return bKnocked;
}

void InstanceLock::AnswerKnocks() {
  for (int& fd : m_knocks) {
    // A start that gave up waiting has gone: nothing to tell it, and no
    // signal for writing to it.
    static_cast<void>(::send(fd, &kAnswer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1);
    CloseFd(fd);
  }
  m_knocks.clear();
}

std::filesystem::path InstanceLock::HolderFolder() const {
  if (m_dataFolder.empty()) return {};
  // Read as every file of the data folder is (a plain file, not through a
  // link, another user's not where others may add files).
  const int fd = OpenFileAt(m_dataFolder, kHolderName);
  if (fd < 0) return {};
  std::string text(PATH_MAX + 1, '\0');
  const ssize_t nRead = ::pread(fd, text.data(), text.size(), 0);
  ::close(fd);
  if (nRead <= 0) return {};
  text.resize(std::size_t(nRead));
  // One line, as the holder writes it: anything else names no folder.
  if (!IsHolderFolderLine(text)) return {};
  text.pop_back();
  return text;
}

namespace {

// A socket connected to the one in the folder, -1 when there is none to
// connect to. Only a private folder of this user's: a socket found anywhere
// else could be anyone's. Never waits: a program that does not take the
// knock (stopped, or its window hung) leaves it in its queue or, with the
// queue full, refuses it.
int ConnectInFolder(const std::filesystem::path& folder) {
  const int nFolderFd = OpenPrivateFolder(folder);
  if (nFolderFd < 0) return -1;
  sockaddr_un address{};
  int fd = SocketAddress(nFolderFd, folder, address) ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)
                                                      : -1;
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) CloseFd(fd);
  ::close(nFolderFd);
  return fd;
}

}  // namespace

int InstanceLock::ConnectToRunning() const {
  const int fd = m_bKnockViaDataFolder ? ConnectInFolder(HolderFolder()) : -1;
  // The data folder names no folder where its holder listens: a start from
  // the holder's own environment finds it in its own runtime folder.
  return fd >= 0 ? fd : ConnectInFolder(m_folder);
}

bool InstanceLock::KnockOnce(std::chrono::steady_clock::time_point deadline) const {
  const int fd = ConnectToRunning();
  const bool bConnected = fd >= 0;
  bool bAnswered = false;
  while (bConnected) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int nReady = ::poll(&p, 1, int(std::min<long long>(left, 60'000)));
    if (nReady < 0 && errno == EINTR) continue;
    if (nReady < 0) break;
    if (nReady == 0) continue;  // the time left is checked above
    char c = 0;
    bAnswered = ::recv(fd, &c, 1, 0) == 1 && c == kAnswer;
    break;
  }
  if (bConnected) ::close(fd);
  return bAnswered;
}

bool InstanceLock::KnockOnRunning(int nWaitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nWaitMs);
  for (;;) {
    if (KnockOnce(deadline)) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Not listening yet, its queue full, or it ended meanwhile.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(deadline - now,
                                                                             std::chrono::milliseconds(50)));
  }
}

}  // namespace platform
