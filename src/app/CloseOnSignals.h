#pragma once
// Ends the program the way the user does when the session ends or the
// process is asked to stop (SIGTERM, SIGINT, SIGHUP: a logout, kill, Ctrl+C
// in a terminal): through the main window's normal close, so that the
// settings are saved, threads joined and devices released. Nothing can be
// asked then: unsaved edits of a settings page are not written to the
// device. While an operation runs the window may not close; the request then
// waits until it may.

#include <QObject>

class CUpdaterDlg;
class QSocketNotifier;
class QTimer;

class CCloseOnSignals : public QObject {
 public:
  // Catches the three signals for as long as the object lives (one object
  // at a time); the previous handlers come back when it goes.
  explicit CCloseOnSignals(CUpdaterDlg& dlg);
  ~CCloseOnSignals() override;

  // A close was asked for and the window has not closed yet.
  bool IsPending() const { return m_bPending; }

 private:
  void OnSignal();
  void TryClose();

  CUpdaterDlg& m_dlg;
  QSocketNotifier* m_pNotifier = nullptr;
  QTimer* m_pRetry = nullptr;
  bool m_bPending = false;
};
