#include "platform/RealWeb.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {
namespace {

const std::string& UserAgent() {
  static const std::string agent = "OrvalisDeviceManager/" + std::to_string(ODM_VERSION_MAJOR) + "." +
                                   std::to_string(ODM_VERSION_MINOR) + " (Linux)";
  return agent;
}

// libcurl and the libraries it brings (TLS, HTTP/2, name lookup: a few
// dozen) are loaded when the first transfer starts, not with the program:
// most starts never download anything before the window is up.
struct CurlLibrary {
  bool bLoaded = false;
  CURLcode (*global_init)(long) = nullptr;
  void (*global_cleanup)() = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  CURLM* (*multi_init)() = nullptr;
  CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
  CURLMcode (*multi_poll)(CURLM*, struct curl_waitfd*, unsigned int, int, int*) = nullptr;
  CURLMcode (*multi_wakeup)(CURLM*) = nullptr;
  CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
  CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
};

template <typename F>
bool Resolve(void* handle, const char* name, F& f) {
  f = reinterpret_cast<F>(::dlsym(handle, name));
  return f != nullptr;
}

// The library, loaded and started once; bLoaded false when it is missing.
const CurlLibrary& Curl() {
  static const CurlLibrary lib = [] {
    CurlLibrary l;
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return l;
    l.bLoaded = Resolve(handle, "curl_global_init", l.global_init) &&
                Resolve(handle, "curl_global_cleanup", l.global_cleanup) &&
                Resolve(handle, "curl_easy_init", l.easy_init) &&
                Resolve(handle, "curl_easy_setopt", l.easy_setopt) &&
                Resolve(handle, "curl_easy_getinfo", l.easy_getinfo) &&
                Resolve(handle, "curl_easy_cleanup", l.easy_cleanup) &&
                Resolve(handle, "curl_easy_strerror", l.easy_strerror) &&
                Resolve(handle, "curl_multi_init", l.multi_init) &&
                Resolve(handle, "curl_multi_add_handle", l.multi_add_handle) &&
                Resolve(handle, "curl_multi_remove_handle", l.multi_remove_handle) &&
                Resolve(handle, "curl_multi_perform", l.multi_perform) &&
                Resolve(handle, "curl_multi_poll", l.multi_poll) &&
                Resolve(handle, "curl_multi_wakeup", l.multi_wakeup) &&
                Resolve(handle, "curl_multi_info_read", l.multi_info_read) &&
                Resolve(handle, "curl_multi_cleanup", l.multi_cleanup);
    if (!l.bLoaded || l.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      l.bLoaded = false;
      return l;
    }
    std::atexit([] { Curl().global_cleanup(); });
    return l;
  }();
  return lib;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// State of one transfer, shared with libcurl's callbacks.
struct Transfer {
  CURL* curl = nullptr;
  IWebReceiver* receiver = nullptr;
  bool bStarted = false;   // OnStart has been called
  bool bBadStatus = false; // the answer was not 2xx: no data delivered
  bool bStopped = false;   // the receiver stopped the transfer
  bool bFailedInside = false;  // the receiver failed (threw) in a callback
  long nStatus = 0;

  // Decides on the answer once its headers are in. False: stop.
  bool Start() {
    if (bStarted) return !bBadStatus && !bStopped;
    bStarted = true;
    Curl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &nStatus);
    if (nStatus < 200 || nStatus > 299) {
      bBadStatus = true;
      return false;
    }
    curl_off_t nLength = -1;
    if (Curl().easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &nLength) != CURLE_OK) nLength = -1;
    if (!receiver->OnStart(nLength < 0 ? -1 : static_cast<int64_t>(nLength))) {
      bStopped = true;
      return false;
    }
    return true;
  }

  // libcurl's callbacks are C: nothing may be thrown through them. A
  // receiver that throws (no memory for the body) ends the transfer.
  static size_t Write(char* data, size_t size, size_t count, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    try {
      const size_t n = size * count;
      if (!t->Start()) return CURL_WRITEFUNC_ERROR;
      if (n == 0) return 0;
      if (!t->receiver->OnData(data, n)) {
        t->bStopped = true;
        return CURL_WRITEFUNC_ERROR;
      }
      return n;
    } catch (...) {
      t->bFailedInside = true;
      return CURL_WRITEFUNC_ERROR;
    }
  }

  static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    return Asked(*static_cast<Transfer*>(user)) ? 0 : 1;
  }

  // Whether the receiver lets the transfer go on; false stops it.
  static bool Asked(Transfer& t) noexcept {
    try {
      if (t.receiver->KeepGoing()) return true;
      t.bStopped = true;
    } catch (...) {
      t.bFailedInside = true;
    }
    return false;
  }
};

// The longest wait for the network between two asks of the receiver while
// nothing wakes the transfer (libcurl may end it sooner for its own timers).
constexpr int kPollMs = 1000;

// Runs the transfer of curl to its end through a multi handle of its own,
// whose wait for the network the receiver's waker ends at once: a cancel
// from another thread is seen without waiting for data or for libcurl's
// next progress call. A transfer that the receiver stops here ends with
// t.bStopped set.
CURLcode Perform(const CurlLibrary& lib, CURL* curl, Transfer& t) {
  CURLM* multi = lib.multi_init();
  if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
  if (lib.multi_add_handle(multi, curl) != CURLM_OK) {
    lib.multi_cleanup(multi);
    return CURLE_OUT_OF_MEMORY;
  }
  t.receiver->SetWaker([&lib, multi] { lib.multi_wakeup(multi); });
  CURLcode code = CURLE_OK;
  bool bDone = false;
  while (!bDone) {
    int nRunning = 0;
    if (lib.multi_perform(multi, &nRunning) != CURLM_OK) {
      code = CURLE_OUT_OF_MEMORY;
      break;
    }
    int nLeft = 0;
    while (CURLMsg* msg = lib.multi_info_read(multi, &nLeft)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl) {
        code = msg->data.result;
        bDone = true;
      }
    }
    if (bDone) break;
    if (nRunning == 0) {
      code = CURLE_RECV_ERROR;  // ended without a word: not expected
      break;
    }
    if (!Transfer::Asked(t)) {
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (lib.multi_poll(multi, nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
      code = CURLE_OUT_OF_MEMORY;
      break;
    }
    if (!Transfer::Asked(t)) {
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
  }
  // No wake-up once the multi handle is gone.
  t.receiver->SetWaker({});
  lib.multi_remove_handle(multi, curl);
  lib.multi_cleanup(multi);
  return code;
}

WebError ErrorOfCurl(CURLcode code, bool bStarted) {
  switch (code) {
    case CURLE_OK: return WebError::None;
    case CURLE_URL_MALFORMAT: return WebError::BadAddress;
    case CURLE_UNSUPPORTED_PROTOCOL:  // the first address was checked: a redirect
    case CURLE_TOO_MANY_REDIRECTS: return WebError::Redirect;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: return WebError::Connect;
    case CURLE_OPERATION_TIMEDOUT: return WebError::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return WebError::Tls;
    case CURLE_PARTIAL_FILE: return WebError::Truncated;
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return bStarted ? WebError::Truncated : WebError::Connect;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR: return WebError::Stopped;
    default: return WebError::Other;
  }
}

class CurlWebClient final : public IWebClient {
 public:
  explicit CurlWebClient(const CurlWebOptions& options) : m_options(options) {}

  WebResult Get(const std::string& url, IWebReceiver& receiver) override {
    WebResult result;
    if (!StartsWithNoCase(url, "https://") && !StartsWithNoCase(url, "http://")) {
      result.error = WebError::BadAddress;
      result.message = "not an http or https address";
      return result;
    }
    const CurlLibrary& lib = Curl();
    if (!lib.bLoaded) {
      result.message = "the transfer library (libcurl.so.4) cannot be loaded";
      return result;
    }
    CURL* curl = lib.easy_init();
    if (curl == nullptr) {
      result.message = "cannot start a transfer";
      return result;
    }
    Transfer t;
    t.curl = curl;
    t.receiver = &receiver;
    char errorText[CURL_ERROR_SIZE] = {};

    lib.easy_setopt(curl, CURLOPT_URL, url.c_str());
    lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM
    lib.easy_setopt(curl, CURLOPT_USERAGENT, UserAgent().c_str());
    lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    lib.easy_setopt(curl, CURLOPT_MAXREDIRS, m_options.nMaxRedirects);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_options.strCaFile.empty()) lib.easy_setopt(curl, CURLOPT_CAINFO, m_options.strCaFile.c_str());
    lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, m_options.nConnectTimeoutMs);
    lib.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, m_options.nLowSpeedBytes);
    lib.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_options.nLowSpeedSeconds);
    lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    lib.easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
    lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // A transfer given up while a host name is looked up does not wait for
    // the lookup to end.
    lib.easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);

    CURLcode code = Perform(lib, curl, t);
    // An answer without a body reaches no write callback: decide on it here.
    if (code == CURLE_OK) {
      try {
        t.Start();
      } catch (...) {
        t.bFailedInside = true;
      }
    }
    if (t.nStatus == 0) lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.nStatus);
    result.httpStatus = static_cast<int>(t.nStatus);

    if (t.bFailedInside) {
      result.error = WebError::Other;
      result.message = "the receiver failed (no memory)";
    } else if (t.bBadStatus) {
      result.error = WebError::HttpStatus;
      result.message = "HTTP status " + std::to_string(t.nStatus);
    } else if (t.bStopped) {
      result.error = WebError::Stopped;
      result.message = "stopped by the receiver";
    } else if (code == CURLE_OK && t.bStarted) {
      result.error = WebError::None;
    } else {
      result.error = ErrorOfCurl(code, t.bStarted);
      result.message = errorText[0] != '\0' ? errorText : lib.easy_strerror(code);
    }
    lib.easy_cleanup(curl);
    return result;
  }

 private:
  CurlWebOptions m_options;
};

}  // namespace

IWebClient* RealWebClient() {
  static CurlWebClient client{CurlWebOptions{}};
  return &client;
}

std::unique_ptr<IWebClient> MakeCurlWebClient(const CurlWebOptions& options) {
  return std::make_unique<CurlWebClient>(options);
}

}  // namespace platform
