/*
 * Runs one firmware update body on its own thread and gives it the waits, device searches, status
 * texts and progress arithmetic it needs. The thread object keeps two ways to end a wait: a stop
 * flag, and a three-way state deciding whether the session's end may still interrupt the body.
 * Waits return false once either applies, except the handle-closing wait, which heeds the stop
 * flag alone, and callers pass that false on as their signal to leave. Progress is a ratio of
 * expected microseconds done to planned, so a plan has to be set before sent bytes and waits move
 * the bar.
 */
#include "firmware/UpdateWorker.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "firmware/DeviceWait.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/SettingsArchive.h"
#include "text/Format.h"
#include "text/Texts.h"
#include "transport/HidDiscovery.h"
#include "transport/RecognitionTexts.h"

namespace {

constexpr int kArchiveFailedPauseMs = 5000;
constexpr int kConfirmPollMs = 1000;

}  // namespace

// ---------------------------------------------------------------------------
// CUpdateWorkerThread

CUpdateWorkerThread::~CUpdateWorkerThread() { Stop(); }

// The earlier thread is joined before the flags are reset, so it cannot see its stop request
// withdrawn. If the session has already ended, the body still runs, but it is Stopping from its
// first step and FirmwareMoves refuses it.
bool CUpdateWorkerThread::Start(Body body) {
  Join();
  m_bStop = false;
  m_nWait = m_bSessionEnded ? kGivingUp : kBeforeFirmware;
  // Raised before the thread exists, so that a body that returns at once cannot have its own false
  // overwritten.
  m_bRunning = true;
  try {
    m_thread = std::thread([this, body = std::move(body)] {
      body(*this);
      m_bRunning = false;
    });
  } catch (const std::system_error&) {
    m_bRunning = false;
    return false;
  }
  return true;
}

void CUpdateWorkerThread::Stop() {
  Cancel();
  Join();
}

void CUpdateWorkerThread::Cancel() {
  {
    // The flag changes under the mutex so that a sleeper which has just tested its condition, but
    // is not yet blocked, cannot miss the wake-up.
    std::lock_guard lock(m_mutex);
    m_bStop = true;
  }
  m_wake.notify_all();
}

void CUpdateWorkerThread::Join() {
  if (m_thread.joinable()) m_thread.join();
}

bool CUpdateWorkerThread::EndSession() {
  bool bGivesUp = false;
  {
    std::lock_guard lock(m_mutex);
    m_bSessionEnded = true;
    int expected = kBeforeFirmware;
    // A failed exchange leaves the actual state in expected. A worker that had already given up
    // therefore also yields true, and only kFirmwareMoving yields false.
    bGivesUp = m_nWait.compare_exchange_strong(expected, kGivingUp) || expected == kGivingUp;
  }
  if (bGivesUp) m_wake.notify_all();
  return bGivesUp;
}

bool CUpdateWorkerThread::FirmwareMoves() {
  int expected = kBeforeFirmware;
  // Competes with EndSession for the same starting state: whichever exchange comes first decides,
  // and the other sees the result. Repeated calls during a transfer stay true.
  return m_nWait.compare_exchange_strong(expected, kFirmwareMoving) || expected == kFirmwareMoving;
}

bool CUpdateWorkerThread::Sleep(int ms) {
  if (Stopping()) return false;
  // The clock is called without the mutex, so Cancel is not blocked meanwhile; a stop made during
  // its sleep is noticed by the check that follows.
  if (m_pClock != nullptr) {
    m_pClock->Sleep(ms);
    return !Stopping();
  }
  std::unique_lock lock(m_mutex);
  m_wake.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), [this] { return Stopping(); });
  return !Stopping();
}

// True means only that no stop was asked: it is also the result when the limit passes with done()
// still false. A session's end alone does not shorten this wait. done() runs with the mutex held,
// so it must not call Cancel, EndSession or Sleep.
bool CUpdateWorkerThread::WaitUntil(const std::function<bool()>& done, int nLimitMs) {
  constexpr auto kPoll = std::chrono::milliseconds(5);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nLimitMs);
  std::unique_lock lock(m_mutex);
  while (!m_bStop && !done() && std::chrono::steady_clock::now() < deadline) {
    // Whatever makes done() true need not notify m_wake, hence the short timed waits; only a stop
    // ends one early.
    m_wake.wait_for(lock, kPoll, [this] { return m_bStop.load(); });
  }
  return !m_bStop;
}

// ---------------------------------------------------------------------------
// CUpdateWorker

std::string UpdateFailureText(int nPage, int nUsbStatus, const std::function<std::string(int nLanguage)>& reason,
                              const std::string& code, int nLanguage) {
  const bool bSaidAlready = RestatesFailureHeading(nPage, reason);
  return JoinSentences(GetStrOperationFailed(nPage, nUsbStatus, nLanguage),
                       bSaidAlready ? std::string() : reason(nLanguage), nLanguage, code);
}

CUpdateWorker::CUpdateWorker(UpdateRequest request, CFirmwareJob& job, CUpdatePageState& page,
                             std::atomic<int>& waitingForOk, IUpdateHost& host, CUpdateWorkerThread& thread)
    : m_request(std::move(request)),
      m_job(job),
      m_page(page),
      m_waitingForOk(waitingForOk),
      m_host(host),
      m_thread(thread) {
  // Trail() dereferences this pointer unchecked, so it must be set from construction on.
  if (!m_request.trail) m_request.trail = std::make_shared<UnitTrail>();
}

void CUpdateWorker::SetFailure(std::string (*reason)(int nLanguage), const std::string& code) {
  m_job.m_nError = 1;
  // Decided before the switch below replaces the reason, so that a more exact text such as
  // GetStrUnitNotTold still takes the device-failure route.
  const bool bDeviceFailure = reason == GetStrCannotGetStatus || reason == GetStrTransferRefused;
  // What the last look for the unit found in its place.
  if (reason == GetStrCannotGetStatus) {
    switch (m_lastLook) {
      case LastLook::kNothing: break;
      case LastLook::kUntold: reason = GetStrUnitNotTold; break;
      case LastLook::kUntoldBesideOther: reason = GetStrUnitUntoldBesideOther; break;
      case LastLook::kOtherUnit: reason = GetStrNotRecognizedDevice; break;
      case LastLook::kSilent: reason = GetStrDeviceNotAnswering; break;
    }
  }
  const auto make = [&](int i) { return UpdateFailureText(m_request.nPage, m_request.nUsbStatus, reason, code, i); };
  // "Cannot get status" is what every route of the workers says when the
  // device did not take or answer a request, or was not found; a device
  // that refused the begin of its firmware is told what to do. Either is
  // said to be disconnected where the device has left the bus by the job's
  // end.
  if (bDeviceFailure) {
    m_job.SetDeviceFailureStatusAll(make, code);
  } else {
    m_job.SetStatusAll(make);
  }
}

std::string UpdateRunningText(int nPage, int nUsbStatus, const std::string& reason, int nLanguage) {
  const std::string heading = GetStrOperationRunning(nPage, nUsbStatus, nLanguage);
  return reason.empty() ? heading : JoinAfterSentence(heading, reason, nLanguage);
}

void SetWaitingForDeviceStatus(CFirmwareJob& job, int nPage, int nUsbStatus) {
  job.SetStatusAll([&](int i) { return UpdateRunningText(nPage, nUsbStatus, GetStrWaitingForDevice(i), i); });
}

void SetBackupFailedStatus(CFirmwareJob& job, int nPage, int nUsbStatus) {
  job.SetWarningStatusAll([&](int i) { return UpdateRunningText(nPage, nUsbStatus, GetStrCannotMakeBackup(i), i); });
}

void CUpdateWorker::SetRunning(std::string (*reason)(int nLanguage)) {
  m_job.SetStatusAll([&](int i) {
    return UpdateRunningText(m_request.nPage, m_request.nUsbStatus, reason == nullptr ? std::string() : reason(i), i);
  });
}

void CUpdateWorker::FailureExit() {
  if (Stopping()) return;
  m_job.m_bFinished = 1;
  m_page.m_bAutoUpdate = 0;
}

bool CUpdateWorker::ArchiveSettings(bool bWaitAlways) {
  if (m_request.nPage != 3) return true;
  SetRunning(GetStrMakingBackup);
  // Written on a thread of its own within the wait for the data folder
  // (which may lie on a share that does not answer); the write holds
  // copies, and fills what it was written with, should it outlive the wait.
  const auto archived = std::make_shared<std::optional<std::int64_t>>();
  // Success needs both a wait that ended in time and a stored archive time. An empty path fails at
  // once without starting a write.
  const bool bWritten =
      !m_request.archivePath.empty() &&
      m_request.fileWaits.Run([archived, path = m_request.archivePath, profile = m_request.profile,
                               now = std::time(nullptr)]() mutable {
        if (WriteSettingsArchive(path, profile, now)) *archived = profile.m_timeArchived;
      }) &&
      archived->has_value();
  if (bWritten) {
    m_host.ArchiveWritten(**archived);
    // With bWaitAlways and the flag still set, a written archive falls through to the confirmation
    // loop, skipping the failure pause.
    if (!bWaitAlways || m_waitingForOk == 0) return true;
  } else {
    // The status line says what the box asks about while it is open.
    SetBackupFailedStatus(m_job, m_request.nPage, m_request.nUsbStatus);
    m_job.m_nStep = FWSTEP_ARCHIVE_FAILED;
    m_waitingForOk = 1;
  }
  // An OK that cannot come (the session has ended) must not hold the
  // worker, nor must the update begin without it: the session's end gives
  // the worker up before its firmware moves.
  bool bGoOn = bWritten || Sleep(kArchiveFailedPauseMs);
  while (bGoOn && m_waitingForOk != 0) bGoOn = Sleep(kConfirmPollMs);
  return bGoOn && !Stopping();
}

bool CUpdateWorker::CloseHidHandles() {
  // Shared with the callback, which may run after this method has stopped waiting and returned.
  auto closed = std::make_shared<std::atomic<bool>>(false);
  m_host.CloseHidHandles([closed] { *closed = true; });
  const bool bGoOn = m_thread.WaitUntil([&] { return closed->load(); }, kCloseHandlesLimitMs);
  // The copies are dropped whether the close was confirmed, timed out or was cut short.
  m_request.hHidDevice.reset();
  m_request.hHidDevice2.reset();
  return bGoOn;
}

// Silence outranks the result of the find, because FindRetrying ends its tries on it. Any other
// result, including a unit found, clears what an earlier look noted.
void CUpdateWorker::NoteLook(UnitFound found) {
  m_lastLook = LastLook::kNothing;
  if (Trail().UnitSilent()) {
    m_lastLook = LastLook::kSilent;
  } else if (found == UnitFound::kUntold) {
    m_lastLook = Trail().UnitUntoldBesideOther() ? LastLook::kUntoldBesideOther : LastLook::kUntold;
  } else if (found == UnitFound::kOtherUnit) {
    m_lastLook = LastLook::kOtherUnit;
  }
}

bool CUpdateWorker::FindRetrying(int nProductId, int nTries, HidHandle& first, HidHandle& second, bool bBoth) {
  UnitIdentity unit = m_request.unit;
  // Without a known identity the search goes by the model alone.
  if (!unit.IsKnown()) unit.nModel = m_request.nDeviceTarget;
  for (int nTry = 0; nTry < nTries; ++nTry) {
    // The pause comes before every try but the first, so three tries pause at most twice, 2000 ms
    // in all.
    if (nTry > 0 && !WaitForDevice(kReopenPauseMs)) break;
    const UnitFound found = FindUnitInterfaces(unit, first, second, {nProductId, false, m_request.trail});
    NoteLook(found);
    // A unit that does not answer is asked nothing more.
    if (m_lastLook == LastLook::kSilent) break;
    // When both interfaces are wanted, a unit showing only one counts as not ready and is looked
    // for again.
    if (found == UnitFound::kFound && (!bBoth || second)) {
      DeviceFound();
      return true;
    }
  }
  // A failed search may have left one interface open; clearing both keeps a partial result from
  // reaching the caller.
  first.reset();
  second.reset();
  return false;
}

HidHandle CUpdateWorker::OpenHidDeviceRetrying(int nProductId, int nTries) {
  HidHandle handle;
  HidHandle spare;
  FindRetrying(nProductId, nTries, handle, spare, false);
  return handle;
}

bool CUpdateWorker::OpenBothRetrying(HidHandle& first, HidHandle& second, int nTries) {
  return FindRetrying(0, nTries, first, second, true);
}

HidHandle CUpdateWorker::AwaitDeviceAgain(int nTries) {
  UpdatedUnit unit;
  unit.nTarget = m_request.nDeviceTarget;
  unit.nUsbStatus = m_request.nUsbStatus;
  unit.identity = m_request.unit;
  if (!unit.identity.IsKnown()) unit.identity.nModel = m_request.nDeviceTarget;
  unit.trail = m_request.trail;
  CDeviceWait wait;
  wait.StartRetry(unit, nTries);
  HidHandle first;
  HidHandle second;
  for (;;) {
    // The try count was given to StartRetry, so bEnded is what closes this loop when the tries run
    // out.
    const CDeviceWait::Look look = wait.LookOnce(m_job, m_request.nPage, 0, first, second);
    m_lastLook = look.back == DeviceBack::kUntold ? LastLook::kUntold : LastLook::kNothing;
    if (look.back == DeviceBack::kBack) {
      second.reset();
      DeviceFound();
      return first;
    }
    // Noted directly instead of through Show, which would write the text again; DeviceFound needs
    // it to restore the heading.
    if (look.bStatus) m_shown = Shown::kWaiting;
    if (look.bEnded || !UnplannedWait(kReopenPauseMs)) return {};
  }
}

void CUpdateWorker::HandOverToDeviceWait() {
  m_job.m_nStep = FWSTEP_RESTARTING;
  m_host.RequestDeviceWait();
}

void BeginJobPhase(CFirmwareJob& job, CUpdatePageState& page) {
  job.m_nError = 0;
  page.m_nHoldCount = 0;
  page.m_bEstimateProgress = 1;
  job.m_nTicks1 = 0;
  job.m_nTicks2 = 0;
  job.m_nTicks3 = 0;
  job.m_nTransferShare = -1;
}

void CUpdateWorker::BeginTransfer() {
  BeginJobPhase(m_job, m_page);
  m_job.m_nStep = FWSTEP_TRANSFERRING;
}

// Belongs after BeginTransfer, whose reset puts the share back to -1.
void CUpdateWorker::PlanTransfer(const CTransferPlan& plan) {
  m_nPlannedUs = plan.TotalUs();
  m_nDoneUs = 0;
  m_job.m_bShareThroughRestart = 1;
  m_job.m_nTransferShare = 0;
}

void CUpdateWorker::ShowShare() {
  if (m_nPlannedUs == 0) return;
  // Capping the time done keeps the share within kTransferShareFull. With 4,000,000 planned and
  // 1,000,000 done, the next line gives 2500 of 10000.
  m_nDoneUs = std::min(m_nDoneUs, m_nPlannedUs);
  m_job.m_nTransferShare = int(m_nDoneUs * kTransferShareFull / m_nPlannedUs);
}

void CUpdateWorker::Show(Shown shown) {
  if (shown == m_shown || Stopping()) return;
  m_shown = shown;
  switch (shown) {
    case Shown::kHeading: SetRunning(); break;
    case Shown::kRestarting: SetRunning(GetStrDeviceRestarting); break;
    case Shown::kWaiting: SetRunning(GetStrWaitingForDevice); break;
    case Shown::kOtherDevice: SetRunning(GetStrOtherDeviceConnected); break;
  }
}

void CUpdateWorker::CountSentBytes(std::uint64_t nBytes, LinkForm form) {
  // The device is back from restarting an interface: the transfer goes on.
  Show(Shown::kHeading);
  m_nDoneUs += ExpectedLinkUs(nBytes, form);
  ShowShare();
}

// A 500 ms wait runs as 200, 200 and 100. Unplanned time grows both sums: at 2 s of 10 s, one more
// second makes 3 of 11, moving the share from 2000 to 2727.
bool CUpdateWorker::CountedWait(int nMs, bool bUnplanned) {
  for (int nLeft = nMs; nLeft > 0;) {
    const int nStep = std::min(nLeft, kPlannedWaitStepMs);
    if (!Sleep(nStep)) return false;
    nLeft -= nStep;
    if (bUnplanned) {
      if (m_nPlannedUs == 0) continue;  // no plan: nothing to show
      m_nPlannedUs += std::uint64_t(nStep) * 1000;
    }
    m_nDoneUs += std::uint64_t(nStep) * 1000;
    ShowShare();
  }
  return !Stopping();
}

bool CUpdateWorker::PlannedWait(int nMs) { return CountedWait(nMs, false); }

void CUpdateWorker::SkipPlannedWait(int nMs) {
  // A negative length counts as 0, as in CTransferPlan::Wait, so plan and progress stay in step.
  m_nDoneUs += std::uint64_t(nMs > 0 ? nMs : 0) * 1000;
  ShowShare();
}

bool CUpdateWorker::RestartWait(int nMs) {
  Show(Shown::kRestarting);
  return PlannedWait(nMs);
}

bool CUpdateWorker::UnplannedWait(int nMs) { return CountedWait(nMs, true); }

bool CUpdateWorker::WaitForDevice(int nMs) {
  const bool bOther = m_lastLook == LastLook::kOtherUnit || m_lastLook == LastLook::kUntold ||
                      m_lastLook == LastLook::kUntoldBesideOther;
  Show(bOther ? Shown::kOtherDevice : Shown::kWaiting);
  return UnplannedWait(nMs);
}

void CUpdateWorker::DeviceFound() {
  // A restart text is left standing here; CountSentBytes replaces it when bytes move again.
  if (m_shown == Shown::kWaiting || m_shown == Shown::kOtherDevice) Show(Shown::kHeading);
}

std::uint64_t ExpectedLinkUs(std::uint64_t nBytes, LinkForm form) {
  // USB full speed: one packet of up to 64 bytes per 1 ms frame. A chunk
  // takes its report's packets and those of its answer.
  constexpr std::uint64_t kPacketBytes = 64;
  // Rounds up to whole packets: 64 bytes take one, 65 take two.
  const auto packets = [](std::uint64_t n) { return (n + kPacketBytes - 1) / kPacketBytes; };
  std::uint64_t nChunk = 0;
  std::uint64_t nFrames = 0;
  switch (form) {
    // 16 packets out and 2 back make 18 frames per 1019 bytes, so 101,900 bytes take 1,800,000
    // microseconds.
    case LinkForm::kStandardReports: nChunk = 1019; nFrames = packets(1023) + packets(67); break;
    case LinkForm::kShortReports: nChunk = 61; nFrames = packets(65) + packets(65); break;
    case LinkForm::kControlReports: nChunk = 58; nFrames = packets(62) + 1 + packets(62); break;
    case LinkForm::kAuxChipReports: nChunk = 58; nFrames = packets(1023) + packets(67); break;
  }
  // Multiplying first keeps the precision, and a partial chunk counts in proportion. Division
  // rounds down, so bytes counted in pieces may total slightly less than planned, never more.
  return nBytes * nFrames * 1000 / nChunk;
}
