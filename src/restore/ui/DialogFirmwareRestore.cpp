#include "restore/ui/DialogFirmwareRestore.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>

#include "app/UpdaterDlg.h"
#include "device/SubPages.h"
#include "firmware/FirmwareIndex.h"
#include "firmware/FirmwareTexts.h"
#include "grid/ui/ConfigListView.h"
#include "restore/BackedUpSettings.h"
#include "restore/BackupDownload.h"
#include "restore/BackupInformation.h"
#include "restore/BackupList.h"
#include "restore/RestoreDisplay.h"
#include "text/Format.h"
#include "text/LanguageNames.h"
#include "text/TextTables.h"
#include "text/Texts.h"
#include "transport/ModelNames.h"

namespace {

constexpr int kCompactNameForm = 1;
constexpr int kLoadDelayMs = 500;
constexpr int kReloadDelayMs = 10;
constexpr int kDownloadProgressMs = 200;
// Widths of the list's label, colon and value columns, in pixels.
constexpr int kListColumnWidths[3] = {322, 11, 177};
const QColor kTitleColour(56, 117, 215);
// Pixels between the list and the progress bar below it.
constexpr int kListGapToBar = 4;

// Where the list of backed-up settings stands with no bar below it.
QRect ListRect() { return CUpdaterDlg::DialogRect(0, 31, 306, 90); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string CompactName(int nModel) { return GetModelName(nModel, kCompactNameForm); }

}  // namespace

CDialogFirmwareRestore::CDialogFirmwareRestore(QWidget* parent) : CPageDialog(186, parent) {}

CDialogFirmwareRestore::~CDialogFirmwareRestore() { StopThreads(); }

void CDialogFirmwareRestore::StopThreads() { StopServerWork(); }

bool CDialogFirmwareRestore::IsWaitingForServer() const {
  return IsLoadingList() || IsDownloading() || IsTimerSet(IDT_RESTORE_LOAD);
}

void CDialogFirmwareRestore::StopServerWork() {
  KillTimer(IDT_RESTORE_LOAD);
  m_listFetch.Cancel();
  m_backupDownload.Cancel();
}

void CDialogFirmwareRestore::OnInitPage() {
  SetTemplateLook();

  m_staticTitle = CreateStatic(1012, 1, 1, 299, 8, Qt::AlignHCenter);
  QPalette titlePalette = m_staticTitle->palette();
  titlePalette.setColor(QPalette::WindowText, kTitleColour);
  m_staticTitle->setPalette(titlePalette);
  m_staticVersionLabel = CreateStatic(1013, 48, 12, 139, 8, Qt::AlignRight);
  m_staticVersion = CreateStatic(1014, 190, 12, 102, 8, Qt::AlignLeft);
  m_comboVoicePrompt = new QComboBox(this);
  m_comboVoicePrompt->setObjectName("1034");
  m_comboVoicePrompt->setGeometry(CUpdaterDlg::DialogRect(245, 9, 59, 12));
  m_staticDateLabel = CreateStatic(1015, 1, 22, 185, 8, Qt::AlignRight);
  m_staticDate = CreateStatic(1016, 190, 22, 102, 8, Qt::AlignLeft);
  for (int i = 0; i < kPairCount; ++i) {
    m_staticInfoLabel[i] = CreateStatic(1017 + 2 * i, 1, 32 + 10 * i, 185, 8, Qt::AlignRight);
    m_staticInfoValue[i] = CreateStatic(1018 + 2 * i, 190, 32 + 10 * i, 102, 8, Qt::AlignLeft);
  }
  // Ten units wider to the left than the template, for the longer names of
  // the setting (Russian); the right edge stays by the choice.
  m_staticVoicePromptLabel = CreateStatic(1167, 151, 12, 88, 8, Qt::AlignRight);

  m_listSettings = new CConfigListView(this);
  m_listSettings->setObjectName("1202");
  m_listSettings->setGeometry(ListRect());
  m_listSettings->setFrameShape(QFrame::NoFrame);
  CConfigListCtrl& grid = m_listSettings->Grid();
  grid.SetMainPageQuery([this] {
    const CUpdaterDlg* pMain = GetMainDialog();
    return pMain != nullptr ? int(pMain->m_nPage) : 0;
  });
  // Three text columns: label (right-aligned on this page), colon, value.
  for (int nCol = 0; nCol < 3; ++nCol) {
    grid.PrepareInsertColumn(nCol);
    grid.InsertColumn(nCol, std::string(), kListColumnWidths[nCol]);
    grid.CompleteInsertColumn(nCol);
  }

  QFont bold = font();
  bold.setBold(true);
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->setFont(bold);

  // Template state: the title and the voice-prompt label shown, the rest hidden.
  m_staticVoicePromptLabel->setText(QStringLiteral("Voice Prompt :"));
  m_comboVoicePrompt->hide();
  HideBackupInformation();
  m_bArchiveLoaded = 0;

  m_backupDownload.SetProgressTick(kDownloadProgressMs, [this](int nPercent) {
    if (CUpdaterDlg* pMain = GetMainDialog()) {
      pMain->m_nProgress = nPercent;
      pMain->UpdateUI();
    }
  });
}

void CDialogFirmwareRestore::KeepListAbove(int nBarTop) {
  if (m_listSettings == nullptr) return;
  QRect list = ListRect();
  if (nBarTop >= 0) list.setBottom(qMin(list.bottom(), nBarTop - kListGapToBar - 1));
  // Whole rows: the list ends with the last row it can show whole, above
  // the bar across its foot where it has one. Whether it has one is judged
  // from what the list holds and the size it is to have: the bars
  // themselves follow a change of either only on a later turn of the
  // window's events. The columns are wider than the list less the bar down
  // its side, which it has where its rows do not all fit.
  const CConfigListCtrl& grid = m_listSettings->Grid();
  const int nRow = grid.GetRowHeight();
  const int nFrame = 2 * m_listSettings->frameWidth();
  const int nDownWidth = m_listSettings->verticalScrollBar()->sizeHint().width();
  const int nAcrossHeight = m_listSettings->horizontalScrollBar()->sizeHint().height();
  bool bAcross = false;
  for (int i = 0; i < 2 && nRow > 0; ++i) {
    const int nRowsShown = (list.height() - nFrame - (bAcross ? nAcrossHeight : 0)) / nRow;
    const bool bDown = grid.GetItemCount() > nRowsShown;
    const bool bWider = grid.GetContentWidth() > list.width() - nFrame - (bDown ? nDownWidth : 0);
    if (bWider == bAcross) break;
    bAcross = bWider;
  }
  const int nAround = nFrame + (bAcross ? nAcrossHeight : 0);
  if (nRow > 0) list.setHeight(qMax(1, (list.height() - nAround) / nRow) * nRow + nAround);
  if (m_listSettings->geometry() != list) m_listSettings->setGeometry(list);
}

// ---------------------------------------------------------------------------
// Start and refresh

void CDialogFirmwareRestore::OnTimer(int nIdEvent) {
  if (nIdEvent == IDT_RESTORE_LOAD) OnLoadTimer();
}

void CDialogFirmwareRestore::ResetSubPages() {
  ClearSubPages(&m_nSubPageCount, m_nSubPageKind, &m_nSubPage);
  if (CUpdaterDlg* pMain = GetMainDialog()) pMain->m_bSubPageListOpen = 0;
}

int CDialogFirmwareRestore::TabKind() const {
  const int nCount = m_nSubPageCount < kMaxSubPages ? m_nSubPageCount : kMaxSubPages;
  if (m_nSubPage < 0 || m_nSubPage >= nCount) return 0;
  return m_nSubPageKind[m_nSubPage];
}

void CDialogFirmwareRestore::StartRestorePage(bool bRefreshStatus) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  m_bArchiveLoaded = 0;
  m_bRefreshStatus = bRefreshStatus ? 1 : 0;
  pMain->m_nProgress = -1;
  ResetSubPages();
  m_job.Reset(4);
  m_job.m_bShowSettingsList = 1;
  m_comboVoicePrompt->clear();
  pMain->m_bBusy = 1;
  pMain->UpdateUI();
  setUpdatesEnabled(false);
  RefreshRestorePage();
  SetTimer(IDT_RESTORE_LOAD, kLoadDelayMs);
}

void CDialogFirmwareRestore::ReloadRestorePage() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  m_job.Reset(4);
  m_job.m_bShowSettingsList = 1;
  m_comboVoicePrompt->clear();
  // Nothing may start before the list is read again in the new language.
  pMain->m_bBusy = 1;
  pMain->UpdateUI();
  SetTimer(IDT_RESTORE_LOAD, kReloadDelayMs);
}

std::array<QWidget*, 4> CDialogFirmwareRestore::VersionAndDateRows() const {
  return {m_staticVersionLabel, m_staticVersion, m_staticDateLabel, m_staticDate};
}

void CDialogFirmwareRestore::HideBackupInformation() {
  for (QWidget* w : VersionAndDateRows()) w->hide();
  ShowInfoRows(false);
  m_listSettings->hide();
}

void CDialogFirmwareRestore::ShowInfoRows(bool bShow) {
  for (int i = 0; i < kPairCount; ++i) {
    m_staticInfoLabel[i]->setVisible(bShow);
    m_staticInfoValue[i]->setVisible(bShow);
  }
}

void CDialogFirmwareRestore::ShowSettingsList() { m_listSettings->setVisible(m_job.m_bShowSettingsList != 0); }

void CDialogFirmwareRestore::FillBackupSettingsList() {
  CConfigListCtrl& grid = m_listSettings->Grid();
  if (grid.GetItemCount() > 0) grid.DeleteAllItems();
  const CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  BackedUpSettingsRequest request;
  request.nTarget = pMain->m_nDeviceTarget;
  request.nTabKind = TabKind();
  request.nLanguage = pMain->m_nLanguage;
  request.nHidVariant1 = pMain->m_nHidVariant1;
  request.nSpeakerType = pMain->m_nSpeakerType;
  request.pArchived = &m_profileArchived;
  request.pKeys = &m_archivedKeys;
  request.pDevice = &pMain->m_deviceProfile;
  const BackedUpSettingsList list = MakeBackedUpSettingsList(request);
  switch (list.effect) {
    case BackedUpSettingsList::Effect::kUntouched: break;
    case BackedUpSettingsList::Effect::kHidden: m_listSettings->hide(); return;
    case BackedUpSettingsList::Effect::kSpeedDials: ShowBackupSpeedDials(); return;
  }
  // The language's colon in its column, which is as wide as the colon
  // needs (the full-width one is wider); the label column gives up the
  // difference.
  const std::string colon = ColumnColon(request.nLanguage);
  const int nColonWidth =
      std::max(kListColumnWidths[1], QFontMetrics(m_listSettings->font()).horizontalAdvance(Q(colon)));
  grid.SetColumnWidth(0, kListColumnWidths[0] + kListColumnWidths[1] - nColonWidth);
  grid.SetColumnWidth(1, nColonWidth);
  const int nRows = static_cast<int>(list.rows.size());
  for (int i = 0; i < nRows; ++i) {
    grid.InsertItem(i, std::string());
    grid.SetItem(i, 1, LVIF_TEXT, colon, 0, 0, 0, 0);
  }
  for (int i = 0; i < nRows; ++i) {
    const BackedUpSettingRow& row = list.rows[std::size_t(i)];
    grid.SetItem(i, 0, LVIF_TEXT, row.label, 0, 0, 0, 0);
    grid.SetItem(i, 2, LVIF_TEXT, row.value, 0, 0, 0, 0);
  }
}

BackupInfoRequest CDialogFirmwareRestore::InfoRequest() const {
  const CUpdaterDlg* pMain = GetMainDialog();
  BackupInfoRequest request;
  request.nTarget = pMain->m_nDeviceTarget;
  request.nTabKind = TabKind();
  request.nLanguage = pMain->m_nLanguage;
  request.nVoicePromptItems = m_comboVoicePrompt->count();
  request.pArchived = &m_profileArchived;
  request.pKeys = &m_archivedKeys;
  return request;
}

void CDialogFirmwareRestore::ShowBackupSpeedDials() {
  if (GetMainDialog() == nullptr) return;
  BackupInformation info;
  WriteBackupSpeedDials(InfoRequest(), info);
  for (int i = 0; i < kPairCount; ++i) {
    const BackupInfoPair& pair = info.pairs[std::size_t(i)];
    if (!pair.bWritten) continue;
    m_staticInfoLabel[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_staticInfoLabel[i]->setText(Q(pair.label));
    m_staticInfoValue[i]->setText(Q(pair.value));
  }
  m_writtenPairs |= info.WrittenPairs();
}

void CDialogFirmwareRestore::ShowBackupInformation() {
  if (GetMainDialog() == nullptr) return;
  const BackupInformation info = MakeBackupInformation(InfoRequest());

  m_staticTitle->setText(Q(info.title));
  m_staticVersionLabel->setAlignment((info.bVersionInLabel ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter);
  m_staticVersionLabel->setText(Q(info.versionLabel));
  m_staticVersion->setText(Q(info.version));
  m_staticDateLabel->setText(Q(info.dateLabel));
  m_staticDate->setText(Q(info.date));
  for (int i = 0; i < kPairCount; ++i) {
    const BackupInfoPair& pair = info.pairs[std::size_t(i)];
    m_staticInfoLabel[i]->setAlignment((pair.bLabelLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    m_staticInfoLabel[i]->setText(Q(pair.label));
    m_staticInfoValue[i]->setText(Q(pair.value));
  }
  m_writtenPairs = info.WrittenPairs();
}

void CDialogFirmwareRestore::RefreshRestorePage() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  if (m_bArchiveLoaded == 0) {
    HideBackupInformation();
    return;
  }
  setUpdatesEnabled(false);
  ShowBackupInformation();
  m_comboVoicePrompt->setEnabled(pMain->m_bBusy == 0 && pMain->m_bSubPageListOpen == 0);
  for (QWidget* w : VersionAndDateRows()) w->show();
  // With the version in its label the value beside it would repeat it (and
  // run into the voice-prompt choice).
  if (m_comboVoicePrompt->count() >= 1) m_staticVersion->hide();
  ShowInfoRows(true);
  FillBackupSettingsList();
  m_listSettings->hide();

  // The voice-prompt choice, its entries in the UI language.
  const int nLanguage = pMain->m_nLanguage;
  if (m_comboVoicePrompt->count() >= 2) {
    const int nSelected = m_comboVoicePrompt->currentIndex();
    m_comboVoicePrompt->clear();
    for (int i = 0; i < m_job.GetCount(); ++i) {
      m_comboVoicePrompt->addItem(Q(TranslateLanguageName(m_job.GetLanguage(i), nLanguage)));
    }
    m_comboVoicePrompt->setCurrentIndex(nSelected);
    m_staticVoicePromptLabel->setText(Q(g_strSettingVoicePrompt[nLanguage]));
    m_comboVoicePrompt->show();
    m_staticVoicePromptLabel->show();
  } else {
    m_comboVoicePrompt->hide();
    m_staticVoicePromptLabel->hide();
  }

  if (m_job.m_bShowSettingsList == 0) {
    // No backup to restore: the title alone.
    m_comboVoicePrompt->hide();
    m_staticVoicePromptLabel->hide();
    HideBackupInformation();
  } else {
    ApplyDisplayRule();
  }
  setUpdatesEnabled(true);
  update();
}

void CDialogFirmwareRestore::ApplyDisplayRule() {
  const CUpdaterDlg* pMain = GetMainDialog();
  const RestoreDisplay display = GetRestoreDisplay(pMain->m_nDeviceTarget, TabKind(), m_profileArchived);
  // A pair this refresh did not write would show the texts of another model
  // or tab: it is hidden as well.
  const std::bitset<kPairCount> hidden = display.hidden | ~m_writtenPairs;
  for (int i = 0; i < kPairCount; ++i) {
    if (!hidden[std::size_t(i)]) continue;
    m_staticInfoLabel[i]->hide();
    m_staticInfoValue[i]->hide();
  }
  if (display.mode == RestoreDisplay::Mode::kList) ShowSettingsList();
}

// ---------------------------------------------------------------------------
// Archive and backup list

bool CDialogFirmwareRestore::LoadBackupArchive() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return false;
  m_bArchiveLoaded = 1;
  const int nTarget = pMain->m_nDeviceTarget;
  const std::filesystem::path archive = SettingsArchivePath(pMain->DataFolder(), CompactName(nTarget));
  // Read off the window's thread: the data folder may lie on a share that
  // slows down or stops answering. One not read within the bound cannot
  // be used.
  SettingsArchiveContent content;
  if (!archive.empty()) {
    std::optional<SettingsArchiveContent> read =
        pMain->RunFileWork([archive, nTarget] { return LoadSettingsArchive(archive, nTarget, CompactName); });
    if (read) {
      content = std::move(*read);
    } else {
      content.status = ArchiveStatus::kUnreadable;
    }
  }
  m_profileArchived = content.profile;
  m_archivedKeys = content.keys;
  m_archiveStatus = content.status;
  return content.Accepted();
}

void CDialogFirmwareRestore::SetFailureStatus(const std::function<std::string(int nLanguage)>& reason) {
  CUpdaterDlg* pMain = GetMainDialog();
  for (int i = 0; i < kUiLanguageCount; ++i) {
    pMain->SetStatusText(
        JoinSentences(GetStrOperationFailed(pMain->m_nPage, pMain->m_nUsbStatus, i), reason(i), i), i);
  }
}

void CDialogFirmwareRestore::OnLoadTimer() {
  KillTimer(IDT_RESTORE_LOAD);
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  m_job.m_nStep = FWSTEP_IDLE;

  // The settings list shows only once the backup list has offered a file.
  m_job.m_bShowSettingsList = 0;
  if (!LoadBackupArchive()) {
    // Before the program has updated this model nothing was backed up:
    // that is said as it is, not as a restore that failed. An archive that
    // is there and cannot be used is a failure.
    const bool bNoneYet = m_archiveStatus == ArchiveStatus::kMissing;
    if (bNoneYet && pMain->SettingsPath().empty()) {
      // No data folder to look in (none, or one that is not the user's to
      // take, which may well hold a backup): nothing is said of the backup,
      // and the window's notice that the settings cannot be saved stands.
      for (int i = 0; i < kUiLanguageCount; ++i) pMain->SetStatusText("", i);
    } else if (bNoneYet) {
      for (int i = 0; i < kUiLanguageCount; ++i) pMain->SetStatusText(GetStrNoBackupYet(i), i);
    } else {
      SetFailureStatus(GetStrNoBackupFirmware);
    }
    FinishLoad(!bNoneYet);
    return;
  }
  // The list is read on a thread of its own; the page stays busy meanwhile.
  m_listFetch.Start(pMain->m_strServerBase + "Revisions", {kMaxBackupListBytes, kListDownloadLimits.maxTime},
                    [this](ListDownloadResult list) { OnBackupList(list); });
}

void CDialogFirmwareRestore::OnBackupList(const ListDownloadResult& list) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  BackupListResult result;
  if (list.Done()) {
    const int nTarget = pMain->m_nDeviceTarget;
    BackupListQuery query;
    query.modelName = CompactName(nTarget);
    query.bFourNumberVersion = nTarget == kModelFourPartCamera;
    query.firmwareLanguage = pMain->m_strFirmwareLanguage;
    if (pMain->m_bApplyToFirmwareLanguage) query.applyLanguage = GetStrLanguageName(pMain->m_nLanguage, 0);
    result = ScanBackupList(list.body, query, m_profileArchived);
    ApplyBackupList(result, m_job);
    for (const FirmwareIndexVariant& v : result.variants) {
      m_comboVoicePrompt->addItem(Q(TranslateLanguageName(v.language, pMain->m_nLanguage)));
    }
    if (result.nSelected >= 0) m_comboVoicePrompt->setCurrentIndex(result.nSelected);
  }
  const ServerListOutcome outcome = JudgeServerList(list, result.state);
  if (outcome.answer != ServerListAnswer::kWithModel) {
    SetFailureStatus([&outcome](int i) { return BackupListFailureReason(outcome, i); });
  }
  FinishLoad(m_job.m_bShowSettingsList == 0);
}

void CDialogFirmwareRestore::FinishLoad(bool bFailed) {
  CUpdaterDlg* pMain = GetMainDialog();
  const bool bAvailable = m_job.m_bShowSettingsList != 0;
  if (bAvailable && m_bRefreshStatus) {
    const bool bChoice = m_comboVoicePrompt->count() > 0;
    for (int i = 0; i < kUiLanguageCount; ++i) {
      pMain->SetStatusText(bChoice ? GetStrPressRestoreAfterLanguage(i) : GetStrPressRestore(i), i);
    }
  }
  GetSubPages(m_profileArchived.m_nModel, m_profileArchived.m_nVersionMajor, m_profileArchived.m_nVersionMinor,
              &m_nSubPageCount, m_nSubPageKind, &m_nSubPage, pMain->m_nHidVariant1);
  pMain->ShowStatus(pMain->GetStatusText(), bFailed);
  pMain->m_bBusy = 0;
  pMain->UpdateUI();
  RefreshRestorePage();
  setUpdatesEnabled(true);
  update();
}

// ---------------------------------------------------------------------------
// Download and hand-over

void CDialogFirmwareRestore::StartBackupDownload() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr || IsDownloading() || !IsReady()) return;
  m_job.m_nStep = FWSTEP_REQUESTED;
  m_job.TakeStatus();
  pMain->m_bBusy = 1;
  pMain->UpdateUI();
  RefreshRestorePage();

  // The chosen language, when the choice holds one of the job's variants.
  const int nSelected = m_comboVoicePrompt->currentIndex();
  if (m_comboVoicePrompt->count() > 0 && nSelected >= 0 && nSelected < m_job.GetCount()) {
    pMain->m_strFirmwareLanguage = m_job.GetLanguage(nSelected);
    m_job.SetServerFile(m_job.GetFileName(nSelected));
  }
  const int nPage = pMain->m_nPage;
  const int nUsbStatus = pMain->m_nUsbStatus;
  for (int i = 0; i < kUiLanguageCount; ++i) {
    const std::string text = JoinAfterSentence(GetStrOperationRunning(nPage, nUsbStatus, i), GetStrDownloadingBackup(i), i);
    pMain->SetStatusText(text, i);
    m_job.SetStatus(i, text);
  }
  pMain->ShowStatus(pMain->GetStatusText(), false);

  // The thread gets what it needs by value and gives back one code.
  const std::string serverFile = m_job.GetServerFile();
  const bool bNameOk = IsSafeServerFileName(serverFile);
  const std::string url = ServerFileUrl(pMain->m_strServerBase, serverFile);
  // Found (the data folder made when missing) off the window's thread: it
  // may lie on a share that slows down or stops answering.
  const std::filesystem::path package =
      pMain->RunFileWork([name = CompactName(pMain->m_nDeviceTarget)] { return BackupPackagePath(name); })
          .value_or(std::filesystem::path());
  const FirmwareFileQuery query{pMain->m_nDeviceTarget, pMain->m_deviceProfile.m_nModel};
  m_job.SetPackagePath(package.string());
  m_job.m_nStep = FWSTEP_DOWNLOADING;
  m_backupDownload.SetFileBound(pMain->FileWorkBound());
  m_backupDownload.Start(
      [bNameOk, url, package, query](DownloadProgress& control) {
        FileDownloadResult result;  // a name that is no plain file name is not asked for
        if (bNameOk) result = DownloadBackup(url, package, query, &control);
        return result;
      },
      [this](const FileDownloadResult& result) { OnBackupDownloadDone(result); });
  pMain->m_nProgress = 0;
  pMain->UpdateUI();
}

void CDialogFirmwareRestore::OnBackupDownloadDone(const FileDownloadResult& result) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  if (result.Done()) {
    // The update machinery runs the restore; it ends the busy state.
    pMain->m_dlgFirmwareUpdate.DispatchRestore(m_job, &m_profileArchived);
    return;
  }
  for (int i = 0; i < kUiLanguageCount; ++i) pMain->SetStatusText(BackupDownloadFailureText(result, i), i);
  pMain->ShowStatus(pMain->GetStatusText(), true);
  pMain->m_bBusy = 0;
  pMain->m_nProgress = -1;
  pMain->UpdateUI();
  // The choice is open again for another try.
  RefreshRestorePage();
}
