// The progress an update or a restore shows in the window, against the
// launcher's devices on USB full-speed links, per transfer path. The links'
// time passes at once, but the transfer stops at every whole second of it
// until the window's timers due in that second have run and the bar has been
// read: the samples are what a user sees once a second, counted in link
// time, not in the time the test takes. While the firmware goes out the bar
// rises at every sample; it never goes back and is never hidden, neither by
// the job nor behind an instruction box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/DialogMessageBox.h"
#include "app/UpdaterDlg.h"
#include "firmware/FirmwareTexts.h"
#include "launcher/LaunchOptions.h"
#include "launcher/SimWorld.h"
#include "support/DialogFixture.h"
#include "support/RecordingDesktop.h"
#include "support/TempDataFolder.h"
#include "support/UpdateTestDoubles.h"
#include "text/Format.h"
#include "text/Texts.h"

namespace {

using testsupport::Pump;

// Link time that passes at once, except that a transferring thread stops at
// every whole second of it (counted from Start) until the test lets it go
// on. The window's own exchanges, on the test's thread, are counted but
// never stop.
class SecondStops final : public sim::SimLinkClock {
 public:
  void Start() {
    std::lock_guard lock(m_mutex);
    m_bCounting = true;
    m_nMs = 0;
    m_nSeconds = 0;
  }
  // Nothing stops any more (the end of a test, passed or not).
  void Stop() {
    {
      std::lock_guard lock(m_mutex);
      m_bCounting = false;
      m_bStopped = false;
    }
    m_wake.notify_all();
  }
  void Pass(long long ms) override {
    std::unique_lock lock(m_mutex);
    if (!m_bCounting) return;
    m_nMs += ms;
    const bool bMayStop = std::this_thread::get_id() != m_testThread;
    while (m_bCounting && m_nMs >= (m_nSeconds + 1) * 1000) {
      ++m_nSeconds;
      if (!bMayStop) continue;
      m_bStopped = true;
      m_wake.wait(lock, [this] { return !m_bStopped; });
    }
  }
  bool Stopped() {
    std::lock_guard lock(m_mutex);
    return m_bStopped;
  }
  void GoOn() {
    {
      std::lock_guard lock(m_mutex);
      m_bStopped = false;
    }
    m_wake.notify_all();
  }

 private:
  const std::thread::id m_testThread = std::this_thread::get_id();
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_bCounting = false;
  bool m_bStopped = false;
  long long m_nMs = 0;
  long long m_nSeconds = 0;
};

// The worker's waits pass on the same clock as the links: a wait stops at
// every whole second as a transfer does.
class WaitsOnTheLinks final : public IUpdateClock {
 public:
  explicit WaitsOnTheLinks(std::shared_ptr<SecondStops> clock) : m_clock(std::move(clock)) {}
  void Sleep(int ms) override {
    m_clock->Pass(ms);
    std::this_thread::yield();
  }

 private:
  std::shared_ptr<SecondStops> m_clock;
};

// The user keeps the name and folder the save dialog of a download proposes.
class ProposedName final : public IFileChooser {
 public:
  std::optional<std::string> ChoosePackage(QWidget*, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseSaveFile(QWidget*, const std::string& folder, const std::string& name,
                                            const std::string&) override {
    return (std::filesystem::path(folder) / name).string();
  }
};

// What the window showed at one second of link time.
struct Sample {
  int nBar = -1;           // the bar's value
  int nShare = -1;         // the share of the transfer done (the job's count)
  bool bRestarting = false;  // the status line asks to keep the device connected
  bool bBarShown = false;
  bool bBoxShown = false;  // an instruction box is up
  bool bBoxOverBar = false;
};

struct PathCase {
  const char* name;
  std::vector<std::string> device;
  bool bRestore;      // the restore after the update is sampled, not the update
  bool bButtonBox;    // the device waits for its button: a box is up while the bar shows
  size_t nSamples;    // whole seconds while the firmware goes out and the device restarts
  size_t nWaits;      // of them, seconds the device restarts
  int nFrom, nTo;     // the transfer (and restart) phase on the bar
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class TransferProgressTest : public ::testing::TestWithParam<PathCase> {
 protected:
  ~TransferProgressTest() override {
    m_clock->Stop();  // a thread still stopped goes on, so that the window can join it
    m_dlg.reset();
  }

  void Start(std::vector<std::string> args) {
    for (const char* a : {"--server", "--usb-full-speed", "--language", "en"}) args.push_back(a);
    std::string error;
    const std::optional<launcher::LaunchOptions> options = launcher::ParseLaunchOptions(args, &error);
    ASSERT_TRUE(options) << error;
    m_world = launcher::SimWorld::Make(*options, &error, m_clock);
    ASSERT_NE(m_world, nullptr) << error;
    platform::Layers layers = m_world->Layers();
    layers.desktop = &m_desktop;
    m_layers.emplace(layers);
    ASSERT_TRUE(m_world->WriteSettingsFile());
    m_dlg = std::make_unique<CUpdaterDlg>();
    m_dlg->OnInitDialog();
    m_world->PrepareWindow(*m_dlg);
    m_dlg->m_dlgDeviceSelection.m_bUpdateChecked = 1;
    Page().SetManualTimers(true);
    Page().SetUpdateClock(&m_waits);
    m_dlg->m_dlgFirmwareRestore.SetManualTimers(true);
    Page().SetFileChooser(&m_chooser);
    m_dlg->show();
    m_dlg->OnTimer(1);
    // NEXT twice: identified, on the update page before its server check.
    m_dlg->m_btnNext->click();
    m_dlg->m_btnNext->click();
    ASSERT_EQ(m_dlg->m_nPage, 3) << "not identified";
  }

  CDialogFirmwareUpdate& Page() { return m_dlg->m_dlgFirmwareUpdate; }

  // A click, and the page's server list read as its timer would.
  void Click(QPushButton* button) {
    button->click();
    Settle();
  }
  void Settle() { ASSERT_TRUE(testsupport::RunPageLoads(*m_dlg)); }

  // The server's offer taken: its download, then the update it starts.
  void TakeOffer() {
    m_answers.m_bTakeOffer = true;
    ASSERT_TRUE(testsupport::RunFirmwareServerCheck(*m_dlg));
    ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD); }));
    Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD);
    ASSERT_TRUE(Pump([&] { return !Page().IsDownloading(); }));
    ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); }));
    EXPECT_TRUE(m_dlg->m_progress->isVisible()) << "the bar shows from the start of the update";
  }

  // RESTORE on the restore page: the backup's download, then its transfer.
  void Restore() {
    Click(m_dlg->m_btnRestore);
    ASSERT_EQ(m_dlg->m_nPage, 4);
    m_dlg->m_btnAction->click();
    EXPECT_TRUE(m_dlg->m_progress->isVisible()) << "the backup's download shows its bar";
    ASSERT_TRUE(Pump([&] { return !m_dlg->m_dlgFirmwareRestore.IsDownloading(); }));
    ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); }));
    EXPECT_TRUE(m_dlg->m_progress->isVisible()) << "the bar shows from the start of the restore";
  }

  Sample Read() {
    Sample s;
    const QProgressBar* bar = m_dlg->m_progress;
    s.nBar = bar->value();
    s.nShare = Page().ActiveJob().m_nTransferShare;
    s.bRestarting = m_dlg->m_staticStatus->text().toStdString() ==
                    JoinAfterSentence(GetStrOperationRunning(m_dlg->m_nPage, 0, LANG_ENGLISH),
                                      GetStrDeviceRestarting(LANG_ENGLISH), LANG_ENGLISH);
    s.bBarShown = bar->isVisible();
    const QRect barRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<CDialogMessageBox*>(w) == nullptr || !w->isVisible()) continue;
      s.bBoxShown = true;
      s.bBoxOverBar = s.bBoxOverBar || w->frameGeometry().intersects(barRect);
    }
    return s;
  }

  // The job to its end, as time would run the page's timers: at each second
  // of link time the progress refresh, the bar read, and the monitor;
  // whenever the devices have nothing to do, the device wait and the monitor
  // (testsupport::RunUntilTheJobEnds).
  std::vector<Sample> RunSampled() {
    std::vector<Sample> samples;
    const sim::SimDfuEngine& engine = m_world->Bus().Dfu();
    const auto settled = [&] {
      return !Page().IsWorkerRunning() && engine.IsIdle() && Page().m_dfu.m_listCallbacks.Size() == 0;
    };
    for (int i = 0; i < 4000 && Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); ++i) {
      Pump([&] { return m_clock->Stopped() || settled(); });
      if (m_clock->Stopped()) {
        // The bar is read just before the monitor's tick of this second: what
        // it shows then has come from the page's refresh between ticks.
        QCoreApplication::processEvents();  // the engine's reports so far
        if (Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_PROGRESS)) {
          Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_PROGRESS);
        }
        samples.push_back(Read());
        Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
        m_clock->GoOn();
        continue;
      }
      if (Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) {
        Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE);
      }
      if (i % 2 == 1 && Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR)) {
        Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
      }
    }
    EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR)) << "the job did not end";
    EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_PROGRESS)) << "the refresh outlived its job";
    return samples;
  }

  std::shared_ptr<SecondStops> m_clock = std::make_shared<SecondStops>();
  testsupport::TempDataFolder m_data;
  std::unique_ptr<launcher::SimWorld> m_world;
  testsupport::RecordingDesktop m_desktop;
  std::optional<platform::ScopedLayers> m_layers;
  WaitsOnTheLinks m_waits{m_clock};
  testsupport::BoxAnswerer m_answers;
  ProposedName m_chooser;
  std::unique_ptr<CUpdaterDlg> m_dlg;
};

TEST_P(TransferProgressTest, BarRisesEverySecondOfTheTransferAndStaysInSight) {
  const PathCase& c = GetParam();
  Start(c.device);
  if (HasFatalFailure()) return;
  if (c.bRestore) {
    TakeOffer();  // the update first, unsampled: the device then runs the firmware the backup replaces
    ASSERT_TRUE(testsupport::RunUntilTheJobEnds(*m_dlg, &m_world->Bus().Dfu()));
    Settle();
    m_clock->Start();
    Restore();
  } else {
    m_clock->Start();
    TakeOffer();
  }
  if (HasFatalFailure()) return;
  const std::vector<Sample> samples = RunSampled();

  std::vector<int> transfer;  // the bar at each second while the firmware went out and the device restarted
  size_t nWaits = 0;
  int nBefore = 0;
  bool bBox = false;
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    EXPECT_TRUE(s.bBarShown) << "second " << i + 1;
    EXPECT_FALSE(s.bBoxOverBar) << "second " << i + 1;
    EXPECT_GE(s.nBar, nBefore) << "second " << i + 1 << ": the bar went back";
    nBefore = s.nBar;
    bBox = bBox || s.bBoxShown;
    if (s.nShare < 0) continue;
    transfer.push_back(s.nBar);
    if (s.bRestarting) ++nWaits;
  }
  EXPECT_EQ(bBox, c.bButtonBox);
  ASSERT_EQ(transfer.size(), c.nSamples);
  EXPECT_EQ(nWaits, c.nWaits);
  EXPECT_GE(transfer.front(), c.nFrom);
  EXPECT_LE(transfer.back(), c.nTo);
  for (size_t i = 1; i < transfer.size(); ++i) {
    EXPECT_GT(transfer[i], transfer[i - 1]) << "second " << i + 1 << " of the transfer";
  }
  EXPECT_EQ(m_dlg->m_progress->value(), 100);
  const std::string status = m_dlg->m_staticStatus->text().toStdString();
  EXPECT_EQ(status, c.bRestore ? "Firmware restored successfully" : "Firmware updated successfully");
}

// Link seconds while the firmware goes out, at one 64-byte packet a frame:
// - standard reports: 1019 bytes each in a 1023-byte report and its 67-byte
//   acknowledgement, 18 frames: 1 MiB in 1030 reports, 18.5 s;
// - control reports: 58 bytes in a request, a 1 ms poll and a reply, 3
//   frames: 128 KiB in 2260 requests, 6.8 s;
// - DFU blocks: 1024 bytes and the status request and answer, 18 frames:
//   1 MiB in 1025 blocks, 18.5 s, after the 3 s the device waits for its
//   button.
// Then the seconds the workers wait for the device's restart, on the same
// clock: 65 after the plain HID parts, 6 after a single image (whose
// interface is opened 2 s before it) or a control-report part; the status
// line asks to keep the device connected from the monitor's next tick on.
// The bar's phase is the row's transfer phase for the engine (15 to 90);
// for the workers, which count their waits as well, the transfer and the
// restart phase together (5 to 98).
const PathCase kPaths[] = {
    {"HidParts", {"--device", "0x6010", "--version", "2.3"}, false, false, 83, 64, 5, 98},
    {"SingleImage", {"--device", "0x3340", "--version", "1.2"}, false, false, 26, 5, 5, 98},
    {"ControlReports", {"--device", "0x6811", "--version", "1.2"}, false, false, 12, 5, 5, 98},
    {"EngineThroughTheChip", {"--device", "0x4D15", "--version", "4.2"}, false, true, 18, 0, 15, 90},
    {"SingleImageRestore", {"--device", "0x3340", "--version", "1.2"}, true, false, 26, 5, 5, 98},
    {"EngineRestore", {"--device", "0x4D15", "--version", "4.2"}, true, true, 18, 0, 15, 90},
};

INSTANTIATE_TEST_SUITE_P(Paths, TransferProgressTest, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

}  // namespace
