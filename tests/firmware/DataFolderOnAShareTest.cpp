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
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/CloseOnSignals.h"
#include "app/FileChooser.h"
#include "app/ShellTexts.h"
#include "firmware/FirmwareTexts.h"
#include "device/OperationOutcome.h"
#include "firmware/SettingsArchive.h"
#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/FileWaits.h"
#include "platform/HandOver.h"
#include "platform/InstanceLock.h"
#include "platform/RealWeb.h"
#include "restore/RestorePageTexts.h"
#include "support/MessageBoxWatcher.h"
#include "support/StarterLook.h"
#include "support/BusyWindow.h"
#include "support/DialogFixture.h"
#include "support/PackageBuilder.h"
#include "support/RecordingDesktop.h"
#include "support/SlowShare.h"
#include "support/UpdateWindowTest.h"
#include "support/WindowEnd.h"
#include "text/Format.h"
#include "text/Texts.h"
#include "transport/ModelNames.h"
#include "transport/RecognitionTexts.h"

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
  // (Its keeper's parent: this program's process starter, which is no
  // child of this process.)
  static const pid_t starter = testsupport::StarterPid();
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
      if (parent == ::getpid() || parent == starter) return pid;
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

  // A camera with its memory card (card, the drive's folder) that comes back
  // with the firmware it ran, identified: the update page.
  void ReachTheCamerasPage(fs::path& card) {
    card = m_fixture.Data().File("card");
    fs::create_directories(card);
    testsupport::WriteFile(card / "qeltra.bin", "marker");
    m_bus.Drives().Add(card);
    m_pCamera = m_bus.AddBlueCoreDevice(kCamera);
    m_pCamera->SetVersion(0, 0, 2, 1);
    m_pCamera->SetNewVersion(0, 0, 2, 1);
    Dlg().m_nDeviceTarget = kCamera;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
  }

  void ExpectNoWindowCalls() {
    const std::vector<std::string> calls = m_calls.Since();
    EXPECT_TRUE(calls.empty()) << "the window's thread called on the share:" << Joined(calls);
  }

  testsupport::SlowShare m_share{ODM_SLOWSHARE_PATH};
  WindowCalls m_calls{m_share};
  std::shared_ptr<sim::SimBlueCoreDevice> m_pCamera;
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
  fs::path card;
  ASSERT_NO_FATAL_FAILURE(ReachTheCamerasPage(card));
  auto camera = m_pCamera;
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
    bool bDrawnHere = false;
    const Clock::time_point giveUpAt = Clock::now() + kLetGoAfter;
    // The dialog's process and its calls on the share are looked for on a
    // thread of the test's own: a walk of /proc and a question to the share
    // on the window's thread would be pauses of the test's making there,
    // long ones on a loaded machine.
    std::atomic<bool> bLooked{false}, bStop{false};
    std::mutex mutex;
    std::condition_variable stopped;
    std::thread looker([&] {
      std::unique_lock lock(mutex);
      while (!bLooked && !stopped.wait_for(lock, 10ms, [&] { return bStop.load(); })) {
        lock.unlock();
        if (const pid_t pid = ChooserPid(); pid != 0) {
          for (const std::string& call : m_share.CallsOf(pid)) {
            if (call.find("OrvalisDeviceManager/IMG") != std::string::npos) bLooked = true;
          }
        }
        lock.lock();
      }
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        bDrawnHere = true;
        w->close();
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
    {
      std::lock_guard lock(mutex);
      bStop = true;
    }
    stopped.notify_all();
    looker.join();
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
    if (!c.bUp) {
      EXPECT_TRUE(bBusyWhileHeld) << "no busy cursor while the dialog waited";
    }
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

// --- A close, and the bound of each wait, while the share stops answering ---

// The server holds its answer to a download this long after the request:
// the share is stalled meanwhile, before the download's thread reaches its
// file.
constexpr auto kAnswerHeld = 300ms;
// A close ends the window at once, and the program's close waits for the
// settings file at most 2.4 s: a fail-safe far above that, and far below
// the 30 s a wait for the data folder lasts that no close cuts short.
constexpr auto kCloseFailSafe = 10s;
static_assert(kCloseFailSafe < platform::kFileWorkBound);

enum class Close { kX, kSigterm };

const char* NameOf(Close how) { return how == Close::kX ? "X" : "Sigterm"; }

// A status line as the window shows it while a close waits for the
// operation.
std::string WhileTheCloseWaits(const std::string& status) { return status + "\n" + GetStrClosesAfterOperation(0); }

// How the window ended after a close: hidden within the fail-safe, its
// thread never held by the share, the status line as it hid, the standard
// error meanwhile.
struct WindowEnded {
  bool bHidden = false;
  bool bLetGo = false;
  long nLongestMs = 0;
  std::string status;
  std::string said;
};

// Watches the window from now until its end: what it said, how long its
// thread was held.
class EndWatch {
 public:
  EndWatch(CUpdaterDlg& dlg, testsupport::SlowShare& share)
      : m_dlg(dlg), m_hide(&dlg, [this] { m_status = testsupport::ShownStatus(m_dlg); }), m_pulse(&share) {
    testing::internal::CaptureStderr();
  }
  ~EndWatch() {
    if (!m_bEnded) testing::internal::GetCapturedStderr();
  }
  EndWatch(const EndWatch&) = delete;
  EndWatch& operator=(const EndWatch&) = delete;
  WindowEnded Ended() {
    m_bEnded = true;
    WindowEnded ended;
    ended.bHidden = QTest::qWaitFor([this] { return !m_dlg.isVisible(); },
                                    int(std::chrono::milliseconds(kCloseFailSafe).count()));
    m_pulse.Stop();
    ended.bLetGo = m_pulse.LetGo();
    ended.nLongestMs = m_pulse.LongestMs();
    ended.status = m_status;
    ended.said = testing::internal::GetCapturedStderr();
    return ended;
  }

 private:
  CUpdaterDlg& m_dlg;
  std::string m_status;
  bool m_bEnded = false;
  testsupport::HideWatch m_hide;
  WindowPulse m_pulse;
};

// The window shown, closed as the program closes it (CCloseOnSignals), its
// data folder on the share.
class ClosesOnAShare : public PagesOnAShare {
 protected:
  void SetUp() override {
    PagesOnAShare::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Dlg().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg()));
    m_closer = std::make_unique<CCloseOnSignals>(Dlg());
  }
  void TearDown() override {
    if (!m_share.Missing().empty()) return;
    m_share.Normal();
    Dlg().SetFileWorkObserver(nullptr);
    platform::FileWaits(Dlg().FileWaits()).SetOnRunForTests(nullptr);
    m_closer.reset();
    PagesOnAShare::TearDown();
  }

  // The window is closed the way given as its loop turns next: a wait
  // under way meets the close. Called from any thread (a file work's own,
  // as it begins).
  void PostClose(Close how) {
    QMetaObject::invokeMethod(
        &Dlg(),
        platform::HandOver([this, how] {
          if (how == Close::kX) {
            QTest::mouseClick(Dlg().m_btnClose, Qt::LeftButton);
          } else {
            ::raise(SIGTERM);
          }
        }),
        Qt::QueuedConnection);
  }

  // At the first of the window's file works for which ready says so, the
  // share stalls (or does what share says: Slow) and then() runs.
  void StallAtTheFileWork(std::function<bool()> ready, std::function<void()> then = {},
                          std::function<bool()> share = {}) {
    if (!share) share = [this] { return m_share.Stall(); };
    Dlg().SetFileWorkObserver([this, ready = std::move(ready), then = std::move(then), share = std::move(share)] {
      if (m_bStalled || !ready()) return;
      m_bStalled = share();
      if (then) then();
    });
  }


 public:
  // --- the downloads ---

  // The server answers for path a moment after the request.
  void AnswerLate(const std::string& path, std::string body) {
    testsupport::ServerAnswer answer;
    answer.body = std::move(body);
    answer.headerDelay = kAnswerHeld;
    m_server.SetAnswer(path, std::move(answer));
  }
  // The download's request has come; the share stalls, and the download's
  // thread is held in a call on its file.
  void StallUnderTheDownload(const std::string& path, const CServerWork& work) {
    ASSERT_TRUE(work.IsRunning()) << Status();
    ASSERT_TRUE(Pump([&] { return m_server.RequestCount(path) == 1; })) << path;
    ASSERT_TRUE(m_share.Stall());
    ASSERT_TRUE(Pump([&] { return work.Progress().nFileCallSince != 0 || !work.IsRunning(); }));
    ASSERT_TRUE(work.IsRunning()) << Status();
    ASSERT_TRUE(m_share.WaitUntilHeld(10s));
    m_pDownload = &work;
  }
  // The update page's Download of the server's firmware into the data
  // folder, begun, the server sending it as answer says (its body the
  // package).
  static constexpr const char* kFirmwareFile = "Quessa v2.0 (en).img";
  void BeginTheFirmwaresDownload(testsupport::ServerAnswer answer) {
    constexpr int kHidModel = 0x6010;  // compact name "Quessa"
    AddDevice(kHidModel, {1, 2}, {2, 0});
    m_server.SetBody("Firmware", std::string("Quessa:v2.0:") + kFirmwareFile + "\n");
    answer.body = m_package;
    m_server.SetAnswer(kFirmwareFile, std::move(answer));
    ShowUpdatePageAsRecognised(kHidModel);
    RunServerCheck();
    m_chooser.m_save = (Shared() / "saved.img").string();
    m_target = "saved.img";
    m_failed = [](const FileDownloadResult& r) { return FirmwareDownloadFailureText(r, 0); };
    Page().OnBnClickedDownload();
    ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD); }));
    Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD);
  }
  // The same, the share stalling under it.
  void DownloadTheFirmware() {
    testsupport::ServerAnswer answer;
    answer.headerDelay = kAnswerHeld;
    ASSERT_NO_FATAL_FAILURE(BeginTheFirmwaresDownload(std::move(answer)));
    StallUnderTheDownload(kFirmwareFile, Page().FileDownload());
  }
  // The restore page's backup (RESTORE), downloaded into the data folder.
  void DownloadTheBackup() {
    CDeviceProfile profile = testsupport::ArchivedSettings(kModel, 3, 8);
    ASSERT_TRUE(WriteSettingsArchive(Img() / "Korvan.ovmgrarch", profile, 1356107756));
    m_calls.Mark();  // (the test's own write)
    m_server.SetBody("Revisions", "Korvan:v3.8:k38.img\n");
    AnswerLate("k38.img", DfuFileFor(kModel, kModel));
    ReachRestorePageOf(kModel);
    RunRestoreLoad();
    ASSERT_TRUE(Dlg().m_btnAction->isEnabled()) << Status();
    m_target = "Korvan.img";
    Dlg().OnBnClickedAction();
    StallUnderTheDownload("k38.img", FirmwareRestore().BackupDownload());
    m_failed = [](const FileDownloadResult& r) { return BackupDownloadFailureText(r, 0); };
  }
  // The program's own update (YES to the welcome page's offer), downloaded
  // into the data folder's update folder.
  void DownloadTheProgramsUpdate() {
    const std::string installer = "OrvalisDeviceManager-1.5.tar.gz";
    m_server.SetBody("x64/Software", "OrvalisDeviceManagerForWindows:v1.5:" + installer + "\n");
    AnswerLate(installer, testsupport::MakeTarGz("OrvalisDeviceManager-1.5/odm", std::string(3000, 'o')));
    CDialogDeviceSelection& welcome = Dlg().m_dlgDeviceSelection;
    welcome.m_bUpdateChecked = 0;
    Dlg().GoToWelcomePage();
    ASSERT_TRUE(testsupport::RunAppUpdateCheck(Dlg()));
    m_target = installer;
    StallUnderTheDownload(installer, welcome.AppDownload());
    m_failed = [](const FileDownloadResult& r) { return UpdateDownloadFailureText(r, 0); };
  }

  // The download's file held by the stalled share from now on: the
  // download fails no sooner than atLeast from now (the bound of its call,
  // less what had passed of it) as a file that cannot be written, the
  // window answering meanwhile, and leaves nothing once the share answers.
  void ExpectTheDownloadToFailAtItsBound(const CServerWork& work, Clock::duration atLeast) {
    const Clock::time_point start = Clock::now();
    WindowPulse pulse(&m_share);
    EXPECT_TRUE(Pump([&] { return !work.IsRunning(); })) << "the download did not end";
    const Clock::duration took = Clock::now() - start;
    pulse.Stop();
    EXPECT_FALSE(pulse.LetGo()) << "the window was held by the share, or the download did not end";
    EXPECT_LT(pulse.LongestMs(), kHeldAtMostMs);
    EXPECT_GE(took, atLeast) << "the wait ended before its bound";
    FileDownloadResult cannotWrite;
    cannotWrite.outcome = DownloadOutcome::kCannotWrite;
    EXPECT_EQ(Status(), m_failed(cannotWrite));
    EXPECT_EQ(Dlg().m_bBusy, 0);
    ExpectNothingOfTheDownloadOnceTheShareAnswers();
    ExpectNoWindowCalls();
  }

  // Once the share answers, what the window left ends by itself, and
  // nothing of the download is left in the data folder: no file of its
  // name, none being made.
  void ExpectNothingOfTheDownloadOnceTheShareAnswers() {
    ASSERT_TRUE(m_share.Normal());
    EXPECT_TRUE(platform::LeftWork::WaitUntilNone(Clock::now() + testsupport::kLeftWorkFailSafe));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Img())) {
      EXPECT_EQ(entry.path().filename().string().find(m_target), std::string::npos) << entry.path();
    }
  }

  // --- the update's end ---

  // An engine update of the headset from a file outside the data folder,
  // the share stalling as the firmware begins to move (then() runs then):
  // the job to its end.
  void UpdateWithTheShareStoppingAsTheFirmwareMoves(const std::function<void()>& then = {}) {
    UpdateTheHeadsetStallingAt([this] { return Page().m_dfu.HasStartedDownload(); }, then);
  }
  // An engine update of the headset from a file outside the data folder,
  // the share stalling at the first of the window's file works for which
  // ready says so (then() runs then): the job to its end.
  void UpdateTheHeadsetStallingAt(std::function<bool()> ready, std::function<void()> then) {
    m_pHeadset = AddHeadsetAndReachItsPage(kModel);
    RunServerCheck();
    const fs::path chosen = m_fixture.Data().File("chosen.img");
    testsupport::WriteFile(chosen, DfuFileFor(kModel, kModel));
    m_chooser.m_open = chosen.string();
    Page().OnBnClickedBrowse();
    StallAtTheFileWork(std::move(ready), std::move(then));
    Dlg().OnBnClickedAction();
    RunUntilTheJobEnds();
  }
  // The same for the camera, whose own image goes to its card once its
  // Bluetooth firmware has moved: the share stalls (or does what share
  // says) as that image is copied (the second file work since the firmware
  // began to move: the first removed the records of keys; the engine
  // meanwhile reads the Bluetooth image the update made in the data folder).
  void UpdateTheCameraWithTheShareStoppingAsTheFirmwareMoves(const std::function<void()>& then,
                                                             std::function<bool()> share = {}) {
    fs::path card;
    ASSERT_NO_FATAL_FAILURE(ReachTheCamerasPage(card));
    RunServerCheck();
    testsupport::PackageBuilder b;
    b.Model(kCamera).AddPart(0, 1, DfuFileFor(kCamera, kCamera)).AddPart(0, 2, testsupport::PatternBytes(3000, 5));
    const fs::path chosen = m_fixture.Data().File("camera.img");
    testsupport::WriteFile(chosen, b.Build().bytes);
    m_chooser.m_open = chosen.string();
    Page().OnBnClickedBrowse();
    int nSinceMoved = 0;
    StallAtTheFileWork([this, &nSinceMoved] { return Page().m_dfu.HasStartedDownload() && ++nSinceMoved == 2; },
                       then, std::move(share));
    Dlg().OnBnClickedAction();
    RunUntilTheJobEnds();
    Dlg().SetFileWorkObserver(nullptr);
    m_cardImage = card / "dorvex_100.bin";
  }

  // --- the pages' works on a file ---
  // Each runs its page's work to its end, the share stopping and the window
  // closed (X) as the work begins; then what was said of it.

  // The diagnostic report, saved into the data folder: nothing known of it
  // is said on the standard error, where the close says what it could not
  // do; no box.
  void SaveTheReport() {
    StallAtTheFileWork([] { return true; }, [this] { PostClose(Close::kX); });
    Dlg().SaveDiagnosticLog(Shared() / "report.txt");
  }
  void ExpectTheReportNotKnown(const WindowEnded& ended) {
    EXPECT_NE(ended.said.find("The Orvalis Device Manager closed before its diagnostic log was written as " +
                              (Shared() / "report.txt").string() + ": whether it is saved is not known.\n"),
              std::string::npos)
        << ended.said;
    EXPECT_TRUE(m_answers.m_boxes.empty()) << m_answers.m_boxes.front();
  }
  // The restore page's archive: the backup cannot be used.
  void LoadTheRestoresArchive() {
    CDeviceProfile profile = testsupport::ArchivedSettings(kModel, 3, 8);
    ASSERT_TRUE(WriteSettingsArchive(Img() / "Korvan.ovmgrarch", profile, 1356107756));
    m_calls.Mark();  // (the test's own write)
    ReachRestorePageOf(kModel);
    StallAtTheFileWork([] { return true; }, [this] { PostClose(Close::kX); });
    EXPECT_TRUE(testsupport::RunRestoreLoad(Dlg()));
  }
  void ExpectTheBackupNotUsable(const WindowEnded& ended) {
    EXPECT_EQ(ended.status,
              WhileTheCloseWaits(JoinSentences(GetStrOperationFailed(4, kModel, 0), GetStrNoBackupFirmware(0), 0)));
    EXPECT_EQ(ended.said.find("failed"), std::string::npos) << ended.said;
  }
  // The update page's first look at a package chosen in the data folder:
  // the update gives up for the close, nothing sent.
  void CheckThePackage() {
    m_pHeadset = AddHeadsetAndReachItsPage(kModel);
    RunServerCheck();
    testsupport::WriteFile(Img() / "chosen.img", DfuFileFor(kModel, kModel));
    m_chooser.m_open = (Shared() / "chosen.img").string();
    Page().OnBnClickedBrowse();
    StallAtTheFileWork([] { return true; }, [this] { PostClose(Close::kX); });
    Dlg().OnBnClickedAction();
    RunUntilTheJobEnds();
  }
  void ExpectTheUpdateGivenUp(const WindowEnded& ended) {
    EXPECT_EQ(ended.status, WhileTheCloseWaits(GivenUpText()));
    ExpectNothingSent(ended);
  }
  // (A worker gives up at once: the close says no wait.)
  void ExpectTheWorkersUpdateGivenUp(const WindowEnded& ended) {
    EXPECT_EQ(ended.status, GivenUpText());
    ExpectNothingSent(ended);
  }
  std::string GivenUpText() { return UpdateFailureText(3, Dlg().m_nUsbStatus, GetStrCannotUpdate, {}, 0); }
  void ExpectNothingSent(const WindowEnded& ended) {
    EXPECT_EQ(ended.said.find("failed"), std::string::npos) << ended.said;
    EXPECT_TRUE(m_answers.m_boxes.empty()) << m_answers.m_boxes.front();
    if (m_pHeadset) {
      EXPECT_TRUE(m_pHeadset->ReceivedImage().empty());
    }
    if (m_transfer) {
      EXPECT_EQ(m_transfer->Requests(sim::SimTransferStep::kBegin), 0);
    }
  }
  // The settings archived before an engine update: given up, no box.
  void ArchiveBeforeTheEngine() {
    UpdateTheHeadsetStallingAt([this] { return Page().m_job.m_nStep == FWSTEP_CHECKING; },
                               [this] { PostClose(Close::kX); });
  }
  // The settings a worker archives before a HID update (a wait off the
  // window's thread): given up, nothing sent.
  void ArchiveBeforeAHidUpdate() {
    constexpr int kHidModel = 0x6010;
    AddDevice(kHidModel, {1, 2}, {2, 0});
    ShowUpdatePageAsRecognised(kHidModel);
    RunServerCheck();
    Browse(m_package);
    platform::FileWaits waits = Dlg().FileWaits();
    waits.SetOnRunForTests([this] {
      if (m_bStalled) return;
      m_bStalled = m_share.Stall();
      PostClose(Close::kX);
    });
    Dlg().OnBnClickedAction();
    RunUntilTheJobEnds();
    waits.SetOnRunForTests(nullptr);
  }
  // The program's update folder, found as its download begins: the file
  // cannot be written.
  void FindTheUpdateFolder() {
    m_server.SetBody("x64/Software", "OrvalisDeviceManagerForWindows:v1.5:OrvalisDeviceManager-1.5.tar.gz\n");
    Dlg().m_dlgDeviceSelection.m_bUpdateChecked = 0;
    Dlg().GoToWelcomePage();
    StallAtTheFileWork([] { return true; }, [this] { PostClose(Close::kX); });
    EXPECT_TRUE(testsupport::RunAppUpdateCheck(Dlg()));
  }
  void ExpectTheUpdateFileNotWritten(const WindowEnded& ended) {
    FileDownloadResult cannotWrite;
    cannotWrite.outcome = DownloadOutcome::kCannotWrite;
    EXPECT_EQ(ended.status, WhileTheCloseWaits(UpdateDownloadFailureText(cannotWrite, 0)));
    EXPECT_EQ(m_server.RequestCount("OrvalisDeviceManager-1.5.tar.gz"), 0);
  }

 protected:
  std::unique_ptr<CCloseOnSignals> m_closer;
  bool m_bStalled = false;
  const CServerWork* m_pDownload = nullptr;
  std::string m_target;  // the download's file name
  std::function<std::string(const FileDownloadResult&)> m_failed;  // what its page says of its failure
  std::shared_ptr<sim::SimBlueCoreDevice> m_pHeadset;
  fs::path m_cardImage;
};

// A download, into the data folder on the share, as its page starts it.
struct DownloadCase {
  const char* name;
  void (ClosesOnAShare::*start)();
};

const DownloadCase kDownloads[] = {
    {"Firmware", &ClosesOnAShare::DownloadTheFirmware},
    {"Backup", &ClosesOnAShare::DownloadTheBackup},
    {"ProgramsUpdate", &ClosesOnAShare::DownloadTheProgramsUpdate},
};

void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

class CloseDuringADownload : public ClosesOnAShare,
                             public ::testing::WithParamInterface<std::tuple<DownloadCase, Close>> {};

// A close while the download's thread is held in a call on its file (the
// share stopped answering): the window ends at once, without waiting for
// that thread, and says nothing of the download; once the share answers,
// the thread ends by itself and leaves nothing.
TEST_P(CloseDuringADownload, EndsTheWindowAtOnceLeavingItsThreadToTheShare) {
  const auto& [download, how] = GetParam();
  (this->*download.start)();
  if (HasFatalFailure()) return;
  const std::size_t nBoxes = m_answers.m_boxes.size();
  const std::string status = Status();
  EndWatch watch(Dlg(), m_share);
  PostClose(how);
  const WindowEnded ended = watch.Ended();
  EXPECT_TRUE(ended.bHidden) << "still open: " << Status();
  EXPECT_FALSE(ended.bLetGo) << "the window's thread waited for the download's, which the share held";
  EXPECT_LT(ended.nLongestMs, kHeldAtMostMs);
  EXPECT_EQ(ended.status, status) << "the close said something of the download";
  EXPECT_EQ(m_answers.m_boxes.size(), nBoxes) << "a box after the close";
  ExpectNothingOfTheDownloadOnceTheShareAnswers();
  ExpectNoWindowCalls();
}

INSTANTIATE_TEST_SUITE_P(Downloads, CloseDuringADownload,
                         ::testing::Combine(::testing::ValuesIn(kDownloads),
                                            ::testing::Values(Close::kX, Close::kSigterm)),
                         [](const ::testing::TestParamInfo<std::tuple<DownloadCase, Close>>& info) {
                           return std::string(std::get<0>(info.param).name) + NameOf(std::get<1>(info.param));
                         });

class BoundOfADownload : public ClosesOnAShare, public ::testing::WithParamInterface<DownloadCase> {};

// A download whose file does not answer fails within the bound of a call
// on its file, saying that the file cannot be written, the window
// answering meanwhile; its thread, left to the share, leaves nothing once
// the share answers.
TEST_P(BoundOfADownload, FailsWithinItsBoundSayingTheFileCannotBeWritten) {
  Dlg().SetFileWorkBoundForTests(kFileWaitForTests);
  (this->*GetParam().start)();
  if (HasFatalFailure()) return;
  ExpectTheDownloadToFailAtItsBound(*m_pDownload, kFileWaitForTests - kAnswerHeld);
}

INSTANTIATE_TEST_SUITE_P(Downloads, BoundOfADownload, ::testing::ValuesIn(kDownloads),
                         [](const ::testing::TestParamInfo<DownloadCase>& info) { return info.param.name; });

// The share stops answering once the download has written the first part
// of its body to its file: the write of the rest is held, and the download
// fails within the bound of that call as a file that cannot be written,
// the window answering meanwhile.
TEST_F(ClosesOnAShare, ADownloadWhoseWriteOfItsBodyIsHeldFailsAtItsBound) {
  Dlg().SetFileWorkBoundForTests(kFileWaitForTests);
  // The rest of the body comes once the share has stopped.
  const int64_t nFirst = int64_t(m_package.size() / 2);
  testsupport::ServerAnswer answer;
  answer.nBytesBeforePause = std::size_t(nFirst);
  answer.pause = 2s;
  ASSERT_NO_FATAL_FAILURE(BeginTheFirmwaresDownload(std::move(answer)));
  const CServerWork& work = Page().FileDownload();
  const auto written = [&work] { return work.Progress().nDone.load(); };
  ASSERT_TRUE(Pump([&] { return written() >= nFirst || !work.IsRunning(); }));
  ASSERT_TRUE(m_share.Stall());
  ASSERT_EQ(written(), nFirst) << "the rest came before the share stopped";
  ExpectTheDownloadToFailAtItsBound(work, kFileWaitForTests);
}

// The user's close while an operation runs (here one the test stands in
// for: the window held busy), and the operation's end as told.
class CloseOfAnOperation : public ClosesOnAShare {
 protected:
  void BeginTheOperationAndClose() {
    Dlg().m_bBusy = 1;
    PostClose(Close::kX);
    ASSERT_TRUE(Pump([this] { return Dlg().IsClosing(); }));
  }
  void EndTheOperationFailed() {
    Dlg().m_bBusy = 0;
    std::array<std::string, kUiLanguageCount> status;
    status.fill("The operation failed");
    Dlg().EndOperation(OperationOutcome::Failed(status));
  }
};

// A failure that came of a wait for the data folder the close cut short
// (the share stopped) is the close's own doing: the window the user closed
// goes, saying it on the standard error.
TEST_F(CloseOfAnOperation, AFailureThatCameOfAWaitTheCloseCutLetsTheWindowGo) {
  EndWatch watch(Dlg(), m_share);
  ASSERT_NO_FATAL_FAILURE(BeginTheOperationAndClose());
  ASSERT_TRUE(m_share.Stall());
  EXPECT_FALSE(Dlg().RunFileWork([file = Shared() / "held.txt"] { return platform::WriteFileAtomically(file, "held"); }));
  EndTheOperationFailed();
  const WindowEnded ended = watch.Ended();
  EXPECT_TRUE(ended.bHidden) << "the window the user closed stayed: " << Status();
  EXPECT_NE(ended.said.find("The Orvalis Device Manager closed as asked; the operation it waited for failed: "
                            "The operation failed\n"),
            std::string::npos)
      << ended.said;
}

// A wait the close cut short whose caller answers for the cut itself (as
// the removal of the records of keys to put back as the firmware moves,
// whose cut says nothing of the share) is no cause of a failure after it:
// the operation failing on its own keeps the window the user closed,
// showing the failure. The window's own wait, and one off its thread.
TEST_F(CloseOfAnOperation, AFailureAfterAWaitWhoseCallerTookItsCutIsTheOperationsOwn) {
  for (const bool bWindowsWait : {true, false}) {
    SCOPED_TRACE(bWindowsWait ? "the window's wait" : "a wait off the window's thread");
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(BeginTheOperationAndClose());
    ASSERT_TRUE(m_share.Stall());
    const std::function<void()> work = [file = Shared() / "held.txt"] { platform::WriteFileAtomically(file, "held"); };
    bool bCut = false;
    if (bWindowsWait) {
      EXPECT_FALSE(Dlg().RunFileWork(work, &bCut));
    } else {
      std::thread([&] { EXPECT_FALSE(platform::FileWaits(Dlg().FileWaits()).Run(work, &bCut)); }).join();
    }
    EXPECT_TRUE(bCut);
    ASSERT_TRUE(m_share.Normal());
    EndTheOperationFailed();
    QCoreApplication::processEvents();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Dlg().IsClosing()) << "the close went ahead: " << said;
    EXPECT_TRUE(Dlg().isVisible()) << "the close hid the failure: " << said;
    EXPECT_EQ(said.find("failed"), std::string::npos) << said;
  }
}

// A close given up (the operation it waited for failed on its own: the
// window stays to show it) cuts no wait any more: the next act's work on
// the slow share (each call 150 ms, longer than a close's cut) is waited
// for as before, and ends.
TEST_F(CloseOfAnOperation, AfterTheCloseWasGivenUpTheNextWaitIsWhole) {
  ASSERT_NO_FATAL_FAILURE(BeginTheOperationAndClose());
  EndTheOperationFailed();
  EXPECT_FALSE(Dlg().IsClosing());
  ASSERT_TRUE(Dlg().isVisible());
  ASSERT_TRUE(m_share.Slow(150));
  EXPECT_TRUE(Dlg().WriteDiagnosticLog(Shared() / "report.txt"));
  ASSERT_TRUE(m_share.Normal());
  EXPECT_TRUE(fs::exists(Img() / "report.txt"));
}

// The share stops answering as the firmware begins to move: the records of
// keys to put back are neither removed nor read (the identification after
// the update reads the unit's), each within the bound, the window answering
// meanwhile; the update ends saying that the firmware moved, and below it
// that the list of settings to put back is read again at the next
// identification.
TEST_F(ClosesOnAShare, AnUpdatesEndWhileTheShareIsStoppedEndsWithinItsBoundsSayingWhatWasDone) {
  Dlg().SetFileWorkBoundForTests(kFileWaitForTests);
  std::unique_ptr<WindowPulse> pulse;
  Clock::time_point stalledAt{};
  UpdateWithTheShareStoppingAsTheFirmwareMoves([&] {
    stalledAt = Clock::now();
    pulse = std::make_unique<WindowPulse>(&m_share);
  });
  ASSERT_TRUE(pulse) << "the share did not stall as the firmware moved: " << Status();
  const Clock::duration took = Clock::now() - stalledAt;
  pulse->Stop();
  EXPECT_FALSE(pulse->LetGo()) << "the window was held by the share, or a wait did not end";
  EXPECT_LT(pulse->LongestMs(), kHeldAtMostMs);
  EXPECT_GE(took, kFileWaitForTests) << "the waits ended before their bound";
  EXPECT_EQ(m_pHeadset->Manifests(), 1);
  EXPECT_EQ(Status(), CloseLineAboveNotes(GetStrOperationSucceeded(3, kModel, 0), 0) + "\n" +
                          GetStrRecordsNotReached(0));
  ExpectNoWindowCalls();
}

class CloseDuringAnUpdatesEnd : public ClosesOnAShare, public ::testing::WithParamInterface<Close> {};

// A close as the firmware begins to move, the share stopping then: the
// update goes on on the device, no wait for the share holds its end (the
// records of keys), and the window ends once the update has, its bound of
// 30 s never reached, saying that the firmware moved. Of the records the
// close cut the wait for, nothing is said: the share is not known not to
// have answered.
TEST_P(CloseDuringAnUpdatesEnd, EndsTheWindowOnceTheUpdateHasEndedSayingWhatWasDone) {
  const Close how = GetParam();
  std::unique_ptr<EndWatch> watch;
  UpdateWithTheShareStoppingAsTheFirmwareMoves([&] {
    watch = std::make_unique<EndWatch>(Dlg(), m_share);
    PostClose(how);
  });
  if (HasFatalFailure()) return;
  ASSERT_TRUE(watch) << "the share did not stall as the firmware moved: " << Status();
  const WindowEnded ended = watch->Ended();
  EXPECT_TRUE(ended.bHidden) << "still open: " << Status();
  EXPECT_FALSE(ended.bLetGo) << "the window was held by the share, or a wait did not end";
  EXPECT_LT(ended.nLongestMs, kHeldAtMostMs);
  EXPECT_EQ(m_pHeadset->Manifests(), 1);
  EXPECT_EQ(ended.status, WhileTheCloseWaits(CloseLineAboveNotes(GetStrOperationSucceeded(3, kModel, 0), 0)));
  EXPECT_EQ(ended.said.find("failed"), std::string::npos) << ended.said;
  ExpectNoWindowCalls();
}

INSTANTIATE_TEST_SUITE_P(UpdateEnds, CloseDuringAnUpdatesEnd, ::testing::Values(Close::kX, Close::kSigterm),
                         [](const ::testing::TestParamInfo<Close>& info) { return NameOf(info.param); });

// The camera's image copied to its card once its Bluetooth firmware has
// moved is a step of its update that no close cuts: it is waited for as
// long as it moves, each call within the bound.
class CloseDuringTheCardCopy : public ClosesOnAShare, public ::testing::WithParamInterface<Close> {
 protected:
  // The camera's update, the share doing what share says and the window
  // closed the way of the test as the copy begins; the window watched from
  // then on.
  std::unique_ptr<EndWatch> UpdateTheCameraClosingAtItsCopy(std::function<bool()> share) {
    std::unique_ptr<EndWatch> watch;
    UpdateTheCameraWithTheShareStoppingAsTheFirmwareMoves(
        [&] {
          watch = std::make_unique<EndWatch>(Dlg(), m_share);
          PostClose(GetParam());
        },
        std::move(share));
    return watch;
  }
};

// On a share far slower than the close's cut (each call 150 ms): the copy
// reaches the card and the update ends as it does without the close, the
// window kept until then; nothing is said of a data folder that did not
// answer, nor of a failure.
TEST_P(CloseDuringTheCardCopy, OnASlowShareEndsTheUpdateWithTheImageOnTheCard) {
  std::unique_ptr<EndWatch> watch = UpdateTheCameraClosingAtItsCopy([this] { return m_share.Slow(150); });
  if (HasFatalFailure()) return;
  ASSERT_TRUE(watch) << "the copy did not begin: " << Status();
  const WindowEnded ended = watch->Ended();
  EXPECT_TRUE(ended.bHidden) << "still open: " << Status();
  EXPECT_FALSE(ended.bLetGo) << "the window was held by the share, or a wait did not end";
  EXPECT_LT(ended.nLongestMs, kHeldAtMostMs);
  const std::string succeeded = GetStrOperationSucceeded(3, kCamera, 0);
  ASSERT_EQ(succeeded, "Firmware updated successfully");
  EXPECT_EQ(ended.status, WhileTheCloseWaits(CloseLineAboveNotes(succeeded, 0)));
  EXPECT_EQ(ended.said.find("failed"), std::string::npos) << ended.said;
  EXPECT_EQ(ended.said.find(GetStrRecordsNotReached(LANG_ENGLISH)), std::string::npos) << ended.said;
  m_share.Normal();
  EXPECT_EQ(testsupport::ReadFile(m_cardImage), testsupport::PatternBytes(3000, 5));
  EXPECT_FALSE(fs::exists(Img() / "__qeltra_firmware__.bin"));
  ExpectNoWindowCalls();
}

// On a share that stops answering: the copy fails at its bound, not at the
// close, and its failure is the update's own: the window the user closed
// stays to show it (the session's end closes, saying it on the standard
// error); never that the data folder did not answer, which no wait that
// long was told. The copy left alone once the share answers puts nothing
// on the card after its failure was told.
TEST_P(CloseDuringTheCardCopy, OnAStoppedShareFailsAtItsBound) {
  Dlg().SetFileWorkBoundForTests(kFileWaitForTests);
  Clock::time_point stalledAt{};
  std::unique_ptr<EndWatch> watch = UpdateTheCameraClosingAtItsCopy([&] {
    stalledAt = Clock::now();
    return m_share.Stall();
  });
  if (HasFatalFailure()) return;
  ASSERT_TRUE(watch) << "the copy did not begin: " << Status();
  const Clock::duration took = Clock::now() - stalledAt;
  const std::string failure = UpdateFailureText(3, kCamera, GetStrCameraUpdateFailed, "[9][11]", 0);
  if (GetParam() == Close::kX) {
    // The job has ended: the close was dropped, the window stays.
    EXPECT_FALSE(Dlg().IsClosing());
    EXPECT_TRUE(Dlg().isVisible());
    EXPECT_EQ(Status(), failure);
    watch.reset();
  } else {
    const WindowEnded ended = watch->Ended();
    EXPECT_TRUE(ended.bHidden) << "still open: " << Status();
    EXPECT_FALSE(ended.bLetGo) << "the window was held by the share, or a wait did not end";
    EXPECT_EQ(ended.status, failure);
    EXPECT_NE(ended.said.find("The Orvalis Device Manager closed at the session's end; the operation it waited for "
                              "failed: " +
                              UpdateFailureText(3, kCamera, GetStrCameraUpdateFailed, "[9][11]", LANG_ENGLISH) + "\n"),
              std::string::npos)
        << ended.said;
  }
  EXPECT_GE(took, kFileWaitForTests) << "the copy's wait ended before its bound";
  ASSERT_TRUE(m_share.Normal());
  EXPECT_TRUE(platform::LeftWork::WaitUntilNone(Clock::now() + testsupport::kLeftWorkFailSafe));
  EXPECT_FALSE(fs::exists(m_cardImage)) << "the copy given up reached the card";
  ExpectNoWindowCalls();
}

INSTANTIATE_TEST_SUITE_P(Closes, CloseDuringTheCardCopy, ::testing::Values(Close::kX, Close::kSigterm),
                         [](const ::testing::TestParamInfo<Close>& info) { return NameOf(info.param); });

// One of the pages' works on a file of the data folder, and what the
// window says once a close has ended it.
struct FileWorkCase {
  const char* name;
  void (ClosesOnAShare::*run)();
  void (ClosesOnAShare::*expect)(const WindowEnded& ended);
};

void PrintTo(const FileWorkCase& c, std::ostream* os) { *os << c.name; }

const FileWorkCase kFileWorks[] = {
    {"Report", &ClosesOnAShare::SaveTheReport, &ClosesOnAShare::ExpectTheReportNotKnown},
    {"RestoresArchive", &ClosesOnAShare::LoadTheRestoresArchive, &ClosesOnAShare::ExpectTheBackupNotUsable},
    {"PackageCheck", &ClosesOnAShare::CheckThePackage, &ClosesOnAShare::ExpectTheUpdateGivenUp},
    {"ArchiveBeforeTheEngine", &ClosesOnAShare::ArchiveBeforeTheEngine, &ClosesOnAShare::ExpectTheUpdateGivenUp},
    {"WorkersArchive", &ClosesOnAShare::ArchiveBeforeAHidUpdate, &ClosesOnAShare::ExpectTheWorkersUpdateGivenUp},
    {"UpdateFolder", &ClosesOnAShare::FindTheUpdateFolder, &ClosesOnAShare::ExpectTheUpdateFileNotWritten},
};

class CloseDuringAFileWork : public ClosesOnAShare, public ::testing::WithParamInterface<FileWorkCase> {};

// The X as a page's work on a file of the data folder begins, the share
// stopping then: the wait for the work ends at once, its bound of 30 s
// never reached, the window answering meanwhile, and the window ends
// (the user closes once); what the work could not do is said.
TEST_P(CloseDuringAFileWork, EndsTheWindowAtOnceSayingWhatWasNotDone) {
  EndWatch watch(Dlg(), m_share);
  (this->*GetParam().run)();
  if (HasFatalFailure()) return;
  const WindowEnded ended = watch.Ended();
  EXPECT_TRUE(m_bStalled) << "the share did not stall";
  EXPECT_TRUE(ended.bHidden) << "still open: " << Status();
  EXPECT_FALSE(ended.bLetGo) << "the window was held by the share, or a wait did not end";
  EXPECT_LT(ended.nLongestMs, kHeldAtMostMs);
  (this->*GetParam().expect)(ended);
  ExpectNoWindowCalls();
}

INSTANTIATE_TEST_SUITE_P(FileWorks, CloseDuringAFileWork, ::testing::ValuesIn(kFileWorks),
                         [](const ::testing::TestParamInfo<FileWorkCase>& info) { return info.param.name; });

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
