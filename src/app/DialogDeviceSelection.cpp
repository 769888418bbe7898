/*
 * Runs the welcome page: a picture that acts as the start button, and a check for a newer version
 * of the program. Showing the page starts a short timer, which leads to fetching the version list,
 * asking the user, downloading the installer and telling where it was saved. The steps share the
 * main window's m_bBusy and m_nProgress, where a progress of -1 means that no download is shown. A
 * step that ends the chain calls EndBusy to release the window, while m_bUpdateChecked keeps a
 * list that was read from being fetched again.
 */
#include "app/DialogDeviceSelection.h"

#include <QPainter>
#include <QTimer>

#include "app/AppUpdateCheck.h"
#include "app/DialogMessageBox.h"
#include "app/ShellTexts.h"
#include "app/Skin.h"
#include "app/UpdateFileCheck.h"
#include "app/UpdaterDlg.h"
#include "platform/DataFolder.h"
#include "platform/Desktop.h"
#include "text/Format.h"
#include "text/Texts.h"

namespace {

// The target that the picture and NEXT choose.
constexpr int kDefaultTarget = 0x4D10;

// The update file cannot be put where it goes.
std::string CannotWriteText(int nLanguage) {
  // Builds a failed result by hand so that a missing folder reads the same as a download that
  // could not write. The int parameter lets ShowStatusInEveryLanguage take this function.
  FileDownloadResult result;
  result.outcome = DownloadOutcome::kCannotWrite;
  return UpdateDownloadFailureText(result, nLanguage);
}

// The picture covering the page, a button without a frame: drawn when it is
// painted rather than kept as a page-sized image.
class CPictureButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    PaintWelcomePicture(p, size());
  }
};

}  // namespace

CDialogDeviceSelection::CDialogDeviceSelection(QWidget* parent) : CPageDialog(182, parent) {
  m_pUpdateCheckTimer = new QTimer(this);
  m_pUpdateCheckTimer->setSingleShot(true);
  m_pUpdateCheckTimer->setInterval(kUpdateCheckDelayMs);
  connect(m_pUpdateCheckTimer, &QTimer::timeout, this, [this] { OnTimer(IDT_APP_UPDATECHECK); });
  // The tick's own value is ignored; OnTimer asks the download for its progress instead.
  m_appDownload.SetProgressTick(kDownloadTickMs, [this](int) { OnTimer(IDT_APP_DOWNLOAD); });
}

// The timer, fetch and download callbacks capture this, so the work is stopped before the page's
// members go.
CDialogDeviceSelection::~CDialogDeviceSelection() { StopServerWork(); }

void CDialogDeviceSelection::OnInitPage() {
  m_bUpdateChecked = 0;
  m_btnStart = new CPictureButton(this);
  m_btnStart->setObjectName("1032");
  m_btnStart->setGeometry(rect());
  m_btnStart->setFlat(true);
  // A click on the picture must not take the keyboard focus from NEXT.
  m_btnStart->setFocusPolicy(Qt::NoFocus);
  connect(m_btnStart, &QPushButton::clicked, this, [this] { OnBnClickedStart(); });
}

void CDialogDeviceSelection::ActivateWelcomePage() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  pMain->m_nProgress = -1;
  RefreshWelcomePage();
  pMain->m_btnNext->setFocus();
  // Lets one check run at a time: a page shown again while the timer, the fetch or the download is
  // under way does not start a second.
  if (m_bUpdateChecked || m_pUpdateCheckTimer->isActive() || IsCheckingForUpdate() || IsDownloading()) return;
  pMain->m_bBusy = 1;
  pMain->UpdateUI();
  RefreshWelcomePage();
  m_pUpdateCheckTimer->start();
}

void CDialogDeviceSelection::RefreshWelcomePage() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (m_btnStart == nullptr || pMain == nullptr) return;
  // Busy alone is not enough: during the list check progress is -1 and the picture stays, while a
  // download at 0 percent already hides it.
  const bool bDownloadShown = pMain->m_bBusy && pMain->m_nProgress >= 0;
  m_btnStart->setVisible(!bDownloadShown);
  update();
}

void CDialogDeviceSelection::OnBnClickedStart() {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr || pMain->IsCommandRefused()) return;
  pMain->m_nDeviceTarget = kDefaultTarget;
  pMain->GoToRecognitionPage(true, nullptr, 0);
  pMain->m_btnNext->setFocus();
}

void CDialogDeviceSelection::OnTimer(int nIdEvent) {
  if (nIdEvent == IDT_APP_UPDATECHECK) OnUpdateCheckTimer();
  // A tick arriving after the download has ended is dropped; it would put a percentage back after
  // EndBusy set -1.
  if (nIdEvent == IDT_APP_DOWNLOAD && IsDownloading()) ShowDownloadProgress(m_appDownload.Progress().Percent());
}

std::string CDialogDeviceSelection::AppUpdatePromptText(int nMajor, int nMinor, int nBuild) const {
  const CUpdaterDlg* pMain = GetMainDialog();
  const int l = pMain != nullptr ? pMain->m_nLanguage : 0;
  const std::string product = GetStrProductName(l);
  // The values fill the prompt's placeholders by position, so every translation must keep this
  // order: the offered version comes first, the installed one last.
  return FormatText(GetStrAppUpdatePrompt(l),
                    {product, product, IntText(nMajor), IntText(nMinor), BuildSuffix(nBuild), GetStrYes(l),
                     GetStrNo(l), product, IntText(kAppVersionMajor), IntText(kAppVersionMinor),
                     BuildSuffix(kAppVersionBuild)});
}

bool CDialogDeviceSelection::AskAppUpdate(int nMajor, int nMinor, int nBuild) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return false;
  const int l = pMain->m_nLanguage;
  CDialogMessageBox question(pMain);
  question.Setup(AppUpdatePromptText(nMajor, nMinor, nBuild), 0, GetStrNo(l), GetStrYes(l), {530, 230});
  // An offer stands over the middle of the window, as the new firmware's
  // does.
  question.SetOverMiddle();
  // IDOK belongs to the second text given to Setup, here Yes. Other results count as a refusal.
  return question.DoModal() == IDOK;
}

// Needs a main window and does not test for one; the callers have done so. The flags are reset
// before the two refreshes, since RefreshWelcomePage decides from them whether the picture is
// shown.
void CDialogDeviceSelection::EndBusy() {
  CUpdaterDlg* pMain = GetMainDialog();
  pMain->m_bBusy = 0;
  pMain->m_nProgress = -1;
  pMain->UpdateUI();
  RefreshWelcomePage();
  // NEXT lost the focus while the check kept it disabled; the welcome page
  // gives it back.
  if (pMain->m_nPage == 1) pMain->m_btnNext->setFocus();
}

// Stores the text for each language, so the status is there in the new language after a switch. A
// plain function pointer cannot carry a result, hence the separate loop in OnDownloadDone.
void CDialogDeviceSelection::ShowStatusInEveryLanguage(std::string (*text)(int), bool bError) {
  CUpdaterDlg* pMain = GetMainDialog();
  for (int l = 0; l < kUiLanguageCount; ++l) pMain->SetStatusText(text(l), l);
  pMain->ShowStatus(pMain->GetStatusText(), bError);
}

void CDialogDeviceSelection::OnUpdateCheckTimer() {
  m_pUpdateCheckTimer->stop();
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  // The list is read on a thread of its own; the page stays busy meanwhile.
  m_listFetch.Start(VersionListUrl(pMain->m_strServerBase), kListDownloadLimits,
                    [this](ListDownloadResult list) { OnVersionList(list); });
}

void CDialogDeviceSelection::OnVersionList(const ListDownloadResult& list) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  if (!list.Done()) {
    // Nothing to read: tried again at the next showing of the page.
    EndBusy();
    return;
  }
  // Set once a list has arrived, before its content is judged, so an unsuitable or refused offer
  // is not fetched and asked again at the next showing. OnInitPage clears it.
  m_bUpdateChecked = 1;
  const AppVersionEntry entry = ParseVersionList(list.body);
  if (!IsOfferableUpdate(entry)) {
    EndBusy();
    return;
  }
  m_strInstallerFile = entry.strInstallerFile;

  if (!AskAppUpdate(entry.nMajor, entry.nMinor, entry.nBuild)) {
    EndBusy();
    return;
  }

  // Found (and made) off the window's thread: the data folder may lie on a
  // share that slows down or stops answering.
  const std::filesystem::path folder =
      pMain->RunFileWork([] { return platform::EnsureAppUpdateFolder().path(); }).value_or(std::filesystem::path());
  // An empty path stands both for a folder that could not be had and for file work that gave no
  // result.
  if (folder.empty()) {
    ShowStatusInEveryLanguage(&CannotWriteText, true);
    EndBusy();
    return;
  }
  m_strInstallerPath = folder / m_strInstallerFile;
  const std::string url = InstallerUrl(pMain->m_strServerBase, m_strInstallerFile);
  const std::filesystem::path target = m_strInstallerPath;
  const std::string name = m_strInstallerFile;
  m_appDownload.SetFileBound(pMain->FileWorkBound());
  // The address, path and name are captured as copies, so the download function does not depend on
  // the page's members while it runs.
  m_appDownload.Start(
      [url, target, name](DownloadProgress& control) {
        const auto isUpdateFile = [name](const std::filesystem::path& body, const DownloadCancelled& cancelled) {
          return IsUpdateFileOfItsFormat(body, name, cancelled);
        };
        return DownloadServerFile(url, target, isUpdateFile, &control);
      },
      [this](const FileDownloadResult& result) { OnDownloadDone(result); });
  // Moves from -1 to 0, which turns the page from checking to downloading. The window stays busy
  // from here until OnDownloadDone or CancelAppDownload calls EndBusy.
  pMain->m_nProgress = 0;
  ShowStatusInEveryLanguage(&GetStrDownloadingUpdate, false);
  pMain->UpdateUI();
  RefreshWelcomePage();
}

void CDialogDeviceSelection::ShowDownloadProgress(int nPercent) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  pMain->m_nProgress = nPercent;
  pMain->UpdateUI();
  RefreshWelcomePage();
}

void CDialogDeviceSelection::OnDownloadDone(const FileDownloadResult& result) {
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  if (!result.Done()) {
    for (int l = 0; l < kUiLanguageCount; ++l) pMain->SetStatusText(UpdateDownloadFailureText(result, l), l);
    pMain->ShowStatus(pMain->GetStatusText(), true);
    EndBusy();
    return;
  }
  ShowStatusInEveryLanguage(&GetStrDownloadedUpdate, false);
  // Released before the box opens, because DoModal returns only when the user has answered and the
  // window would count as busy until then.
  EndBusy();

  // Where the file is; the second button shows its folder.
  const int l = pMain->m_nLanguage;
  CDialogMessageBox box(pMain);
  box.Setup(FormatText(GetStrUpdateSavedAs(l), {m_strInstallerPath.string()}), 0, GetStrOpenFolder(l), GetStrOk(l),
            {530, 200});
  if (box.DoModal() == IDCANCEL) platform::Desktop().OpenPath(m_strInstallerPath.parent_path().string());
}

// Without a running download this changes nothing, so the busy state of a list check is left
// alone. RefreshPageStatus comes last to replace the downloading text. m_bUpdateChecked stays set,
// so the offer does not return at the next showing.
void CDialogDeviceSelection::CancelAppDownload() {
  if (!IsDownloading()) return;
  m_appDownload.Cancel();
  CUpdaterDlg* pMain = GetMainDialog();
  if (pMain == nullptr) return;
  EndBusy();
  pMain->RefreshPageStatus();
}

bool CDialogDeviceSelection::IsWaitingForServer() const {
  return m_pUpdateCheckTimer->isActive() || IsCheckingForUpdate() || IsDownloading();
}

// Cancels all three stages without asking which is active, and leaves the main window untouched,
// unlike CancelAppDownload; the destructor relies on it.
void CDialogDeviceSelection::StopServerWork() {
  m_pUpdateCheckTimer->stop();
  m_listFetch.Cancel();
  m_appDownload.Cancel();
}
