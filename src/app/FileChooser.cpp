#include "app/FileChooser.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <csignal>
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

// The chooser's output kept: its answer and what Qt may warn of; a chooser
// that says more is not listened to further.
constexpr std::size_t kOutputKept = 1 << 20;
constexpr const char* kChooserName = "orvalis-device-manager-chooser";

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string& Program() {
  static std::string program;
  return program;
}

// The chooser process under way; shared with the thread that waits for it,
// which may outlive the window's wait (a process the kernel holds on a
// share that does not answer ends when it answers).
struct Open {
  std::mutex mutex;
  std::string output;
  bool bDone = false;
  platform::ProcessResult result;
  QEventLoop* pLoop = nullptr;
  std::atomic<bool> bCancel{false};
};
std::shared_ptr<Open> g_pOpen;  // window's thread only

// While the chooser is open, this process's windows take no input, as under
// a modal dialog: neither pointer nor keys, nor the desktop's close of the
// window the chooser stands over.
class CInputHold final : public QObject {
 public:
  explicit CInputHold(QWindow* pOver) : m_pOver(pOver) { qApp->installEventFilter(this); }
  ~CInputHold() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* pObject, QEvent* pEvent) override {
    switch (pEvent->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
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
      case QEvent::Close: return m_pOver != nullptr && pObject == m_pOver;
      default: return false;
    }
  }

 private:
  QWindow* m_pOver;
};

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
  request.nOwner = static_cast<long>(::getpid());
  request.token = NewChooserToken();
  if (request.token.empty()) return ChooseHere(pParent, choice);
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
  open->pLoop = &loop;
  try {
    std::thread([open, argv = std::move(argv)] {
      const platform::ProcessResult result = platform::RealProcessRunner()->Run(
          argv,
          [open](std::string_view chunk) {
            std::lock_guard lock(open->mutex);
            if (open->output.size() < kOutputKept) open->output.append(chunk);
          },
          [open] { return open->bCancel.load(); });
      std::lock_guard lock(open->mutex);
      open->result = result;
      open->bDone = true;
      if (open->pLoop != nullptr) {
        QEventLoop* pLoop = open->pLoop;
        QMetaObject::invokeMethod(pLoop, platform::HandOver([pLoop] { pLoop->quit(); }), Qt::QueuedConnection);
      }
    }).detach();
  } catch (const std::system_error&) {
    return ChooseHere(pParent, choice);
  }
  g_pOpen = open;
  {
    CInputHold hold(pWindow != nullptr ? pWindow->windowHandle() : nullptr);
    for (;;) {
      loop.exec();
      std::lock_guard lock(open->mutex);
      if (open->bDone || open->bCancel) break;
    }
  }
  g_pOpen = nullptr;
  std::string output;
  bool bStarted = false;
  {
    std::lock_guard lock(open->mutex);
    open->pLoop = nullptr;
    if (open->bCancel) return std::nullopt;
    output = std::move(open->output);
    bStarted = open->result.bStarted;
  }
  if (!bStarted) {
    std::fprintf(stderr, "The file dialog could not be started apart (%s); it is shown in the window.\n",
                 Program().c_str());
    return ChooseHere(pParentAlive, choice);
  }
  if (pWindow != nullptr) pWindow->activateWindow();
  const ChooserAnswer answer = ChooserAnswerIn(output, request.token);
  if (!answer.bAnswered) {
    std::fprintf(stderr, "The file dialog ended without an answer: nothing was chosen.\n");
    return std::nullopt;
  }
  return answer.chosen;
}

int RunFileChooser(const std::vector<std::string>& args) {
  const std::optional<ChooserRequest> request = ParseChooserArguments(args);
  if (!request) {
    std::fprintf(stderr, "usage: %s --save|--open --owner PID --token T [--folder F] [--name N] [--filter F] "
                 "[--language N] [--transient-for ID] [--over X,Y,W,H]\n", kChooserName);
    return 2;
  }
  // Ends with the window's process, and not at all when that has already
  // ended.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (static_cast<long>(::getppid()) != request->nOwner) return 0;
  InstallQtTranslations(request->nLanguage);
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
  const bool bChosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  const std::string line = bChosen ? ChosenLine(request->token, dialog.selectedFiles().first().toStdString())
                                   : CancelledLine(request->token);
  std::fwrite(line.data(), 1, line.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
