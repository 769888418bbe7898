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
#include "app/FileChooser.h"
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

CCloseOnSignals::CCloseOnSignals(CUpdaterDlg& dlg) : m_dlg(dlg), m_pDlgAlive(&dlg) {
  m_pRetry = new QTimer(this);
  m_pRetry->setSingleShot(true);
  m_pRetry->setInterval(kRetryMs);
  connect(m_pRetry, &QTimer::timeout, this, [this] { TryClose(); });
  // The user's close while an operation runs waits for it as a logout does.
  connect(&m_dlg, &CUpdaterDlg::CloseAskedWhileBusy, this, [this] { BeginClose(false); });
  connect(&m_dlg, &CUpdaterDlg::OperationEnded, this,
          [this](const OperationOutcome& outcome) { OnOperationEnded(outcome); });
  m_dlg.AttachClose(this);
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
  if (m_pDlgAlive != nullptr) m_dlg.AttachClose(nullptr);
  if (g_pipe[0] < 0) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
  delete m_pNotifier;
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

bool CCloseOnSignals::IsPending() const {
  switch (m_state) {
    case State::kNone:
    case State::kDropped:
    case State::kClosed: return false;
    default: return true;
  }
}

bool CCloseOnSignals::SessionEnds() const {
  switch (m_state) {
    case State::kSessionEnds:
    case State::kSessionWaits:
    case State::kSessionFailed:
    case State::kClosed: return true;
    default: return false;
  }
}

bool CCloseOnSignals::SaysItWaits() const {
  switch (m_state) {
    case State::kWaits:
    case State::kSessionWaits: return true;
    default: return false;
  }
}

void CCloseOnSignals::Enter(State next) {
  const State was = m_state;
  if (next == was) return;
  const bool bSaidWaiting = SaysItWaits();
  m_state = next;
  // No wait for the data folder holds a pending close; one given up lets
  // them wait as ever.
  if (next == State::kDropped) {
    m_dlg.CutFileWaits(false);
  } else if (IsPending()) {
    m_dlg.CutFileWaits(true);
  }
  switch (next) {
    case State::kWaits:
    case State::kSessionWaits:
      // Said once: the user's close that became the session's end waits on.
      if (was != State::kWaits) TellWaiting();
      break;
    case State::kDropped:
      m_pRetry->stop();
      m_dlg.DropClose();
      break;
    case State::kClosed: m_pRetry->stop(); break;
    default: break;
  }
  // The status line says that the close waits while it does, from the
  // moment it is said.
  if (SaysItWaits() != bSaidWaiting && next != State::kClosed) m_dlg.RedisplayStatus();
}

void CCloseOnSignals::Wait() {
  switch (m_state) {
    case State::kAsked: Enter(State::kWaits); break;
    case State::kSessionEnds: Enter(State::kSessionWaits); break;
    default: break;
  }
}

void CCloseOnSignals::OnSignal() {
  char bytes[16];
  while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
  BeginClose(true);
}

void CCloseOnSignals::BeginClose(bool bSessionEnds) {
  if (m_pDlgAlive == nullptr) return;  // nothing left to close
  if (bSessionEnds) {
    switch (m_state) {
      case State::kWaits: Enter(State::kSessionWaits); break;
      case State::kSessionEnds:
      case State::kSessionWaits:
      case State::kSessionFailed: break;
      default: Enter(State::kSessionEnds); break;
    }
  } else if (!IsPending()) {
    Enter(State::kAsked);
  }
  TryClose();
}

void CCloseOnSignals::OnOperationEnded(const OperationOutcome& outcome) {
  // A failure is never hidden: the user's close is dropped, the window
  // showing it as without the close; the session's end closes anyway,
  // saying what failed. What the close itself gave up, and what succeeded,
  // lets the window go.
  if (!outcome.IsFailed()) return;
  switch (m_state) {
    case State::kAsked:
    case State::kWaits:
      // A failure the close itself brought about (it cut a wait for the
      // data folder short) does not keep the window: said, and the close
      // goes ahead.
      if (outcome.bCutByClose) {
        TellClosedOnFailure(outcome.FailureOnOneLine(LANG_ENGLISH));
        break;
      }
      Enter(State::kDropped);
      break;
    case State::kSessionEnds:
    case State::kSessionWaits:
      Enter(State::kSessionFailed);
      TellFailure(outcome.FailureOnOneLine(LANG_ENGLISH));
      break;
    default: break;
  }
}

void CCloseOnSignals::TryClose() {
  if (!IsPending() || m_pDlgAlive == nullptr) return;
  const bool bSessionEnds = m_state != State::kAsked && m_state != State::kWaits;
  if (bSessionEnds) {
    // The close waits until the boxes closed have ended their loops (and
    // what their callers do after them).
    bool bHeld = false;
    if (CloseOpenWindows(bHeld)) {
      if (bHeld) Wait();
      m_pRetry->start();
      return;
    }
  } else if (AnyOpenWindow(&m_dlg)) {
    // The user's close: a box the operation shows is the user's to answer.
    m_pRetry->start();
    return;
  }
  // An update that has not touched the device's firmware does not begin
  // now; one the close gave up ends at once. What that ends tells how.
  const bool bGivesUp = m_dlg.m_dlgFirmwareUpdate.GiveUpToClose();
  if (!IsPending()) return;
  if (m_dlg.IsOperationRunning()) {
    // An operation that gives up for the close holds the window no more
    // than a moment: nothing is said of a wait.
    if (!bGivesUp) Wait();
    m_pRetry->start();
    return;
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
  Enter(State::kClosed);
}

void CCloseOnSignals::TellFailure(const std::string& failure) {
  std::fprintf(stderr, "The Orvalis Device Manager closed at the session's end; the operation it waited for failed: %s\n",
               failure.c_str());
}

void CCloseOnSignals::TellClosedOnFailure(const std::string& failure) {
  std::fprintf(stderr, "The Orvalis Device Manager closed as asked; the operation it waited for failed: %s\n",
               failure.c_str());
}

bool CCloseOnSignals::AnyOpenWindow(const QWidget* pMain) {
  if (IsFileChooserOpen()) return true;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == pMain || !w->isVisible()) continue;
    if (w->windowType() == Qt::Popup) return true;
    // Not a firmware job's instruction pop-up, which goes with its job.
    if (auto* pDialog = qobject_cast<QDialog*>(w); pDialog != nullptr && pDialog->isModal()) return true;
  }
  return false;
}

void CCloseOnSignals::TellWaiting() {
  std::fprintf(stderr, "The Orvalis Device Manager closes once the current operation has ended.\n");
}

bool CCloseOnSignals::CloseOpenWindows(bool& bHeld) {
  bool bOpen = false;
  // A file dialog of its own process: ended without a choice, not waited
  // for.
  if (IsFileChooserOpen()) {
    CancelFileChooser();
    bOpen = true;
  }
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
