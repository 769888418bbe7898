#pragma once
// The update monitor: what the update page's one-second timer makes of the
// job record while an update runs (progress estimate per phase, the
// press-and-hold and backup-failed pop-ups, the end of the job), and how the
// page finds the device again after its restart.
//
// Every target model belongs to one row of the monitor table. A row gives
// the expected seconds of the three phases (t1 reconfigure, step 6; t2
// transfer, step 7; t3 restart, step 9), the progress shown once the
// package is prepared (step 5), the rule of the transfer and the restart
// phases, what a failed settings archive does (step 11), and how the device
// is found again.
//
// Progress is estimated from tick counts, except while a transfer counts the
// bytes that have reached the device (CFirmwareJob::m_nTransferShare): the
// transfer phase then follows that share, and the page shows it between two
// ticks as well (Refresh). A worker's share also counts its fixed waits for
// the device's restarts, so that the bar moves on through them, and then
// spans the restart phase too (CFirmwareJob::m_bShareThroughRestart). The
// waits of no fixed length move the bar one point a second: before the
// firmware moves (WaitingProgress) and through the engine's restart (rule
// D); from the start of the wait for the device after the transfer, the
// wait moves it (DeviceWait.h). What the bar has shown is never taken back
// while a job runs. Progress never ends a job by itself: a device that does
// not come back in time ends the job as a failure, and success needs the
// device back (the device wait).

#include <string>

#include "firmware/FirmwareJob.h"

// The bar's finer steps, for what moves it between two percents (a wait, a
// worker's plan): a thousandth of a percent.
constexpr int kBarStepsPerPercent = 1000;

enum class TransferRule {
  kEstimate,   // estimate up to the row's cap
  kHold,       // estimate while the device does not wait for its button; else the pop-up
  kFlashTool,  // one percent a tick; the flash tool must have started by 50 %, and
               // while it runs the bar follows it and it must go on making progress
  kDfu,        // the engine's estimate, held while a pop-up is open
};

enum class RestartRule {
  kA,  // from the end of the transfer phase up to 98 %
  kB,  // as A, or the press-and-hold pop-up while the device waits for it
  kD,  // the restart phase from 90 % to 98 %, one point a second
};

enum class DeviceBackRule {
  kHid,         // the HID interface opens and answers
  kBothHid,     // both HID interfaces of the two-interface model
  kUsb,         // the device is on USB in normal mode
  kUsbTwo,      // both devices of the two-device model
};

struct MonitorRow {
  int nRow = 18;
  int t1 = 20, t2 = 420, t3 = 20;
  int nPreparedProgress = 5;
  TransferRule transfer = TransferRule::kDfu;
  int nEstimateCap = 0;  // kEstimate: 77 or 97
  RestartRule restart = RestartRule::kD;
  bool bBackupBox = false;  // step 11 shows the backup-failed box (worker families)
  DeviceBackRule back = DeviceBackRule::kUsb;
};

// The row of a target model (row 18 for every model the table does not name).
const MonitorRow& GetMonitorRow(int nTarget);

// The progress after one more second of waiting before anything of the
// firmware has reached the device (the dispatcher's pauses, the engine's
// reconfigure and its wait for the button): one point more, up to one below
// where the row's transfer phase begins; what is shown above that stays.
int WaitingProgress(int nProgress, const MonitorRow& row);

// Where each phase of a row shows on the bar. A phase's time estimate is
// nBase plus its ticks in hundredths of its expected seconds, at most nTo;
// a transfer that counts what it has done runs from nFrom to nTo in
// proportion to its share.
struct PhaseRange {
  int nBase = 0;
  int nFrom = 0;
  int nTo = 0;
};

struct PhaseRanges {
  PhaseRange transfer;     // step 7
  PhaseRange restart;      // step 9
};

// The phases of a row on the bar. The transfer phase ends where its estimate
// stands after t2 seconds (at most the row's cap), which is where the
// restart phase of rows A and B begins; rule D restarts from 90 %. Nothing
// but the device's return goes beyond 98 %.
PhaseRanges GetPhaseRanges(const MonitorRow& row);

// The progress of a transfer of the row that has done nShare hundredths of
// a percent of its work: the row's transfer phase in proportion to the
// share, or, for a transfer whose share counts the device's restart as well
// (bThroughRestart: the worker's waits up to the device wait), the transfer
// and the restart phase together. -1 for the flash-tool rule, whose loader
// reports its own progress.
int TransferShareProgress(const MonitorRow& row, int nShare, bool bThroughRestart = false);
// The same in the bar's steps (kBarStepsPerPercent a percent), so that the
// bar moves with every step of the share, the waits of a worker's plan
// included; TransferShareProgress is its whole percent.
int TransferShareSteps(const MonitorRow& row, int nShare, bool bThroughRestart = false);

enum class MonitorPopup {
  kNone,
  kHoldOneButton,   // "Press and hold the %s until this message disappears."
  kHoldTwoButtons,  // "Press and hold the %s and %s until this message disappears."
  kBackupFailed,    // the settings archive failed; its OK lets the worker go on
};

struct MonitorContext {
  int nTarget = 0;
  int nPage = 3;
  int nUsbStatus = 0;
  int nActiveEngine = 0;        // two-device model: 2 while the second device runs
  bool bEstimateProgress = false;
  bool bDeviceWaitRuns = false;  // the device wait moves the bar (DeviceWait.h)
};

struct MonitorTick {
  bool bJobEnded = false;       // the job is finished: the page ends it
  MonitorPopup popup = MonitorPopup::kNone;  // to be shown (the job has none)
  bool bStopMonitor = false;    // step 11 of the engine families
  bool bToolTimedOut = false;   // the flash tool never started writing, or stopped making progress
  int nMainProgress = -1;       // the window's progress, -1: leave it
};

// The window's progress for the job's progress p (the two-device model
// shows each device in one half).
int MainProgress(int p, const MonitorContext& context);

// The window's progress in the bar's steps for the job's, nSteps.
int MainProgressSteps(int nSteps, const MonitorContext& context);

class CUpdateMonitor {
 public:
  // A new job: the counters of the monitor start again.
  void Reset();
  // One tick of the monitor on the active job. Pop-ups it closes are closed
  // here (the job owns them).
  MonitorTick Tick(CFirmwareJob& job, const MonitorContext& context);
  // Between two ticks: the job's progress raised to the share its transfer
  // has sent, as the window shows it; -1 (leave the window's progress
  // alone) while no job runs or once it has finished.
  int Refresh(CFirmwareJob& job, const MonitorContext& context);
  // Between ticks: the bar's steps of the job's counted share (as
  // TransferShareSteps, in the job's own progress), -1 while none counts,
  // no job runs, or the device wait moves the bar.
  int ShareSteps(const CFirmwareJob& job, const MonitorContext& context) const;
  // Between ticks, a second of waiting before anything of the firmware has
  // reached the device (the dispatcher's pauses): Refresh, and the job's
  // progress one point more (WaitingProgress); what the window shows then.
  int Waited(CFirmwareJob& job, const MonitorContext& context);

 private:
  int m_nCameraSkipTicks = 0;
  int m_nLastToolProgress = -1;  // the flash tool's progress at the last tick
  int m_nToolQuietTicks = 0;     // ticks since it last changed
};
