#include "app/CloseOnSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdio>

#include "app/DialogMessageBox.h"
#include "app/UpdaterDlg.h"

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
  // The user's close while an operation runs ends the program as a logout.
  connect(&m_dlg, &CUpdaterDlg::CloseAskedWhileBusy, this, [this] { BeginClose(); });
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
  BeginClose();
}

void CCloseOnSignals::BeginClose() {
  m_bPending = true;
  m_dlg.EndSession();
  TryClose();
}

void CCloseOnSignals::TryClose() {
  if (!m_bPending) return;
  // The close waits until the boxes closed have ended their loops (and what
  // their callers do after them).
  bool bHeld = false;
  if (CloseOpenWindows(bHeld)) {
    if (bHeld) TellWaiting();
    m_pRetry->start();
    return;
  }
  // An update that has not touched the device's firmware does not begin
  // now; one whose job has ended lets the window go at once.
  const bool bGivenUp = m_dlg.m_dlgFirmwareUpdate.GiveUpAtSessionEnd();
  // An open sub-page list would refuse the close: it is closed first, as a
  // click beside it would.
  if (m_dlg.m_bSubPageListOpen && !m_dlg.m_bBusy) m_dlg.OnBnClickedSubPage2();
  // Nothing can be asked now: a settings page's unsaved edits are not
  // written.
  m_dlg.CloseWithoutQuestion();
  if (m_dlg.isVisible()) {
    if (m_dlg.m_bBusy && !bGivenUp) TellWaiting();
    m_pRetry->start();
    return;
  }
  m_bPending = false;
  m_pRetry->stop();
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
