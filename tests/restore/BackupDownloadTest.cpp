// The backup download against a local server: what each way of failing
// reports, and that a failed download never leaves a package behind (nor
// spoils the one there).
#include <gtest/gtest.h>

#include "platform/DataFolder.h"
#include "platform/Platform.h"
#include "platform/RealWeb.h"
#include "restore/BackupDownload.h"
#include "support/PackageBuilder.h"
#include "support/TempDataFolder.h"
#include "support/TestServer.h"

namespace {

using testsupport::ServerAnswer;

class BackupDownload : public ::testing::Test {
 protected:
  platform::Layers Layers() {
    platform::Layers layers;
    layers.web = m_client.get();
    return layers;
  }

  testsupport::TempDataFolder m_data;
  testsupport::TestServer m_server;
  std::unique_ptr<platform::IWebClient> m_client = platform::MakeCurlWebClient({});
  platform::ScopedLayers m_layers{Layers()};
};

// A plain HID model (compact name "Quessa") and a backup package for it.
constexpr FirmwareFileQuery kQuessa{0x6010, 0x6010};

std::string QuessaPackage() {
  testsupport::PackageBuilder b;
  b.Model(0x6010).AddPart(0, 1, testsupport::PatternBytes(30000)).AddPart(1, 2, testsupport::PatternBytes(9000, 2));
  return b.Build().bytes;
}

// Each answer ends as one outcome; the refusal carries the server's status;
// a whole body that is no package of the model is not the file.
TEST_F(BackupDownload, OutcomeOfEachAnswer) {
  const std::string package = QuessaPackage();
  ServerAnswer truncated;
  truncated.body = package.substr(0, 1000);
  truncated.nAnnouncedLength = int64_t(package.size());
  m_server.SetBody("ok.img", package);
  m_server.SetAnswer("cut.img", truncated);
  m_server.SetStatus("missing.img", 404);
  m_server.SetStatus("gone.img", 410);
  m_server.SetStatus("refused.img", 403);
  m_server.SetStatus("failing.img", 500, "<html>Internal error</html>");
  m_server.SetBody("empty.img", "");
  m_server.SetBody("page.img", "<html><body>Sign in</body></html>\n");
  m_server.SetBody("half.img", package.substr(0, package.size() / 2));
  testsupport::PackageBuilder other;
  other.Model(0x6012).AddPart(0, 1, testsupport::PatternBytes(3000));
  m_server.SetBody("other.img", other.Build().bytes);

  const std::filesystem::path target = BackupPackagePath("Quessa");
  ASSERT_EQ(target, m_data.File("Quessa.img"));
  testsupport::WriteFile(target, "the last backup");
  using enum DownloadOutcome;
  struct Case {
    const char* path;
    DownloadOutcome outcome;
    int nHttpStatus;
  } cases[] = {{"cut.img", kBrokenOff, 200}, {"missing.img", kNotOnServer, 404}, {"gone.img", kNotOnServer, 410},
               {"refused.img", kRefused, 403},  {"failing.img", kRefused, 500},     {"empty.img", kEmpty, 200},
               {"page.img", kNotTheFile, 200},  {"half.img", kNotTheFile, 200},  {"other.img", kNotTheFile, 200},
               {"ok.img", kDone, 200}};
  for (const Case& c : cases) {
    const FileDownloadResult result = DownloadBackup(m_server.Url(c.path), target, kQuessa);
    EXPECT_EQ(result.outcome, c.outcome) << c.path << ": " << result.message;
    EXPECT_EQ(result.nHttpStatus, c.nHttpStatus) << c.path;
    EXPECT_EQ(result.nBytes, c.outcome == kDone ? int64_t(package.size()) : 0) << c.path;
    // A failed download leaves the file as it was, and nothing beside it.
    EXPECT_EQ(testsupport::ReadFile(target), c.outcome == kDone ? package : "the last backup") << c.path;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_data.Path()), {}), 1) << c.path;
  }
  EXPECT_EQ(DownloadBackup("http://127.0.0.1:1/none.img", target, kQuessa).outcome, kNoConnection);
}

TEST_F(BackupDownload, PackageThatCannotBeWrittenIsCannotWrite) {
  m_server.SetBody("ok.img", QuessaPackage());
  // Something that is no file stands where the package goes.
  std::filesystem::create_directories(m_data.File("Quessa.img"));
  EXPECT_EQ(DownloadBackup(m_server.Url("ok.img"), BackupPackagePath("Quessa"), kQuessa).outcome,
            DownloadOutcome::kCannotWrite);
  // The server's answer counts first: it has no such file.
  m_server.SetStatus("missing.img", 404);
  EXPECT_EQ(DownloadBackup(m_server.Url("missing.img"), BackupPackagePath("Quessa"), kQuessa).outcome,
            DownloadOutcome::kNotOnServer);

  // No data folder can be made: no file is named and nothing is asked for.
  testsupport::WriteFile(m_data.File("plain-file"), "x");
  platform::SetDataFolderOverride(m_data.File("plain-file") / "IMG");
  EXPECT_EQ(BackupPackagePath("Quessa"), std::filesystem::path());
  EXPECT_EQ(DownloadBackup(m_server.Url("ok.img"), BackupPackagePath("Quessa"), kQuessa).outcome,
            DownloadOutcome::kCannotWrite);
  EXPECT_EQ(m_server.RequestCount("ok.img"), 1);
  platform::SetDataFolderOverride(m_data.Path());

  // Model names that are no plain file names name no file.
  for (const char* name : {"", "..", "a/b", "../Quessa"}) EXPECT_EQ(BackupPackagePath(name), std::filesystem::path());
}

}  // namespace
