#include "platform/FileReads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/FolderHandle.h"
#include "platform/Platform.h"

namespace platform {
namespace {

constexpr std::size_t kBlockBytes = std::size_t(1) << 20;

// -1 for a file not opened; errno stays as the failed call left it, or is
// EINVAL for a file that is no plain file.
int Refuse(OpenFailure failure, OpenFailure* pFailure) {
  if (failure == OpenFailure::kNotPlainFile) errno = EINVAL;
  if (pFailure != nullptr) *pFailure = failure;
  return -1;
}

class LinuxFileReads final : public IFileReads {
 public:
  bool ReadFile(const std::filesystem::path& file, const Block& onBlock, std::int64_t* pSize) override {
    if (pSize != nullptr) *pSize = -1;
    const int fd = OpenPlainFile(file);
    if (fd < 0) return false;
    std::vector<std::uint8_t> block(kBlockBytes);
    bool ok = true;
    for (;;) {
      const ssize_t n = ::read(fd, block.data(), block.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      if (onBlock) onBlock(block.data(), std::size_t(n));
    }
    // The size of the file that was read, not of whatever bears its name by
    // now.
    struct stat st {};
    if (ok && pSize != nullptr && ::fstat(fd, &st) == 0) *pSize = std::int64_t(st.st_size);
    ::close(fd);
    return ok;
  }

  std::int64_t FileSize(const std::filesystem::path& file) override {
    const int fd = OpenPlainFile(file);
    if (fd < 0) return -1;
    struct stat st {};
    const std::int64_t size = ::fstat(fd, &st) == 0 ? std::int64_t(st.st_size) : -1;
    ::close(fd);
    return size;
  }
};

}  // namespace

IFileReads& FileReads() {
  IFileReads* layer = Current().files;
  return layer != nullptr ? *layer : *RealFileReads();
}

IFileReads* RealFileReads() {
  static LinuxFileReads reads;
  return &reads;
}

int OpenPlainFile(const std::filesystem::path& file, OpenFailure* pFailure) {
  if (pFailure != nullptr) *pFailure = OpenFailure::kNone;
  // In the data folder: through the walk of its way, nothing another user
  // put there.
  FileAt at;
  switch (ReachFile(file, true, &at)) {
    case FilePlace::kData:
      return OpenFileAt(at.folder, at.name, pFailure);
    case FilePlace::kRefused:
      errno = EACCES;
      return Refuse(OpenFailure::kCannotOpen, pFailure);
    case FilePlace::kOthers:
      errno = EACCES;
      return Refuse(OpenFailure::kOthers, pFailure);
    case FilePlace::kElsewhere:
      break;
  }
  // Opening a FIFO for reading waits for a writer, and opening a device may
  // wait for it (or set it going): neither is opened at all.
  struct stat before {};
  if (::stat(file.c_str(), &before) != 0) return Refuse(OpenFailure::kCannotOpen, pFailure);
  if (!S_ISREG(before.st_mode)) return Refuse(OpenFailure::kNotPlainFile, pFailure);
  // Something put in the file's place since: the opening does not wait on
  // it, and it is refused once open.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Refuse(OpenFailure::kCannotOpen, pFailure);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Refuse(OpenFailure::kNotPlainFile, pFailure);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return Refuse(OpenFailure::kCannotOpen, pFailure);
  }
  return fd;
}

bool ReadUpTo(int fd, std::size_t nMax, std::string& bytes) {
  char block[65536];
  while (bytes.size() < nMax) {
    const ssize_t n = ::read(fd, block, std::min(sizeof block, nMax - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    bytes.append(block, std::size_t(n));
  }
  return true;
}

}  // namespace platform
