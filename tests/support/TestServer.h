#pragma once
// A real HTTP(S) server on 127.0.0.1 for tests that download: it serves the
// files of a fixture folder and, per path, answers that a test sets up:
// errors, redirects, truncated bodies and slow answers. It records every
// request. Started by the constructor on a free port, stopped by the
// destructor (paused answers are woken first, so it never hangs a test).
//
//   testsupport::TestServer server(fixtures);        // http://127.0.0.1:<port>/
//   server.SetBody("x64/Software", "OrvalisDeviceManagerForWindows:v1.5:setup.bin\n");
//   server.SetStatus("Firmware", 404);
//   dlg.m_strServerBase = server.BaseUrl();
//   ... EXPECT_EQ(server.RequestCount("x64/Software"), 1);
//
// With Scheme::Https the server uses a self-signed certificate made for the
// test (for 127.0.0.1 and localhost); a client trusts it only when given
// CertificateFile().

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// One answer for one path.
struct ServerAnswer {
  int nStatus = 200;
  std::string body;
  std::string contentType = "application/octet-stream";
  // Location header (redirects); empty for none.
  std::string location;
  // The Content-Length sent; -1: the body's size. A length beyond the body
  // makes a truncated answer: the server closes the connection after the
  // body.
  int64_t nAnnouncedLength = -1;
  // Slow answers: a wait before the headers, and a pause after the first
  // nBytesBeforePause bytes of the body.
  std::chrono::milliseconds headerDelay{0};
  size_t nBytesBeforePause = SIZE_MAX;
  std::chrono::milliseconds pause{0};
  // A trickle: the body goes out one byte at a time, each after this wait
  // (a server that keeps a transfer alive without ever ending it).
  std::chrono::milliseconds trickle{0};
  // No Content-Length: the body is sent in chunks (HTTP/1.1 chunked coding).
  bool bChunked = false;
};

// One request as the server received it.
struct ServerRequest {
  std::string method;
  std::string path;  // with its leading "/", without the query
  std::map<std::string, std::string> headers;
};

class TestServer {
 public:
  enum class Scheme { Http, Https };

  // folder: files served under the root ("" for none).
  explicit TestServer(const std::filesystem::path& folder = {}, Scheme scheme = Scheme::Http);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int Port() const { return m_nPort; }
  // "http://127.0.0.1:<port>/" (or https).
  std::string BaseUrl() const;
  // BaseUrl() followed by path (a leading "/" of path is dropped).
  std::string Url(std::string_view path) const;
  // Https: the server's certificate (PEM), to be trusted by the client.
  const std::filesystem::path& CertificateFile() const { return m_certificate; }

  // Answers for a path (with or without its leading "/"); they take
  // precedence over the folder.
  void SetAnswer(std::string_view path, ServerAnswer answer);
  void SetBody(std::string_view path, std::string body);
  void SetStatus(std::string_view path, int nStatus, std::string body = {});
  void SetRedirect(std::string_view path, std::string location, int nStatus = 302);
  void ClearAnswer(std::string_view path);

  std::vector<ServerRequest> Requests() const;
  int RequestCount(std::string_view path) const;
  void ClearRequests();

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
  int m_nPort = 0;
  Scheme m_scheme;
  std::filesystem::path m_certificate;
};

// Makes a self-signed certificate and its private key (PEM files) for
// 127.0.0.1 and localhost. False when OpenSSL fails.
bool MakeSelfSignedCertificate(const std::filesystem::path& certificate, const std::filesystem::path& key);

}  // namespace testsupport
