#include "platform/FileReads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/Platform.h"

namespace platform {
namespace {

constexpr std::size_t kBlockBytes = std::size_t(1) << 20;

class LinuxFileReads final : public IFileReads {
 public:
  bool ReadFile(const std::filesystem::path& file, const Block& onBlock) override {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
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
    ::close(fd);
    return ok;
  }

  std::int64_t FileSize(const std::filesystem::path& file) override {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    std::int64_t size = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) size = std::int64_t(st.st_size);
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

}  // namespace platform
