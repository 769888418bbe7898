#include "app/CloseOnSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "app/DialogMessageBox.h"
#include "app/UpdaterDlg.h"
#include "text/Language.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// How soon a close that had to wait is tried again: boxes closed have
// ended their loops by then.
constexpr int kRetryMs = 100;

// The handler only wakes the event loop: one byte into a pipe.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(kSignals)];

void OnSignalCaught(int nSignal) {
  const int nSavedErrno = errno;
  const char byte = static_cast<char>(nSignal);
  if (g_pipe[1] >= 0) {
    const ssize_t n = ::write(g_pipe[1], &byte, 1);
    (void)n;  // a full pipe already holds a wake-up
  }
  errno = nSavedErrno;
}

}  // namespace

CCloseOnSignals::CCloseOnSignals(CUpdaterDlg& dlg) : m_dlg(dlg) {
  m_pRetry = new QTimer(this);
  m_pRetry->setSingleShot(true);
  m_pRetry->setInterval(kRetryMs);
  connect(m_pRetry, &QTimer::timeout, this, [this] { TryClose(); });
  // The user's close while an operation runs waits for it as a logout does.
  connect(&m_dlg, &CUpdaterDlg::CloseAskedWhileBusy, this, [this] { BeginClose(false); });
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return;
  }
  m_pNotifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { OnSignal(); });

  struct sigaction action {};
  action.sa_handler = OnSignalCaught;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
}

CCloseOnSignals::~CCloseOnSignals() {
  if (g_pipe[0] < 0) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
  delete m_pNotifier;
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

void CCloseOnSignals::OnSignal() {
  char bytes[16];
  while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
  BeginClose(true);
}

void CCloseOnSignals::BeginClose(bool bSessionEnds) {
  if (!m_bPending) {
    m_bWaited = false;
    m_bGaveUp = false;
    m_bToldWaiting = false;
  }
  m_bPending = true;
  if (bSessionEnds) {
    m_bSessionEnds = true;
    m_dlg.EndSession();
  } else {
    m_dlg.AskCloseAfterOperation();
  }
  TryClose();
}

void CCloseOnSignals::TryClose() {
  if (!m_bPending) return;
  if (m_bSessionEnds) {
    // The close waits until the boxes closed have ended their loops (and
    // what their callers do after them).
    bool bHeld = false;
    if (CloseOpenWindows(bHeld)) {
      if (bHeld) TellWaiting();
      m_pRetry->start();
      return;
    }
  } else if (AnyOpenWindow(&m_dlg)) {
    // The user's close: a box the operation shows is the user's to answer.
    // One that shows the failure of the operation the close waited for
    // drops the close at once, so that the window shows it as without the
    // close.
    if (m_bWaited && !m_bGaveUp && m_dlg.ShowsFailure()) return Drop();
    m_pRetry->start();
    return;
  }
  // An update that has not touched the device's firmware does not begin
  // now; one whose job has ended lets the window go at once.
  const bool bGivenUp = m_dlg.m_dlgFirmwareUpdate.GiveUpToClose();
  m_bGaveUp = m_bGaveUp || bGivenUp;
  if (m_dlg.IsOperationRunning()) {
    m_bWaited = true;
    if (!bGivenUp) TellWaiting();
    m_pRetry->start();
    return;
  }
  // The operation the close waited for has ended. A failure it ended in
  // (not the close's own giving up) is never hidden: the user's close is
  // dropped, the window showing it as without the close; the session's end
  // closes anyway, saying what failed.
  if (m_bWaited && !m_bGaveUp && m_dlg.ShowsFailure()) {
    if (!m_bSessionEnds) return Drop();
    TellFailure();
  }
  // An open sub-page list would refuse the close: it is closed first, as a
  // click beside it would.
  if (m_dlg.m_bSubPageListOpen && !m_dlg.m_bBusy) m_dlg.OnBnClickedSubPage2();
  // Nothing can be asked now: a settings page's unsaved edits are not
  // written.
  m_dlg.CloseWithoutQuestion();
  if (m_dlg.isVisible()) {
    m_pRetry->start();
    return;
  }
  m_bPending = false;
  m_pRetry->stop();
}

void CCloseOnSignals::Drop() {
  m_bPending = false;
  m_pRetry->stop();
  m_dlg.DropClose();
}

void CCloseOnSignals::TellFailure() {
  if (m_bToldFailure) return;
  m_bToldFailure = true;
  // What the status line says of it, in English, on one line.
  std::string failure = m_dlg.m_strStatus[LANG_ENGLISH];
  std::replace(failure.begin(), failure.end(), '\n', ' ');
  std::fprintf(stderr, "The Orvalis Device Manager closed at the session's end; the operation it waited for failed: %s\n",
               failure.c_str());
}

bool CCloseOnSignals::AnyOpenWindow(const QWidget* pMain) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == pMain || !w->isVisible()) continue;
    if (w->windowType() == Qt::Popup) return true;
    // Not a firmware job's instruction pop-up, which goes with its job.
    if (auto* pDialog = qobject_cast<QDialog*>(w); pDialog != nullptr && pDialog->isModal()) return true;
  }
  return false;
}

void CCloseOnSignals::TellWaiting() {
  if (m_bToldWaiting) return;
  m_bToldWaiting = true;
  std::fprintf(stderr, "The Orvalis Device Manager closes once the current operation has ended.\n");
  m_dlg.TellCloseWaits();
}

bool CCloseOnSignals::CloseOpenWindows(bool& bHeld) {
  bool bOpen = false;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == &m_dlg || !w->isVisible()) continue;
    if (w->windowType() == Qt::Popup) {
      // A menu or a list that drops down: closed without a choice.
      w->close();
      bOpen = true;
    } else if (auto* pBox = qobject_cast<CDialogMessageBox*>(w)) {
      // Not a firmware job's instruction pop-up, which goes with its job.
      if (!pBox->isModal()) continue;
      // Unanswered: neither button, so that none starts anything.
      if (!pBox->Dismiss()) bHeld = true;
      bOpen = true;
    } else if (auto* pDialog = qobject_cast<QDialog*>(w); pDialog != nullptr && pDialog->isModal()) {
      pDialog->reject();
      bOpen = true;
    }
  }
  return bOpen;
}
