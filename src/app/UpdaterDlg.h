#pragma once
// CUpdaterDlg: the program's only top-level window. A captionless dialog that
// hosts the seven wizard pages in one page area and keeps all the
// state the pages share. Pages read and write its members directly and call
// its page operations; every change of shared state is followed by UpdateUI,
// the one refresh of the window.
//
// Threads: everything here runs on the user-interface thread. Firmware
// workers read the page, target and USB status and use the HID handles while
// m_bBusy is set; the members they share are atomics. What a worker needs
// done to the window (a refresh, closing the HID handles) it has the
// user-interface thread do.

#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/BoxDialog.h"
#include "app/DialogDeviceSelection.h"
#include "app/DialogMessageBox.h"
#include "app/SettingsFile.h"
#include "app/SettingsWriter.h"
#include "app/WindowView.h"
#include "device/DeviceProfile.h"
#include "device/OperationOutcome.h"
#include "firmware/ui/DialogFirmwareUpdate.h"
#include "platform/FileWaits.h"
#include "platform/HidHandle.h"
#include "restore/ui/DialogFirmwareRestore.h"
#include "settings/ui/DialogDeviceSetting.h"
#include "settings/ui/SettingsPages.h"
#include "text/Language.h"
#include "transport/UnitIdentity.h"
#include "transport/ui/DialogDeviceRecognition.h"

// How long the window waits, at most, for its work on a file of the data
// folder (CUpdaterDlg::RunFileWork): platform/FileWaits.h.
using platform::kFileWorkBound;

class CCloseOnSignals;
class QLabel;
class QPushButton;
class QProgressBar;
class QListWidget;
class QTimer;
class QMouseEvent;
class QContextMenuEvent;

// The window's busy flag. Two things make the window busy: an operation,
// which sets the flag as it begins and clears it as it ends, and an exchange
// with the device (CUpdaterDlg::RunDeviceExchange), which holds the window
// busy by itself for as long as the device is asked. Read, the flag is 1
// while either holds; written, it is the operation's alone. So the end of an
// exchange never clears what an operation set, and an operation that ends
// while an exchange runs leaves the window busy until the exchange has ended.
class BusyFlag {
 public:
  BusyFlag() = default;
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

  operator int() const { return m_nOperation.load() != 0 || m_nExchanges.load() > 0 ? 1 : 0; }
  BusyFlag& operator=(int n) {
    m_nOperation = n != 0 ? 1 : 0;
    return *this;
  }
  // Sets the operation's flag; returns what the operation's flag was.
  int exchange(int n) { return m_nOperation.exchange(n != 0 ? 1 : 0); }

  // An exchange with the device, for as long as the object lives (they
  // may nest): however the scope is left, the exchange ends with it.
  class Exchange {
   public:
    explicit Exchange(BusyFlag& flag) : m_flag(flag) { ++m_flag.m_nExchanges; }
    ~Exchange() { --m_flag.m_nExchanges; }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

   private:
    BusyFlag& m_flag;
  };
  int Exchanges() const { return m_nExchanges.load(); }

 private:
  std::atomic<int> m_nOperation{0};
  std::atomic<int> m_nExchanges{0};
};

class CUpdaterDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CUpdaterDlg(QWidget* parent = nullptr);
  ~CUpdaterDlg() override;

  // --- shared state (members in the order the pages know them) ---
  std::atomic<int> m_nPage{0};         // 0 before the first page, 1..7
  int m_bRecognized = 0;               // a device has been recognised
  HidHandle m_hHidDevice;              // open HID interface, none = empty
  HidHandle m_hHidDevice2;             // second HID interface of dual-interface models
  int m_nSubPageCount = 0;             // settings sub-pages of the model, 0..3
  int m_nSubPageKind[3] = {0, 0, 0};   // 1 device settings, 2 speed dial, 3 FM radio
  int m_nSubPage = 0;                  // index into m_nSubPageKind being shown
  int m_bSubPageListOpen = 0;          // the sub-page list covers the page area
  std::atomic<int> m_nDeviceTarget{0}; // target model code, 0 = none
  int m_nHidVariant1 = 3;              // 3 or 4
  int m_nHidVariant2 = 5;              // 5 or 6
  int m_nSpeakerType = 0;              // speaker accessory 0..15 of the models that have one
  int m_nHidVariant3 = 0;              // 0, 1, 2, 6 or 7
  std::atomic<int> m_bDelayNextOk{0};  // next message box keeps OK disabled 10 s
  std::atomic<int> m_bWaitingForOk{0}; // a firmware worker waits for the user's OK
  std::string m_strManagerVersion = "v0.0";
  int m_nLanguage = 0;                 // UI language index 0..12
  int m_bApplyToFirmwareLanguage = 1;
  std::string m_strFirmwareLanguage = "English";
  std::string m_strStatus[kUiLanguageCount];
  std::string m_strCurrentPath;
  std::atomic<int> m_nUsbStatus{0};    // product id on USB; bit 0x8000 = DFU mode
  BusyFlag m_bBusy;                    // an operation, or an exchange with the device, runs
  int m_bStatusOk = 1;                 // 1 white status area, 0 orange
  std::atomic<int> m_nProgress{-1};    // progress percent, -1 = hidden
  // The bar between two percents while a wait moves it, in
  // kProgressBarSteps a percent; it counts only while it lies within
  // m_nProgress (-1: none).
  std::atomic<int> m_nProgressSteps{-1};
  CDeviceProfile m_deviceProfile;
  // The unit recognised, as itself (its model and Bluetooth address), from
  // its identification until the window forgets it (the welcome page, a
  // device gone, an identification the user starts): the identification
  // after an operation looks for it, and every act on the device finds it
  // by it (RecognisedUnit). Its places are the window's copy of where the
  // unit was last found as itself: an act's finds update them in the act's
  // trail, and the window takes them when the act ends (EndOperation).
  UnitIdentity m_recognisedUnit;
  // The trail of the latest act on the unit (BeginUnitAct): the
  // identification after an operation continues it.
  std::shared_ptr<UnitTrail> m_unitTrail;

  // The update server's base address (https, ending in "/"), from the
  // settings file or the built-in one. (The maker's USB vendor id, also kept
  // in the settings file, lives with the transport: GetMakerUsbVendorId.)
  std::string m_strServerBase;

  // --- controls (object names are the control ids) ---
  QLabel* m_staticBackground = nullptr;  // 1001
  QLabel* m_staticPicture = nullptr;     // 1002
  QLabel* m_staticVersion = nullptr;     // 1004
  QLabel* m_staticTitle = nullptr;       // 1003
  QPushButton* m_btnAbout = nullptr;     // 1006
  QLabel* m_staticFlag = nullptr;        // 1166
  QPushButton* m_btnClose = nullptr;     // 1 (IDOK)
  QPushButton* m_btnWelcome = nullptr;   // 1007
  QPushButton* m_btnRecognition = nullptr;  // 1008
  QPushButton* m_btnUpdate = nullptr;    // 1009
  QPushButton* m_btnRestore = nullptr;   // 1010
  QPushButton* m_btnSettings = nullptr;  // 1011
  QLabel* m_staticTabBar = nullptr;      // 1012
  QLabel* m_staticStatusBox = nullptr;   // 1013
  QLabel* m_staticStatus = nullptr;      // 1016
  QLabel* m_staticPageArea = nullptr;    // 1014
  QProgressBar* m_progress = nullptr;    // 1021
  QLabel* m_staticPercentSign = nullptr; // 1022
  QLabel* m_staticPercent = nullptr;     // 1023
  QPushButton* m_btnBack = nullptr;      // 1017
  QPushButton* m_btnUpdateLink = nullptr;   // 1020
  QPushButton* m_btnNext = nullptr;      // 1018
  QPushButton* m_btnRestoreLink = nullptr;  // 1024
  QPushButton* m_btnAction = nullptr;    // 1019
  QPushButton* m_btnSubPage1 = nullptr;  // 1025
  QPushButton* m_btnSubPage2 = nullptr;  // 1027
  QListWidget* m_listSubPage = nullptr;  // 1171
  QPushButton* m_btnStatusDetail = nullptr; // 1015

  // The window's icon (the program's icon).
  QIcon m_hIcon;

  // --- the seven pages, in page order ---
  CDialogDeviceSelection m_dlgDeviceSelection;
  CDialogDeviceRecognition m_dlgDeviceRecognition;
  CDialogFirmwareUpdate m_dlgFirmwareUpdate;
  CDialogFirmwareRestore m_dlgFirmwareRestore;
  CDialogDeviceSetting m_dlgDeviceSetting;
  CDialogDeviceSettingSecond m_dlgDeviceSettingSecond;
  CDialogDeviceSettingSpeedDial m_dlgDeviceSettingSpeedDial;

  // The page widget of page number nPage (1..7), else null.
  CPageDialog* GetPage(int nPage);
  // The settings page of page number nPage (5..7), else null.
  CSettingsPageBase* GetSettingsPage(int nPage);

  // --- start-up and shutdown ---
  bool OnInitDialog();
  void OnTimer(int nIdEvent);
  // The "X" button and every accept: saves the settings and ends the window,
  // unless the close is refused (IsCloseRefused). A settings page with
  // unsaved edits asks first, as leaving the page does: YES writes the
  // edits and closes (a write that fails keeps the window), NO closes, and
  // the question put aside (Esc, its close) keeps the window and the edits.
  // While an operation runs on the device the close waits for it
  // (CloseAskedWhileBusy): the window closes once the operation has ended
  // well, an update whose firmware has not begun to move giving up at once,
  // and the status line says so meanwhile; an operation that fails is shown
  // as it would be without the close, and the window stays (DropClose).
  void OnOK();
  // Esc: nothing.
  void OnCancel();
  // The window manager's close (Alt+F4): the same as the "X" button.
  void OnClose();
  // The close of the window that the session's end and the user's close
  // while an operation runs go through (CCloseOnSignals, which attaches
  // itself while it lives): its state is the only record of the close, and
  // the window asks it.
  void AttachClose(const CCloseOnSignals* pClose) { m_pClose = pClose; }
  // The session ends (logout, SIGTERM): no box is shown any more (each ends
  // unanswered at once). The window then closes with CloseWithoutQuestion.
  bool IsSessionEnding() const;
  // A close waits for the operation (the user's, or the session's end):
  // work on the device that has not begun to change it gives up. Unlike the
  // session's end, the user's close asks and shows as ever (the
  // operation's boxes open).
  bool IsClosing() const;
  // The operation the user's close waited for failed: the close is dropped,
  // the window stays as it would have without it (the failure on the status
  // line, without the note that the window closes), and the next operation
  // runs as ever.
  void DropClose();
  // An operation on the device has ended: every operation a close may wait
  // for (an update or a restore on each route, an identification, a write
  // of a settings page) tells once how, from its one end, when all of it
  // has ended: a failure once the status line shows it, before a box says
  // it and before the window is free again (OperationEnded). A failure's
  // status stays in the error colour for as long as the status line shows
  // it, whoever shows it again.
  void EndOperation(const OperationOutcome& outcome);
  // The close of a session that ends (logout, SIGTERM): as OnOK, but nothing
  // can be asked, so unsaved edits of a settings page are not written (an
  // open save question is put aside). Refused, as OnOK, while an operation
  // runs or the sub-page list is open.
  void CloseWithoutQuestion();
  // Who the recognised device is: the unit its identification told, or,
  // for a window that recognised none of the target model (the unit not
  // told), the target model with no address.
  UnitIdentity RecognisedUnit() const;
  // A new act on the recognised unit begins: its trail, which its finds
  // share (its first find starts from the unit's places).
  std::shared_ptr<UnitTrail> BeginUnitAct();
  // The recognised device has left the bus while an operation failed on it:
  // the window forgets it (the header names no device; what needs the
  // device waits until it is identified again). The page and its status
  // line stay.
  void ForgetGoneDevice();
  // A close waits for an operation on the device, as said: the status line
  // says so, after every status shown, until the window closes or the
  // close is dropped.
  bool IsCloseWaiting() const;
  // A close is refused while an operation runs or the sub-page list is
  // open; waiting for the update server is no such operation: a close
  // that goes ahead stops that work (StopServerWorkToClose).
  bool IsCloseRefused() const;
  // A page waits for the update server: a list read, a file downloaded or
  // checked, or such work about to start.
  bool IsWaitingForServer() const;
  // An operation runs on the device (busy, and not only waiting for the
  // update server), or the device is asked.
  bool IsOperationRunning() const {
    return (m_bBusy != 0 && !IsWaitingForServer()) || IsDeviceExchangeRunning();
  }
  // Runs work, an exchange with the device, on a thread of its own while
  // this thread turns its events until the work has ended: the window
  // paints and answers the desktop meanwhile. The exchange holds the window
  // busy by itself until it has ended, whoever runs it, as a transfer does:
  // commands, page changes and the language refused, the wait cursor, the
  // page's controls drawn disabled, a close said and done once the
  // operation has ended. Its end clears nothing an operation set (BusyFlag).
  // work touches nothing this thread uses in the meantime: it works on
  // copies, which the caller takes back afterwards. False when no thread
  // could be made for it: work has not run, the copies are as the caller
  // left them (as from a device that does not answer), and the window is
  // not held busy by it.
  bool RunDeviceExchange(const std::function<void()>& work);
  // Runs work, on files of the data folder (which may lie on a network
  // share that slows down or stops answering), on a thread of its own while
  // this thread turns its events, at most bound (kFileWorkBound unless a
  // test set another), and no longer than the close allows (a close cuts
  // every wait for the data folder short: FileWaits): the window is held
  // busy meanwhile as by an exchange. True when work ended within it. Work
  // that has not ended by then goes on alone and its end is not waited
  // for: it holds its own data (copies, or what it shares with the caller
  // by shared_ptr), never the caller's. False too when no thread could be
  // made (work has not run). With pCutShort: set to whether the close cut
  // the wait short (what did not end then is not known not to answer),
  // which the caller then answers for: a failure of the operation after it
  // is not taken for the close's doing (EndOperation).
  bool RunFileWork(std::function<void()> work, bool* pCutShort = nullptr);
  // The same for work with a result: nullopt when it did not end within
  // the bound.
  template <typename F>
  auto RunFileWork(F work, bool* pCutShort = nullptr) -> std::optional<decltype(work())> {
    using Result = decltype(work());
    auto result = std::make_shared<std::optional<Result>>();
    if (!RunFileWork(std::function<void()>([result, work = std::move(work)]() mutable { *result = work(); }),
                     pCutShort)) {
      return std::nullopt;
    }
    return std::move(*result);
  }
  // Runs work on files that tells its progress (platform::WorkMoves) as
  // RunFileWork does, but waited for as long as it moves: each step within
  // the bound from the one before, and no close cuts it short (a step of a
  // device's update, such as the camera's image copied to its card once its
  // Bluetooth firmware has moved, is never left half done by a close). True
  // when work ended; false when a step did not end within the bound (the
  // work, told so, stops at its next step) or no thread could be made.
  bool RunMovingFileWork(std::function<void(platform::WorkMoves&)> work);
  template <typename F>
  auto RunMovingFileWork(F work) -> std::optional<decltype(work(std::declval<platform::WorkMoves&>()))> {
    using Result = decltype(work(std::declval<platform::WorkMoves&>()));
    auto result = std::make_shared<std::optional<Result>>();
    if (!RunMovingFileWork(std::function<void(platform::WorkMoves&)>(
            [result, work = std::move(work)](platform::WorkMoves& moves) mutable { *result = work(moves); }))) {
      return std::nullopt;
    }
    return std::move(*result);
  }
  // (Also the bound of every wait of FileWaits.)
  void SetFileWorkBoundForTests(std::chrono::milliseconds bound) { m_fileWaits.SetBound(bound); }
  // How long work on the data folder is waited for (RunFileWork, and the
  // pages' downloads for each call on their file).
  std::chrono::milliseconds FileWorkBound() const { return m_fileWaits.Bound(); }
  // The waits for work on the data folder, those off this thread too (the
  // records of keys, a worker's archive): copies share their cut.
  const platform::FileWaits& FileWaits() const { return m_fileWaits; }
  // A close is pending (bCut) or was given up: every wait for the data
  // folder under way ends at once, and none begun meanwhile holds the
  // close (platform::FileWaits::Cut); given up, they wait their whole
  // bound again.
  void CutFileWaits(bool bCut);
  // Tests: runs on this thread as each file work begins, before its thread.
  void SetFileWorkObserver(std::function<void()> observer) { m_fileWorkObserver = std::move(observer); }
  // The data folder as the start found it (the folder of SettingsPath):
  // its way is not walked again on this thread. What reaches a file in it
  // walks it on the thread that does the file work. Empty without one.
  std::filesystem::path DataFolder() const { return m_settingsPath.parent_path(); }
  bool IsDeviceExchangeRunning() const { return m_bBusy.Exchanges() > 0; }
  // Tests: runs on this thread as each exchange begins, the window busy by
  // then - what the user meets while the unit is asked.
  void SetExchangeObserver(std::function<void()> observer) { m_exchangeObserver = std::move(observer); }
  const std::function<void()>& ExchangeObserver() const { return m_exchangeObserver; }
  // When the window is busy only waiting for the update server, stops that
  // work at once, without waiting for its threads (a download held by a
  // share that does not answer removes the file it was making once the
  // share answers, or the next start does), every earlier file as it was,
  // and ends the busy state, so that the close goes ahead. Only for a close
  // that happens. True when it did.
  bool StopServerWorkToClose();

  // --- settings file and HID handles ---
  // Resets the shared state and reads the settings file.
  void LoadSettings();
  // 0 when refused (busy, or the sub-page list open); otherwise closes the
  // HID handles, rewrites the settings file and returns 1 (also when the
  // file could not be written). The close's write: it waits for the file's
  // writer and reads the file back, within kSettingsCloseBound in all (the
  // window is hidden by then), off the window's thread, whose loop turns
  // meanwhile.
  int SaveSettings();
  // Hands the values over to the settings file's writer (called with every
  // refresh of the window); the writer writes them on its own thread when
  // they differ from those last handed over, and, before any, when one of
  // them was set in this run.
  void SaveSettingsOnChange();
  // The device recognised told its model (m_nDeviceTarget): the settings
  // file keeps it from now on, whatever the target becomes meanwhile
  // without a device to tell it (NEXT on the welcome page, a failed
  // identification).
  void TakeTargetFromDevice();
  void CloseHidHandles();
  void ResetHidHandles();
  // The box that tells what is not enabled when a change through the
  // Bluetooth chip's engine was refused, why, and the line of the settings
  // file that enables it (modal).
  void ExplainChipWritesNotEnabled();

  // --- navigation ---
  // 1..7 through the page's own operation; any other value does nothing.
  void GoToPage(int nPage);
  void GoToWelcomePage();
  // pSaved: the profile identification writes back to the device after an
  // update or restore, or null. nAutoRun not 0 identifies the device at once;
  // where that identification hands over to NEXT's, pSaved goes with it.
  void GoToRecognitionPage(bool bRefreshStatus, CDeviceProfile* pSaved, int nAutoRun);
  // After a settings write the unit took: the identification that follows
  // it (GoToRecognitionPage with nAutoRun), the window keeping meanwhile
  // what it knew of the unit as the write left it, for KeepUnitOfWrite.
  void IdentifyAfterWrite(int nAutoRun);
  // That identification did not recognise the unit again: the window
  // recognises it as the write left it (the unit the write found by its
  // address, its settings as written), and every act finds it by its
  // address as ever. Nothing outside such an identification.
  void KeepUnitOfWrite();
  void GoToFirmwareUpdatePage(bool bRefreshStatus);
  void GoToFirmwareRestorePage(bool bRefreshStatus);
  void GoToDeviceSettingPage(bool bRefreshStatus);
  void GoToFmRadioPage(bool bRefreshStatus);
  void GoToSpeedDialPage(bool bRefreshStatus);
  void ShowCurrentPage();
  void ResetSubPages();
  // Index of the sub-page kind that page nPage (5..7) shows; -1 when absent.
  int FindSubPageIndex(int nPage) const;
  // True when a device answering with nCode is the chosen target.
  bool MatchesDeviceTarget(int nCode) const;
  // Freezes the look of the current page in the page area.
  void SnapshotPage();

  // --- commands ---
  void OnBnClickedNext();
  void OnBnClickedBack();
  void OnBnClickedWelcome();
  void OnBnClickedRecognition();
  void OnBnClickedUpdate();    // step 1009 and link 1020
  void OnBnClickedRestore();   // step 1010 and link 1024
  void OnBnClickedSettings();
  void OnBnClickedAction();
  void OnBnClickedSubPage1();
  void OnBnClickedSubPage2();
  void OnLbnSelchangeSubPageList();

  // --- context menu, About box, online help, diagnostic log, language ---
  // Commands are refused while an operation runs or the sub-page list is open.
  // Also while the close waits for the settings file (its loop turns what
  // was queued before it: nothing of that starts in a window that closes).
  bool IsCommandRefused() const { return m_bBusy != 0 || m_bSubPageListOpen != 0 || m_bSettingsClosing; }
  // The right-click menu at a screen position: About, the language chooser,
  // the diagnostic log and Close.
  void OnContextMenu(const QPoint& screenPos);
  void OnMenuAbout();          // the "?" button's command, posted
  void OnBnClickedAbout();     // "?": the About box
  void OnManagerLanguage();    // the flag and the menu: the language chooser
  void OnMenuDiagnosticLog();  // asks where, then writes the report
  void OnMenuClose();          // the "X" button's command, posted
  // Opens the online help page in the user's browser (no busy test).
  void OnMenuOnlineHelp();
  std::string OnlineHelpUrl() const;
  // "...": the page title and the status text in a message box.
  void OnBnClickedStatusDetail();
  // Says that no program could be started to open target (an address or a
  // folder).
  void TellNotOpened(const std::string& target);
  // Writes the diagnostic report to path and remembers its folder; false
  // when the file could not be written (the folder is remembered anyway).
  bool WriteDiagnosticLog(const std::filesystem::path& path);
  // The same for the file the user chose, then tells the user where the
  // report is, or that it could not be written there.
  void SaveDiagnosticLog(const std::filesystem::path& path);

  // --- skin and window behaviour ---
  // Paints an owner-drawn button (steps, commands, tabs and "...").
  void OnDrawItem(QPushButton* pButton);
  // Where an owner-drawn button of the window draws its caption (its own
  // coordinates); an empty rect for every other widget.
  QRect CaptionRect(const QWidget* w) const;
  // Filters a left button press before it is delivered; true drops it.
  bool PreTranslateMessage(QWidget* pTarget, QMouseEvent* pEvent);

  // --- refresh ---
  // The one refresh of the window from the shared state.
  void UpdateUI();
  // What UpdateUI decides from (the shared state and the pages' answers).
  WindowState CollectWindowState();
  void UpdateStepCaptions();
  void UpdateFonts();
  void SetToolTips();
  // Takes a language choice: nothing happens when both values are already
  // set; otherwise fonts, window, status and the current page follow the new
  // language. The caller refreshes the tool tips afterwards (SetToolTips).
  void SetLanguage(int nSelectedLanguage, int bApplyToVoicePrompt);
  // The hardware revision of the recognised model 0x4210 as its
  // identification or a link to it read it, off the window's thread, and
  // kept with the unit until the unit is forgotten (0 where none was read).
  // The window never asks the device for it.
  int GetHardwareRevision() const;
  // Whether a revision of the unit recognised is kept.
  bool HasHardwareRevision() const { return m_hardwareRevision.has_value(); }
  // Forgets the revision read last (identification calls it when it starts).
  void ForgetHardwareRevision();
  // The header shows the hardware revision of the device recognised (a
  // model 0x4210 running its firmware).
  bool ShowsHardwareRevision() const;
  // The revision of the unit recognised, read off the window's thread with
  // its identification or a link to it: the header takes it from now on.
  void KeepHardwareRevision(int nRevision);

  // --- status line ---
  std::string GetStatusText() const;
  void SetStatusText(const std::string& strText, int nLanguage);
  // Every language's status := the current page's guide; returns the
  // current language's.
  std::string SetGuideStatus();
  // Every language's status := the current page's running sentence.
  std::string SetOperationStatus();
  // Shows a status text; bError paints the status area orange.
  void ShowStatus(const std::string& strText, bool bError);
  // The status after a page has been shown.
  void RefreshPageStatus();
  // Shows the stored status again in the current language, colour kept.
  void RedisplayStatus();
  // Shows m_strStatusShown with its colour and the notes due.
  void RenderStatus();

  // Dialog-unit geometry of the window template (Arial 10).
  static QRect DialogRect(int x, int y, int cx, int cy);

 signals:
  // The user asked to close the window (the "X", Alt+F4, the window
  // manager's close) while an operation runs on the device, which does not
  // let it close now: the program ends as at the session's end
  // (CCloseOnSignals), once the operation has ended.
  void CloseAskedWhileBusy();
  // An operation on the device has ended as outcome says (EndOperation).
  void OperationEnded(OperationOutcome outcome);
  // A close cut the waits for the data folder short (CutFileWaits).
  void FileWaitsCut();

 public:

  // The start timer (id 1, 100 ms, once), exposed for tests.
  QTimer* StartTimer() const { return m_pStartTimer; }
  // The settings file's writer, exposed for tests.
  SettingsWriter& SettingsFileWriter() { return *m_pSettingsWriter; }
  // The settings file's path as the start found it (SettingsFilePath): the
  // data folder may lie on a network share that slows down or stops
  // answering, so that the window never walks its way again; each write
  // reaches the file through a walk of its own, on the writer's thread.
  // Empty without a data folder to keep it in.
  const std::filesystem::path& SettingsPath() const { return m_settingsPath; }
  // When the close began to wait for the settings file (SaveSettings);
  // nullopt before.
  std::optional<std::chrono::steady_clock::time_point> SettingsCloseBegun() const { return m_settingsCloseBegun; }
  // Called on the window's thread as the close begins to wait for the
  // settings file (the program's end lets go then of what it need not
  // hold for that wait); it must not block.
  void SetOnSettingsCloseBegun(std::function<void()> onBegun) { m_onSettingsCloseBegun = std::move(onBegun); }

 public:
  // Esc and the dialog's own reject/accept paths map to OnCancel and OnOK.
  void reject() override;
  void accept() override;
  // Before its first show the window places itself in the middle of the
  // screen: its position is then known from the start, and dialogs placed
  // relative to it open where they belong.
  void setVisible(bool bVisible) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool bNext) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Dragging the captionless window by its background.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void CreateControls();
  // The wait of RunFileWork and RunMovingFileWork: work on a thread of its
  // own, the window busy and turning its loop, until work ends or deadline
  // (looked at again as it comes) has passed; bCutByClose: a close's cut
  // (FileWaitsCut) looks at it at once. True when work ended.
  bool WaitForFileWork(std::function<void()> work,
                       const std::function<std::chrono::steady_clock::time_point()>& deadline, bool bCutByClose);
  // Forgets the device: recognised flag, HID handles, sub-pages, USB status,
  // profile values of no model.
  void ResetDeviceState();
  // The save question before a settings page is left for nTarget: YES
  // writes the edits and goes on after the device has been identified again,
  // NO drops them and goes on; put aside, or when the write fails, the page
  // stays with its edits. True when the question was asked (the caller
  // stops: the page has gone on itself, or stays).
  bool LeaveSettingsPage(int nTarget);
  // The save question of settings page pPage when it holds unsaved edits
  // (kNoEdits without a question), the one question of a page change and of
  // a close: YES, NO, or put aside unanswered (Esc, the question's close).
  enum class SaveAnswer { kNoEdits, kYes, kNo, kPutAside };
  SaveAnswer AskToSaveChanges(CSettingsPageBase* pPage);
  // Before the window closes: the save question of the current settings
  // page and its answer. True when the window may close.
  bool SaveEditsBeforeClose();
  // The common road into pages 3 to 7: the save question, the page number,
  // the fall-backs without a target or a recognised device, the page shown.
  // False when the road went elsewhere.
  bool EnterDevicePage(int nPage);
  // Status line (when asked) and the refresh after a page has been entered.
  void FinishPageEntry(bool bRefreshStatus);
  // The settings step: page 7 for speed-dial-first targets, else page 5.
  void GoToSettingsStep();
  // Page of a sub-page kind: 1 -> 5, 2 -> 7, anything else -> 6.
  void GoToSubPageKind(int nKind);
  // The page area shows its blank picture and the current page again.
  void RestoreCurrentPage();
  // The sub-page list just filled takes the size its entries need.
  void FitSubPageList();
  void ApplyWindowView(const WindowView& view);
  void ApplyDeviceHeader(const HeaderView& header);
  void ApplyStatusColour();
  // Shows the step of the last refresh pushed (a click must not change it).
  void ApplyPushedStep();
  // The skin picture, the owner-drawn buttons and the message filter.
  void InstallSkin();
  // The flag of the UI language and the wait cursor while busy.
  void ApplyFlagAndCursor();
  // The window and the current page drawn as the busy flag now stands (an
  // exchange began or ended with no operation around it).
  void RefreshBusyLook();

  QTimer* m_pStartTimer = nullptr;
  const CCloseOnSignals* m_pClose = nullptr;  // AttachClose
  // What the window knew of the unit a settings write reached, while the
  // identification after the write runs (IdentifyAfterWrite).
  struct UnitOfWrite {
    CDeviceProfile profile;
    int nDeviceTarget = 0;
    int nUsbStatus = 0;
    int nSubPageCount = 0;
    int nSubPageKind[3] = {0, 0, 0};
    int nSubPage = 0;
    int nHidVariant1 = 3;
    int nHidVariant2 = 5;
    int nHidVariant3 = 0;
    int nSpeakerType = 0;
    HidHandle hid1;
    HidHandle hid2;
    std::optional<int> revision;
  };
  std::optional<UnitOfWrite> m_unitOfWrite;
  // The settings a restore writes back, where its identification handed
  // over to the one NEXT runs (the unit away, or not told apart): carried
  // by each NEXT on this visit of the recognition page until one of them
  // recognises a unit or the page is left.
  std::optional<CDeviceProfile> m_handedOverSettings;
  // The status of the last operation that failed, every language, while no
  // other has ended since: shown, it is shown as the error it is.
  std::array<std::string, kUiLanguageCount> m_lastFailure;
  std::function<void()> m_exchangeObserver;  // SetExchangeObserver
  QPointer<CDialogMessageBox> m_pSaveQuestion;  // the save question, while open
  int m_nPushedStep = 0;   // step shown pushed by the last refresh, 0 none
  int m_nHeaderPictureId = -1;
  // Hardware revision of the recognised model 0x4210, once read.
  std::optional<int> m_hardwareRevision;
  // The values as the start read them, and those of them set in this run
  // since (by the user, or by what the device told): a value that has
  // differed from the one read is set, for the rest of the run. Only those
  // are written into the file.
  ManagerSettings m_startSettings;
  mutable unsigned m_nSettingsSet = 0;
  // The model the device recognised last told (TakeTargetFromDevice); the
  // target the file keeps, where one did in this run.
  std::optional<int> m_nToldTarget;
  // The values the window keeps (those it writes), alone, with those set in
  // this run.
  ManagerSettings OwnSettings() const;
  // Writes the settings file off the window's thread; what it did comes
  // back to OnSettingsWritten.
  std::unique_ptr<SettingsWriter> m_pSettingsWriter;
  void OnSettingsWritten(const SettingsWriter::Outcome& outcome);
  // The settings file could not be saved, and no write has been since.
  bool m_bSettingsUnsaved = false;
  bool m_bSettingsClosed = false;  // the close has waited for its write
  std::filesystem::path m_settingsPath;
  platform::FileWaits m_fileWaits;
  std::function<void()> m_fileWorkObserver;
  std::optional<std::chrono::steady_clock::time_point> m_settingsCloseBegun;
  std::function<void()> m_onSettingsCloseBegun;
  bool m_bSettingsClosing = false;  // the close waits for its write and judges the file
  // The user is told that the settings file cannot be saved and what is
  // not kept: on a line of its own after the status, in the error colour,
  // for as long as it stands. Not while an operation runs or a box is open
  // (the status then is soon replaced): at the first refresh after them.
  bool IsSettingsNoticeDue() const;
  bool m_bSettingsNoticeShown = false;  // the status shown has it
  // Shows the status again when the notice comes or goes.
  void RefreshSettingsNotice();
  // The status last shown, as it was given.
  std::string m_strStatusShown;
  bool m_bStatusError = false;
  // What could not be read of the device recognised (its firmware version,
  // its settings), as the line below strText on the firmware pages says it;
  // empty where nothing is to be said or strText says it already.
  std::string UnreadNotes(const std::string& strText) const;
  std::string m_strUnreadNotesShown;  // the notes the status shown has
  // A status text as the status line shows it: with what could not be read,
  // what the close waits for and the settings notice, each on a line of its
  // own, after it while they are told.
  std::string StatusWithNotice(const std::string& strText) const;
  // The window's bold font, nSmaller sizes smaller (the type of its
  // captions and status line); and how many sizes the status line may go
  // down where a line has no room.
  QFont BoldType(int nSmaller) const;
  static constexpr int kStatusTypeSteps = 3;
  // The status label has room for the text, as it shows it in that type.
  bool StatusFits(const std::string& strText, const QFont& type) const;
  int m_nFlagLanguage = -1;      // language of the flag shown
  // Dragging: a press on the background arms a drag, the first move with the
  // button down starts it; it ends whenever the button is up.
  void EndDrag();
  bool m_bDragArmed = false;     // pressed on the background, not moved yet
  bool m_bDragging = false;      // the window follows the pointer
  QPoint m_dragStartPointer;     // where the pointer was when the drag began
  QPoint m_dragStartWindow;      // where the window was then
  // The keyboard focus: never passed on to a control the user did not
  // choose.
  CWindowFocusKeeper m_focusKeeper{*this};
};
