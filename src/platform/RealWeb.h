#pragma once
// The real web layer: libcurl. Server certificates and host names are always
// verified; proxies come from the environment (http_proxy, https_proxy,
// no_proxy) as libcurl reads them.

#include <memory>
#include <string>

#include "platform/WebClient.h"

namespace platform {

struct CurlWebOptions {
  // Longest wait for a connection (name lookup, TCP and TLS handshake).
  long nConnectTimeoutMs = 15000;
  // The transfer is given up when it stays below nLowSpeedBytes per second
  // for nLowSpeedSeconds (a stalled server or link); a long download that
  // keeps moving is never cut.
  long nLowSpeedBytes = 1;
  long nLowSpeedSeconds = 30;
  // Redirects followed at most.
  long nMaxRedirects = 5;
  // A certificate bundle (PEM) used in place of the system's; empty: the
  // system's.
  std::string strCaFile;
};

// The process-wide client with the default options.
IWebClient* RealWebClient();

// A client with its own options.
std::unique_ptr<IWebClient> MakeCurlWebClient(const CurlWebOptions& options);

}  // namespace platform
