#include "firmware/UpdateMonitor.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "firmware/TwoChipTransfer.h"
#include "firmware/UpdateWorker.h"

namespace {

// Models of the rows 1 to 17, each sorted; row 18 takes every other model.
constexpr int kRow1Models[] = {
    0x2030, 0x4210, 0x4310, 0x4330, 0x4350, 0x4410, 0x4430, 0x4510, 0x4530, 0x4610,
};
constexpr int kRow2Models[] = {0x3500, 0x3540, 0x3550, 0x3560, 0x3570, 0x5320, 0x5330};
constexpr int kRow3Models[] = {
    0x5410, 0x5412, 0x5414, 0x5416, 0x5418, 0x5420, 0x6010, 0x6012, 0x6014, 0x6016, 0x6018, 0x6026, 0x6028,
    0x6030, 0x6032, 0x6034, 0x6036,
};
constexpr int kRow4Models[] = {
    0x3052, 0x3072, 0x3082, 0x3085, 0x3110, 0x3112, 0x3114, 0x3116, 0x3118, 0x3124, 0x3126, 0x3127, 0x3128,
    0x3130, 0x3132, 0x3134, 0x3136, 0x3140, 0x3142, 0x3144, 0x3146, 0x3148, 0x3150, 0x3152, 0x3154, 0x3156,
    0x3162, 0x3170, 0x3210, 0x3211, 0x3212, 0x3213, 0x3214, 0x3215, 0x3216, 0x3217, 0x3218, 0x3221, 0x3232,
    0x3240, 0x3260, 0x3264, 0x3320, 0x3340, 0x3341, 0x3350, 0x3360, 0x3370, 0x3400, 0x3900, 0x4023, 0x5440,
    0x5441, 0x5442, 0x5443, 0x5444, 0x5445, 0x5552, 0x5553, 0x5590, 0x5591, 0x5592, 0x5593, 0x5594, 0x5595,
    0x6038, 0x6039, 0x6322, 0x6461, 0x6481, 0x6491, 0x6500, 0x6510, 0x6600, 0x6610, 0x6700, 0x6800, 0x6801,
    0x6802, 0x6803, 0x6804, 0x6805, 0x6810, 0x6811, 0x6812, 0x6815, 0x6900,
};
constexpr int kRow5Models[] = {0x4D06, 0x4D16, 0x4D76, 0x4D86};
constexpr int kRow6Models[] = {0x5610, 0x5611, 0x5612, 0x5620, 0x5621};
constexpr int kRow7Models[] = {0x3300, 0x5520, 0x5526, 0x5560, 0x5562, 0x5720};
constexpr int kRow8Models[] = {
    0x3030, 0x3032, 0x3040, 0x3050, 0x3070, 0x3080, 0x3310, 0x3330, 0x4050, 0x5424, 0x5426, 0x5428, 0x5430,
    0x5432, 0x5434, 0x5522, 0x5524, 0x5530, 0x5532, 0x5534, 0x5536, 0x5550, 0x5564, 0x5622, 0x5623, 0x5624,
    0x5710, 0x5910, 0x5920, 0x6112, 0x6114, 0x6210, 0x6310, 0x6320, 0x6330, 0x6335, 0x6340, 0x6400,
};
constexpr int kRow9Models[] = {0x3060, 0x5510, 0x5570, 0x5576, 0x5580};
constexpr int kRow10Models[] = {0x5345};
constexpr int kRow11Models[] = {0x5346};
constexpr int kRow12Models[] = {0xD340};
constexpr int kRow13Models[] = {0x6020, 0x6022, 0x6024};
constexpr int kRow14Models[] = {0x5210};
constexpr int kRow15Models[] = {0x3010, 0x3020};
constexpr int kRow16Models[] = {0x5310};
constexpr int kRow17Models[] = {
    0x2010, 0x2011, 0x2110, 0x2120, 0x2210, 0x2310, 0x4010, 0x4020, 0x4021, 0x4030, 0x4D05, 0x4D15, 0x4D35,
    0x4D45, 0x4D55, 0x4D65, 0x4D85, 0x6420, 0x6430, 0x6440, 0x6450, 0x6460, 0x6470, 0x6480, 0x6490,
};

struct RowModels {
  std::span<const int> models;
  MonitorRow row;
};

using TR = TransferRule;
using RR = RestartRule;
using DB = DeviceBackRule;

const RowModels kRows[] = {
    {kRow1Models, {1, 5, 245, 40, 2, TR::kEstimate, 77, RR::kA, true, DB::kHid}},
    {kRow2Models, {2, 5, 240, 10, 5, TR::kEstimate, 77, RR::kD, true, DB::kHid}},
    {kRow3Models, {3, 5, 250, 10, 5, TR::kEstimate, 77, RR::kD, true, DB::kHid}},
    {kRow4Models, {4, 5, 500, 65, 5, TR::kEstimate, 97, RR::kB, true, DB::kHid}},
    {kRow5Models, {5, 5, 500, 65, 5, TR::kHold, 0, RR::kB, true, DB::kHid}},
    {kRow6Models, {6, 5, 210, 10, 5, TR::kHold, 0, RR::kB, true, DB::kHid}},
    {kRow7Models, {7, 5, 220, 10, 5, TR::kHold, 0, RR::kB, true, DB::kHid}},
    {kRow8Models, {8, 5, 240, 10, 5, TR::kHold, 0, RR::kB, true, DB::kHid}},
    {kRow9Models, {9, 5, 300, 10, 5, TR::kHold, 0, RR::kB, true, DB::kHid}},
    {kRow10Models, {10, 20, 420, 20, 5, TR::kFlashTool, 0, RR::kD, true, DB::kBothHid}},
    {kRow11Models, {11, 20, 420, 20, 5, TR::kFlashTool, 0, RR::kD, true, DB::kUsb}},
    {kRow12Models, {12, 20, 420, 20, 5, TR::kDfu, 0, RR::kD, true, DB::kUsb}},
    {kRow13Models, {13, 5, 400, 10, 5, TR::kDfu, 0, RR::kD, false, DB::kUsb}},
    {kRow14Models, {14, 15, 80, 15, 5, TR::kDfu, 0, RR::kD, false, DB::kUsb}},
    {kRow15Models, {15, 15, 273, 20, 5, TR::kDfu, 0, RR::kD, false, DB::kUsb}},
    {kRow16Models, {16, 20, 90, 20, 5, TR::kDfu, 0, RR::kD, false, DB::kUsbTwo}},
    {kRow17Models, {17, 20, 360, 20, 5, TR::kDfu, 0, RR::kD, false, DB::kUsb}},
};

const MonitorRow kDefaultRow{18, 20, 420, 20, 5, TR::kDfu, 0, RR::kD, false, DB::kUsb};

// The bar's fixed marks: the engine rows' transfer begins at 15 %, the
// reconfigure and its button wait climbing toward it; the engine's transfer ends by 90 %,
// where rule D's restart begins; the estimates of the other rows begin 2 %
// above their share of the time; only the device's return makes more than
// 98 %.
constexpr int kReconfigureEnd = 15;
constexpr int kEstimateBase = 2;
constexpr int kDfuTransferCap = 90;
constexpr int kRestartEnd = 98;

constexpr int kHoldRowTwoButtons = 5;      // row whose transfer pop-up may name two buttons
constexpr int kTwoDeviceModel = 0x5310;
// The flash-tool rule: never beyond 98 % by itself (only the device's return
// makes 100); the loader's progress in hundredths; the ticks a running loader
// may go without progress.
constexpr int kFlashToolCap = kRestartEnd;
constexpr int kToolProgressFull = 10000;
constexpr int kToolQuietTicks = 60;

// A phase's estimate after nTicks of its nSeconds.
int Estimate(const PhaseRange& range, int nTicks, int nSeconds) {
  return std::min(range.nBase + nTicks * 100 / nSeconds, range.nTo);
}

bool IsCamera(int nTarget) { return nTarget == 0x3010 || nTarget == 0x3020; }

// The least progress of a job that has got as far as its step: once the
// package is prepared the row's step-5 value, whether or not a tick fell
// into that step.
int StepFloor(const CFirmwareJob& job, const MonitorRow& row) {
  switch (job.m_nStep.load()) {
    case FWSTEP_PREPARED:
    case FWSTEP_RECONFIGURE:
    case FWSTEP_TRANSFERRING:
    case FWSTEP_RESTARTING:
      return row.nPreparedProgress;
    default:
      return 0;
  }
}

// The progress a counted share makes of the job at its step: the transfer
// step, and the restart step (a transfer that has come to its end before
// the device restarts still shows where it ended, one that counts the
// device's restart as well goes on); -1 where none counts.
int SharedProgress(const CFirmwareJob& job, const MonitorRow& row) {
  const int nShare = job.m_nTransferShare;
  if (nShare < 0) return -1;
  const int nStep = job.m_nStep;
  if (nStep != FWSTEP_TRANSFERRING && nStep != FWSTEP_RESTARTING) return -1;
  return TransferShareProgress(row, nShare, job.m_bShareThroughRestart != 0);
}

}  // namespace

const MonitorRow& GetMonitorRow(int nTarget) {
  for (const RowModels& r : kRows) {
    if (std::binary_search(r.models.begin(), r.models.end(), nTarget)) return r.row;
  }
  return kDefaultRow;
}

int WaitingProgress(int nProgress, const MonitorRow& row) {
  const int nCap = GetPhaseRanges(row).transfer.nFrom - 1;
  return nProgress < nCap ? std::max(nProgress, 0) + 1 : nProgress;
}

PhaseRanges GetPhaseRanges(const MonitorRow& row) {
  // The transfer estimate's value at its last tick (T2 = t2).
  const int nEnd = row.t2 * 100 / (row.t2 + row.t3);
  PhaseRanges r;
  switch (row.transfer) {
    case TransferRule::kEstimate:
      r.transfer = {kEstimateBase, row.nPreparedProgress, std::min(nEnd + kEstimateBase, row.nEstimateCap)};
      break;
    case TransferRule::kHold:
    case TransferRule::kFlashTool:
      r.transfer = {kEstimateBase, row.nPreparedProgress, nEnd + kEstimateBase};
      break;
    case TransferRule::kDfu:
      r.transfer = {kReconfigureEnd, kReconfigureEnd, std::min(nEnd + kReconfigureEnd, kDfuTransferCap)};
      break;
  }
  if (row.restart == RestartRule::kD) {
    r.restart = {kDfuTransferCap, kDfuTransferCap, kRestartEnd};
  } else {
    r.restart = {kEstimateBase, nEnd + kEstimateBase, kRestartEnd};
  }
  return r;
}

int TransferShareProgress(const MonitorRow& row, int nShare, bool bThroughRestart) {
  const int nSteps = TransferShareSteps(row, nShare, bThroughRestart);
  return nSteps < 0 ? -1 : nSteps / kBarStepsPerPercent;
}

int TransferShareSteps(const MonitorRow& row, int nShare, bool bThroughRestart) {
  if (row.transfer == TransferRule::kFlashTool) return -1;
  const PhaseRanges r = GetPhaseRanges(row);
  const int nFrom = r.transfer.nFrom;
  const int nTo = bThroughRestart ? r.restart.nTo : r.transfer.nTo;
  const long long nDone = std::clamp(nShare, 0, kTransferShareFull);
  return int(nFrom * static_cast<long long>(kBarStepsPerPercent) +
             (nTo - nFrom) * kBarStepsPerPercent * nDone / kTransferShareFull);
}

int MainProgress(int p, const MonitorContext& context) {
  if (context.nTarget != kTwoDeviceModel) return p;
  return context.nActiveEngine == 2 ? p / 2 + 50 : p / 2;
}

int MainProgressSteps(int nSteps, const MonitorContext& context) {
  if (context.nTarget != kTwoDeviceModel) return nSteps;
  return context.nActiveEngine == 2 ? nSteps / 2 + 50 * kBarStepsPerPercent : nSteps / 2;
}

void CUpdateMonitor::Reset() {
  m_nCameraSkipTicks = 0;
  m_nLastToolProgress = -1;
  m_nToolQuietTicks = 0;
}

MonitorTick CUpdateMonitor::Tick(CFirmwareJob& job, const MonitorContext& context) {
  MonitorTick tick;
  if (job.m_bFinished) {
    tick.bJobEnded = true;
    return tick;
  }
  const int nShown = job.m_nProgress;
  int p = nShown;
  if (p < 0) return tick;

  const MonitorRow& row = GetMonitorRow(context.nTarget);
  const PhaseRanges ranges = GetPhaseRanges(row);
  const int t2 = row.t2, t3 = row.t3;
  const bool bPopup = job.GetPopup() != nullptr;
  const bool bHold = job.m_bHoldPrompt != 0;
  const auto holdPopup = [&](bool bTransfer) {
    if (bTransfer && row.nRow == kHoldRowTwoButtons && job.m_bHoldOneButton != 1) {
      return MonitorPopup::kHoldTwoButtons;
    }
    return MonitorPopup::kHoldOneButton;
  };
  // The phase estimate: phase ticks T2 up to limit, then the share of span.
  const auto advance = [&](int limit) {
    const int t = std::min(job.m_nTicks2 + 1, limit);
    job.m_nTicks2 = t;
    return t;
  };

  switch (job.m_nStep.load()) {
    case FWSTEP_IDLE:
    case FWSTEP_READY:
    case FWSTEP_DOWNLOADING:
    case FWSTEP_REQUESTED:
    case FWSTEP_CHECKING:
      p = 1;
      break;
    case FWSTEP_PREPARED:
      p = row.nPreparedProgress;
      job.m_nTicks1 = 0;
      break;
    case FWSTEP_RECONFIGURE:
      // The device switches to its firmware-management mode, waiting for
      // its button: one point a second.
      m_nCameraSkipTicks = 0;
      p = WaitingProgress(p, row);
      break;
    case FWSTEP_TRANSFERRING:
      switch (row.transfer) {
        case TransferRule::kEstimate:
          p = Estimate(ranges.transfer, advance(t2), t2 + t3);
          break;
        case TransferRule::kHold:
          if (!bHold) {
            p = Estimate(ranges.transfer, advance(t2), t2 + t3);
            job.ClosePopup();
          } else if (!bPopup) {
            tick.popup = holdPopup(true);
          }
          break;
        case TransferRule::kFlashTool: {
          const int nTool = job.m_nToolProgress;
          if (nTool < 0) {
            // The loader has not started yet, or is done: one percent a
            // tick; by 50 % it must have started writing.
            m_nLastToolProgress = -1;
            m_nToolQuietTicks = 0;
            p = std::min(p + 1, kFlashToolCap);
            if (p >= 50 && p <= 55 && job.m_bToolDownloading == 0) tick.bToolTimedOut = true;
          } else {
            // The loader runs: the bar follows its own progress, and a loader
            // that makes none for a minute has hung.
            if (nTool != m_nLastToolProgress) {
              m_nLastToolProgress = nTool;
              m_nToolQuietTicks = 0;
            } else if (++m_nToolQuietTicks >= kToolQuietTicks) {
              tick.bToolTimedOut = true;
            }
            p = std::max(p, row.nPreparedProgress +
                                nTool * (kTwoChipLoadedProgress - row.nPreparedProgress) / kToolProgressFull);
          }
          break;
        }
        case TransferRule::kDfu:
          if (!bPopup && context.bEstimateProgress) {
            int t = job.m_nTicks2;
            if (IsCamera(context.nTarget) && m_nCameraSkipTicks < 1) {
              ++m_nCameraSkipTicks;
            } else {
              ++t;
            }
            t = std::min(t, t2);
            job.m_nTicks2 = t;
            p = Estimate(ranges.transfer, t, t2 + t3);
          } else {
            // Held while the device waits for its button: one point a
            // second until its download begins.
            job.m_nTicks1 = job.m_nTicks1 + 1;
            if (job.m_nTicks1 > t2 * 3 / 2) job.ClosePopup();
            p = WaitingProgress(p, row);
          }
          break;
      }
      // A transfer that counts its bytes shows how far it has come rather
      // than how long it has taken.
      if (const int nShared = SharedProgress(job, row); nShared >= 0) p = nShared;
      break;
    case FWSTEP_RESTARTING: {
      const auto ruleA = [&] {
        int t = job.m_nTicks2 + 1;
        t = std::clamp(t, t2, t2 + t3);
        job.m_nTicks2 = t;
        p = Estimate(ranges.restart, t, t2 + t3);
      };
      if (row.restart == RestartRule::kA) {
        ruleA();
      } else if (row.restart == RestartRule::kB) {
        if (!bHold) {
          ruleA();
        } else if (!bPopup) {
          tick.popup = MonitorPopup::kHoldOneButton;
        }
      } else {
        // Rule D: one point a second from the start of the restart phase to
        // its end, with or without a pop-up; the device wait decides the
        // rest.
        p = std::min(std::max(p, ranges.restart.nBase) + 1, ranges.restart.nTo);
        if (bPopup) {
          job.m_nTicks1 = job.m_nTicks1 + 1;
          if (job.m_nTicks1 > t3 * 3 / 2) job.ClosePopup();
        }
      }
      // A worker still waiting for the device's restart before it hands over
      // (or meanwhile) shows how far its waits have come.
      if (const int nShared = SharedProgress(job, row); nShared >= 0) p = std::max(p, nShared);
      // Once the device wait runs, it moves the bar.
      if (context.bDeviceWaitRuns) p = nShown;
      break;
    }
    case FWSTEP_ARCHIVE_FAILED:
      if (row.bBackupBox) {
        if (!bPopup) tick.popup = MonitorPopup::kBackupFailed;
      } else {
        tick.bStopMonitor = true;
      }
      break;
    default:
      break;
  }

  // A phase's estimate may begin below where the phase before it ended: the
  // bar stays where it was rather than go back.
  p = std::max({p, nShown, StepFloor(job, row)});
  job.m_nProgress = p;
  tick.nMainProgress = MainProgress(p, context);
  return tick;
}

int CUpdateMonitor::Refresh(CFirmwareJob& job, const MonitorContext& context) {
  int nBefore = job.m_nProgress;
  if (nBefore < 0 || job.m_bFinished) return -1;
  int p = nBefore;
  const MonitorRow& row = GetMonitorRow(context.nTarget);
  if (context.bDeviceWaitRuns) return MainProgress(p, context);  // the wait moves the bar
  p = std::max({p, StepFloor(job, row), SharedProgress(job, row)});
  // A worker that has set the progress meanwhile (a new attempt, a phase of
  // its own) is not overwritten.
  if (p != nBefore && !job.m_nProgress.compare_exchange_strong(nBefore, p)) p = nBefore;
  return MainProgress(p, context);
}

int CUpdateMonitor::ShareSteps(const CFirmwareJob& job, const MonitorContext& context) const {
  if (job.m_nProgress < 0 || job.m_bFinished || context.bDeviceWaitRuns) return -1;
  const int nShare = job.m_nTransferShare;
  const int nStep = job.m_nStep;
  if (nShare < 0 || (nStep != FWSTEP_TRANSFERRING && nStep != FWSTEP_RESTARTING)) return -1;
  return TransferShareSteps(GetMonitorRow(context.nTarget), nShare, job.m_bShareThroughRestart != 0);
}

int CUpdateMonitor::Waited(CFirmwareJob& job, const MonitorContext& context) {
  if (Refresh(job, context) < 0) return -1;
  const int p = WaitingProgress(job.m_nProgress, GetMonitorRow(context.nTarget));
  job.m_nProgress = p;
  return MainProgress(p, context);
}
