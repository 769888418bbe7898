#pragma once
// DownloadUrl: the program's one way to fetch something from the update
// server, into memory (the server's text lists) or into a file, over the
// installed web layer (platform::Web()).
//
//   result >= 0  the number of body bytes received (memory) or written (file)
//   result -1    kDownloadFailed: no connection, TLS failure, a status other
//                than 2xx, a redirect to anything but https, a time-out, a
//                truncated body, a body beyond its limits, or a cancel
//   result -2    kDownloadFileFailed: file mode, the output file cannot be
//                created or written
//
// Nothing is delivered on failure: the caller's buffer keeps its content, and
// a file download leaves no partial file (the body goes to a temporary file
// in the same folder, renamed over the target only when complete; an
// existing file of that name stays as it was until then).
//
// Every download is bounded (DownloadLimits): a body longer than its limit,
// announced or received, is not taken, and a download that has not ended
// when its time is up is given up, however slowly the server keeps sending.
//
// DownloadServerFile is the way of the files the user is given (installers,
// firmware packages, backups): the same file mode, an empty body refused, a
// body that is not the file asked for refused by the check of its kind, and
// the end told as one DownloadOutcome. DownloadServerList is the way of the
// server's text lists (the firmware index, the backup list): memory mode, the
// end told as the same outcome.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "platform/WebClient.h"

constexpr int64_t kDownloadFailed = -1;
constexpr int64_t kDownloadFileFailed = -2;

// Progress of one download, written by the downloading thread and read by any
// other, and its cancel, from any thread.
struct DownloadProgress {
  // 0 until the server has answered; then the body length it announced, or
  // -1 when it announced none.
  std::atomic<int64_t> nTotal{0};
  // Body bytes received so far.
  std::atomic<int64_t> nDone{0};
  // When the download's call on its file now under way began (the steady
  // clock's count), 0 while it makes none: a file on a share that stops
  // answering holds the call, which the download's waiter sees
  // (FileCallHeldFor). A check of the body counts each block it reads as
  // a call of its own.
  std::atomic<int64_t> nFileCallSince{0};

  // Percent received, 0..100; 0 while the length is unknown.
  int Percent() const;
  // How long the call on the file now under way has lasted; zero while
  // none is made.
  std::chrono::steady_clock::duration FileCallHeldFor() const;

  // Stops the download from any thread: a transfer that waits for the
  // network is woken at once, a body check ends at its next block. The
  // download then ends with kDownloadFailed (and no file).
  void Cancel();
  bool Cancelled() const { return m_bCancel; }
  // Before a download starts: nothing received, no cancel.
  void Reset();

  // The download's way to wake its transfer (platform::IWebReceiver's
  // SetWaker); empty while none waits.
  void SetWaker(std::function<void()> wake);

 private:
  std::atomic<bool> m_bCancel{false};
  std::mutex m_wakerLock;  // a waker is not taken back while it is called
  std::function<void()> m_wake;
};

// The bounds of one download.
struct DownloadLimits {
  // The longest body taken, announced or received.
  int64_t nMaxBytes;
  // The longest the whole download may take, from the request on.
  std::chrono::milliseconds maxTime;
};

// The server's text lists (firmware index, version lists): a few kilobytes
// each in practice.
inline constexpr DownloadLimits kListDownloadLimits{1024 * 1024, std::chrono::minutes(2)};
// Files (firmware packages, application updates): no more than the length
// the server announces, which is bounded here; a slow link has an hour.
inline constexpr DownloadLimits kFileDownloadLimits{256LL * 1024 * 1024, std::chrono::minutes(60)};

// Memory mode: on success *pBuffer holds the body (its c_str() is a
// zero-terminated text).
int64_t DownloadUrl(const std::string& url, std::string* pBuffer, DownloadProgress* pProgress = nullptr,
                    platform::WebResult* pDetail = nullptr, const DownloadLimits& limits = kListDownloadLimits);

// File mode: the body is written to file, replacing it only when complete.
int64_t DownloadUrl(const std::string& url, const std::filesystem::path& file, DownloadProgress* pProgress = nullptr,
                    platform::WebResult* pDetail = nullptr, const DownloadLimits& limits = kFileDownloadLimits);

// How the download of a file the user is given, or of a server list, ended.
// Only kNoConnection is a server not reached.
enum class DownloadOutcome {
  kDone,          // the whole body, not empty, stands at the target (a
                  // list: is in memory)
  kNoConnection,  // the server was not reached or did not answer: no
                  // connection, TLS, a time-out before an answer, a
                  // redirect not followed
  kBrokenOff,     // the server answered, but its body did not come whole:
                  // the connection ended or stalled, or the download's time
                  // was up
  kTooLarge,      // the server answered with a body longer than the
                  // download takes (its limit), announced or received
  kCancelled,     // the download was cancelled (DownloadProgress::Cancel),
                  // also while its body was checked
  kNotOnServer,   // the server answered that it has no such file (404, 410)
  kRefused,       // the server answered with another status (nHttpStatus)
  kEmpty,         // the server answered with an empty body
  kNotTheFile,    // the server answered with a whole body that is not the
                  // file asked for (its check refused it): a portal's page,
                  // a package cut short, bytes of anything else
  kCannotWrite,   // the file cannot be created, written or put in place
};

struct FileDownloadResult {
  DownloadOutcome outcome = DownloadOutcome::kNoConnection;
  int nHttpStatus = 0;  // the server's final status, 0 when none came
  int64_t nBytes = 0;   // kDone: the length of the file
  std::string message;  // one line for logs and tests; never shown as is

  bool Done() const { return outcome == DownloadOutcome::kDone; }
};

// The check of a downloaded body before it takes the target's name: given
// the complete temporary file (a plain file, written whole), true
// when it holds the file asked for. It looks at the content only; what the
// server says the body is (its Content-Type) neither accepts nor refuses it.
// Runs on the downloading thread. A check that reads much asks cancelled
// between its blocks and ends as soon as it says true (its answer then does
// not count: the download ends as cancelled). Whatever a check throws is a
// refusal of the body.
using DownloadCancelled = std::function<bool()>;
using DownloadBodyCheck =
    std::function<bool(const std::filesystem::path& body, const DownloadCancelled& cancelled)>;

// Downloads url into file: the body goes to a temporary file beside it, which
// takes the file's name only when the body is whole, not empty and passes
// check (when one is given), and no cancel came before. On any other end the
// file stays as it was (or absent) and nothing else is left in its folder. The server's answer counts
// before the file: a 404 for a file that could not have been written is
// kNotOnServer.
FileDownloadResult DownloadServerFile(const std::string& url, const std::filesystem::path& file,
                                      const DownloadBodyCheck& check, DownloadProgress* pProgress = nullptr,
                                      const DownloadLimits& limits = kFileDownloadLimits);

// How the download of a server list ended; on kDone, body holds it (never
// empty). Whether the body is the list asked for is its reader's to say.
struct ListDownloadResult {
  DownloadOutcome outcome = DownloadOutcome::kNoConnection;
  int nHttpStatus = 0;  // the server's final status, 0 when none came
  std::string body;
  std::string message;  // one line for logs and tests; never shown as is

  bool Done() const { return outcome == DownloadOutcome::kDone; }
};

// Downloads a server list into memory.
ListDownloadResult DownloadServerList(const std::string& url, DownloadProgress* pProgress = nullptr,
                                      const DownloadLimits& limits = kListDownloadLimits);
