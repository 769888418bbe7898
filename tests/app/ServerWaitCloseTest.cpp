// A close while the window waits for the update server - a list read, a
// file downloaded, its check - against a server that accepts and never
// answers, and one that stalls after part of a body: the X, Alt+F4 and a
// logout's SIGTERM end the wait and the window at once, not when the
// server's time-out would have (a close that waited for the network would
// be held for minutes: the test's bound is a fail-safe far below that), and
// a close during the check ends the check, which reads no more of the file;
// the earlier file is kept with nothing beside it, and no success is said.
// A close that is refused stops nothing. How long a close takes is measured
// by a benchmark (odm_close_bench).
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>

#include "app/CloseOnSignals.h"
#include "platform/FileWaits.h"
#include "platform/RealWeb.h"
#include "support/PackageBuilder.h"
#include "support/ProcessIo.h"
#include "support/UpdateWindowTest.h"
#include "support/WindowEnd.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::Pump;
using testsupport::ServerAnswer;

// Plain HID transfer; compact name "Quessa".
constexpr int kModel = 0x6010;
constexpr auto kNever = std::chrono::seconds(600);
// The web layer gives up on a stalled transfer after this long, and a list
// read after two minutes (kListDownloadLimits): the first end of a wait
// that a close did not end.
constexpr long kStallSeconds = 600;
// A fail-safe: a close takes milliseconds, and a close that waited for the
// server would take two minutes or more.
constexpr auto kFailSafe = std::chrono::seconds(10);
constexpr const char* kEarlier = "an earlier file";
constexpr const char* kInstaller = "odm-9.0.tar.gz";

// How the server keeps the window waiting.
enum class Stall {
  kSilent,       // it accepts the request and never answers
  kPartOfABody,  // it answers, sends a third of the body and stalls
};

ServerAnswer Stalled(std::string body, Stall stall) {
  ServerAnswer a;
  a.body = std::move(body);
  if (stall == Stall::kSilent) {
    a.headerDelay = kNever;
  } else {
    a.nBytesBeforePause = a.body.size() / 3;
    a.pause = kNever;
  }
  return a;
}

enum class Close { kX, kAltF4, kSigterm };

const char* NameOf(Close how) {
  switch (how) {
    case Close::kX: return "X";
    case Close::kAltF4: return "AltF4";
    case Close::kSigterm: return "Sigterm";
  }
  return "";
}

void PrintTo(Close how, std::ostream* os) { *os << NameOf(how); }

// The names in a folder. The settings file's writes end first: the data
// folder holds the settings file, written on a thread of its own.
std::set<std::string> Listing(CUpdaterDlg& dlg, const std::filesystem::path& folder) {
  EXPECT_TRUE(testsupport::SettingsWritten(dlg));
  // The download the close stopped ends by itself, the close not waiting
  // for it: what it made goes as it ends.
  EXPECT_TRUE(platform::LeftWork::WaitUntilNone(Clock::now() + testsupport::kLeftWorkFailSafe));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

class ServerWaitClose : public testsupport::UpdatePageWindowTest {
 public:
  using UpdatePageWindowTest::Dlg;
  using UpdatePageWindowTest::FirmwareRestore;
  using UpdatePageWindowTest::Page;
  using UpdatePageWindowTest::Status;
  using UpdatePageWindowTest::m_answers;
  using UpdatePageWindowTest::m_chooser;
  using UpdatePageWindowTest::m_fixture;
  using UpdatePageWindowTest::m_package;
  using UpdatePageWindowTest::m_server;

  ServerWaitClose() : UpdatePageWindowTest(Patient()) {}

  static platform::CurlWebOptions Patient() {
    platform::CurlWebOptions options;
    options.nLowSpeedSeconds = kStallSeconds;
    return options;
  }

  void SetUp() override {
    AddDevice(kModel, {1, 2}, {2, 0});
    WriteArchive(testsupport::ArchivedSettings(kModel, 1, 2));
    m_server.SetBody("Firmware", "Quessa:v2.0:q20.img\n");
    m_server.SetBody("Revisions", "Quessa:v1.2:q12.img\n");
    m_server.SetBody("x64/Software", std::string("OrvalisDeviceManagerForWindows:v9.0:") + kInstaller + "\n");
    m_installer = testsupport::MakeTarGz("odm-9.0/odm", testsupport::PatternBytes(30000, 3));
    PreparePage();
    FirmwareRestore().SetManualTimers(true);
    Dlg().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg()));
    m_closer = std::make_unique<CCloseOnSignals>(Dlg());
  }

  // --- the waits ---

  // The welcome page reads the program's version list.
  void WaitForTheVersionList(Stall stall) {
    m_server.SetAnswer("x64/Software",
                       Stalled(std::string("OrvalisDeviceManagerForWindows:v9.0:") + kInstaller + "\n", stall));
    CDialogDeviceSelection& welcome = Dlg().m_dlgDeviceSelection;
    welcome.m_bUpdateChecked = 0;
    Dlg().GoToWelcomePage();
    ASSERT_TRUE(welcome.UpdateCheckTimer()->isActive());
    welcome.OnTimer(CDialogDeviceSelection::IDT_APP_UPDATECHECK);
    AwaitTheServer("x64/Software", stall, welcome.VersionListFetch());
  }

  // The update page reads the firmware list.
  void WaitForTheFirmwareList(Stall stall) {
    m_server.SetAnswer("Firmware", Stalled("Quessa:v2.0:q20.img\n", stall));
    ShowUpdatePageAsRecognised(kModel);
    ASSERT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_SERVERCHECK));
    Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_SERVERCHECK);
    AwaitTheServer("Firmware", stall, Page().IndexFetch());
  }

  // The restore page reads the backup list.
  void WaitForTheBackupList(Stall stall) {
    m_server.SetAnswer("Revisions", Stalled("Quessa:v1.2:q12.img\n", stall));
    ReachRestorePageThroughTheDevice(kModel);
    ASSERT_TRUE(FirmwareRestore().IsTimerSet(CDialogFirmwareRestore::IDT_RESTORE_LOAD));
    FirmwareRestore().OnTimer(CDialogFirmwareRestore::IDT_RESTORE_LOAD);
    AwaitTheServer("Revisions", stall, FirmwareRestore().BackupListFetch());
  }

  // The welcome page downloads the program's update file (YES to its
  // offer), an earlier one in its place.
  void WaitForTheUpdateFile(Stall stall) {
    m_target = m_fixture.Data().Path() / "Updates" / kInstaller;
    PutTheEarlierFile();
    m_server.SetAnswer(kInstaller, Stalled(m_installer, stall));
    CDialogDeviceSelection& welcome = Dlg().m_dlgDeviceSelection;
    welcome.m_bUpdateChecked = 0;
    Dlg().GoToWelcomePage();
    ASSERT_TRUE(testsupport::RunAppUpdateCheck(Dlg()));
    ASSERT_TRUE(welcome.IsDownloading()) << Status();
    AwaitTheServer(kInstaller, stall, welcome.AppDownload());
  }

  // The update page downloads the server's firmware into the user's folder.
  void WaitForAFirmwareFile(Stall stall) {
    m_server.SetAnswer("q20.img", Stalled(m_package, stall));
    StartTheFirmwareDownload();
    AwaitTheServer("q20.img", stall, Page().FileDownload());
  }

  // The restore page downloads the backup (RESTORE).
  void WaitForABackup(Stall stall) {
    m_server.SetAnswer("q12.img", Stalled(m_package, stall));
    ReachRestorePageThroughTheDevice(kModel);
    RunRestoreLoad();
    ASSERT_TRUE(Dlg().m_btnAction->isEnabled()) << Status();
    m_target = m_fixture.Data().File("Quessa.img");
    PutTheEarlierFile();
    Dlg().OnBnClickedAction();
    ASSERT_TRUE(FirmwareRestore().IsDownloading()) << Status();
    AwaitTheServer("q12.img", stall, FirmwareRestore().BackupDownload());
  }

  // The update page checks a whole firmware file whose check reads much.
  void WaitForTheCheckOfAFirmwareFile() {
    // Its check reads 8 MiB 128 times: a second or more.
    std::string package = testsupport::PackageReadManyTimes(kModel, 8 << 20, 128);
    const int64_t nSize = int64_t(package.size());
    m_server.SetBody("q20.img", std::move(package));
    StartTheFirmwareDownload();
    const CServerFileDownload& download = Page().FileDownload();
    ASSERT_TRUE(Pump([&] { return download.Progress().nDone == nSize; })) << "the whole body came";
  }

  // --- the close ---

  // Closes the window the way given; returns how long its thread took to
  // hide it (it stops the server's work first, then the window goes, then
  // the settings are written).
  Clock::duration CloseNow(Close how) {
    testsupport::HideWatch hidden(&Dlg());
    const Clock::time_point start = Clock::now();
    switch (how) {
      case Close::kX:
        EXPECT_TRUE(Dlg().m_btnClose->isEnabled()) << "the X is usable while the window waits for the server";
        QTest::mouseClick(Dlg().m_btnClose, Qt::LeftButton);
        break;
      case Close::kAltF4:
        Dlg().close();
        break;
      case Close::kSigterm:
        EXPECT_EQ(::raise(SIGTERM), 0);
        break;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Dlg().isVisible(); }, int(std::chrono::milliseconds(kFailSafe).count())))
        << "still open: " << Status();
    return hidden.At().value_or(Clock::now()) - start;
  }

  // What a close during a server wait leaves: nothing waiting, no success
  // said, no update started, the earlier file as it was.
  void ExpectNothingLeft() {
    QCoreApplication::processEvents();
    EXPECT_FALSE(Dlg().IsWaitingForServer());
    EXPECT_EQ(Dlg().m_bBusy, 0);
    EXPECT_EQ(m_answers.m_boxes.size(), m_nBoxesBefore) << "a box after the close";
    EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR)) << "an update started";
    EXPECT_EQ(m_transfer->Requests(sim::SimTransferStep::kBegin), 0);
    if (!m_target.empty()) {
      EXPECT_EQ(testsupport::ReadFile(m_target), kEarlier);
      EXPECT_EQ(Listing(Dlg(), m_target.parent_path()), m_before);
    }
  }

  std::size_t m_nBoxesBefore = 0;

 private:
  // Page 3 after its server check (its offer declined), then Download into
  // a folder of the user's that holds an earlier file of the name.
  void StartTheFirmwareDownload() {
    ShowUpdatePageAsRecognised(kModel);
    RunServerCheck();
    m_target = m_fixture.Data().File("downloads") / "saved.img";
    PutTheEarlierFile();
    m_chooser.m_save = m_target.string();
    Page().OnBnClickedDownload();
    ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD); }));
    Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD);
    ASSERT_TRUE(Page().IsDownloading()) << Status();
  }

  void PutTheEarlierFile() {
    std::filesystem::create_directories(m_target.parent_path());
    testsupport::WriteFile(m_target, kEarlier);
    m_before = Listing(Dlg(), m_target.parent_path());
  }

  // The server has the request; with a part of a body, that part has come.
  void AwaitTheServer(const char* path, Stall stall, const CServerWork& work) {
    ASSERT_TRUE(Pump([&] { return m_server.RequestCount(path) == 1; })) << path;
    if (stall == Stall::kPartOfABody) {
      ASSERT_TRUE(Pump([&] { return work.Progress().nDone > 0; })) << path;
    }
    ASSERT_TRUE(work.IsRunning());
    ASSERT_TRUE(Dlg().IsWaitingForServer());
    QCoreApplication::processEvents();
    m_nBoxesBefore = m_answers.m_boxes.size();
  }

  std::unique_ptr<CCloseOnSignals> m_closer;
  std::string m_installer;
  std::filesystem::path m_target;
  std::set<std::string> m_before;
};

// One wait for the server, against a server that stalls as given.
struct Wait {
  const char* name;
  void (*arrange)(ServerWaitClose& t, Stall stall);
};

void PrintTo(const Wait& w, std::ostream* os) { *os << w.name; }
void PrintTo(Stall stall, std::ostream* os) { *os << (stall == Stall::kSilent ? "Silent" : "Stalled"); }

const Wait kWaits[] = {
    {"VersionList", [](ServerWaitClose& t, Stall stall) { t.WaitForTheVersionList(stall); }},
    {"FirmwareList", [](ServerWaitClose& t, Stall stall) { t.WaitForTheFirmwareList(stall); }},
    {"BackupList", [](ServerWaitClose& t, Stall stall) { t.WaitForTheBackupList(stall); }},
    {"UpdateFile", [](ServerWaitClose& t, Stall stall) { t.WaitForTheUpdateFile(stall); }},
    {"FirmwareFile", [](ServerWaitClose& t, Stall stall) { t.WaitForAFirmwareFile(stall); }},
    {"Backup", [](ServerWaitClose& t, Stall stall) { t.WaitForABackup(stall); }},
};

using WaitCase = std::tuple<Wait, Stall, Close>;

std::string NameOfCase(const ::testing::TestParamInfo<WaitCase>& info) {
  const auto& [wait, stall, how] = info.param;
  return std::string(wait.name) + (stall == Stall::kSilent ? "Silent_" : "Stalled_") + NameOf(how);
}

class ServerWaitCloseEach : public ServerWaitClose, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(ServerWaitCloseEach, EndsTheWindowAtOnceKeepingTheEarlierFile) {
  const auto& [wait, stall, how] = GetParam();
  wait.arrange(*this, stall);
  if (HasFatalFailure()) return;
  EXPECT_LT(CloseNow(how), kFailSafe);
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Waits, ServerWaitCloseEach,
                         ::testing::Combine(::testing::ValuesIn(kWaits),
                                            ::testing::Values(Stall::kSilent, Stall::kPartOfABody),
                                            ::testing::Values(Close::kX, Close::kAltF4, Close::kSigterm)),
                         NameOfCase);

// The check of a whole firmware file ends at the close as the download
// does: it reads no more of the file than the chunk it is at and the few
// read ahead, where reading on to its end would read most of a gigabyte.
class CloseDuringTheCheck : public ServerWaitClose, public ::testing::WithParamInterface<Close> {};

TEST_P(CloseDuringTheCheck, EndsTheWindowAtOnceKeepingTheEarlierFile) {
  WaitForTheCheckOfAFirmwareFile();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Page().FileDownload().IsRunning()) << "the check has ended before the close";
  const std::uint64_t nReadBefore = testsupport::BytesRead();
  EXPECT_LT(CloseNow(GetParam()), kFailSafe);
  EXPECT_LT(testsupport::BytesRead() - nReadBefore, std::uint64_t(32) << 20) << "the check read on after the close";
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Closes, CloseDuringTheCheck, ::testing::Values(Close::kX, Close::kAltF4, Close::kSigterm),
                         [](const ::testing::TestParamInfo<Close>& info) { return NameOf(info.param); });

// The X is usable while the window waits for the server, but never takes
// the keyboard focus by itself when the button that had it is disabled for
// the wait: Return then closes nothing.
TEST_F(ServerWaitClose, ReturnDuringAWaitClosesNothing) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Dlg()));
  Dlg().m_btnNext->setFocus();
  ASSERT_TRUE(Dlg().m_btnNext->hasFocus());
  WaitForTheUpdateFile(Stall::kPartOfABody);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(Dlg().m_btnClose->isEnabled());
  EXPECT_FALSE(Dlg().m_btnClose->hasFocus());
  QTest::keyClick(&Dlg(), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Dlg().isVisible());
  EXPECT_TRUE(Dlg().m_dlgDeviceSelection.IsDownloading());
}

// A close that is refused (here the sub-page list open, whatever else may
// refuse one) stops nothing: the server's work runs on, the page stays as
// it was, and the window stays; closed once it may be, it ends as ever.
class RefusedCloseDuringAWait : public ServerWaitClose, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RefusedCloseDuringAWait, LeavesTheServerWorkRunning) {
  const auto& [wait, stall, how] = GetParam();
  wait.arrange(*this, stall);
  if (HasFatalFailure()) return;
  const std::string status = Status();
  const int nProgress = Dlg().m_nProgress;
  Dlg().m_bSubPageListOpen = 1;
  if (how == Close::kX) {
    Dlg().OnOK();
  } else {
    Dlg().close();
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(Dlg().isVisible());
  EXPECT_TRUE(Dlg().IsWaitingForServer()) << "the server's work was stopped";
  EXPECT_EQ(Dlg().m_bBusy, 1);
  EXPECT_EQ(Status(), status);
  EXPECT_EQ(Dlg().m_nProgress, nProgress);

  Dlg().m_bSubPageListOpen = 0;
  EXPECT_LT(CloseNow(how), kFailSafe);
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Waits, RefusedCloseDuringAWait,
                         ::testing::Combine(::testing::ValuesIn(kWaits), ::testing::Values(Stall::kPartOfABody),
                                            ::testing::Values(Close::kX, Close::kAltF4)),
                         NameOfCase);

}  // namespace
