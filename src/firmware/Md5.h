#pragma once
// MD5 digests (RFC 1321) through libmd: the digests that guard the parts of a
// firmware package and the read-back of files written for a device.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

using Md5Digest = std::array<std::uint8_t, 16>;

// Incremental digest: Update any number of times, then Final once.
class CMd5 {
 public:
  CMd5();
  ~CMd5();
  CMd5(const CMd5&) = delete;
  CMd5& operator=(const CMd5&) = delete;

  void Update(const std::uint8_t* pData, std::size_t nLength);
  Md5Digest Final();

 private:
  struct Context;
  std::unique_ptr<Context> m_ctx;
};

// Digest of one byte range.
Md5Digest ComputeMd5(const std::uint8_t* pData, std::size_t nLength);

// A file read back as the file layer (platform FileReads) gives it, all
// from one opening of the file: whether it was read to its end, the digest
// of the bytes read, and the size its file system gives for it afterwards.
struct FileReadBack {
  bool bRead = false;  // a plain file, opened and read to its end
  Md5Digest digest{};
  std::int64_t nSize = -1;
};
FileReadBack ReadBackFile(const std::filesystem::path& path);

// Digest of a whole file as the file layer reads it back. False when the
// file cannot be opened or read to its end.
bool ComputeFileMd5(const std::filesystem::path& path, Md5Digest& digest);
