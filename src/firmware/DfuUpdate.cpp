/*
 * Runs a firmware update as a chain of engine activities. StartDfu confirms and binds the unit's
 * devices and starts the first activity; engine reports pass through the locked queue to
 * OnDfuCallback, which sorts them into state reports and ended activities, and each success lets
 * ContinueDfu start the next activity on the active session. An active engine number of 0 or a
 * finished job makes further records void. DestroyEngines brings sessions, flags and queue back to
 * the idle state, and StartDfu calls it before anything else.
 */
#include "firmware/DfuUpdate.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "firmware/DfuChecks.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/UpdatePaths.h"
#include "text/Texts.h"
#include "transport/PsAccess.h"
#include "transport/RecognitionTexts.h"

namespace {

constexpr int kPairModel = 0x5310;
constexpr int kStartPauseMs = 3000;
// State-16 reports that make the press-and-hold pop-up appear while the
// device is already in firmware-management mode.
constexpr int kHoldReportsBeforePopup = 20;

constexpr std::array<int, 16> kModelsWithoutPopups = {
    0x3010, 0x3020, 0x4120, 0x5310, 0x6000, 0x6020, 0x6022, 0x6024,
    0x6420, 0x6430, 0x6440, 0x6450, 0x6460, 0x6470, 0x6480, 0x6490,
};

// Zero and everything from 0x8000 up are not normal mode: 0x5060 gives true, 0xFFFF gives false.
bool IsInNormalMode(int nUsbStatus) { return nUsbStatus > 0 && nUsbStatus < 0x8000; }

// The failure code of an activity that ended unsuccessfully.
const char* ActivityFailureCode(int nActivity) {
  switch (nActivity) {
    case platform::kDfuActivityReconfigure:
    case platform::kDfuActivityTakeOver: return "[8][4]";
    case platform::kDfuActivityDownload: return "[8][5]";
    default: return "[8][6]";
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// CDfuCallbackQueue

void CDfuCallbackQueue::Push(CDfuCallbackData record) {
  std::lock_guard lock(m_mutex);
  m_records.push_back(std::move(record));
}

// The test and the append share one lock; otherwise two threads could both find the queue empty
// and both append.
bool CDfuCallbackQueue::PushIfEmpty(CDfuCallbackData record) {
  std::lock_guard lock(m_mutex);
  if (!m_records.empty()) return false;
  m_records.push_back(std::move(record));
  return true;
}

std::optional<CDfuCallbackData> CDfuCallbackQueue::Take() {
  std::lock_guard lock(m_mutex);
  if (m_records.empty()) return std::nullopt;
  CDfuCallbackData record = std::move(m_records.front());
  m_records.pop_front();
  return record;
}

std::size_t CDfuCallbackQueue::Size() const {
  std::lock_guard lock(m_mutex);
  return m_records.size();
}

void CDfuCallbackQueue::Clear() {
  std::lock_guard lock(m_mutex);
  m_records.clear();
}

// ---------------------------------------------------------------------------
// CDfuUpdate

bool IsWithoutEnginePopups(int nTarget) {
  return std::find(kModelsWithoutPopups.begin(), kModelsWithoutPopups.end(), nTarget) != kModelsWithoutPopups.end();
}

CDfuUpdate::CDfuUpdate(CUpdatePageState& page, IDfuPathHost& host) : m_page(page), m_host(host) {}

// Sessions still bound are ended through the host, so the host must outlive this object.
CDfuUpdate::~CDfuUpdate() { DestroyEngines(); }

// The record is queued before the host is asked, so the call it posts finds the record waiting.
void CDfuUpdate::QueueCallback(int nKind, int nValue, const platform::DfuStatus& status) {
  m_listCallbacks.Push({nKind, nValue, status});
  m_host.PostDfuCallback();
}

void CDfuUpdate::OnDfuEvent(int nValue, const platform::DfuStatus& status) { QueueCallback(0, nValue, status); }

// A dropped report posts nothing, which keeps one posted call per queued record. Dropping is
// harmless to the download share, as a later report carries a higher percentage.
void CDfuUpdate::OnDfuProgress(int nValue, const platform::DfuStatus& status) {
  if (m_listCallbacks.PushIfEmpty({1, nValue, status})) m_host.PostDfuCallback();
}

void CDfuUpdate::OnDfuComplete(int nValue, const platform::DfuStatus& status) { QueueCallback(2, nValue, status); }

// Writes the failure text for each language, then finishes the job, after which OnDfuCallback
// drops whatever the engine still reports. It sets m_nError to 1, so a caller that wants another
// value has to set it after this call.
void CDfuUpdate::Fail(CFirmwareJob& job, const DfuJobContext& context,
                      const std::function<std::string(int nLanguage)>& reason, const std::string& code,
                      bool bOnDevice) {
  job.m_nError = 1;
  const auto make = [&](int i) { return UpdateFailureText(context.nPage, context.nUsbStatus, reason, code, i); };
  if (bOnDevice) {
    job.SetDeviceFailureStatusAll(make, code);
  } else {
    job.SetStatusAll(make);
  }
  job.ClosePopup();
  job.m_bFinished = 1;
  m_page.m_bAutoUpdate = 0;
}

void CDfuUpdate::FailOnDevice(CFirmwareJob& job, const DfuJobContext& context,
                              const std::function<std::string(int nLanguage)>& reason, const std::string& code) {
  Fail(job, context, reason, code, true);
}

// Anything but 2 yields engine 1, which may be null when no session is bound; callers test the
// result.
platform::IDfuSession* CDfuUpdate::ActiveSession() {
  return m_nActiveEngine == 2 ? m_engine2.get() : m_engine1.get();
}

void CDfuUpdate::StartDfu(CFirmwareJob& job, const DfuJobContext& context, const UpdatedUnit& unit) {
  // Sessions, flags and queued records of an earlier job go first, so none of them can act on this
  // one.
  DestroyEngines();
  m_unit = unit;
  m_host.Pause(kStartPauseMs);
  // Asked after the pause, since a close may have been requested while it ran.
  if (!m_host.MayStartOnDevice()) return m_host.GiveUpForClose(job);
  const int nTarget = context.nDeviceTarget;
  // Whether the headset was switched over HID beforehand changes nothing below but the failure
  // codes.
  const bool bSwitched = GetUpdatePath(nTarget) == UpdatePath::kDfuAfterHidSwitch;
  platform::IDfuEngine& engine = platform::Dfu();

  std::vector<std::string> names;
  const int n = engine.GetUSBDeviceNames(names);
  if (n == 0) return FailOnDevice(job, context, GetStrCannotGetDevice, bSwitched ? "[8][0]" : "[8][2]");

  std::vector<DfuDeviceEntry> matched;
  for (const std::string& name : names) {
    DfuDeviceEntry device;
    device.name = name;
    device.path = engine.PathInternal(name);
    ParseDfuDevicePath(device.path, &device.vendorId, &device.productId);
    if (IsEngineDfuDevice(device, nTarget)) matched.push_back(std::move(device));
  }
  const int nMatched = int(matched.size());
  const int nRequired = nTarget == kPairModel ? 2 : 1;
  // The count must match exactly, so too many devices fail as well: 0x5310 needs two, and any
  // other model with two matches is refused because nothing here tells which one is meant.
  if (nMatched != nRequired) {
    // Too few devices may be the unit gone from the bus.
    return FailOnDevice(job, context, [nMatched](int i) { return GetStrUsbNotMatchCount(nMatched, i); }, "");
  }
  // The devices are the unit's, asked off the window's thread: another unit
  // in its place (plugged in while the engine waited) is sent nothing.
  EngineUnitCheck check;
  // The host returns once the exchange has run, so capturing locals by reference is sound and the
  // verdict is ready for the switch.
  m_host.ExchangeWithDevices([&] { check = CheckEngineUnit(matched, m_unit); });
  const char* code = bSwitched ? "[8][0]" : "[8][2]";
  switch (check.verdict) {
    case EngineUnit::kUnit: break;
    case EngineUnit::kOtherUnit:
      FailOnDevice(job, context, GetStrNotRecognizedDevice, code);
      // Set after FailOnDevice, which writes 1 itself.
      job.m_nError = 2;
      return;
    case EngineUnit::kUntold: return Fail(job, context, GetStrUnitNotTold, code);
    case EngineUnit::kUnanswered: return FailOnDevice(job, context, GetStrDeviceNotAnswering, code);
  }
  // The confirmed places replace those passed in before LookAtTheBus below compares the bus with
  // them.
  m_unit.places = std::move(check.places);
  for (std::size_t i = 0; i < matched.size(); ++i) {
    std::unique_ptr<platform::IDfuSession>& session = i == 0 ? m_engine1 : m_engine2;
    if (!session) session = engine.NewSession();
    session->CreateUSB(matched[i].name);  // a session that is not bound refuses its start
    (i == 0 ? m_bEngine1Created : m_bEngine2Created) = 1;
    // The callback is set before any activity starts, so that the first reports are not lost.
    session->SetCallback(this);
  }
  LookAtTheBus();
  if (!m_engine1->StartReconfigure(false, true, job.GetPackagePath())) {
    return FailOnDevice(job, context, GetStrCannotGetDevice, bSwitched ? "[8][1]" : "[8][3]");
  }
  // Set once the start has succeeded; until then OnDfuCallback discards the records it takes.
  m_nActiveEngine = 1;
}

// Raises m_bOtherSeen and never lowers it: another unit seen once still blocks the download after
// it has been unplugged. With one place A known, a bus of A and B trips the count, and B alone
// trips the place test. DestroyEngines clears the flag.
void CDfuUpdate::LookAtTheBus() {
  const std::vector<EngineUsbDevice> present = ListUnitUsbDevices(m_unit);
  const std::size_t nDevices = m_unit.nTarget == kPairModel ? 2 : 1;
  if (present.size() > nDevices) m_bOtherSeen = true;
  for (const EngineUsbDevice& device : present) {
    // A device without a told place, or a unit without known places, passes as the unit's own; the
    // count above is then the one test left.
    const bool bOwnPlace = device.place.empty() || m_unit.places.empty() ||
                           std::find(m_unit.places.begin(), m_unit.places.end(), device.place) != m_unit.places.end();
    if (!bOwnPlace) m_bOtherSeen = true;
  }
}

// Looks at the bus once more instead of relying on the last report, so a unit plugged in since
// then counts too.
bool CDfuUpdate::FailWhereOtherSeen(CFirmwareJob& job, const DfuJobContext& context) {
  LookAtTheBus();
  if (!m_bOtherSeen) return false;
  Fail(job, context, GetStrUnitNotTold, "");
  return true;
}

bool CDfuUpdate::IsUnitAway() const {
  if (!m_bUnitLeft) return false;
  const std::vector<EngineUsbDevice> present = ListUnitUsbDevices(m_unit);
  const bool bPlacesTold = !m_unit.places.empty() &&
                           std::none_of(m_unit.places.begin(), m_unit.places.end(),
                                        [](const std::string& place) { return place.empty(); });
  // One missing place is enough to make a return unrecognisable, so the unit counts as away until
  // DestroyEngines clears m_bUnitLeft.
  if (!bPlacesTold) return true;
  // A single device back at one of the places ends the absence, also for the two devices of
  // 0x5310.
  return std::none_of(present.begin(), present.end(), [&](const EngineUsbDevice& device) {
    return std::find(m_unit.places.begin(), m_unit.places.end(), device.place) != m_unit.places.end();
  });
}

void CDfuUpdate::OnDfuCallback(CFirmwareJob& job, const DfuJobContext& context) {
  // The record is taken before the checks below, so a dropped one still leaves the queue and later
  // calls stay in step with their records.
  const std::optional<CDfuCallbackData> record = m_listCallbacks.Take();
  // What an engine reports once its job has ended changes nothing.
  if (!record || m_nActiveEngine == 0 || job.m_bFinished) return;
  LookAtTheBus();
  switch (record->m_nKind) {
    // The record is queued again as kind 1 with a post of its own and handled on that later call;
    // if others wait, it is dropped.
    case 0:
      // An event counts as a progress report when nothing else waits.
      OnDfuProgress(record->m_nValue, record->m_status);
      break;
    case 1:
      OnState(job, *record, context);
      break;
    default:
      OnActivityEnded(job, *record, context);
      break;
  }
}

// Reached from the applying state or, failing that, from the end of the manifest. The flag set
// here is what lets ContinueDfu arm the device wait.
void CDfuUpdate::RestartSeen(CFirmwareJob& job, const DfuJobContext& context) {
  m_page.m_bRestartSeen = 1;
  job.m_nStep = FWSTEP_RESTARTING;
  job.SetStatusAll(
      [&](int l) { return UpdateRunningText(context.nPage, context.nUsbStatus, GetStrDeviceRestarting(l), l); });
}

void CDfuUpdate::OnState(CFirmwareJob& job, const CDfuCallbackData& record, const DfuJobContext& context) {
  const platform::DfuStatus& status = record.m_status;
  const bool bQuiet = IsWithoutEnginePopups(context.nDeviceTarget);
  if (status.activity == platform::kDfuActivityDownload) TakeDownloadShare(job, record.m_nValue);
  switch (status.state) {
    case platform::kDfuStateWaiting:
      job.m_nStep = FWSTEP_TRANSFERRING;
      // Without a pop-up each waiting report asks for one. Once it is open, or when the device is
      // not in normal mode, the reports are counted in the other branch.
      if (IsInNormalMode(context.nUsbStatus) && job.GetPopup() == nullptr) {
        // The device switches to firmware-management mode while its button
        // is held.
        if (!bQuiet) m_host.ShowHoldPopup(job, false);
      } else {
        // Estimated progress stays off until ContinueDfu turns it on for the next activity.
        m_page.m_bEstimateProgress = 0;
        m_page.m_nHoldCount = m_page.m_nHoldCount + 1;
        // The test is "more than", so reports 1 to 20 pass quietly and the 21st shows the pop-up
        // and starts the count again.
        if (!bQuiet && m_page.m_nHoldCount > kHoldReportsBeforePopup) {
          m_page.m_nHoldCount = 0;
          if (job.GetPopup() == nullptr) m_host.ShowHoldPopup(job, false);
        }
      }
      job.m_nTicks2 = 0;
      job.m_nTicks1 = 0;
      break;
    case platform::kDfuStateConnected:
      // For 0x5310 the pop-up stays open here and is closed when the reconfigure ends, in
      // ContinueDfu.
      if (context.nDeviceTarget != kPairModel) job.ClosePopup();
      break;
    case platform::kDfuStateApplying:
      RestartSeen(job, context);
      if (!bQuiet && job.GetPopup() == nullptr) m_host.ShowHoldPopup(job, true);
      job.m_nTicks2 = 0;
      job.m_nTicks1 = 0;
      break;
    case platform::kDfuStateRestarting:
      // May be asked again when the manifest ends; the host ignores it while the wait runs.
      m_host.ArmDeviceWait();
      break;
    default:
      break;
  }
}

void CDfuUpdate::TakeDownloadShare(CFirmwareJob& job, int nPercent) {
  // A device taken over in firmware-management mode never waited for its
  // button: its download is the transfer all the same.
  if (job.m_nStep < FWSTEP_TRANSFERRING) job.m_nStep = FWSTEP_TRANSFERRING;
  // Repeated states carry no percentage: the share only grows.
  const int nShare = std::clamp(nPercent, 0, 100) * (kTransferShareFull / 100);
  // A report of 0 after one of 40 leaves the share at 40 percent, and 130 is clamped to 100. Since
  // the division comes first, kTransferShareFull has to be a multiple of 100 for a complete
  // download to reach it.
  if (nShare > job.m_nTransferShare) job.m_nTransferShare = nShare;
}

void CDfuUpdate::OnActivityEnded(CFirmwareJob& job, const CDfuCallbackData& record, const DfuJobContext& context) {
  const platform::DfuStatus& status = record.m_status;
  if (status.result) return ContinueDfu(job, status, context);
  const int nCode = status.result.GetCode();
  // The session's device has gone: the unit, whoever else is on the bus.
  if (nCode == platform::kDfuNoDevice) m_bUnitLeft = true;
  const bool bOtherDevice = nCode == platform::kDfuOtherDevice || nCode == platform::kDfuNoResponse;
  // Everything but a take-over answered by another device, or not answered, ends the job here with
  // the code of its activity.
  if (status.activity != platform::kDfuActivityTakeOver || !bOtherDevice) {
    return FailOnDevice(job, context, GetStrCannotUpdate, ActivityFailureCode(status.activity));
  }
  // The device engine 1 was taken over by did not answer as its own: the
  // other engine's device may be the one in firmware-management mode.
  if (context.nDeviceTarget == kPairModel || m_nActiveEngine == 2) return Fail(job, context, GetStrCannotUpdate, "");
  job.m_nError = 1;
  job.SetStatusAll(
      [&](int i) { return UpdateFailureText(context.nPage, context.nUsbStatus, GetStrCannotUpdate, "", i); });
  StartSecondDevice(job, context);
}

// Called after engine 2 has started; from here ActiveSession returns its session. Progress resumes
// at 50 because the first device accounts for the first half.
void CDfuUpdate::BeginSecondEngine(CFirmwareJob& job) {
  m_nActiveEngine = 2;
  BeginJobPhase(job, m_page);
  job.m_nProgress = 50;
  job.m_nStep = FWSTEP_RECONFIGURE;
}

// The active engine changes after a successful start and not before, so a failure leaves the
// numbers as they were and the job finished.
bool CDfuUpdate::StartSecondDevice(CFirmwareJob& job, const DfuJobContext& context) {
  if (FailWhereOtherSeen(job, context)) return false;
  // Without a second device bound there is no engine to start.
  if (!m_bEngine2Created || !m_engine2 || !m_engine2->StartReconfigure(false, true, job.GetPackagePath())) {
    FailOnDevice(job, context, GetStrCannotGetDevice, "");
    return false;
  }
  BeginSecondEngine(job);
  return true;
}

// The ended activity picks the next: reconfigure or take-over leads to the download, the download
// to the manifest, and the manifest to the device wait. The hold count restarts with each
// activity.
void CDfuUpdate::ContinueDfu(CFirmwareJob& job, const platform::DfuStatus& status, const DfuJobContext& context) {
  m_page.m_nHoldCount = 0;
  m_page.m_bEstimateProgress = 1;
  platform::IDfuSession* session = ActiveSession();
  const std::string path = job.GetPackagePath();
  bool bStarted = true;
  switch (status.activity) {
    case platform::kDfuActivityReconfigure:
      job.ClosePopup();
      [[fallthrough]];
    case platform::kDfuActivityTakeOver:
      // The device in firmware-management mode tells no address.
      if (FailWhereOtherSeen(job, context)) return;
      bStarted = session != nullptr && session->StartDownload(path);
      // The host is told once per job: the download to the second device of 0x5310 finds the flag
      // set.
      if (bStarted && !m_bDownloadStarted) {
        m_bDownloadStarted = true;
        m_host.FirmwareMoves();
      }
      break;
    case platform::kDfuActivityDownload:
      bStarted = session != nullptr && session->StartManifest();
      break;
    default:
      // A manifest that has ended means a restart, even when the report of
      // the restart itself did not come through.
      if (status.activity == platform::kDfuActivityManifest && m_page.m_bRestartSeen == 0) RestartSeen(job, context);
      // True whether the restart was reported as a state or inferred just above.
      if (m_page.m_bRestartSeen == 1) m_host.ArmDeviceWait();
      break;
  }
  // A missing session and a refused start both end up here, so the job cannot stay waiting for a
  // report that will not come.
  if (!bStarted) FailOnDevice(job, context, GetStrCannotUpdate, "");
}

void CDfuUpdate::DestroyEngines() {
  // What the sessions report from here on changes nothing.
  m_nActiveEngine = 0;
  // The sessions are moved out first, so the members are already empty while the exchange runs and
  // a second call finds nothing to destroy.
  std::unique_ptr<platform::IDfuSession> sessions[] = {std::move(m_engine1), std::move(m_engine2)};
  if (sessions[0] || sessions[1]) {
    // A session's end waits for its activity, which may be in a transfer
    // with the device: it ends off the window's thread.
    m_host.ExchangeWithDevices([&sessions] {
      for (std::unique_ptr<platform::IDfuSession>& session : sessions) {
        // Destroy comes before the release, as the session still holds this object as its
        // callback.
        if (session) session->Destroy();
        session.reset();
      }
    });
  }
  m_bEngine1Created = 0;
  m_bEngine2Created = 0;
  m_nActiveEngine = 0;
  m_bDownloadStarted = false;
  m_bOtherSeen = false;
  m_bUnitLeft = false;
  // Emptied last, because the sessions may queue records until Destroy has returned; calls already
  // posted for them find an empty queue and do nothing. m_unit is kept, so UnitPlaces still
  // answers until the next StartDfu.
  m_listCallbacks.Clear();
}
