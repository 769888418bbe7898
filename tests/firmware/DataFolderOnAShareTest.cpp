// The window's work on files of its data folder, with that folder on a
// network share (the tests' FUSE share, tests/support/SlowShare.h, which
// tells which thread made each call): the settings archived before an
// engine update and read back for a restore, a backup downloaded there,
// the camera's images, the records of keys to put back, the diagnostic
// report and the program's own update are each read and written by a thread
// other than the window's, which makes no call on the share once it is up;
// and where the share stops answering, the window waits for such a file
// within its bound, answering meanwhile, and says the file failed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/FileChooser.h"
#include "app/ShellTexts.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/SettingsArchive.h"
#include "platform/DataFolder.h"
#include "platform/InstanceLock.h"
#include "platform/RealWeb.h"
#include "restore/RestorePageTexts.h"
#include "support/MessageBoxWatcher.h"
#include "support/BusyWindow.h"
#include "support/DialogFixture.h"
#include "support/PackageBuilder.h"
#include "support/RecordingDesktop.h"
#include "support/SlowShare.h"
#include "support/UpdateWindowTest.h"
#include "text/Format.h"
#include "text/Texts.h"
#include "transport/ModelNames.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::DfuFileFor;
using testsupport::Pump;

// A BlueCore headset with VOX keys; compact name "Korvan".
constexpr int kModel = 0x4D10;
constexpr int kCamera = 0x3020;
// The window's longest pause while a file waits on a stalled share: a
// fail-safe far above its few milliseconds (a window held by the share is
// held until the share answers).
constexpr long kHeldAtMostMs = 1000;
// The window's wait for a file, in the tests that stall the share.
constexpr auto kFileWaitForTests = 1500ms;

// The first calls of a list, and how many there are.
std::string Joined(const std::vector<std::string>& calls) {
  std::string text;
  for (std::size_t i = 0; i < calls.size() && i < 12; ++i) text += " " + calls[i];
  return text + (calls.size() > 12 ? " ... (" + std::to_string(calls.size()) + " calls)" : std::string());
}

// A process's state, parent and name (the kernel keeps the first 15 bytes
// of a program's name); false when it has gone.
bool ReadStat(pid_t pid, char& state, pid_t& parent, std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const std::size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  name = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 2));
  return static_cast<bool>(rest >> state >> parent);
}

// The file dialogs' process this process started (0: none runs). (The
// programs it starts are children of its process starter's.)
pid_t ChooserPid() {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string file = entry.path().filename().string();
    if (file.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = pid_t(std::stol(file));
    char state = 0;
    pid_t parent = 0;
    std::string name;
    if (!ReadStat(pid, state, parent, name) || state == 'Z' ||
        name != std::string("orvalis-device-manager-chooser").substr(0, 15)) {
      continue;
    }
    for (int nUp = 0; nUp < 3 && parent > 1; ++nUp) {
      if (parent == ::getpid()) return pid;
      char upState = 0;
      std::string upName;
      if (!ReadStat(parent, upState, parent, upName)) break;
    }
  }
  return 0;
}

// The window's thread's longest pause between two ticks of a timer of its
// own (every 2 ms), while it lives; and a watch on another thread that lets
// the share go once that thread has been held past kHeldAtMostMs, or the
// stall has lasted kLetGoAfter (a fail-safe far past the window's wait), so
// that a window held by a stalled share, or a wait that does not end, is
// said, not waited for without end.
constexpr auto kLetGoAfter = kFileWaitForTests + 20s;

class WindowPulse {
 public:
  explicit WindowPulse(testsupport::SlowShare* pShare = nullptr)
      : m_pShare(pShare), m_letGoAt(Clock::now() + kLetGoAfter) {
    m_last = Clock::now().time_since_epoch().count();
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    m_timer.start(2);
    if (m_pShare != nullptr) m_watch = std::thread([this] { Watch(); });
  }
  ~WindowPulse() { Stop(); }
  // The watch ended (before the test looks at the share itself).
  void Stop() {
    m_timer.stop();
    {
      std::lock_guard lock(m_mutex);
      m_bStop = true;
    }
    m_wake.notify_all();
    if (m_watch.joinable()) m_watch.join();
  }
  long LongestMs() const { return m_nLongestMs.load(); }
  bool LetGo() const { return m_bLetGo.load(); }

 private:
  void Tick() {
    const long long now = Clock::now().time_since_epoch().count();
    const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration(now - m_last)).count());
    if (ms > m_nLongestMs) m_nLongestMs = ms;
    m_last = now;
  }
  void Watch() {
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, 50ms, [this] { return m_bStop; })) {
      const Clock::duration held = Clock::now().time_since_epoch() - Clock::duration(m_last.load());
      if ((held > std::chrono::milliseconds(kHeldAtMostMs) || Clock::now() > m_letGoAt) && !m_bLetGo) {
        m_bLetGo = true;
        m_pShare->Normal();
      }
    }
  }

  testsupport::SlowShare* m_pShare;
  const Clock::time_point m_letGoAt;
  QTimer m_timer;
  std::atomic<long long> m_last{0};
  std::atomic<long> m_nLongestMs{0};
  std::atomic<bool> m_bLetGo{false};
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_bStop = false;
  std::thread m_watch;
};

// The calls the window's thread (the test's first thread) made on a share
// since Mark.
class WindowCalls {
 public:
  explicit WindowCalls(testsupport::SlowShare& share) : m_share(share) {}
  void Mark() { m_nMarked = m_share.CallsOf(::getpid()).size(); }
  std::vector<std::string> Since() {
    std::vector<std::string> calls = m_share.CallsOf(::getpid());
    calls.erase(calls.begin(), calls.begin() + std::ptrdiff_t(std::min(m_nMarked, calls.size())));
    return calls;
  }

 private:
  testsupport::SlowShare& m_share;
  std::size_t m_nMarked = 0;
};

// The window of the update and restore pages, started with its data folder
// on the share.
class PagesOnAShare : public testsupport::UpdatePageWindowTest {
 protected:
  void SetUp() override {
    if (!m_share.Missing().empty()) GTEST_SKIP() << "no FUSE share: " << m_share.Missing();
    fs::create_directories(Img());
    platform::SetDataFolderOverride(Shared());
    m_fixture.RestartDialog();
    ASSERT_EQ(Dlg().DataFolder(), Shared());
    PreparePage();
    FirmwareRestore().SetManualTimers(true);
    // The window is up: what its start did on the share is not counted.
    m_calls.Mark();
  }
  void TearDown() override {
    if (!m_share.Missing().empty()) return;
    // Every held call let go before the window and the share go.
    m_share.Normal();
    m_fixture.DestroyDialog();
  }

  // The data folder reached without the share, and through it.
  fs::path Img() const { return m_share.Source() / "OrvalisDeviceManager" / "IMG"; }
  fs::path Shared() const { return m_share.Mount() / "OrvalisDeviceManager" / "IMG"; }

  // A headset of nModel running 4.2 that comes back with 4.3, identified
  // through its store: the update page.
  std::shared_ptr<sim::SimBlueCoreDevice> AddHeadsetAndReachItsPage(int nModel) {
    auto device = m_bus.AddBlueCoreDevice(uint16_t(nModel));
    device->SetNewVersion(43, 0, 0, 0);
    Dlg().m_nDeviceTarget = nModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    EXPECT_EQ(Dlg().m_nPage, 3) << Status();
    return device;
  }

  // content chosen with Browse from the data folder, UPDATE, and the job to
  // its end.
  void UpdateFromTheShareWith(const std::string& content) {
    RunServerCheck();
    testsupport::WriteFile(Img() / "chosen.img", content);
    m_chooser.m_open = (Shared() / "chosen.img").string();
    Page().OnBnClickedBrowse();
    Dlg().OnBnClickedAction();
    RunUntilTheJobEnds();
  }

  void ExpectNoWindowCalls() {
    const std::vector<std::string> calls = m_calls.Since();
    EXPECT_TRUE(calls.empty()) << "the window's thread called on the share:" << Joined(calls);
  }

  testsupport::SlowShare m_share{ODM_SLOWSHARE_PATH};
  WindowCalls m_calls{m_share};
};

// An engine update from a file in the data folder: the settings archived
// there first, the file checked, the records of the keys the update wrote
// dropped once the firmware moves, all off the window's thread.
TEST_F(PagesOnAShare, AnEngineUpdateArchivesChecksAndDropsItsRecordsOffTheWindow) {
  auto headset = AddHeadsetAndReachItsPage(kModel);
  const std::string file = DfuFileFor(kModel, kModel);
  UpdateFromTheShareWith(file);
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(headset->ReceivedImage(), file);
  EXPECT_EQ(headset->Manifests(), 1);
  // (Read without the share: the program's own reading looks there.)
  const CDeviceProfile archived = DecodeSettingsArchive(testsupport::ReadFile(Img() / "Korvan.ovmgrarch")).profile;
  EXPECT_EQ(archived.m_nModel, kModel) << "the settings were archived";
  EXPECT_NE(Dlg().m_deviceProfile.m_nVersionMajor, 0);
  for (const fs::directory_entry& entry : fs::directory_iterator(Img())) {
    EXPECT_NE(entry.path().extension(), ".ovmgrkeys") << "a record left: " << entry.path();
  }
  ExpectNoWindowCalls();
}

// A plain HID update whose package the server offers, downloaded into the
// data folder: the download, the file's check and the worker's archive
// leave the window's thread alone.
TEST_F(PagesOnAShare, AnOfferDownloadedIntoTheDataFolderIsUpdatedFromThereOffTheWindow) {
  constexpr int kHidModel = 0x6010;  // compact name "Quessa"
  AddDevice(kHidModel, {1, 2}, {2, 0});
  const std::string serverFile = "Quessa v2.0 (en).img";
  m_server.SetBody("Firmware", "Quessa:v2.0:" + serverFile + "\n");
  m_server.SetBody(serverFile, m_package);
  Dlg().m_nDeviceTarget = kHidModel;
  Dlg().GoToRecognitionPage(true, nullptr, 0);
  Dlg().OnBnClickedNext();
  ASSERT_EQ(Dlg().m_nPage, 3) << Status();
  m_chooser.m_save = (Shared() / "saved.img").string();
  m_answers.m_bTakeOffer = true;
  RunServerCheck();
  RunDownload();
  m_answers.m_bTakeOffer = false;
  ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); }));
  RunUntilTheJobEnds();
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(m_transfer->Finishes(), 1);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 2);
  ExpectNoWindowCalls();
  EXPECT_EQ(testsupport::ReadFile(Img() / "saved.img"), m_package);
  EXPECT_TRUE(fs::exists(Img() / "Quessa.ovmgrarch"));
}

// The camera's package from the data folder: its images written there and
// the card's taken from there, off the window's thread.
TEST_F(PagesOnAShare, TheCamerasImagesAreWrittenAndReadOffTheWindow) {
  const fs::path card = m_fixture.Data().File("card");
  fs::create_directories(card);
  testsupport::WriteFile(card / "qeltra.bin", "marker");
  m_bus.Drives().Add(card);
  auto camera = m_bus.AddBlueCoreDevice(kCamera);
  camera->SetVersion(0, 0, 2, 1);
  camera->SetNewVersion(0, 0, 2, 1);
  Dlg().m_nDeviceTarget = kCamera;
  Dlg().GoToRecognitionPage(true, nullptr, 0);
  Dlg().OnBnClickedNext();
  ASSERT_EQ(Dlg().m_nPage, 3) << Status();
  const std::string bluetooth = DfuFileFor(kCamera, kCamera);
  const std::string cameraImage = testsupport::PatternBytes(3000, 5);
  testsupport::PackageBuilder b;
  b.Model(kCamera).AddPart(0, 1, bluetooth).AddPart(0, 2, cameraImage);
  UpdateFromTheShareWith(b.Build().bytes);
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(camera->ReceivedImage(), bluetooth);
  EXPECT_EQ(testsupport::ReadFile(card / "dorvex_100.bin"), cameraImage);
  EXPECT_FALSE(fs::exists(Img() / "__qeltra_firmware__.bin"));
  ExpectNoWindowCalls();
}

// A restore: the archive read, the backup downloaded into the data folder,
// checked and sent, off the window's thread.
TEST_F(PagesOnAShare, ARestoreReadsItsArchiveAndItsBackupOffTheWindow) {
  CDeviceProfile profile = testsupport::ArchivedSettings(kModel, 3, 8);
  ASSERT_TRUE(WriteSettingsArchive(Img() / "Korvan.ovmgrarch", profile, 1356107756));
  m_server.SetBody("Revisions", "Korvan:v3.8:k38.img\n");
  const std::string backup = DfuFileFor(kModel, kModel);
  m_server.SetBody("k38.img", backup);
  auto headset = AddHeadsetAndReachItsPage(kModel);
  RunServerCheck();
  m_calls.Mark();
  Dlg().OnBnClickedRestore();
  ASSERT_EQ(Dlg().m_nPage, 4);
  RunRestoreLoad();
  EXPECT_EQ(FirmwareRestore().m_profileArchived.m_strDeviceName, "My headset") << Status();
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return !FirmwareRestore().IsDownloading(); }));
  QCoreApplication::processEvents();
  RunUntilTheJobEnds();
  EXPECT_EQ(headset->ReceivedImage(), backup) << Status();
  EXPECT_EQ(testsupport::ReadFile(Img() / "Korvan.img"), backup);
  ExpectNoWindowCalls();
}

// The share stops answering as the restore page reads the archive: the
// window answers meanwhile, and once its wait ends says the backup cannot be
// used, without a call of its own on the share.
TEST_F(PagesOnAShare, AnArchiveOnAStalledShareIsWaitedForWithinTheBoundWhileTheWindowAnswers) {
  CDeviceProfile profile = testsupport::ArchivedSettings(kModel, 3, 8);
  ASSERT_TRUE(WriteSettingsArchive(Img() / "Korvan.ovmgrarch", profile, 1356107756));
  Dlg().SetFileWorkBoundForTests(kFileWaitForTests);
  ReachRestorePageOf(kModel);
  m_calls.Mark();
  ASSERT_TRUE(m_share.Stall());
  WindowPulse pulse(&m_share);
  const Clock::time_point start = Clock::now();
  const bool bLoaded = testsupport::RunRestoreLoad(Dlg());
  const Clock::duration took = Clock::now() - start;
  pulse.Stop();
  ASSERT_TRUE(m_share.Normal());
  EXPECT_TRUE(bLoaded);
  EXPECT_FALSE(pulse.LetGo()) << "the window was held by the share, or its wait did not end";
  EXPECT_LT(pulse.LongestMs(), kHeldAtMostMs);
  EXPECT_GE(took, kFileWaitForTests) << "the wait ended before its bound";
  EXPECT_EQ(Status(), JoinSentences(GetStrOperationFailed(4, kModel, 0), GetStrNoBackupFirmware(0), 0));
  EXPECT_EQ(Dlg().m_bBusy, 0);
  ExpectNoWindowCalls();
}

// The share stops answering as the settings are archived before an engine
// update: the window answers meanwhile, and once its wait ends says that
// they could not be saved; the update goes on once the user has read it.
TEST_F(PagesOnAShare, AnArchiveWrittenOnAStalledShareIsWaitedForWithinTheBoundWhileTheWindowAnswers) {
  auto headset = AddHeadsetAndReachItsPage(kModel);
  RunServerCheck();
  Dlg().SetFileWorkBoundForTests(kFileWaitForTests);
  // The file from outside the data folder, whose checks go before: the
  // share stalls as the archive is written.
  const fs::path chosen = m_fixture.Data().File("chosen.img");
  testsupport::WriteFile(chosen, DfuFileFor(kModel, kModel));
  m_chooser.m_open = chosen.string();
  Page().OnBnClickedBrowse();
  std::unique_ptr<WindowPulse> pulse;
  Clock::time_point stalledAt{};
  Dlg().SetFileWorkObserver([&] {
    // The archive's: once the file has been checked.
    if (pulse || Page().m_job.m_nStep != FWSTEP_CHECKING) return;
    ASSERT_TRUE(m_share.Stall());
    stalledAt = Clock::now();
    pulse = std::make_unique<WindowPulse>(&m_share);
  });
  std::string statusAtBox;
  Clock::duration toBox{};
  m_answers.m_onBox = [&](QWidget*) {
    if (!statusAtBox.empty() || !pulse) return;
    statusAtBox = Status();
    toBox = Clock::now() - stalledAt;
    // Let go once the user has been told: the update goes on.
    pulse->Stop();
    m_share.Normal();
  };
  m_calls.Mark();
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  m_answers.m_onBox = nullptr;
  Dlg().SetFileWorkObserver(nullptr);
  ASSERT_TRUE(pulse) << "no file was written";
  pulse->Stop();
  ASSERT_TRUE(m_share.Normal());
  EXPECT_FALSE(pulse->LetGo()) << "the window was held by the share, or its wait did not end";
  EXPECT_LT(pulse->LongestMs(), kHeldAtMostMs);
  EXPECT_GE(toBox, kFileWaitForTests) << "the wait ended before its bound";
  EXPECT_EQ(statusAtBox, JoinAfterSentence(GetStrOperationRunning(3, kModel, 0), GetStrCannotMakeBackup(0), 0));
  ASSERT_FALSE(m_answers.m_boxes.empty());
  EXPECT_EQ(m_answers.m_boxes.front(), GetStrBackupFailed(0));
  EXPECT_EQ(headset->Manifests(), 1) << "the update goes on after the box";
  EXPECT_EQ(Status(), "Firmware updated successfully");
  ExpectNoWindowCalls();
}

// The diagnostic report saved into the data folder: written off the
// window's thread; on a share that stops answering, said not saved once the
// window's wait ends, the window answering meanwhile.
TEST_F(PagesOnAShare, TheDiagnosticReportIsWrittenOffTheWindow) {
  const fs::path report = Shared() / "report.txt";
  Dlg().SaveDiagnosticLog(report);
  ASSERT_FALSE(m_answers.m_boxes.empty());
  EXPECT_EQ(m_answers.m_boxes.back(), FormatText(GetStrDiagnosticLogSaved(0), {report.string()}));
  EXPECT_FALSE(testsupport::ReadFile(Img() / "report.txt").empty());
  ExpectNoWindowCalls();

  Dlg().SetFileWorkBoundForTests(kFileWaitForTests);
  const fs::path stalled = Shared() / "stalled.txt";
  // Meanwhile the window is busy and takes nothing the user tries.
  testsupport::UserTries tries;
  Dlg().SetFileWorkObserver([&] { tries = testsupport::TryWhileBusy(Dlg()); });
  ASSERT_TRUE(m_share.Stall());
  WindowPulse pulse(&m_share);
  Dlg().SaveDiagnosticLog(stalled);
  pulse.Stop();
  ASSERT_TRUE(m_share.Normal());
  Dlg().SetFileWorkObserver(nullptr);
  EXPECT_TRUE(tries.bBusy) << "the window looked idle while the report was written";
  EXPECT_TRUE(tries.taken.empty()) << "taken meanwhile: " << (tries.taken.empty() ? "" : tries.taken.front());
  EXPECT_FALSE(pulse.LetGo()) << "the window was held by the share, or its wait did not end";
  EXPECT_LT(pulse.LongestMs(), kHeldAtMostMs);
  EXPECT_EQ(m_answers.m_boxes.back(), FormatText(GetStrDiagnosticLogNotSaved(0), {stalled.string()}));
  ExpectNoWindowCalls();
}

// The file dialogs opened in the data folder (the report's Save; Browse and
// Download, which start there too): the dialog looks at its folder and the
// name it proposes wherever it is drawn, so it is drawn by a process of its
// own, which looks at the share; the window's thread makes none of those
// calls and keeps answering. A proposed name that reads as one of the
// toolkit's options (the update server names the download) is the dialog's
// name, not an option of the chooser's toolkit.
TEST_F(PagesOnAShare, TheFileDialogsLookAtTheDataFolderOffTheWindow) {
  SetFileChooserProgram(ODM_CHOOSER_PATH);
  Dlg().m_strCurrentPath.clear();
  const struct {
    const char* name;
    std::function<void()> open;
  } cases[] = {
      {"the report's Save", [this] { Dlg().OnMenuDiagnosticLog(); }},
      {"Browse",
       [this] {
         Page().SetFileChooser(nullptr);
         Page().OnBnClickedBrowse();
       }},
      {"a save that proposes a name the toolkit would take for an option",
       [this] { ChooseFile(&Dlg(), {true, Shared().string(), "-platform", "Firmware Files (*.img)"}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_calls.Mark();
    bool bLooked = false, bDrawnHere = false;
    const Clock::time_point giveUpAt = Clock::now() + kLetGoAfter;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        bDrawnHere = true;
        w->close();
      }
      const pid_t pid = ChooserPid();
      if (pid != 0) {
        for (const std::string& call : m_share.CallsOf(pid)) {
          if (call.find("OrvalisDeviceManager/IMG") != std::string::npos) bLooked = true;
        }
      }
      if (bLooked || Clock::now() > giveUpAt) {
        watch.stop();
        CancelFileChooser();
      }
    });
    watch.start(10);
    WindowPulse pulse;
    c.open();
    pulse.Stop();
    EXPECT_FALSE(bDrawnHere) << "the dialog was drawn by the window's process";
    EXPECT_TRUE(bLooked) << "the dialog did not look at the data folder";
    EXPECT_LT(pulse.LongestMs(), kHeldAtMostMs);
    ExpectNoWindowCalls();
  }
  SetFileChooserProgram({});
}

// The data folder's share stopped, with the program's lock file open there
// as the program keeps it, and the share the folder Qt's dialogs were last
// left in: a dialog asked for a local folder is up at once, its process
// neither having nor closing a file of the share (a close there waits for
// the share) nor looking at the folder left; one asked for the share waits
// for it, the window showing the busy cursor and answering meanwhile, and
// Esc ends that wait.
TEST_F(PagesOnAShare, AFileDialogOpensWhateverTheDataFolderSShareDoes) {
  SetFileChooserProgram(ODM_CHOOSER_PATH);
  // The Qt settings of the dialogs' process: where they were last left.
  const fs::path config = m_share.Beside() / "config";
  fs::create_directories(config);
  testsupport::WriteFile(config / "QtProject.conf",
                         "[FileDialog]\nlastVisited=file://" + Shared().string() + "\nhistory=file://" +
                             Shared().string() + "\n");
  const char* configWas = std::getenv("XDG_CONFIG_HOME");
  const std::string configBefore = configWas != nullptr ? configWas : "";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const fs::path runtime = m_share.Beside() / "run";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  platform::InstanceLock lock(runtime, Shared());
  ASSERT_EQ(lock.Acquire(), platform::InstanceLock::Result::First);
  ASSERT_TRUE(lock.HoldsDataFolder());
  testsupport::TempDataFolder local;
  const struct {
    const char* name;
    fs::path folder;
    bool bUp;
  } cases[] = {
      {"a local folder", local.Path(), true},
      {"the share", Shared(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(m_share.Stall());
    bool bUp = false, bBusyWhileHeld = false, bLetGo = false;
    std::vector<std::string> chooserCalls;
    const Clock::time_point giveUpAt = Clock::now() + kLetGoAfter;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      const pid_t pid = ChooserPid();
      if (pid != 0) chooserCalls = m_share.CallsOf(pid);
      if (IsFileChooserOpen() && QApplication::overrideCursor() == nullptr) {
        bUp = true;
        watch.stop();
        CancelFileChooser();
      } else if (!c.bUp && !chooserCalls.empty()) {
        // Held by the share.
        bBusyWhileHeld = QApplication::overrideCursor() != nullptr &&
                         QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        watch.stop();
        QTest::keyClick(&Dlg(), Qt::Key_Escape);
      } else if (Clock::now() > giveUpAt) {
        bLetGo = true;
        watch.stop();
        m_share.Normal();
        CancelFileChooser();
      }
    });
    watch.start(10);
    WindowPulse pulse;
    const std::optional<std::string> chosen =
        ChooseFile(&Dlg(), {true, c.folder.string(), "x.img", "Firmware Files (*.img)"});
    pulse.Stop();
    ASSERT_TRUE(m_share.Normal());
    EXPECT_FALSE(bLetGo) << "the dialog waited for the share; its calls there:" << Joined(chooserCalls);
    EXPECT_EQ(bUp, c.bUp) << Joined(chooserCalls);
    if (!c.bUp) EXPECT_TRUE(bBusyWhileHeld) << "no busy cursor while the dialog waited";
    EXPECT_FALSE(chosen.has_value());
    EXPECT_LT(pulse.LongestMs(), kHeldAtMostMs);
  }
  if (configWas != nullptr) {
    ::setenv("XDG_CONFIG_HOME", configBefore.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  SetFileChooserProgram({});
}

// The program's own update, downloaded into the data folder's update folder,
// found there off the window's thread.
class WelcomeOnAShare : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!m_share.Missing().empty()) GTEST_SKIP() << "no FUSE share: " << m_share.Missing();
    fs::create_directories(m_share.Source() / "OrvalisDeviceManager" / "IMG");
    m_fixture.emplace(Layers(), true);
    platform::SetDataFolderOverride(m_share.Mount() / "OrvalisDeviceManager" / "IMG");
    m_fixture->RestartDialog();
    ASSERT_EQ(m_fixture->Dlg().DataFolder(), m_share.Mount() / "OrvalisDeviceManager" / "IMG");
    m_fixture->Dlg().m_strServerBase = m_server.BaseUrl();
    m_calls.Mark();
  }
  void TearDown() override {
    if (!m_share.Missing().empty()) return;
    m_share.Normal();
    m_fixture.reset();
  }
  platform::Layers Layers() {
    platform::Layers layers;
    layers.web = m_client.get();
    layers.desktop = &m_desktop;
    return layers;
  }

  testsupport::SlowShare m_share{ODM_SLOWSHARE_PATH};
  WindowCalls m_calls{m_share};
  testsupport::TestServer m_server;
  testsupport::RecordingDesktop m_desktop;
  std::unique_ptr<platform::IWebClient> m_client = platform::MakeCurlWebClient({});
  std::optional<testsupport::DialogFixture> m_fixture;
};

TEST_F(WelcomeOnAShare, TheProgramsUpdateFolderIsFoundOffTheWindow) {
  CUpdaterDlg& dlg = m_fixture->Dlg();
  const std::string installer = testsupport::MakeTarGz("OrvalisDeviceManager-1.5/odm", std::string(3000, 'o'));
  m_server.SetBody("x64/Software", "OrvalisDeviceManagerForWindows:v1.5:OrvalisDeviceManager-1.5.tar.gz\n");
  m_server.SetBody("OrvalisDeviceManager-1.5.tar.gz", installer);
  // YES to the question, OK to the box that says where the file is.
  testsupport::MessageBoxWatcher watcher([](CDialogMessageBox& box, int) { testsupport::ClickOk(box); });
  m_fixture->RunStartTimer();
  ASSERT_TRUE(testsupport::RunAppUpdateCheck(dlg));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.m_dlgDeviceSelection.IsDownloading(); }, 30000));
  EXPECT_EQ(dlg.GetStatusText(), GetStrDownloadedUpdate(0)) << watcher.Count();
  EXPECT_EQ(testsupport::ReadFile(m_share.Source() / "OrvalisDeviceManager" / "IMG" / "Updates" /
                                  "OrvalisDeviceManager-1.5.tar.gz"),
            installer);
  const std::vector<std::string> calls = m_calls.Since();
  EXPECT_TRUE(calls.empty()) << "the window's thread called on the share:" << Joined(calls);
}

}  // namespace
