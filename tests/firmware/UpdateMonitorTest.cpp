// The update monitor: progress estimate per phase and model row, pop-up
// decisions, and a device that never comes back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "firmware/FirmwareJob.h"
#include "firmware/UpdateMonitor.h"

namespace {

class FakePopup : public IInstructionPopup {
 public:
  explicit FakePopup(int* pDestroyed) : m_pDestroyed(pDestroyed) {}
  void DestroyWindow() override { ++*m_pDestroyed; }

 private:
  int* m_pDestroyed;
};

struct Running {
  CFirmwareJob job;
  CUpdateMonitor monitor;
  MonitorContext context;

  explicit Running(int nTarget, int nStep) {
    job.Reset(3);
    job.m_nProgress = 0;
    job.m_nStep = nStep;
    context.nTarget = nTarget;
    context.bEstimateProgress = true;
  }
  MonitorTick Tick() { return monitor.Tick(job, context); }
};

TEST(UpdateMonitorTest, NoJobLeavesProgressAlone) {
  Running r(0x6010, FWSTEP_REQUESTED);
  r.job.m_nProgress = -10;
  const MonitorTick t = r.Tick();
  EXPECT_FALSE(t.bJobEnded);
  EXPECT_EQ(t.nMainProgress, -1);
}

TEST(UpdateMonitorTest, JobThatNeverLeavesTheRequestShowsOnePercent) {
  Running r(0x6010, FWSTEP_REQUESTED);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.Tick().nMainProgress, 1);
}

TEST(UpdateMonitorTest, FinishedJobEnds) {
  Running r(0x6010, FWSTEP_TRANSFERRING);
  r.job.m_bFinished = 1;
  EXPECT_TRUE(r.Tick().bJobEnded);
}

TEST(UpdateMonitorTest, TransferEstimates) {
  // Engine row (20/360/20): T2 = 100 gives 100 * 100 / 380 + 15 = 41, and the
  // estimate stops at 90.
  Running dfu(0x2010, FWSTEP_TRANSFERRING);
  dfu.job.m_nTicks2 = 99;
  EXPECT_EQ(dfu.Tick().nMainProgress, 41);
  dfu.job.m_nTicks2 = 1000;
  EXPECT_EQ(dfu.Tick().nMainProgress, 90);

  // Row 4 ends at 500 * 100 / 565 + 2 = 90, below its cap of 97.
  Running row4(0x3340, FWSTEP_TRANSFERRING);
  row4.job.m_nTicks2 = 1000;
  EXPECT_EQ(row4.Tick().nMainProgress, 90);

  // The plain HID family (row 3, 5/250/10) is capped at 77; its estimate
  // begins below the prepared 5 % (1 * 100 / 260 + 2), which stays shown.
  Running row3(0x6010, FWSTEP_TRANSFERRING);
  EXPECT_EQ(row3.Tick().nMainProgress, 5);
  row3.job.m_nTicks2 = 1000;
  EXPECT_EQ(row3.Tick().nMainProgress, 77);
}

// A transfer that counts its bytes shows the row's transfer phase in
// proportion to the share sent, from where the phases before it end to
// where its restart phase begins, at the tick and between ticks alike.
TEST(UpdateMonitorTest, CountedTransferFollowsItsShare) {
  const struct {
    int nTarget;
    int nShare;
    int nBar;
  } cases[] = {
      {0x6010, 0, 5},     {0x6010, 5000, 41}, {0x6010, 10000, 77},  // row 3: 5 to its cap of 77
      {0x3340, 10000, 90},                                           // row 4: 500 * 100 / 565 + 2, below its cap
      {0x4D06, 10000, 90},                                           // the hold rule of row 5: no cap
      {0x4D15, 0, 15},    {0x4D15, 2500, 33}, {0x4D15, 10000, 90},  // the engine: 15 to 90
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nTarget) + " at " + std::to_string(c.nShare));
    Running tick(c.nTarget, FWSTEP_TRANSFERRING);
    tick.job.m_nTransferShare = c.nShare;
    EXPECT_EQ(tick.Tick().nMainProgress, c.nBar);
    Running between(c.nTarget, FWSTEP_TRANSFERRING);
    between.job.m_nTransferShare = c.nShare;
    EXPECT_EQ(between.monitor.Refresh(between.job, between.context), c.nBar);
    EXPECT_EQ(between.job.m_nProgress, c.nBar);
  }
  // The flash tool's own progress stands; a share means nothing to it.
  Running tool(0x5345, FWSTEP_TRANSFERRING);
  tool.job.m_nProgress = 20;
  tool.job.m_nTransferShare = 10000;
  EXPECT_EQ(tool.Tick().nMainProgress, 21);
  EXPECT_EQ(tool.monitor.Refresh(tool.job, tool.context), 21);
}

// Between two percents the bar follows a counted share in its own steps,
// so that a share that grows slowly (a worker's long wait for its device,
// added to its plan) moves it all the same; its whole percent is the one
// the monitor shows. Once the device wait runs, the wait moves the bar.
TEST(UpdateMonitorTest, ACountedShareMovesTheBarBetweenTwoPercents) {
  Running r(0x6010, FWSTEP_RESTARTING);
  r.job.m_bShareThroughRestart = 1;
  int nBefore = -1;
  for (int nShare = 6000; nShare <= 6010; ++nShare) {
    r.job.m_nTransferShare = nShare;
    const int nSteps = r.monitor.ShareSteps(r.job, r.context);
    EXPECT_GT(nSteps, nBefore) << nShare;
    EXPECT_EQ(nSteps / kBarStepsPerPercent, TransferShareProgress(GetMonitorRow(0x6010), nShare, true));
    nBefore = nSteps;
  }
  EXPECT_EQ(TransferShareProgress(GetMonitorRow(0x6010), 6000, true),
            TransferShareProgress(GetMonitorRow(0x6010), 6010, true))
      << "all within one percent";
  r.context.bDeviceWaitRuns = true;
  EXPECT_EQ(r.monitor.ShareSteps(r.job, r.context), -1);
  r.context.bDeviceWaitRuns = false;
  r.job.m_nTransferShare = -1;
  EXPECT_EQ(r.monitor.ShareSteps(r.job, r.context), -1) << "nothing counted";
}

// A worker's share counts its waits for the device's restart as well: it
// spans the transfer and the restart phase, at the transfer step and at the
// restart step alike (the two-interface models wait there).
TEST(UpdateMonitorTest, WorkerShareRunsThroughTheRestartPhase) {
  const struct {
    int nTarget;
    int nStep;
    int nShare;
    int nBar;
  } cases[] = {
      {0x6010, FWSTEP_TRANSFERRING, 0, 5},    {0x6010, FWSTEP_TRANSFERRING, 5000, 51},  // row 3: 5 to 98
      {0x6010, FWSTEP_TRANSFERRING, 10000, 98}, {0x4310, FWSTEP_TRANSFERRING, 5000, 50},  // row 1: 2 to 98
      {0x4310, FWSTEP_RESTARTING, 10000, 98},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nTarget) + " at " + std::to_string(c.nShare));
    Running tick(c.nTarget, c.nStep);
    tick.job.m_nTransferShare = c.nShare;
    tick.job.m_bShareThroughRestart = 1;
    EXPECT_EQ(tick.Tick().nMainProgress, c.nBar);
    Running between(c.nTarget, c.nStep);
    between.job.m_nTransferShare = c.nShare;
    between.job.m_bShareThroughRestart = 1;
    EXPECT_EQ(between.monitor.Refresh(between.job, between.context), c.nBar);
  }
  // The engine's share ends with its transfer: its restart step keeps its
  // own estimate.
  Running engine(0x4D15, FWSTEP_RESTARTING);
  engine.job.m_nTransferShare = 10000;
  EXPECT_EQ(engine.Tick().nMainProgress, 91);  // rule D: one point above 90
}

// One table of phase ranges serves the time estimates and the counted
// shares: per row, the transfer estimate at its last tick is where a whole
// share of the transfer ends, and a whole share through the restart ends
// where the restart estimate does.
TEST(UpdateMonitorTest, EstimatesAndSharesEndAtTheSameMarks) {
  for (int nTarget : {0x4210, 0x3500, 0x6010, 0x3340, 0x4D06, 0x5610, 0x3300, 0x3030, 0x3060, 0xD340, 0x6020,
                      0x5210, 0x3010, 0x5310, 0x2010, 0x1234}) {
    SCOPED_TRACE(std::to_string(nTarget));
    const MonitorRow& row = GetMonitorRow(nTarget);
    Running estimate(nTarget, FWSTEP_TRANSFERRING);
    estimate.job.m_nTicks2 = row.t2;
    estimate.Tick();
    const int nEstimated = estimate.job.m_nProgress;
    Running counted(nTarget, FWSTEP_TRANSFERRING);
    counted.job.m_nTransferShare = 10000;
    counted.Tick();
    EXPECT_EQ(counted.job.m_nProgress, nEstimated);
    EXPECT_EQ(nEstimated, GetPhaseRanges(row).transfer.nTo);

    // Rule D ends where the rest end, a point a second.
    Running restart(nTarget, FWSTEP_RESTARTING);
    restart.job.m_nTicks2 = row.t2 + row.t3;
    for (int i = 0; i < (row.restart == RestartRule::kD ? 20 : 1); ++i) restart.Tick();
    EXPECT_EQ(restart.job.m_nProgress, TransferShareProgress(row, 10000, true));
  }
}

// The card-capable HID models estimate their card phase by the time; the
// parts' count then begins at a share of 0, well below what the bar shows.
// The tick keeps what was shown, as the refresh between ticks does.
TEST(UpdateMonitorTest, CountStartingAfterAnEstimatedPhaseKeepsTheBar) {
  Running r(0x3050, FWSTEP_TRANSFERRING);
  r.job.m_nProgress = 30;
  r.job.m_nTransferShare = 0;
  r.job.m_bShareThroughRestart = 1;
  EXPECT_EQ(r.Tick().nMainProgress, 30);
  EXPECT_EQ(r.job.m_nProgress, 30);
  EXPECT_EQ(r.monitor.Refresh(r.job, r.context), 30);
  r.job.m_nTransferShare = 5000;  // past what was shown: the share leads again
  EXPECT_EQ(r.Tick().nMainProgress, 5 + 93 / 2);
}

// What the bar has shown stays: a phase's estimate that begins lower, or a
// tick that never fell into the step that sets the prepared value, does not
// take it back.
TEST(UpdateMonitorTest, BarNeverGoesBack) {
  Running r(0x3340, FWSTEP_PREPARED);
  EXPECT_EQ(r.Tick().nMainProgress, 5);
  r.job.m_nStep = FWSTEP_TRANSFERRING;  // the estimate's first tick: 1 * 100 / 565 + 2
  EXPECT_EQ(r.Tick().nMainProgress, 5);

  // The engine's first tick comes with the button's pop-up already open.
  Running engine(0x4D15, FWSTEP_TRANSFERRING);
  int nDestroyed = 0;
  engine.job.SetPopup(std::make_unique<FakePopup>(&nDestroyed));
  EXPECT_EQ(engine.Tick().nMainProgress, 5);

  // Between ticks: the share only raises what is shown.
  Running counted(0x3340, FWSTEP_TRANSFERRING);
  counted.job.m_nProgress = 60;
  counted.job.m_nTransferShare = 1000;
  EXPECT_EQ(counted.monitor.Refresh(counted.job, counted.context), 60);
}

// Between ticks the window shows the job as it stands: nothing while no job
// runs or once it has ended, the bar from the job's start on.
TEST(UpdateMonitorTest, RefreshShowsARunningJobOnly) {
  Running r(0x5310, FWSTEP_REQUESTED);
  r.job.m_nProgress = -10;
  EXPECT_EQ(r.monitor.Refresh(r.job, r.context), -1);
  r.job.m_nProgress = 0;
  EXPECT_EQ(r.monitor.Refresh(r.job, r.context), 0);
  r.job.m_nStep = FWSTEP_TRANSFERRING;
  r.job.m_nTransferShare = 10000;
  r.context.nActiveEngine = 2;
  EXPECT_EQ(r.monitor.Refresh(r.job, r.context), 90 / 2 + 50) << "the second device in the second half";
  r.job.m_bFinished = 1;
  EXPECT_EQ(r.monitor.Refresh(r.job, r.context), -1);
}

TEST(UpdateMonitorTest, HoldPopupNamesOneOrTwoButtonsAndClosesWhenReleased) {
  Running r(0x4D06, FWSTEP_TRANSFERRING);
  r.job.m_bHoldPrompt = 1;
  r.job.m_bHoldOneButton = 1;
  EXPECT_EQ(r.Tick().popup, MonitorPopup::kHoldOneButton);
  r.job.m_bHoldOneButton = 0;
  EXPECT_EQ(r.Tick().popup, MonitorPopup::kHoldTwoButtons);

  int nDestroyed = 0;
  r.job.SetPopup(std::make_unique<FakePopup>(&nDestroyed));
  EXPECT_EQ(r.Tick().popup, MonitorPopup::kNone);  // already shown
  r.job.m_bHoldPrompt = 0;
  r.Tick();
  EXPECT_EQ(nDestroyed, 1);
  EXPECT_EQ(r.job.GetPopup(), nullptr);

  // Other hold rows name one button.
  Running row6(0x5610, FWSTEP_TRANSFERRING);
  row6.job.m_bHoldPrompt = 1;
  EXPECT_EQ(row6.Tick().popup, MonitorPopup::kHoldOneButton);
}

TEST(UpdateMonitorTest, TwoDeviceModelShowsHalves) {
  Running r(0x5310, FWSTEP_PREPARED);
  r.context.nActiveEngine = 1;
  r.job.m_nProgress = 0;
  EXPECT_EQ(r.Tick().nMainProgress, 2);  // 5 / 2
  r.context.nActiveEngine = 2;
  EXPECT_EQ(r.Tick().nMainProgress, 52);
}

TEST(UpdateMonitorTest, FlashToolThatNeverStartsTimesOutAtFiftyPercent) {
  Running r(0x5345, FWSTEP_TRANSFERRING);
  r.job.m_nProgress = 48;
  EXPECT_FALSE(r.Tick().bToolTimedOut);  // 49
  EXPECT_TRUE(r.Tick().bToolTimedOut);   // 50
  r.job.m_nProgress = 48;
  r.job.m_bToolDownloading = 1;
  r.Tick();
  EXPECT_FALSE(r.Tick().bToolTimedOut);
}

// While the loader runs the bar follows its progress (from the prepared 5 %
// to 28 % at its end), never the clock; a loader that stops making progress
// for a minute is given up, one that keeps going never is.
TEST(UpdateMonitorTest, RunningFlashToolIsFollowedAndGivenUpWhenItHangs) {
  Running r(0x5345, FWSTEP_TRANSFERRING);
  r.job.m_nProgress = 12;
  r.job.m_nToolProgress = 0;
  EXPECT_EQ(r.Tick().nMainProgress, 12) << "not below what was shown";
  r.job.m_nToolProgress = 5000;
  EXPECT_EQ(r.Tick().nMainProgress, 5 + 23 / 2);
  // A slow loader that goes on: hours of ticks, no time-out, and the clock
  // adds nothing while it runs.
  for (int i = 0; i < 3000; ++i) {
    r.job.m_nToolProgress = 5000 + i / 30;
    const MonitorTick t = r.Tick();
    ASSERT_FALSE(t.bToolTimedOut) << i;
    ASSERT_LE(t.nMainProgress, 28);
  }
  // Stuck after one more report: 59 quiet ticks pass, the 60th gives up.
  r.job.m_nToolProgress = 9000;
  for (int i = 0; i < 60; ++i) ASSERT_FALSE(r.Tick().bToolTimedOut) << i;
  EXPECT_TRUE(r.Tick().bToolTimedOut);

  // Past the 50 % deadline but running and moving: no time-out either.
  Running late(0x5345, FWSTEP_TRANSFERRING);
  late.job.m_nProgress = 52;
  late.job.m_nToolProgress = 100;
  EXPECT_FALSE(late.Tick().bToolTimedOut);
  EXPECT_EQ(late.job.m_nProgress, 52);
}

TEST(UpdateMonitorTest, FlashToolEstimateNeverReachesAHundred) {
  Running r(0x5345, FWSTEP_TRANSFERRING);
  r.job.m_bToolDownloading = 1;
  r.job.m_nProgress = 88;
  for (int i = 0; i < 200; ++i) ASSERT_LE(r.Tick().nMainProgress, 98);
  EXPECT_EQ(r.job.m_nProgress, 98);
  EXPECT_EQ(r.job.m_bFinished, 0) << "the device wait decides";
}

TEST(UpdateMonitorTest, ArchiveFailureShowsTheBoxForWorkersAndStopsTheEngineMonitor) {
  Running worker(0x6010, FWSTEP_ARCHIVE_FAILED);
  EXPECT_EQ(worker.Tick().popup, MonitorPopup::kBackupFailed);
  Running engine(0x4D10, FWSTEP_ARCHIVE_FAILED);
  const MonitorTick t = engine.Tick();
  EXPECT_EQ(t.popup, MonitorPopup::kNone);
  EXPECT_TRUE(t.bStopMonitor);
}

// Rule D climbs one point a second from 90 % (or where the transfer left
// the bar) to 98 %, with the pop-up of the device's buttons open or not, and
// stays there: the monitor never ends the job, the device wait decides.
TEST(UpdateMonitorTest, RestartPhaseRisesEverySecondAndNeverEndsTheJob) {
  for (const bool bPopup : {false, true}) {
    SCOPED_TRACE(bPopup ? "with a pop-up" : "without a pop-up");
    Running r(0x4D15, FWSTEP_RESTARTING);
    r.job.m_nProgress = 89;
    int nClosed = 0;
    if (bPopup) r.job.SetPopup(std::make_unique<FakePopup>(&nClosed));
    for (int nExpected = 91; nExpected <= 98; ++nExpected) EXPECT_EQ(r.Tick().nMainProgress, nExpected);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(r.Tick().nMainProgress, 98);
    EXPECT_EQ(r.job.m_bFinished, 0);
    EXPECT_EQ(r.job.m_nError, 0);
    EXPECT_EQ(nClosed, bPopup ? 1 : 0) << "the pop-up closes after its time";
  }

  // Rule A (row 1) climbs from the end of the transfer phase to 98 % and
  // stays there; the device wait decides.
  Running a(0x4310, FWSTEP_RESTARTING);
  EXPECT_EQ(a.Tick().nMainProgress, 245 * 100 / 285 + 2);
  for (int i = 0; i < 100; ++i) a.Tick();
  EXPECT_EQ(a.Tick().nMainProgress, 98);
  EXPECT_EQ(a.job.m_bFinished, 0);
}

// Before the firmware moves, every second of waiting moves the bar one
// point, up to one below where the row's transfer phase begins (the
// engine's 15 %, a worker's prepared 5 %); what is shown above stays. The
// engine's reconfigure and its wait for the device's button, pop-up open,
// tick that way; its download's share then takes over.
TEST(UpdateMonitorTest, WaitsBeforeTheTransferMoveTheBarEverySecond) {
  const struct {
    int nTarget;
    int nCap;
  } rows[] = {{0x4D15, 14}, {0x4D10, 14}, {0x6020, 14}, {0x6010, 4}, {0x3340, 4}, {0x4310, 1}};
  for (const auto& c : rows) {
    SCOPED_TRACE(std::to_string(c.nTarget));
    const MonitorRow& row = GetMonitorRow(c.nTarget);
    int p = 0;
    for (int nExpected = 1; nExpected <= c.nCap; ++nExpected) EXPECT_EQ(p = WaitingProgress(p, row), nExpected);
    EXPECT_EQ(WaitingProgress(p, row), c.nCap);
    EXPECT_EQ(WaitingProgress(40, row), 40);
  }

  Running r(0x4D15, FWSTEP_RECONFIGURE);
  r.job.m_nProgress = 5;
  EXPECT_EQ(r.Tick().nMainProgress, 6);
  EXPECT_EQ(r.Tick().nMainProgress, 7);
  r.job.m_nStep = FWSTEP_TRANSFERRING;  // state 16: the device waits for its button
  int nClosed = 0;
  r.job.SetPopup(std::make_unique<FakePopup>(&nClosed));
  r.context.bEstimateProgress = false;
  for (int nExpected = 8; nExpected <= 14; ++nExpected) EXPECT_EQ(r.Tick().nMainProgress, nExpected);
  EXPECT_EQ(r.Tick().nMainProgress, 14);
  r.job.m_nTransferShare = 0;  // the download begins
  EXPECT_EQ(r.Tick().nMainProgress, 15);
}

TEST(UpdateMonitorTest, ModelsFindTheirRows) {
  EXPECT_EQ(GetMonitorRow(0x6010).nRow, 3);
  EXPECT_EQ(GetMonitorRow(0x4210).nRow, 1);
  EXPECT_EQ(GetMonitorRow(0x1234).nRow, 18);
}

}  // namespace
