#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "platform/DataFolder.h"

namespace platform {
namespace {

constexpr const char* kLockName = "OrvalisDeviceManager.lock";
constexpr const char* kSocketName = "OrvalisDeviceManager.socket";

// Only a folder of this user's that nobody else may write to holds the lock:
// elsewhere another user could take it first or plant a socket.
bool IsPrivateFolder(const std::filesystem::path& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder, made private when it is missing; empty when what is there is
// not a private folder of this user's.
std::filesystem::path MakePrivateFolder(const std::filesystem::path& folder) {
  ::mkdir(folder.c_str(), 0700);
  return IsPrivateFolder(folder) ? folder : std::filesystem::path();
}

bool SocketAddress(const std::filesystem::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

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
  std::filesystem::create_directories(cache, ec);
  ::mkdir((cache / "OrvalisDeviceManager").c_str(), 0700);
  return MakePrivateFolder(cache / "OrvalisDeviceManager" / "run");
}

InstanceLock::InstanceLock(std::filesystem::path folder) : m_folder(std::move(folder)) {}

InstanceLock::~InstanceLock() {
  if (m_nListenFd >= 0) {
    ::close(m_nListenFd);
    // The socket is this process's while it holds the lock.
    ::unlink((m_folder / kSocketName).c_str());
  }
  if (m_nLockFd >= 0) ::close(m_nLockFd);
}

InstanceLock::Result InstanceLock::Acquire() {
  if (m_nLockFd >= 0) return Result::First;
  if (!IsPrivateFolder(m_folder)) return Result::Unavailable;
  const int fd = ::open((m_folder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Result::Unavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int nError = errno;
    ::close(fd);
    return nError == EWOULDBLOCK ? Result::Running : Result::Unavailable;
  }
  m_nLockFd = fd;

  // A socket file left by a program that crashed is replaced.
  const std::filesystem::path socketPath = m_folder / kSocketName;
  sockaddr_un address;
  if (!SocketAddress(socketPath, address)) return Result::First;
  ::unlink(socketPath.c_str());
  const int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd < 0) return Result::First;
  if (::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd, 4) != 0) {
    ::close(listenFd);
    return Result::First;
  }
  m_nListenFd = listenFd;
  return Result::First;
}

bool InstanceLock::TakeKnocks() {
  if (m_nListenFd < 0) return false;
  bool bKnocked = false;
  for (;;) {
    const int fd = ::accept4(m_nListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bKnocked = true;
    ::close(fd);
  }
  return bKnocked;
}

bool InstanceLock::KnockOnRunning(int nWaitMs) {
  sockaddr_un address;
  if (!IsPrivateFolder(m_folder) || !SocketAddress(m_folder / kSocketName, address)) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nWaitMs);
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool bConnected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (bConnected) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace platform
