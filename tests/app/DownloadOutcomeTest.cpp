// The three downloads of a file the user is given (the program's update
// file on the welcome page, a firmware package on the update page, a backup
// on the restore page) and the two server lists (the firmware index on the
// update page, the backup list on the restore page), each against every way
// the server can answer: what the page says in every language, in the error
// colour for a failure, and what is left in the target's folder. A failed
// download, a body that is not the file among them, leaves an earlier file
// byte for byte and nothing beside it; a server that answered is never
// called unreachable.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "app/ShellTexts.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/UpdatePageTexts.h"
#include "support/DialogFixture.h"
#include "support/MessageBoxWatcher.h"
#include "support/PackageBuilder.h"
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
// Where nothing listens: a redirect there is a server that was not reached.
constexpr const char* kNowhere = "https://127.0.0.1:1/file";

ServerAnswer Answer(int nStatus, std::string body = {}) {
  ServerAnswer a;
  a.nStatus = nStatus;
  a.body = std::move(body);
  return a;
}

// How the server answers, given the body of the file asked for: nothing
// (std::nullopt: it has no such file), or an answer.
using AnswerOf = std::function<std::optional<ServerAnswer>(const std::string& body)>;

AnswerOf Fixed(ServerAnswer answer) {
  return [answer](const std::string&) { return std::optional<ServerAnswer>(answer); };
}

// The connection ends before the announced length.
std::optional<ServerAnswer> CutShort(const std::string& body) {
  ServerAnswer a = Answer(200, body.substr(0, body.size() / 2));
  a.nAnnouncedLength = int64_t(body.size());
  return a;
}
// An answer that announces more than any download of a file takes.
std::optional<ServerAnswer> TooLarge(const std::string& body) {
  ServerAnswer a = Answer(200, body);
  a.nAnnouncedLength = kFileDownloadLimits.nMaxBytes + 1;
  return a;
}
// A whole answer of the first half of the file: a file cut short upstream.
std::optional<ServerAnswer> Truncated(const std::string& body) { return Answer(200, body.substr(0, body.size() / 2)); }
// The file itself.
std::optional<ServerAnswer> TheFile(const std::string& body) { return Answer(200, body); }
std::optional<ServerAnswer> NotThere(const std::string&) { return std::nullopt; }

const char* const kPortalPage =
    "<!DOCTYPE html>\n<html><head><title>Sign in</title></head>\n"
    "<body><p>Sign in to use this network: <a href=\"http://portal.invalid/login\">portal</a></p></body></html>\n";

ServerAnswer PortalPage() {
  ServerAnswer a = Answer(200, kPortalPage);
  a.contentType = "text/html";
  return a;
}

// Bytes of anything, sent as the very type a file would have.
ServerAnswer Garbage() { return Answer(200, testsupport::PatternBytes(30000, 9)); }

ServerAnswer Unreachable() {
  ServerAnswer a = Answer(302);
  a.location = kNowhere;
  return a;
}

// "Failed to download latest firmware" and the reason, as the update page
// joins them; the restore page heads its own the same way.
TextOf FirmwareFailure(TextOf reason) {
  return [reason](int l) { return JoinSentences(GetStrDownloadFailed(l), reason(l), l); };
}
TextOf BackupFailure(TextOf reason) {
  return [reason](int l) { return JoinSentences(GetStrBackupDownloadFailed(l), reason(l), l); };
}
TextOf Sentence(std::string (*text)(int)) {
  return [text](int l) { return EndSentence(text(l), l); };
}
TextOf UpdateRefused(const char* status) {
  return [status](int l) { return FormatText(GetStrUpdateRefused(l), {status}); };
}
TextOf FirmwareRefused(int nStatus) {
  return [nStatus](int l) { return GetStrFirmwareFileRefused(nStatus, l); };
}

// One way a download ends: how the server answers for the file, or that a
// folder stands where the file goes, and what each page then says.
struct Row {
  const char* name;
  AnswerOf answer;
  bool bTargetIsFolder;
  bool bDone;
  TextOf installer;
  TextOf firmware;
  TextOf backup;
};

const Row kRows[] = {
    {"a portal's page", Fixed(PortalPage()), false, false, GetStrUpdateNotSent, FirmwareFailure(GetStrFirmwareFileNotSent),
     BackupFailure(GetStrFirmwareFileNotSent)},
    {"garbage", Fixed(Garbage()), false, false, GetStrUpdateNotSent, FirmwareFailure(GetStrFirmwareFileNotSent),
     BackupFailure(GetStrFirmwareFileNotSent)},
    {"a truncated file", Truncated, false, false, GetStrUpdateNotSent, FirmwareFailure(GetStrFirmwareFileNotSent),
     BackupFailure(GetStrFirmwareFileNotSent)},
    {"cut short", CutShort, false, false, GetStrUpdateBrokenOff, FirmwareFailure(GetStrFirmwareFileBrokenOff),
     BackupFailure(GetStrFirmwareFileBrokenOff)},
    {"too large", TooLarge, false, false, GetStrUpdateTooLarge, FirmwareFailure(GetStrFirmwareFileTooLarge),
     BackupFailure(GetStrFirmwareFileTooLarge)},
    {"no server", Fixed(Unreachable()), false, false, Sentence(GetStrCannotConnectServer),
     FirmwareFailure(GetStrCannotConnectServer), BackupFailure(GetStrCannotConnectServer)},
    {"not on the server", NotThere, false, false, GetStrUpdateNotOnServer,
     FirmwareFailure(GetStrFirmwareFileNotOnServer), BackupFailure(GetStrNoBackupOnServer)},
    {"gone from the server", Fixed(Answer(410)), false, false, GetStrUpdateNotOnServer,
     FirmwareFailure(GetStrFirmwareFileNotOnServer), BackupFailure(GetStrNoBackupOnServer)},
    {"forbidden", Fixed(Answer(403, "<html>Forbidden</html>")), false, false, UpdateRefused("403"),
     FirmwareFailure(FirmwareRefused(403)), BackupFailure(FirmwareRefused(403))},
    {"server error", Fixed(Answer(500)), false, false, UpdateRefused("500"), FirmwareFailure(FirmwareRefused(500)),
     BackupFailure(FirmwareRefused(500))},
    {"empty", Fixed(Answer(200)), false, false, GetStrUpdateEmpty, FirmwareFailure(GetStrFirmwareFileEmpty),
     BackupFailure(GetStrFirmwareFileEmpty)},
    {"cannot be written", TheFile, true, false, Sentence(GetStrCannotOpenFile), FirmwareFailure(GetStrCannotOpenFile),
     BackupFailure(GetStrCannotOpenFile)},
    {"done", TheFile, false, true, GetStrDownloadedUpdate, GetStrPressUpdate,
     [](int l) { return GetStrOperationSucceeded(4, kModel, l); }},
};

// The names in a folder. The settings file's writes end first: the data
// folder holds the settings file, written on a thread of its own.
std::set<std::string> Listing(CUpdaterDlg& dlg, const std::filesystem::path& folder) {
  EXPECT_TRUE(testsupport::SettingsWritten(dlg));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Puts the row's earlier file (or folder) at target, and the row's answer
// for file on the server, whose good body is body.
void Arrange(const Row& row, testsupport::TestServer& server, const std::string& file, const std::string& body,
             const std::filesystem::path& target) {
  std::filesystem::remove_all(target);
  if (row.bTargetIsFolder) {
    std::filesystem::create_directories(target);
  } else {
    testsupport::WriteFile(target, kEarlier);
  }
  if (const std::optional<ServerAnswer> answer = row.answer(body)) {
    server.SetAnswer(file, *answer);
  } else {
    server.ClearAnswer(file);
  }
}

// What a row leaves: the status in every language, in the error colour for
// a failure, the target byte for byte, and nothing added to or taken from
// its folder.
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
  EXPECT_EQ(Listing(dlg, target.parent_path()), before);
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
  const std::string body = testsupport::MakeTarGz("OrvalisDeviceManager-2.0/README", testsupport::PatternBytes(20000));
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
    const std::set<std::string> before = Listing(dlg, target.parent_path());
    testsupport::MessageBoxWatcher boxes([](CDialogMessageBox& box, int) { testsupport::ClickOk(box); });
    fixture.RunStartTimer();
    ASSERT_TRUE(testsupport::RunAppUpdateCheck(dlg));
    CDialogDeviceSelection& page = dlg.m_dlgDeviceSelection;
    ASSERT_TRUE(page.IsDownloading());
    ASSERT_TRUE(QTest::qWaitFor([&page] { return !page.IsDownloading(); }, 20000));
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
    const std::set<std::string> before = Listing(Dlg(), target.parent_path());
    Download(target);
    ExpectLeft(row, Dlg(), row.firmware, target, m_package, before);
    EXPECT_EQ(Page().m_editFirmwarePath->text().toStdString(), row.bDone ? target.string() : std::string());
    EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR)) << "no update started";
  }
  EXPECT_TRUE(m_hid->Requests().empty()) << "nothing went to the device";
}

// The folder chosen in the download's save dialog is in the settings file
// as soon as it is chosen, before the download begins.
TEST_F(FirmwareDownload, TheFolderChosenIsKeptAsSoonAsItIsChosen) {
  ShowUpdatePageAsRecognised(kModel);
  m_answers.m_bTakeOffer = false;
  RunServerCheck();
  ASSERT_TRUE(Page().m_btnDownload->isEnabled()) << Label();
  const std::filesystem::path folder = m_fixture.Data().File("downloads");
  std::filesystem::create_directories(folder);
  m_chooser.m_save = (folder / "saved.img").string();
  Page().OnBnClickedDownload();
  EXPECT_TRUE(testsupport::SettingsFileKeepsFolder(m_fixture.Data(), folder));
  RunDownload();
}

// An answer that keeps the download going, one byte at a time: a package
// takes minutes to come whole.
ServerAnswer Trickle(const std::string& body) {
  ServerAnswer a = Answer(200, body);
  a.trickle = std::chrono::milliseconds(100);
  return a;
}

// The window closes at once, not when the download would have ended (the
// bound is a fail-safe far below the minutes of the trickle, far above the
// milliseconds of a close), and the download leaves the earlier file as it
// was and nothing beside it.
void ExpectClosedAtOnce(CUpdaterDlg& dlg, std::chrono::steady_clock::time_point start,
                        const std::filesystem::path& target, const std::set<std::string>& before) {
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(testsupport::ReadFile(target), kEarlier);
  EXPECT_EQ(Listing(dlg, target.parent_path()), before);
}

// Closing the window while a firmware file is downloaded ends the download.
TEST_F(FirmwareDownload, ClosingTheWindowEndsTheDownload) {
  Dlg().m_nDeviceTarget = kModel;
  Dlg().GoToRecognitionPage(true, nullptr, 0);
  Dlg().OnBnClickedNext();
  ASSERT_EQ(Dlg().m_nPage, 3) << Status();
  m_answers.m_bTakeOffer = false;
  RunServerCheck();
  const std::filesystem::path target = m_fixture.Data().File("downloads") / "saved.img";
  std::filesystem::create_directories(target.parent_path());
  testsupport::WriteFile(target, kEarlier);
  const std::set<std::string> before = Listing(Dlg(), target.parent_path());
  m_server.SetAnswer("q20.img", Trickle(m_package));
  m_chooser.m_save = target.string();
  Page().OnBnClickedDownload();
  ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD); }));
  Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD);
  ASSERT_TRUE(Pump([&] { return m_server.RequestCount("q20.img") == 1; }));
  Dlg().show();
  const auto start = std::chrono::steady_clock::now();
  Dlg().OnClose();
  ExpectClosedAtOnce(Dlg(), start, target, before);
  EXPECT_FALSE(Page().IsDownloading());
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
    const std::set<std::string> before = Listing(Dlg(), target.parent_path());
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

// Closing the window while a backup is downloaded ends the download; no
// restore follows.
TEST_F(BackupDownloadPage, ClosingTheWindowEndsTheDownload) {
  ReachRestorePageThroughTheDevice(kModel);
  RunRestoreLoad();
  ASSERT_TRUE(Dlg().m_btnAction->isEnabled()) << Status();
  const std::filesystem::path target = m_fixture.Data().File("Quessa.img");
  testsupport::WriteFile(target, kEarlier);
  const std::set<std::string> before = Listing(Dlg(), target.parent_path());
  m_server.SetAnswer("q12.img", Trickle(m_package));
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return m_server.RequestCount("q12.img") == 1; }));
  Dlg().show();
  const auto start = std::chrono::steady_clock::now();
  Dlg().OnClose();
  ExpectClosedAtOnce(Dlg(), start, target, before);
  QCoreApplication::processEvents();
  EXPECT_FALSE(Dlg().m_dlgFirmwareUpdate.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR)) << "no restore";
  EXPECT_EQ(m_transfer->Finishes(), 0);
}

// --- the server's lists: the firmware index and the backup list ---

// How the server answers for a list, and what came back as the reason after
// a heading (the restore page's status line, the update page's label).
struct ListRow {
  const char* name;
  std::optional<ServerAnswer> answer;  // none: the server has no such list
  TextOf reason;
};

ServerAnswer CutShortList() {
  ServerAnswer a = Answer(200, "Quessa:v2.0:q20.img\n");
  a.nAnnouncedLength = 5000;
  return a;
}

ServerAnswer TooLargeList() {
  ServerAnswer a = Answer(200, "Quessa:v2.0:q20.img\n");
  a.nAnnouncedLength = kListDownloadLimits.nMaxBytes + 1;
  return a;
}

const ListRow kListRows[] = {
    {"a portal's page", PortalPage(), GetStrListNotSent},
    {"garbage", Garbage(), GetStrListNotSent},
    {"cut short", CutShortList(), GetStrListBrokenOff},
    {"too large", TooLargeList(), GetStrListTooLarge},
    {"no server", Unreachable(), GetStrCannotConnectServer},
    {"not on the server", std::nullopt, GetStrListNotOnServer},
    {"gone from the server", Answer(410), GetStrListNotOnServer},
    {"forbidden", Answer(403, "<html>Forbidden</html>"), [](int l) { return GetStrListRefused(403, l); }},
    {"server error", Answer(500), [](int l) { return GetStrListRefused(500, l); }},
    {"empty", Answer(200), GetStrListEmpty},
};

void ArrangeList(const ListRow& row, testsupport::TestServer& server, const std::string& path) {
  if (row.answer) {
    server.SetAnswer(path, *row.answer);
  } else {
    server.ClearAnswer(path);
  }
}

// The update page says what came back for the index where the latest
// version stands, and on the status line in the error colour, the same
// closed sentences in both places; only a server not reached is "Cannot
// connect to the server".
TEST_F(FirmwareDownload, EveryIndexOutcome) {
  Dlg().m_nDeviceTarget = kModel;
  Dlg().GoToRecognitionPage(true, nullptr, 0);
  Dlg().OnBnClickedNext();
  ASSERT_EQ(Dlg().m_nPage, 3) << Status();
  for (const ListRow& row : kListRows) {
    SCOPED_TRACE(row.name);
    ArrangeList(row, m_server, "Firmware");
    Dlg().GoToFirmwareUpdatePage(true);
    RunServerCheck();
    EXPECT_EQ(Label(), Dlg().m_strStatus[LANG_ENGLISH]);
    for (int l = 0; l < kUiLanguageCount; ++l) {
      const std::string reason = row.reason(l);
      const std::string status = reason == GetStrCannotConnectServer(l) ? EndSentence(reason, l) : reason;
      EXPECT_EQ(Dlg().m_strStatus[l], status) << "language " << l;
    }
    EXPECT_EQ(Dlg().m_bStatusOk, 0);
    EXPECT_EQ(Dlg().m_bBusy, 0);
    EXPECT_FALSE(Page().m_btnDownload->isEnabled()) << "nothing the server named";
    EXPECT_EQ(m_answers.m_nOffers, 0);
  }
  // A real index without the model is no failure.
  m_server.SetBody("Firmware", "Other:v9.0:o.img\n");
  Dlg().GoToFirmwareUpdatePage(true);
  RunServerCheck();
  EXPECT_EQ(Label(), EndSentence(GetStrNoFirmwareForModel(LANG_ENGLISH), LANG_ENGLISH));
  EXPECT_EQ(Dlg().m_bStatusOk, 1);
}

// The restore page heads what came back for the backup list with its
// failure, in the error colour, and offers nothing to restore.
TEST_F(BackupDownloadPage, EveryBackupListOutcome) {
  ReachRestorePageThroughTheDevice(kModel);
  RunRestoreLoad();
  ASSERT_TRUE(Dlg().m_btnAction->isEnabled()) << Status();
  for (const ListRow& row : kListRows) {
    SCOPED_TRACE(row.name);
    ArrangeList(row, m_server, "Revisions");
    Dlg().OnBnClickedRestore();
    RunRestoreLoad();
    for (int l = 0; l < kUiLanguageCount; ++l) {
      EXPECT_EQ(Dlg().m_strStatus[l], JoinSentences(GetStrOperationFailed(4, Dlg().m_nUsbStatus, l), row.reason(l), l))
          << "language " << l;
    }
    EXPECT_EQ(Dlg().m_bStatusOk, 0);
    EXPECT_EQ(Dlg().m_bBusy, 0);
    EXPECT_FALSE(Dlg().m_btnAction->isEnabled());
  }
  // A real list without the backup says so.
  m_server.SetBody("Revisions", "Quessa:v1.0:q10.img\n");
  Dlg().OnBnClickedRestore();
  RunRestoreLoad();
  EXPECT_EQ(Status(), JoinSentences(GetStrOperationFailed(4, Dlg().m_nUsbStatus, 0), GetStrNoBackupOnServer(0), 0));
}

}  // namespace
