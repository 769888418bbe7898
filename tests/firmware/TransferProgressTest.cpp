// The progress an update or a restore shows in the window, against the
// launcher's devices on USB full-speed links, per transfer path. The links'
// time passes at once, but the transfer stops at every whole second of it
// until the window's timers due in that second have run and the bar has been
// read: the samples are what a user sees once a second, counted in link
// time, not in the time the test takes. The window's own waits (the
// dispatcher's pauses) are read at every second of theirs as well. From the
// first second of the job to its end the bar rises at every sample, as
// painted as its label says; it never goes back and is never hidden,
// neither by the job nor behind an instruction box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/DialogMessageBox.h"
#include "app/UpdaterDlg.h"
#include "firmware/FirmwareTexts.h"
#include "support/LauncherWindow.h"
#include "support/ProgramStart.h"
#include "support/StatusLine.h"
#include "text/Format.h"
#include "text/Texts.h"

namespace {

using testsupport::Pump;

// Link time that passes at once, except that a transferring thread stops at
// every whole second of it (counted from Start) until the test lets it go
// on. The window's own exchanges and waits, on the test's thread, are
// counted but never stop: each of their whole seconds is handed to
// onTestThreadSecond instead.
// On a real link a report of the engine's is handed to the window long
// before the next block has gone out (a block takes its 18 ms), and the
// window keeps only the report it has not yet taken, dropping those that
// come while one waits. Here the second's blocks would go out in a moment
// of the test's time, before a loaded machine lets the window take one, and
// the bar would then show the second's first report at its end. So a
// transferring thread's time passes only once the window has taken what was
// reported (windowCaughtUp, with a bound far above the window's pace).
class SecondStops final : public sim::SimLinkClock {
 public:
  void Start(std::function<bool()> windowCaughtUp) {
    std::lock_guard lock(m_mutex);
    m_bCounting = true;
    m_nMs = 0;
    m_nSeconds = 0;
    m_windowCaughtUp = std::move(windowCaughtUp);
  }
  // Nothing stops any more (the end of a test, passed or not).
  void Stop() {
    {
      std::lock_guard lock(m_mutex);
      m_bCounting = false;
      m_bStopped = false;
      m_windowCaughtUp = nullptr;
    }
    m_wake.notify_all();
  }
  void Pass(long long ms) override {
    const bool bMayStop = std::this_thread::get_id() != m_testThread;
    int nTestThreadSeconds = 0;
    {
      std::unique_lock lock(m_mutex);
      if (!m_bCounting) return;
      if (bMayStop && m_windowCaughtUp) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_bCounting && !m_windowCaughtUp() && std::chrono::steady_clock::now() < end) {
          m_wake.wait_for(lock, std::chrono::microseconds(200));
        }
        if (!m_bCounting) return;
      }
      m_nMs += ms;
      while (m_bCounting && m_nMs >= (m_nSeconds + 1) * 1000) {
        ++m_nSeconds;
        if (!bMayStop) {
          ++nTestThreadSeconds;
          continue;
        }
        m_bStopped = true;
        m_wake.wait(lock, [this] { return !m_bStopped; });
      }
    }
    for (int i = 0; i < nTestThreadSeconds && onTestThreadSecond; ++i) onTestThreadSecond();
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

  std::function<void()> onTestThreadSecond;

 private:
  const std::thread::id m_testThread = std::this_thread::get_id();
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::function<bool()> m_windowCaughtUp;  // called with m_mutex held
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

// The share of the bar its painting fills, in percent: the columns of its
// middle row painted in the highlight colour, read from what the window
// has painted (not painted afresh for the reading).
int PaintedPercent(QProgressBar* bar) {
  QWidget* window = bar->window();
  const QPoint at = bar->mapTo(window, QPoint(0, 0));
  const QImage image =
      window->screen()->grabWindow(window->winId(), at.x(), at.y(), bar->width(), bar->height()).toImage();
  const QColor fill = bar->palette().color(QPalette::Highlight);
  const auto filled = [&](int x) {
    const QColor c = image.pixelColor(x, image.height() / 2);
    return std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) < 90;
  };
  int nFirst = -1, nLast = -1;
  for (int x = 0; x < image.width(); ++x) {
    if (!filled(x)) continue;
    if (nFirst < 0) nFirst = x;
    nLast = x;
  }
  const int nGroove = image.width() - 2;  // inside the frame
  return nFirst < 0 ? 0 : (nLast - nFirst + 1) * 100 / nGroove;
}

// The painted share once the window has painted the bar's value: the
// repaint a new value asks for is the window's next event, later than the
// value on a busy machine. Read until it agrees, at most for a bound far
// above a repaint's time; after one such bound has passed in vain, no more
// waits (the test has failed).
int PaintedPercentOnceShown(QProgressBar* bar, bool* pGaveUp) {
  const int nValue = bar->value() / kProgressBarSteps;
  int nPainted = -1;
  const auto agrees = [&] {
    QCoreApplication::processEvents();  // the repaints asked for
    nPainted = PaintedPercent(bar);
    return std::abs(nPainted - nValue) <= 1;
  };
  if (*pGaveUp) {
    agrees();
    return nPainted;
  }
  *pGaveUp = !testsupport::WaitFor(agrees, std::chrono::seconds(10));
  return nPainted;
}

// What the window showed at one second.
struct Sample {
  int nBar = -1;           // the bar's value, in percent
  int nBarSteps = -1;      // and in its steps
  int nLabel = -1;         // its label
  int nPainted = -1;       // the share of the bar painted, in percent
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
  size_t nSamples;    // whole seconds from the job's start to the device's return
  size_t nTransfer;   // of them, seconds while the firmware goes out and the device restarts
  size_t nWaits;      // of them, seconds the device restarts
  int nFrom, nTo;     // the transfer (and restart) phase on the bar
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class TransferProgressTest : public ::testing::TestWithParam<PathCase> {
 protected:
  ~TransferProgressTest() override {
    m_clock->Stop();  // a thread still stopped goes on, so that the window can join it
    m_clock->onTestThreadSecond = nullptr;
  }

  void Start(std::vector<std::string> args) {
    for (const char* a : {"--server", "--usb-full-speed"}) args.push_back(a);
    m_window.Open(args, m_clock, &m_waits);
    if (::testing::Test::HasFatalFailure()) return;
    // The window's own waits are read at each of their seconds.
    m_clock->onTestThreadSecond = [this] { m_samples.push_back(Read()); };
  }

  CUpdaterDlg& Dlg() { return m_window.Dlg(); }
  CDialogFirmwareUpdate& Page() { return m_window.Page(); }

  // RESTORE on the restore page: the backup's download, then its transfer.
  void Restore() {
    m_window.Click(Dlg().m_btnRestore);
    ASSERT_EQ(Dlg().m_nPage, 4);
    Dlg().m_btnAction->click();
    EXPECT_TRUE(Dlg().m_progress->isVisible()) << "the backup's download shows its bar";
    ASSERT_TRUE(Pump([&] { return !Dlg().m_dlgFirmwareRestore.IsDownloading(); }));
    ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); }));
    EXPECT_TRUE(Dlg().m_progress->isVisible()) << "the bar shows from the start of the restore";
  }

  Sample Read() {
    Sample s;
    QProgressBar* bar = Dlg().m_progress;
    s.nBar = bar->value() / kProgressBarSteps;
    s.nBarSteps = bar->value();
    s.nLabel = Dlg().m_staticPercent->text().toInt();
    s.nPainted = PaintedPercentOnceShown(bar, &m_bPaintWaitGaveUp);
    s.nShare = Page().ActiveJob().m_nTransferShare;
    s.bRestarting = testsupport::ShownStatus(Dlg()) ==
                    JoinAfterSentence(GetStrOperationRunning(Dlg().m_nPage, 0, LANG_ENGLISH),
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
  // of link time the device wait's two looks (while it runs), the progress
  // refresh, the bar read, and the monitor;
  // whenever the devices have nothing to do, the device wait and the monitor
  // (testsupport::RunUntilTheJobEnds).
  void RunSampled() {
    const sim::SimDfuEngine& engine = m_window.World().Bus().Dfu();
    const auto settled = [&] {
      return !Page().IsWorkerRunning() && engine.IsIdle() && Page().m_dfu.m_listCallbacks.Size() == 0;
    };
    for (int i = 0; i < 4000 && Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); ++i) {
      Pump([&] { return m_clock->Stopped() || settled(); });
      if (m_clock->Stopped()) {
        // The bar is read just before the monitor's tick of this second: what
        // it shows then has come from the page's refresh between ticks.
        QCoreApplication::processEvents();  // the engine's reports so far
        // The device wait looks twice a second, and moves the bar once it runs.
        for (int k = 0; k < 2 && Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE); ++k) {
          ASSERT_TRUE(testsupport::LookForTheDevice(Page()));
        }
        if (Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_PROGRESS)) {
          Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_PROGRESS);
        }
        m_samples.push_back(Read());
        Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
        m_clock->GoOn();
        continue;
      }
      if (Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) {
        ASSERT_TRUE(testsupport::LookForTheDevice(Page()));
      }
      if (i % 2 == 1 && Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR)) {
        Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
      }
    }
    EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR)) << "the job did not end";
    EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_PROGRESS)) << "the refresh outlived its job";
  }

  // The clock counts from now; a transferring thread's time passes once the
  // window has taken every report of the engine's.
  void StartTheClock() {
    const CDfuCallbackQueue* reports = &Page().m_dfu.m_listCallbacks;
    m_clock->Start([reports] { return reports->Size() == 0; });
  }

  std::shared_ptr<SecondStops> m_clock = std::make_shared<SecondStops>();
  WaitsOnTheLinks m_waits{m_clock};
  std::vector<Sample> m_samples;
  bool m_bPaintWaitGaveUp = false;
  testsupport::LauncherWindow m_window;
};

TEST_P(TransferProgressTest, BarRisesEverySecondOfTheJobAndStaysInSight) {
  const PathCase& c = GetParam();
  Start(c.device);
  if (HasFatalFailure()) return;
  if (c.bRestore) {
    m_window.TakeOffer();  // the update first, unsampled: the device then runs the firmware the backup replaces
    ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_window.World().Bus().Dfu()));
    m_window.Settle();
    StartTheClock();
    Restore();
  } else {
    StartTheClock();
    m_window.TakeOffer();
  }
  if (HasFatalFailure()) return;
  RunSampled();

  std::vector<int> transfer;  // the bar at each second while the firmware went out and the device restarted
  size_t nWaits = 0;
  int nBefore = -1;
  bool bBox = false;
  for (size_t i = 0; i < m_samples.size(); ++i) {
    const Sample& s = m_samples[i];
    SCOPED_TRACE("second " + std::to_string(i + 1));
    EXPECT_TRUE(s.bBarShown);
    EXPECT_FALSE(s.bBoxOverBar);
    EXPECT_GT(s.nBarSteps, nBefore) << "the bar did not move";
    EXPECT_EQ(s.nLabel, s.nBar);
    EXPECT_NEAR(s.nPainted, s.nBar, 1) << "the bar is not painted as its label says";
    nBefore = s.nBarSteps;
    bBox = bBox || s.bBoxShown;
    if (s.nShare < 0) continue;
    transfer.push_back(s.nBar);
    if (s.bRestarting) ++nWaits;
  }
  EXPECT_EQ(bBox, c.bButtonBox);
  EXPECT_EQ(m_samples.size(), c.nSamples);
  ASSERT_EQ(transfer.size(), c.nTransfer);
  EXPECT_EQ(nWaits, c.nWaits);
  EXPECT_GE(transfer.front(), c.nFrom);
  EXPECT_LE(transfer.back(), c.nTo);
  EXPECT_EQ(Dlg().m_progress->value(), 100 * kProgressBarSteps);
  const std::string status = m_window.Status();
  EXPECT_EQ(status, c.bRestore ? "Firmware restored successfully" : "Firmware updated successfully");
  if (HasFailure()) {
    // What the window showed, second by second, for the log.
    for (size_t i = 0; i < m_samples.size(); ++i) {
      const Sample& s = m_samples[i];
      std::cerr << "second " << i + 1 << ": bar " << s.nBarSteps << " label " << s.nLabel << " painted " << s.nPainted
                << " share " << s.nShare << (s.bRestarting ? " restarting" : "") << (s.bBarShown ? "" : " hidden")
                << (s.bBoxShown ? " box" : "") << (s.bBoxOverBar ? " over-bar" : "") << "\n";
    }
  }
}

// Link seconds while the firmware goes out, at one 64-byte packet a frame:
// - standard reports: 1019 bytes each in a 1023-byte report and its 67-byte
//   acknowledgement, 18 frames: 1 MiB in 1030 reports, 18.5 s;
// - control reports: 58 bytes in a request, a 1 ms poll and a reply, 3
//   frames: 128 KiB in 2260 requests, 6.8 s;
// - DFU blocks: 1024 bytes and the status request and answer, 18 frames:
//   1 MiB in 1025 blocks, 18.5 s.
// Then the seconds the device restarts, on the same clock: the workers wait
// 65 after the plain HID parts, 6 after a single image (whose interface is
// opened 2 s before it) or a control-report part; the chip applies its
// image in 3 s and is away 2 s more. The status line asks to keep the
// device connected from the monitor's next tick on.
// Before the firmware moves: the dispatcher's 3 s pause of the plain HID
// parts (read at its start and after each of its first two seconds), the
// control-report worker's pause before it opens its interface, and the
// engine's 3 s pause before it starts and the 3 s the chip waits for its
// button.
// The bar's phase is the transfer and the restart phase together, from the
// row's transfer start: 15 for the engine, 5 for the workers.
const PathCase kPaths[] = {
    {"HidParts", {"--device", "0x6010", "--version", "2.3"}, false, false, 86, 83, 64, 5, 98},
    {"SingleImage", {"--device", "0x3340", "--version", "1.2"}, false, false, 26, 26, 5, 5, 98},
    {"ControlReports", {"--device", "0x6811", "--version", "1.2"}, false, false, 13, 12, 5, 5, 98},
    {"EngineThroughTheChip", {"--device", "0x4D15", "--version", "4.2"}, false, true, 29, 23, 4, 15, 98},
    {"SingleImageRestore", {"--device", "0x3340", "--version", "1.2"}, true, false, 26, 26, 5, 5, 98},
    {"EngineRestore", {"--device", "0x4D15", "--version", "4.2"}, true, true, 29, 23, 4, 15, 98},
};

INSTANTIATE_TEST_SUITE_P(Paths, TransferProgressTest, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

}  // namespace
