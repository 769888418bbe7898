#include "app/UpdaterDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <clocale>

namespace {

// Dialog units of the window template (Arial 10) in pixels.
constexpr double kDluX = 1.75;
constexpr double kDluY = 2.0;

}  // namespace

QRect CUpdaterDlg::DialogRect(int x, int y, int cx, int cy) {
  return QRect(int(x * kDluX + 0.5), int(y * kDluY + 0.5), int(cx * kDluX + 0.5), int(cy * kDluY + 0.5));
}

CUpdaterDlg::CUpdaterDlg(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
  setObjectName("102");
  CreateControls();
}

CUpdaterDlg::~CUpdaterDlg() = default;

void CUpdaterDlg::CreateControls() {
  setFixedSize(DialogRect(0, 0, 416, 242).size());
  QFont font("Arial");
  font.setPointSize(10);
  setFont(font);

  auto label = [this](int id, int x, int y, int cx, int cy) {
    auto* w = new QLabel(this);
    w->setObjectName(QString::number(id));
    w->setGeometry(DialogRect(x, y, cx, cy));
    return w;
  };
  auto button = [this](int id, int x, int y, int cx, int cy) {
    auto* w = new QPushButton(this);
    w->setObjectName(QString::number(id));
    w->setGeometry(DialogRect(x, y, cx, cy));
    w->setFocusPolicy(Qt::TabFocus);
    return w;
  };

  // Controls in template order (z-order: later ones above earlier ones).
  m_staticBackground = label(1001, 0, 0, 417, 243);
  m_btnAbout = button(1006, 382, 1, 14, 13);
  m_btnAbout->setText("?");
  m_staticFlag = label(1166, 365, 5, 9, 6);
  m_btnClose = button(1, 400, 1, 14, 13);
  m_btnClose->setText("X");
  m_staticTitle = label(1003, 123, 20, 249, 8);
  m_staticTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_staticVersion = label(1004, 12, 28, 360, 8);
  m_staticVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_staticPicture = label(1002, 380, 18, 33, 20);
  m_staticPicture->setAlignment(Qt::AlignCenter);
  m_btnWelcome = button(1007, 6, 38, 89, 34);
  m_btnRecognition = button(1008, 6, 80, 89, 34);
  m_btnUpdate = button(1009, 6, 123, 89, 34);
  m_btnRestore = button(1010, 6, 165, 89, 34);
  m_btnSettings = button(1011, 6, 206, 89, 34);
  m_staticPageArea = label(1014, 97, 49, 317, 155);
  m_staticPageArea->setAlignment(Qt::AlignCenter);
  m_staticTabBar = label(1012, 97, 39, 317, 10);
  m_btnSubPage1 = button(1025, 259, 39, 78, 11);
  m_btnSubPage1->hide();
  m_btnSubPage2 = button(1027, 340, 39, 74, 11);
  m_btnSubPage2->hide();
  m_listSubPage = new QListWidget(this);
  m_listSubPage->setObjectName("1171");
  m_listSubPage->setGeometry(DialogRect(341, 49, 72, 26));
  m_listSubPage->hide();
  m_staticStatusBox = label(1013, 97, 204, 317, 36);
  m_btnStatusDetail = button(1015, 393, 231, 13, 8);
  m_btnStatusDetail->setText("...");
  m_btnBack = button(1017, 98, 189, 75, 14);
  m_btnBack->setEnabled(false);
  m_btnAction = button(1019, 210, 189, 86, 14);
  m_btnAction->hide();
  m_btnAction->setEnabled(false);
  m_btnNext = button(1018, 332, 189, 75, 14);
  m_btnUpdateLink = button(1020, 98, 173, 114, 14);
  m_btnUpdateLink->hide();
  m_btnUpdateLink->setEnabled(false);
  m_btnRestoreLink = button(1024, 293, 173, 114, 14);
  m_btnRestoreLink->hide();
  m_btnRestoreLink->setEnabled(false);
  m_progress = new QProgressBar(this);
  m_progress->setObjectName("1021");
  m_progress->setGeometry(DialogRect(115, 156, 281, 14));
  m_progress->setTextVisible(false);
  m_staticPercent = label(1023, 244, 172, 13, 8);
  m_staticPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_staticPercentSign = label(1022, 262, 172, 8, 8);
  m_staticPercentSign->setText("%");
  m_staticStatus = label(1016, 102, 205, 311, 34);
  m_staticStatus->setWordWrap(true);

  connect(m_btnClose, &QPushButton::clicked, this, [this] { OnOK(); });
}

CPageDialog* CUpdaterDlg::GetPage(int nPage) {
  switch (nPage) {
    case 1: return &m_dlgDeviceSelection;
    case 2: return &m_dlgDeviceRecognition;
    case 3: return &m_dlgFirmwareUpdate;
    case 4: return &m_dlgFirmwareRestore;
    case 5: return &m_dlgDeviceSetting;
    case 6: return &m_dlgDeviceSettingSecond;
    case 7: return &m_dlgDeviceSettingSpeedDial;
    default: return nullptr;
  }
}

bool CUpdaterDlg::OnInitDialog() {
  setWindowTitle(QStringLiteral("Orvalis Device Manager"));
  std::setlocale(LC_ALL, "");
  // The pages, in page order, as children of the page area.
  for (int nPage = 1; nPage <= 7; ++nPage) GetPage(nPage)->Create(m_staticPageArea);
  LoadSettings();
  m_pStartTimer = new QTimer(this);
  m_pStartTimer->setSingleShot(true);
  m_pStartTimer->setInterval(100);
  connect(m_pStartTimer, &QTimer::timeout, this, [this] { OnTimer(1); });
  m_pStartTimer->start();
  return true;
}

void CUpdaterDlg::OnTimer(int nIdEvent) {
  if (nIdEvent != 1) return;
  m_pStartTimer->stop();
  UpdateFonts();
  GoToWelcomePage();
}

void CUpdaterDlg::OnOK() {
  if (SaveSettings() == 0) return;
  m_bEnding = true;
  done(QDialog::Accepted);
}

void CUpdaterDlg::OnCancel() {}

void CUpdaterDlg::OnClose() { OnOK(); }

void CUpdaterDlg::closeEvent(QCloseEvent* event) {
  if (m_bEnding) {
    event->accept();
    return;
  }
  event->ignore();
  OnClose();
}

void CUpdaterDlg::keyPressEvent(QKeyEvent* event) {
  // Esc never closes the window.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    OnCancel();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CUpdaterDlg::reject() { OnCancel(); }

void CUpdaterDlg::accept() { OnOK(); }

void CUpdaterDlg::LoadSettings() {
  m_nPage = 0;
  m_bRecognized = 0;
  ResetHidHandles();
  ResetSubPages();
  m_strManagerVersion = "v0.0";
  m_nLanguage = 0;
  m_bApplyToFirmwareLanguage = 1;
  m_nDeviceTarget = 0;
  m_bDelayNextOk = 0;
  m_bWaitingForOk = 0;
  m_strFirmwareLanguage = "English";
  m_strCurrentPath.clear();
  m_nUsbStatus = 0;
  m_bBusy = 0;
  m_bStatusOk = 1;
  m_progress->hide();
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_nProgress = -1;
  m_staticPercentSign->hide();
  m_staticPercent->hide();
}

int CUpdaterDlg::SaveSettings() {
  if (m_bBusy || m_bSubPageListOpen) return 0;
  CloseHidHandles();
  return 1;
}

void CUpdaterDlg::CloseHidHandles() {
  m_hHidDevice.reset();
  m_hHidDevice2.reset();
}

void CUpdaterDlg::ResetHidHandles() { CloseHidHandles(); }

void CUpdaterDlg::GoToPage(int nPage) {
  if (nPage == 1) GoToWelcomePage();
}

void CUpdaterDlg::GoToWelcomePage() {
  m_nPage = 1;
  m_bRecognized = 0;
  ResetHidHandles();
  ResetSubPages();
  m_nUsbStatus = 0;
  ShowCurrentPage();
  m_dlgDeviceSelection.ActivateWelcomePage();
  UpdateUI();
}

void CUpdaterDlg::ShowCurrentPage() {
  for (int nPage = 1; nPage <= 7; ++nPage) GetPage(nPage)->hide();
  CPageDialog* page = GetPage(m_nPage);
  if (page == nullptr) return;
  page->setEnabled(true);
  page->show();
}

void CUpdaterDlg::ResetSubPages() {
  m_nSubPageCount = 0;
  m_nSubPageKind[0] = m_nSubPageKind[1] = m_nSubPageKind[2] = 0;
  m_nSubPage = 0;
  m_bSubPageListOpen = 0;
}

void CUpdaterDlg::UpdateUI() {}

void CUpdaterDlg::UpdateFonts() {}
