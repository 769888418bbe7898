/*
 * Runs an httplib server on its own thread and answers each GET from a table of prepared answers
 * or, failing that, from a folder. Handle records the request, picks the answer under the mutex,
 * then sends it without the lock, through a provider that httplib calls for the body piece by
 * piece. The test's thread changes the table and reads the records under the same mutex. Delays go
 * through Impl::Sleep, which the destructor interrupts before it stops the server and joins the
 * thread.
 */
#include "support/TestServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/TempDataFolder.h"

namespace testsupport {

namespace {

// Gives table keys the form of httplib's req.path: "Firmware" and "/Firmware" both become
// "/Firmware", and "" becomes "/".
std::string NormalPath(std::string_view path) {
  std::string p(path);
  if (p.empty() || p[0] != '/') p.insert(p.begin(), '/');
  return p;
}

// The file of path under folder, or "" when it is none (or leaves the folder).
std::filesystem::path FileOfPath(const std::filesystem::path& folder, const std::string& path) {
  if (folder.empty()) return {};
  // Normalised before the check, so that inner ".." steps count: "/a/../b" becomes "b" and is
  // served, "/a/../../b" becomes "../b" and is refused.
  const std::filesystem::path relative = std::filesystem::path(path).relative_path().lexically_normal();
  if (relative.empty() || *relative.begin() == "..") return {};
  const std::filesystem::path file = folder / relative;
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec) ? file : std::filesystem::path{};
}

}  // namespace

struct TestServer::Impl {
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::filesystem::path folder;
  std::filesystem::path certificateFolder;

  // Guards bStopping, answers and requests. The server and both folders are set before the thread
  // starts and need no lock.
  mutable std::mutex mutex;
  std::condition_variable wake;
  bool bStopping = false;
  std::map<std::string, ServerAnswer> answers;
  std::vector<ServerRequest> requests;

  // Waits for d, or less when the server stops. False when stopping.
  bool Sleep(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex);
    // The wait releases the mutex, so other requests and the test's setters go on meanwhile. Once
    // bStopping is set, it returns at once, whatever d is.
    wake.wait_for(lock, d, [this] { return bStopping; });
    return !bStopping;
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    // A copy of the table's entry: the lock is not held through the delays, and a later SetAnswer
    // leaves an answer under way as it was.
    ServerAnswer answer;
    bool bFound = false;
    {
      std::lock_guard lock(mutex);
      ServerRequest record;
      record.method = req.method;
      record.path = req.path;
      for (const auto& [key, value] : req.headers) record.headers[key] = value;
      // Recorded before any delay and whatever the outcome, so a test can count a request whose
      // answer is still waiting, or a 404.
      requests.push_back(std::move(record));
      if (auto it = answers.find(req.path); it != answers.end()) {
        answer = it->second;
        bFound = true;
      }
    }
    if (!bFound) {
      const std::filesystem::path file = FileOfPath(folder, req.path);
      if (file.empty()) {
        answer.nStatus = 404;
        answer.body = "not found";
        answer.contentType = "text/plain";
      } else {
        answer.body = ReadFile(file);
      }
    }
    if (answer.headerDelay.count() > 0 && !Sleep(answer.headerDelay)) return;

    res.status = answer.nStatus;
    if (!answer.location.empty()) res.set_header("Location", answer.location);
    // With a body of 5 bytes and 10 announced, nLength is 10 and the provider breaks off after 5.
    // With 4 announced, just the first 4 bytes go out.
    const size_t nLength =
        answer.nAnnouncedLength < 0 ? answer.body.size() : static_cast<size_t>(answer.nAnnouncedLength);
    // Nothing to provide: an empty body, even one marked bChunked, or an announced length of 0,
    // which drops the body.
    if (nLength == 0) {
      res.set_content(std::string(), answer.contentType.c_str());
      return;
    }
    // httplib calls the provider after Handle has returned, so the answer and the pause flag live
    // on the heap, shared by the copies of the lambda.
    auto shared = std::make_shared<ServerAnswer>(std::move(answer));
    auto paused = std::make_shared<bool>(false);
    // The next chunk of the body from offset, at most length bytes.
    auto provide = [this, shared, paused](size_t offset, size_t length, httplib::DataSink& sink) {
      const ServerAnswer& a = *shared;
      // Pauses once, at the first call that reaches the mark; a mark of 0 pauses after the
      // headers, before the first body byte.
      if (!*paused && offset >= a.nBytesBeforePause) {
        *paused = true;
        if (!Sleep(a.pause)) return false;
      }
      // A truncated answer ends here: the connection is closed.
      if (offset >= a.body.size()) return false;
      size_t n = std::min({length, a.body.size() - offset, size_t{16384}});
      // Cuts the piece at the mark so that a call starts exactly there: with a mark of 100 and a
      // body of 300, the calls send 100, pause, then send 200.
      if (!*paused && a.nBytesBeforePause > offset) n = std::min(n, a.nBytesBeforePause - offset);
      // The wait precedes each byte, the first too: 300 bytes at 10 ms take at least 3 seconds.
      if (a.trickle.count() > 0) {
        if (!Sleep(a.trickle)) return false;
        n = 1;
      }
      return sink.write(a.body.data() + offset, n);
    };
    if (shared->bChunked) {
      res.set_chunked_content_provider(shared->contentType.c_str(),
                                       [shared, provide](size_t offset, httplib::DataSink& sink) {
                                         // A chunked body has no length to end it, so done() must
                                         // send the closing chunk; returning false here would look
                                         // like a broken transfer. This comes before provide's own
                                         // end check for that reason.
                                         if (offset >= shared->body.size()) {
                                           sink.done();
                                           return true;
                                         }
                                         return provide(offset, shared->body.size() - offset, sink);
                                       });
      return;
    }
    res.set_content_provider(nLength, shared->contentType.c_str(), provide);
  }
};

TestServer::TestServer(const std::filesystem::path& folder, Scheme scheme)
    : m_impl(std::make_unique<Impl>()), m_scheme(scheme) {
  m_impl->folder = folder;
  if (scheme == Scheme::Https) {
    std::string pattern = (std::filesystem::temp_directory_path() / "odm-cert-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_impl->certificateFolder = pattern;
    m_certificate = m_impl->certificateFolder / "server.pem";
    const std::filesystem::path key = m_impl->certificateFolder / "server.key";
    if (!MakeSelfSignedCertificate(m_certificate, key)) throw std::runtime_error("cannot make a certificate");
    // The files must exist by now: the server loads them as it is constructed, and is_valid()
    // below tells whether that worked.
    m_impl->server = std::make_unique<httplib::SSLServer>(m_certificate.c_str(), key.c_str());
  } else {
    m_impl->server = std::make_unique<httplib::Server>();
  }
  httplib::Server& server = *m_impl->server;
  if (!server.is_valid()) throw std::runtime_error("test server cannot start");
  // One request per connection, so each request of a client opens a new one and no idle connection
  // lingers.
  server.set_keep_alive_max_count(1);
  server.Get(".*", [impl = m_impl.get()](const httplib::Request& req, httplib::Response& res) { impl->Handle(req, res); });
  // Bound before the thread starts, so the port is known when the constructor returns.
  m_nPort = server.bind_to_any_port("127.0.0.1");
  if (m_nPort <= 0) throw std::runtime_error("test server cannot bind");
  // The reference stays good because the destructor joins this thread before it resets the server.
  // The loop below waits up to 30 seconds (15000 times 2 ms).
  m_impl->thread = std::thread([&server] { server.listen_after_bind(); });
  // Connections are accepted once the listening loop runs.
  for (int i = 0; i < 15000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TestServer::~TestServer() {
  {
    // Set under the mutex, so that a Sleep between its check and its wait cannot miss the wake-up.
    std::lock_guard lock(m_impl->mutex);
    m_impl->bStopping = true;
  }
  m_impl->wake.notify_all();
  m_impl->server->stop();
  // Joined before the server and Impl go: handlers use both through plain pointers.
  if (m_impl->thread.joinable()) m_impl->thread.join();
  m_impl->server.reset();
  if (!m_impl->certificateFolder.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(m_impl->certificateFolder, ec);
  }
}

std::string TestServer::BaseUrl() const {
  return std::string(m_scheme == Scheme::Https ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_nPort) + "/";
}

std::string TestServer::Url(std::string_view path) const {
  if (!path.empty() && path[0] == '/') path.remove_prefix(1);
  return BaseUrl() + std::string(path);
}

void TestServer::SetAnswer(std::string_view path, ServerAnswer answer) {
  std::lock_guard lock(m_impl->mutex);
  // Replaces the whole answer: SetStatus after SetBody on one path does not keep the earlier body.
  m_impl->answers[NormalPath(path)] = std::move(answer);
}

void TestServer::SetBody(std::string_view path, std::string body) {
  ServerAnswer answer;
  answer.body = std::move(body);
  SetAnswer(path, std::move(answer));
}

void TestServer::SetStatus(std::string_view path, int nStatus, std::string body) {
  ServerAnswer answer;
  answer.nStatus = nStatus;
  answer.body = std::move(body);
  SetAnswer(path, std::move(answer));
}

void TestServer::SetRedirect(std::string_view path, std::string location, int nStatus) {
  ServerAnswer answer;
  answer.nStatus = nStatus;
  answer.location = std::move(location);
  SetAnswer(path, std::move(answer));
}

void TestServer::ClearAnswer(std::string_view path) {
  std::lock_guard lock(m_impl->mutex);
  // The folder's file, if there is one, shows again at this path.
  m_impl->answers.erase(NormalPath(path));
}

std::vector<ServerRequest> TestServer::Requests() const {
  std::lock_guard lock(m_impl->mutex);
  // A copy, so the caller can walk it while new requests are recorded.
  return m_impl->requests;
}

int TestServer::RequestCount(std::string_view path) const {
  const std::string p = NormalPath(path);
  std::lock_guard lock(m_impl->mutex);
  return static_cast<int>(std::count_if(m_impl->requests.begin(), m_impl->requests.end(),
                                        [&p](const ServerRequest& r) { return r.path == p; }));
}

void TestServer::ClearRequests() {
  std::lock_guard lock(m_impl->mutex);
  m_impl->requests.clear();
}

bool MakeSelfSignedCertificate(const std::filesystem::path& certificate, const std::filesystem::path& key) {
  EVP_PKEY* pkey = EVP_EC_gen("P-256");
  X509* x509 = X509_new();
  bool bOk = pkey != nullptr && x509 != nullptr;
  if (bOk) {
    // The field counts from zero: 2 means X.509 version 3, which extensions need.
    X509_set_version(x509, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    // Valid from an hour ago, which tolerates small clock differences, to seven days ahead.
    X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509), 7 * 24 * 3600);
    X509_set_pubkey(x509, pkey);
    X509_NAME* name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same name, as a self-signed certificate needs.
    X509_set_issuer_name(x509, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x509, x509, nullptr, nullptr, 0);
    // Clients that connect by address look for it among the IP entries; CA:TRUE lets the
    // certificate serve as its own trust anchor.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      // X509_add_ext stores a copy, so ext is freed here either way; freeing null does nothing.
      bOk = bOk && ext != nullptr && X509_add_ext(x509, ext, -1) == 1;
      X509_EXTENSION_free(ext);
    }
    // Signed last, since the signature covers all the fields and extensions set above.
    bOk = bOk && X509_sign(x509, pkey, EVP_sha256()) > 0;
  }
  if (bOk) {
    FILE* f = std::fopen(key.c_str(), "wb");
    bOk = f != nullptr && PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // fclose stands first so that the file is closed even after a failed write; its result counts
    // because buffered data may fail only then.
    if (f != nullptr) bOk = std::fclose(f) == 0 && bOk;
  }
  if (bOk) {
    FILE* f = std::fopen(certificate.c_str(), "wb");
    bOk = f != nullptr && PEM_write_X509(f, x509) == 1;
    if (f != nullptr) bOk = std::fclose(f) == 0 && bOk;
  }
  X509_free(x509);
  EVP_PKEY_free(pkey);
  return bOk;
}

}  // namespace testsupport
