// CUpdaterDlg: skin painting, window behaviour, the context menu and its
// commands (About box, language chooser, diagnostic log, Close) and the
// online help.
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

#include <cstdio>
#include <ctime>

#include "app/AboutDlg.h"
#include "app/DiagnosticReport.h"
#include "app/DialogLanguageManager.h"
#include "app/DialogMessageBox.h"
#include "app/FileChooser.h"
#include "app/ShellTexts.h"
#include "app/Skin.h"
#include "app/UpdaterDlg.h"
#include "grid/ui/ConfigListView.h"
#include "platform/Desktop.h"
#include "text/Format.h"
#include "text/Texts.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Menu commands.
constexpr int ID_MENU_ABOUT = 32780;
constexpr int ID_MENU_LANGUAGE = 32783;
constexpr int ID_MENU_DIAGNOSTIC_LOG = 32778;
constexpr int ID_MENU_CLOSE = 32784;

constexpr const char* kHelpPage = "TolkaBluetoothDeviceManagerForWindowsHelp/Contents/Resources/English/overview.html";

int ControlId(const QWidget* w) { return w->objectName().toInt(); }

// The kind of an owner-drawn button of the window by its control id, and
// where its caption stands.
struct DrawnButton {
  skin::ButtonKind kind = skin::ButtonKind::Command;
  int alignment = Qt::AlignHCenter;
};

DrawnButton DrawnButtonOf(int id) {
  using skin::ButtonKind;
  switch (id) {
    case 1007: case 1008: case 1009: case 1010: case 1011: return {ButtonKind::Step, Qt::AlignHCenter};
    case 1025: case 1027: return {ButtonKind::Tab, Qt::AlignHCenter};
    case 1015: return {ButtonKind::StatusDetail, Qt::AlignHCenter};
    case 1019: return {ButtonKind::Action, Qt::AlignHCenter};
    case 1017: case 1020: return {ButtonKind::Command, Qt::AlignLeft};
    case 1018: case 1024: return {ButtonKind::Command, Qt::AlignRight};
    default: return {};
  }
}

bool IsPill(skin::ButtonKind kind) { return kind == skin::ButtonKind::Command || kind == skin::ButtonKind::Action; }

}  // namespace

// ---------------------------------------------------------------------------
// Skin

void CUpdaterDlg::InstallSkin() {
  // The background is drawn where it is painted, never kept as an image.
  m_staticBackground->installEventFilter(this);
  QPushButton* drawn[] = {m_btnWelcome,    m_btnRecognition, m_btnUpdate, m_btnRestore,     m_btnSettings,
                          m_btnBack,       m_btnUpdateLink,  m_btnNext,   m_btnRestoreLink, m_btnAction,
                          m_btnAbout,      m_btnClose,       m_btnSubPage1, m_btnSubPage2,  m_btnStatusDetail};
  for (QPushButton* b : drawn) {
    b->setAttribute(Qt::WA_OpaquePaintEvent, false);
    b->installEventFilter(this);
  }
  m_staticFlag->installEventFilter(this);
  m_staticFlag->setCursor(Qt::PointingHandCursor);
  // Every press of the program passes the message filter first.
  qApp->installEventFilter(this);
}

void CUpdaterDlg::ApplyFlagAndCursor() {
  if (m_nFlagLanguage != m_nLanguage) {
    m_nFlagLanguage = m_nLanguage;
    m_staticFlag->setPixmap(DrawFlag(m_nLanguage, m_staticFlag->size()));
  }
  if (m_bBusy) setCursor(Qt::WaitCursor);
  else unsetCursor();
}

void CUpdaterDlg::OnDrawItem(QPushButton* b) {
  const DrawnButton drawn = DrawnButtonOf(ControlId(b));
  const bool bPushed = b->isDown() || (drawn.kind == skin::ButtonKind::Step && b->isChecked());
  const skin::ButtonLook look = skin::DecideButtonLook(drawn.kind, bPushed, b->isEnabled(), b->hasFocus());
  QPainter painter(b);
  painter.setFont(b->font());
  PaintSkinButton(painter, b->rect(), look, b->text().left(260), drawn.alignment);
}

QRect CUpdaterDlg::CaptionRect(const QWidget* w) const {
  auto* b = qobject_cast<const QPushButton*>(w);
  if (b == nullptr || b->parentWidget() != this) return {};
  return SkinButtonTextRect(b->rect(), IsPill(DrawnButtonOf(ControlId(b)).kind));
}

bool CUpdaterDlg::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint:
      if (watched == m_staticBackground) {
        QPainter painter(m_staticBackground);
        PaintSkin(painter, m_staticBackground->size());
        return true;
      }
      if (auto* b = qobject_cast<QPushButton*>(watched); b != nullptr && b->parentWidget() == this) {
        OnDrawItem(b);
        return true;
      }
      break;
    case QEvent::KeyPress:
      // Return on the sub-page list chooses its entry, and that is all: the
      // list would pass the key on to the window, where by then the focus
      // is on another control, which it would press.
      if (watched == m_listSubPage) {
        const int nKey = static_cast<QKeyEvent*>(event)->key();
        if (nKey == Qt::Key_Return || nKey == Qt::Key_Enter) {
          if (m_listSubPage->currentItem() != nullptr) OnLbnSelchangeSubPageList();
          return true;
        }
      }
      break;
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
      // Whatever the release is delivered to, and whatever it opens, a drag
      // of the window ends with it.
      EndDrag();
      if (watched == m_staticFlag) {
        OnManagerLanguage();
        return true;
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // A press anywhere begins afresh: what a lost release may have left of
      // an earlier drag goes (the background arms a new one).
      EndDrag();
      if (auto* w = qobject_cast<QWidget*>(watched); w != nullptr && w->window() == this) {
        if (PreTranslateMessage(w, static_cast<QMouseEvent*>(event))) return true;
      }
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

bool CUpdaterDlg::PreTranslateMessage(QWidget* pTarget, QMouseEvent* pEvent) {
  if (pEvent->button() != Qt::LeftButton) return false;
  // The open sub-page list closes at a press anywhere but on itself or its
  // tab; the press does nothing else.
  if (m_bSubPageListOpen) {
    const bool bOnList = pTarget == m_listSubPage || m_listSubPage->isAncestorOf(pTarget);
    if (!bOnList && pTarget != m_btnSubPage2) {
      OnBnClickedSubPage2();
      ApplyPushedStep();
      return true;
    }
  }
  // An open drop-down of the settings grid closes at any press.
  if (m_dlgDeviceSetting.m_bPopupOpen) {
    if (auto* view = qobject_cast<CConfigListView*>(m_dlgDeviceSetting.m_listSettings)) {
      view->Grid().DeactivateCurrentCell();
    }
    return true;
  }
  return false;
}

void CUpdaterDlg::mousePressEvent(QMouseEvent* event) {
  QDialog::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // Only the window's own background drags: not a page, and not the flag,
  // which takes clicks.
  if (QWidget* hit = childAt(event->position().toPoint())) {
    if (hit == m_staticFlag) return;
    for (int nPage = 1; nPage <= 7; ++nPage) {
      QWidget* page = GetPage(nPage);
      if (hit == page || page->isAncestorOf(hit)) return;
    }
  }
  // The drag starts when the pointer moves with the button still down, not
  // at the press: a drag must never outlive the button, and a press may be
  // released at once (a tap) or open a dialog before the pointer moves.
  m_bDragArmed = true;
  m_dragStartPointer = QCursor::pos();
  m_dragStartWindow = pos();
}

void CUpdaterDlg::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) {
    // The button is up: no drag goes on, whatever opened in between.
    EndDrag();
    QDialog::mouseMoveEvent(event);
    return;
  }
  if (m_bDragArmed) {
    m_bDragArmed = false;
    // Where the program may place its window (X11), it moves it itself and
    // so ends the drag with the button's release however quickly that
    // comes. A window system handed a drag at a moment the button is already
    // up keeps it going until the next click. Elsewhere (Wayland) only the
    // window system can move the window, and it checks the button itself.
    if (!QGuiApplication::platformName().startsWith("wayland") || windowHandle() == nullptr ||
        !windowHandle()->startSystemMove()) {
      m_bDragging = true;
    }
  }
  if (m_bDragging) {
    // The window follows the pointer's travel, measured on the screen (not
    // from where the window believes it is), so that it never jumps.
    move(m_dragStartWindow + (QCursor::pos() - m_dragStartPointer));
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void CUpdaterDlg::mouseReleaseEvent(QMouseEvent* event) {
  EndDrag();
  QDialog::mouseReleaseEvent(event);
}

void CUpdaterDlg::EndDrag() {
  m_bDragArmed = false;
  m_bDragging = false;
}

// ---------------------------------------------------------------------------
// Status box

void CUpdaterDlg::OnBnClickedStatusDetail() {
  const int l = m_nLanguage;
  CDialogMessageBox box(this);
  box.Setup(FormatText("[%s]\n%s", {GetStrPageTitle(m_nPage, l), m_strStatus[UiLanguageIndex(l)]}),
            m_bStatusOk ? 0 : 1, std::nullopt, GetStrOk(l), {510, 160});
  box.DoModal();
}

void CUpdaterDlg::TellNotOpened(const std::string& target) {
  if (IsClosing()) return;
  const int l = m_nLanguage;
  CDialogMessageBox box(this);
  box.Setup(FormatText(GetStrNotOpened(l), {target}), 1, std::nullopt, GetStrOk(l), {510, 160});
  box.DoModal();
}

// ---------------------------------------------------------------------------
// Context menu and its commands

void CUpdaterDlg::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  OnContextMenu(event->globalPos());
}

void CUpdaterDlg::OnContextMenu(const QPoint& screenPos) {
  if (IsCommandRefused()) return;
  const int l = m_nLanguage;
  QMenu menu(this);
  menu.setObjectName("191");
  auto add = [&menu](int nId, const std::string& caption) {
    QAction* action = menu.addAction(Q(caption));
    action->setObjectName(QString::number(nId));
    action->setData(nId);
  };
  add(ID_MENU_ABOUT, GetStrAboutMenu(l));
  menu.addSeparator();
  add(ID_MENU_LANGUAGE, GetStrManagerLanguage(l));
  add(ID_MENU_DIAGNOSTIC_LOG, GetStrDiagnosticLogMenu(l));
  menu.addSeparator();
  add(ID_MENU_CLOSE, GetStrCloseMenu(l));
  QAction* chosen = menu.exec(screenPos);
  if (chosen == nullptr) return;
  switch (chosen->data().toInt()) {
    case ID_MENU_ABOUT: OnMenuAbout(); break;
    case ID_MENU_LANGUAGE: OnManagerLanguage(); break;
    case ID_MENU_DIAGNOSTIC_LOG: OnMenuDiagnosticLog(); break;
    case ID_MENU_CLOSE: OnMenuClose(); break;
    default: break;
  }
}

void CUpdaterDlg::OnMenuAbout() {
  if (IsCommandRefused()) return;
  QMetaObject::invokeMethod(this, [this] { OnBnClickedAbout(); }, Qt::QueuedConnection);
}

void CUpdaterDlg::OnBnClickedAbout() {
  if (IsCommandRefused()) return;
  CAboutDlg about(this);
  about.exec();
}

void CUpdaterDlg::OnMenuClose() {
  if (IsCommandRefused()) return;
  QMetaObject::invokeMethod(this, [this] { OnOK(); }, Qt::QueuedConnection);
}

std::string CUpdaterDlg::OnlineHelpUrl() const { return m_strServerBase + kHelpPage; }

void CUpdaterDlg::OnMenuOnlineHelp() { platform::Desktop().OpenUrl(OnlineHelpUrl()); }

void CUpdaterDlg::OnManagerLanguage() {
  if (IsCommandRefused()) return;
  CDialogLanguageManager chooser(this);
  chooser.m_nSelectedLanguage = m_nLanguage;
  chooser.m_bApplyToVoicePrompt = m_bApplyToFirmwareLanguage;
  if (chooser.exec() != QDialog::Accepted) return;
  SetLanguage(chooser.m_nSelectedLanguage, chooser.m_bApplyToVoicePrompt);
  SetToolTips();
}

void CUpdaterDlg::OnMenuDiagnosticLog() {
  if (IsCommandRefused()) return;
  std::filesystem::path folder = m_strCurrentPath;
  // The data folder as the start found it (and made it): its way is not
  // walked again on the window's thread.
  if (folder.empty()) folder = DataFolder();
  FileChoice choice;
  choice.bSave = true;
  choice.folder = folder.string();
  choice.name = DiagnosticLogFileName(std::time(nullptr));
  choice.filter = GetStrDiagnosticLogFilter(m_nLanguage);
  const std::optional<std::string> chosen = ChooseFile(this, choice);
  if (!chosen || chosen->empty()) return;
  SaveDiagnosticLog(*chosen);
}

void CUpdaterDlg::SaveDiagnosticLog(const std::filesystem::path& path) {
  const bool bWritten = WriteDiagnosticLog(path);
  // A close came while the report was written (which ends the wait for a
  // share that does not answer): no box holds it; what is not known is
  // said where the close says what it could not do.
  if (IsClosing()) {
    if (!bWritten) {
      std::fprintf(stderr,
                   "The Orvalis Device Manager closed before its diagnostic log was written as %s: whether it is "
                   "saved is not known.\n",
                   path.string().c_str());
    }
    return;
  }
  const int l = m_nLanguage;
  const std::string text =
      FormatText(bWritten ? GetStrDiagnosticLogSaved(l) : GetStrDiagnosticLogNotSaved(l), {path.string()});
  CDialogMessageBox box(this);
  box.Setup(text, bWritten ? 0 : 1, std::nullopt, GetStrOk(l), {510, 160});
  box.DoModal();
}

bool CUpdaterDlg::WriteDiagnosticLog(const std::filesystem::path& path) {
  DiagnosticState state;
  // The line as shown, without the joiners that keep its codes together.
  state.strStatus = m_staticStatus->text().remove(QChar(0x2060)).toStdString();
  state.bRecognized = m_bRecognized;
  state.nDeviceTarget = m_nDeviceTarget;
  state.nUsbStatus = m_nUsbStatus;
  // Written off the window's thread: the chosen folder may be the data
  // folder, on a share that slows down or stops answering. A report not
  // written within the bound is said not saved. What it tells of the
  // system and the bus is read here (the kernel's own tables, no device
  // asked), so that a write that outlives its wait holds copies only.
  const std::string report =
      FormatDiagnosticReport(state, m_deviceProfile, ReadSystemReport(), ReadUsbReport());
  const bool bWritten =
      RunFileWork([path, report] { return WriteDiagnosticReport(path, report); }).value_or(false);
  // The next save dialog starts in the chosen folder, written or not; the
  // settings file keeps it from now on.
  std::string folder = path.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  m_strCurrentPath = folder;
  SaveSettingsOnChange();
  return bWritten;
}
