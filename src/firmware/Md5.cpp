/*
 * Computes MD5 digests of memory and files by feeding libmd piece by piece. ReadBackFile passes
 * each block from the file layer to a CMd5, so the file is never held whole.
 */
#include "firmware/Md5.h"

#include <md5.h>

#include "platform/FileReads.h"

struct CMd5::Context {
  MD5_CTX ctx;
};

CMd5::CMd5() : m_ctx(std::make_unique<Context>()) { MD5Init(&m_ctx->ctx); }

// Defined here because unique_ptr needs the complete Context to delete it.
CMd5::~CMd5() = default;

void CMd5::Update(const std::uint8_t* pData, std::size_t nLength) {
  // An empty range leaves the digest unchanged, and pData is then not looked at.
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

FileReadBack ReadBackFile(const std::filesystem::path& path) {
  FileReadBack back;
  CMd5 md5;
  back.bRead = platform::FileReads().ReadFile(
      path, [&](const std::uint8_t* pData, std::size_t nLength) { md5.Update(pData, nLength); }, &back.nSize);
  if (back.bRead) back.digest = md5.Final();
  return back;
}

bool ComputeFileMd5(const std::filesystem::path& path, Md5Digest& digest) {
  const FileReadBack back = ReadBackFile(path);
  // On failure the caller's digest keeps its old value.
  if (back.bRead) digest = back.digest;
  return back.bRead;
}
