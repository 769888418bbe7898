#include "platform/WebDownload.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

using platform::IWebReceiver;
using platform::WebError;
using platform::WebResult;

// Progress and cancel, shared by both modes.
class ReceiverBase : public IWebReceiver {
 public:
  explicit ReceiverBase(DownloadProgress* pProgress) : m_pProgress(pProgress) {
    if (m_pProgress != nullptr) {
      m_pProgress->nTotal = 0;
      m_pProgress->nDone = 0;
    }
  }

  bool KeepGoing() override { return m_pProgress == nullptr || !m_pProgress->bCancel; }

  int64_t Count() const { return m_nCount; }

 protected:
  bool Started(int64_t nLength) {
    if (m_pProgress != nullptr) m_pProgress->nTotal = nLength < 0 ? -1 : nLength;
    return KeepGoing();
  }
  bool Received(size_t nSize) {
    m_nCount += static_cast<int64_t>(nSize);
    if (m_pProgress != nullptr) m_pProgress->nDone = m_nCount;
    return KeepGoing();
  }

 private:
  DownloadProgress* m_pProgress;
  int64_t m_nCount = 0;
};

// nMaxBytes: the largest body taken (negative: no limit); a longer one,
// announced or received, stops the transfer.
class MemoryReceiver final : public ReceiverBase {
 public:
  MemoryReceiver(DownloadProgress* pProgress, int64_t nMaxBytes) : ReceiverBase(pProgress), m_nMaxBytes(nMaxBytes) {}

  bool OnStart(int64_t nLength) override {
    m_body.clear();
    if (m_nMaxBytes >= 0 && nLength > m_nMaxBytes) return false;
    if (nLength > 0 && nLength <= kReserveLimit) m_body.reserve(static_cast<size_t>(nLength));
    return Started(nLength);
  }
  bool OnData(const char* pData, size_t nSize) override {
    if (m_nMaxBytes >= 0 && static_cast<int64_t>(m_body.size() + nSize) > m_nMaxBytes) return false;
    m_body.append(pData, nSize);
    return Received(nSize);
  }

  std::string& Body() { return m_body; }

 private:
  // An announced length is trusted for reserving only up to this size.
  static constexpr int64_t kReserveLimit = 16 * 1024 * 1024;
  int64_t m_nMaxBytes;
  std::string m_body;
};

int64_t DownloadToMemory(const std::string& url, std::string* pBuffer, int64_t nMaxBytes, DownloadProgress* pProgress,
                         WebResult* pDetail) {
  MemoryReceiver receiver(pProgress, nMaxBytes);
  WebResult result = platform::Web().Get(url, receiver);
  if (pDetail != nullptr) *pDetail = result;
  if (!result.Ok()) return kDownloadFailed;
  if (pBuffer != nullptr) *pBuffer = std::move(receiver.Body());
  return receiver.Count();
}

// Writes the body to a temporary file beside the target; Commit renames it
// over the target. The destructor removes a temporary file not committed.
class FileReceiver final : public ReceiverBase {
 public:
  FileReceiver(const std::filesystem::path& target, DownloadProgress* pProgress)
      : ReceiverBase(pProgress), m_target(target) {}

  ~FileReceiver() override { Discard(); }

  bool OnStart(int64_t nLength) override {
    if (!CreateTemporary()) {
      m_bFileFailed = true;
      return false;
    }
    return Started(nLength);
  }

  bool OnData(const char* pData, size_t nSize) override {
    size_t nWritten = 0;
    while (nWritten < nSize) {
      const ssize_t n = ::write(m_fd, pData + nWritten, nSize - nWritten);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        m_bFileFailed = true;
        return false;
      }
      nWritten += static_cast<size_t>(n);
    }
    return Received(nSize);
  }

  // Completes the file: flushed to disk and renamed over the target.
  bool Commit() {
    if (m_fd < 0) return false;
    const bool bSynced = ::fsync(m_fd) == 0;
    const bool bClosed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!bSynced || !bClosed || std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
      m_bFileFailed = true;
      Discard();
      return false;
    }
    m_temporary.clear();
    return true;
  }

  bool FileFailed() const { return m_bFileFailed; }

 private:
  bool CreateTemporary() {
    if (m_target.empty() || !m_target.has_filename()) return false;
    static std::atomic<unsigned> s_nSerial{0};
    const std::filesystem::path folder = m_target.parent_path().empty() ? "." : m_target.parent_path();
    for (int nTry = 0; nTry < 100; ++nTry) {
      const std::string name = "." + m_target.filename().string() + ".part-" + std::to_string(::getpid()) + "-" +
                               std::to_string(s_nSerial++);
      const std::filesystem::path path = folder / name;
      m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (m_fd >= 0) {
        m_temporary = path;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  void Discard() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_temporary.clear();
  }

  std::filesystem::path m_target;
  std::filesystem::path m_temporary;
  int m_fd = -1;
  bool m_bFileFailed = false;
};

}  // namespace

int DownloadProgress::Percent() const {
  const int64_t nTotalNow = nTotal;
  const int64_t nDoneNow = nDone;
  if (nTotalNow <= 0 || nDoneNow <= 0) return 0;
  if (nDoneNow >= nTotalNow) return 100;
  return static_cast<int>(nDoneNow * 100 / nTotalNow);
}

int64_t DownloadUrl(const std::string& url, std::string* pBuffer, DownloadProgress* pProgress, WebResult* pDetail) {
  return DownloadToMemory(url, pBuffer, -1, pProgress, pDetail);
}

int64_t DownloadUrlLimited(const std::string& url, std::string* pBuffer, int64_t nMaxBytes, WebResult* pDetail) {
  return DownloadToMemory(url, pBuffer, nMaxBytes < 0 ? 0 : nMaxBytes, nullptr, pDetail);
}

int64_t DownloadUrl(const std::string& url, const std::filesystem::path& file, DownloadProgress* pProgress,
                    WebResult* pDetail) {
  FileReceiver receiver(file, pProgress);
  WebResult result = platform::Web().Get(url, receiver);
  if (result.Ok() && !receiver.Commit()) {
    result.error = WebError::Stopped;
    result.message = "the downloaded file cannot be completed";
  }
  if (pDetail != nullptr) *pDetail = result;
  if (receiver.FileFailed()) return kDownloadFileFailed;
  if (!result.Ok()) return kDownloadFailed;
  return receiver.Count();
}
