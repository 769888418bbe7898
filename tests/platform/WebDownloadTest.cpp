// DownloadUrl over the real libcurl client against a local server: memory
// and file downloads, progress, failures of every kind (none of which leaves
// data behind), time-outs, write failures, TLS and redirects, cancel.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>

#include "platform/Platform.h"
#include "platform/RealWeb.h"
#include "platform/WebDownload.h"
#include "support/TempDataFolder.h"
#include "support/TestServer.h"

namespace {

using platform::WebError;
using testsupport::ServerAnswer;
using testsupport::TestServer;

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

// Files left in a folder (a failed download leaves none, not even a
// temporary one).
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

class WebDownload : public ::testing::Test {
 protected:
  WebDownload() : m_client(MakeClient()), m_layers(Layers()) {}

  // A client that gives up on a stalled transfer after one second.
  static std::unique_ptr<platform::IWebClient> MakeClient() {
    platform::CurlWebOptions options;
    options.nLowSpeedSeconds = 1;
    return platform::MakeCurlWebClient(options);
  }
  platform::Layers Layers() {
    platform::Layers layers;
    layers.web = m_client.get();
    return layers;
  }

  testsupport::TempDataFolder m_data;
  TestServer m_server{m_data.Path()};
  std::unique_ptr<platform::IWebClient> m_client;
  platform::ScopedLayers m_layers;
};

TEST_F(WebDownload, MemoryModeDeliversTheBody) {
  m_server.SetBody("x64/Software", "OrvalisDeviceManagerForWindows:v1.5:setup.bin\n");
  std::string buffer = "old";
  DownloadProgress progress;
  platform::WebResult detail;
  const std::string list = "OrvalisDeviceManagerForWindows:v1.5:setup.bin\n";
  EXPECT_EQ(DownloadUrl(m_server.Url("x64/Software"), &buffer, &progress, &detail), int64_t(list.size()));
  EXPECT_EQ(buffer, list);
  EXPECT_EQ(buffer.c_str()[buffer.size()], '\0');
  EXPECT_EQ(detail.httpStatus, 200);
  EXPECT_EQ(progress.nTotal, int64_t(list.size()));
  EXPECT_EQ(progress.nDone, int64_t(list.size()));

  // An empty body is data too: 0 bytes, the buffer emptied.
  m_server.SetBody("Firmware", "");
  EXPECT_EQ(DownloadUrl(m_server.Url("Firmware"), &buffer), 0);
  EXPECT_EQ(buffer, "");

  const std::vector<testsupport::ServerRequest> requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/x64/Software");
  EXPECT_NE(requests[0].headers.at("User-Agent").find("OrvalisDeviceManager/"), std::string::npos);
}

TEST_F(WebDownload, FileModeWritesTheWholeBodyWithProgressFromTheRealLength) {
  // Served from the fixture folder, large enough for many chunks.
  const std::string body = Pattern(700 * 1024 + 13);
  std::filesystem::create_directories(m_data.Path() / "pkg");
  testsupport::WriteFile(m_data.Path() / "pkg" / "a.img", body);
  const auto target = m_data.File("download.img");
  testsupport::WriteFile(target, "an older file");

  DownloadProgress progress;
  EXPECT_EQ(DownloadUrl(m_server.Url("pkg/a.img"), target, &progress), static_cast<int64_t>(body.size()));
  EXPECT_EQ(testsupport::ReadFile(target), body);
  EXPECT_EQ(progress.nTotal, static_cast<int64_t>(body.size()));
  EXPECT_EQ(progress.nDone, static_cast<int64_t>(body.size()));
  EXPECT_EQ(progress.Percent(), 100);
  EXPECT_EQ(FilesIn(m_data.Path()).size(), 2u);  // pkg and download.img
}

// A body is taken up to its limit, whether the server announces its length
// or sends it in chunks; one byte more and nothing is delivered.
TEST_F(WebDownload, BodiesBeyondTheirLimitAreNotTaken) {
  const std::string body = Pattern(70000);
  for (bool bChunked : {false, true}) {
    ServerAnswer answer;
    answer.body = body;
    answer.bChunked = bChunked;
    m_server.SetAnswer("Revisions", answer);
    for (int64_t nLimit : {int64_t(body.size()), int64_t(body.size()) - 1}) {
      SCOPED_TRACE(std::string(bChunked ? "chunked" : "announced") + ", limit " + std::to_string(nLimit));
      const bool bFits = nLimit >= int64_t(body.size());
      const DownloadLimits limits{nLimit, std::chrono::minutes(1)};
      std::string buffer = "old";
      platform::WebResult detail;
      EXPECT_EQ(DownloadUrl(m_server.Url("Revisions"), &buffer, nullptr, &detail, limits),
                bFits ? int64_t(body.size()) : kDownloadFailed);
      EXPECT_EQ(buffer, bFits ? body : "old");
      EXPECT_EQ(detail.error, bFits ? WebError::None : WebError::TooLarge) << detail.message;

      const auto target = m_data.File("backup.img");
      EXPECT_EQ(DownloadUrl(m_server.Url("Revisions"), target, nullptr, &detail, limits),
                bFits ? int64_t(body.size()) : kDownloadFailed);
      EXPECT_EQ(detail.error, bFits ? WebError::None : WebError::TooLarge) << detail.message;
      EXPECT_EQ(FilesIn(m_data.Path()), bFits ? std::vector<std::string>{"backup.img"} : std::vector<std::string>{});
      std::filesystem::remove(target);
    }
  }
  // Without limits of its own a list is small, a file is not.
  m_server.SetBody("big", Pattern(size_t(kListDownloadLimits.nMaxBytes) + 1));
  std::string buffer;
  EXPECT_EQ(DownloadUrl(m_server.Url("big"), &buffer), kDownloadFailed);
  EXPECT_EQ(DownloadUrl(m_server.Url("big"), m_data.File("big.img")), kListDownloadLimits.nMaxBytes + 1);
}

// A server that trickles a byte now and then never stalls the transfer, but
// the download ends when its time is up (0.7 s here), not when the body
// would have come whole (after half an hour): the bound is a fail-safe far
// between the two.
TEST_F(WebDownload, ATrickleEndsWhenTheTimeIsUp) {
  ServerAnswer trickle;
  trickle.body = Pattern(100000);
  trickle.trickle = std::chrono::milliseconds(20);
  m_server.SetAnswer("Firmware", trickle);
  const DownloadLimits limits{1 << 20, std::chrono::milliseconds(700)};
  for (bool bFile : {false, true}) {
    SCOPED_TRACE(bFile ? "file" : "memory");
    const auto start = std::chrono::steady_clock::now();
    platform::WebResult detail;
    std::string buffer;
    const int64_t nResult = bFile ? DownloadUrl(m_server.Url("Firmware"), m_data.File("slow.img"), nullptr, &detail, limits)
                                  : DownloadUrl(m_server.Url("Firmware"), &buffer, nullptr, &detail, limits);
    EXPECT_EQ(nResult, kDownloadFailed);
    EXPECT_EQ(detail.error, WebError::Timeout) << detail.message;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(FilesIn(m_data.Path()), std::vector<std::string>{});
  }
}

// What a receiver throws (no memory for a body) never passes through
// libcurl: the transfer ends as a failure.
TEST_F(WebDownload, AReceiverThatThrowsEndsTheTransfer) {
  class Throwing : public platform::IWebReceiver {
   public:
    explicit Throwing(int nAt) : m_nAt(nAt) {}
    bool OnStart(int64_t) override {
      if (m_nAt == 0) throw std::bad_alloc();
      return true;
    }
    bool OnData(const char*, size_t) override {
      if (m_nAt == 1) throw std::bad_alloc();
      return true;
    }
    bool KeepGoing() override {
      if (m_nAt == 2) throw std::runtime_error("progress");
      return true;
    }

   private:
    int m_nAt;
  };
  m_server.SetBody("Firmware", Pattern(50000));
  for (int nAt : {0, 1, 2}) {
    Throwing receiver(nAt);
    const platform::WebResult result = m_client->Get(m_server.Url("Firmware"), receiver);
    EXPECT_EQ(result.error, WebError::Other) << nAt << ": " << result.message;
  }
}

TEST(DownloadProgressPercent, FollowsTheAnnouncedLength) {
  struct Case {
    int64_t total, done;
    int percent;
  } cases[] = {{0, 0, 0}, {-1, 5000, 0}, {1000, 0, 0}, {1000, 1, 0}, {1000, 505, 50},
               {1000, 1000, 100}, {1000, 1500, 100}, {int64_t{3} << 32, int64_t{3} << 31, 50}};
  for (const Case& c : cases) {
    DownloadProgress p;
    p.nTotal = c.total;
    p.nDone = c.done;
    EXPECT_EQ(p.Percent(), c.percent) << c.total << " " << c.done;
  }
}

TEST_F(WebDownload, FailuresDeliverNothing) {
  const std::string body = Pattern(50000);
  ServerAnswer truncated;
  truncated.body = body.substr(0, 20000);
  truncated.nAnnouncedLength = 50000;
  m_server.SetAnswer("truncated", truncated);
  m_server.SetStatus("missing", 404, "<html>not here</html>");
  m_server.SetStatus("broken", 500, "server error page");
  m_server.SetStatus("no-content-status", 302);  // a redirect without a target
  m_server.SetRedirect("to-plain-http", m_server.Url("ok"));
  m_server.SetBody("ok", body);

  // A port nobody listens on.
  int nClosedPort;
  {
    TestServer closed;
    nClosedPort = closed.Port();
  }
  const std::string refused = "http://127.0.0.1:" + std::to_string(nClosedPort) + "/x";

  struct Case {
    std::string url;
    WebError error;
  } cases[] = {
      {m_server.Url("truncated"), WebError::Truncated},
      {m_server.Url("missing"), WebError::HttpStatus},
      {m_server.Url("broken"), WebError::HttpStatus},
      {m_server.Url("no-content-status"), WebError::HttpStatus},
      {m_server.Url("to-plain-http"), WebError::Redirect},
      {refused, WebError::Connect},
      {"ftp://127.0.0.1/x", WebError::BadAddress},
      {"file:///etc/passwd", WebError::BadAddress},
      {"", WebError::BadAddress},
  };
  const auto target = m_data.File("out.img");
  for (const Case& c : cases) {
    std::string buffer = "kept";
    platform::WebResult detail;
    EXPECT_EQ(DownloadUrl(c.url, &buffer, nullptr, &detail), kDownloadFailed) << c.url;
    EXPECT_EQ(detail.error, c.error) << c.url << ": " << detail.message;
    EXPECT_EQ(buffer, "kept") << c.url;

    testsupport::WriteFile(target, "previous");
    EXPECT_EQ(DownloadUrl(c.url, target), kDownloadFailed) << c.url;
    EXPECT_EQ(testsupport::ReadFile(target), "previous") << c.url;
    std::filesystem::remove(target);
    EXPECT_EQ(DownloadUrl(c.url, target), kDownloadFailed) << c.url;
    EXPECT_FALSE(std::filesystem::exists(target)) << c.url;
  }
  EXPECT_EQ(FilesIn(m_data.Path()), std::vector<std::string>{});
  EXPECT_EQ(m_server.RequestCount("ok"), 0);  // the plain-http redirect was not followed
}

TEST_F(WebDownload, StalledServerTimesOutAndLeavesNoFile) {
  ServerAnswer stall;
  stall.body = Pattern(40000);
  stall.nBytesBeforePause = 1;  // some data written, then nothing
  stall.pause = std::chrono::seconds(20);
  m_server.SetAnswer("stall", stall);
  ServerAnswer silent;
  silent.body = "late";
  silent.headerDelay = std::chrono::seconds(20);
  m_server.SetAnswer("silent", silent);

  for (const char* path : {"stall", "silent"}) {
    platform::WebResult detail;
    const auto target = m_data.File("slow.img");
    EXPECT_EQ(DownloadUrl(m_server.Url(path), target, nullptr, &detail), kDownloadFailed) << path;
    EXPECT_EQ(detail.error, WebError::Timeout) << path << ": " << detail.message;
    EXPECT_EQ(FilesIn(m_data.Path()), std::vector<std::string>{}) << path;
  }
}

TEST_F(WebDownload, CancelFromAnotherThreadStopsAStalledDownload) {
  // A client that would wait for a stalled server for a long time.
  platform::CurlWebOptions patient;
  patient.nLowSpeedSeconds = 600;
  auto client = platform::MakeCurlWebClient(patient);
  platform::Layers layers;
  layers.web = client.get();
  platform::ScopedLayers use(layers);

  ServerAnswer stall;
  stall.body = Pattern(40000);
  stall.nBytesBeforePause = 5000;
  stall.pause = std::chrono::seconds(600);
  m_server.SetAnswer("stall", stall);

  DownloadProgress progress;
  std::thread canceller([&progress] {
    while (progress.nDone < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    progress.Cancel();
  });
  platform::WebResult detail;
  EXPECT_EQ(DownloadUrl(m_server.Url("stall"), m_data.File("c.img"), &progress, &detail), kDownloadFailed);
  canceller.join();
  EXPECT_EQ(detail.error, WebError::Stopped);
  EXPECT_EQ(FilesIn(m_data.Path()), std::vector<std::string>{});
}

TEST_F(WebDownload, FileThatCannotBeCreatedOrWrittenIsMinusTwo) {
  m_server.SetBody("pkg", Pattern(300000));

  // No such folder.
  EXPECT_EQ(DownloadUrl(m_server.Url("pkg"), m_data.File("missing") / "a.img"), kDownloadFileFailed);
  EXPECT_FALSE(std::filesystem::exists(m_data.File("missing")));

  // A disk that fills up: the process may write no file beyond 64 KiB.
  rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int64_t nResult = DownloadUrl(m_server.Url("pkg"), m_data.File("full.img"));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(nResult, kDownloadFileFailed);
  EXPECT_EQ(FilesIn(m_data.Path()), std::vector<std::string>{});

  // An address that fails is -1 even when the file could not be made.
  EXPECT_EQ(DownloadUrl(m_server.Url("nothing-here"), m_data.File("missing") / "a.img"), kDownloadFailed);
}

// The check of a server file sees the whole body, complete in a file of its
// own, before it takes the target's name; what it refuses leaves the earlier
// file byte for byte and nothing beside it, whatever type the server gave it.
TEST_F(WebDownload, ACheckedBodyReplacesTheFileOnlyWhenItPasses) {
  const std::string body = Pattern(200000);
  ServerAnswer typed;
  typed.body = body;
  typed.contentType = "application/x-tar";
  m_server.SetAnswer("file.bin", typed);
  const std::filesystem::path folder = m_data.File("downloads");
  std::filesystem::create_directories(folder);
  const std::filesystem::path target = folder / "file.bin";
  testsupport::WriteFile(target, "the earlier file");

  std::string seen;
  bool bTargetUntouched = false;
  const auto refuse = [&](const std::filesystem::path& file, const DownloadCancelled&) {
    seen = testsupport::ReadFile(file);
    bTargetUntouched = testsupport::ReadFile(target) == "the earlier file" && file.parent_path() == folder;
    return false;
  };
  FileDownloadResult result = DownloadServerFile(m_server.Url("file.bin"), target, refuse);
  EXPECT_EQ(result.outcome, DownloadOutcome::kNotTheFile) << result.message;
  EXPECT_EQ(result.nHttpStatus, 200);
  EXPECT_EQ(seen, body) << "the check sees the whole body";
  EXPECT_TRUE(bTargetUntouched) << "checked beside the target, before it is replaced";
  EXPECT_EQ(testsupport::ReadFile(target), "the earlier file");
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"file.bin"});

  // A page sent as the file's type is refused just the same; the file's
  // bytes sent as a page are taken.
  ServerAnswer page;
  page.body = "<html>Sign in</html>";
  page.contentType = "application/octet-stream";
  m_server.SetAnswer("file.bin", page);
  const auto isPattern = [&body](const std::filesystem::path& file, const DownloadCancelled&) {
    return testsupport::ReadFile(file) == body;
  };
  EXPECT_EQ(DownloadServerFile(m_server.Url("file.bin"), target, isPattern).outcome, DownloadOutcome::kNotTheFile);
  EXPECT_EQ(testsupport::ReadFile(target), "the earlier file");
  typed.contentType = "text/html";
  m_server.SetAnswer("file.bin", typed);
  result = DownloadServerFile(m_server.Url("file.bin"), target, isPattern);
  EXPECT_EQ(result.outcome, DownloadOutcome::kDone) << result.message;
  EXPECT_EQ(result.nBytes, int64_t(body.size()));
  EXPECT_EQ(testsupport::ReadFile(target), body);
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"file.bin"});

  // A failed download is never checked.
  m_server.SetStatus("file.bin", 403);
  bool bChecked = false;
  const auto any = [&bChecked](const std::filesystem::path&, const DownloadCancelled&) { return bChecked = true; };
  EXPECT_EQ(DownloadServerFile(m_server.Url("file.bin"), target, any).outcome, DownloadOutcome::kRefused);
  EXPECT_FALSE(bChecked);
}

// Whatever a check throws refuses the body: the download ends on its thread
// as a body that is not the file, and leaves the earlier file as it was.
TEST_F(WebDownload, ACheckThatThrowsRefusesTheBody) {
  m_server.SetBody("file.bin", Pattern(5000));
  const std::filesystem::path target = m_data.File("downloads") / "file.bin";
  std::filesystem::create_directories(target.parent_path());
  testsupport::WriteFile(target, "the earlier file");
  const auto throwing = [](const std::filesystem::path&, const DownloadCancelled&) -> bool {
    throw std::out_of_range("an offset beyond the body");
  };
  const FileDownloadResult result = DownloadServerFile(m_server.Url("file.bin"), target, throwing);
  EXPECT_EQ(result.outcome, DownloadOutcome::kNotTheFile) << result.message;
  EXPECT_EQ(testsupport::ReadFile(target), "the earlier file");
  EXPECT_EQ(FilesIn(target.parent_path()), std::vector<std::string>{"file.bin"});
}

// A cancel while the body is checked ends the check and the download: no
// file takes the target's place, whatever the check would have said, and
// the end is a cancel, not a body refused.
TEST_F(WebDownload, ACancelDuringTheCheckKeepsTheEarlierFile) {
  m_server.SetBody("file.bin", Pattern(5000));
  const std::filesystem::path target = m_data.File("downloads") / "file.bin";
  std::filesystem::create_directories(target.parent_path());
  testsupport::WriteFile(target, "the earlier file");
  DownloadProgress progress;
  int nAsked = 0;
  // A check that ends at the cancel, refusing the body, as the checks do.
  const auto check = [&](const std::filesystem::path&, const DownloadCancelled& cancelled) {
    progress.Cancel();  // the window closes while the body is checked
    while (!cancelled() && ++nAsked < 1000) {
    }
    return !cancelled();
  };
  const FileDownloadResult result = DownloadServerFile(m_server.Url("file.bin"), target, check, &progress);
  EXPECT_EQ(nAsked, 0) << "the check is told of the cancel";
  EXPECT_EQ(result.outcome, DownloadOutcome::kCancelled) << result.message;
  EXPECT_EQ(testsupport::ReadFile(target), "the earlier file");
  EXPECT_EQ(FilesIn(target.parent_path()), std::vector<std::string>{"file.bin"});
}

// A server list ends as a file download does; an empty body is no list.
// Only a server not reached is no connection: an answer that breaks off,
// however it breaks off, and a body beyond the limit are named as such.
TEST_F(WebDownload, ServerListsAndFilesEndAsTheServerAnswered) {
  m_server.SetBody("list", "Quessa:v1.0:q.img\n");
  m_server.SetBody("empty", "");
  m_server.SetStatus("gone", 410);
  m_server.SetStatus("refused", 503, "<html>Busy</html>");
  ServerAnswer cut;
  cut.body = "Quessa:v1";
  cut.nAnnouncedLength = 100;
  m_server.SetAnswer("cut", cut);
  ServerAnswer stalled;  // stalls once its body has begun
  stalled.body = Pattern(1500);
  stalled.nBytesBeforePause = 1000;
  stalled.pause = std::chrono::seconds(30);
  m_server.SetAnswer("stalled", stalled);
  ServerAnswer silent;  // answers, and then sends nothing of its body: the client gives up after a second
  silent.body = Pattern(1500);
  silent.nBytesBeforePause = 0;
  silent.pause = std::chrono::seconds(30);
  m_server.SetAnswer("silent", silent);
  ServerAnswer announcedLarge;
  announcedLarge.body = "Quessa";
  announcedLarge.nAnnouncedLength = 3000;
  m_server.SetAnswer("announced", announcedLarge);
  ServerAnswer chunkedLarge;  // no length announced, more sent than taken
  chunkedLarge.body = Pattern(3000);
  chunkedLarge.bChunked = true;
  m_server.SetAnswer("chunked", chunkedLarge);
  const DownloadLimits limits{2000, std::chrono::seconds(20)};
  const struct {
    const char* path;
    DownloadOutcome outcome;
    int nHttpStatus;
    const char* body;
  } cases[] = {
      {"list", DownloadOutcome::kDone, 200, "Quessa:v1.0:q.img\n"},
      {"empty", DownloadOutcome::kEmpty, 200, ""},
      {"missing", DownloadOutcome::kNotOnServer, 404, ""},
      {"gone", DownloadOutcome::kNotOnServer, 410, ""},
      {"refused", DownloadOutcome::kRefused, 503, ""},
      {"cut", DownloadOutcome::kBrokenOff, 200, ""},
      {"silent", DownloadOutcome::kBrokenOff, 200, ""},
      {"announced", DownloadOutcome::kTooLarge, 200, ""},
      {"chunked", DownloadOutcome::kTooLarge, 200, ""},
  };
  const std::filesystem::path target = m_data.File("downloads") / "file.bin";
  std::filesystem::create_directories(target.parent_path());
  const auto any = [](const std::filesystem::path&, const DownloadCancelled&) { return true; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ListDownloadResult list = DownloadServerList(m_server.Url(c.path), nullptr, limits);
    EXPECT_EQ(list.outcome, c.outcome) << list.message;
    EXPECT_EQ(list.nHttpStatus, c.nHttpStatus);
    EXPECT_EQ(list.body, c.body);
    testsupport::WriteFile(target, "the earlier file");
    const FileDownloadResult file = DownloadServerFile(m_server.Url(c.path), target, any, nullptr, limits);
    EXPECT_EQ(file.outcome, c.outcome) << file.message;
    EXPECT_EQ(testsupport::ReadFile(target), file.Done() ? std::string(c.body) : "the earlier file");
    EXPECT_EQ(FilesIn(target.parent_path()), std::vector<std::string>{"file.bin"});
  }
  // A body that stops coming once it has begun broke off, here when the
  // download's time is up.
  EXPECT_EQ(DownloadServerList(m_server.Url("stalled"), nullptr, {2000, std::chrono::milliseconds(1200)}).outcome,
            DownloadOutcome::kBrokenOff);
  EXPECT_EQ(DownloadServerList("http://127.0.0.1:1/list").outcome, DownloadOutcome::kNoConnection);
  EXPECT_EQ(DownloadServerFile("http://127.0.0.1:1/file.bin", target, any).outcome, DownloadOutcome::kNoConnection);
}

TEST(WebLayer, WithoutAnInstalledLayerThereIsNoNetwork) {
  platform::ScopedLayers none{platform::Layers{}};
  TestServer server;
  server.SetBody("x", "data");
  std::string buffer;
  EXPECT_EQ(DownloadUrl(server.Url("x"), &buffer), kDownloadFailed);
  EXPECT_EQ(server.RequestCount("x"), 0);
}

TEST(WebLayer, RealLayersInstallTheLibcurlClient) {
  platform::ScopedLayers keep{platform::Layers{}};
  platform::InstallRealLayers();
  EXPECT_EQ(platform::Current().web, platform::RealWebClient());
}

// TLS: the certificate is always verified; a redirect may lead to https.
TEST(WebTls, CertificateIsVerified) {
  TestServer secure({}, TestServer::Scheme::Https);
  secure.SetBody("Firmware", "index");

  // The system's trust store does not know the test's certificate.
  auto strict = platform::MakeCurlWebClient({});
  platform::WebResult detail;
  {
    platform::Layers layers;
    layers.web = strict.get();
    platform::ScopedLayers use(layers);
    std::string buffer;
    EXPECT_EQ(DownloadUrl(secure.Url("Firmware"), &buffer, nullptr, &detail), kDownloadFailed);
    EXPECT_EQ(detail.error, WebError::Tls) << detail.message;
  }

  platform::CurlWebOptions options;
  options.strCaFile = secure.CertificateFile();
  auto trusting = platform::MakeCurlWebClient(options);
  platform::Layers layers;
  layers.web = trusting.get();
  platform::ScopedLayers use(layers);
  std::string buffer;
  EXPECT_EQ(DownloadUrl(secure.Url("Firmware"), &buffer), 5);
  EXPECT_EQ(buffer, "index");

  // A plain server that sends the client on to the secure one.
  TestServer plain;
  plain.SetRedirect("Firmware", secure.Url("Firmware"), 301);
  EXPECT_EQ(DownloadUrl(plain.Url("Firmware"), &buffer, nullptr, &detail), 5) << detail.message;
  EXPECT_EQ(buffer, "index");

  // ... but never from the secure one back to a plain one.
  secure.SetRedirect("Revisions", plain.Url("Firmware"));
  EXPECT_EQ(DownloadUrl(secure.Url("Revisions"), &buffer, nullptr, &detail), kDownloadFailed);
  EXPECT_EQ(detail.error, WebError::Redirect) << detail.message;
}

TEST(WebProxy, ProxyFromTheEnvironmentIsUsed) {
  TestServer proxy;
  const char* saved = std::getenv("http_proxy");
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("http_proxy", proxy.BaseUrl().c_str(), 1);
  platform::Layers layers;
  auto client = platform::MakeCurlWebClient({});
  layers.web = client.get();
  platform::ScopedLayers use(layers);
  std::string buffer;
  const int64_t nResult = DownloadUrl("http://updates.invalid/tolkabluetoothmanager/Firmware", &buffer);
  if (saved != nullptr) setenv("http_proxy", savedValue.c_str(), 1);
  else unsetenv("http_proxy");

  EXPECT_EQ(nResult, kDownloadFailed);  // the proxy answers 404
  const auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].path.find("updates.invalid"), std::string::npos) << requests[0].path;
}

}  // namespace
