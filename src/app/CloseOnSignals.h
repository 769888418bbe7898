#pragma once
// Ends the program the way the user does when the session ends or the
// process is asked to stop (SIGTERM, SIGINT, SIGHUP: a logout, kill, Ctrl+C
// in a terminal): through the main window's normal close, so that the
// settings are saved, threads joined and devices released. Nothing can be
// asked then: every box open over the window is closed unanswered (never
// with a button that starts something: a download, an e-mail, a folder
// opened), a menu or dialog is closed as by Esc, no box opens any more, and
// unsaved edits of a settings page are not written to the device. A
// firmware update whose firmware has not begun to move gives up, the device
// keeping what it runs (CDialogFirmwareUpdate::GiveUpToClose). While
// an operation runs on the device the window may not close; the request
// then waits until it may, and says so on the standard error and on the
// window's status line; a firmware job's instruction pop-up stays, as the
// device may need what it asks for, and goes with its job. Work for the
// update server is no such operation: it stops, and the window closes.
//
// A close the user asks while an operation runs (the "X", Alt+F4, the
// window manager's close: CUpdaterDlg::CloseAskedWhileBusy) waits the same
// way, an update whose firmware has not begun to move giving up, but the
// user is there: the operation's boxes open as ever, and one that fails is
// shown as it would be without the close, which is dropped. A session's end
// closes anyway, and says on the standard error what failed; so does the
// user's close where the failure came of a wait for the data folder that
// the close itself cut short (no wait for a share holds a pending close:
// CUpdaterDlg::CutFileWaits). How the
// operation ended is what it tells (CUpdaterDlg::OperationEnded), whatever
// ran first of the page's timers, the close's tries and the operation's
// own end. The state of the close (below) is the only record of it: the
// window asks it (CUpdaterDlg::AttachClose).

#include <QObject>
#include <QPointer>
#include <string>

class CUpdaterDlg;
struct OperationOutcome;
class QSocketNotifier;
class QWidget;
class QTimer;

class CCloseOnSignals : public QObject {
 public:
  // Catches the three signals for as long as the object lives (one object
  // at a time); the previous handlers come back when it goes. The window
  // may go first: then nothing more is tried on it.
  explicit CCloseOnSignals(CUpdaterDlg& dlg);
  ~CCloseOnSignals() override;

  // A close was asked for and the window has not closed yet.
  bool IsPending() const;
  // The session ends: nothing may be asked any more.
  bool SessionEnds() const;
  // The close waits for an operation on the device, as said: the status
  // line says so until the operation has ended.
  bool SaysItWaits() const;
  // Tries to close now, as the retries do while the close waits (also for
  // tests: a try at a chosen moment).
  void TryClose();

 private:
  // Where the close stands. Each change of it goes through Enter, which
  // does once what the new state asks for.
  enum class State {
    kNone,           // no close asked
    kAsked,          // the user's close: the window goes once nothing holds it
    kWaits,          // the user's close waits for an operation, as said
    kSessionEnds,    // the session's end: the window goes as soon as it may
    kSessionWaits,   // the session's end waits for an operation (or a box
                     // that holds its OK while the device finishes), as said
    kSessionFailed,  // the operation the session's end waited for failed, as
                     // said: the window goes
    kDropped,        // the user's close given up: what it waited for failed,
                     // and the window stays as it would without it
    kClosed,         // the window has closed
  };
  void Enter(State next);
  // The close waits for an operation, or for a box that holds its OK while
  // the device finishes (said once, as the wait begins).
  void Wait();

  void OnSignal();
  // A close was asked (bSessionEnds: a signal; else the user's while an
  // operation runs): the window closes as soon as it may. A close asked
  // anew starts afresh.
  void BeginClose(bool bSessionEnds);
  // How the operation the close waits for ended, as it tells it.
  void OnOperationEnded(const OperationOutcome& outcome);
  // A box or a menu is open over the main window.
  static bool AnyOpenWindow(const QWidget* pMain);
  // Closes every window open over the main one (boxes, dialogs, menus);
  // true when there was one. bHeld: a box that holds its OK while the
  // device finishes stays until it is done.
  bool CloseOpenWindows(bool& bHeld);
  // Says, on the standard error, that the close waits for an operation
  // (the status line says it while SaysItWaits).
  void TellWaiting();
  // Says, on the standard error, that the operation the session's end
  // waited for failed, and how (in English, on one line, what failed
  // first: OperationOutcome::FailureOnOneLine).
  void TellFailure(const std::string& failure);
  // The same for the user's close, which a failure it brought about itself
  // (a wait for the data folder it cut short) does not keep from closing.
  void TellClosedOnFailure(const std::string& failure);

  CUpdaterDlg& m_dlg;
  QPointer<CUpdaterDlg> m_pDlgAlive;  // null once the window is gone
  QSocketNotifier* m_pNotifier = nullptr;
  QTimer* m_pRetry = nullptr;
  State m_state = State::kNone;
};
