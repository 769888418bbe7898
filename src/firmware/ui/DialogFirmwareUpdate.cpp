#include "firmware/ui/DialogFirmwareUpdate.h"

#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "app/DialogMessageBox.h"
#include "app/FileChooser.h"
#include "app/UpdaterDlg.h"
#include "device/Version.h"
#include "firmware/DfuChecks.h"
#include "firmware/FirmwareDownloadCheck.h"
#include "firmware/FirmwareIndex.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/SettingsArchive.h"
#include "firmware/UpdateDevice.h"
#include "firmware/UpdatePageTexts.h"
#include "firmware/UpdatePaths.h"
#include "firmware/ui/DialogNewUpdateFound.h"
#include "platform/DataFolder.h"
#include "platform/HandOver.h"
#include "text/Format.h"
#include "text/LanguageNames.h"
#include "text/TextTables.h"
#include "text/Texts.h"
#include "transport/CameraCard.h"
#include "transport/HidChannel.h"
#include "transport/HidDiscovery.h"
#include "transport/KnownDevices.h"
#include "transport/ModelNames.h"
#include "transport/RecognitionTexts.h"

int g_bOfferNewFirmware = 1;

// The wait's steps are the bar's.
static_assert(kBarStepsPerPercent == kProgressBarSteps);

namespace {

constexpr int kFourNumberCamera = 0x3020;
constexpr int kPartnerModel = 0x5060;
constexpr int kPartnerVariantModel = 0x5011;
constexpr int kTwoDeviceModel = 0x5310;
constexpr int kIdentitySwitchPauseMs = 3000;
constexpr int kDownloadProgressMs = 200;
constexpr int kJobProgressMs = 200;
// The dispatcher's pauses show the job once a second.
constexpr int kPauseSecondMs = 1000;
// Room kept between an instruction pop-up and the progress bar below it.
constexpr int kPopupAboveBarPx = 8;
constexpr int kPlainHidFileForm = 1;

QString Q(const std::string& s) { return QString::fromStdString(s); }

FirmwareVersion JobVersion(const CFirmwareJob& job) {
  return {job.m_nVersion[0], job.m_nVersion[1], job.m_nVersion[2], job.m_nVersion[3]};
}

FirmwareVersion ProfileVersion(const CDeviceProfile& p) {
  return {p.m_nVersionMajor, p.m_nVersionMinor, p.m_nSecondaryVersionType, p.m_nSecondaryVersion};
}

bool HasVersion(const FirmwareVersion& v) { return v[0] != 0 || v[1] != 0 || v[2] != 0 || v[3] != 0; }

// The instruction pop-ups of a job: modeless message boxes owned by the job.
class CPopupBox final : public IInstructionPopup {
 public:
  explicit CPopupBox(CDialogMessageBox* pBox) : m_pBox(pBox) {}
  ~CPopupBox() override { DestroyWindow(); }
  void DestroyWindow() override {
    if (m_pBox) {
      m_pBox->hide();
      m_pBox->deleteLater();
      m_pBox = nullptr;
    }
  }

 private:
  QPointer<CDialogMessageBox> m_pBox;
};

class CQtFileChooser final : public IFileChooser {
 public:
  std::optional<std::string> ChoosePackage(QWidget* pParent, const std::string& folder,
                                           const std::string& filter) override {
    return ChooseFile(pParent, {false, folder, {}, filter});
  }

  std::optional<std::string> ChooseSaveFile(QWidget* pParent, const std::string& folder, const std::string& name,
                                            const std::string& filter) override {
    return ChooseFile(pParent, {true, folder, name, filter});
  }
};

// The folder of a path, with its trailing separator.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Page

CDialogFirmwareUpdate::CDialogFirmwareUpdate(QWidget* parent) : CPageDialog(185, parent) {}

CDialogFirmwareUpdate::~CDialogFirmwareUpdate() { StopThreads(); }

void CDialogFirmwareUpdate::StopThreads() {
  m_bWindowGoes = true;
  StopServerWork();
  m_dfu.DestroyEngines();
  m_worker.Stop();
  JoinDeviceLook();
}

void CDialogFirmwareUpdate::JoinDeviceLook() {
  if (m_lookThread.joinable()) m_lookThread.join();
  // What the look found (queued, or dropped with the page) ends no wait.
  m_deviceWait.DropLook();
}

bool CDialogFirmwareUpdate::IsWaitingForServer() const {
  return IsCheckingServer() || IsDownloading() || IsTimerSet(IDT_FW_SERVERCHECK) || IsTimerSet(IDT_FW_DOWNLOAD);
}

void CDialogFirmwareUpdate::StopServerWork() {
  KillTimer(IDT_FW_SERVERCHECK);
  KillTimer(IDT_FW_DOWNLOAD);
  m_indexFetch.Cancel();
  m_fileDownload.Cancel();
}

void CDialogFirmwareUpdate::OnInitPage() {
  SetTemplateLook();

  auto button = [this](int id, int x, int y, int cx, int cy) {
    auto* w = new QPushButton(this);
    w->setObjectName(QString::number(id));
    w->setGeometry(CUpdaterDlg::DialogRect(x, y, cx, cy));
    w->setAutoDefault(false);
    return w;
  };

  m_staticFirmwareToUpdate = CreateStatic(1027, 6, 10, 222, 8, Qt::AlignLeft);
  m_staticFirmwareToUpdate->setText(QStringLiteral("Firmware To Update :"));
  m_editFirmwarePath = new QLineEdit(this);
  m_editFirmwarePath->setObjectName("1028");
  m_editFirmwarePath->setGeometry(CUpdaterDlg::DialogRect(6, 20, 222, 12));
  m_editFirmwarePath->setReadOnly(true);
  m_btnBrowse = button(1029, 234, 20, 68, 12);
  // Two lines high: what came back from the server may take a second line
  // in the longer languages; one line stands where the template has it.
  m_staticLatestVersion = CreateStatic(1030, 6, 35, 222, 20, Qt::AlignLeft);
  m_staticLatestVersion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_staticLatestVersion->setWordWrap(true);
  m_staticLatestVersion->setText(QStringLiteral("Latest Version : v1.0.0.0"));
  m_comboVoicePrompt = new QComboBox(this);
  m_comboVoicePrompt->setObjectName("1032");
  m_comboVoicePrompt->setGeometry(CUpdaterDlg::DialogRect(235, 33, 67, 12));
  m_comboVoicePrompt->hide();
  m_btnDownload = button(1031, 234, 46, 68, 12);
  m_staticVoicePrompt = CreateStatic(1035, 141, 35, 87, 8, Qt::AlignRight);
  m_staticVoicePrompt->hide();
  m_staticGuide = CreateStatic(1207, 17, 63, 270, 60, Qt::AlignLeft);
  m_staticGuide->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  QFont bold = font();
  bold.setBold(true);
  for (QWidget* w : std::initializer_list<QWidget*>{m_staticFirmwareToUpdate, m_editFirmwarePath, m_btnBrowse,
                                                    m_staticLatestVersion, m_btnDownload, m_comboVoicePrompt,
                                                    m_staticVoicePrompt, m_staticGuide}) {
    w->setFont(bold);
  }
  connect(m_btnBrowse, &QPushButton::clicked, this, [this] { OnBnClickedBrowse(); });
  connect(m_btnDownload, &QPushButton::clicked, this, [this] { OnBnClickedDownload(); });

  m_fileDownload.SetProgressTick(kDownloadProgressMs, [this](int nPercent) {
    if (CUpdaterDlg* pMain = GetMainDialog()) {
      pMain->m_nProgress = nPercent;
      pMain->UpdateUI();
    }
  });
  m_nWaitTimerId = 0;
  m_bRestartSeen = 0;
}

// ---------------------------------------------------------------------------
// Timers

void CDialogFirmwareUpdate::OnTimer(int nIdEvent) {
  switch (nIdEvent) {
    case IDT_FW_SERVERCHECK: OnServerCheck(); break;
    case IDT_FW_MONITOR: OnMonitorTick(); break;
    case IDT_FW_PROGRESS: OnProgressRefresh(); break;
    case IDT_FW_WAITDEVICE: OnDeviceWait(); break;
    case IDT_FW_DOWNLOAD: OnDownloadTimer(); break;
    default: break;
  }
}

void CDialogFirmwareUpdate::Pause(int nMs) {
  // The fixed pauses of the dispatcher and the engine route add up to
  // seconds (a wait for a device of no fixed length runs on the device
  // wait's timer instead): the window goes on painting meanwhile, and what
  // the user does is taken, the busy flag refusing every command but the
  // close. Each second of them moves the bar on, and the status line shows
  // what the job says. Nothing of the firmware has moved yet: a close (a
  // logout's, or the user's) ends the pause at once, and the caller gives
  // up.
  ++m_nPauses;
  for (int nLeft = nMs; nLeft > 0 && !IsClosing();) {
    const int nStep = std::min(nLeft, kPauseSecondMs);
    if (m_pClock != nullptr) {
      m_pClock->Sleep(nStep);
    } else {
      QEventLoop loop;
      QTimer::singleShot(nStep, &loop, &QEventLoop::quit);
      // A close (GiveUpToClose) ends it at once.
      connect(this, &CDialogFirmwareUpdate::PauseGivenUp, &loop, &QEventLoop::quit);
      loop.exec();
    }
    nLeft -= nStep;
    if (nStep == kPauseSecondMs && !IsClosing()) ShowWaitedSecond();
  }
  --m_nPauses;
}

void CDialogFirmwareUpdate::ShowWaitedSecond() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  CFirmwareJob& job = ActiveJob();
  const int nProgress = m_monitor.Waited(job, MonitorState());
  if (nProgress < 0) return;
  pMain->m_nProgress = nProgress;
  HandOverStatus(job);
}

// ---------------------------------------------------------------------------
// Page operations

void CDialogFirmwareUpdate::ActivateUpdatePage() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  pMain->m_nProgress = -1;
  m_dfu.DestroyEngines();
  m_bAutoUpdate = 0;
  m_job.Reset(3);
  m_serverIndex.reset();
  m_editFirmwarePath->clear();
  m_comboVoicePrompt->clear();
  pMain->m_bBusy = 1;
  pMain->UpdateUI();
  RefreshUpdatePage();
  SetTimer(IDT_FW_SERVERCHECK, 500);
}

void CDialogFirmwareUpdate::RestartServerCheck() {
  g_bOfferNewFirmware = 0;
  m_job.Reset(3);
  m_serverIndex.reset();
  m_comboVoicePrompt->clear();
  // As at the page's entry, the window is busy until the check has run: an
  // update needs the list it reads (and the unit's address it asks).
  if (CUpdaterDlg* pMain = GetMainDialog()) {
    pMain->m_bBusy = 1;
    pMain->UpdateUI();
  }
  RefreshUpdatePage();
  SetTimer(IDT_FW_SERVERCHECK, 10);
}

bool CDialogFirmwareUpdate::ShowsVariantList() const {
  return m_comboVoicePrompt != nullptr && m_comboVoicePrompt->count() >= 2 && HasVersion(JobVersion(m_job));
}

void CDialogFirmwareUpdate::RefreshUpdatePage() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  const int nLanguage = pMain->m_nLanguage;
  const int nTarget = pMain->m_nDeviceTarget;
  setUpdatesEnabled(false);

  m_staticFirmwareToUpdate->setText(Q(GetStrFirmwareToUpdate(nLanguage)));
  m_btnBrowse->setText(Q(GetStrBrowse(nLanguage)));
  m_btnDownload->setText(Q(GetStrDownload(nLanguage)));
  m_staticGuide->setText(Q(GetStrVoicePromptSteps(nLanguage)));

  const bool bIdle = pMain->m_bBusy == 0;
  m_btnBrowse->setEnabled(bIdle);
  m_btnDownload->setEnabled(bIdle);
  m_comboVoicePrompt->setEnabled(bIdle);
  if (bIdle) {
    unsetCursor();
  } else {
    setCursor(Qt::WaitCursor);
  }

  const FirmwareVersion server = JobVersion(m_job);
  const bool bListShown = ShowsVariantList();
  if (HasVersion(server)) {
    if (bListShown) {
      const int nSelected = m_comboVoicePrompt->currentIndex();
      m_comboVoicePrompt->clear();
      for (int i = 0; i < m_job.GetCount(); ++i) {
        m_comboVoicePrompt->addItem(Q(TranslateLanguageName(m_job.GetLanguage(i), nLanguage)));
      }
      m_comboVoicePrompt->setCurrentIndex(nSelected);
      m_staticVoicePrompt->setText(Q(g_strSettingVoicePrompt[nLanguage]));
    }
  } else {
    m_btnDownload->setEnabled(false);
  }
  const std::string label =
      LatestVersionLabel(m_serverIndex, nTarget, server, bListShown, m_job.GetServerFile(), nLanguage);
  m_comboVoicePrompt->setVisible(bListShown);
  m_staticVoicePrompt->setVisible(bListShown);
  m_staticGuide->setVisible(bListShown);

  // The Download button stands beside the version label, or below the
  // variant list while that is shown.
  const QRect list = m_comboVoicePrompt->geometry();
  const QRect browse = m_btnBrowse->geometry();
  QRect download = m_btnDownload->geometry();
  int top = list.top() + (list.height() - browse.height()) / 2;
  if (bListShown) top += list.bottom() - browse.bottom();
  download.setRect(download.left(), top, download.width(), browse.height());
  m_btnDownload->setGeometry(download);

  m_staticLatestVersion->setText(Q(label));
  setUpdatesEnabled(true);
  update();
}

std::string CDialogFirmwareUpdate::StartFolder() const {
  const CUpdaterDlg* pMain = GetMainDialog();
  if (pMain != nullptr && !pMain->m_strCurrentPath.empty()) return pMain->m_strCurrentPath;
  // The data folder as the start found it: its way is not walked again on
  // the window's thread (it may lie on a share that does not answer).
  std::string folder = (pMain != nullptr ? pMain->DataFolder() : platform::DataFolderPath()).string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void CDialogFirmwareUpdate::SetPathEdit(const std::string& path) {
  m_editFirmwarePath->setText(Q(path));
  m_editFirmwarePath->end(false);
}

void CDialogFirmwareUpdate::OnBnClickedBrowse() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr || pMain->m_bBusy) return;
  if (m_pFileChooser == nullptr && !m_pQtFileChooser) m_pQtFileChooser = std::make_unique<CQtFileChooser>();
  IFileChooser& chooser = m_pFileChooser != nullptr ? *m_pFileChooser : *m_pQtFileChooser;
  const std::optional<std::string> path =
      chooser.ChoosePackage(this, StartFolder(), GetStrPackageFilter(pMain->m_nDeviceTarget, pMain->m_nLanguage));
  if (!path || path->empty()) return;
  pMain->m_strCurrentPath = FolderOf(*path);
  SetPathEdit(*path);
  for (int i = 0; i < kUiLanguageCount; ++i) pMain->SetStatusText(GetStrPressUpdate(i), i);
  pMain->ShowStatus(pMain->GetStatusText(), false);
  m_job.m_nProgress = -1;
  m_job.m_bFinished = 0;
  pMain->UpdateUI();
  RefreshUpdatePage();
}

void CDialogFirmwareUpdate::OnBnClickedDownload() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr || pMain->m_bBusy) return;
  if (m_comboVoicePrompt->count() > 0) m_job.SetServerFile(m_job.GetFileName(m_comboVoicePrompt->currentIndex()));
  const std::string serverFile = m_job.GetServerFile();
  if (!IsSafeServerFileName(serverFile)) return;  // nothing the server named
  m_job.m_nStep = FWSTEP_DOWNLOADING;
  pMain->m_bBusy = 1;
  pMain->UpdateUI();
  RefreshUpdatePage();

  if (m_pFileChooser == nullptr && !m_pQtFileChooser) m_pQtFileChooser = std::make_unique<CQtFileChooser>();
  IFileChooser& chooser = m_pFileChooser != nullptr ? *m_pFileChooser : *m_pQtFileChooser;
  const std::optional<std::string> path =
      chooser.ChooseSaveFile(this, StartFolder(), serverFile,
                             GetStrPackageFilter(pMain->m_nDeviceTarget, pMain->m_nLanguage));
  if (!path || path->empty()) {
    m_bAutoUpdate = 0;
    pMain->m_bBusy = 0;
    pMain->UpdateUI();
    RefreshUpdatePage();
    return;
  }
  pMain->m_strCurrentPath = FolderOf(*path);
  // Kept at once: the download begins only at its timer.
  pMain->SaveSettingsOnChange();
  m_job.SetPackagePath(*path);
  for (int i = 0; i < kUiLanguageCount; ++i) {
    const std::string text = JoinAfterSentence(GetStrOperationRunning(pMain->m_nPage, pMain->m_nUsbStatus, i),
                                               GetStrDownloadingLatest(i), i);
    m_job.SetStatus(i, text);
    pMain->SetStatusText(text, i);
  }
  pMain->ShowStatus(pMain->GetStatusText(), false);
  SetTimer(IDT_FW_DOWNLOAD, 500);
}

// The download runs on a thread of its own into a file beside the target,
// which replaces the target only when the whole body has arrived and is not
// empty.
void CDialogFirmwareUpdate::OnDownloadTimer() {
  KillTimer(IDT_FW_DOWNLOAD);
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr || IsDownloading()) return;
  const std::string url = ServerFileUrl(pMain->m_strServerBase, m_job.GetServerFile());
  const std::filesystem::path target = m_job.GetPackagePath();
  const FirmwareFileQuery query{pMain->m_nDeviceTarget, pMain->m_deviceProfile.m_nModel};
  m_fileDownload.SetFileBound(pMain->FileWorkBound());
  m_fileDownload.Start(
      [url, target, query](DownloadProgress& control) {
        return DownloadServerFile(url, target, FirmwareBodyCheck(query), &control);
      },
      [this](const FileDownloadResult& result) { OnDownloadDone(result); });
  pMain->m_nProgress = 0;
  pMain->UpdateUI();
}

void CDialogFirmwareUpdate::OnDownloadDone(const FileDownloadResult& result) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  const bool bDone = result.Done();
  if (!bDone) {
    for (int i = 0; i < kUiLanguageCount; ++i) pMain->SetStatusText(FirmwareDownloadFailureText(result, i), i);
  } else {
    if (!m_bAutoUpdate) {
      for (int i = 0; i < kUiLanguageCount; ++i) pMain->SetStatusText(GetStrPressUpdate(i), i);
    } else {
      pMain->SetOperationStatus();
    }
    m_strDownloadedPath = m_job.GetPackagePath();
    m_downloadedVersion = JobVersion(m_job);
    SetPathEdit(m_strDownloadedPath);
  }
  m_job.TakeStatus();
  m_job.m_nStep = FWSTEP_IDLE;
  pMain->m_bBusy = 0;
  pMain->m_nProgress = -1;
  pMain->UpdateUI();
  RefreshUpdatePage();
  pMain->ShowStatus(pMain->GetStatusText(), !bDone);
  if (m_bAutoUpdate) {
    if (bDone) {
      QMetaObject::invokeMethod(pMain, [pMain] { pMain->OnBnClickedAction(); }, Qt::QueuedConnection);
    } else {
      // Nothing to install: a file already at the path is not the offered one.
      m_bAutoUpdate = 0;
    }
  }
}

// ---------------------------------------------------------------------------
// Server check and offer

void CDialogFirmwareUpdate::OnServerCheck() {
  KillTimer(IDT_FW_SERVERCHECK);
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  // The index is read on a thread of its own; the page stays busy meanwhile.
  m_indexFetch.Start(pMain->m_strServerBase + "Firmware", kListDownloadLimits,
                     [this](ListDownloadResult index) { OnFirmwareIndex(index); });
}

void CDialogFirmwareUpdate::OnFirmwareIndex(const ListDownloadResult& index) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  const int nTarget = pMain->m_nDeviceTarget;
  m_bPartnerAddress.reset();
  FirmwareIndexResult result;
  if (index.Done()) {
    FirmwareIndexQuery query;
    if (nTarget == kPartnerModel) {
      // The unit's address is read off the window's thread.
      std::optional<bool> bPartner;
      const UnitIdentity unit = pMain->RecognisedUnit();
      pMain->RunDeviceExchange([&bPartner, &unit] { bPartner = ReadPartnerAddressFlag(unit); });
      m_bPartnerAddress = bPartner;
      if (m_bPartnerAddress) {
        query.modelName = GetModelName(*m_bPartnerAddress ? kPartnerVariantModel : kPartnerModel, kPlainHidFileForm);
      }
    } else {
      query.modelName = GetModelName(nTarget, kPlainHidFileForm);
    }
    query.bFourNumberVersion = nTarget == kFourNumberCamera;
    query.firmwareLanguage = pMain->m_strFirmwareLanguage;
    if (pMain->m_bApplyToFirmwareLanguage) query.applyLanguage = GetStrLanguageName(pMain->m_nLanguage, 0);
    result = ParseFirmwareIndex(index.body, query);
  }
  m_serverIndex = JudgeServerList(index, result.state);
  if (m_serverIndex->Failed()) {
    for (auto& v : m_job.m_nVersion) v = 0;
    m_bPartnerAddress.reset();
    // What came back is said where the downloads say theirs.
    for (int i = 0; i < kUiLanguageCount; ++i) pMain->SetStatusText(ServerListFailureText(*m_serverIndex, i), i);
    pMain->ShowStatus(pMain->GetStatusText(), true);
  } else {
    ApplyFirmwareIndex(result, m_job);
    for (const FirmwareIndexVariant& v : result.variants) {
      m_comboVoicePrompt->addItem(Q(TranslateLanguageName(v.language, pMain->m_nLanguage)));
    }
    if (result.nSelected >= 0) m_comboVoicePrompt->setCurrentIndex(result.nSelected);
  }
  // What the server said shows behind the offer too.
  RefreshUpdatePage();

  if (g_bOfferNewFirmware == 1) {
    m_bAutoUpdate = IsServerVersionNewer() ? 1 : 0;
    if (m_bAutoUpdate) {
      CDialogNewUpdateFound box(pMain, this);
      if (box.DoModal() == IDOK) {
        QMetaObject::invokeMethod(this, [this] { OnBnClickedDownload(); }, Qt::QueuedConnection);
      } else {
        m_bAutoUpdate = 0;
      }
    }
  } else {
    g_bOfferNewFirmware = 1;
  }
  m_job.m_nStep = FWSTEP_IDLE;
  pMain->m_bBusy = 0;
  pMain->UpdateUI();
  RefreshUpdatePage();
}

bool CDialogFirmwareUpdate::IsServerVersionNewer() {
  const CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return false;
  // A device that did not report its version is offered nothing: what it
  // runs is not known to be older. (One found in firmware-management mode
  // was not asked, and is offered its firmware.)
  const CDeviceProfile& profile = pMain->m_deviceProfile;
  std::optional<FirmwareVersion> device;
  if (profile.m_bVersionUnread == 0) device = ProfileVersion(profile);
  return ShouldOfferUpdate(pMain->m_nDeviceTarget, device, JobVersion(m_job), m_bPartnerAddress);
}

// ---------------------------------------------------------------------------
// Update start and dispatch

void CDialogFirmwareUpdate::PrepareUpdate() {
  CUpdaterDlg* pMain = GetMainDialog();
  StopDeviceWait();
  m_bRestartSeen = 0;
  m_pActiveJob = nullptr;
  m_pSavedProfile = nullptr;
  m_job.m_nStep = FWSTEP_REQUESTED;
  m_job.TakeStatus();
  pMain->m_bBusy = 1;
  pMain->UpdateUI();
  RefreshUpdatePage();
  const int nSelected = m_comboVoicePrompt->currentIndex();
  if (m_comboVoicePrompt->count() > 0 && nSelected >= 0) pMain->m_strFirmwareLanguage = m_job.GetLanguage(nSelected);
  const std::string path = m_editFirmwarePath->text().toStdString();
  m_job.SetPackagePath(path);
  m_expectedVersion.reset();
  if (!path.empty() && path == m_strDownloadedPath && HasVersion(m_downloadedVersion)) {
    m_expectedVersion = m_downloadedVersion;
  }
}

void CDialogFirmwareUpdate::StartUpdate() {
  if (GetMainDialog() == nullptr) return;
  PrepareUpdate();
  DispatchUpdate();
  SetTimer(IDT_FW_MONITOR, 1000);
}

void CDialogFirmwareUpdate::StartUpdateConfirmed() {
  if (GetMainDialog() == nullptr) return;
  PrepareUpdate();
  DispatchConfirmedUpdate();
  SetTimer(IDT_FW_MONITOR, 1000);
}

void CDialogFirmwareUpdate::DispatchRestore(CFirmwareJob& job, CDeviceProfile* pArchived) {
  StopDeviceWait();
  m_bRestartSeen = 0;
  m_pActiveJob = &job;
  m_pSavedProfile = pArchived;
  m_expectedVersion.reset();
  if (HasVersion(JobVersion(job))) m_expectedVersion = JobVersion(job);
  DispatchUpdate();
  SetTimer(IDT_FW_MONITOR, 1000);
}

CFirmwareJob& CDialogFirmwareUpdate::BeginDispatch() {
  CUpdaterDlg* pMain = GetMainDialog();
  CFirmwareJob& job = ActiveJob();
  const int nPage = pMain->m_nPage;
  const int nUsbStatus = pMain->m_nUsbStatus;
  job.m_nError = 0;
  job.SetStatusAll([&](int i) {
    return JoinAfterSentence(GetStrOperationRunning(nPage, nUsbStatus, i),
                             nPage == 3 ? GetStrCheckingFirmware(i) : GetStrCheckingBackup(i), i);
  });
  job.m_nProgress = 0;
  job.m_bFinished = 0;
  job.m_bSucceeded = 0;
  job.m_bToolDownloading = 0;
  job.m_nToolProgress = -1;
  job.m_nTransferShare = -1;
  job.m_bShareThroughRestart = 0;
  job.m_bHoldPrompt = 0;
  job.ClosePopup();
  job.m_nError = 1;
  m_bWorkerStarted = false;
  m_bGivenUpToClose = false;
  m_bFailedOnItsOwn = false;
  m_monitor.Reset();
  m_enginePlaces.clear();
  m_unitTrail = pMain->BeginUnitAct();
  m_unitKeysAtStart.clear();
  m_strUnitBackAddress.clear();
  m_bUnitGoneInWait = false;
  pMain->m_nProgressSteps = -1;
  // The bar shows from the start of the job, through the dispatcher's own
  // waits, and follows the transfer between the monitor's ticks.
  SetTimer(IDT_FW_PROGRESS, kJobProgressMs);
  OnProgressRefresh();
  return job;
}

void CDialogFirmwareUpdate::FailDispatch(CFirmwareJob& job, const std::function<std::string(int nLanguage)>& reason,
                                         const std::string& code, int nError) {
  const CUpdaterDlg* pMain = GetMainDialog();
  const int nPage = pMain->m_nPage;
  const int nUsbStatus = pMain->m_nUsbStatus;
  job.m_nError = nError;
  job.SetStatusAll([&](int i) { return UpdateFailureText(nPage, nUsbStatus, reason, code, i); });
  job.m_bFinished = 1;
  m_bAutoUpdate = 0;
}

void CDialogFirmwareUpdate::FailUnanswered(CFirmwareJob& job, const std::string& code) {
  const CUpdaterDlg* pMain = GetMainDialog();
  const int nPage = pMain->m_nPage;
  const int nUsbStatus = pMain->m_nUsbStatus;
  job.m_nError = 1;
  job.SetDeviceFailureStatusAll(
      [&](int i) { return UpdateFailureText(nPage, nUsbStatus, GetStrDeviceNotAnswering, code, i); }, code);
  job.m_bFinished = 1;
  m_bAutoUpdate = 0;
}

bool CDialogFirmwareUpdate::CheckPlainPackageFile(CFirmwareJob& job) {
  // Looked at off the window's thread: the file may lie in the data folder,
  // on a share that slows down or stops answering (and the way to any file
  // is told from the data folder's). One not looked at within the bound
  // cannot be opened.
  const std::optional<bool> refused =
      GetMainDialog()->RunFileWork([path = job.GetPackagePath()] { return IsRefusedAsNoFile(path); });
  // A close came meanwhile (which ends the wait): nothing has been sent.
  if (IsClosing()) {
    FailGivenUp(job);
    return false;
  }
  if (!refused) {
    FailDispatch(job, GetStrCannotOpenFile);
    return false;
  }
  if (*refused) {
    FailDispatch(job, GetStrNotFirmwareFile);
    return false;
  }
  return true;
}

void CDialogFirmwareUpdate::DispatchUpdate() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  CFirmwareJob& job = BeginDispatch();
  if (!CheckPlainPackageFile(job)) return;
  const int nTarget = pMain->m_nDeviceTarget;
  const UpdatePath path = GetUpdatePath(nTarget);
  if (!IsUnitOnBus(UnitOfUpdate())) return RefuseGoneDevice(job, false);
  if (!IsWorkerPath(path)) return DispatchToEngine(job, false);
  const UpdateWorkerFn worker = GetUpdateWorker(path);
  if (worker == nullptr) return FailDispatch(job, GetStrUpdateNotSupported);

  // Nothing is sent before the unit is found as itself among the units of
  // its model on the bus.
  const UnitFound linked = LinkUnit();
  // A unit that does not answer is asked nothing more.
  if (m_unitTrail->UnitSilent()) return FailUnanswered(job, {});
  switch (linked) {
    case UnitFound::kFound: break;
    case UnitFound::kAway: return RefuseGoneDevice(job, false);
    // Connected, elsewhere, telling nothing of who it is: not said gone.
    case UnitFound::kElsewhere: return FailDispatch(job, GetStrUnitElsewhere, {}, 2);
    case UnitFound::kOtherUnit: return FailDispatch(job, GetStrNotRecognizedDevice, {}, 2);
    case UnitFound::kUntold:
      return FailDispatch(job, m_unitTrail->UnitUntoldBesideOther() ? GetStrUnitUntoldBesideOther : GetStrUnitNotTold);
  }
  if (path == UpdatePath::kHidChecked) {
    const UnitCheck check = CheckHidIdentity();
    // A close came while the device reopened its interface.
    if (IsClosing()) return FailGivenUp(job);
    if (check == UnitCheck::kSilent) return FailUnanswered(job, {});
    if (check == UnitCheck::kUntold) {
      return FailDispatch(job, m_unitTrail->UnitUntoldBesideOther() ? GetStrUnitUntoldBesideOther : GetStrUnitNotTold);
    }
    if (check == UnitCheck::kOtherUnit) return FailDispatch(job, GetStrNotRecognizedDevice, {}, 2);
    if (check != UnitCheck::kSame) return FailDispatch(job, GetStrNotRecognizedDevice);
  }
  StartWorker(job, worker);
}

UnitFound CDialogFirmwareUpdate::LinkUnit() {
  CUpdaterDlg* pMain = GetMainDialog();
  const UnitIdentity unit = pMain->RecognisedUnit();
  // Found off the window's thread, its interfaces opened afresh for each
  // update, as the device may have left the bus and come back since; the
  // revision the header shows, where none of the unit is kept, is read
  // there too (never of a unit that left its question unanswered).
  HidHandle first;
  HidHandle second;
  const bool bRevision = pMain->ShowsHardwareRevision() && !pMain->HasHardwareRevision();
  std::optional<int> revision;
  UnitFound found = UnitFound::kAway;
  UnitSearch search;
  search.trail = m_unitTrail;
  pMain->RunDeviceExchange([&] {
    found = FindUnitInterfaces(unit, first, second, search);
    if (search.trail->UnitSilent()) return;
    if (found == UnitFound::kFound && bRevision && first) revision = QueryHardwareRevision(first);
  });
  // The act goes on with the interfaces as its find opened them, so that
  // what the unit leaves unanswered on them is the act's to know (its
  // trail), however they were opened before.
  pMain->m_hHidDevice = std::move(first);
  pMain->m_hHidDevice2 = std::move(second);
  if (revision) pMain->KeepHardwareRevision(*revision);
  return found;
}

void CDialogFirmwareUpdate::DispatchConfirmedUpdate() {
  if (GetMainDialog() == nullptr) return;
  CFirmwareJob& job = BeginDispatch();
  if (!CheckPlainPackageFile(job)) return;
  if (!IsUnitOnBus(UnitOfUpdate())) return RefuseGoneDevice(job, true);
  // Every model of this road takes the DFU engine.
  DispatchToEngine(job, true);
}

void CDialogFirmwareUpdate::RefuseGoneDevice(CFirmwareJob& job, bool bConfirmed) {
  // As the engine route's presence check refuses a device that is not
  // there, with its code.
  std::string code;
  if (!bConfirmed && !IsWorkerPath(GetUpdatePath(GetMainDialog()->m_nDeviceTarget))) {
    code = GetMainDialog()->m_nDeviceTarget == kTwoDeviceModel ? "[9][1]" : "[9][2]";
  }
  FailDispatch(job, GetStrDeviceDisconnected, code, 2);
}

bool CDialogFirmwareUpdate::SendHidSwitch() {
  CUpdaterDlg* pMain = GetMainDialog();
  CHidRequest request;
  request.SetCommand(HIDCMD_PART_DATA_LAST);
  CHidReply reply;
  const HidHandle device = pMain->m_hHidDevice;
  bool bTaken = false;
  pMain->RunDeviceExchange([&] {
    // A device that leaves without answering may well have taken it.
    const HidResult result = ExchangeHidReport(device, request, reply);
    bTaken = result.Ok() || !result.Answered();
  });
  return bTaken;
}

CDialogFirmwareUpdate::UnitCheck CDialogFirmwareUpdate::CheckHidIdentity() {
  SendHidSwitch();  // the device reopens its interface
  GetMainDialog()->ResetHidHandles();
  Pause(kIdentitySwitchPauseMs);
  return IsClosing() ? UnitCheck::kNotSame : CheckRecognisedHidVersion();
}

CDialogFirmwareUpdate::UnitCheck CDialogFirmwareUpdate::CheckRecognisedHidVersion() {
  CUpdaterDlg* pMain = GetMainDialog();
  // Found and asked off the window's thread; the window takes the
  // interfaces once the device has answered.
  const UnitIdentity unit = pMain->RecognisedUnit();
  HidHandle first;
  HidHandle second;
  UnitFound found = UnitFound::kAway;
  std::optional<FirmwareVersion> version;
  UnitSearch search;
  search.trail = m_unitTrail;
  // The switch that reopened its interface may have gone unanswered as the
  // unit restarted: it is asked again, as after any restart.
  search.bAskSilentAgain = true;
  pMain->RunDeviceExchange([&] {
    found = FindUnitInterfaces(unit, first, second, search);
    if (found == UnitFound::kFound && !search.trail->UnitSilent()) version = QueryHidFirmwareVersion(first);
  });
  pMain->m_hHidDevice = std::move(first);
  pMain->m_hHidDevice2 = std::move(second);
  if (m_unitTrail->UnitSilent()) return UnitCheck::kSilent;
  if (found == UnitFound::kUntold) return UnitCheck::kUntold;
  if (found == UnitFound::kOtherUnit) return UnitCheck::kOtherUnit;
  if (found != UnitFound::kFound) return UnitCheck::kNotSame;
  const FirmwareVersion v = version.value_or(FirmwareVersion{1, 0, 0, 0});
  const CDeviceProfile& p = pMain->m_deviceProfile;
  const bool bSame = CompareVersion4(p.m_nVersionMajor, p.m_nVersionMinor, p.m_nSecondaryVersionType,
                                     p.m_nSecondaryVersion, v[0], v[1], v[2], v[3], false) == 0;
  return bSame ? UnitCheck::kSame : UnitCheck::kNotSame;
}

void CDialogFirmwareUpdate::StartWorker(CFirmwareJob& job, UpdateWorkerFn worker) {
  CUpdaterDlg* pMain = GetMainDialog();
  // A close came while the dispatcher waited (the identity check).
  if (IsClosing()) return FailGivenUp(job);
  UpdateRequest request;
  request.nPage = pMain->m_nPage;
  request.nUsbStatus = pMain->m_nUsbStatus;
  request.nDeviceTarget = pMain->m_nDeviceTarget;
  request.unit = pMain->RecognisedUnit();
  request.trail = m_unitTrail;
  request.packagePath = job.GetPackagePath();
  request.hHidDevice = pMain->m_hHidDevice;
  request.hHidDevice2 = pMain->m_hHidDevice2;
  request.profile = pMain->m_deviceProfile;
  request.firmwareLanguage = pMain->m_strFirmwareLanguage;
  request.flashLoader = m_flashLoader;
  // In the data folder as the start found it: the worker's write walks its
  // way.
  request.archivePath = SettingsArchivePath(pMain->DataFolder(), GetModelName(request.nDeviceTarget, kPlainHidFileForm));
  request.fileWaits = m_fileWaits;
  std::atomic<int>* pWaitingForOk = &pMain->m_bWaitingForOk;
  CFirmwareJob* pJob = &job;
  m_worker.SetClock(m_pClock);
  const bool bStarted = m_worker.Start([this, request, pJob, pWaitingForOk, worker](CUpdateWorkerThread& thread) {
    CUpdateWorker w(request, *pJob, *this, *pWaitingForOk, *this, thread);
    worker(w);
  });
  m_bWorkerStarted = bStarted;
  if (!bStarted) FailDispatch(job, GetStrCannotUpdate);
}

void CDialogFirmwareUpdate::RequestDeviceWait() {
  // The worker's last words (its job's state) go with the request.
  QMetaObject::invokeMethod(this, platform::HandOver([this] { ArmDeviceWait(); }), Qt::QueuedConnection);
}

void CDialogFirmwareUpdate::ArmDeviceWait() {
  if (m_nWaitTimerId != 0) return;
  StartDeviceWait();
}

UpdatedUnit CDialogFirmwareUpdate::UnitOfUpdate() const {
  const CUpdaterDlg* pMain = GetMainDialog();
  const CDeviceProfile& profile = pMain->m_deviceProfile;
  UpdatedUnit unit;
  unit.nTarget = pMain->m_nDeviceTarget;
  unit.nUsbStatus = pMain->m_nUsbStatus;
  unit.places = m_enginePlaces;
  unit.nBackId = m_nRewrittenProductId;
  unit.keysAtStart = m_unitKeysAtStart;
  unit.identity = pMain->RecognisedUnit();
  unit.trail = m_unitTrail;
  if (profile.m_bVersionUnread == 0 && HasVersion(ProfileVersion(profile))) unit.before = ProfileVersion(profile);
  unit.sent = m_expectedVersion;
  return unit;
}

std::vector<std::string> CDialogFirmwareUpdate::UnitsOfTheJob() const {
  std::vector<std::string> units;
  for (const UnitVersionKeys& unit : m_unitKeysAtStart) units.push_back(unit.address);
  const std::string& identified = GetMainDialog()->m_deviceProfile.m_strBdAddress;
  if (!identified.empty()) units.push_back(identified);
  if (!m_strUnitBackAddress.empty()) units.push_back(m_strUnitBackAddress);
  return units;
}

void CDialogFirmwareUpdate::FirmwareMoves() {
  // The records go off the window's thread (the data folder may lie on a
  // share that slows down or stops answering); ones not removed within the
  // wait are said at the job's end (the records' own wait tells of
  // itself), not where a close cut the wait short: the share may well have
  // answered.
  bool bCut = false;
  const std::optional<bool> removed =
      GetMainDialog()->RunFileWork(m_storeKeys.FirmwareMovesLeavingRecords(UnitsOfTheJob()), &bCut);
  if (!removed && !bCut) m_storeKeys.NoteRecordsUnreached();
}

void CDialogFirmwareUpdate::ExchangeWithDevices(const std::function<void()>& exchange) {
  if (m_bWindowGoes) return exchange();
  GetMainDialog()->RunDeviceExchange(exchange);
}

void CDialogFirmwareUpdate::StartDeviceWait() {
  CFirmwareJob& job = ActiveJob();
  // The bar goes on from where the job stands, the share of a transfer
  // counted up to the handover included.
  OnProgressRefresh();
  const int nFrom = std::max(job.m_nProgress.load() * kBarStepsPerPercent, m_monitor.ShareSteps(job, MonitorState()));
  m_deviceWait.StartReturn(UnitOfUpdate(), nFrom);
  SetTimer(IDT_FW_WAITDEVICE, kDeviceWaitMs);
  m_nWaitTimerId = IDT_FW_WAITDEVICE;
}

void CDialogFirmwareUpdate::StopDeviceWait() {
  KillTimer(IDT_FW_WAITDEVICE);
  m_nWaitTimerId = 0;
  // A look still out is left to end on its own; what it finds is judged by
  // no wait, not even by one started after it.
  m_deviceWait.Stop();
}

void CDialogFirmwareUpdate::ShowWaitBar(CFirmwareJob& job, int nSteps) {
  CUpdaterDlg* pMain = GetMainDialog();
  const int nPercent = nSteps / kBarStepsPerPercent;
  // The monitor and the refresh leave the bar to the wait; a percent the
  // job had reached already stays.
  if (nPercent > job.m_nProgress) job.m_nProgress = nPercent;
  const MonitorContext context = MonitorState();
  pMain->m_nProgress = MainProgress(job.m_nProgress, context);
  pMain->m_nProgressSteps = MainProgressSteps(nSteps, context);
  pMain->UpdateUI();
}

void CDialogFirmwareUpdate::ArchiveWritten(std::int64_t time) {
  QMetaObject::invokeMethod(
      this, platform::HandOver([this, time] {
        if (CUpdaterDlg* pMain = GetMainDialog()) pMain->m_deviceProfile.m_timeArchived = time;
      }),
      Qt::QueuedConnection);
}

void CDialogFirmwareUpdate::KeepToolLog(std::string log) {
  QMetaObject::invokeMethod(
      this, platform::HandOver([this, log = std::move(log)]() mutable { m_strToolLog = std::move(log); }),
      Qt::QueuedConnection);
}

void CDialogFirmwareUpdate::CloseHidHandles(std::function<void()> done) {
  QMetaObject::invokeMethod(
      this, platform::HandOver([this, done = std::move(done)] {
        if (CUpdaterDlg* pMain = GetMainDialog()) pMain->CloseHidHandles();
        done();
      }),
      Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Monitor

MonitorContext CDialogFirmwareUpdate::MonitorState() const {
  const CUpdaterDlg* pMain = GetMainDialog();
  MonitorContext context;
  context.nTarget = pMain->m_nDeviceTarget;
  context.nPage = pMain->m_nPage;
  context.nUsbStatus = pMain->m_nUsbStatus;
  context.nActiveEngine = m_dfu.m_nActiveEngine;
  context.bEstimateProgress = m_bEstimateProgress != 0;
  context.bDeviceWaitRuns = m_deviceWait.GetKind() == CDeviceWait::Kind::kReturn;
  return context;
}

void CDialogFirmwareUpdate::OnProgressRefresh() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  CFirmwareJob& job = ActiveJob();
  const MonitorContext context = MonitorState();
  const int nProgress = m_monitor.Refresh(job, context);
  if (nProgress < 0) return;
  // The share a transfer has counted moves the bar between two percents
  // too: through a worker's waits for its device.
  const int nShareSteps = m_monitor.ShareSteps(job, context);
  const int nSteps = nShareSteps < 0 ? -1 : MainProgressSteps(nShareSteps, context);
  if (nProgress == pMain->m_nProgress && (nSteps < 0 || nSteps == pMain->m_nProgressSteps)) return;
  pMain->m_nProgress = nProgress;
  if (nSteps >= 0) pMain->m_nProgressSteps = nSteps;
  pMain->UpdateUI();
}

void CDialogFirmwareUpdate::OnMonitorTick() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  CFirmwareJob& job = ActiveJob();
  const MonitorTick tick = m_monitor.Tick(job, MonitorState());
  bool bSucceeded = false;
  if (tick.bJobEnded) {
    bSucceeded = job.m_bSucceeded != 0;
    EndJob(job);
  } else {
    if (tick.bToolTimedOut) OnUpdateTimeout();
    if (tick.bStopMonitor) KillTimer(IDT_FW_MONITOR);
    if (tick.popup != MonitorPopup::kNone) ShowPopup(job, tick.popup);
    if (tick.nMainProgress >= 0) pMain->m_nProgress = tick.nMainProgress;
  }
  HandOverStatus(job, bSucceeded);
}

void CDialogFirmwareUpdate::HandOverStatus(CFirmwareJob& job, bool bAfterSuccess) {
  CUpdaterDlg* pMain = GetMainDialog();
  const StatusTexts texts = job.TakeStatus();
  bool bTexts = false;
  for (int i = 0; i < kUiLanguageCount; ++i) {
    if (texts[std::size_t(i)].empty()) continue;
    pMain->SetStatusText(texts[std::size_t(i)], i);
    bTexts = true;
  }
  // The identification after a success wrote the line: a warning among its
  // notes stays a warning.
  if (!bTexts && bAfterSuccess) {
    pMain->UpdateUI();
    return;
  }
  // One rule on every route: the texts of a running job, its waits
  // included, in the normal colour; a warning the user is to answer, and
  // the texts of a job that failed, as an error.
  const bool bError = job.IsStatusWarning() || (job.m_bFinished != 0 && job.m_nError != 0);
  pMain->ShowStatus(pMain->GetStatusText(), bError);
  pMain->UpdateUI();
}

void CDialogFirmwareUpdate::ShowPopup(CFirmwareJob& job, MonitorPopup popup) {
  CUpdaterDlg* pMain = GetMainDialog();
  const int nLanguage = pMain->m_nLanguage;
  const int nTarget = pMain->m_nDeviceTarget;
  auto* pBox = new CDialogMessageBox(pMain);
  if (popup == MonitorPopup::kBackupFailed) {
    pBox->Setup(GetStrBackupFailed(nLanguage), 1, std::nullopt, GetStrOk(nLanguage), {500, 180});
  } else {
    const std::string text = popup == MonitorPopup::kHoldTwoButtons ? GetStrHoldTwoButtons(nTarget, nLanguage)
                                                                    : GetStrHoldButton(nTarget, nLanguage);
    pBox->Setup(text, 1, std::nullopt, std::nullopt, {400, 110});
  }
  pBox->Create();
  // Centred on the window, unless it would cover the progress bar, which the
  // user watches while doing what the box asks: then it ends above the bar.
  const QRect frame = pMain->frameGeometry();
  QPoint at(frame.left() + (frame.width() - pBox->width()) / 2, frame.top() + (frame.height() - pBox->height()) / 2);
  const int nBarTop = pMain->m_progress->mapToGlobal(QPoint(0, 0)).y() - kPopupAboveBarPx;
  if (at.y() + pBox->height() > nBarTop) at.setY(std::max(frame.top(), nBarTop - pBox->height()));
  pBox->move(at);
  job.SetPopup(std::make_unique<CPopupBox>(pBox));
}

void CDialogFirmwareUpdate::EndJob(CFirmwareJob& job) {
  CUpdaterDlg* pMain = GetMainDialog();
  // A job that failed with its device off the bus: a failure to reach the
  // device says that it was disconnected and what to do, its code kept, and
  // the window forgets the device (below, once the job is over). The wait
  // for the device that ended the job may have told it by the addresses
  // of the devices in the unit's place, which are not asked here.
  const bool bDeviceGone = job.m_nError == 1 && !job.m_bSucceeded &&
                           (m_bUnitGoneInWait || m_dfu.IsUnitAway() || !IsUnitOnBus(UnitOfUpdate()));
  if (bDeviceGone) {
    if (const std::optional<std::string> code = job.DeviceFailureCode()) {
      const int nPage = pMain->m_nPage;
      const int nUsbStatus = pMain->m_nUsbStatus;
      job.SetStatusAll([&](int i) { return UpdateFailureText(nPage, nUsbStatus, GetStrDeviceDisconnected, *code, i); });
    }
  }
  // One whose unit, there, left the act's last question unanswered: the
  // link made anew asks it nothing more.
  const bool bUnitSilent = job.m_nError == 1 && !job.m_bSucceeded && !bDeviceGone && m_unitTrail &&
                           m_unitTrail->UnitSilent();
  // A failure shows before anything else of its end (the keys put back,
  // the link made anew, a box). (A job refused for another device says it
  // under its box, below.)
  if (!job.m_bSucceeded && job.m_nError != 2) HandOverStatus(job);
  m_bAutoUpdate = 0;
  KillTimer(IDT_FW_MONITOR);
  KillTimer(IDT_FW_PROGRESS);
  const bool bFirmwareMoved = m_dfu.HasStartedDownload();
  m_dfu.DestroyEngines();
  // What the engine route wrote to the device before its firmware was to
  // move stays only once it has moved.
  bool bKeysBack = true;
  if (job.m_bSucceeded || bFirmwareMoved) {
    FirmwareMoves();
  } else if (m_storeKeys.HasWritten()) {
    // Written to the devices off the window's thread, the window still busy.
    pMain->RunDeviceExchange([this, &bKeysBack] { bKeysBack = m_storeKeys.PutBack(); });
  }
  // Every ending that leaves the device recognised passes here: a success
  // identifies it again, a failure links the window to it anew (also when
  // the user's close waits: a failure drops it, and the window stays).
  if (!job.m_bSucceeded && !bDeviceGone && job.m_nError != 2 && !pMain->IsSessionEnding()) {
    // The failure is said meanwhile: a unit that does not answer is asked
    // until its question's time-out.
    HandOverStatus(job);
    RelinkUnit(bFirmwareMoved || (m_bWorkerStarted && m_worker.FirmwareMoved()), bUnitSilent);
  }
  // A job that did not succeed tells how it ended once all of its end is
  // done, before the window is free again and before a box: a close that
  // waits for it learns it from this, whatever ran first. A job that
  // succeeded goes on into the identification after it, whose end tells.
  if (!job.m_bSucceeded) TellJobEnd(job, bKeysBack);
  job.m_nStep = FWSTEP_IDLE;
  pMain->m_bBusy = 0;
  // A job that failed takes its bar with it: the status line says what
  // happened, and the page is ready for another try as before the job.
  if (!job.m_bSucceeded) pMain->m_nProgress = -1;
  if (bDeviceGone) pMain->ForgetGoneDevice();
  pMain->UpdateUI();
  const int nPage = pMain->m_nPage;
  if (nPage == 3) {
    RefreshUpdatePage();
  } else {
    pMain->m_dlgFirmwareRestore.RefreshRestorePage();
  }
  job.m_nTicks1 = 0;
  job.m_nTicks2 = 0;
  job.m_nTicks3 = 0;
  CDeviceProfile* pSaved = nPage == 3 ? nullptr : m_pSavedProfile;
  m_pActiveJob = nullptr;
  m_pSavedProfile = nullptr;

  if (job.m_bSucceeded) {
    const int nUsbStatus = pMain->m_nUsbStatus;
    job.SetStatusAll([&](int i) { return GetStrOperationSucceeded(nPage, nUsbStatus, i); });
    pMain->m_nProgress = 100;
    // The status line says so while the final box is up (the job's texts
    // are handed over after the identification as ever).
    for (int i = 0; i < kUiLanguageCount; ++i) pMain->SetStatusText(job.GetStatus(i), i);
    pMain->ShowStatus(pMain->GetStatusText(), false);
    pMain->UpdateUI();
    // The operation goes on past its box into the identification after it,
    // which writes back what the operation writes back (the archived
    // settings of a restore) and tells how all of it ended: the window is
    // held busy while the box is up, so that no close goes ahead between
    // the box and the identification.
    pMain->m_bBusy = 1;
    ShowFinalBox(job);
    pMain->m_bBusy = 0;
    // An identification that tells the operation failed (its settings not
    // all written back, the unit not found again) leaves its line: nothing
    // of the job's says it succeeded over it.
    bool bToldFailed = false;
    const QMetaObject::Connection told = connect(pMain, &CUpdaterDlg::OperationEnded, this,
                                                 [&bToldFailed](const OperationOutcome& o) { bToldFailed = o.IsFailed(); });
    pMain->GoToRecognitionPage(false, pSaved, nPage);
    disconnect(told);
    if (bToldFailed) job.TakeStatus();
  } else if (job.m_nError == 2) {
    CDialogMessageBox box(pMain);
    box.Setup(GetStrDeviceNotSame(pMain->m_nLanguage), 1, std::nullopt, GetStrOk(pMain->m_nLanguage), {400, 165});
    box.DoModal();
    pMain->GoToWelcomePage();
  }
}

void CDialogFirmwareUpdate::TellJobEnd(CFirmwareJob& job, bool bKeysBack) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (job.m_nError == 2) {
    // The wait is over: the status line says why under the box, not that
    // it still waits (the texts are handed over again after the box).
    for (int i = 0; i < kUiLanguageCount; ++i) pMain->SetStatusText(job.GetStatus(i), i);
    pMain->ShowStatus(pMain->GetStatusText(), true);
  }
  // One given up for a close that left keys on the device is no clean
  // stop: it changed the device, and failed; the status line says what
  // stays on the device, which the user, closing, would otherwise not learn.
  // (A job that failed on its own says its own failure.)
  const bool bGivenUp = m_bGivenUpToClose && bKeysBack;
  if (m_bGivenUpToClose && !bKeysBack) {
    for (int i = 0; i < kUiLanguageCount; ++i) {
      pMain->SetStatusText(CloseLineAboveNotes(pMain->m_strStatus[i], i) + "\n" + GetStrKeysNotPutBack(i), i);
    }
    pMain->ShowStatus(pMain->GetStatusText(), true);
  }
  // A record of keys the data folder did not answer for is said below
  // (a job that succeeded has its identification say it).
  if (m_storeKeys.TakeRecordsUnreached()) {
    for (int i = 0; i < kUiLanguageCount; ++i) {
      pMain->SetStatusText(CloseLineAboveNotes(pMain->m_strStatus[i], i) + "\n" + GetStrRecordsNotReached(i), i);
    }
    pMain->ShowStatus(pMain->GetStatusText(), true);
  }
  std::array<std::string, kUiLanguageCount> status;
  for (int i = 0; i < kUiLanguageCount; ++i) status[std::size_t(i)] = pMain->m_strStatus[i];
  // (What a close cut is not what ended it.)
  if (m_bFailedOnItsOwn) m_fileWaits.TakeCutShort();
  pMain->EndOperation(bGivenUp ? OperationOutcome::GivenUp() : OperationOutcome::Failed(std::move(status)));
}

void CDialogFirmwareUpdate::RelinkUnit(bool bFirmwareMoved, bool bUnitSilent) {
  CUpdaterDlg* pMain = GetMainDialog();
  const int nTarget = pMain->m_nDeviceTarget;
  const UnitIdentity unit = pMain->RecognisedUnit();
  const bool bRevision = pMain->ShowsHardwareRevision();
  HidHandle first;
  HidHandle second;
  UnitLink link;
  std::optional<FirmwareVersion> version2;
  std::optional<int> revision;
  // Opened and asked off the window's thread; the window takes the
  // interfaces once the unit has answered.
  pMain->RunDeviceExchange([&] {
    // A unit the act found silent is asked nothing more: its interfaces are
    // found (where nothing else tells them, by their place) and opened, and
    // neither its version, nor its second interface's, nor its revision is
    // asked.
    if (bUnitSilent) {
      link.found = OpenUnitInterfaces(unit, first, second, m_unitTrail, false);
      m_unitTrail->SetUnitSilent(true);
      return;
    }
    link = OpenUnitLink(unit, first, second, m_unitTrail, false);
    if (m_unitTrail->UnitSilent()) return;
    if (second) version2 = QueryHidFirmwareVersion(second, nTarget);
    if (bRevision && first) revision = QueryHardwareRevision(first);
  });
  pMain->m_hHidDevice = std::move(first);
  pMain->m_hHidDevice2 = std::move(second);
  // The header shows what is kept of the unit: the revision read now, or,
  // of a unit that did not answer, the one read before.
  if (revision && pMain->m_hHidDevice) pMain->KeepHardwareRevision(*revision);
  // Once its firmware has moved, the firmware the unit runs now, not the one
  // identified before the job, is what identifies it from here on (the
  // checks before a settings write and an update compare with it), as an
  // identification over HID keeps it: the first interface's, and the
  // second's of a unit of two. Before, the unit runs what it was identified
  // with, and a device that answers otherwise is not shown to be it. What
  // the identification could not read is said until one reads it. Only the
  // unit found as itself tells it: another unit of the model, or one the
  // unit cannot be told from, is not linked and tells nothing.
  if (!bFirmwareMoved || link.found != UnitFound::kFound) return;
  CDeviceProfile& p = pMain->m_deviceProfile;
  if (link.version) {
    const FirmwareVersion& v = *link.version;
    p.m_nVersionMajor = p.m_nVersion01Major = v[0];
    p.m_nVersionMinor = p.m_nVersion01Minor = v[1];
    p.m_nSecondaryVersionType = p.m_nVersion01SecondaryType = v[2];
    p.m_nSecondaryVersion = p.m_nVersion01Secondary = v[3];
  }
  if (version2) {
    const FirmwareVersion& v = *version2;
    p.m_nVersion02Major = v[0];
    p.m_nVersion02Minor = v[1];
    p.m_nVersion02SecondaryType = v[2];
    p.m_nVersion02Secondary = v[3];
  }
}

void CDialogFirmwareUpdate::ShowFinalBox(CFirmwareJob& job) {
  CUpdaterDlg* pMain = GetMainDialog();
  const int nLanguage = pMain->m_nLanguage;
  const int nTarget = pMain->m_nDeviceTarget;
  CDialogMessageBox box(pMain);
  switch (nTarget) {
    case 0x4D10:
    case 0x4D30:
    case 0x4D40:
    case 0x5010:
    case 0x5011:
    case 0x5020:
    case 0x5060:
    case 0x5061:
    case 0x5070:
      box.Setup(GetStrRepairNotice(nLanguage), 1, std::nullopt, GetStrOk(nLanguage), {530, 160});
      break;
    case kTwoDeviceModel:
      box.Setup(FormatText(GetStrPowerCycleNotice(nLanguage), {job.GetStatus(nLanguage)}), 0, std::nullopt,
                GetStrOk(nLanguage), {380, 145});
      break;
    case kFourNumberCamera:
      pMain->m_bDelayNextOk = 1;
      box.Setup(GetStrCameraReplugSteps(nLanguage), 1, std::nullopt, GetStrOk(nLanguage), {550, 180});
      break;
    default:
      return;
  }
  box.DoModal();
}

bool CDialogFirmwareUpdate::IsClosing() const {
  const CUpdaterDlg* pMain = GetMainDialog();
  return pMain != nullptr && pMain->IsClosing();
}

void CDialogFirmwareUpdate::FailGivenUp(CFirmwareJob& job) {
  m_bGivenUpToClose = true;
  FailDispatch(job, GetStrCannotUpdate);
  job.ClosePopup();
  GetMainDialog()->m_bWaitingForOk = 0;
}

bool CDialogFirmwareUpdate::GiveUpToClose() {
  if (!IsClosing()) return false;
  // A pause of the dispatcher or the engine route comes before the firmware
  // moves: it ends now, and its caller gives up.
  if (m_nPauses > 0) {
    emit PauseGivenUp();
    return true;
  }
  // A worker gives up only where it waits before the device is touched; it
  // then leaves on its own, and its job ends at the next try.
  if (m_worker.IsRunning()) return m_worker.EndSession();
  if (!IsTimerSet(IDT_FW_MONITOR)) return false;
  CFirmwareJob& job = ActiveJob();
  if (!job.m_bFinished) {
    const bool bBeforeDownload = m_dfu.m_nActiveEngine != 0 && !m_dfu.HasStartedDownload();
    if (m_worker.GaveUp()) {
      FailGivenUp(job);
    } else if (m_deviceWait.GetKind() == CDeviceWait::Kind::kSwitch || bBeforeDownload) {
      // The engine route before its firmware moves: the device's button,
      // or a switched headset, is waited for no more.
      if (m_deviceWait.GetKind() == CDeviceWait::Kind::kSwitch) StopDeviceWait();
      m_dfu.DestroyEngines();
      FailGivenUp(job);
    } else {
      return false;
    }
  } else if (!m_bGivenUpToClose) {
    // A job that has ended on its own, in a failure or a success, is the
    // monitor's to end at its tick, which tells how it went.
    return false;
  }
  OnMonitorTick();
  return true;
}

void CDialogFirmwareUpdate::OnUpdateTimeout() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  CFirmwareJob& job = ActiveJob();
  const int nPage = pMain->m_nPage;
  const int nUsbStatus = pMain->m_nUsbStatus;
  job.m_nError = 1;
  job.SetStatusAll([&](int i) { return UpdateFailureText(nPage, nUsbStatus, GetStrCannotGetStatus, "[26]", i); });
  job.m_bFinished = 1;
  m_bAutoUpdate = 0;
  // The worker may be waiting on the loader: it stops it and leaves without
  // a word (the job is over).
  m_worker.Cancel();
}

// ---------------------------------------------------------------------------
// Device wait

void CDialogFirmwareUpdate::OnDeviceWait() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr || !m_deviceWait.IsRunning()) return;
  // The look's time has passed, whether or not the devices have answered
  // the one still out; its answer is judged when it comes.
  ShowWaitBar(ActiveJob(), m_deviceWait.Tick());
  if (!m_deviceWait.IsLookOut()) StartDeviceLook();
}

void CDialogFirmwareUpdate::StartDeviceLook() {
  // The thread of the last look has handed over what it found: it has ended
  // or is about to.
  if (m_lookThread.joinable()) m_lookThread.join();
  m_lookThread = std::thread([this, probe = m_deviceWait.MakeProbe(m_dfu.m_nActiveEngine)] {
    // The interfaces a look opens are its own, closed with it: the window's
    // link to the unit is made once the job has ended (RelinkUnit).
    HidHandle first;
    HidHandle second;
    const CDeviceWait::Finding found = probe(first, second);
    // Queued to this page's thread; dropped by Qt when the page is gone
    // (its destructor has joined this thread by then).
    QMetaObject::invokeMethod(
        this,
        platform::HandOver([this, found] { OnDeviceLookDone(found); }),
        Qt::QueuedConnection);
  });
}

void CDialogFirmwareUpdate::OnDeviceLookDone(const CDeviceWait::Finding& found) {
  CUpdaterDlg* pMain = GetMainDialog();
  CFirmwareJob& job = ActiveJob();
  const CDeviceWait::Kind kind = m_deviceWait.GetKind();
  // A look of a wait stopped since, or given up with the page's threads,
  // ends nothing (and is no longer out).
  const CDeviceWait::Look look = m_deviceWait.Judge(found, job, pMain != nullptr ? int(pMain->m_nPage) : 0);
  if (pMain == nullptr) return;
  if (look.nBar >= 0) ShowWaitBar(job, look.nBar);
  if (!look.bEnded) {
    if (look.bStatus) HandOverStatus(job);
    return;
  }
  StopDeviceWait();
  m_bUnitGoneInWait = look.bUnitGone;
  if (kind == CDeviceWait::Kind::kSwitch) {
    // The switched headset has shown up: the dispatch goes on. Otherwise the
    // wait has written why the update ends.
    if (look.back == DeviceBack::kBack) return ContinueToEngine(job, false, m_bArchiveAfterSwitch);
    job.m_bFinished = 1;
    m_bAutoUpdate = 0;
    return;
  }
  m_bRestartSeen = 0;
  job.ClosePopup();
  if (look.back == DeviceBack::kBack && !look.address.empty()) m_strUnitBackAddress = look.address;
  if (look.back == DeviceBack::kBack) {
    switch (ContinueAfterDeviceBack(job)) {
      case AfterBack::kGoesOn:
        pMain->m_nProgress = MainProgress(job.m_nProgress, MonitorState());
        pMain->UpdateUI();
        return;
      case AfterBack::kFailed:
        break;
      case AfterBack::kDone:
        job.m_nError = 0;
        job.m_nProgress = 100;
        job.m_bSucceeded = 1;
        break;
    }
  }
  job.m_bFinished = 1;
  if (job.m_bSucceeded) pMain->m_nProgress = 100;
  pMain->UpdateUI();
}
