// The welcome page's check for a newer version of the program against a
// local update server: what is offered, the download into the data folder
// with its progress, failures, cancel, and what the user is told.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>

#include "app/CloseOnSignals.h"
#include "app/ShellTexts.h"
#include "firmware/FirmwareTexts.h"
#include "platform/FileWaits.h"
#include "platform/RealWeb.h"
#include "support/DialogFixture.h"
#include "support/RecordingDesktop.h"
#include "support/MessageBoxWatcher.h"
#include "support/PackageBuilder.h"
#include "support/ProcessIo.h"
#include "support/TestServer.h"
#include "text/Format.h"
#include "text/Texts.h"

namespace {

using testsupport::ServerAnswer;
using testsupport::TestServer;

constexpr const char* kList = "x64/Software";

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 13 + 5);
  return s;
}

// The window with a real web client, a recording desktop and a local server
// as the update server. The welcome page checks for updates.
class WelcomeUpdate : public ::testing::Test {
 protected:
  WelcomeUpdate() : m_client(MakeClient()), m_fixture(Layers(), true), m_dlg(m_fixture.Dlg()) {
    m_dlg.m_strServerBase = m_server.BaseUrl();
  }

  static std::unique_ptr<platform::IWebClient> MakeClient() {
    platform::CurlWebOptions options;
    options.nLowSpeedSeconds = 5;
    return platform::MakeCurlWebClient(options);
  }
  platform::Layers Layers() {
    platform::Layers layers;
    layers.web = m_client.get();
    layers.desktop = &m_desktop;
    return layers;
  }
  CDialogDeviceSelection& Page() { return m_dlg.m_dlgDeviceSelection; }

  // Shows the welcome page and runs its pending check now.
  void ShowWelcomeAndCheck() {
    if (m_dlg.m_nPage == 0) m_fixture.RunStartTimer();
    else m_dlg.GoToWelcomePage();
    if (Page().UpdateCheckTimer()->isActive()) {
      ASSERT_TRUE(testsupport::RunAppUpdateCheck(m_dlg));
    }
  }

  // For tests that open windows of their own: the fixture's window would
  // otherwise run its own check when the event loop reaches its start timer,
  // and its question would be counted against whichever case is running.
  void KeepFixtureWindowQuiet() { Page().m_bUpdateChecked = 1; }

  // Waits until the page has finished the download.
  void FinishDownload() { ASSERT_TRUE(QTest::qWaitFor([this] { return !Page().IsDownloading(); }, 20000)); }

  TestServer m_server;
  testsupport::RecordingDesktop m_desktop;
  std::unique_ptr<platform::IWebClient> m_client;
  testsupport::DialogFixture m_fixture;
  CUpdaterDlg& m_dlg;
};

TEST_F(WelcomeUpdate, OnlyANewerVersionWithAPlainFileIsOffered) {
  struct Case {
    const char* name;
    const char* list;
    bool bAsked;
  } cases[] = {
      {"older", "OrvalisDeviceManagerForWindows:v1.3:old.bin\n", false},
      {"same", "OrvalisDeviceManagerForWindows:v1.4:same.bin\n", false},
      {"newer", "OrvalisDeviceManagerForWindows:v1.4:setup.bin\nOrvalisDeviceManagerForWindows:1\n", true},
      {"malformed", "OrvalisDeviceManagerForWindows v9.9 x.bin\n\x01\x02", false},
      {"other keys only", "SomethingElse:v9.9:x.bin\nOrvalisDeviceManagerForWindowsX:v9.9:y.bin\n", false},
      {"unsafe file name", "OrvalisDeviceManagerForWindows:v2.0:../../../.profile\n", false},
  };
  KeepFixtureWindowQuiet();
  for (const Case& c : cases) {
    testsupport::DialogFixture fixture(Layers(), true);
    CUpdaterDlg& dlg = fixture.Dlg();
    dlg.m_strServerBase = m_server.BaseUrl();
    m_server.SetBody(kList, c.list);
    // The status area's "...", which cannot be pressed while the check
    // runs, is not in sight under its question either.
    bool bDetailShownUnderQuestion = false;
    testsupport::MessageBoxWatcher watcher([&](CDialogMessageBox& box, int) {
      bDetailShownUnderQuestion = !dlg.m_btnStatusDetail->isHidden();
      testsupport::ClickCancel(box);
    });
    fixture.RunStartTimer();
    EXPECT_EQ(dlg.m_bBusy, 1) << c.name << ": the check runs under the busy flag";
    EXPECT_TRUE(dlg.m_btnStatusDetail->isHidden()) << c.name << ": a \"...\" that cannot be pressed";
    EXPECT_TRUE(dlg.m_dlgDeviceSelection.UpdateCheckTimer()->isActive()) << c.name;
    ASSERT_TRUE(testsupport::RunAppUpdateCheck(dlg)) << c.name;
    EXPECT_EQ(watcher.Count(), c.bAsked ? 1 : 0) << c.name;
    EXPECT_FALSE(bDetailShownUnderQuestion) << c.name;
    EXPECT_EQ(dlg.m_bBusy, 0) << c.name;
    EXPECT_EQ(dlg.m_dlgDeviceSelection.m_bUpdateChecked, 1) << c.name;
    EXPECT_FALSE(dlg.m_dlgDeviceSelection.IsDownloading()) << c.name << ": NO downloads nothing";
  }
}

TEST_F(WelcomeUpdate, QuestionNamesTheOfferedVersion) {
  m_server.SetBody(kList, "OrvalisDeviceManagerForWindows:v1.4:setup.bin\nOrvalisDeviceManagerForWindows:1\n");
  m_dlg.m_nLanguage = 0;
  testsupport::MessageBoxWatcher watcher([](CDialogMessageBox& box, int) { testsupport::ClickCancel(box); });
  ShowWelcomeAndCheck();
  ASSERT_EQ(watcher.Count(), 1);
  EXPECT_EQ(watcher.Texts()[0],
            "Newer version of Orvalis Device Manager is available. Would you like to update Orvalis Device Manager "
            "to v1.4.1?\n\nPressing the [YES] button will download the update file and show where it is saved.\n"
            "Pressing the [NO] button will start Orvalis Device Manager v1.4 without updating.");
  EXPECT_NE(Page().AppUpdatePromptText(2, 0, 0).find(" to v2.0?"), std::string::npos);

  // Checked once per run: the next showing does not ask the server again.
  ShowWelcomeAndCheck();
  EXPECT_EQ(m_server.RequestCount(kList), 1);
  EXPECT_EQ(watcher.Count(), 1);
}

TEST_F(WelcomeUpdate, UnreachableListIsSilentAndCheckedAgainNextTime) {
  m_server.SetStatus(kList, 404, "OrvalisDeviceManagerForWindows:v9.9:error-page.bin\n");
  testsupport::MessageBoxWatcher watcher([](CDialogMessageBox& box, int) { testsupport::ClickCancel(box); });
  m_dlg.show();
  ShowWelcomeAndCheck();
  EXPECT_EQ(watcher.Count(), 0) << "an error page is no version list";
  EXPECT_EQ(Page().m_bUpdateChecked, 0);
  EXPECT_EQ(m_dlg.m_bBusy, 0);
  EXPECT_EQ(m_dlg.m_bStatusOk, 1);
  // NEXT, disabled during the check, has the keyboard focus again.
  EXPECT_EQ(m_dlg.focusWidget(), m_dlg.m_btnNext);

  m_server.SetBody(kList, "OrvalisDeviceManagerForWindows:v1.4:same.bin\n");
  ShowWelcomeAndCheck();
  EXPECT_EQ(m_server.RequestCount(kList), 2);
  EXPECT_EQ(Page().m_bUpdateChecked, 1);
}

TEST_F(WelcomeUpdate, YesDownloadsIntoTheUpdateFolderAndShowsWhere) {
  const std::string installer = testsupport::MakeTarGz("OrvalisDeviceManager-1.5/odm", Pattern(300000));
  m_server.SetBody(kList, "OrvalisDeviceManagerForWindows:v1.5:OrvalisDeviceManager-1.5.tar.gz\n");
  m_server.SetBody("OrvalisDeviceManager-1.5.tar.gz", installer);
  // YES to the question; OPEN FOLDER in the box that tells where the file is.
  testsupport::MessageBoxWatcher watcher([](CDialogMessageBox& box, int) {
    if (box.m_strOkCaption == GetStrYes(0)) testsupport::ClickOk(box);
    else testsupport::ClickCancel(box);
  });
  ShowWelcomeAndCheck();
  ASSERT_TRUE(Page().IsDownloading());
  EXPECT_EQ(m_dlg.m_bBusy, 1);
  EXPECT_EQ(m_dlg.GetStatusText(), GetStrDownloadingUpdate(0));
  FinishDownload();

  const auto file = m_fixture.Data().Path() / "Updates" / "OrvalisDeviceManager-1.5.tar.gz";
  EXPECT_EQ(testsupport::ReadFile(file), installer);
  EXPECT_EQ(m_dlg.m_bBusy, 0);
  EXPECT_EQ(m_dlg.m_nProgress, -1);
  EXPECT_EQ(m_dlg.m_bStatusOk, 1);
  for (int l = 0; l < kUiLanguageCount; ++l) EXPECT_EQ(m_dlg.m_strStatus[l], GetStrDownloadedUpdate(l)) << l;
  ASSERT_EQ(watcher.Count(), 2);
  EXPECT_NE(watcher.Texts()[1].find(file.string()), std::string::npos) << watcher.Texts()[1];
  EXPECT_EQ(m_desktop.paths, std::vector<std::string>{file.parent_path().string()});
  EXPECT_TRUE(m_desktop.urls.empty()) << "the downloaded file is never opened";
  EXPECT_FALSE(m_dlg.isHidden() && m_dlg.result() == QDialog::Accepted) << "the program stays open";
  EXPECT_TRUE(Page().m_btnStart->isVisibleTo(&Page()));
}

// The server chooses the installer's name: named after a file the program
// keeps, it still lands beside the other updates and replaces nothing.
TEST_F(WelcomeUpdate, AnUpdateNamedAfterAFileOfTheProgramReplacesNothing) {
  const std::string settings = "keyManagerLanguage=German\r\n";
  KeepFixtureWindowQuiet();
  for (const char* name : {"OrvalisDeviceManager.ovmgrconf", "Quessa.ovmgrarch"}) {
    SCOPED_TRACE(name);
    testsupport::DialogFixture fixture(Layers(), true);
    fixture.Dlg().m_strServerBase = m_server.BaseUrl();
    testsupport::WriteFile(fixture.Data().File(name), settings);
    m_server.SetBody(kList, std::string("OrvalisDeviceManagerForWindows:v2.0:") + name + "\n");
    m_server.SetBody(name, "an installer");
    testsupport::MessageBoxWatcher watcher([](CDialogMessageBox& box, int) { testsupport::ClickOk(box); });
    fixture.RunStartTimer();
    ASSERT_TRUE(testsupport::RunAppUpdateCheck(fixture.Dlg()));
    CDialogDeviceSelection& page = fixture.Dlg().m_dlgDeviceSelection;
    ASSERT_TRUE(QTest::qWaitFor([&page] { return !page.IsDownloading(); }, 20000));
    EXPECT_EQ(testsupport::ReadFile(fixture.Data().File(name)), settings);
    EXPECT_EQ(testsupport::ReadFile(fixture.Data().Path() / "Updates" / name), "an installer");
  }
}

TEST_F(WelcomeUpdate, ProgressFollowsTheRealLengthAndACancelLeavesNoFile) {
  ServerAnswer slow;
  slow.body = Pattern(10000);
  slow.nBytesBeforePause = 2500;
  slow.pause = std::chrono::seconds(60);
  m_server.SetBody(kList, "OrvalisDeviceManagerForWindows:v2.0:big.bin\n");
  m_server.SetAnswer("big.bin", slow);
  testsupport::MessageBoxWatcher watcher([](CDialogMessageBox& box, int) { testsupport::ClickOk(box); });
  ShowWelcomeAndCheck();
  ASSERT_TRUE(Page().IsDownloading());
  ASSERT_TRUE(QTest::qWaitFor([this] { return Page().AppDownload().Progress().nDone >= 2500; }, 10000));

  Page().OnTimer(CDialogDeviceSelection::IDT_APP_DOWNLOAD);
  EXPECT_EQ(m_dlg.m_nProgress, 25);
  EXPECT_TRUE(m_dlg.m_progress->isVisibleTo(&m_dlg));
  EXPECT_EQ(m_dlg.m_progress->value(), 25 * kProgressBarSteps);
  EXPECT_FALSE(Page().m_btnStart->isVisibleTo(&Page())) << "the picture makes way for the progress";

  Page().CancelAppDownload();
  FinishDownload();
  EXPECT_EQ(m_dlg.m_bBusy, 0);
  EXPECT_EQ(m_dlg.m_nProgress, -1);
  EXPECT_EQ(m_dlg.m_bStatusOk, 1) << "a cancel is no failure of the server: " << m_dlg.m_strStatus[0];
  EXPECT_NE(m_dlg.m_strStatus[0], GetStrDownloadingUpdate(0));
  EXPECT_FALSE(std::filesystem::exists(m_fixture.Data().File("big.bin")));
  EXPECT_EQ(watcher.Count(), 1) << "no box after a failed download";
  EXPECT_TRUE(Page().m_btnStart->isVisibleTo(&Page()));
}

// Closing the window while the downloaded file is checked ends the check and
// the download at once, as does a logout's SIGTERM: the check reads no more
// of the file, the window goes, the earlier file stays as it was, and
// nothing is left beside it.
TEST_F(WelcomeUpdate, ClosingWhileTheFileIsCheckedEndsTheCheckAtOnce) {
  // A whole gzip'd tar: 900 gzip members of 1 MiB of zeros, which take the
  // check long to unpack and little to read, and then 24 MiB that hardly
  // pack, which the check reads on to if a close does not end it.
  constexpr std::size_t kMember = std::size_t(1) << 20;
  std::string body = testsupport::GzipBytes(testsupport::MakeTar("odm-2.0/odm", std::string(kMember - 1536, '\0')));
  const std::string zeros = testsupport::GzipBytes(std::string(kMember, '\0'));
  for (int i = 1; i < 900; ++i) body += zeros;
  constexpr std::uint64_t kTail = std::uint64_t(24) << 20;
  body += testsupport::GzipBytes(testsupport::PatternBytes(kTail, 9));
  const std::string file = "odm-2.0.tar.gz";
  m_server.SetBody(kList, "OrvalisDeviceManagerForWindows:v2.0:" + file + "\n");
  m_server.SetBody(file, body);
  KeepFixtureWindowQuiet();
  for (const bool bSignal : {false, true}) {
    SCOPED_TRACE(bSignal ? "SIGTERM" : "the window's close");
    testsupport::DialogFixture fixture(Layers(), true);
    CUpdaterDlg& dlg = fixture.Dlg();
    dlg.m_strServerBase = m_server.BaseUrl();
    const std::filesystem::path target = fixture.Data().Path() / "Updates" / file;
    std::filesystem::create_directories(target.parent_path());
    testsupport::WriteFile(target, "an earlier file");
    testsupport::MessageBoxWatcher watcher([](CDialogMessageBox& box, int) { testsupport::ClickOk(box); });
    fixture.RunStartTimer();
    dlg.show();
    CCloseOnSignals closer(dlg);
    ASSERT_TRUE(testsupport::RunAppUpdateCheck(dlg));
    CDialogDeviceSelection& page = dlg.m_dlgDeviceSelection;
    ASSERT_TRUE(page.IsDownloading());
    // The whole body is in: its check runs now.
    ASSERT_TRUE(QTest::qWaitFor([&page, &body] { return page.AppDownload().Progress().nDone == int64_t(body.size()); }, 60000));
    ASSERT_TRUE(page.AppDownload().IsRunning()) << "the check has ended before the close";
    const std::uint64_t nReadBefore = testsupport::BytesRead();
    if (bSignal) {
      ASSERT_EQ(::raise(SIGTERM), 0);
    } else {
      dlg.OnClose();
    }
    // A fail-safe: a close takes milliseconds.
    EXPECT_TRUE(QTest::qWaitFor([&dlg] { return !dlg.isVisible(); }, 30000));
    EXPECT_FALSE(page.IsDownloading());
    EXPECT_LT(testsupport::BytesRead() - nReadBefore, kTail / 4) << "the check read on after the close";
    EXPECT_EQ(testsupport::ReadFile(target), "an earlier file");
    // The download's thread the close left removes what it was making as
    // it ends.
    EXPECT_TRUE(platform::LeftWork::WaitUntilNone(std::chrono::steady_clock::now() + testsupport::kLeftWorkFailSafe));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.parent_path()), {}), 1);
    EXPECT_EQ(watcher.Count(), 1) << "no box but the question";
  }
}

// A server that does not answer keeps the check waiting, never the window:
// it goes on handling events while the list is awaited, and closes at once,
// not when the download would give up on the server (two minutes at the
// soonest here; the bound on the close is a fail-safe far below that).
TEST_F(WelcomeUpdate, AStalledListLeavesTheWindowResponsiveAndClosable) {
  ServerAnswer silent;
  silent.body = "OrvalisDeviceManagerForWindows:v2.0:late.bin\n";
  silent.headerDelay = std::chrono::seconds(300);
  m_server.SetAnswer(kList, silent);
  platform::CurlWebOptions patient;
  patient.nLowSpeedSeconds = 600;
  const std::unique_ptr<platform::IWebClient> client = platform::MakeCurlWebClient(patient);
  platform::Layers layers = Layers();
  layers.web = client.get();
  KeepFixtureWindowQuiet();
  testsupport::DialogFixture fixture(layers, true);
  fixture.Dlg().m_strServerBase = m_server.BaseUrl();
  CDialogDeviceSelection& page = fixture.Dlg().m_dlgDeviceSelection;
  fixture.RunStartTimer();
  page.OnTimer(CDialogDeviceSelection::IDT_APP_UPDATECHECK);
  EXPECT_TRUE(page.IsCheckingForUpdate()) << "the window's thread waited for the server";
  ASSERT_TRUE(QTest::qWaitFor([this] { return m_server.RequestCount(kList) == 1; }, 30000));
  int nTicks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&nTicks] { ++nTicks; });
  ticker.start(10);
  EXPECT_TRUE(QTest::qWaitFor([&nTicks] { return nTicks > 10; }, 30000)) << "the event loop runs while the list is awaited";
  EXPECT_TRUE(page.IsCheckingForUpdate());
  EXPECT_EQ(fixture.Dlg().m_bBusy, 1);

  const auto closing = std::chrono::steady_clock::now();
  fixture.DestroyDialog();
  EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(20));
}

TEST_F(WelcomeUpdate, ClosingDuringADownloadStopsAndJoinsIt) {
  ServerAnswer stalled;
  stalled.body = Pattern(10000);
  stalled.nBytesBeforePause = 100;
  stalled.pause = std::chrono::seconds(300);
  m_server.SetBody(kList, "OrvalisDeviceManagerForWindows:v2.0:stalled.bin\n");
  m_server.SetAnswer("stalled.bin", stalled);
  testsupport::MessageBoxWatcher watcher([](CDialogMessageBox& box, int) { testsupport::ClickOk(box); });
  ShowWelcomeAndCheck();
  ASSERT_TRUE(Page().IsDownloading());
  ASSERT_TRUE(QTest::qWaitFor([this] { return Page().AppDownload().Progress().nDone >= 100; }, 10000));
  m_fixture.DestroyDialog();  // must return: the thread is stopped and joined
  EXPECT_FALSE(std::filesystem::exists(m_fixture.Data().File("stalled.bin")));
}

}  // namespace
