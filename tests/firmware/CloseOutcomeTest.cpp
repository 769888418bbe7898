// A close during a firmware update or a restore, in the real main window
// with the page's own timers running (the monitor, the progress refresh,
// the device wait, the restore page's load) and the close's own tries: no
// tick is driven by the test. Where the close lands is set by holding the
// device's side of the job and letting it go at a chosen turn of those
// timers: before the firmware moves, while it moves, just after the device
// has ended its part and before the monitor has seen it, just after a tick
// of the monitor (the close's next try comes first) or just before one (the
// tick comes first).
//
// An update or a restore that fails after the close came is never hidden,
// nor is a restore whose firmware went in and whose archived settings the
// unit then refused: the user's close (the window's X, Alt+F4) is dropped,
// the window showing the failure as it would without the close, in the
// failure's colour also once the restore page has loaded again - a chip
// that comes back without its USB identity, and gets it from the
// identification, included; the session's end (SIGTERM) closes the window
// and says on the standard error what failed, opening with it. One that succeeds lets the window go; one whose firmware has
// not begun to move gives up for the close, the window going at once
// without a word.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/CloseOnSignals.h"
#include "app/ShellTexts.h"
#include "firmware/UpdatePageTexts.h"
#include "platform/DfuEngine.h"
#include "support/ProgramStart.h"
#include "support/UpdateWindowTest.h"
#include "support/StatusLine.h"
#include "support/WindowEnd.h"
#include "support/sim/SimBlueCore.h"
#include "text/Language.h"
#include "text/Texts.h"
#include "transport/PsSettings.h"

namespace {

using testsupport::Pump;
using sim::SimTransferStep;

using testsupport::kCloseWaitsLine;
// A fail-safe far above what any of these closes takes.
constexpr int kFailSafeMs = 20000;

// kEngineRestore: a restore on the chip engine's route, whose headset has a
// final box the user answers before it is identified again and its
// archived settings are written back.
enum class Route { kHid, kEngine, kRestore, kEngineRestore };
enum class Moment {
  kBeforeTheFirmware,  // in the dispatcher's first pause
  kWhileItMoves,       // asked while the firmware moves; the device let go at the close's next try
  kJustAfterItsEnd,    // asked once the device has ended its part, before the monitor has seen it
  kTryBeforeTheTick,   // asked while it moves; the device's end just after a tick: the close's try comes next
  kTickBeforeTheTry,   // asked while it moves; the device's end just before a tick: the tick comes next
};
enum class Close { kTheX, kAltF4, kSessionEnd };
enum class Ending {
  kSucceeds,
  kFails,                    // the device fails its part of the job
  kSettingsNotWrittenBack,   // a restore whose unit refuses the archived settings written back
  kActivatedNotWrittenBack,  // ... back without its USB identity (product id 0x0001), which it takes
};

struct Case {
  Route route;
  Moment moment;
  Close close;
  Ending ending;
};

void PrintTo(const Case& c, std::ostream* os) {
  static const char* const routes[] = {"Hid", "Engine", "Restore", "EngineRestore"};
  static const char* const moments[] = {"BeforeTheFirmware", "WhileItMoves", "JustAfterItsEnd", "TryBeforeTheTick",
                                        "TickBeforeTheTry"};
  static const char* const closes[] = {"TheX", "AltF4", "SessionEnd"};
  static const char* const endings[] = {"Succeeds", "Fails", "SettingsNotWrittenBack", "ActivatedNotWrittenBack"};
  *os << routes[int(c.route)] << moments[int(c.moment)] << closes[int(c.close)] << endings[int(c.ending)];
}

std::string Name(const ::testing::TestParamInfo<Case>& info) {
  std::ostringstream os;
  PrintTo(info.param, &os);
  return os.str();
}

// Every case: each route, each moment and each close with a failure; the
// moments the device's end can meet with a success too (one before the
// firmware moves gives up whatever the device would have done), and the
// restore whose settings are not all written back.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (Route route : {Route::kHid, Route::kEngine, Route::kRestore}) {
    for (Close close : {Close::kTheX, Close::kAltF4, Close::kSessionEnd}) {
      cases.push_back({route, Moment::kBeforeTheFirmware, close, Ending::kFails});
      for (Moment moment : {Moment::kWhileItMoves, Moment::kJustAfterItsEnd, Moment::kTryBeforeTheTick,
                            Moment::kTickBeforeTheTry}) {
        cases.push_back({route, moment, close, Ending::kFails});
      }
      cases.push_back({route, Moment::kWhileItMoves, close, Ending::kSucceeds});
      if (route == Route::kRestore) {
        for (Moment moment : {Moment::kWhileItMoves, Moment::kJustAfterItsEnd}) {
          cases.push_back({route, moment, close, Ending::kSettingsNotWrittenBack});
        }
      }
    }
  }
  // The close held by the restore's final box (the user's; at the session's
  // end the box is put aside), the settings written back failing after it.
  for (Close close : {Close::kTheX, Close::kAltF4, Close::kSessionEnd}) {
    for (Ending ending :
         {Ending::kSucceeds, Ending::kFails, Ending::kSettingsNotWrittenBack, Ending::kActivatedNotWrittenBack}) {
      cases.push_back({Route::kEngineRestore, Moment::kWhileItMoves, close, ending});
    }
  }
  return cases;
}

class CloseWithTheWindowsTimers : public testsupport::UpdatePageWindowTest,
                                  public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    PreparePage();
    Dlg().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg()));
    m_closer = std::make_unique<CCloseOnSignals>(Dlg());
    // The user answers the boxes that come; at the session's end nobody
    // does (the close puts them aside).
    m_answers.m_bAnswer = GetParam().close != Close::kSessionEnd;
    QObject::connect(&Dlg(), &CUpdaterDlg::OperationEnded, &m_watch,
                     [this](const OperationOutcome& o) { m_told.push_back(o.kind); });
  }

  // The job told how all of it ended, once (the identification after it
  // included): as kind.
  void ExpectToldOnce(OperationOutcome::Kind kind) {
    EXPECT_EQ(m_told, std::vector<OperationOutcome::Kind>{kind}) << "told otherwise than once, as " << int(kind);
  }
  // A device still held goes on, so that the window's teardown can join
  // what runs.
  void TearDown() override { m_bGoOn = true; }

  // The device of the route, on its page with the job's package chosen
  // (or the backup ready to restore), ending as told. Its part is held
  // where the firmware moves (m_bHeld) until m_bGoOn.
  void Arrange(Route route, Ending ending) {
    const bool bFails = ending == Ending::kFails;
    const auto hold = [this] {
      m_bHeld = true;
      while (!m_bGoOn) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    if (route == Route::kEngine) {
      m_headset = m_bus.AddBlueCoreDevice(0x4D10);
      m_headset->SetNewVersion(43, 0, 0, 0);
      if (bFails) m_headset->FailActivity(platform::kDfuActivityDownload, 8, 2);
      m_headset->OnDownloadBlock(1, hold);
      ReachUpdatePageWith(0x4D10, testsupport::DfuFileFor(0x4D10));
    } else if (route == Route::kEngineRestore) {
      m_headset = m_bus.AddBlueCoreDevice(0x4D10);
      m_headset->SetVersion(43, 0, 0, 0);
      m_headset->SetNewVersion(42, 0, 0, 0);
      if (bFails) m_headset->FailActivity(platform::kDfuActivityDownload, 8, 2);
      // Once the firmware moves, the store refuses what is written to it
      // (the settings only, where it comes back without its USB identity,
      // which the identification writes).
      m_headset->OnDownloadBlock(1, [this, hold, ending] {
        if (ending == Ending::kSettingsNotWrittenBack) m_headset->FailAllSets(true);
        if (ending == Ending::kActivatedNotWrittenBack) {
          m_headset->FailSet(kPsKeyFeatureWord);
          m_headset->FailSet(kPsKeyIntercomVox);
        }
        hold();
      });
      if (ending == Ending::kActivatedNotWrittenBack) {
        // Back, it shows no USB identity of its own by the identification
        // after the restore.
        Dlg().SetExchangeObserver([this] {
          if (Dlg().m_nPage == 2 && Dlg().m_dlgDeviceRecognition.m_nAutoRun == 4) m_headset->SetProductId(0x0001);
        });
      }
      WriteArchive(testsupport::ArchivedSettings(0x4D10, 4, 2));
      m_server.SetBody("Revisions", "Korvan:v4.2:k42.dfu\n");
      m_server.SetBody("k42.dfu", testsupport::DfuFileFor(0x4D10));
      FirmwareRestore().SetManualTimers(true);
      ReachRestorePageThroughTheDevice(0x4D10);
      RunRestoreLoad();
      if (GetParam().close != Close::kSessionEnd) {
        // The user answers the final box, and a try of the close comes in
        // the same turn of the window's loop, before the box's own loop has
        // returned to the restore that goes on after it.
        m_answers.m_bAnswer = false;
        m_answers.m_onBox = [this](QWidget* w) {
          if (auto* box = qobject_cast<CDialogMessageBox*>(w)) box->OnOK();
          m_closer->TryClose();
        };
      }
    } else if (route == Route::kHid) {
      AddDevice(0x6010, {1, 2}, {2, 0});
      ReachUpdatePageWith(0x6010, m_package);
    } else {
      AddDevice(0x6010, {2, 0}, {1, 2});
      WriteArchive(testsupport::ArchivedSettings(0x6010, 1, 2));
      m_server.SetBody("Revisions", "Quessa:v1.2:q12.img\n");
      m_server.SetBody("q12.img", m_package);
      FirmwareRestore().SetManualTimers(true);
      ReachRestorePageThroughTheDevice(0x6010);
      RunRestoreLoad();
      m_pChip->m_bWriteBackRefused = ending == Ending::kSettingsNotWrittenBack;
    }
    if (route == Route::kHid || route == Route::kRestore) {
      m_transfer->OnFirst(SimTransferStep::kEnd, hold);
      if (bFails) m_transfer->FailAt(SimTransferStep::kEnd, 0, sim::SimTransferFault::kWrongAck);
    }
    // From here on the pages run their own timers, and what the job tells
    // is counted.
    Page().SetManualTimers(false);
    FirmwareRestore().SetManualTimers(false);
    m_told.clear();
  }

  // The device has ended its part of the job (it has failed, or the worker
  // has handed over to the device wait): the worker has ended, or the
  // engine is idle with what it reported waiting for the window.
  bool OnTheEngine() const { return GetParam().route == Route::kEngine || GetParam().route == Route::kEngineRestore; }
  bool ARestore() const { return GetParam().route == Route::kRestore || GetParam().route == Route::kEngineRestore; }
  bool DeviceEnded() {
    if (OnTheEngine()) return m_bus.Dfu().IsIdle() && Page().m_dfu.m_listCallbacks.Size() > 0;
    return !Page().IsWorkerRunning();
  }

  // Lets the device go on and waits, on the window's thread (none of the
  // window's timers runs meanwhile), until it has ended its part; what the
  // engine reported is taken then, as the window's next turn would.
  void LetGoAndWaitForItsEnd() {
    m_bGoOn = true;
    ASSERT_TRUE(testsupport::WaitFor([&] { return DeviceEnded(); }, std::chrono::milliseconds(kFailSafeMs)));
    if (OnTheEngine()) QCoreApplication::sendPostedEvents(&Page(), QEvent::MetaCall);
    m_events.push_back("end");
  }

  // The close; bNow: the signal is taken at once, as the window's next turn
  // would take it (no timer of the window's runs before it).
  void AskTheClose(Close close, bool bNow = false) {
    if (close == Close::kTheX) {
      ASSERT_TRUE(Dlg().m_btnClose->isEnabled()) << "the X is there for the close";
      QTest::mouseClick(Dlg().m_btnClose, Qt::LeftButton);
      return;
    }
    if (close == Close::kAltF4) {
      Dlg().close();
      return;
    }
    ASSERT_EQ(::raise(SIGTERM), 0);
    if (!bNow) return;
    auto* pNotifier = m_closer->findChild<QSocketNotifier*>();
    ASSERT_NE(pNotifier, nullptr);
    QEvent taken(QEvent::SockAct);
    QCoreApplication::sendEvent(pNotifier, &taken);
    ASSERT_TRUE(m_closer->IsPending());
  }

  // The monitor's ticks and the close's tries, in the order they came:
  // "tick" (the job still runs once the tick is done), "tick ended" (the
  // tick ended the job), "try" (after the close's own work).
  class TickWatch : public QObject {
   public:
    explicit TickWatch(std::vector<std::string>& events) : m_events(events) {}
    std::size_t m_nTick = 0;  // the event of the tick under way
   protected:
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Timer) {
        m_nTick = m_events.size();
        m_events.push_back("tick");
      }
      return false;
    }
   private:
    std::vector<std::string>& m_events;
  };
  void WatchTheTimers() {
    QTimer* monitor = const_cast<QTimer*>(Page().Timer(CDialogFirmwareUpdate::IDT_FW_MONITOR));
    ASSERT_NE(monitor, nullptr);
    ASSERT_NE(Retry(), nullptr);
    // A tick is counted as it comes, before the page's own work (which
    // may turn the window's loop while it links the unit anew), and told
    // ended once that work is done.
    monitor->installEventFilter(&m_tickWatch);
    QObject::connect(monitor, &QTimer::timeout, &m_watch, [this] {
      if (!Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR)) m_events[m_tickWatch.m_nTick] = "tick ended";
    });
    QObject::connect(Retry(), &QTimer::timeout, &m_watch, [this] { m_events.push_back("try"); });
  }
  const QTimer* Retry() { return m_closer->findChild<QTimer*>(); }

  // The first of the timers' events after the device's end.
  std::string FirstAfterTheEnd() const {
    for (std::size_t i = 0; i + 1 < m_events.size(); ++i) {
      if (m_events[i] == "end") return m_events[i + 1];
    }
    return "none";
  }

  std::unique_ptr<CCloseOnSignals> m_closer;
  std::shared_ptr<sim::SimBlueCoreDevice> m_headset;
  std::atomic<bool> m_bHeld{false}, m_bGoOn{false};
  std::vector<std::string> m_events;
  std::vector<OperationOutcome::Kind> m_told;
  QObject m_watch;
  TickWatch m_tickWatch{m_events};
};

TEST_P(CloseWithTheWindowsTimers, NeverHidesAFailure) {
  const Case& c = GetParam();
  Arrange(c.route, c.ending);
  if (HasFatalFailure()) return;
  testing::internal::CaptureStderr();

  if (c.moment == Moment::kBeforeTheFirmware) {
    // The close as the dispatcher's first pause ends its first second, on
    // the window's thread: the pause ends at once, and nothing more waits.
    long long nWaitedAtTheClose = -1;
    m_clock.m_onTime = [&](long long nTotalMs) {
      if (nWaitedAtTheClose >= 0 || QThread::currentThread() != qApp->thread()) return;
      nWaitedAtTheClose = nTotalMs;
      AskTheClose(c.close);
      ASSERT_TRUE(Pump([&] { return m_closer->IsPending(); }));
    };
    Dlg().OnBnClickedAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dlg().isVisible(); }, kFailSafeMs)) << "still open: " << Status();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing to wait for";
    ASSERT_GE(nWaitedAtTheClose, 0) << "no pause";
    EXPECT_EQ(m_clock.m_nTotalMs, nWaitedAtTheClose) << "the update waited on after the close";
    EXPECT_EQ(Page().ActiveJob().m_bSucceeded, 0);
    ExpectToldOnce(OperationOutcome::Kind::kGivenUp);
    if (OnTheEngine()) {
      EXPECT_TRUE(m_headset->Activities().empty()) << "the engine was started";
    } else {
      EXPECT_EQ(m_transfer->Requests(SimTransferStep::kBegin), 0) << "the firmware went to the device";
    }
    return;
  }

  Dlg().OnBnClickedAction();
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_bHeld.load(); }, kFailSafeMs)) << Status();
  WatchTheTimers();
  if (HasFatalFailure()) return;
  const QTimer* monitor = Page().Timer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
  bool bLetGo = false;
  if (c.moment == Moment::kJustAfterItsEnd) {
    // At a tick: the device ends its part, then the close comes.
    QObject::connect(monitor, &QTimer::timeout, &m_watch, [&] {
      if (bLetGo) return;
      bLetGo = true;
      LetGoAndWaitForItsEnd();
      AskTheClose(c.close, true);
    });
  } else {
    AskTheClose(c.close);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_closer->IsPending() && Dlg().IsCloseWaiting(); }, kFailSafeMs))
        << "not taken: " << Status();
    EXPECT_TRUE(Dlg().isVisible());
    if (c.moment == Moment::kTryBeforeTheTick) {
      QObject::connect(monitor, &QTimer::timeout, &m_watch, [&] {
        if (bLetGo) return;
        bLetGo = true;
        LetGoAndWaitForItsEnd();
      });
    } else {
      // At a try of the close: let go there (while it moves), or at the
      // try that comes last before a tick, ended and held until that tick
      // is due (the tick before the next try).
      QObject::connect(Retry(), &QTimer::timeout, &m_watch, [&] {
        if (bLetGo || !monitor->isActive()) return;
        if (c.moment == Moment::kWhileItMoves) {
          bLetGo = true;
          m_bGoOn = true;
          return;
        }
        if (monitor->remainingTime() >= Retry()->remainingTime()) return;
        bLetGo = true;
        LetGoAndWaitForItsEnd();
        ASSERT_TRUE(testsupport::WaitFor([&] { return monitor->remainingTime() <= 0; },
                                         std::chrono::milliseconds(kFailSafeMs)));
      });
    }
  }

  if (c.ending == Ending::kSucceeds) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dlg().isVisible(); }, kFailSafeMs)) << "still open: " << Status();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kCloseWaitsLine);
    EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH],
              GetStrOperationSucceeded(ARestore() ? 4 : 3, Dlg().m_nUsbStatus, LANG_ENGLISH));
    EXPECT_FALSE(m_closer->IsPending());
    ExpectToldOnce(OperationOutcome::Kind::kSucceeded);
    return;
  }

  // The firmware went in; the settings written back did not all reach the
  // unit: said below the restore's success, as the failure of the restore.
  const bool bNotWrittenBack =
      c.ending == Ending::kSettingsNotWrittenBack || c.ending == Ending::kActivatedNotWrittenBack;
  const std::string failed =
      bNotWrittenBack ? "Firmware restored successfully.\nNot all saved settings could be written to the device."
                      : GetStrOperationFailed(ARestore() ? 4 : 3, Dlg().m_nUsbStatus, LANG_ENGLISH);
  if (c.close != Close::kSessionEnd) {
    // Dropped once the failure shows; the window is free again once the
    // job's end is done (the unit linked anew).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_closer->IsPending() && Dlg().m_bBusy == 0; }, kFailSafeMs))
        << "still waiting: " << Status();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Dlg().isVisible()) << "the close hid the failure: " << Dlg().m_strStatus[LANG_ENGLISH];
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kCloseWaitsLine);
    EXPECT_FALSE(Dlg().IsCloseWaiting());
    EXPECT_FALSE(Dlg().IsClosing()) << "the next operation would give up";
    EXPECT_EQ(testsupport::ShownStatus(Dlg()), Dlg().GetStatusText()) << "something said of a close";
  } else {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dlg().isVisible(); }, kFailSafeMs)) << "still open: " << Status();
    // The status line, on one line; what failed first.
    std::string line = Dlg().m_strStatus[LANG_ENGLISH];
    std::replace(line.begin(), line.end(), '\n', ' ');
    if (bNotWrittenBack) {
      line = "Not all saved settings could be written to the device. Firmware restored successfully.";
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kCloseWaitsLine + testsupport::SessionEndFailedLine(line));
  }
  EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH].rfind(failed, 0), 0u) << Dlg().m_strStatus[LANG_ENGLISH];
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  ExpectToldOnce(OperationOutcome::Kind::kFailed);
  if (c.ending == Ending::kActivatedNotWrittenBack) {
    // Activated: to be plugged in again, on the recognition page.
    EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH], failed);
    EXPECT_EQ(m_headset->Key(0x02BF), std::optional(std::vector<uint16_t>{0x4D10})) << "not activated";
    return;
  }
  if (c.ending == Ending::kSettingsNotWrittenBack) {
    EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH], failed);
    if (c.close != Close::kSessionEnd) {
      // The restore page, shown again, loads its list on its own timers;
      // the line stays the failure it is, in its colour.
      EXPECT_EQ(Dlg().m_nPage, 4);
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            return !FirmwareRestore().IsTimerSet(CDialogFirmwareRestore::IDT_RESTORE_LOAD) &&
                   !Dlg().IsWaitingForServer() && Dlg().m_bBusy == 0;
          },
          kFailSafeMs))
          << "the restore page did not load: " << Status();
      EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH], failed);
      EXPECT_EQ(Dlg().m_bStatusOk, 0) << "painted as a success: " << Status();
      EXPECT_TRUE(Dlg().isVisible());
    }
    return;
  }
  EXPECT_EQ(Page().ActiveJob().m_bSucceeded, 0);

  // The order the timers came in.
  std::string events;
  for (const std::string& e : m_events) events += e + ", ";
  switch (c.moment) {
    case Moment::kJustAfterItsEnd:
    case Moment::kTryBeforeTheTick: EXPECT_EQ(FirstAfterTheEnd(), "try") << events; break;
    case Moment::kTickBeforeTheTry: EXPECT_EQ(FirstAfterTheEnd(), "tick ended") << events; break;
    default: break;
  }
}

INSTANTIATE_TEST_SUITE_P(Closes, CloseWithTheWindowsTimers, ::testing::ValuesIn(Cases()), Name);

}  // namespace
