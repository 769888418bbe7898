#include "platform/WebDownload.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/FolderHandle.h"

namespace {

using platform::IWebReceiver;
using platform::WebError;
using platform::WebResult;

// Progress, cancel and the limits, shared by both modes.
class ReceiverBase : public IWebReceiver {
 public:
  ReceiverBase(DownloadProgress* pProgress, const DownloadLimits& limits)
      : m_pProgress(pProgress),
        m_nMaxBytes(limits.nMaxBytes < 0 ? 0 : limits.nMaxBytes),
        m_deadline(std::chrono::steady_clock::now() + limits.maxTime) {
    if (m_pProgress != nullptr) {
      m_pProgress->nTotal = 0;
      m_pProgress->nDone = 0;
    }
  }

  bool KeepGoing() override {
    if (m_pProgress != nullptr && m_pProgress->Cancelled()) return false;
    if (std::chrono::steady_clock::now() >= m_deadline) {
      m_bTimedOut = true;
      return false;
    }
    return true;
  }

  void SetWaker(std::function<void()> wake) override {
    if (m_pProgress != nullptr) m_pProgress->SetWaker(std::move(wake));
  }

  int64_t Count() const { return m_nCount; }
  DownloadProgress* Progress() const { return m_pProgress; }

  // The outcome as the receiver saw it: a transfer it stopped for its
  // limits ends as a time-out or as too large, not as a cancel.
  void Explain(WebResult& result) const {
    if (result.error != WebError::Stopped) return;
    if (m_bTooLarge) {
      result.error = WebError::TooLarge;
      result.message = "the body is longer than " + std::to_string(m_nMaxBytes) + " bytes";
    } else if (m_bTimedOut) {
      result.error = WebError::Timeout;
      result.message = "the download did not end in its time";
    }
  }

 protected:
  bool Started(int64_t nLength) {
    if (nLength > m_nMaxBytes) {
      m_bTooLarge = true;
      return false;
    }
    if (m_pProgress != nullptr) m_pProgress->nTotal = nLength < 0 ? -1 : nLength;
    return KeepGoing();
  }
  // False when nSize more bytes would pass the limit.
  bool Fits(size_t nSize) {
    if (static_cast<int64_t>(nSize) > m_nMaxBytes - m_nCount) {
      m_bTooLarge = true;
      return false;
    }
    return true;
  }
  bool Received(size_t nSize) {
    m_nCount += static_cast<int64_t>(nSize);
    if (m_pProgress != nullptr) m_pProgress->nDone = m_nCount;
    return KeepGoing();
  }

 private:
  DownloadProgress* m_pProgress;
  int64_t m_nMaxBytes;
  std::chrono::steady_clock::time_point m_deadline;
  int64_t m_nCount = 0;
  bool m_bTooLarge = false;
  bool m_bTimedOut = false;
};

class MemoryReceiver final : public ReceiverBase {
 public:
  using ReceiverBase::ReceiverBase;

  bool OnStart(int64_t nLength) override {
    m_body.clear();
    if (!Started(nLength)) return false;
    if (nLength > 0) m_body.reserve(static_cast<size_t>(nLength));
    return true;
  }
  bool OnData(const char* pData, size_t nSize) override {
    if (!Fits(nSize)) return false;
    m_body.append(pData, nSize);
    return Received(nSize);
  }

  std::string& Body() { return m_body; }

 private:
  std::string m_body;
};

// A call of the download's on its file, told through its progress from its
// start to its end (DownloadProgress::nFileCallSince).
class FileCall {
 public:
  explicit FileCall(DownloadProgress* pProgress) : m_pProgress(pProgress) { Mark(m_pProgress); }
  ~FileCall() {
    if (m_pProgress != nullptr) m_pProgress->nFileCallSince = 0;
  }
  FileCall(const FileCall&) = delete;
  FileCall& operator=(const FileCall&) = delete;

  // A call begins now.
  static void Mark(DownloadProgress* pProgress) {
    if (pProgress == nullptr) return;
    const int64_t nNow = std::chrono::steady_clock::now().time_since_epoch().count();
    pProgress->nFileCallSince = std::max<int64_t>(nNow, 1);
  }

 private:
  DownloadProgress* m_pProgress;
};

// Writes the body to a temporary file beside the target; Commit renames it
// over the target. The destructor removes a temporary file not committed.
class FileReceiver final : public ReceiverBase {
 public:
  FileReceiver(const std::filesystem::path& target, DownloadProgress* pProgress, const DownloadLimits& limits)
      : ReceiverBase(pProgress, limits), m_target(target) {}

  ~FileReceiver() override { Discard(); }

  bool OnStart(int64_t nLength) override {
    if (!Started(nLength)) return false;
    const FileCall call(Progress());
    // The target's folder: the data folder through the walk of its way
    // (judged once, for the whole download), a folder the user chose as it
    // stands. The file is made, renamed and removed in that folder.
    platform::FileAt at;
    switch (platform::ReachFile(m_target, false, &at)) {
      case platform::FilePlace::kData:
        m_folder = at.folder;
        break;
      case platform::FilePlace::kRefused:
      case platform::FilePlace::kOthers:
        break;
      case platform::FilePlace::kElsewhere:
        if (m_target.has_filename()) m_folder = platform::OpenChosenFolder(m_target.parent_path());
        break;
    }
    m_name = m_target.filename().string();
    m_fd = platform::CreateTemporaryFileAt(m_folder, m_name, &m_temporary);
    if (m_fd < 0) {
      m_bFileFailed = true;
      return false;
    }
    return true;
  }

  bool OnData(const char* pData, size_t nSize) override {
    if (!Fits(nSize)) return false;
    {
      const FileCall call(Progress());
      if (!platform::WriteAllBytes(m_fd, std::string_view(pData, nSize))) {
        m_bFileFailed = true;
        return false;
      }
    }
    return Received(nSize);
  }

  // Completes the temporary file: given the permissions of the file it is
  // to replace (as every replacement of a file), flushed to disk and closed.
  // False (and nothing left) when that fails.
  bool Complete() {
    if (m_fd < 0) return false;
    const FileCall call(Progress());
    const bool bSynced = platform::KeepPermissionsOfReplaced({m_folder, m_name}, m_fd) && ::fsync(m_fd) == 0;
    const bool bClosed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!bSynced || !bClosed) {
      m_bFileFailed = true;
      Discard();
      return false;
    }
    return true;
  }

  // The temporary file, written whole, for the check of its content.
  std::filesystem::path Temporary() const { return m_folder.path() / m_temporary; }

  // Renames the completed file over the target.
  bool Commit() {
    const FileCall call(Progress());
    if (m_temporary.empty() ||
        ::renameat(m_folder.fd(), m_temporary.c_str(), m_folder.fd(), m_name.c_str()) != 0) {
      m_bFileFailed = true;
      Discard();
      return false;
    }
    m_temporary.clear();
    return true;
  }

  bool FileFailed() const { return m_bFileFailed; }

 private:
  void Discard() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty()) ::unlinkat(m_folder.fd(), m_temporary.c_str(), 0);
    m_temporary.clear();
  }

  std::filesystem::path m_target;
  platform::FolderHandle m_folder;
  std::string m_name;
  std::string m_temporary;
  int m_fd = -1;
  bool m_bFileFailed = false;
};

// How a download that did not deliver ended. The server answered when a 2xx
// status came (its body may not have begun: a receiver is started only by
// one); a cancel counts whatever it stopped.
DownloadOutcome FailedOutcome(const WebResult& detail, bool bCancelled) {
  if (detail.NotOnServer()) return DownloadOutcome::kNotOnServer;
  if (detail.error == WebError::HttpStatus) return DownloadOutcome::kRefused;
  if (detail.error == WebError::TooLarge) return DownloadOutcome::kTooLarge;
  if (bCancelled) return DownloadOutcome::kCancelled;
  const bool bAnswered = detail.httpStatus >= 200 && detail.httpStatus <= 299;
  return bAnswered ? DownloadOutcome::kBrokenOff : DownloadOutcome::kNoConnection;
}

bool IsCancelled(const DownloadProgress* pProgress) { return pProgress != nullptr && pProgress->Cancelled(); }

}  // namespace

void DownloadProgress::Cancel() {
  m_bCancel = true;
  std::lock_guard<std::mutex> lock(m_wakerLock);
  if (m_wake) m_wake();
}

void DownloadProgress::Reset() {
  nTotal = 0;
  nDone = 0;
  nFileCallSince = 0;
  m_bCancel = false;
}

std::chrono::steady_clock::duration DownloadProgress::FileCallHeldFor() const {
  const int64_t nSince = nFileCallSince;
  if (nSince == 0) return {};
  const std::chrono::steady_clock::duration held =
      std::chrono::steady_clock::now().time_since_epoch() - std::chrono::steady_clock::duration(nSince);
  return std::max(held, std::chrono::steady_clock::duration::zero());
}

void DownloadProgress::SetWaker(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(m_wakerLock);
  m_wake = std::move(wake);
}

int DownloadProgress::Percent() const {
  const int64_t nTotalNow = nTotal;
  const int64_t nDoneNow = nDone;
  if (nTotalNow <= 0 || nDoneNow <= 0) return 0;
  if (nDoneNow >= nTotalNow) return 100;
  return static_cast<int>(nDoneNow * 100 / nTotalNow);
}

int64_t DownloadUrl(const std::string& url, std::string* pBuffer, DownloadProgress* pProgress, WebResult* pDetail,
                    const DownloadLimits& limits) {
  MemoryReceiver receiver(pProgress, limits);
  WebResult result = platform::Web().Get(url, receiver);
  receiver.Explain(result);
  if (pDetail != nullptr) *pDetail = result;
  if (!result.Ok()) return kDownloadFailed;
  if (pBuffer != nullptr) *pBuffer = std::move(receiver.Body());
  return receiver.Count();
}

namespace {

// An empty body that DownloadFile did not take (bEmptyRefused): no file.
constexpr int64_t kDownloadEmpty = -3;
// A body that its check refused: no file.
constexpr int64_t kDownloadRefusedBody = -4;

// Runs the body check; a check that throws refuses the body.
bool PassesCheck(const DownloadBodyCheck& check, const std::filesystem::path& body, const DownloadCancelled& cancelled) {
  try {
    return check(body, cancelled);
  } catch (...) {
    return false;
  }
}

// The file mode of DownloadUrl and of DownloadServerFile.
int64_t DownloadFile(const std::string& url, const std::filesystem::path& file, DownloadProgress* pProgress,
                     WebResult* pDetail, const DownloadLimits& limits, bool bEmptyRefused,
                     const DownloadBodyCheck* pCheck) {
  FileReceiver receiver(file, pProgress, limits);
  WebResult result = platform::Web().Get(url, receiver);
  receiver.Explain(result);
  // A whole body not taken: the temporary file goes with the receiver; the
  // target is not touched.
  const auto notTaken = [&](const char* why, int64_t nCode) {
    if (pDetail != nullptr) {
      *pDetail = result;
      pDetail->message = why;
    }
    return nCode;
  };
  const auto stopped = [&result](const char* why) {
    result.error = WebError::Stopped;
    result.message = why;
  };
  if (bEmptyRefused && result.Ok() && receiver.Count() == 0) return notTaken("the server sent an empty body", kDownloadEmpty);
  // The body is checked before it is flushed to disk: a cancel during the
  // check ends the download at once (a body not yet on disk goes without a
  // wait for the disk), and a body refused is never flushed.
  if (result.Ok() && pCheck != nullptr && *pCheck) {
    // Each block the check reads is a call on the file of its own.
    const FileCall call(pProgress);
    const DownloadCancelled cancelled = [pProgress] {
      FileCall::Mark(pProgress);
      return IsCancelled(pProgress);
    };
    const bool bTaken = PassesCheck(*pCheck, receiver.Temporary(), cancelled);
    if (IsCancelled(pProgress)) {
      stopped("cancelled while the body was checked");
    } else if (!bTaken) {
      return notTaken("the body is not the file asked for", kDownloadRefusedBody);
    }
  }
  // A cancel that came after the last byte, also while the file was
  // flushed, still keeps the file from its place.
  if (result.Ok() && IsCancelled(pProgress)) stopped("cancelled");
  if (result.Ok() && !receiver.Complete()) stopped("the downloaded file cannot be completed");
  if (result.Ok() && IsCancelled(pProgress)) stopped("cancelled");
  if (result.Ok() && !receiver.Commit()) stopped("the downloaded file cannot be put in place");
  if (pDetail != nullptr) *pDetail = result;
  if (receiver.FileFailed()) return kDownloadFileFailed;
  if (!result.Ok()) return kDownloadFailed;
  return receiver.Count();
}

}  // namespace

int64_t DownloadUrl(const std::string& url, const std::filesystem::path& file, DownloadProgress* pProgress,
                    WebResult* pDetail, const DownloadLimits& limits) {
  return DownloadFile(url, file, pProgress, pDetail, limits, false, nullptr);
}

FileDownloadResult DownloadServerFile(const std::string& url, const std::filesystem::path& file,
                                      const DownloadBodyCheck& check, DownloadProgress* pProgress,
                                      const DownloadLimits& limits) {
  WebResult detail;
  const int64_t n = DownloadFile(url, file, pProgress, &detail, limits, true, &check);
  FileDownloadResult out;
  out.nHttpStatus = detail.httpStatus;
  out.message = detail.message;
  if (n > 0) {
    out.outcome = DownloadOutcome::kDone;
    out.nBytes = n;
  } else if (n == kDownloadEmpty) {
    out.outcome = DownloadOutcome::kEmpty;
  } else if (n == kDownloadRefusedBody) {
    out.outcome = DownloadOutcome::kNotTheFile;
  } else if (n == kDownloadFileFailed) {
    out.outcome = DownloadOutcome::kCannotWrite;
  } else {
    out.outcome = FailedOutcome(detail, IsCancelled(pProgress));
  }
  return out;
}

ListDownloadResult DownloadServerList(const std::string& url, DownloadProgress* pProgress,
                                      const DownloadLimits& limits) {
  WebResult detail;
  ListDownloadResult out;
  const int64_t n = DownloadUrl(url, &out.body, pProgress, &detail, limits);
  out.nHttpStatus = detail.httpStatus;
  out.message = detail.message;
  if (n > 0) {
    out.outcome = DownloadOutcome::kDone;
  } else {
    out.body.clear();
    out.outcome = n == 0 ? DownloadOutcome::kEmpty : FailedOutcome(detail, IsCancelled(pProgress));
  }
  return out;
}
