#pragma once
// HTTP(S) requests to the update server: one GET at a time per call, the
// body handed chunk by chunk to a receiver. Callers normally use DownloadUrl
// (platform/WebDownload.h), which builds memory and file downloads on this.
//
// The layer in use is platform::Current().web; Web() gives it, or a client
// without network (every request fails to connect) while none is installed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Where a request ended.
enum class WebError {
  None,         // a 2xx answer, the whole body delivered
  BadAddress,   // not an http(s) address, or one the client refuses
  Connect,      // no connection: name lookup, refused, unreachable, proxy
  Tls,          // the server's certificate or the TLS handshake failed
  HttpStatus,   // the server answered with a status other than 2xx
  Redirect,     // a redirect to a scheme other than https, or too many
  Timeout,      // connecting took too long, or the transfer stalled
  Truncated,    // the connection ended before the announced length
  Stopped,      // the receiver stopped the transfer (a cancel)
  TooLarge,     // the body is longer than the receiver takes
  Other,        // anything else (the message tells)
};

struct WebResult {
  WebError error = WebError::Other;
  int httpStatus = 0;   // the final answer's status, 0 when none came
  std::string message;  // one line for logs and tests; never shown as is
  bool Ok() const { return error == WebError::None; }
  // The server answered that what was asked for is not there (404 Not Found,
  // 410 Gone): it was reached, and it has no such file.
  bool NotOnServer() const { return error == WebError::HttpStatus && (httpStatus == 404 || httpStatus == 410); }
};

// Receives one answer. Called on the requesting thread only.
class IWebReceiver {
 public:
  virtual ~IWebReceiver() = default;
  // The server accepted the request (2xx). nLength is the body length it
  // announced, -1 when it announced none. Called once, before any data, also
  // for an empty body. False stops the transfer (WebError::Stopped).
  virtual bool OnStart(int64_t nLength) = 0;
  // The next chunk of the body. False stops the transfer.
  virtual bool OnData(const char* pData, size_t nSize) = 0;
  // Asked regularly while the transfer runs, also while no data comes,
  // and each time the transfer is woken. False stops the transfer (a cancel
  // from another thread).
  virtual bool KeepGoing() { return true; }
  // The client's way to wake the transfer from its wait for the network,
  // so that a cancel is seen at once rather than at the next regular ask:
  // handed over before the request goes out, taken back (an empty
  // function) before Get returns. Called on the requesting thread; the
  // waker itself may be called from any thread while it is handed over.
  virtual void SetWaker(std::function<void()> wake) { (void)wake; }
};

class IWebClient {
 public:
  virtual ~IWebClient() = default;
  // Fetches url (http or https). Redirects are followed only to https
  // addresses. A status other than 2xx is an error, never data.
  virtual WebResult Get(const std::string& url, IWebReceiver& receiver) = 0;
};

// The installed web layer, or a client without network while none is
// installed.
IWebClient& Web();

}  // namespace platform
