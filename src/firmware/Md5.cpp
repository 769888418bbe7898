#include "firmware/Md5.h"

#include <md5.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

struct CMd5::Context {
  MD5_CTX ctx;
};

CMd5::CMd5() : m_ctx(std::make_unique<Context>()) { MD5Init(&m_ctx->ctx); }

CMd5::~CMd5() = default;

void CMd5::Update(const std::uint8_t* pData, std::size_t nLength) {
  if (nLength != 0) MD5Update(&m_ctx->ctx, pData, nLength);
}

Md5Digest CMd5::Final() {
  Md5Digest digest{};
  MD5Final(digest.data(), &m_ctx->ctx);
  return digest;
}

Md5Digest ComputeMd5(const std::uint8_t* pData, std::size_t nLength) {
  CMd5 md5;
  md5.Update(pData, nLength);
  return md5.Final();
}

bool ComputeFileMd5(const std::filesystem::path& path, Md5Digest& digest) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<std::uint8_t> block(1 << 20);
  CMd5 md5;
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    md5.Update(block.data(), std::size_t(n));
  }
  ::close(fd);
  if (ok) digest = md5.Final();
  return ok;
}
