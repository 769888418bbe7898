#include "app/DialogMessageBox.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "app/DeviceHeader.h"
#include "app/Pictures.h"
#include "app/ShellRules.h"
#include "app/UpdaterDlg.h"

namespace {

// The camera whose final confirmation holds OK for a while.
constexpr int kDelayedOkTarget = 0x3020;

const QColor kBoxWhite(0xFF, 0xFF, 0xFF);
const QColor kBoxOrange(0xFF, 0x8E, 0x00);
const QColor kFrame(0x8D, 0x8D, 0x7F);

}  // namespace

void PlaceOverMiddleOf(QDialog& dialog, const QWidget* pMain) {
  if (pMain == nullptr || !pMain->isVisible()) return;
  const QRect main = pMain->geometry();
  const QPoint at(main.left() + (main.width() - dialog.width()) / 2, main.top() + (main.height() - dialog.height()) / 2);
  // The dialog's own area goes there, its frame (whatever size the window
  // manager gives it) around it: a geometry is the window's own area, where
  // a window not yet made would take a point it is moved to for its frame's
  // corner. (Not made for it: asking for its handle, winId, would give every
  // child of its parent a window of its own, and a press on the main window
  // would then reach those.)
  dialog.setGeometry(QRect(at, dialog.size()));
}

CDialogMessageBox::CDialogMessageBox(QWidget* pParent)
    : CBoxDialog(pParent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("184");
  QFont font("Arial");
  font.setPointSize(10);
  setFont(font);

  m_staticPicture = new QLabel(this);
  m_staticPicture->setObjectName("1025");
  m_staticText = new QLabel(this);
  m_staticText->setObjectName("1026");
  m_staticText->setTextFormat(Qt::PlainText);  // "&" stays an ampersand
  m_staticText->setWordWrap(true);
  m_staticText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_btnOk = new QPushButton(this);
  m_btnOk->setObjectName("1");
  m_btnCancel = new QPushButton(this);
  m_btnCancel->setObjectName("2");
  m_btnLink = new QPushButton(this);
  m_btnLink->setObjectName("3");
  m_btnLink->hide();
  m_btnLink->setEnabled(false);
  connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { OnCancel(); });

  m_pOkDelayTimer = new QTimer(this);
  m_pOkDelayTimer->setSingleShot(true);
  m_pOkDelayTimer->setInterval(kOkDelayMs);
  connect(m_pOkDelayTimer, &QTimer::timeout, this, [this] { OnOkDelayElapsed(); });
}

CDialogMessageBox::~CDialogMessageBox() {
  // A box that goes away while it holds OK must not leave the window busy.
  if (m_bOkDelayRunning) {
    if (CUpdaterDlg* pOwner = Owner()) pOwner->m_bBusy = m_nBusyBefore;
  }
}

CDialogMessageBox& CDialogMessageBox::Setup(const std::string& strText, int nSymbolKind,
                                            const std::optional<std::string>& cancel,
                                            const std::optional<std::string>& ok, BoxSize size) {
  return SetupWithLink(strText, nSymbolKind, std::nullopt, cancel, ok, size);
}

CDialogMessageBox& CDialogMessageBox::SetupWithLink(const std::string& strText, int nSymbolKind,
                                                    const std::optional<std::string>& link,
                                                    const std::optional<std::string>& cancel,
                                                    const std::optional<std::string>& ok, BoxSize size) {
  return SetupEx(strText, nSymbolKind, link, cancel, ok, size, 0);
}

CDialogMessageBox& CDialogMessageBox::SetupEx(const std::string& strText, int nSymbolKind,
                                              const std::optional<std::string>& link,
                                              const std::optional<std::string>& cancel,
                                              const std::optional<std::string>& ok, BoxSize size,
                                              int bOwnerIsGrandparent) {
  m_strText = strText;
  m_nSymbolKind = nSymbolKind;
  m_bHasLink = link.has_value();
  m_strLinkCaption = link.value_or(std::string());
  m_bHasCancel = cancel.has_value();
  m_strCancelCaption = cancel.value_or(std::string());
  m_bHasOk = ok.has_value();
  m_strOkCaption = ok.value_or(std::string());
  m_sizeBox = size;
  m_bOwnerIsGrandparent = bOwnerIsGrandparent;
  return *this;
}

CUpdaterDlg* CDialogMessageBox::Owner() const {
  QWidget* pParent = parentWidget();
  return pParent != nullptr ? qobject_cast<CUpdaterDlg*>(pParent->window()) : nullptr;
}

void CDialogMessageBox::OnInitDialog() {
  QFont bold = font();
  bold.setBold(true);
  for (QWidget* w : {static_cast<QWidget*>(m_staticText), static_cast<QWidget*>(m_btnOk),
                     static_cast<QWidget*>(m_btnCancel), static_cast<QWidget*>(m_btnLink)}) {
    w->setFont(bold);
  }
  m_staticText->setText(QString::fromStdString(m_strText));
  m_staticPicture->setPixmap(DrawPicture(m_nSymbolKind != 0 ? PICTURE_WARNING : PICTURE_LOGO, QSize(64, 64)));

  m_btnCancel->setText(QString::fromStdString(m_strCancelCaption));
  m_btnCancel->setVisible(m_bHasCancel != 0);
  m_btnCancel->setEnabled(m_bHasCancel != 0);
  m_btnOk->setText(QString::fromStdString(m_strOkCaption));
  m_btnOk->setVisible(m_bHasOk != 0);
  m_btnOk->setEnabled(m_bHasOk != 0);
  // Return with no button focused means the default answer: OK, or Cancel
  // where OK would write over what the device holds.
  const bool bCancelDefault = m_bCancelDefault && m_bHasCancel != 0;
  m_btnOk->setDefault(m_bHasOk != 0 && !bCancelDefault);
  m_btnCancel->setDefault(bCancelDefault);
  m_btnLink->hide();
  m_btnLink->setEnabled(false);
  const bool bAnyButton = m_bHasOk || m_bHasCancel;

  QPalette pal = palette();
  pal.setColor(QPalette::Window, m_nSymbolKind != 0 ? kBoxOrange : kBoxWhite);
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);

  const int cx = m_sizeBox.cx;
  // A text that needs more lines than the caller's size gives it (the
  // fonts of a script can be taller here than where the sizes were chosen)
  // makes the box taller, so that none of it is cut off.
  const int nTextRoom = bAnyButton ? m_sizeBox.cy - 84 : m_sizeBox.cy - 40;
  const int nTextNeeded = QFontMetrics(bold)
                              .boundingRect(QRect(0, 0, cx - 124, QWIDGETSIZE_MAX), Qt::TextWordWrap | Qt::AlignLeft,
                                            m_staticText->text())
                              .height();
  const int cy = m_sizeBox.cy + qMax(0, nTextNeeded - nTextRoom);
  setFixedSize(cx, cy);
  m_staticPicture->setGeometry(20, 20, 64, 64);
  m_staticText->setGeometry(104, 20, cx - 124, bAnyButton ? cy - 84 : cy - 40);
  m_btnOk->setGeometry(cx - 135, cy - 44, 115, 24);
  m_btnCancel->setGeometry(cx - 251, cy - 44, 115, 24);
  m_btnLink->setGeometry(cx - 366, cy - 44, 115, 24);

  // The box opens at the top-left corner of the main window, or over its
  // middle.
  if (QWidget* pParent = parentWidget()) {
    if (m_bOverMiddle) PlaceOverMiddleOf(*this, pParent->window());
    else move(pParent->window()->mapToGlobal(QPoint(0, 0)));
  }
  if (m_bHasOk && !bCancelDefault) m_btnOk->setFocus();
  else if (m_bHasCancel) m_btnCancel->setFocus();
}

int CDialogMessageBox::DoModal() {
  // A session that ends asks nothing more.
  if (CUpdaterDlg* pOwner = Owner(); pOwner != nullptr && pOwner->IsSessionEnding()) return IDCLOSE;
  OnInitDialog();
  const int nResult = exec();
  if (nResult == IDOK || nResult == IDCLOSE) return nResult;
  return IDCANCEL;
}

bool CDialogMessageBox::Dismiss() {
  if (m_bOkDelayRunning) return false;
  done(IDCLOSE);
  return true;
}

bool CDialogMessageBox::Create() {
  OnInitDialog();
  show();
  return true;
}

void CDialogMessageBox::OnOK() {
  if (!m_bHasOk || m_bOkDelayRunning) return;
  CUpdaterDlg* pOwner = Owner();
  if (pOwner != nullptr && pOwner->m_nDeviceTarget == kDelayedOkTarget) {
    int expected = 1;
    if (pOwner->m_bDelayNextOk.compare_exchange_strong(expected, 0)) {
      // Hold OK while the camera finishes; the window stays busy meanwhile.
      m_btnOk->setEnabled(false);
      m_nBusyBefore = pOwner->m_bBusy.exchange(1);
      m_bOkDelayRunning = true;
      setCursor(Qt::WaitCursor);
      m_pOkDelayTimer->start();
      return;
    }
  }
  FinishOk();
}

void CDialogMessageBox::OnOkDelayElapsed() {
  if (!m_bOkDelayRunning) return;
  m_pOkDelayTimer->stop();
  m_bOkDelayRunning = false;
  if (CUpdaterDlg* pOwner = Owner()) pOwner->m_bBusy = m_nBusyBefore;
  unsetCursor();
  m_btnOk->setEnabled(true);
  FinishOk();
}

void CDialogMessageBox::FinishOk() {
  if (CUpdaterDlg* pOwner = Owner()) {
    int expected = 1;
    if (pOwner->m_bWaitingForOk.compare_exchange_strong(expected, 0) &&
        !IsConfirmOnlyTarget(pOwner->m_nDeviceTarget)) {
      pOwner->m_dlgFirmwareUpdate.StartUpdateConfirmed();
    }
  }
  done(IDOK);
}

void CDialogMessageBox::OnCancel() {
  if (!m_bHasCancel || m_bOkDelayRunning) return;
  done(IDCANCEL);
}

void CDialogMessageBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    if (m_bDismissible) Dismiss();
    else OnCancel();
    return;
  }
  CBoxDialog::keyPressEvent(event);
}

void CDialogMessageBox::closeEvent(QCloseEvent* event) {
  // Closing by the window manager counts as Cancel (ignored without one),
  // or puts a dismissible question aside.
  event->ignore();
  if (m_bDismissible) Dismiss();
  else OnCancel();
}

void CDialogMessageBox::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter p(this);
  p.setPen(kFrame);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}
