#pragma once
// The DFU engine path of a firmware update: after the dispatcher's checks it
// binds one engine session per device of the unit, starts the reconfigure of
// the first, and chains the activities (reconfigure, download, manifest) as
// each one ends, until the device restarts and the update page's device wait
// takes over. The two-device model 0x5310 is updated one device after the
// other, the second started by the device wait.
//
// The sessions are bound to the unit the window recognised, never to
// whatever devices of its model the engine lists: once the engine's start
// pause is over, each device bound tells the unit's address, or, where it
// cannot tell one (in firmware-management mode), is where the unit was, with
// no other device of the unit's ids on the bus (CheckEngineUnit). From then
// on the bus is looked at with every report of the engine: a device of the
// unit's ids seen anywhere else (more of them than the unit has, where the
// USB layer tells no places) is another unit, which a device in
// firmware-management mode cannot be told from; no download is started
// after one has been seen. Where nothing tells, nothing more is sent and the
// job fails, saying why. A device that leaves the bus during an activity
// (the session reports it gone) is the unit gone, whoever else is there.
//
// The engine reports on threads of its own. Its callbacks only queue a
// record (CDfuCallbackData) under the queue's lock and ask the host to call
// OnDfuCallback once on the user-interface thread; everything else (the job
// record, the pop-ups, the device wait, the next activity) happens there,
// one record per call, in the engine's order.
//
// Failures end the job: the failure texts in the 13 languages, the error
// flag, the job finished. Every activity that ends unsuccessfully ends the
// job this way, so the window is never left waiting for an activity that
// will not come.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "firmware/DeviceWait.h"
#include "firmware/FirmwareJob.h"
#include "firmware/UpdateWorker.h"
#include "platform/DfuEngine.h"

// One engine callback as it was made; never changed once queued.
struct CDfuCallbackData {
  int m_nKind = 0;  // 0 event, 1 progress, 2 an activity ended
  int m_nValue = 0;
  platform::DfuStatus m_status;
};

// The records between the engine's threads and the user-interface thread,
// first in, first out.
class CDfuCallbackQueue {
 public:
  void Push(CDfuCallbackData record);
  // Appends only while the queue is empty (progress reports are coalesced);
  // false when the record was dropped.
  bool PushIfEmpty(CDfuCallbackData record);
  // The head record, taken out; nothing when the queue is empty.
  std::optional<CDfuCallbackData> Take();
  std::size_t Size() const;
  void Clear();

 private:
  mutable std::mutex m_mutex;
  std::deque<CDfuCallbackData> m_records;
};

// What the engine path asks of the update page.
class IDfuPathHost {
 public:
  virtual ~IDfuPathHost() = default;
  // Any thread: CDfuUpdate::OnDfuCallback is to run once on the
  // user-interface thread (one call per record queued).
  virtual void PostDfuCallback() = 0;
  // User-interface thread: the press-and-hold pop-up of the job, naming one
  // button or two.
  virtual void ShowHoldPopup(CFirmwareJob& job, bool bTwoButtons) = 0;
  // User-interface thread: the device wait (IDT_FW_WAITDEVICE) starts unless
  // it runs already.
  virtual void ArmDeviceWait() = 0;
  // A fixed wait on the user-interface thread; the job's progress and
  // status texts are shown meanwhile.
  virtual void Pause(int nMs) = 0;
  // User-interface thread: whether the engine may still be started on the
  // device (not once a close waits for the update).
  virtual bool MayStartOnDevice() = 0;
  // User-interface thread: the engine was not started, as a close waits:
  // the job ends as given up for the close, the device as it was.
  virtual void GiveUpForClose(CFirmwareJob& job) = 0;
  // User-interface thread: the first download of the job has started: the
  // firmware moves.
  virtual void FirmwareMoves() = 0;
  // User-interface thread: runs exchange, which asks the devices, where the
  // window does not wait on it; returns once it has run.
  virtual void ExchangeWithDevices(const std::function<void()>& exchange) = 0;
};

// The main window's state the texts and rules of a job depend on.
struct DfuJobContext {
  int nPage = 3;
  int nUsbStatus = 0;
  int nDeviceTarget = 0;
};

// Models that never get an instruction pop-up from the engine path.
bool IsWithoutEnginePopups(int nTarget);

// How long the engine path waits for a headset switched over HID to show up
// in firmware-management mode: ten minutes. The update page waits for it
// before the engine starts.
constexpr int kSwitchedDeviceWaitMs = 600 * 1000;

class CDfuUpdate final : public platform::IDfuCallback {
 public:
  CDfuUpdate(CUpdatePageState& page, IDfuPathHost& host);
  ~CDfuUpdate() override;
  CDfuUpdate(const CDfuUpdate&) = delete;
  CDfuUpdate& operator=(const CDfuUpdate&) = delete;

  // Binds a session to each device of unit in the engine's list (the first
  // to engine 1, the second of 0x5310 to engine 2) once each is confirmed as
  // the unit's, and starts the reconfigure of engine 1 with the job's
  // package. The engine's list must hold as many devices of the route as
  // the model takes. The job is at step 5; a failure is written into it and
  // finishes it. The engine's list is read once: a switched headset has
  // been waited for before.
  void StartDfu(CFirmwareJob& job, const DfuJobContext& context, const UpdatedUnit& unit);

  // User-interface thread: handles the head record of the queue. Records
  // that arrive while no engine runs (the job has ended) are dropped.
  void OnDfuCallback(CFirmwareJob& job, const DfuJobContext& context);

  // The second engine's device is reconfigured: after the device wait found
  // the first device of 0x5310 back, or when the first engine's device did
  // not answer as its own. False (the job failed) when it cannot be started.
  bool StartSecondDevice(CFirmwareJob& job, const DfuJobContext& context);

  // The job has ended: every session bound is destroyed (no callback
  // follows), the queue emptied, no engine is active, no download started
  // and no unit away. The sessions end through the host's exchange
  // (ExchangeWithDevices), as their end waits for the activity under way.
  void DestroyEngines();

  // A download has been started in this job: the firmware moves (or has
  // moved) to a device.
  bool HasStartedDownload() const { return m_bDownloadStarted; }

  // Where the unit's devices were once the sessions were bound (the unit's
  // places as StartDfu was given them, where the USB layer tells none).
  const std::vector<std::string>& UnitPlaces() const { return m_unit.places; }
  // The unit left the bus during an activity of this job (a session
  // reported its device gone) and is not back where it was: not on the bus
  // at its places, or, where the USB layer tells no places, at all.
  bool IsUnitAway() const;

  // The engine that runs the current activity: 1 or 2, 0 while none runs.
  int m_nActiveEngine = 0;
  int m_bEngine1Created = 0;
  int m_bEngine2Created = 0;
  CDfuCallbackQueue m_listCallbacks;

  // --- the engine's callback slots (engine threads) ---
  void OnDfuEvent(int nValue, const platform::DfuStatus& status) override;
  void OnDfuProgress(int nValue, const platform::DfuStatus& status) override;
  void OnDfuComplete(int nValue, const platform::DfuStatus& status) override;

 private:
  void QueueCallback(int nKind, int nValue, const platform::DfuStatus& status);
  void OnState(CFirmwareJob& job, const CDfuCallbackData& record, const DfuJobContext& context);
  // A report of the download: the percentage of the image sent so far is
  // the job's share of the transfer.
  void TakeDownloadShare(CFirmwareJob& job, int nPercent);
  void OnActivityEnded(CFirmwareJob& job, const CDfuCallbackData& record, const DfuJobContext& context);
  // Starts the next activity after a successful one.
  void ContinueDfu(CFirmwareJob& job, const platform::DfuStatus& status, const DfuJobContext& context);
  // Reconfigure started on the second engine: the job goes on from step 6.
  void BeginSecondEngine(CFirmwareJob& job);
  // The device applies its image and restarts: the job waits for it, and
  // the status line asks to keep it connected.
  void RestartSeen(CFirmwareJob& job, const DfuJobContext& context);
  void Fail(CFirmwareJob& job, const DfuJobContext& context, const std::function<std::string(int nLanguage)>& reason,
            const std::string& code = {}, bool bOnDevice = false);
  // The same for a failure to reach the device (the engine finds none, or
  // an activity on it ends unsuccessfully): written as such
  // (CFirmwareJob::SetDeviceFailureStatusAll), so that a device gone from
  // the bus is said with the code kept.
  void FailOnDevice(CFirmwareJob& job, const DfuJobContext& context,
                    const std::function<std::string(int nLanguage)>& reason, const std::string& code);
  platform::IDfuSession* ActiveSession();
  // Looks at the bus: a device of the unit's ids elsewhere than its places
  // is another unit seen (m_bOtherSeen).
  void LookAtTheBus();
  // Nothing more is sent to a device that cannot tell its address once
  // another unit has been seen since the sessions were bound: the job fails
  // (true).
  bool FailWhereOtherSeen(CFirmwareJob& job, const DfuJobContext& context);

  CUpdatePageState& m_page;
  IDfuPathHost& m_host;
  std::unique_ptr<platform::IDfuSession> m_engine1;
  std::unique_ptr<platform::IDfuSession> m_engine2;
  bool m_bDownloadStarted = false;
  // The unit the sessions are bound to.
  UpdatedUnit m_unit;
  bool m_bOtherSeen = false;
  bool m_bUnitLeft = false;
};
