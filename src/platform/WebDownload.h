#pragma once
// DownloadUrl: the program's one way to fetch something from the update
// server, into memory (the server's text lists) or into a file (installers,
// firmware packages), over the installed web layer (platform::Web()).
//
//   result >= 0  the number of body bytes received (memory) or written (file)
//   result -1    kDownloadFailed: no connection, TLS failure, a status other
//                than 2xx, a redirect to anything but https, a time-out, a
//                truncated body, or a cancel
//   result -2    kDownloadFileFailed: file mode, the output file cannot be
//                created or written
//
// Nothing is delivered on failure: the caller's buffer keeps its content, and
// a file download leaves no partial file (the body goes to a temporary file
// in the same folder, renamed over the target only when complete; an
// existing file of that name stays as it was until then).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/WebClient.h"

constexpr int64_t kDownloadFailed = -1;
constexpr int64_t kDownloadFileFailed = -2;

// Progress of one download, written by the downloading thread and read by any
// other; each field is atomic.
struct DownloadProgress {
  // 0 until the server has answered; then the body length it announced, or
  // -1 when it announced none.
  std::atomic<int64_t> nTotal{0};
  // Body bytes received so far.
  std::atomic<int64_t> nDone{0};
  // Set by another thread to stop the download; it then ends with
  // kDownloadFailed (and no file).
  std::atomic<bool> bCancel{false};

  // Percent received, 0..100; 0 while the length is unknown.
  int Percent() const;
};

// Memory mode: on success *pBuffer holds the body (its c_str() is a
// zero-terminated text).
int64_t DownloadUrl(const std::string& url, std::string* pBuffer, DownloadProgress* pProgress = nullptr,
                    platform::WebResult* pDetail = nullptr);

// Memory mode for lists of the server: a body longer than nMaxBytes
// (announced or received) is not taken; the download then ends with
// kDownloadFailed and *pBuffer is left as it was.
int64_t DownloadUrlLimited(const std::string& url, std::string* pBuffer, int64_t nMaxBytes,
                           platform::WebResult* pDetail = nullptr);

// File mode: the body is written to file, replacing it only when complete.
int64_t DownloadUrl(const std::string& url, const std::filesystem::path& file, DownloadProgress* pProgress = nullptr,
                    platform::WebResult* pDetail = nullptr);
