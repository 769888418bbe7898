// The three downloads of a file the user is given (the program's installer on
// the welcome page, a firmware package on the update page, a backup on the
// restore page), each against every way the download can end: what the
// status line says in every language, and what is left in the target's
// folder. A failed download leaves an earlier file as it was and nothing
// beside it; a server that answered is never called unreachable.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "app/ShellTexts.h"
#include "firmware/FirmwareTexts.h"
#include "support/DialogFixture.h"
#include "support/MessageBoxWatcher.h"
#include "support/RecordingDesktop.h"
#include "support/UpdateWindowTest.h"
#include "text/Format.h"
#include "text/Texts.h"

namespace {

using testsupport::Pump;
using testsupport::ServerAnswer;
using TextOf = std::function<std::string(int nLanguage)>;

// Plain HID transfer after an identity check; compact name "Quessa".
constexpr int kModel = 0x6010;
constexpr const char* kEarlier = "an earlier file";

ServerAnswer Answer(int nStatus, std::string body = {}) {
  ServerAnswer a;
  a.nStatus = nStatus;
  a.body = std::move(body);
  return a;
}

ServerAnswer CutShort() {
  ServerAnswer a = Answer(200, std::string(1000, 'c'));
  a.nAnnouncedLength = 5000;
  return a;
}

// "Failed to download latest firmware" and the reason, as both firmware
// pages join them.
TextOf FirmwareFailure(TextOf reason) {
  return [reason](int l) { return JoinSentences(GetStrDownloadFailed(l), reason(l), l); };
}

// One way a download ends: how the server answers for the file (none: it
// does not have it) or that a folder stands where the file goes, and what
// each page then says.
struct Row {
  const char* name;
  std::optional<ServerAnswer> answer;
  bool bTargetIsFolder;
  bool bDone;
  TextOf installer;
  TextOf firmware;
  TextOf backup;
};

const Row kRows[] = {
    {"cut short", CutShort(), false, false, [](int l) { return EndSentence(GetStrCannotConnectServer(l), l); },
     FirmwareFailure(GetStrCannotConnectServer), FirmwareFailure(GetStrCannotConnectServer)},
    {"not on the server", std::nullopt, false, false, GetStrUpdateNotOnServer,
     FirmwareFailure(GetStrFirmwareFileNotOnServer), FirmwareFailure(GetStrNoBackupOnServer)},
    {"gone from the server", Answer(410), false, false, GetStrUpdateNotOnServer,
     FirmwareFailure(GetStrFirmwareFileNotOnServer), FirmwareFailure(GetStrNoBackupOnServer)},
    {"forbidden", Answer(403, "<html>Forbidden</html>"), false, false,
     [](int l) { return FormatText(GetStrUpdateRefused(l), {"403"}); },
     FirmwareFailure([](int l) { return GetStrFirmwareFileRefused(403, l); }),
     FirmwareFailure([](int l) { return GetStrFirmwareFileRefused(403, l); })},
    {"server error", Answer(500), false, false, [](int l) { return FormatText(GetStrUpdateRefused(l), {"500"}); },
     FirmwareFailure([](int l) { return GetStrFirmwareFileRefused(500, l); }),
     FirmwareFailure([](int l) { return GetStrFirmwareFileRefused(500, l); })},
    {"empty", Answer(200), false, false, GetStrUpdateEmpty, FirmwareFailure(GetStrFirmwareFileEmpty),
     FirmwareFailure(GetStrFirmwareFileEmpty)},
    {"cannot be written", std::nullopt, true, false, [](int l) { return EndSentence(GetStrCannotOpenFile(l), l); },
     FirmwareFailure(GetStrCannotOpenFile), FirmwareFailure(GetStrCannotOpenFile)},
    {"done", std::nullopt, false, true, GetStrDownloadedUpdate, GetStrPressUpdate,
     [](int l) { return GetStrOperationSucceeded(4, kModel, l); }},
};

// The names in a folder.
std::set<std::string> Listing(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Puts the row's earlier file (or folder) at target, and the row's answer
// for file on the server (the good body when the row has none and the file
// is there).
void Arrange(const Row& row, testsupport::TestServer& server, const std::string& file, const std::string& body,
             const std::filesystem::path& target) {
  std::filesystem::remove_all(target);
  if (row.bTargetIsFolder) {
    std::filesystem::create_directories(target);
  } else {
    testsupport::WriteFile(target, kEarlier);
  }
  if (row.answer) {
    server.SetAnswer(file, *row.answer);
  } else if (row.name == std::string("not on the server")) {
    server.ClearAnswer(file);
  } else {
    server.SetBody(file, body);
  }
}

// What a row leaves: the status in every language, the target, and nothing
// added to or taken from its folder.
void ExpectLeft(const Row& row, CUpdaterDlg& dlg, const TextOf& status, const std::filesystem::path& target,
                const std::string& body, const std::set<std::string>& before) {
  for (int l = 0; l < kUiLanguageCount; ++l) EXPECT_EQ(dlg.m_strStatus[l], status(l)) << "language " << l;
  EXPECT_EQ(dlg.m_bStatusOk, row.bDone ? 1 : 0);
  EXPECT_EQ(dlg.m_bBusy, 0);
  if (row.bTargetIsFolder) {
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_TRUE(std::filesystem::is_empty(target));
  } else {
    EXPECT_EQ(testsupport::ReadFile(target), row.bDone ? body : kEarlier);
  }
  EXPECT_EQ(Listing(target.parent_path()), before);
}

// --- the program's installer, on the welcome page ---

class InstallerDownload : public ::testing::Test {
 protected:
  platform::Layers Layers() {
    platform::Layers layers;
    layers.web = m_client.get();
    layers.desktop = &m_desktop;
    return layers;
  }

  testsupport::TestServer m_server;
  testsupport::RecordingDesktop m_desktop;
  std::unique_ptr<platform::IWebClient> m_client = platform::MakeCurlWebClient({});
};

TEST_F(InstallerDownload, EveryOutcome) {
  const std::string file = "OrvalisDeviceManager-2.0.tar.gz";
  const std::string body(20000, 'i');
  m_server.SetBody("x64/Software", "OrvalisDeviceManagerForWindows:v2.0:" + file + "\n");
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // The check runs once a run: each row starts the program afresh.
    testsupport::DialogFixture fixture(Layers(), true);
    CUpdaterDlg& dlg = fixture.Dlg();
    dlg.m_strServerBase = m_server.BaseUrl();
    const std::filesystem::path target = fixture.Data().Path() / "Updates" / file;
    std::filesystem::create_directories(target.parent_path());
    Arrange(row, m_server, file, body, target);
    const std::set<std::string> before = Listing(target.parent_path());
    testsupport::MessageBoxWatcher boxes([](CDialogMessageBox& box, int) { testsupport::ClickOk(box); });
    fixture.RunStartTimer();
    ASSERT_TRUE(testsupport::RunAppUpdateCheck(dlg));
    CDialogDeviceSelection& page = dlg.m_dlgDeviceSelection;
    ASSERT_TRUE(page.IsDownloading());
    ASSERT_TRUE(QTest::qWaitFor([&page] { return page.IsDownloadThreadDone(); }, 20000));
    page.OnTimer(CDialogDeviceSelection::IDT_APP_DOWNLOAD);
    ExpectLeft(row, dlg, row.installer, target, body, before);
    EXPECT_EQ(boxes.Count(), row.bDone ? 2 : 1) << "the question, and where the file is only when it is there";
  }
}

// --- a firmware package, on the update page ---

class FirmwareDownload : public testsupport::UpdatePageWindowTest {
 protected:
  void SetUp() override {
    AddDevice(kModel, {1, 2}, {2, 0});
    m_server.SetBody("Firmware", "Quessa:v2.0:q20.img\n");
    PreparePage();
  }
};

TEST_F(FirmwareDownload, EveryOutcome) {
  Dlg().m_nDeviceTarget = kModel;
  Dlg().GoToRecognitionPage(true, nullptr, 0);
  Dlg().OnBnClickedNext();
  ASSERT_EQ(Dlg().m_nPage, 3) << Status();
  m_answers.m_bTakeOffer = false;  // no update follows the download
  RunServerCheck();
  ASSERT_TRUE(Page().m_btnDownload->isEnabled()) << Label();
  const std::filesystem::path target = m_fixture.Data().File("downloads") / "saved.img";
  std::filesystem::create_directories(target.parent_path());
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    Arrange(row, m_server, "q20.img", m_package, target);
    const std::set<std::string> before = Listing(target.parent_path());
    Download(target);
    ExpectLeft(row, Dlg(), row.firmware, target, m_package, before);
    EXPECT_EQ(Page().m_editFirmwarePath->text().toStdString(), row.bDone ? target.string() : std::string());
    EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR)) << "no update started";
  }
  EXPECT_TRUE(m_hid->Requests().empty()) << "nothing went to the device";
}

// --- a backup, on the restore page ---

class BackupDownloadPage : public testsupport::UpdateWindowTest {
 protected:
  void SetUp() override {
    AddDevice(kModel, {2, 0}, {1, 2});
    WriteArchive(testsupport::ArchivedSettings(kModel, 1, 2));
    m_server.SetBody("Firmware", "Quessa:v2.0:q20.img\n");
    m_server.SetBody("Revisions", "Quessa:v1.2:q12.img\n");
    PrepareRestorePage();
  }
};

TEST_F(BackupDownloadPage, EveryOutcome) {
  ReachRestorePageThroughTheDevice(kModel);
  RunRestoreLoad();
  ASSERT_TRUE(Dlg().m_btnAction->isEnabled()) << Status();
  testsupport::MessageBoxWatcher boxes([](CDialogMessageBox& box, int) { testsupport::ClickOk(box); });
  const std::filesystem::path target = m_fixture.Data().File("Quessa.img");
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    Arrange(row, m_server, "q12.img", m_package, target);
    const std::set<std::string> before = Listing(target.parent_path());
    Dlg().OnBnClickedAction();
    ASSERT_TRUE(Pump([&] { return !FirmwareRestore().IsDownloading(); }));
    QCoreApplication::processEvents();
    const bool bRestoring = Dlg().m_dlgFirmwareUpdate.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR);
    EXPECT_EQ(bRestoring, row.bDone) << "only a whole backup is installed";
    if (bRestoring) {
      ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg()));
      ASSERT_EQ(Dlg().m_nPage, 4) << Status();
      RunRestoreLoad();  // back on the page, which reads the archive again
    }
    ExpectLeft(row, Dlg(), row.backup, target, m_package, before);
  }
  EXPECT_EQ(m_transfer->Finishes(), 1) << "the one whole backup went to the device";
}

}  // namespace
