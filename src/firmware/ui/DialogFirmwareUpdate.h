#pragma once
// Page 3: firmware update, and the home of the update machinery.
//
// The user sees the package to install (Browse), the latest firmware the
// update server offers for the device (Download) and, when the server has it
// in several voice-prompt languages, the list of variants. ACTION (UPDATE)
// starts the update through StartUpdate.
//
// Everything here runs on the user-interface thread, except the network
// and the update itself. The page's timers do the work between the user's
// clicks:
//   IDT_FW_SERVERCHECK  starts reading the server's firmware index (once,
//                       500 ms after the page is shown, on a thread of its
//                       own); once it is read a newer firmware may be offered;
//   IDT_FW_DOWNLOAD     starts the download of the chosen server file, which
//                       runs on a thread of its own with progress;
//   IDT_FW_MONITOR      every second turns the job record into progress,
//                       pop-ups and, at the end, the final box and the
//                       re-identification of the device;
//   IDT_FW_PROGRESS     five times a second while a job runs shows the
//                       job's progress, raised to the share of the firmware
//                       its transfer has sent;
//   IDT_FW_WAITDEVICE   every 500 ms after the transfer looks for the device
//                       until it is back with its new firmware; and, for
//                       the models switched over HID, before the engine
//                       starts, until the switched headset shows up in
//                       firmware-management mode (CDeviceWait, which says
//                       what is back, what is another device, how long the
//                       wait lasts and what the status line says). What a
//                       look asks of the devices runs on a thread of its
//                       own, one look at a time: a tick moves the bar and
//                       counts toward the wait's bound whether or not the
//                       devices have answered, and their answer is judged
//                       here once it comes, so that a unit that answers
//                       late, or never, never holds up the window.
// The dispatcher (DispatchUpdate) starts one worker thread per update
// (firmware/UpdateWorker.h); workers report only through the job record and
// ask this page for the rest (IUpdateHost, carried out here on the
// user-interface thread). The BlueCore models, the four-number camera and
// the models switched over HID take the chip's DFU engine instead
// (firmware/DfuUpdate.h): the dispatcher checks device and package, and the
// engine's callbacks come back to this thread as queued records. The page
// stops and joins its threads (the server's work it stops without waiting:
// CServerWork), and releases the engine, when it is destroyed.

#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/PageDialog.h"
#include "app/ServerFileDownload.h"
#include "app/ServerListFetch.h"
#include "firmware/DeviceWait.h"
#include "firmware/DfuUpdate.h"
#include "firmware/FirmwareJob.h"
#include "firmware/StoreKeyWrites.h"
#include "firmware/UpdateDevice.h"
#include "firmware/UpdateMonitor.h"
#include "firmware/UpdateOffer.h"
#include "firmware/UpdatePaths.h"
#include "firmware/UpdateWorker.h"
#include "platform/WebDownload.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CDeviceProfile;

// Whether the server check offers a newer firmware: 1 at start; the main
// window's language switch sets 0 before it runs the check again, and the
// check sets it back to 1.
extern int g_bOfferNewFirmware;

// Chooses the files of the page: the package Browse installs, the file a
// download is saved to. The page uses the toolkit's file dialogs unless
// another chooser is set (tests).
class IFileChooser {
 public:
  virtual ~IFileChooser() = default;
  // A package to open, starting in folder, among the files filter names
  // ("<words> (<patterns>)"); nullopt when cancelled.
  virtual std::optional<std::string> ChoosePackage(QWidget* pParent, const std::string& folder,
                                                   const std::string& filter) = 0;
  // Where to save a download, starting in folder with name proposed, under
  // filter; nullopt when cancelled.
  virtual std::optional<std::string> ChooseSaveFile(QWidget* pParent, const std::string& folder,
                                                    const std::string& name, const std::string& filter) = 0;
};

class CDialogFirmwareUpdate : public CPageDialog,
                              public CUpdatePageState,
                              private IUpdateHost,
                              private IDfuPathHost {
  Q_OBJECT
 public:
  // One callback of the DFU engine, queued for the user-interface thread.
  using CCallbackData = CDfuCallbackData;

  static constexpr int IDT_FW_SERVERCHECK = 201;
  static constexpr int IDT_FW_MONITOR = 203;
  static constexpr int IDT_FW_PROGRESS = 204;
  static constexpr int IDT_FW_WAITDEVICE = 205;
  static constexpr int IDT_FW_DOWNLOAD = 206;
  // The device wait looks this often.
  static constexpr int kDeviceWaitMs = CDeviceWait::kLookMs;

  explicit CDialogFirmwareUpdate(QWidget* parent = nullptr);
  ~CDialogFirmwareUpdate() override;

  // --- what the main window calls ---
  // Page 3 is shown: job reset, path and variants emptied, busy until the
  // server check has run.
  void ActivateUpdatePage();
  // Lays out and labels the page from its state in the UI language.
  void RefreshUpdatePage();
  // ACTION on page 3: the update of the package in the path edit.
  void StartUpdate();
  // The same after the user confirmed an instruction box of the engine path.
  void StartUpdateConfirmed();
  // After a change of language: no new-firmware offer on the repeated check,
  // the job reset, the voice-prompt list emptied, the server check again in
  // 10 ms (it fills the list in the new language).
  void RestartServerCheck();
  // While a unit with this address is identified (connected as store): keys
  // an update wrote and could not put back when it stopped before its
  // firmware moved (the unit was away, or in firmware-management mode; also
  // in an earlier run of the program) go back now, so that the unit is
  // identified as it was. True when anything was written.
  bool PutBackUnitKeys(CPsStore& store, const std::array<std::uint8_t, 8>& address) {
    return m_storeKeys.PutBackUnit(store, address);
  }
  // Whether a record of keys to put back was not read, written or removed
  // within its wait (the data folder did not answer) since the last call.
  bool TakeRecordsUnreached() { return m_storeKeys.TakeRecordsUnreached(); }
  // The waits for the data folder of the page's work off the window's
  // thread (the records of keys, a worker's archive): the window's.
  void SetFileWaits(const platform::FileWaits& waits) {
    m_fileWaits = waits;
    m_storeKeys.SetFileWaits(waits);
  }
  // The recognised device is forgotten (it is to be identified again): what
  // the page kept of it from an earlier job goes with it.
  void ForgetUnit() { m_nRewrittenProductId = 0; }

  // --- the restore page runs its restores through here ---
  // Installs the restore page's downloaded backup: job is its job record
  // (package path set, step 3, the server's version of the backup, if any),
  // pArchived the archived settings the re-identification writes back after
  // a successful restore (may be null). Dispatches and starts the monitor.
  void DispatchRestore(CFirmwareJob& job, CDeviceProfile* pArchived);

  // --- the update machinery ---
  // Hands the active job to the path of the target model: a worker thread,
  // the DFU engine, or a failure the monitor shows ("not supported" for the
  // paths this build lacks). The caller has set the busy flag and arms the
  // monitor.
  void DispatchUpdate();
  // The engine path after a confirmed instruction box.
  void DispatchConfirmedUpdate();
  // The chosen file is no FIFO, device or folder (IsRefusedAsNoFile), looked
  // at off the window's thread; otherwise the job fails, and false.
  bool CheckPlainPackageFile(CFirmwareJob& job);
  // Whether the server's version is newer than the device's (the offer rule).
  bool IsServerVersionNewer();
  // The two-chip updater's flash loader never started, or stopped making
  // progress: the job fails ([26]) and the worker is asked to stop.
  void OnUpdateTimeout();

  // A close waits for the update (a logout's, or the user's while the
  // update runs): nothing more starts on the device. An update whose
  // firmware has not begun to move gives up there, the
  // device keeping the firmware it runs: a worker anywhere before its first
  // byte of firmware (a settings archive to confirm, the device's button,
  // the device reopening its interface in its update mode), the dispatcher's
  // pauses (the identity check, the switch to firmware-management mode, the
  // engine's start), the engine route up to its download (the device's
  // button, a switched headset awaited). Its job then fails as given up,
  // and is ended at once rather than at the monitor's next tick; its end
  // tells how it went (CUpdaterDlg::EndOperation), as every job's does. An
  // update whose firmware moves goes on, and a job that has ended on its
  // own is left to the monitor. Called as the close is asked and again at
  // each try of the window's close; the dispatcher, which runs before the
  // monitor is armed, checks for itself between its steps. True when the
  // update gives up for the close (or has just ended so): it holds the
  // window no longer than a moment.
  bool GiveUpToClose();
  // The user's close that waited for the update was dropped (the update
  // failed): the next update runs as ever.
  void KeepOnAfterDroppedClose() { m_worker.KeepOn(); }

 signals:
  // The pauses that run end at once (a close waits).
  void PauseGivenUp();

 public:
  void OnBnClickedBrowse();
  void OnBnClickedDownload();
  void OnTimer(int nIdEvent) override;

  // Tests: the clock of the workers' and the dispatcher's waits.
  void SetUpdateClock(IUpdateClock* pClock) { m_pClock = pClock; }
  // Tests: the microcontroller's flash loader of the two-chip updater.
  void SetFlashLoaderSettings(FlashLoaderSettings settings) { m_flashLoader = std::move(settings); }
  // Tests: the file chooser (null: the toolkit's dialogs).
  void SetFileChooser(IFileChooser* pChooser) { m_pFileChooser = pChooser; }
  // Whether a worker or a download thread runs.
  bool IsWorkerRunning() const { return m_worker.IsRunning(); }
  // Whether a look of the device wait is out: its answer is not judged yet.
  bool IsDeviceLookRunning() const { return m_deviceWait.IsLookOut(); }
  bool IsDownloading() const { return m_fileDownload.IsRunning(); }
  // The download of a server file: its progress (tests).
  const CServerFileDownload& FileDownload() const { return m_fileDownload; }
  // Whether the server's index is being read.
  bool IsCheckingServer() const { return m_indexFetch.IsRunning(); }
  const CServerListFetch& IndexFetch() const { return m_indexFetch; }
  // Whether the page lists the server's voice-prompt variants (with their
  // instructions, which name the list).
  bool ShowsVariantList() const;
  // Stops the threads of the page and joins them, but for the server's
  // work (the window closes; an engine session still bound ends here, as
  // the window goes).
  void StopThreads();
  // Whether the page waits for the update server only: its index check
  // (pending or running) or a download (pending, running or being checked).
  bool IsWaitingForServer() const;
  // Stops that work at once (a download leaves no file and the earlier one
  // as it was) without waiting for its threads (CServerWork); the page's
  // state is left to the window, which closes.
  void StopServerWork();

  // The job the update machinery works on: the page's own, or the restore
  // page's while a restore runs.
  CFirmwareJob& ActiveJob() { return m_pActiveJob != nullptr ? *m_pActiveJob : m_job; }

  // --- state ---
  CFirmwareJob m_job;                  // the update page's job record
  CDfuUpdate m_dfu{*this, *this};      // the engine path: sessions, active engine, callback queue
  int m_nWaitTimerId = 0;              // IDT_FW_WAITDEVICE while the device wait runs, else 0
  std::string m_strToolLog;            // log of the last flash-tool run

  // --- controls (object names are the control ids) ---
  QLabel* m_staticFirmwareToUpdate = nullptr;  // 1027
  QLineEdit* m_editFirmwarePath = nullptr;     // 1028, the package to install
  QPushButton* m_btnBrowse = nullptr;          // 1029
  QLabel* m_staticLatestVersion = nullptr;     // 1030
  QPushButton* m_btnDownload = nullptr;        // 1031
  QComboBox* m_comboVoicePrompt = nullptr;     // 1032, the variants (one per job pair)
  QLabel* m_staticVoicePrompt = nullptr;       // 1035
  QLabel* m_staticGuide = nullptr;             // 1207, the numbered instructions

 protected:
  void OnInitPage() override;

 private:
  // IUpdateHost (called on the worker thread; queued to this thread).
  void RequestDeviceWait() override;
  void ArchiveWritten(std::int64_t time) override;
  void KeepToolLog(std::string log) override;
  void CloseHidHandles(std::function<void()> done) override;

  // IDfuPathHost (PostDfuCallback on the engine's threads, the rest here).
  void PostDfuCallback() override;
  void ShowHoldPopup(CFirmwareJob& job, bool bTwoButtons) override;
  void ArmDeviceWait() override;
  bool MayStartOnDevice() override { return !IsClosing(); }
  void GiveUpForClose(CFirmwareJob& job) override { FailGivenUp(job); }
  void FirmwareMoves() override;
  void ExchangeWithDevices(const std::function<void()>& exchange) override;
  // The units whose firmware this job moves, by address: those whose keys
  // were read as the transfer began, the unit identified, and the unit back
  // where it told an address not known before.
  std::vector<std::string> UnitsOfTheJob() const;
  // The unit the job works on, as the device wait looks for it.
  UpdatedUnit UnitOfUpdate() const;
  // The device wait's timer for the unit back after the transfer; its end
  // (also of a wait for a switched headset).
  void StartDeviceWait();
  void StopDeviceWait();
  // The bar where a wait has moved it (nSteps of the job's progress in
  // kBarStepsPerPercent).
  void ShowWaitBar(CFirmwareJob& job, int nSteps);

  // --- the engine route (DialogFirmwareUpdateDfu.cpp) ---
  // Dispatch step 6: the HID switch (not after a confirmed box); a switched
  // headset that has not shown up yet is waited for (AwaitSwitchedHeadset).
  void DispatchToEngine(CFirmwareJob& job, bool bConfirmed);
  // Dispatch steps 7 to 11: the device present, its persistent store, the
  // package, the key resets, the settings archive (bArchive, taken while
  // the device ran its firmware; never after a confirmed box), the engine
  // started. A confirmed dispatch writes its failures without codes.
  void ContinueToEngine(CFirmwareJob& job, bool bConfirmed, bool bArchive);
  enum class SwitchOutcome {
    kSwitched,       // the headset is on USB in firmware-management mode
    kAway,           // it has left normal mode and not shown up yet
    kNotRecognised,  // it does not answer with the recognised firmware
    kOtherUnit,      // only another unit of the model is there
    kUntold,         // another unit of the model is there, and nothing tells which one is the unit
    kRefused,        // it refused the switch, or is still in normal mode after the switch's pauses
    kSilent,         // it did not answer: it is asked nothing more
  };
  // Models switched over HID: the recognised device is put into
  // firmware-management mode.
  SwitchOutcome SwitchToFirmwareManagement();
  // A switched headset that has not shown up in firmware-management mode is
  // waited for on the device wait's timer, as long as the engine waits for
  // a device, the status line saying so and the bar moving on; the window
  // stays free meanwhile. The dispatch goes on once it shows up.
  void AwaitSwitchedHeadset(CFirmwareJob& job, bool bArchive);
  // The engine takes the devices of its update alone on the bus (both
  // devices of the two-device model): with nPresent devices of its route
  // there, another unit among them, the update is refused before anything
  // is sent to any, as the engine refuses it when it starts.
  void FailCrowdedEngine(CFirmwareJob& job, int nPresent);
  // The settings archive of the engine route; a failure is shown, and the
  // update goes on after its OK. False when the box was put aside unanswered
  // (the session ends): the update does not go on.
  bool ArchiveBeforeEngine();
  // One queued engine record, on this thread.
  void OnDfuCallbackMessage();
  DfuJobContext DfuContext() const;
  // The engine route's device is back: the second device of 0x5310 starts
  // (kGoesOn), the camera's card receives its image; kDone or kFailed (the
  // failure written) end the job.
  enum class AfterBack { kDone, kGoesOn, kFailed };
  AfterBack ContinueAfterDeviceBack(CFirmwareJob& job);

  // A close waits (CUpdaterDlg::IsClosing): nothing more starts on the
  // device.
  bool IsClosing() const;
  // An update the session's end has stopped before it touched the device's
  // firmware: not done (a failure), its pop-up closed, no OK awaited.
  void FailGivenUp(CFirmwareJob& job);
  // The dispatcher's refusal of an update whose device is not on the bus
  // (IsUnitOnBus), before anything is asked of it: as the engine route
  // refuses a device that is not there (its code there, none after a
  // confirmed box; the HID routes have none), with the text that says it
  // was disconnected.
  void RefuseGoneDevice(CFirmwareJob& job, bool bConfirmed);

  void OnServerCheck();
  // The index has been read (nRead as DownloadUrl gives it).
  void OnFirmwareIndex(const ListDownloadResult& index);
  void OnMonitorTick();
  // The window's bar follows the running job between two monitor ticks.
  void OnProgressRefresh();
  MonitorContext MonitorState() const;
  void OnDeviceWait();
  // The devices' part of a look of the device wait, on its own thread.
  void StartDeviceLook();
  // What it found, back on this thread (a look of a wait stopped since, or
  // that ends after the page's threads were stopped, ends nothing).
  void OnDeviceLookDone(const CDeviceWait::Finding& found);
  // Joins the look's thread, which may still be asking the devices.
  void JoinDeviceLook();
  void OnDownloadTimer();
  void OnDownloadDone(const FileDownloadResult& result);
  void EndJob(CFirmwareJob& job);
  // After a job that failed with the unit still recognised: the window's
  // link to it is its interfaces as it has them now (a transfer closes the
  // window's own, and a restart leaves none that work), found and opened
  // as the device wait opens them, whatever route the job took and
  // wherever it ended: another unit of the model is never linked. Once the
  // job's firmware has moved (bFirmwareMoved), the firmware version the
  // unit found as itself reports through them is the one it is identified
  // by from then on. A unit that left the act's last question unanswered
  // (bUnitSilent) is asked nothing: its interfaces are only opened.
  void RelinkUnit(bool bFirmwareMoved, bool bUnitSilent);
  // The job's status texts to the status line, in the colour of the job's
  // state. bAfterSuccess: the job has just succeeded and the device has
  // been identified again; without texts of the job the line is the
  // identification's, and keeps its colour.
  void HandOverStatus(CFirmwareJob& job, bool bAfterSuccess = false);
  // A job that did not succeed tells how it ended (CUpdaterDlg::EndOperation),
  // once all of its end is done: given up for a close, or failed with its
  // status. bKeysBack false: keys the job wrote stay on the device; a job
  // given up for a close has then failed, and its status line says so.
  void TellJobEnd(CFirmwareJob& job, bool bKeysBack);
  void ShowPopup(CFirmwareJob& job, MonitorPopup popup);
  void ShowFinalBox(CFirmwareJob& job);

  // The start of StartUpdate and StartUpdateConfirmed.
  void PrepareUpdate();
  // Dispatch steps 1 to 3: job chosen, first texts, job started.
  CFirmwareJob& BeginDispatch();
  // The failure exit of the dispatcher: reason followed by code, and the
  // job's error flag (2: not the recognised device).
  void FailDispatch(CFirmwareJob& job, const std::function<std::string(int nLanguage)>& reason,
                    const std::string& code = {}, int nError = 1);
  // The same for a device that could not be reached: it does not answer,
  // said so with code, which the end of the job keeps when the device has
  // left the bus by then (the disconnected text in place of the reason).
  void FailUnanswered(CFirmwareJob& job, const std::string& code);
  // The window's link to the unit before an update sends it anything: its
  // interfaces found among every interface of its model by its identity
  // (FindUnitInterfaces) off the window's thread, the window's own kept
  // where they are the unit's. Where the unit was not found the window
  // holds none.
  UnitFound LinkUnit();
  // What a check of the unit's identity over HID found.
  enum class UnitCheck {
    kSame,       // the unit, with the recognised firmware version
    kNotSame,    // not found again, or with another version
    kOtherUnit,  // only another unit of the model is there
    kUntold,     // another unit of the model is there, and nothing tells which one is the unit
    kSilent,     // the unit did not answer: it is asked nothing more
  };
  // The identity check of the plain HID family: the device's interface
  // opened afresh and its version compared with the recognised one.
  UnitCheck CheckHidIdentity();
  // The unit's interfaces found afresh (as LinkUnit finds them); kSame when
  // it answers with the recognised firmware version (1.0 when it does not
  // answer).
  UnitCheck CheckRecognisedHidVersion();
  // The request after which the device reopens its interface (or, for the
  // models switched over HID, restarts in firmware-management mode). False
  // when the device answered it with a failure.
  bool SendHidSwitch();
  void StartWorker(CFirmwareJob& job, UpdateWorkerFn worker);
  // Waits on the user-interface thread (the dispatcher's fixed pauses); the
  // window keeps painting and takes the user's input (the busy flag refuses
  // every command but the close). Ends at once when the session ends: the
  // caller then gives up.
  void Pause(int nMs) override;
  // A whole second of such a wait: the bar moves on (WaitingProgress) and
  // the status line takes the job's texts.
  void ShowWaitedSecond();
  std::string StartFolder() const;
  void SetPathEdit(const std::string& path);

  CUpdateMonitor m_monitor;
  CUpdateWorkerThread m_worker;
  CFirmwareJob* m_pActiveJob = nullptr;
  CDeviceProfile* m_pSavedProfile = nullptr;  // written back after a restore
  // The firmware the device must come back with, when it is known (a
  // download of the server's firmware, or a backup of a known version).
  std::optional<FirmwareVersion> m_expectedVersion;
  // The last successful download of a server file and its version.
  std::string m_strDownloadedPath;
  FirmwareVersion m_downloadedVersion{};
  // The job's worker was started (m_worker tells what it did).
  bool m_bWorkerStarted = false;
  // The window goes (StopThreads): what the page still asks the devices is
  // asked without the window's loop.
  bool m_bWindowGoes = false;
  // The job stopped because a close asked it to (FailGivenUp): its end
  // tells so, not a failure.
  bool m_bGivenUpToClose = false;
  // The job failed at a step no close cuts (the camera's image copied to
  // its card): its failure is its own, whatever waits a close cut before or
  // after it, and keeps the window the user closed.
  bool m_bFailedOnItsOwn = false;
  // What came back for the server's firmware index (none while it is asked
  // for); once read, the job holds the version of the model (0.0 when the
  // index lists none).
  std::optional<ServerListOutcome> m_serverIndex = ServerListOutcome{};
  // Model 0x5060: the partner-batch address flag read by the server check.
  std::optional<bool> m_bPartnerAddress;
  CDeviceWait m_deviceWait;
  // The thread of the device wait's last look.
  std::thread m_lookThread;
  // The keys the engine route wrote before the firmware moves, to be put
  // back when the update stops before it does.
  CStoreKeyWrites m_storeKeys;
  platform::FileWaits m_fileWaits;  // SetFileWaits
  // Where the device of an engine update was on USB when it began (one
  // place, or the two of 0x5310; empty places: the USB layer does not tell).
  std::vector<std::string> m_enginePlaces;
  // What the job's act has learnt of the unit on the bus over HID (the
  // window's act trail, begun anew for each job): its finds before the
  // worker, the worker's, the wait for the device and the identification
  // after it go on from it.
  std::shared_ptr<UnitTrail> m_unitTrail = std::make_shared<UnitTrail>();
  // The product id the device of an engine update comes back with where
  // the update rewrote its USB identity (the partner variant); 0: none.
  // Kept until the device is identified again: an update that stopped
  // leaves the unit to show it once it restarts.
  int m_nRewrittenProductId = 0;
  // The engine route's units' version keys as its transfer begins.
  std::vector<UnitVersionKeys> m_unitKeysAtStart;
  // The address the unit back told, where the job did not know it (a unit
  // updated from firmware-management mode).
  std::string m_strUnitBackAddress;
  // The wait for the device ended this job with the unit gone from the bus
  // and another device there (CDeviceWait::Look::bUnitGone).
  bool m_bUnitGoneInWait = false;
  // Once a switched headset the device wait waits for shows up, the
  // dispatch archives the settings taken while it ran its firmware.
  bool m_bArchiveAfterSwitch = false;

  CServerListFetch m_indexFetch;
  CServerFileDownload m_fileDownload;

  // Pauses (Pause) running, nested in one another's loops.
  int m_nPauses = 0;

  IUpdateClock* m_pClock = nullptr;
  FlashLoaderSettings m_flashLoader;
  IFileChooser* m_pFileChooser = nullptr;
  std::unique_ptr<IFileChooser> m_pQtFileChooser;
};
