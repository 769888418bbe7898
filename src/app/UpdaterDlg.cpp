#include "app/UpdaterDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <clocale>
#include <mutex>
#include <cstdio>
#include <system_error>
#include <thread>

#include "app/CloseOnSignals.h"
#include "app/DialogMessageBox.h"
#include "app/FileChooser.h"
#include "app/Pictures.h"
#include "app/QtTranslations.h"
#include "app/SettingsFile.h"
#include "app/ShellRules.h"
#include "app/ShellTexts.h"
#include "app/WindowCursors.h"
#include "device/ProfileHelpers.h"
#include "device/SubPages.h"
#include "grid/ui/ConfigListView.h"
#include "text/Format.h"
#include "text/LanguageNames.h"
#include "text/TextTables.h"
#include "text/Texts.h"
#include "platform/DataFolder.h"
#include "platform/Desktop.h"
#include "platform/HandOver.h"
#include "platform/RealDfu.h"
#include "settings/DeviceWrite.h"
#include "transport/ChipWritesTexts.h"
#include "transport/Identification.h"
#include "transport/RecognitionResult.h"
#include "transport/RecognitionTexts.h"
#include "transport/UsbVendor.h"

namespace {

// Dialog units of the window template (Arial 10) in pixels.
constexpr double kDluX = 1.75;
constexpr double kDluY = 2.0;

// The target that NEXT on the welcome page chooses.
constexpr int kDefaultTarget = 0x4D10;

const QColor kStatusWhite(0xFF, 0xFF, 0xFF);
const QColor kStatusOrange(0xFF, 0x8E, 0x00);

// Identification results after which the interactive identification follows.
bool NeedsInteractiveIdentification(int nResult) {
  switch (nResult) {
    case RR_NOT_FOUND:
    case RR_TOO_FEW_DEVICES:
    case RR_TOO_MANY_DEVICES:
    case RR_DFU_LIST_SHORT:
    case RR_DFU_LIST_LONG:
    case RR_MODE_MISMATCH:
      return true;
    default:
      return false;
  }
}

// The settings a settings page shows that recognition may have left unread
// (kUnread* bits); none on the other pages.
int UnreadBitsOfPage(int nPage) {
  switch (nPage) {
    case PAGE_DEVICE_SETTING: return UnreadBitsOf(DeviceWriteKind::kSettings);
    case PAGE_FM_RADIO: return UnreadBitsOf(DeviceWriteKind::kFmRadio);
    case PAGE_SPEED_DIAL: return UnreadBitsOf(DeviceWriteKind::kSpeedDial);
    default: return 0;
  }
}

void Apply(QWidget* w, const ControlView& view) {
  if (w == nullptr) return;
  w->setEnabled(view.bEnabled);
  if (view.visibility == Visibility::Shown) w->show();
  if (view.visibility == Visibility::Hidden) w->hide();
}

void Apply(QWidget* w, Visibility v) {
  if (w == nullptr) return;
  if (v == Visibility::Shown) w->show();
  if (v == Visibility::Hidden) w->hide();
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QRect CUpdaterDlg::DialogRect(int x, int y, int cx, int cy) {
  return QRect(int(x * kDluX + 0.5), int(y * kDluY + 0.5), int(cx * kDluX + 0.5), int(cy * kDluY + 0.5));
}

CUpdaterDlg::CUpdaterDlg(QWidget* parent) : QDialog(parent), m_strServerBase(kDefaultServerBase) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
  setObjectName("102");
  CreateControls();
  InstallSkin();
  m_hIcon = ApplicationIcon();
  // The update page's work on the data folder off this thread waits as the
  // window's own does, and a close cuts it short alike.
  m_dlgFirmwareUpdate.SetFileWaits(m_fileWaits);
  // The writer's thread tells the window through its event queue.
  m_pSettingsWriter = std::make_unique<SettingsWriter>([this](const SettingsWriter::Outcome& outcome) {
    QMetaObject::invokeMethod(this, platform::HandOver([this, outcome] { OnSettingsWritten(outcome); }),
                              Qt::QueuedConnection);
  });
  // A link or folder no program could be started to open is said here,
  // once known (off this thread: the start is not waited for).
  platform::SetOnNotOpened([window = QPointer<CUpdaterDlg>(this)](const std::string& target) {
    QMetaObject::invokeMethod(
        qApp, platform::HandOver([window, target] {
          if (window != nullptr) window->TellNotOpened(target);
        }),
        Qt::QueuedConnection);
  });
}

CUpdaterDlg::~CUpdaterDlg() {
  platform::SetOnNotOpened({});
  qApp->removeEventFilter(this);
  // The close has waited for its write already (SaveSettings).
  m_pSettingsWriter->Close(m_bSettingsClosed ? std::chrono::milliseconds(0) : kSettingsCloseWait);
  // No firmware thread may outlive the pages and the job records it uses.
  m_dlgFirmwareUpdate.StopThreads();
  m_dlgFirmwareRestore.StopThreads();
}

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
    // No button of the window is its default one: Return presses the
    // button that has the focus, and nothing else (keyPressEvent).
    w->setAutoDefault(false);
    return w;
  };

  // Controls in template order (z-order: later ones above earlier ones).
  m_staticBackground = label(1001, 0, 0, 417, 243);
  m_btnAbout = button(1006, 382, 1, 14, 13);
  m_btnAbout->setText("?");
  m_staticFlag = label(1166, 365, 5, 9, 6);
  m_btnClose = button(1, 400, 1, 14, 13);
  m_btnClose->setText("X");
  // Also while a file dialog of its own process is on its way.
  SetWindowCloseControl(m_btnClose);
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
  // The list opens below its tab, which reaches a little into the page
  // area; empty, it has the template's place.
  FitSubPageList();
  m_listSubPage->hide();
  m_focusKeeper.SetOverlay(m_listSubPage);
  m_staticStatusBox = label(1013, 97, 204, 317, 36);
  m_staticStatusBox->setAutoFillBackground(true);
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
  // The value and its "%" stand at the bar's end, on its row: below it they
  // would run into the links' row.
  m_progress->setGeometry(DialogRect(115, 156, 258, 14));
  m_progress->setTextVisible(false);
  m_staticPercent = label(1023, 376, 159, 13, 8);
  m_staticPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_staticPercentSign = label(1022, 392, 159, 8, 8);
  m_staticPercentSign->setText("%");
  m_staticStatus = label(1016, 102, 205, 311, 34);
  m_staticStatus->setWordWrap(true);
  m_staticStatus->setTextFormat(Qt::PlainText);

  // The black strip behind the sub-page tabs.
  QPalette tabBar = m_staticTabBar->palette();
  tabBar.setColor(QPalette::Window, Qt::black);
  m_staticTabBar->setPalette(tabBar);
  m_staticTabBar->setAutoFillBackground(true);

  // The page area is white behind the pages (its picture is only a page's
  // snapshot while the page is away).
  QPalette pageArea = m_staticPageArea->palette();
  pageArea.setColor(QPalette::Window, Qt::white);
  m_staticPageArea->setPalette(pageArea);
  m_staticPageArea->setAutoFillBackground(true);

  // The step button of the current page stays pushed.
  for (QPushButton* step : {m_btnWelcome, m_btnRecognition, m_btnUpdate, m_btnRestore, m_btnSettings}) {
    step->setCheckable(true);
  }
  auto command = [this](QPushButton* b, void (CUpdaterDlg::*handler)()) {
    connect(b, &QPushButton::clicked, this, [this, handler] {
      // A click toggles a step button: the step of the page shown stays the
      // one pushed, also while a question the command asks is open.
      ApplyPushedStep();
      (this->*handler)();
      ApplyPushedStep();
    });
  };
  command(m_btnClose, &CUpdaterDlg::OnOK);
  command(m_btnAbout, &CUpdaterDlg::OnBnClickedAbout);
  command(m_btnStatusDetail, &CUpdaterDlg::OnBnClickedStatusDetail);
  command(m_btnNext, &CUpdaterDlg::OnBnClickedNext);
  command(m_btnBack, &CUpdaterDlg::OnBnClickedBack);
  command(m_btnWelcome, &CUpdaterDlg::OnBnClickedWelcome);
  command(m_btnRecognition, &CUpdaterDlg::OnBnClickedRecognition);
  command(m_btnUpdate, &CUpdaterDlg::OnBnClickedUpdate);
  command(m_btnUpdateLink, &CUpdaterDlg::OnBnClickedUpdate);
  command(m_btnRestore, &CUpdaterDlg::OnBnClickedRestore);
  command(m_btnRestoreLink, &CUpdaterDlg::OnBnClickedRestore);
  command(m_btnSettings, &CUpdaterDlg::OnBnClickedSettings);
  command(m_btnAction, &CUpdaterDlg::OnBnClickedAction);
  command(m_btnSubPage1, &CUpdaterDlg::OnBnClickedSubPage1);
  command(m_btnSubPage2, &CUpdaterDlg::OnBnClickedSubPage2);
  // A click on an entry (the current one too) and Enter choose it.
  connect(m_listSubPage, &QListWidget::itemClicked, this, [this] { OnLbnSelchangeSubPageList(); });
  connect(m_listSubPage, &QListWidget::itemActivated, this, [this] { OnLbnSelchangeSubPageList(); });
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

CSettingsPageBase* CUpdaterDlg::GetSettingsPage(int nPage) {
  switch (nPage) {
    case 5: return &m_dlgDeviceSetting;
    case 6: return &m_dlgDeviceSettingSecond;
    case 7: return &m_dlgDeviceSettingSpeedDial;
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Start-up and shutdown

bool CUpdaterDlg::OnInitDialog() {
  setWindowTitle(Q(GetStrProductName(0)));
  // A box without a title of its own shows the program's name as it is
  // written (the application's name is the one of its files).
  QGuiApplication::setApplicationDisplayName(Q(GetStrProductName(0)));
  setWindowIcon(m_hIcon);
  // Never read from the home folder (a share that may stop answering) once
  // the window is up.
  LoadWindowCursors();
  std::setlocale(LC_ALL, "");
  // The pages, in page order, as children of the page area.
  for (int nPage = 1; nPage <= 7; ++nPage) GetPage(nPage)->Create(m_staticPageArea);
  LoadSettings();
  SetToolTips();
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
  if (IsOperationRunning() && m_bSubPageListOpen == 0) {
    emit CloseAskedWhileBusy();
    return;
  }
  if (IsCloseRefused()) return;
  if (!SaveEditsBeforeClose()) return;
  CloseWithoutQuestion();
}

void CUpdaterDlg::CloseWithoutQuestion() {
  // A close whose settings wait turns the window's loop ends the window
  // itself.
  if (m_bSettingsClosing) return;
  // Decided before anything is stopped: a close that does not happen leaves
  // the server's work running and the page as it was.
  if (IsCloseRefused()) return;
  StopServerWorkToClose();
  // The window goes: its first page does not come.
  if (m_pStartTimer != nullptr) m_pStartTimer->stop();
  if (m_pSaveQuestion) m_pSaveQuestion->Dismiss();
  // The dialog's result is the record that its close was accepted
  // (closeEvent).
  setResult(QDialog::Accepted);
  // The window goes at once; the settings are written as it goes (SaveSettings
  // refuses nothing now), and flushing them to disk may take a moment on a
  // busy disk.
  hide();
  SaveSettings();
  done(QDialog::Accepted);
}

bool CUpdaterDlg::IsWaitingForServer() const {
  return m_dlgDeviceSelection.IsWaitingForServer() || m_dlgFirmwareUpdate.IsWaitingForServer() ||
         m_dlgFirmwareRestore.IsWaitingForServer();
}

bool CUpdaterDlg::RunDeviceExchange(const std::function<void()>& work) {
  bool bRan = false;
  {
    // The window is busy from here on, whatever its caller set: the loop
    // below takes no command, page change, language or close meanwhile.
    const bool bWasIdle = m_bBusy == 0;
    const BusyFlag::Exchange exchange(m_bBusy);
    if (bWasIdle) RefreshBusyLook();
    if (m_exchangeObserver) m_exchangeObserver();
    QEventLoop loop;
    try {
      std::thread thread([&work, &loop] {
        work();
        // Taken by the loop once it turns (also when the work ends before
        // it does).
        QMetaObject::invokeMethod(&loop, platform::HandOver([&loop] { loop.quit(); }), Qt::QueuedConnection);
      });
      loop.exec();
      thread.join();
      bRan = true;
    } catch (const std::system_error&) {
      // No thread for the work (the system has none to give): the device
      // is not asked, and the caller goes on with what it held.
    }
  }
  // Idle again only when no operation holds the window (one may have ended
  // meanwhile); the caller goes on with what it holds.
  if (m_bBusy == 0) RefreshBusyLook();
  return bRan;
}

bool CUpdaterDlg::RunFileWork(std::function<void()> work, bool* pCutShort) {
  const auto start = std::chrono::steady_clock::now();
  const std::chrono::milliseconds bound = m_fileWaits.Bound();
  // The wait's end, as the close (if any) has it: a close that comes
  // meanwhile brings it near (FileWaitsCut).
  const bool bDone =
      WaitForFileWork(std::move(work), [this, start, bound] { return m_fileWaits.Deadline(start, bound); }, true);
  const bool bCut = !bDone && m_fileWaits.Deadline(start, bound) < start + bound;
  // A caller that takes the cut answers for what it did (a failure after
  // it is then not the close's doing); otherwise a failure that follows
  // came of it.
  if (bCut && pCutShort == nullptr) m_fileWaits.NoteCutShort();
  if (pCutShort != nullptr) *pCutShort = bCut;
  return bDone;
}

bool CUpdaterDlg::RunMovingFileWork(std::function<void(platform::WorkMoves&)> work) {
  const auto moves = std::make_shared<platform::WorkMoves>();
  const std::chrono::milliseconds bound = m_fileWaits.Bound();
  // Each step within the bound from the one before, whatever a close asks.
  const bool bDone = WaitForFileWork([moves, work = std::move(work)] { work(*moves); },
                                     [moves, bound] { return moves->LastMove() + bound; }, false);
  // Left alone, the work stops at its next step.
  if (!bDone) moves->GiveUp();
  return bDone;
}

bool CUpdaterDlg::WaitForFileWork(std::function<void()> work,
                                  const std::function<std::chrono::steady_clock::time_point()>& deadline,
                                  bool bCutByClose) {
  // Shared with the thread, which may outlive the wait.
  struct Shared {
    std::mutex mutex;
    bool bDone = false;
    QEventLoop* pLoop = nullptr;
  };
  const auto shared = std::make_shared<Shared>();
  bool bDone = false;
  {
    const bool bWasIdle = m_bBusy == 0;
    const BusyFlag::Exchange exchange(m_bBusy);
    if (bWasIdle) RefreshBusyLook();
    if (m_fileWorkObserver) m_fileWorkObserver();
    QEventLoop loop;
    {
      std::lock_guard lock(shared->mutex);
      shared->pLoop = &loop;
    }
    try {
      const bool bThread = platform::RunLeft([shared, work = std::move(work)] {
        work();
        std::lock_guard lock(shared->mutex);
        shared->bDone = true;
        // Taken by the loop once it turns (also when the work ends before
        // it does); a loop gone meanwhile takes nothing.
        if (shared->pLoop != nullptr) {
          QEventLoop* pLoop = shared->pLoop;
          QMetaObject::invokeMethod(pLoop, platform::HandOver([pLoop] { pLoop->quit(); }), Qt::QueuedConnection);
        }
      });
      if (!bThread) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      QTimer end;
      end.setSingleShot(true);
      end.setTimerType(Qt::PreciseTimer);
      // Armed for the deadline as it stands; looked at again when it comes
      // (the work may have moved it on meanwhile).
      const auto arm = [&end, &deadline] {
        const auto left = deadline() - std::chrono::steady_clock::now();
        end.start(std::max(std::chrono::ceil<std::chrono::milliseconds>(left), std::chrono::milliseconds(0)));
      };
      QObject::connect(&end, &QTimer::timeout, &loop, [&loop, &deadline, &arm] {
        if (std::chrono::steady_clock::now() >= deadline()) {
          loop.quit();
        } else {
          arm();
        }
      });
      if (bCutByClose) QObject::connect(this, &CUpdaterDlg::FileWaitsCut, &loop, arm);
      arm();
      loop.exec();
    } catch (const std::system_error&) {
      // No thread for the work: it has not run.
    }
    std::lock_guard lock(shared->mutex);
    shared->pLoop = nullptr;
    bDone = shared->bDone;
  }
  if (m_bBusy == 0) RefreshBusyLook();
  return bDone;
}

void CUpdaterDlg::CutFileWaits(bool bCut) {
  if (!bCut) {
    m_fileWaits.Uncut();
    m_fileWaits.TakeCutShort();
    return;
  }
  m_fileWaits.Cut();
  emit FileWaitsCut();
}

void CUpdaterDlg::RefreshBusyLook() {
  UpdateUI();
  switch (m_nPage) {
    case PAGE_WELCOME: m_dlgDeviceSelection.RefreshWelcomePage(); break;
    case PAGE_FIRMWARE_UPDATE: m_dlgFirmwareUpdate.RefreshUpdatePage(); break;
    case PAGE_FIRMWARE_RESTORE: m_dlgFirmwareRestore.RefreshRestorePage(); break;
    case PAGE_DEVICE_SETTING: m_dlgDeviceSetting.RefreshSettingsTexts(); break;
    case PAGE_FM_RADIO: m_dlgDeviceSettingSecond.RefreshFmTexts(); break;
    case PAGE_SPEED_DIAL: m_dlgDeviceSettingSpeedDial.RefreshSpeedDialTexts(); break;
    default: break;
  }
}

bool CUpdaterDlg::IsCloseRefused() const {
  return m_bSubPageListOpen != 0 || IsOperationRunning();
}

bool CUpdaterDlg::StopServerWorkToClose() {
  if (!m_bBusy || !IsWaitingForServer()) return false;
  m_dlgDeviceSelection.StopServerWork();
  m_dlgFirmwareUpdate.StopServerWork();
  m_dlgFirmwareRestore.StopServerWork();
  m_bBusy = 0;
  m_nProgress = -1;
  return true;
}

bool CUpdaterDlg::SaveEditsBeforeClose() {
  CSettingsPageBase* pPage = GetSettingsPage(m_nPage);
  if (pPage == nullptr) return true;
  switch (AskToSaveChanges(pPage)) {
    case SaveAnswer::kNoEdits:
    case SaveAnswer::kNo: return true;
    case SaveAnswer::kPutAside: return false;
    case SaveAnswer::kYes: break;
  }
  // A session that ended while the question was open has closed the window.
  if (result() == QDialog::Accepted) return false;
  // The window goes once the device holds the edits (nothing to identify
  // again); a write that fails keeps the window, the page and its edits.
  return pPage->WritePageToDevice();
}

void CUpdaterDlg::OnCancel() {}

void CUpdaterDlg::OnClose() { OnOK(); }

bool CUpdaterDlg::IsSessionEnding() const { return m_pClose != nullptr && m_pClose->SessionEnds(); }

bool CUpdaterDlg::IsClosing() const { return m_pClose != nullptr && m_pClose->IsPending(); }

bool CUpdaterDlg::IsCloseWaiting() const { return m_pClose != nullptr && m_pClose->SaysItWaits(); }

void CUpdaterDlg::DropClose() { m_dlgFirmwareUpdate.KeepOnAfterDroppedClose(); }

void CUpdaterDlg::EndOperation(const OperationOutcome& told) {
  // A failure that came of a wait for the data folder the close cut short
  // is the close's own doing: the close goes ahead as asked.
  OperationOutcome outcome = told;
  const bool bCut = m_fileWaits.TakeCutShort();
  if (outcome.IsFailed() && bCut && IsClosing()) outcome.bCutByClose = true;
  // Where the act found the unit by its address, the window knows it from
  // now on.
  if (m_unitTrail && m_recognisedUnit.IsKnown() && !m_unitTrail->ToldPlaces().empty()) {
    m_recognisedUnit.places = m_unitTrail->ToldPlaces();
  }
  m_lastFailure = outcome.IsFailed() ? outcome.status : std::array<std::string, kUiLanguageCount>{};
  // Shown already (as every failure is before it is told): now in the
  // colour of the failure it is.
  if (outcome.IsFailed()) RenderStatus();
  emit OperationEnded(outcome);
}

void CUpdaterDlg::ForgetGoneDevice() {
  ResetDeviceState();
  m_recognisedUnit = {};
  UpdateUI();
}

std::shared_ptr<UnitTrail> CUpdaterDlg::BeginUnitAct() {
  m_unitTrail = std::make_shared<UnitTrail>();
  return m_unitTrail;
}

UnitIdentity CUpdaterDlg::RecognisedUnit() const {
  if (m_recognisedUnit.nModel == m_nDeviceTarget) return m_recognisedUnit;
  UnitIdentity unit;
  unit.nModel = m_nDeviceTarget;
  return unit;
}

void CUpdaterDlg::closeEvent(QCloseEvent* event) {
  if (result() == QDialog::Accepted) {
    event->accept();
    return;
  }
  event->ignore();
  OnClose();
}

void CUpdaterDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      // Esc never closes the window.
      event->accept();
      OnCancel();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // Return presses the push button that has the focus. A field has done
      // with it what it does (an FM preset is taken as when it is left), and
      // nothing else happens: the window has no default button.
      event->accept();
      auto* pButton = qobject_cast<QPushButton*>(focusWidget());
      if (pButton != nullptr && pButton->isEnabled() && pButton->isVisible()) pButton->click();
      return;
    }
    default:
      QDialog::keyPressEvent(event);
  }
}

bool CUpdaterDlg::focusNextPrevChild(bool bNext) {
  // The control with the focus was disabled or hidden: the window holds the
  // focus rather than pass it to the next control.
  if (m_focusKeeper.HoldWhenControlGone()) return true;
  return QDialog::focusNextPrevChild(bNext);
}

void CUpdaterDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) m_focusKeeper.OnActivated();
  QDialog::changeEvent(event);
}

void CUpdaterDlg::reject() { OnCancel(); }

void CUpdaterDlg::setVisible(bool bVisible) {
  if (bVisible && !isVisible() && !testAttribute(Qt::WA_Moved)) {
    QScreen* pScreen = QGuiApplication::screenAt(QCursor::pos());
    if (pScreen == nullptr) pScreen = QGuiApplication::primaryScreen();
    if (pScreen != nullptr) {
      const QRect area = pScreen->availableGeometry();
      const QPoint centred = area.center() - QPoint(width() / 2, height() / 2);
      move(qMax(area.left(), centred.x()), qMax(area.top(), centred.y()));
    }
  }
  QDialog::setVisible(bVisible);
}

void CUpdaterDlg::accept() { OnOK(); }

// ---------------------------------------------------------------------------
// Settings file and HID handles

void CUpdaterDlg::LoadSettings() {
  m_nPage = 0;
  m_bRecognized = 0;
  ResetHidHandles();
  ResetSubPages();
  ForgetHardwareRevision();
  m_bDelayNextOk = 0;
  m_bWaitingForOk = 0;
  m_nUsbStatus = 0;
  m_bBusy = 0;
  m_bStatusOk = 1;
  m_bStatusError = false;
  m_bSettingsUnsaved = false;
  m_progress->hide();
  m_progress->setRange(0, 100 * kProgressBarSteps);
  m_progress->setValue(0);
  m_nProgress = -1;
  m_nProgressSteps = -1;
  m_staticPercentSign->hide();
  m_staticPercent->hide();

  ManagerSettings settings;
  std::string text;
  // Its way walked once, here, before the window shows: never again on the
  // window's thread.
  m_settingsPath = SettingsFilePath();
  // Before the window shows: a writer a lease shows is waited for (at most
  // a quarter of a second); nothing else is.
  const bool bRead = ReadSavedSettingsFile(m_settingsPath, settings, &text);
  // No data folder to keep the file in (none named, or one on another
  // user's way): no write can succeed, and the user is told so from the
  // start.
  m_bSettingsUnsaved = m_settingsPath.empty();
  m_pSettingsWriter->SetKnownText(bRead ? std::optional<std::string>(std::move(text)) : std::nullopt);
  m_pSettingsWriter->KeepFolderOf(m_settingsPath);
  m_startSettings = settings;
  m_nSettingsSet = 0;
  m_nToldTarget.reset();
  m_strManagerVersion = settings.strManagerVersion;
  m_nLanguage = settings.nLanguage;
  InstallQtTranslations(m_nLanguage);
  m_bApplyToFirmwareLanguage = settings.bApplyToFirmwareLanguage;
  m_nDeviceTarget = settings.nDeviceTarget;
  m_strFirmwareLanguage = settings.strFirmwareLanguage;
  m_strCurrentPath = settings.strCurrentPath;
  if (settings.bUsbVendorIdStored) SetMakerUsbVendorId(static_cast<uint16_t>(settings.nUsbVendorId));
  m_strServerBase = settings.strServerBase;
  platform::EnableRealDfuWrites(settings.bEnableChipWrites);
}

int CUpdaterDlg::SaveSettings() {
  if (m_bBusy || m_bSubPageListOpen) return 0;
  CloseHidHandles();
  // Written also when the values are those last written: a hand edit of a
  // value set in this run goes back, also one that removed its line; a
  // value the file holds that nothing in this run set stays as the file has
  // it (also one an editor saved while the program started), and a key it
  // lacks that nothing set stays out. The close waits for this write (and
  // one under way), at most kSettingsCloseWait in all. Nothing here touches
  // the file system: the file is reached on the writer's thread.
  m_settingsCloseBegun = std::chrono::steady_clock::now();
  const std::filesystem::path& path = m_settingsPath;
  m_pSettingsWriter->Write(path, OwnSettings(), true);
  if (m_onSettingsCloseBegun) m_onSettingsCloseBegun();
  // What happened to the file, judged from the file itself once no write
  // can change it any more: a write the disk still holds in a flush may have
  // given it the values already, and never does after the wait. A file that
  // cannot be read back within the close's bound is not judged. The wait
  // and the reading back run on a thread of their own, within the close's
  // one bound, while the window's thread turns its loop: nothing of the
  // file system holds it. Not its socket notifiers: a later start's knock
  // (which would show the window again) and a signal wait until it has
  // gone.
  SettingsWriter::Verdict verdict = SettingsWriter::Verdict::kNotRead;
  m_bSettingsClosing = true;
  QEventLoop loop;
  try {
    std::thread thread([this, &verdict, &loop] {
      verdict = m_pSettingsWriter->FinishAndJudge();
      // Taken by the loop once it turns (also when the wait ends before it
      // does).
      QMetaObject::invokeMethod(&loop, platform::HandOver([&loop] { loop.quit(); }), Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeSocketNotifiers);
    thread.join();
  } catch (const std::system_error&) {
    // No thread to be had: waited for here, within the same bound.
    verdict = m_pSettingsWriter->FinishAndJudge();
  }
  m_bSettingsClosing = false;
  m_bSettingsClosed = true;
  if (verdict == SettingsWriter::Verdict::kLacks) {
    // Without a data folder to use: the one named, which is not used (the
    // start said why), and only when none is named none at all.
    const std::filesystem::path named = platform::NamedDataFolder();
    const std::string where = !path.empty()   ? path.string()
                              : !named.empty() ? "in its data folder " + named.string()
                                               : "(no data folder)";
    std::fprintf(stderr,
                 "The Orvalis Device Manager could not save its settings file %s as it closed: the language, device "
                 "model and folder chosen are not kept.\n",
                 where.c_str());
  } else if (verdict == SettingsWriter::Verdict::kNotRead) {
    std::fprintf(stderr,
                 "The Orvalis Device Manager could not read its settings file %s back as it closed: whether it keeps "
                 "the language, device model and folder chosen is not known.\n",
                 path.string().c_str());
  }
  return 1;
}

ManagerSettings CUpdaterDlg::OwnSettings() const {
  ManagerSettings settings;
  settings.nLanguage = m_nLanguage;
  settings.bApplyToFirmwareLanguage = m_bApplyToFirmwareLanguage;
  // The target the window works with is set without a device to tell it
  // too (NEXT on the welcome page): only what a device told is kept.
  settings.nDeviceTarget = m_nToldTarget.value_or(m_startSettings.nDeviceTarget);
  settings.strFirmwareLanguage = m_strFirmwareLanguage;
  settings.strCurrentPath = m_strCurrentPath;
  m_nSettingsSet |= DifferingOwnValues(settings, m_startSettings);
  settings.nSetInThisRun = m_nSettingsSet;
  return settings;
}

void CUpdaterDlg::OnSettingsWritten(const SettingsWriter::Outcome& outcome) {
  m_bSettingsUnsaved = !outcome.bSaved;
  RefreshSettingsNotice();
}

bool CUpdaterDlg::IsSettingsNoticeDue() const {
  // A wait for the update server is no operation: its status stays.
  if (!m_bSettingsUnsaved || IsOperationRunning()) return false;
  const QWidget* modal = QApplication::activeModalWidget();
  return modal == nullptr || modal == this;
}

void CUpdaterDlg::RefreshSettingsNotice() {
  if (IsSettingsNoticeDue() != m_bSettingsNoticeShown) RenderStatus();
}

void CUpdaterDlg::ExplainChipWritesNotEnabled() {
  CDialogMessageBox box(this);
  box.Setup(GetStrChipWritesHowToEnable(m_settingsPath.string(), m_nLanguage), 1, std::nullopt,
            GetStrOk(m_nLanguage), {kChipWritesBoxWidth, kChipWritesBoxHeight});
  box.DoModal();
}

void CUpdaterDlg::SaveSettingsOnChange() {
  // The other lines go back as the file holds them at the write: the user
  // may have added one since. The window only hands the values over, the
  // file is not touched here: a value chosen while the file system does
  // not answer is the window's at once, and written once it answers.
  m_pSettingsWriter->Write(m_settingsPath, OwnSettings());
}

void CUpdaterDlg::TakeTargetFromDevice() {
  m_nToldTarget = m_nDeviceTarget;
}

void CUpdaterDlg::CloseHidHandles() {
  m_hHidDevice.reset();
  m_hHidDevice2.reset();
}

void CUpdaterDlg::ResetHidHandles() { CloseHidHandles(); }

// ---------------------------------------------------------------------------
// Navigation

void CUpdaterDlg::GoToPage(int nPage) {
  switch (nPage) {
    case PAGE_WELCOME: GoToWelcomePage(); break;
    case PAGE_RECOGNITION: GoToRecognitionPage(true, nullptr, 0); break;
    case PAGE_FIRMWARE_UPDATE: GoToFirmwareUpdatePage(true); break;
    case PAGE_FIRMWARE_RESTORE: GoToFirmwareRestorePage(true); break;
    case PAGE_DEVICE_SETTING: GoToDeviceSettingPage(true); break;
    case PAGE_FM_RADIO: GoToFmRadioPage(true); break;
    case PAGE_SPEED_DIAL: GoToSpeedDialPage(true); break;
    default: break;
  }
}

bool CUpdaterDlg::LeaveSettingsPage(int nTarget) {
  const int nCurrent = m_nPage;
  CSettingsPageBase* pPage = GetSettingsPage(nCurrent);
  if (pPage == nullptr || nCurrent == nTarget) return false;
  pPage->m_nPendingPage = nTarget;
  switch (AskToSaveChanges(pPage)) {
    case SaveAnswer::kNoEdits: return false;
    case SaveAnswer::kNo: pPage->DiscardChangesAndSwitch(); return true;
    case SaveAnswer::kYes:
      // Written: identified again, then on to the page the user chose.
      if (pPage->WritePageToDevice()) {
        pPage->IdentifyAfterWrite();
        return true;
      }
      break;
    case SaveAnswer::kPutAside: break;
  }
  // The page stays with its edits (the question put aside, or a write that
  // failed); a later write stays on it too.
  pPage->m_nPendingPage = 0;
  return true;
}

CUpdaterDlg::SaveAnswer CUpdaterDlg::AskToSaveChanges(CSettingsPageBase* pPage) {
  if (pPage->IsPageModified() != 1) return SaveAnswer::kNoEdits;
  CDialogMessageBox box(this);
  box.Setup(GetStrSaveChanges(m_nLanguage), 0, GetStrNo(m_nLanguage), GetStrYes(m_nLanguage), {400, 130});
  // Only NO drops the edits: Esc and the question's own close put it aside.
  box.SetDismissible();
  m_pSaveQuestion = &box;
  const int nResult = box.DoModal();
  m_pSaveQuestion = nullptr;
  if (nResult == IDOK) return SaveAnswer::kYes;
  return nResult == IDCLOSE ? SaveAnswer::kPutAside : SaveAnswer::kNo;
}

void CUpdaterDlg::ResetDeviceState() {
  m_bRecognized = 0;
  ResetHidHandles();
  ResetSubPages();
  m_nUsbStatus = 0;
  m_deviceProfile.ApplyModelDefaults(0, 0, 0);
  ForgetHardwareRevision();
  m_dlgFirmwareUpdate.ForgetUnit();
}

void CUpdaterDlg::GoToWelcomePage() {
  if (LeaveSettingsPage(PAGE_WELCOME)) return;
  m_nPage = PAGE_WELCOME;
  ResetDeviceState();
  m_recognisedUnit = {};
  m_handedOverSettings.reset();
  ShowCurrentPage();
  m_dlgDeviceSelection.ActivateWelcomePage();
  RefreshPageStatus();
  UpdateUI();
}

void CUpdaterDlg::GoToRecognitionPage(bool bRefreshStatus, CDeviceProfile* pSaved, int nAutoRun) {
  if (LeaveSettingsPage(PAGE_RECOGNITION)) return;
  m_nPage = PAGE_RECOGNITION;
  ResetDeviceState();
  // The identification after an operation looks for the unit recognised;
  // the page entered without one identifies what is connected. Nothing
  // handed over to an earlier visit's NEXT goes on.
  if (nAutoRun == 0) m_recognisedUnit = {};
  m_handedOverSettings.reset();
  if (m_nDeviceTarget == 0) {
    GoToWelcomePage();
    return;
  }
  ShowCurrentPage();
  m_dlgDeviceRecognition.m_nAutoRun = nAutoRun;
  m_dlgDeviceRecognition.EnterRecognitionPage(0);
  if (bRefreshStatus) RefreshPageStatus();
  UpdateUI();
  if (m_dlgDeviceRecognition.m_nAutoRun != 0) {
    const int nResult = m_dlgDeviceRecognition.IdentifyDevice(pSaved, false);
    // After a write the unit took, the unit stays recognised as the write
    // left it (KeepUnitOfWrite): nothing else connected is identified in
    // its place.
    if (NeedsInteractiveIdentification(nResult) && !IsAutoRunAfterWrite(nAutoRun)) {
      // NEXT runs the interactive identification once this one has returned,
      // with the settings this one was to write back (unless it left the
      // page): the restore has ended only once they are.
      if (pSaved != nullptr && m_nPage == PAGE_RECOGNITION) m_handedOverSettings = *pSaved;
      // Where this one told nothing (a count it cannot take), the operation
      // goes on into that identification: the window stays held until it
      // begins, so that no close goes ahead in between.
      const bool bHeld = IsCountResult(nResult);
      if (bHeld) m_bBusy = 1;
      QMetaObject::invokeMethod(
          this,
          [this, bHeld] {
            if (bHeld) m_bBusy = 0;
            OnBnClickedNext();
          },
          Qt::QueuedConnection);
    }
  }
}

void CUpdaterDlg::IdentifyAfterWrite(int nAutoRun) {
  UnitOfWrite unit;
  unit.profile = m_deviceProfile;
  unit.nDeviceTarget = m_nDeviceTarget;
  unit.nUsbStatus = m_nUsbStatus;
  unit.nSubPageCount = m_nSubPageCount;
  std::copy(std::begin(m_nSubPageKind), std::end(m_nSubPageKind), unit.nSubPageKind);
  unit.nSubPage = m_nSubPage;
  unit.nHidVariant1 = m_nHidVariant1;
  unit.nHidVariant2 = m_nHidVariant2;
  unit.nHidVariant3 = m_nHidVariant3;
  unit.nSpeakerType = m_nSpeakerType;
  unit.hid1 = m_hHidDevice;
  unit.hid2 = m_hHidDevice2;
  unit.revision = m_hardwareRevision;
  m_unitOfWrite = std::move(unit);
  GoToRecognitionPage(false, nullptr, nAutoRun);
  m_unitOfWrite.reset();
}

void CUpdaterDlg::KeepUnitOfWrite() {
  if (!m_unitOfWrite) return;
  UnitOfWrite& unit = *m_unitOfWrite;
  m_bRecognized = 1;
  m_deviceProfile = unit.profile;
  m_nDeviceTarget = unit.nDeviceTarget;
  m_nUsbStatus = unit.nUsbStatus;
  m_nSubPageCount = unit.nSubPageCount;
  std::copy(std::begin(unit.nSubPageKind), std::end(unit.nSubPageKind), m_nSubPageKind);
  m_nSubPage = unit.nSubPage;
  m_nHidVariant1 = unit.nHidVariant1;
  m_nHidVariant2 = unit.nHidVariant2;
  m_nHidVariant3 = unit.nHidVariant3;
  m_nSpeakerType = unit.nSpeakerType;
  m_hHidDevice = std::move(unit.hid1);
  m_hHidDevice2 = std::move(unit.hid2);
  // The header shows the revision read before, never one asked now.
  m_hardwareRevision = unit.revision;
  m_unitOfWrite.reset();
}

bool CUpdaterDlg::EnterDevicePage(int nPage) {
  if (LeaveSettingsPage(nPage)) return false;
  m_nPage = nPage;
  if (CSettingsPageBase* pSettings = GetSettingsPage(nPage)) pSettings->m_nPendingPage = 0;
  if (m_nDeviceTarget == 0) {
    GoToWelcomePage();
    return false;
  }
  if (!m_bRecognized) {
    GoToRecognitionPage(true, nullptr, 0);
    return false;
  }
  ShowCurrentPage();
  return true;
}

void CUpdaterDlg::FinishPageEntry(bool bRefreshStatus) {
  if (bRefreshStatus) RefreshPageStatus();
  UpdateUI();
}

void CUpdaterDlg::GoToFirmwareUpdatePage(bool bRefreshStatus) {
  if (!EnterDevicePage(PAGE_FIRMWARE_UPDATE)) return;
  m_dlgFirmwareUpdate.ActivateUpdatePage();
  FinishPageEntry(bRefreshStatus);
}

void CUpdaterDlg::GoToFirmwareRestorePage(bool bRefreshStatus) {
  if (!EnterDevicePage(PAGE_FIRMWARE_RESTORE)) return;
  m_dlgFirmwareRestore.StartRestorePage(bRefreshStatus);
  FinishPageEntry(bRefreshStatus);
}

void CUpdaterDlg::GoToDeviceSettingPage(bool bRefreshStatus) {
  if (!EnterDevicePage(PAGE_DEVICE_SETTING)) return;
  m_dlgDeviceSetting.ActivateSettingsPage();
  FinishPageEntry(bRefreshStatus);
}

void CUpdaterDlg::GoToFmRadioPage(bool bRefreshStatus) {
  if (!EnterDevicePage(PAGE_FM_RADIO)) return;
  m_dlgDeviceSettingSecond.ActivateFmPage();
  FinishPageEntry(bRefreshStatus);
}

void CUpdaterDlg::GoToSpeedDialPage(bool bRefreshStatus) {
  if (!EnterDevicePage(PAGE_SPEED_DIAL)) return;
  m_dlgDeviceSettingSpeedDial.ActivateSpeedDialPage();
  FinishPageEntry(bRefreshStatus);
}

void CUpdaterDlg::ShowCurrentPage() {
  for (int nPage = 1; nPage <= 7; ++nPage) GetPage(nPage)->hide();
  CPageDialog* pPage = GetPage(m_nPage);
  if (pPage == nullptr) return;
  m_staticPageArea->clear();
  pPage->setEnabled(true);
  pPage->show();
}

void CUpdaterDlg::RestoreCurrentPage() {
  m_staticPageArea->clear();
  if (CPageDialog* pPage = GetPage(m_nPage)) {
    pPage->setEnabled(true);
    pPage->show();
  }
}

void CUpdaterDlg::ResetSubPages() {
  ClearSubPages(&m_nSubPageCount, m_nSubPageKind, &m_nSubPage);
  m_bSubPageListOpen = 0;
}

int CUpdaterDlg::FindSubPageIndex(int nPage) const {
  const int nKind = SubPageKindOfPage(nPage);
  if (nKind == SUBPAGE_NONE) return -1;
  for (int i = 0; i < m_nSubPageCount && i < 3; ++i) {
    if (m_nSubPageKind[i] == nKind) return i;
  }
  return -1;
}

bool CUpdaterDlg::MatchesDeviceTarget(int nCode) const { return IsTargetVariant(m_nDeviceTarget, nCode); }

void CUpdaterDlg::SnapshotPage() {
  CPageDialog* pPage = GetPage(m_nPage);
  if (pPage == nullptr) return;
  QPixmap snapshot(m_staticPageArea->size());
  snapshot.fill(Qt::white);
  QPainter painter(&snapshot);
  const QPixmap current = m_staticPageArea->pixmap();
  if (!current.isNull()) painter.drawPixmap(0, 0, current);
  painter.drawPixmap(0, 0, pPage->grab());
  painter.end();
  m_staticPageArea->setPixmap(snapshot);
}

// ---------------------------------------------------------------------------
// Commands

void CUpdaterDlg::GoToSettingsStep() {
  if (IsSpeedDialFirstTarget(m_nDeviceTarget)) GoToSpeedDialPage(true);
  else GoToDeviceSettingPage(true);
}

void CUpdaterDlg::GoToSubPageKind(int nKind) {
  if (nKind == SUBPAGE_SETTINGS) GoToDeviceSettingPage(true);
  else if (nKind == SUBPAGE_SPEED_DIAL) GoToSpeedDialPage(true);
  else GoToFmRadioPage(true);
}

void CUpdaterDlg::OnBnClickedNext() {
  if (IsCommandRefused()) return;
  switch (m_nPage) {
    case PAGE_WELCOME:
      m_nDeviceTarget = kDefaultTarget;
      GoToRecognitionPage(true, nullptr, 0);
      break;
    case PAGE_RECOGNITION: {
      // Settings handed over go with it, and stay for the next NEXT while
      // the page is not left (nothing recognised): nothing is lost of them.
      std::optional<CDeviceProfile> saved = std::move(m_handedOverSettings);
      m_handedOverSettings.reset();
      m_dlgDeviceRecognition.IdentifyDevice(saved ? &*saved : nullptr, true);
      if (saved && m_nPage == PAGE_RECOGNITION) m_handedOverSettings = std::move(saved);
      break;
    }
    case PAGE_FIRMWARE_UPDATE:
    case PAGE_FIRMWARE_RESTORE:
      if (IsNoSettingsDevice(m_nDeviceTarget, m_deviceProfile.m_nVersionMajor, m_deviceProfile.m_nVersionMinor,
                             m_nUsbStatus, true)) {
        GoToWelcomePage();
      } else {
        GoToSettingsStep();
      }
      break;
    case PAGE_DEVICE_SETTING:
    case PAGE_FM_RADIO:
    case PAGE_SPEED_DIAL:
      GoToWelcomePage();
      break;
    default:
      break;
  }
}

void CUpdaterDlg::OnBnClickedBack() {
  if (IsCommandRefused()) return;
  switch (m_nPage) {
    case PAGE_RECOGNITION: GoToWelcomePage(); break;
    case PAGE_FIRMWARE_UPDATE:
    case PAGE_FIRMWARE_RESTORE: GoToRecognitionPage(true, nullptr, 0); break;
    case PAGE_DEVICE_SETTING:
    case PAGE_FM_RADIO:
    case PAGE_SPEED_DIAL: GoToFirmwareUpdatePage(true); break;
    default: break;
  }
}

void CUpdaterDlg::OnBnClickedWelcome() {
  if (IsCommandRefused()) return;
  GoToWelcomePage();
}

void CUpdaterDlg::OnBnClickedRecognition() {
  if (IsCommandRefused()) return;
  GoToRecognitionPage(true, nullptr, 0);
}

void CUpdaterDlg::OnBnClickedUpdate() {
  if (IsCommandRefused()) return;
  GoToFirmwareUpdatePage(true);
}

void CUpdaterDlg::OnBnClickedRestore() {
  if (IsCommandRefused()) return;
  GoToFirmwareRestorePage(true);
}

void CUpdaterDlg::OnBnClickedSettings() {
  if (IsCommandRefused()) return;
  if (IsNoSettingsDevice(m_nDeviceTarget, m_deviceProfile.m_nVersionMajor, m_deviceProfile.m_nVersionMinor,
                         m_nUsbStatus, false)) {
    return;
  }
  GoToSettingsStep();
  if (m_dlgDeviceSetting.m_listSettings != nullptr) m_dlgDeviceSetting.m_listSettings->setFocus();
}

void CUpdaterDlg::OnBnClickedAction() {
  if (IsCommandRefused()) return;
  switch (m_nPage) {
    case PAGE_FIRMWARE_UPDATE: m_dlgFirmwareUpdate.StartUpdate(); break;
    case PAGE_FIRMWARE_RESTORE: m_dlgFirmwareRestore.StartBackupDownload(); break;
    case PAGE_DEVICE_SETTING: m_dlgDeviceSetting.WriteSettingsToDevice(); break;
    case PAGE_FM_RADIO: m_dlgDeviceSettingSecond.WriteFmRadioToDevice(); break;
    case PAGE_SPEED_DIAL: m_dlgDeviceSettingSpeedDial.WriteSpeedDialToDevice(); break;
    default: break;
  }
}

void CUpdaterDlg::OnBnClickedSubPage1() {
  if (m_bBusy) return;
  if (IsSettingsPage(m_nPage)) {
    if (m_nSubPageCount == 2 && m_nSubPage == 1) {
      m_nSubPage = 0;
      GoToSubPageKind(m_nSubPageKind[0]);
    }
  } else if (m_nPage == PAGE_FIRMWARE_RESTORE) {
    CDialogFirmwareRestore& restore = m_dlgFirmwareRestore;
    if (restore.m_nSubPageCount == 2 && restore.m_nSubPage == 1) {
      restore.m_nSubPage = 0;
      UpdateUI();
      restore.ShowBackupInformation();
      restore.RefreshRestorePage();
    }
  }
}

void CUpdaterDlg::OnBnClickedSubPage2() {
  if (m_bBusy) return;
  const bool bSettings = IsSettingsPage(m_nPage);
  const bool bRestore = m_nPage == PAGE_FIRMWARE_RESTORE;
  if (!bSettings && !bRestore) return;
  CDialogFirmwareRestore& restore = m_dlgFirmwareRestore;
  const int nCount = bSettings ? m_nSubPageCount : restore.m_nSubPageCount;

  if (nCount == 2) {
    if (bSettings) {
      m_nSubPage = 1;
      GoToSubPageKind(m_nSubPageKind[1]);
    } else {
      restore.m_nSubPage = 1;
      UpdateUI();
      restore.ShowBackupInformation();
      restore.RefreshRestorePage();
    }
    return;
  }
  if (nCount < 2) return;

  // Three or more: the tab opens and closes the list of sub-pages.
  m_bSubPageListOpen = !m_bSubPageListOpen;
  if (!m_bSubPageListOpen) {
    RestoreCurrentPage();
    UpdateUI();
    return;
  }
  const int* pKinds = bSettings ? m_nSubPageKind : restore.m_nSubPageKind;
  const int nIndex = bSettings ? m_nSubPage : restore.m_nSubPage;
  SnapshotPage();
  if (CPageDialog* pPage = GetPage(m_nPage)) {
    // A field of the page has the focus back when the list closes.
    m_focusKeeper.HoldIfWithin(pPage);
    pPage->setEnabled(false);
    pPage->hide();
  }
  {
    QSignalBlocker block(m_listSubPage);
    m_listSubPage->clear();
    for (int i = 0; i < nCount && i < 3; ++i) m_listSubPage->addItem(Q(GetPageTitle(pKinds[i], m_nLanguage)));
    m_listSubPage->setCurrentRow(nIndex);
  }
  FitSubPageList();
  UpdateUI();
}

void CUpdaterDlg::FitSubPageList() {
  // The template's place below the tab, grown to show every entry whole in
  // the language's font: down to the last row, and to the left (the right
  // edge stays by the tab's) for the widest entry.
  QRect r = DialogRect(341, 49, 72, 26);
  r.moveTop(m_btnSubPage2->geometry().bottom() + 1);
  m_listSubPage->ensurePolished();
  const int nFrame = 2 * m_listSubPage->frameWidth();
  int nRows = 0;
  for (int i = 0; i < m_listSubPage->count(); ++i) nRows += m_listSubPage->sizeHintForRow(i);
  r.setHeight(qMax(r.height(), nRows + nFrame));
  const int nMargin = 2 * (m_listSubPage->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_listSubPage) + 1);
  const int nWidest = m_listSubPage->sizeHintForColumn(0) + nMargin + nFrame;
  if (nWidest > r.width()) r.setLeft(qMax(m_staticPageArea->geometry().left(), r.right() + 1 - nWidest));
  m_listSubPage->setGeometry(r);
}

void CUpdaterDlg::OnLbnSelchangeSubPageList() {
  // Only a choice in the open list counts (a click also reports activation).
  if (!m_bSubPageListOpen) return;
  const int nSelected = m_listSubPage->currentRow();
  m_bSubPageListOpen = 0;
  // The page comes back and the list goes before anything else happens: a
  // save question must not open over the list, and a page that stays (a
  // question answered with a failed write) must not be left hidden.
  RestoreCurrentPage();
  UpdateUI();

  if (IsSettingsPage(m_nPage)) {
    if (nSelected >= 0 && nSelected < m_nSubPageCount && nSelected != m_nSubPage) {
      m_nSubPage = nSelected;
      switch (m_nSubPageKind[nSelected]) {
        case SUBPAGE_SETTINGS: GoToDeviceSettingPage(true); break;
        case SUBPAGE_SPEED_DIAL: GoToSpeedDialPage(true); break;
        case SUBPAGE_FM_RADIO: GoToFmRadioPage(true); break;
        default: UpdateUI(); break;
      }
      return;
    }
    UpdateUI();
  } else if (m_nPage == PAGE_FIRMWARE_RESTORE) {
    CDialogFirmwareRestore& restore = m_dlgFirmwareRestore;
    if (nSelected >= 0 && nSelected < restore.m_nSubPageCount && nSelected != restore.m_nSubPage) {
      restore.m_nSubPage = nSelected;
      UpdateUI();
      restore.ShowBackupInformation();
      restore.RefreshRestorePage();
      return;
    }
    UpdateUI();
  } else {
    UpdateUI();
  }
}

// ---------------------------------------------------------------------------
// Refresh

WindowState CUpdaterDlg::CollectWindowState() {
  WindowState s;
  s.nPage = m_nPage;
  s.bBusy = m_bBusy != 0;
  s.bRecognized = m_bRecognized != 0;
  s.nUsbStatus = m_nUsbStatus;
  s.nDeviceTarget = m_nDeviceTarget;
  s.nVersionMajor = m_deviceProfile.m_nVersionMajor;
  s.nVersionMinor = m_deviceProfile.m_nVersionMinor;
  s.subPages.nCount = m_nSubPageCount;
  s.restoreSubPages.nCount = m_dlgFirmwareRestore.m_nSubPageCount;
  for (int i = 0; i < 3; ++i) {
    s.subPages.nKind[i] = m_nSubPageKind[i];
    s.restoreSubPages.nKind[i] = m_dlgFirmwareRestore.m_nSubPageKind[i];
  }
  s.subPages.nIndex = m_nSubPage;
  s.restoreSubPages.nIndex = m_dlgFirmwareRestore.m_nSubPage;
  s.bSubPageListOpen = m_bSubPageListOpen != 0;
  s.bRestoreReady = m_dlgFirmwareRestore.IsReady();
  s.bFirmwarePathEmpty =
      m_dlgFirmwareUpdate.m_editFirmwarePath == nullptr || m_dlgFirmwareUpdate.m_editFirmwarePath->text().isEmpty();
  s.bFirmwareVariants = m_dlgFirmwareUpdate.ShowsVariantList();
  switch (s.nPage) {
    case PAGE_DEVICE_SETTING: s.bSettingsPageChanged = m_dlgDeviceSetting.IsSettingsChanged(); break;
    case PAGE_FM_RADIO: s.bSettingsPageChanged = m_dlgDeviceSettingSecond.IsFmChanged(); break;
    case PAGE_SPEED_DIAL: s.bSettingsPageChanged = m_dlgDeviceSettingSpeedDial.IsSpeedDialChanged(); break;
    default: break;
  }
  s.nProgress = m_nProgress;
  s.nProgressSteps = m_nProgressSteps;

  s.header = HeaderStateOfProfile(m_deviceProfile);
  s.header.bRecognized = s.bRecognized;
  s.header.nUsbStatus = s.nUsbStatus;
  if (ShowsHardwareRevision()) s.header.nHardwareRevision = GetHardwareRevision();
  return s;
}

void CUpdaterDlg::UpdateUI() {
  UpdateStepCaptions();
  const WindowState state = CollectWindowState();
  // A save's success is no longer so once new edits wait to be saved: the
  // line goes back to the page's guide.
  if (state.bSettingsPageChanged && !state.bBusy &&
      GetStatusText().starts_with(GetStrOperationSucceeded(PAGE_DEVICE_SETTING, m_nUsbStatus, m_nLanguage))) {
    RefreshPageStatus();
  }
  ApplyWindowView(DecideWindowView(state));
  // Every change of shared state ends here: a value of the settings file
  // that changed is written at once, not only when the window closes.
  SaveSettingsOnChange();
  RefreshSettingsNotice();
}

void CUpdaterDlg::UpdateStepCaptions() {
  QPushButton* steps[] = {m_btnWelcome, m_btnRecognition, m_btnUpdate, m_btnRestore, m_btnSettings};
  for (int i = 0; i < 5; ++i) steps[i]->setText(Q(GetStrPageTitle(i + 1, m_nLanguage)));
}

void CUpdaterDlg::ApplyDeviceHeader(const HeaderView& header) {
  if (header.nPictureId != m_nHeaderPictureId) {
    m_nHeaderPictureId = header.nPictureId;
    m_staticPicture->setPixmap(DrawPicture(header.nPictureId, m_staticPicture->size()));
  }
  m_staticTitle->setToolTip(QString());
  switch (header.lines) {
    case HeaderView::Lines::NoDevice:
      m_staticTitle->setText(Q(g_strNoDevice[m_nLanguage]));
      m_staticVersion->setText(Q(g_strRecognized[m_nLanguage]));
      break;
    case HeaderView::Lines::FirmwareManagement:
      m_staticTitle->setText(Q(g_strFirmwareTitle[m_nLanguage]));
      m_staticVersion->setText(Q(g_strManagementTitle[m_nLanguage]));
      break;
    case HeaderView::Lines::Device: {
      // A name longer than its line ends in an ellipsis; the line's tip
      // holds all of it.
      const QString name = Q(header.strTitle);
      const QString shown =
          m_staticTitle->fontMetrics().elidedText(name, Qt::ElideRight, m_staticTitle->contentsRect().width());
      m_staticTitle->setText(shown);
      if (shown != name) m_staticTitle->setToolTip(name);
      m_staticVersion->setText(Q(header.bVersionUnread ? GetStrHeaderVersionNotRead(m_nLanguage) : header.strVersion));
      break;
    }
  }
}

void CUpdaterDlg::ApplyWindowView(const WindowView& v) {
  const int l = m_nLanguage;
  // Before any button is disabled: the focus a disabled button loses goes
  // to the next one that takes it.
  m_btnClose->setFocusPolicy(v.bCloseTakesFocus ? Qt::TabFocus : Qt::NoFocus);
  if (!v.bCloseTakesFocus && m_btnClose->hasFocus()) m_btnClose->clearFocus();
  ApplyDeviceHeader(v.header);

  m_btnBack->setText(Q(GetStrBackCaption(l)));
  m_btnUpdateLink->setText(Q(GetStrUpdateLinkCaption(l)));
  m_btnRestoreLink->setText(Q(GetStrRestoreLinkCaption(l)));

  auto tabCaption = [l](QPushButton* tab, const WindowView::TabCaption& caption) {
    using Kind = WindowView::TabCaption::Kind;
    if (caption.kind == Kind::Title) tab->setText(Q(GetPageTitle(caption.nSubPageKind, l)));
    if (caption.kind == Kind::More) tab->setText(Q(g_strMore[l]));
  };
  tabCaption(m_btnSubPage1, v.tab1Caption);
  tabCaption(m_btnSubPage2, v.tab2Caption);

  if (v.nextCaption == WindowView::NextCaption::Next) m_btnNext->setText(Q(GetStrNextCaption(l)));
  if (v.nextCaption == WindowView::NextCaption::NewDevice) m_btnNext->setText(Q(GetStrNewDeviceCaption(l)));
  switch (v.actionCaption) {
    case WindowView::ActionCaption::Update: m_btnAction->setText(Q(GetStrUpdateCaption(l))); break;
    case WindowView::ActionCaption::Restore: m_btnAction->setText(Q(GetStrRestoreCaption(l))); break;
    case WindowView::ActionCaption::Save: m_btnAction->setText(Q(GetStrSaveCaption(l))); break;
    case WindowView::ActionCaption::Unchanged: break;
  }

  m_nPushedStep = v.nPushedStep;
  ApplyPushedStep();

  Apply(m_btnAbout, v.about);
  Apply(m_btnClose, v.close);
  Apply(m_btnStatusDetail, v.statusDetail);
  QPushButton* steps[] = {m_btnWelcome, m_btnRecognition, m_btnUpdate, m_btnRestore, m_btnSettings};
  for (int i = 0; i < 5; ++i) Apply(steps[i], v.steps[i]);
  Apply(m_btnBack, v.back);
  Apply(m_btnNext, v.next);
  Apply(m_btnAction, v.action);
  Apply(m_btnUpdateLink, v.updateLink);
  Apply(m_btnRestoreLink, v.restoreLink);
  Apply(m_btnSubPage1, v.tab1);
  Apply(m_btnSubPage2, v.tab2);
  Apply(m_listSubPage, v.subPageList);
  if (v.subPageList.visibility == Visibility::Shown) m_listSubPage->raise();

  if (v.progress == Visibility::Shown && m_progress->value() != v.nBarValue) {
    m_progress->setValue(v.nBarValue);
    // The bar leaves out repaints of changes narrower than its chunk: it
    // is painted with every value its label shows.
    m_progress->update();
  }
  if (v.progress == Visibility::Shown) m_staticPercent->setText(Q(IntText(v.nProgressValue)));
  Apply(m_progress, v.progress);
  Apply(m_staticPercentSign, v.progress);
  Apply(m_staticPercent, v.progress);
  // The restore page's list of backed-up settings ends above the bar while
  // the bar is shown.
  CDialogFirmwareRestore& restore = m_dlgFirmwareRestore;
  if (restore.parentWidget() != nullptr) {
    restore.KeepListAbove(m_progress->isHidden() ? -1 : restore.mapFrom(this, m_progress->pos()).y());
  }
  Apply(m_dlgFirmwareUpdate.m_staticGuide, v.firmwareGuide);
  ApplyFlagAndCursor();
  m_focusKeeper.GiveBack();
}

void CUpdaterDlg::ApplyPushedStep() {
  QPushButton* steps[] = {m_btnWelcome, m_btnRecognition, m_btnUpdate, m_btnRestore, m_btnSettings};
  for (int i = 0; i < 5; ++i) steps[i]->setChecked(m_nPushedStep == i + 1);
}

void CUpdaterDlg::UpdateFonts() {
  const QFont bold = BoldType(0);
  QWidget* controls[] = {m_staticTitle,    m_staticVersion, m_btnAbout,       m_btnClose,       m_btnStatusDetail,
                         m_btnWelcome,     m_btnRecognition, m_btnUpdate,     m_btnRestore,     m_btnSettings,
                         m_staticTabBar,   m_staticStatusBox, m_staticStatus, m_staticPercent,  m_staticPercentSign,
                         m_btnBack,        m_btnUpdateLink, m_btnNext,        m_btnRestoreLink, m_btnAction,
                         m_btnSubPage1,    m_btnSubPage2,   m_listSubPage};
  for (QWidget* w : controls) w->setFont(bold);

  // Long French and German step titles get a font one size smaller.
  const QFont smaller = BoldType(1);
  if (m_nLanguage == LANG_FRENCH) {
    m_btnRecognition->setFont(smaller);
    m_btnRestore->setFont(smaller);
  } else if (m_nLanguage == LANG_GERMAN) {
    m_btnSettings->setFont(smaller);
  }
}

void CUpdaterDlg::SetToolTips() {
  m_staticFlag->setToolTip(Q(GetStrManagerLanguage(m_nLanguage)));
  m_btnClose->setToolTip(Q(GetStrCloseMenu(m_nLanguage)));
  m_btnAbout->setToolTip(Q(GetStrAboutMenu(m_nLanguage)));
}

void CUpdaterDlg::SetLanguage(int nSelectedLanguage, int bApplyToVoicePrompt) {
  const int nLanguage = UiLanguageIndex(nSelectedLanguage);
  const int bApply = bApplyToVoicePrompt ? 1 : 0;
  if (nLanguage == m_nLanguage && bApply == m_bApplyToFirmwareLanguage) return;
  if (nLanguage != m_nLanguage) InstallQtTranslations(nLanguage);
  m_nLanguage = nLanguage;
  m_bApplyToFirmwareLanguage = bApply;
  UpdateFonts();
  UpdateUI();
  RedisplayStatus();

  switch (m_nPage) {
    case PAGE_WELCOME:
      m_dlgDeviceSelection.RefreshWelcomePage();
      break;
    case PAGE_RECOGNITION:
      m_dlgDeviceRecognition.ShowConnectInstructions();
      break;
    case PAGE_FIRMWARE_UPDATE: {
      QComboBox* pList = m_dlgFirmwareUpdate.m_comboVoicePrompt;
      if (pList != nullptr && pList->count() > 0 && m_bApplyToFirmwareLanguage) {
        m_dlgFirmwareUpdate.RestartServerCheck();
      } else {
        m_dlgFirmwareUpdate.RefreshUpdatePage();
      }
      break;
    }
    case PAGE_FIRMWARE_RESTORE: {
      QComboBox* pList = m_dlgFirmwareRestore.m_comboVoicePrompt;
      if (pList != nullptr && pList->count() > 0 && m_bApplyToFirmwareLanguage) {
        m_dlgFirmwareRestore.ReloadRestorePage();
      } else {
        m_dlgFirmwareRestore.RefreshRestorePage();
      }
      break;
    }
    case PAGE_DEVICE_SETTING:
      m_dlgDeviceSetting.SetBoldFonts();
      m_dlgDeviceSetting.RefreshSettingsTexts();
      m_dlgDeviceSetting.FillSettingsControls();
      break;
    case PAGE_FM_RADIO:
      m_dlgDeviceSettingSecond.RefreshFmTexts();
      break;
    case PAGE_SPEED_DIAL:
      m_dlgDeviceSettingSpeedDial.RefreshSpeedDialTexts();
      break;
    default:
      break;
  }
}

int CUpdaterDlg::GetHardwareRevision() const { return m_hardwareRevision.value_or(0); }

bool CUpdaterDlg::ShowsHardwareRevision() const {
  return m_bRecognized != 0 && !IsManagementMode(m_nUsbStatus) && m_deviceProfile.m_nModel == kRevisionedModel;
}

void CUpdaterDlg::KeepHardwareRevision(int nRevision) { m_hardwareRevision = nRevision; }

void CUpdaterDlg::ForgetHardwareRevision() { m_hardwareRevision.reset(); }

// ---------------------------------------------------------------------------
// Status line

std::string CUpdaterDlg::GetStatusText() const { return m_strStatus[UiLanguageIndex(m_nLanguage)]; }

void CUpdaterDlg::SetStatusText(const std::string& strText, int nLanguage) {
  if (nLanguage < 0 || nLanguage >= kUiLanguageCount) return;
  m_strStatus[nLanguage] = strText;
}

std::string CUpdaterDlg::SetGuideStatus() {
  for (int i = 0; i < kUiLanguageCount; ++i) m_strStatus[i] = GetStrPageGuide(m_nPage, m_nUsbStatus, i);
  return GetStatusText();
}

std::string CUpdaterDlg::SetOperationStatus() {
  for (int i = 0; i < kUiLanguageCount; ++i) m_strStatus[i] = GetStrOperationRunning(m_nPage, m_nUsbStatus, i);
  return GetStatusText();
}

void CUpdaterDlg::ApplyStatusColour() {
  QPalette pal = m_staticStatusBox->palette();
  pal.setColor(QPalette::Window, m_bStatusOk ? kStatusWhite : kStatusOrange);
  m_staticStatusBox->setPalette(pal);
  QPalette text = m_staticStatus->palette();
  text.setColor(QPalette::WindowText, Qt::black);
  m_staticStatus->setPalette(text);
}

std::string CUpdaterDlg::UnreadNotes(const std::string& strText) const {
  // The firmware pages of a device recognised say what could not be read of
  // it, as its identification said, below whatever status stands there (a
  // server that cannot be reached, a download that failed), until an
  // identification reads it. A note the status says already is not said
  // twice.
  const bool bFirmwarePage = m_nPage == PAGE_FIRMWARE_UPDATE || m_nPage == PAGE_FIRMWARE_RESTORE;
  if (!m_bRecognized || !bFirmwarePage) return std::string();
  const int l = m_nLanguage;
  std::string notes;
  const auto add = [&](const std::string& note) {
    if (note.empty() || strText.find(note) != std::string::npos) return;
    notes = notes.empty() ? note : JoinAfterSentence(notes, note, l);
  };
  if (m_deviceProfile.m_bVersionUnread != 0) add(GetStrVersionNotRead(l));
  // Settings the model shows on no page of its own are not named.
  add(GetStrSettingsNotRead(UnreadOnSubPages(m_deviceProfile.m_nUnreadSettings, m_nSubPageCount, m_nSubPageKind),
                            l));
  return notes;
}

std::string CUpdaterDlg::StatusWithNotice(const std::string& strText) const {
  // In the language shown, on lines of their own after the status, which
  // is then closed as a sentence; the stored texts stay as they were given.
  // What could not be read of the device: while it is so. The close that
  // waits for an operation: until the window closes. The settings file
  // cannot be saved: until a write succeeds.
  std::string notes;
  const auto addNote = [&notes](const std::string& line) {
    if (!line.empty()) notes = notes.empty() ? line : notes + "\n" + line;
  };
  addNote(m_strUnreadNotesShown);
  if (IsCloseWaiting()) addNote(GetStrClosesAfterOperation(m_nLanguage));
  if (!m_bSettingsNoticeShown) {
    if (notes.empty()) return strText;
    return strText.empty() ? notes : CloseLineAboveNotes(strText, m_nLanguage) + "\n" + notes;
  }
  if (strText.empty() && notes.empty()) return GetStrSettingsNotSaved(m_nLanguage);
  // Below another line the settings notice is whole where the box has room
  // for it, else its first sentence, on a line of its own or, where even
  // that has no room, after the last sentence above it (where even that has
  // no room, RenderStatus makes the type smaller).
  const std::string above =
      strText.empty() ? notes : CloseLineAboveNotes(strText, m_nLanguage) + (notes.empty() ? "" : "\n" + notes);
  const std::string full = above + "\n" + GetStrSettingsNotSaved(m_nLanguage);
  if (StatusFits(full, BoldType(0))) return full;
  const std::string shortOwnLine = above + "\n" + GetStrSettingsNotSavedShort(m_nLanguage);
  if (StatusFits(shortOwnLine, BoldType(0))) return shortOwnLine;
  return JoinAfterSentence(above, GetStrSettingsNotSavedShort(m_nLanguage), m_nLanguage);
}

QFont CUpdaterDlg::BoldType(int nSmaller) const {
  QFont type = font();
  type.setBold(true);
  if (type.pointSize() > 0) type.setPointSize(std::max(1, type.pointSize() - nSmaller));
  else if (type.pixelSize() > 0) type.setPixelSize(std::max(1, type.pixelSize() - nSmaller));
  return type;
}

bool CUpdaterDlg::StatusFits(const std::string& strText, const QFont& type) const {
  const QRect room = m_staticStatus->contentsRect();
  const QRect needed = QFontMetrics(type).boundingRect(room, int(m_staticStatus->alignment()) | Qt::TextWordWrap,
                                                       Q(KeepCodesTogether(strText)));
  return needed.height() <= room.height() && needed.width() <= room.width() + 1;
}

void CUpdaterDlg::ShowStatus(const std::string& strText, bool bError) {
  m_strStatusShown = strText;
  m_bStatusError = bError;
  RenderStatus();
}

void CUpdaterDlg::RenderStatus() {
  m_bSettingsNoticeShown = IsSettingsNoticeDue();
  m_strUnreadNotesShown = UnreadNotes(m_strStatusShown);
  // The failure of the last operation stays an error whoever shows it again
  // (a page that loads, a language chosen).
  const std::string& failure = m_lastFailure[std::size_t(UiLanguageIndex(m_nLanguage))];
  const bool bFailureShown = !failure.empty() && m_strStatusShown == failure;
  m_bStatusOk = m_bStatusError || bFailureShown || m_bSettingsNoticeShown || !m_strUnreadNotesShown.empty() ? 0 : 1;
  m_staticStatusBox->clear();
  ApplyStatusColour();
  // A line that has no room in the box at the window's type, even with the
  // settings notice at its shortest, takes a smaller one, rather than
  // being cut.
  const std::string text = StatusWithNotice(m_strStatusShown);
  int nSmaller = 0;
  while (nSmaller < kStatusTypeSteps && !StatusFits(text, BoldType(nSmaller))) ++nSmaller;
  m_staticStatus->setFont(BoldType(nSmaller));
  m_staticStatus->setText(Q(KeepCodesTogether(text)));
}

void CUpdaterDlg::RefreshPageStatus() {
  const int nAutoRun = m_dlgDeviceRecognition.m_nAutoRun;
  if (m_nPage == PAGE_RECOGNITION && nAutoRun != 0) {
    for (int i = 0; i < kUiLanguageCount; ++i) {
      m_strStatus[i] = JoinSentences(GetStrOperationSucceeded(nAutoRun, m_nUsbStatus, i),
                                     GetStrPageGuide(m_nPage, m_nUsbStatus, i), i);
    }
  } else {
    SetGuideStatus();
    // A settings page that shows defaults for settings the device did not
    // give says so, as the page after the identification did.
    if (const int nUnread = m_deviceProfile.m_nUnreadSettings & UnreadBitsOfPage(m_nPage)) {
      for (int i = 0; i < kUiLanguageCount; ++i) {
        m_strStatus[i] = CloseLineAboveNotes(m_strStatus[i], i) + "\n" + GetStrSettingsNotRead(nUnread, i);
      }
      ShowStatus(GetStatusText(), true);
      return;
    }
  }
  ShowStatus(GetStatusText(), false);
}

void CUpdaterDlg::RedisplayStatus() {
  m_strStatusShown = GetStatusText();
  RenderStatus();
}
