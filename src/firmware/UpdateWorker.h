#pragma once
// The frame of a firmware update worker: the thread it runs on, what it is
// given when it starts, and the services every transfer path shares.
//
// The update dispatcher (on the update page, user-interface thread) fills an
// UpdateRequest from the main window's state, resets the job and starts one
// worker function on the page's CUpdateWorkerThread:
//
//   m_worker.Start([=](CUpdateWorkerThread& thread) {
//     CUpdateWorker w(request, job, pageState, waitingForOk, host, thread);
//     HidUpdateThread(w);
//   });
//
// A worker touches no window and no member of the main window: it reads the
// request (a snapshot taken at dispatch), writes the job record, the page's
// shared flags (CUpdatePageState) and the main window's m_bWaitingForOk, and
// asks the user-interface thread for everything else through IUpdateHost.
// It ends by finishing the job (m_bFinished, failure or success) or by
// handing over to the device wait (step 9, RequestDeviceWait).
//
// Sleeps go through the thread: they end early when the window closes
// (Stopping() is then true and the worker leaves at once, reporting
// nothing), and a test clock can let them pass at once.
//
// When the session ends (a logout, or a close asked while the update runs),
// a worker whose firmware has not begun to move gives up, wherever it is:
// every wait before the first byte of firmware goes to the device (the
// confirmation of a settings archive that failed, the device's button, the
// device reopening its interface in its update mode and the tries to open
// it) ends at once, and the worker leaves as when the window closes, sending
// nothing more; the page ends its job, and the device keeps the firmware it
// runs. The steps that send firmware say when it begins to move
// (CUpdateWorkerThread::FirmwareMoves); from then on the worker goes on to
// its end, as a device left half-written is the worst outcome.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "device/DeviceProfile.h"
#include "firmware/FirmwareJob.h"
#include "firmware/FlashLoader.h"
#include "platform/FileWaits.h"
#include "platform/HidHandle.h"
#include "transport/UnitIdentity.h"

// Members of the update page that the workers write (the page derives from
// this record).
struct CUpdatePageState {
  // The user accepted the new-firmware offer: the download starts the update
  // when it is done. Cleared by every failure.
  std::atomic<int> m_bAutoUpdate{0};
  // Progress reports counted for the press-and-hold pop-up (engine path).
  std::atomic<int> m_nHoldCount{0};
  // The monitor advances its own progress estimate.
  std::atomic<int> m_bEstimateProgress{0};
  // The device has announced its restart (engine path).
  std::atomic<int> m_bRestartSeen{0};
};

// What the user-interface thread does for a worker. Every call returns at
// once; the work is queued to that thread.
class IUpdateHost {
 public:
  virtual ~IUpdateHost() = default;
  // Starts the wait for the device (the page's IDT_FW_WAITDEVICE, every
  // 500 ms) unless one runs already.
  virtual void RequestDeviceWait() = 0;
  // The settings archive was written at time: the main window's profile
  // keeps it as its archive time.
  virtual void ArchiveWritten(std::int64_t time) = 0;
  // The log of the last run of the flash loader (kept by the page).
  virtual void KeepToolLog(std::string log) = 0;
  // Closes the main window's HID handles (its copies only: a worker keeps
  // the handles it holds until it lets them go); done runs on the
  // user-interface thread once they are closed.
  virtual void CloseHidHandles(std::function<void()> done) = 0;
};

// Time as the workers see it. The real clock sleeps; a test clock lets the
// time pass at once.
class IUpdateClock {
 public:
  virtual ~IUpdateClock() = default;
  virtual void Sleep(int ms) = 0;
};

// The main window's state at dispatch, as the worker needs it.
struct UpdateRequest {
  int nPage = 3;           // 3 update page, 4 restore page
  int nUsbStatus = 0;      // passed to the heading texts
  int nDeviceTarget = 0;   // model the package must be for
  // The unit the update is for (its model nDeviceTarget): the interfaces
  // the worker opens afresh are found by it.
  UnitIdentity unit;
  // What the act has learnt of the unit on the bus since it began (where
  // the window found it before the worker started, another unit seen): the
  // worker's finds go on from it. Null: the worker's act begins with it.
  std::shared_ptr<UnitTrail> trail;
  std::filesystem::path packagePath;
  HidHandle hHidDevice;    // first and second HID interface of the device
  HidHandle hHidDevice2;
  CDeviceProfile profile;  // the recognised device, for the settings archive
  // The voice-prompt language chosen on the update page (its English name).
  std::string firmwareLanguage;
  FlashLoaderSettings flashLoader;  // the microcontroller's flash loader (two-chip updater)
  std::filesystem::path archivePath;  // settings archive of the model; empty: none can be named
  // The waits for the data folder the archive is written within (the
  // window's, which a close cuts short): one not written by then failed.
  platform::FileWaits fileWaits;
};

// One worker thread at a time. Destroying it stops and joins the thread.
class CUpdateWorkerThread {
 public:
  using Body = std::function<void(CUpdateWorkerThread& thread)>;

  CUpdateWorkerThread() = default;
  ~CUpdateWorkerThread();
  CUpdateWorkerThread(const CUpdateWorkerThread&) = delete;
  CUpdateWorkerThread& operator=(const CUpdateWorkerThread&) = delete;

  // Runs body on a new thread. A thread that ran before is joined first (it
  // has ended its job; the busy flag keeps a second update from starting
  // while one runs). False when no thread could be made.
  bool Start(Body body);
  // Asks the running body to stop, wakes its sleep and joins the thread.
  void Stop();
  // Asks the running body to stop and wakes its sleep, without waiting for
  // it (a job given up while its worker is busy: the worker leaves quietly
  // as soon as it can).
  void Cancel();
  // True from Start until the body has returned.
  bool IsRunning() const { return m_bRunning.load(); }
  // Asked to stop, or given up at the session's end.
  bool Stopping() const { return m_bStop.load() || m_nWait.load() == kGivingUp; }

  // User-interface thread: the session ends. A worker whose firmware has
  // not begun to move gives up (true, also when it has already): its sleeps
  // end at once and it is Stopping. One whose firmware moves goes on
  // (false).
  bool EndSession();
  // User-interface thread: the close that ended the session was dropped;
  // the next Start runs as ever.
  void KeepOn() { m_bSessionEnded = false; }
  // The session's end made the body give up (until the next Start).
  bool GaveUp() const { return m_nWait.load() == kGivingUp; }
  // The body's firmware began to move (FirmwareMoves; until the next Start).
  bool FirmwareMoved() const { return m_nWait.load() == kFirmwareMoving; }

  // Worker: the first byte of firmware is about to go to the device (or the
  // device about to be put where only its new firmware brings it back):
  // from now on the session's end lets the worker go on. False when it has
  // given up already (also when the session had ended before it started):
  // nothing is to be sent.
  bool FirmwareMoves();

  // Lets ms milliseconds pass on the worker; false when it was asked to stop.
  bool Sleep(int ms);
  // Waits until done() holds (polled every few milliseconds of real time),
  // for at most nLimitMs; false when it was asked to stop.
  bool WaitUntil(const std::function<bool()>& done, int nLimitMs);

  // A clock for the workers' sleeps (tests); null: real time.
  void SetClock(IUpdateClock* pClock) { m_pClock = pClock; }

 private:
  void Join();

  // Where the body is as far as the session's end is concerned.
  enum : int { kBeforeFirmware, kFirmwareMoving, kGivingUp };

  std::thread m_thread;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bRunning{false};
  std::atomic<bool> m_bSessionEnded{false};
  std::atomic<int> m_nWait{kBeforeFirmware};
  std::mutex m_mutex;
  std::condition_variable m_wake;
  IUpdateClock* m_pClock = nullptr;
};

// How firmware travels to a device, for the time it takes on the link.
enum class LinkForm {
  kStandardReports,  // chunks of up to 1019 bytes in 1023-byte reports, each acknowledged (67 bytes)
  kShortReports,     // up to 61 bytes in 65-byte reports, each acknowledged (65 bytes)
  kControlReports,   // up to 58 bytes in 62-byte control reports, the reply after one poll
  kAuxChipReports,   // up to 58 bytes in 1023-byte reports, each acknowledged
};

// The time nBytes of firmware take in form on a USB full-speed link (one
// 64-byte packet per 1 ms frame), in microseconds.
std::uint64_t ExpectedLinkUs(std::uint64_t nBytes, LinkForm form);

// What a worker's transfer will do, in the time each step is expected to
// take: the firmware's bytes on the link, and the fixed waits between and
// after them (most of them the device's restarts) up to the handover to
// the device wait. The bar shows the share of that time done.
class CTransferPlan {
 public:
  CTransferPlan& Bytes(std::uint64_t nBytes, LinkForm form) {
    m_nTotalUs += ExpectedLinkUs(nBytes, form);
    return *this;
  }
  CTransferPlan& Wait(int nMs) {
    m_nTotalUs += std::uint64_t(nMs > 0 ? nMs : 0) * 1000;
    return *this;
  }
  std::uint64_t TotalUs() const { return m_nTotalUs; }

 private:
  std::uint64_t m_nTotalUs = 0;
};

// The services of a running worker.
class CUpdateWorker {
 public:
  CUpdateWorker(UpdateRequest request, CFirmwareJob& job, CUpdatePageState& page, std::atomic<int>& waitingForOk,
                IUpdateHost& host, CUpdateWorkerThread& thread);

  const UpdateRequest& Request() const { return m_request; }
  CFirmwareJob& Job() { return m_job; }
  CUpdatePageState& Page() { return m_page; }
  IUpdateHost& Host() { return m_host; }

  bool Stopping() const { return m_thread.Stopping(); }
  bool Sleep(int ms) { return m_thread.Sleep(ms); }

  // Status texts in the 13 languages: the failure heading of the page and
  // the reason, followed by code ("[9][0]") (UpdateFailureText); the job's
  // error flag is set. "Cannot get status", the reason of every failure to
  // reach the device, is written as such a failure
  // (CFirmwareJob::SetDeviceFailureStatusAll), saying what the last look
  // for the unit found where it did not find it as itself: only another
  // unit of the model ("Not the recognized device"), another that cannot be
  // told from it, or the unit silent. The refusal of a firmware's begin
  // (GetStrTransferRefused) is written as such a failure too.
  void SetFailure(std::string (*reason)(int nLanguage), const std::string& code = {});
  // The running heading of the page alone, or followed by the sentence of
  // the step (JoinAfterSentence).
  void SetRunning(std::string (*reason)(int nLanguage) = nullptr);
  // Ends the job after a failure: finished, no automatic update. Nothing
  // while the worker is Stopping: the window closes, or the page ends the
  // job of a worker that gave up.
  void FailureExit();

  // The settings archive before the transfer (update page only; a restore
  // never writes it). When it cannot be written the job waits at step 11
  // until the user has confirmed the backup-failed box; with bWaitAlways the
  // confirmation wait also runs after a written archive (it ends at once
  // when nobody waits). Nothing has reached the device yet: a session that
  // ends meanwhile makes the worker give up. False when the window closes
  // or the worker gives up.
  bool ArchiveSettings(bool bWaitAlways);

  // The first byte of firmware is about to go to the device (see
  // CUpdateWorkerThread::FirmwareMoves); false when the worker has given up.
  bool FirmwareMoves() { return m_thread.FirmwareMoves(); }

  // Prepares the job for the transfer: no error, hold count 0, progress
  // estimate on, tick counters 0, step 7.
  void BeginTransfer();

  // The transfer about to run, step by step (CTransferPlan): from now on
  // the job's share of the transfer follows the steps done, the device's
  // restart included up to the handover to the device wait.
  void PlanTransfer(const CTransferPlan& plan);
  // nBytes of firmware have reached the device in form (or need not be
  // sent). After a restart wait the status line speaks of the transfer
  // again. Nothing is counted without a plan.
  void CountSentBytes(std::uint64_t nBytes, LinkForm form);
  // A fixed wait of the plan, nMs long: slept in steps of
  // kPlannedWaitStepMs, each counted as done, so that the bar moves on
  // through it. False when the window closes meanwhile.
  bool PlannedWait(int nMs);
  // A planned wait while the device takes its firmware and restarts (or
  // restarts an interface): the status line asks the user to keep it
  // connected until the transfer goes on or the device is back.
  bool RestartWait(int nMs);
  // A wait of no planned length, nMs long: for the user to press the
  // device's button, or for the device to become ready. Its time is added
  // to the plan and counted as done, so that the bar moves on through it.
  // False when the window closes meanwhile.
  bool UnplannedWait(int nMs);
  // The pause after a look for the device that did not find it (or found
  // it not ready), nMs long: the status line says that the program waits
  // for the device and what the user can do (or, where the look found
  // another unit of the model, that another device is connected), and the
  // wait is unplanned.
  // False when the window closes meanwhile.
  bool WaitForDevice(int nMs);
  // The device the worker waited for is there: the status line speaks of
  // the transfer again.
  void DeviceFound();
  // A planned wait that is not needed (its step was found done): counted
  // as done at once.
  void SkipPlannedWait(int nMs);

  // Has the user-interface thread close the main window's HID handles and
  // waits until it has (a device about to restart, or an interface about to
  // be opened afresh), then lets go of the request's own copies, so that
  // nothing holds the old interfaces any longer. False when the window
  // closes meanwhile.
  bool CloseHidHandles();

  // After an attempt the worker deferred and its pause: the device's
  // interface looked for afresh as the device wait's retry has it
  // (CDeviceWait), up to nTries times, kReopenPauseMs apart, the status line
  // saying what is waited for meanwhile. Empty when it does not show up or
  // the window closes meanwhile.
  HidHandle AwaitDeviceAgain(int nTries);

  // Opens the unit's interface with nProductId (its own, or one it shows
  // besides), up to nTries times: the first try at once, kReopenPauseMs
  // after each that fails. The unit's, among the interfaces of that product
  // id, as FindUnitInterfaces finds it in the middle of a transfer, on the
  // act's trail: its address read back, or, where it does not tell it, at
  // the place where the act left the unit with no other unit of the model
  // seen since the act began; nothing else is ever taken (a failure that
  // follows says why). A unit found silent is not asked again: the tries
  // end at once. Empty when none succeeds or the window closes meanwhile.
  HidHandle OpenHidDeviceRetrying(int nProductId, int nTries);
  // The unit's two interfaces (the two-chip unit's chips) as the same find
  // opens them, up to nTries times; false when they did not open or the
  // window closes meanwhile.
  bool OpenBothRetrying(HidHandle& first, HidHandle& second, int nTries);
  // The act's trail (UpdateRequest::trail, made when the request had none).
  UnitTrail& Trail() { return *m_request.trail; }

  // The transfer is done: step 9, the device wait asked for. The job stays
  // unfinished: the device wait finishes it when the device is back.
  void HandOverToDeviceWait();

 private:
  UpdateRequest m_request;
  CFirmwareJob& m_job;
  CUpdatePageState& m_page;
  std::atomic<int>& m_waitingForOk;
  IUpdateHost& m_host;
  CUpdateWorkerThread& m_thread;
  void ShowShare();
  // A wait of nMs in steps of kPlannedWaitStepMs, each counted as done; an
  // unplanned one adds its steps to the plan (and counts nothing when there
  // is no plan). False when the window closes meanwhile.
  bool CountedWait(int nMs, bool bUnplanned);

  // What the status line says besides the running heading.
  enum class Shown { kHeading, kRestarting, kWaiting, kOtherDevice };
  void Show(Shown shown);

  std::uint64_t m_nPlannedUs = 0;  // the plan's expected time
  std::uint64_t m_nDoneUs = 0;     // the expected time of the steps done
  Shown m_shown = Shown::kHeading;
  // The unit as the last look for its interfaces found it: a failure that
  // follows says so, whatever its step.
  void NoteLook(UnitFound found);
  enum class LastLook { kNothing, kUntold, kUntoldBesideOther, kOtherUnit, kSilent };
  LastLook m_lastLook = LastLook::kNothing;
  // One look for the unit's interfaces as OpenHidDeviceRetrying makes it.
  // (bBoth: until both interfaces are there).
  bool FindRetrying(int nProductId, int nTries, HidHandle& first, HidHandle& second, bool bBoth);
};

// A whole transfer in CFirmwareJob::m_nTransferShare.
constexpr int kTransferShareFull = 10000;
// The steps of a planned wait: the page shows the bar five times a second.
constexpr int kPlannedWaitStepMs = 200;

// Pause between two attempts to open an interface that is not there (yet).
constexpr int kReopenPauseMs = 1000;
// How long a worker waits for the user-interface thread to close the main
// window's handles before it goes on without (it holds none of them itself
// by then).
constexpr int kCloseHandlesLimitMs = 10000;

// A new phase of the job begins (the transfer, or the engine started): no
// error, hold count 0, the progress estimate on, the tick counters 0, no
// share of a transfer counted yet.
void BeginJobPhase(CFirmwareJob& job, CUpdatePageState& page);

// Failure text of one language: "<failed heading>. <reason>." or, with a
// code, "<failed heading>. <reason><code>"; a reason that only says the
// heading again (RestatesFailureHeading) is left out ("<failed
// heading><code>").
std::string UpdateFailureText(int nPage, int nUsbStatus, const std::function<std::string(int nLanguage)>& reason,
                              const std::string& code, int nLanguage);
// What a running job says in one language: the running heading, followed by
// reason when it is not empty.
std::string UpdateRunningText(int nPage, int nUsbStatus, const std::string& reason, int nLanguage);
// The job's status while it waits for its device: running, waiting for the
// device, and what the user can do meanwhile.
void SetWaitingForDeviceStatus(CFirmwareJob& job, int nPage, int nUsbStatus);
// The job's status while the box says that the settings archive failed and
// waits for the user's OK, as a warning: running, "Cannot make backup
// firmware".
void SetBackupFailedStatus(CFirmwareJob& job, int nPage, int nUsbStatus);
