#include "app/FileChooser.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "app/QtTranslations.h"
#include "platform/HandOver.h"
#include "platform/ProcessRunner.h"

namespace {

constexpr const char* kChooserName = "orvalis-device-manager-chooser";

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string& Program() {
  static std::string program;
  return program;
}

QPointer<QWidget>& CloseControl() {
  static QPointer<QWidget> control;
  return control;
}

// The busy cursor over this process's windows while it lives, or until End.
class CBusyCursor {
 public:
  CBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CBusyCursor() { End(); }
  CBusyCursor(const CBusyCursor&) = delete;
  CBusyCursor& operator=(const CBusyCursor&) = delete;
  void End() {
    if (!m_bOn) return;
    m_bOn = false;
    QApplication::restoreOverrideCursor();
  }

 private:
  bool m_bOn = true;
};

// While the chooser is open, this process's windows take no input, as under
// a modal dialog: neither pointer nor keys, nor the desktop's close of the
// window the chooser stands over. Until its dialog is up (Shown) the busy
// cursor shows, Esc ends the wait, and the window's close (the desktop's,
// or a click on its own X) ends it and is the window's once the wait has
// ended.
class CInputHold final : public QObject {
 public:
  explicit CInputHold(QWidget* pWindow) : m_pWindow(pWindow) { qApp->installEventFilter(this); }
  ~CInputHold() override { qApp->removeEventFilter(this); }
  void Shown() {
    m_bShown = true;
    m_busy.End();
  }
  bool CloseAsked() const { return m_bCloseAsked; }

 protected:
  bool eventFilter(QObject* pObject, QEvent* pEvent) override {
    switch (pEvent->type()) {
      case QEvent::MouseButtonPress:
        if (!m_bShown && OnCloseControl(pObject, static_cast<QMouseEvent*>(pEvent))) AskClose();
        return true;
      case QEvent::KeyPress:
        if (!m_bShown && static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Escape) CancelFileChooser();
        return true;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::TabletMove:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: return true;
      case QEvent::Close:
        if (m_pWindow == nullptr || pObject != m_pWindow->windowHandle()) return false;
        if (!m_bShown) AskClose();
        return true;
      default: return false;
    }
  }

 private:
  void AskClose() {
    m_bCloseAsked = true;
    CancelFileChooser();
  }

  // A press on the window's own X: given to the control itself, or to the
  // window at a point of it - the window's own, or that of one of its
  // children that has a window of its own (the X's among them), whichever
  // the window system gave the press to.
  bool OnCloseControl(QObject* pObject, const QMouseEvent* pPress) const {
    QWidget* pControl = CloseControl();
    if (pControl == nullptr || m_pWindow == nullptr || pControl->window() != m_pWindow || !pControl->isVisible() ||
        !pControl->isEnabled()) {
      return false;
    }
    if (pObject == pControl) return true;
    const QWindow* pMain = m_pWindow->windowHandle();
    const auto* pGiven = qobject_cast<const QWindow*>(pObject);
    if (pMain == nullptr || pGiven == nullptr ||
        (pGiven != pMain && !pMain->isAncestorOf(pGiven, QWindow::ExcludeTransients))) {
      return false;
    }
    const QPoint at = pGiven == pMain ? pPress->position().toPoint()
                                      : m_pWindow->mapFromGlobal(pGiven->mapToGlobal(pPress->position()).toPoint());
    QWidget* pAt = m_pWindow->childAt(at);
    return pAt != nullptr && (pAt == pControl || pControl->isAncestorOf(pAt));
  }

  QPointer<QWidget> m_pWindow;
  CBusyCursor m_busy;
  bool m_bShown = false;
  bool m_bCloseAsked = false;
};

// The chooser process under way; shared with the thread that waits for it,
// which may outlive the window's wait (a process the kernel holds on a
// share that does not answer ends when it answers).
struct Open {
  std::mutex mutex;
  std::string channel;     // what the chooser told so far
  bool bTooMuch = false;   // more than any answer: none taken
  bool bShown = false;     // its dialog is up
  bool bAnswered = false;  // its answer is whole (its process may still be ending)
  bool bDone = false;
  platform::ProcessResult result;
  // The window's wait, while it waits.
  QEventLoop* pLoop = nullptr;
  CInputHold* pHold = nullptr;
  std::atomic<bool> bCancel{false};

  // The window's wait looks again (with mutex held).
  void Wake() {
    if (pLoop == nullptr) return;
    QEventLoop* pWoken = pLoop;
    QMetaObject::invokeMethod(pWoken, platform::HandOver([pWoken] { pWoken->quit(); }), Qt::QueuedConnection);
  }
  // The window's hold is told that the dialog is up, whatever else the
  // window's thread runs meanwhile (with mutex held).
  void TellShown() {
    if (pHold == nullptr) return;
    CInputHold* pTold = pHold;
    QMetaObject::invokeMethod(pTold, platform::HandOver([pTold] { pTold->Shown(); }), Qt::QueuedConnection);
  }
};
std::shared_ptr<Open> g_pOpen;  // window's thread only

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// Qt's dialog opens first where the last one was left (kept in the user's
// Qt settings, "QtProject"), and only then where it is asked to: the last
// folder may be on a share that does not answer now. So the folder asked
// for is made the last one before the dialog is made.
void MakeLastFolder(const std::string& folder) {
  QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
  if (!settings.childGroups().contains(QStringLiteral("FileDialog"))) return;  // nothing kept
  settings.beginGroup(QStringLiteral("FileDialog"));
  if (folder.empty()) {
    settings.remove(QStringLiteral("lastVisited"));
  } else {
    settings.setValue(QStringLiteral("lastVisited"), QUrl::fromLocalFile(Q(folder)).toString());
  }
}

std::optional<std::string> ChooseHere(QWidget* pParent, const FileChoice& choice) {
  QFileDialog dialog(pParent);
  SetUpFileDialog(dialog, choice);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace

void SetUpFileDialog(QFileDialog& dialog, const FileChoice& choice) {
  if (choice.bSave) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  dialog.setNameFilter(Q(choice.filter));
  if (!choice.folder.empty()) dialog.setDirectory(Q(choice.folder));
  if (choice.bSave && !choice.name.empty()) dialog.selectFile(Q(choice.name));
}

void SetFileChooserProgram(std::string path) { Program() = std::move(path); }

void SetWindowCloseControl(QWidget* pControl) { CloseControl() = pControl; }

std::string FileChooserBesideProgram() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || self.empty()) return {};
  return (self.parent_path() / kChooserName).string();
}

bool IsFileChooserOpen() { return g_pOpen != nullptr; }

void CancelFileChooser() {
  if (g_pOpen == nullptr) return;
  g_pOpen->bCancel = true;
  // The window does not wait for the process's end: the kernel may hold it
  // on a share that does not answer.
  std::lock_guard lock(g_pOpen->mutex);
  if (g_pOpen->pLoop != nullptr) g_pOpen->pLoop->quit();
}

std::optional<std::string> ChooseFile(QWidget* pParent, const FileChoice& choice) {
  if (Program().empty()) return ChooseHere(pParent, choice);
  if (g_pOpen != nullptr) return std::nullopt;  // one dialog at a time
  ChooserRequest request;
  request.choice = choice;
  request.nLanguage = QtTranslationsLanguage();
  // (Either may go while the dialog is open.)
  const QPointer<QWidget> pParentAlive(pParent);
  const QPointer<QWidget> pWindow(pParent != nullptr ? pParent->window() : nullptr);
  if (pWindow != nullptr) {
    const QRect frame = pWindow->frameGeometry();
    request.over = {frame.x(), frame.y(), frame.width(), frame.height()};
    if (QGuiApplication::platformName() == QLatin1String("xcb")) request.nTransientFor = pWindow->winId();
  }
  std::vector<std::string> argv = ChooserArguments(request);
  argv.insert(argv.begin(), Program());

  const auto open = std::make_shared<Open>();
  QEventLoop loop;
  bool bWaited = true, bCloseAsked = false;
  {
    CInputHold hold(pWindow);
    {
      std::lock_guard lock(open->mutex);
      open->pLoop = &loop;
      open->pHold = &hold;
    }
    try {
      std::thread([open, argv = std::move(argv)] {
        // What the chooser and its toolkit print is not its answer: only
        // its channel is read.
        const platform::ProcessResult result = platform::RealProcessRunner()->Run(
            argv, {}, [open] { return open->bCancel.load(); },
            [open](std::string_view chunk) {
              std::lock_guard lock(open->mutex);
              if (open->bTooMuch || open->channel.size() + chunk.size() > kChooserChannelBytes) {
                open->bTooMuch = true;
                return;
              }
              open->channel.append(chunk);
              const ChooserAnswer told = ChooserAnswerIn(open->channel);
              if (told.bShown && !open->bShown) {
                open->bShown = true;
                open->TellShown();
              }
              // Taken as it comes: the process's end may wait (its
              // dialog's last looks at a share that does not answer).
              if (told.bAnswered && !open->bAnswered) {
                open->bAnswered = true;
                open->Wake();
              }
            });
        std::lock_guard lock(open->mutex);
        open->result = result;
        open->bDone = true;
        open->Wake();
      }).detach();
    } catch (const std::system_error&) {
      bWaited = false;
    }
    if (bWaited) {
      g_pOpen = open;
      for (;;) {
        loop.exec();
        std::lock_guard lock(open->mutex);
        if (open->bAnswered || open->bDone || open->bCancel) break;
      }
      g_pOpen = nullptr;
      bCloseAsked = hold.CloseAsked();
    }
    std::lock_guard lock(open->mutex);
    open->pLoop = nullptr;
    open->pHold = nullptr;
  }
  if (!bWaited) return ChooseHere(pParentAlive, choice);
  // The close asked while the dialog was not up yet is the window's now.
  if (bCloseAsked && pWindow != nullptr && pWindow->windowHandle() != nullptr) {
    QCoreApplication::postEvent(pWindow->windowHandle(), new QCloseEvent);
  }
  ChooserAnswer answer;
  bool bStarted = false;
  {
    std::lock_guard lock(open->mutex);
    if (open->bCancel) return std::nullopt;
    if (!open->bTooMuch) answer = ChooserAnswerIn(open->channel);
    bStarted = open->bAnswered || open->result.bStarted;
  }
  if (!bStarted) {
    std::fprintf(stderr, "The file dialog could not be started apart (%s); it is shown in the window.\n",
                 Program().c_str());
    return ChooseHere(pParentAlive, choice);
  }
  if (pWindow != nullptr) pWindow->activateWindow();
  if (!answer.bAnswered) {
    std::fprintf(stderr, "The file dialog ended without an answer: nothing was chosen.\n");
    return std::nullopt;
  }
  return answer.chosen;
}

int RunFileChooser(const std::vector<std::string>& args) {
  const std::optional<ChooserRequest> request = ParseChooserArguments(args);
  if (!request) {
    std::fprintf(stderr, "usage: %s --save|--open [--folder F] [--name N] [--filter F] [--language N] "
                 "[--transient-for ID] [--over X,Y,W,H] 3>CHANNEL\n", kChooserName);
    return 2;
  }
  // The channel is the answer's alone: nothing the toolkit may start has it.
  const int channel = platform::kProgramChannelFd;
  if (::fcntl(channel, F_SETFD, FD_CLOEXEC) != 0) {
    std::fprintf(stderr, "%s: no channel for the answer (descriptor %d).\n", kChooserName, channel);
    return 2;
  }
  // Ends with the window's process: once nobody reads the channel (also
  // when that was so before the dialog began). The dialog may be waiting
  // for a share meanwhile; the end does not wait for it.
  std::thread([channel] {
    pollfd gone{channel, 0, 0};
    while (::poll(&gone, 1, -1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }).detach();
  InstallQtTranslations(request->nLanguage);
  MakeLastFolder(request->choice.folder);
  QFileDialog dialog;
  SetUpFileDialog(dialog, request->choice);
  if (request->nTransientFor != 0) {
    dialog.winId();
    if (QWindow* pOver = QWindow::fromWinId(static_cast<WId>(request->nTransientFor))) {
      dialog.windowHandle()->setTransientParent(pOver);
    }
  }
  if (!request->over.Empty()) {
    const ChooserRect& r = request->over;
    dialog.adjustSize();
    dialog.move(QRect(r.x, r.y, r.width, r.height).center() - QPoint(dialog.width() / 2, dialog.height() / 2));
  }
  // Told once the dialog has been shown and its loop turns.
  QTimer::singleShot(0, &dialog, [channel] { WriteAll(channel, ShownRecord()); });
  const bool bChosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  return WriteAll(channel, bChosen ? ChosenRecord(dialog.selectedFiles().first().toStdString()) : CancelledRecord())
             ? 0
             : 1;
}
