#include "launcher/Tour.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include "app/AboutDlg.h"
#include "app/DialogMessageBox.h"
#include "app/SettingsFile.h"
#include "app/ShellTexts.h"
#include "app/UpdaterDlg.h"
#include "device/ProfileHelpers.h"
#include "device/SubPages.h"
#include "firmware/FirmwareIndex.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/SettingsArchive.h"
#include "firmware/UpdatePageTexts.h"
#include "firmware/UpdateWorker.h"
#include "firmware/ui/DialogNewUpdateFound.h"
#include "grid/CellPushButton.h"
#include "grid/ui/ConfigListView.h"
#include "launcher/SimWorld.h"
#include "platform/Desktop.h"
#include "settings/DeviceSettingRules.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsPagesRules.h"
#include "settings/SettingsPagesTexts.h"
#include "settings/ui/HelpBitmapButton.h"
#include "settings/ui/SettingsPages.h"
#include "support/CaptionFit.h"
#include "support/ControlOverlap.h"
#include "support/DialogFixture.h"
#include "support/FieldTip.h"
#include "support/GlyphCheck.h"
#include "support/GridTextFit.h"
#include "support/RecordingDesktop.h"
#include "support/TempDataFolder.h"
#include "support/UpdateTestDoubles.h"
#include "support/StatusLine.h"
#include "text/Format.h"
#include "text/TextCatalog.h"
#include "text/Texts.h"
#include "transport/ModelNames.h"
#include "transport/RecognitionTexts.h"

namespace launcher {

namespace {

using testsupport::Pump;

// Checks views and saves their pictures, numbered in the order taken.
class Camera {
 public:
  Camera(std::filesystem::path folder, TourResult& result) : m_folder(std::move(folder)), m_result(result) {
    std::filesystem::create_directories(m_folder);
    // The pictures of an earlier tour go (only they: "NNN-name.png").
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec)) {
      const std::string file = entry.path().filename().string();
      if (file.size() > 8 && file.compare(file.size() - 4, 4, ".png") == 0 && file[3] == '-' &&
          std::isdigit(static_cast<unsigned char>(file[0])) && std::isdigit(static_cast<unsigned char>(file[1])) &&
          std::isdigit(static_cast<unsigned char>(file[2]))) {
        std::filesystem::remove(entry.path(), ec);
      }
    }
  }

  // Checks every text of w's window; saves its picture as name when bKeep,
  // or when a check fails.
  void Shoot(QWidget* w, const std::string& name, const testsupport::CaptionRoom& room = {}, bool bKeep = true) {
    QCoreApplication::processEvents();
    ++m_result.nViews;
    std::vector<std::string> problems;
    for (const testsupport::OverlappingControls& o : testsupport::FindOverlappingControls(w)) {
      problems.push_back(testsupport::DescribeOverlap(o));
    }
    for (const testsupport::OverflowingText& t : testsupport::FindOverflowingTexts(w, room)) {
      problems.push_back(Describe(t, "does not fit"));
    }
    for (const testsupport::OverflowingText& t : testsupport::FindClippedGridTexts(w)) {
      problems.push_back(Describe(t, t.nRoom == 0 ? "lacks glyphs" : "is cut in its cell"));
    }
    for (const testsupport::TextWithoutGlyphs& t : testsupport::FindTextsWithoutGlyphs(w)) {
      problems.push_back(t.where + ": \"" + t.text + "\" lacks " + std::to_string(t.nMissing) + " glyphs");
    }
    if (!bKeep && problems.empty()) return;
    char number[16];
    std::snprintf(number, sizeof number, "%03d-", ++m_result.nPictures);
    const std::string file = number + name + ".png";
    if (!w->grab().save(QString::fromStdString((m_folder / file).string()))) {
      problems.push_back("the picture could not be saved");
    }
    for (const std::string& p : problems) m_result.problems.push_back(file + ": " + p);
  }

  // A failure of the tour itself (a page not reached, a flow that did not end).
  void Fail(const std::string& what) { m_result.problems.push_back(what); }

  // True the first time a box of this text is seen in the tour (later ones
  // are only checked).
  bool FirstBox(const std::string& text) { return m_boxTexts.insert(text).second; }

 private:
  static std::string Describe(const testsupport::OverflowingText& t, const std::string& how) {
    std::string line = t.where + ": \"" + t.text + "\" " + how;
    if (t.nRoom > 0) {
      line += " (needs " + std::to_string(t.nNeeded) + " px" + (t.bHeight ? " of height" : "") + ", has " +
              std::to_string(t.nRoom) + ")";
    }
    return line;
  }

  std::filesystem::path m_folder;
  TourResult& m_result;
  std::set<std::string> m_boxTexts;
};

// The user's answer to the save dialog of a download: the name proposed,
// in the folder proposed (the program's data folder of the tour).
class ProposedNameChooser : public IFileChooser {
 public:
  explicit ProposedNameChooser(std::filesystem::path fallback) : m_fallback(std::move(fallback)) {}
  std::optional<std::string> ChoosePackage(QWidget*, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseSaveFile(QWidget*, const std::string& folder, const std::string& name,
                                            const std::string&) override {
    const std::filesystem::path path = (folder.empty() ? m_fallback : std::filesystem::path(folder)) / name;
    if (m_onSave) m_onSave(path);
    return path.string();
  }

  // Called with the path chosen, before the download goes there.
  std::function<void(const std::filesystem::path&)> m_onSave;

 private:
  std::filesystem::path m_fallback;
};

// A transfer held under way by its device, until the tour has looked at it.
class Hold {
 public:
  // On the device's thread.
  void Wait() {
    m_bHeld = true;
    std::unique_lock lock(m_mutex);
    m_released.wait(lock, [this] { return m_bReleased; });
  }
  void Release() {
    {
      std::lock_guard lock(m_mutex);
      m_bReleased = true;
    }
    m_released.notify_all();
  }
  bool IsHeld() const { return m_bHeld; }

 private:
  std::mutex m_mutex;
  std::condition_variable m_released;
  bool m_bReleased = false;
  std::atomic<bool> m_bHeld{false};
};

// One run of the program: a data folder of its own, the world of a command
// line, the window started as the program starts it. Its waits take no
// time, its timers run when the tour says, its file dialogs and boxes are
// answered by the tour; every box is checked and saved before its answer.
class Scene {
 public:
  Scene(Camera& camera, int nLanguage, std::vector<std::string> args) : m_camera(camera) {
    args.push_back("--language");
    args.push_back(UiLanguageCode(nLanguage));
    std::string error;
    const std::optional<LaunchOptions> options = ParseLaunchOptions(args, &error);
    if (options) m_world = SimWorld::Make(*options, &error);
    if (!m_world) throw std::runtime_error("the tour's own devices: " + error);
    platform::Layers layers = m_world->Layers();
    layers.desktop = &m_desktop;
    m_layers.emplace(layers);
    m_world->WriteSettingsFile();
    m_dlg = std::make_unique<CUpdaterDlg>();
    m_dlg->OnInitDialog();
    m_world->PrepareWindow(*m_dlg);
    m_dlg->m_dlgDeviceSelection.m_bUpdateChecked = 1;
    Update().SetManualTimers(true);
    Update().SetUpdateClock(&m_clock);
    Update().SetFileChooser(&m_chooser);
    Restore().SetManualTimers(true);
    m_answers.m_onBox = [this](QWidget* box) { OnBox(box); };
    m_dlg->show();
    m_dlg->OnTimer(1);
  }

  ~Scene() {
    if (m_hold) m_hold->Release();
  }

  CUpdaterDlg& Dlg() { return *m_dlg; }
  SimWorld& World() { return *m_world; }

  // From now on the program's desktop starts an opener that is not there,
  // as on a system without one: each link, address or folder handed to it
  // is told as not opened, once its start has failed.
  void OpenersCannotStart() {
    m_missingOpener = platform::MakeProgramDesktop(m_data.File("no-opener").string());
    platform::Layers layers = m_world->Layers();
    layers.desktop = m_missingOpener.get();
    m_layers.reset();
    m_layers.emplace(layers);
  }
  const testsupport::TempDataFolder& Data() const { return m_data; }
  ProposedNameChooser& Chooser() { return m_chooser; }
  CDialogFirmwareUpdate& Update() { return m_dlg->m_dlgFirmwareUpdate; }
  CDialogFirmwareRestore& Restore() { return m_dlg->m_dlgFirmwareRestore; }
  testsupport::BoxAnswerer& Answers() { return m_answers; }

  void Shoot(const std::string& name, bool bKeep = true) {
    m_camera.Shoot(m_dlg.get(), name, [this](const QWidget* w) { return m_dlg->CaptionRect(w); }, bKeep);
  }

  // Before a key or a paste into field whose tip is to be looked at: its
  // window is given the keyboard, as a user's click gives it, and the tour
  // waits until it has it and the pointer is away from it. On a window
  // system the window manager's activation of the window (after a box
  // closed, say) and the pointer's leave come as events of their own, late
  // on a busy machine; one that came after the tip showed would hide it, as
  // a tip goes when its window gains or loses the keyboard or the pointer
  // moves.
  void ReadyToType(QWidget* field) {
    QWidget* window = field->window();
    if (window->frameGeometry().contains(QCursor::pos(window->screen()))) {
      QCursor::setPos(window->screen(), window->screen()->geometry().bottomRight());
    }
    window->activateWindow();
    if (!Pump([&] { return QApplication::activeWindow() == window && !window->underMouse(); })) {
      m_camera.Fail("the window did not get the keyboard, or the pointer stayed over it");
    }
    field->setFocus();
  }

  // The tip a field shows about what was typed or pasted into it: checked
  // and saved as name; a failure of the tour when there is none, or when
  // it does not stand beside its field (below it, across its column, within
  // the page).
  void ShootTip(const std::string& name, const QWidget* field) {
    // On a window system the tip shows once its window is mapped.
    Pump([] { return testsupport::ShownTip() != nullptr; });
    QWidget* tip = testsupport::ShownTip();
    if (tip == nullptr) return m_camera.Fail(name + ": the field says nothing");
    const std::string fault = testsupport::TipPlacementFault(tip->frameGeometry(), *field);
    if (!fault.empty()) m_camera.Fail(name + ": " + fault);
    m_camera.Shoot(tip, name);
  }

  // A view the tour takes as a failure: saved as any other, and a failure of
  // the tour when it shows a success instead - a status line not in the
  // error colour or, where recognition is to fail, a device taken as
  // recognised.
  void ShootFailure(const std::string& name, bool bRecognitionFails) {
    Shoot(name);
    const std::string status = testsupport::ShownStatus(*m_dlg);
    if (m_dlg->m_bStatusOk != 0) m_camera.Fail(name + ": a failure shown as a success: \"" + status + "\"");
    if (bRecognitionFails && m_dlg->m_bRecognized != 0) {
      m_camera.Fail(name + ": the device was taken as recognised: \"" + status + "\"");
    }
  }

  // The boxes that open from now on are saved as name, name-2, ...; a box
  // whose text has been saved before is only checked.
  void NameBoxes(std::string name) {
    m_boxName = std::move(name);
    m_nBoxes = 0;
  }

  // A click on a button of the window, and what the page's timers do next
  // (the update page reads the server's index, the restore page its archive
  // and backup list) as time would run them.
  void Click(QPushButton* button) {
    button->click();
    Settle();
  }
  void Settle() { testsupport::RunPageLoads(*m_dlg); }

  // NEXT on the welcome page and on the recognition page, as the user goes.
  void Identify() {
    if (m_dlg->m_nPage != 1) Click(m_dlg->m_btnWelcome);
    Click(m_dlg->m_btnNext);
    Click(m_dlg->m_btnNext);
  }

  // A chip's download is held at this block (from 1): one that fails
  // earlier is held before its failure.
  void HoldAtBlock(int nBlock) { m_nHoldBlock = nBlock; }

  // The next transfer of every device stops under way until the tour has
  // looked at it (RunJob).
  void HoldNextTransfer() {
    if (m_hold) m_hold->Release();
    m_hold = std::make_shared<Hold>();
    std::weak_ptr<Hold> hold = m_hold;
    auto wait = [hold] {
      if (std::shared_ptr<Hold> h = hold.lock()) h->Wait();
    };
    for (SimDevice& d : m_world->Devices()) {
      if (d.chip) d.chip->OnDownloadBlock(m_nHoldBlock, wait);
      if (d.transfer) d.transfer->OnNext(sim::SimTransferStep::kEnd, wait);
    }
  }

  // The offer taken: its download runs to its end, and so does the update
  // it starts, saved once under way as progressName (not saved when it is
  // empty).
  bool RunOfferedUpdate(const std::string& progressName) {
    if (!progressName.empty()) HoldNextTransfer();
    return TakeOffer() && RunJob(progressName);
  }

  // Device 1, recognised on the update page, is pulled out in the middle
  // of the update the offer starts (its fault disconnect-during-update),
  // plugged in again where it was, in its update mode, and recognised
  // again. False, with the failure told, where it does not go so.
  bool PulledAndBackInItsUpdateMode(const std::string& what) {
    if (!RunOfferedUpdate("")) {
      m_camera.Fail(what + ": the update that loses the device did not end");
      return false;
    }
    const std::string gone = GetStrDeviceDisconnected(m_dlg->m_nLanguage);
    if (testsupport::ShownStatus(*m_dlg).find(gone) == std::string::npos) {
      m_camera.Fail(what + ": the device was not disconnected: \"" + testsupport::ShownStatus(*m_dlg) + "\"");
      return false;
    }
    std::string reply;
    if (!m_world->Hotplug("plug 1", &reply) || reply.find("update mode") == std::string::npos) {
      m_camera.Fail(what + ": not plugged in again in its update mode: " + reply);
      return false;
    }
    // As the user goes, the offer left to come with the update page's
    // check.
    if (m_dlg->m_nPage != 1) m_dlg->m_btnWelcome->click();
    m_dlg->m_btnNext->click();
    m_dlg->m_btnNext->click();
    if (m_dlg->m_nPage != 3 || m_dlg->m_bRecognized == 0) {
      m_camera.Fail(what + ": not recognised again: \"" + testsupport::ShownStatus(*m_dlg) + "\"");
      return false;
    }
    return true;
  }

  // The server's offer is taken and its package downloaded; the update
  // starts from it.
  bool TakeOffer() {
    Answers().m_bTakeOffer = true;
    Settle();
    Answers().m_bTakeOffer = false;
    if (!Pump([&] { return Update().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD); })) return false;
    Update().OnTimer(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD);
    if (!Pump([&] { return !Update().IsDownloading(); })) return false;
    QCoreApplication::processEvents();
    return true;
  }

  // The update job's timers run as time would until the status line shows
  // text (false when the job ends first, or after a few minutes of its
  // time).
  bool RunUntilStatus(const std::string& text) {
    CDialogFirmwareUpdate& page = Update();
    for (int i = 0; i < 600 && page.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); ++i) {
      Pump([&] {
        return !page.IsWorkerRunning() && m_world->Bus().Dfu().IsIdle() && page.m_dfu.m_listCallbacks.Size() == 0;
      });
      if (page.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE) && !testsupport::LookForTheDevice(page)) {
        return false;
      }
      if (i % 2 == 1) page.OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
      if (testsupport::ShownStatus(*m_dlg) == text) return true;
    }
    return false;
  }

  // The update job runs to its end, saved once while its device holds the
  // transfer under way (HoldNextTransfer before it started).
  bool RunJob(const std::string& progressName) {
    if (!Pump([&] { return Update().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); })) return false;
    const std::shared_ptr<Hold> hold = m_hold;
    if (hold) {
      // Between two activities of the engine its end is still to be handled
      // (the next one starts from there): only then is nothing to come.
      Pump([&] {
        return hold->IsHeld() || (!Update().IsWorkerRunning() && m_world->Bus().Dfu().IsIdle() &&
                                  Update().m_dfu.m_listCallbacks.Size() == 0);
      });
      if (hold->IsHeld()) {
        QCoreApplication::processEvents();
        Update().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
        Shoot(progressName);
      }
      hold->Release();
    }
    const bool bEnded = testsupport::RunUntilTheJobEnds(*m_dlg, &m_world->Bus().Dfu());
    Settle();
    return bEnded;
  }

  // Every tab of the settings or restore page now shown, through the tab
  // buttons and, with three tabs, the list they open.
  void VisitTabs(const std::string& name, const std::function<void()>& onEachTab = {}) {
    const bool bRestore = m_dlg->m_nPage == 4;
    const int nCount = bRestore ? Restore().m_nSubPageCount : m_dlg->m_nSubPageCount;
    auto tab = [&](int i) {
      Shoot(name + "-tab" + std::to_string(i + 1));
      if (onEachTab) onEachTab();
    };
    tab(0);
    if (nCount == 2) {
      m_dlg->m_btnSubPage2->click();
      tab(1);
      m_dlg->m_btnSubPage1->click();
    }
    for (int i = 1; nCount >= 3 && i < nCount; ++i) {
      m_dlg->m_btnSubPage2->click();
      if (i == 1) Shoot(name + "-tab-list");
      m_dlg->m_listSubPage->setCurrentRow(i);
      m_dlg->OnLbnSelchangeSubPageList();
      tab(i);
    }
  }

  // The help buttons of the settings page shown, each with its box: the
  // buttons beside fixed rows, and the help cells of the grid.
  void OpenHelpBoxes(const std::string& name) {
    CPageDialog* pPage = m_dlg->GetPage(m_dlg->m_nPage);
    NameBoxes(name);
    for (QAbstractButton* b : pPage->findChildren<QAbstractButton*>()) {
      if (dynamic_cast<CHelpBitmapButton*>(b) != nullptr && b->isVisibleTo(m_dlg.get()) && b->isEnabled()) b->click();
    }
    for (CConfigListView* view : pPage->findChildren<CConfigListView*>()) {
      if (!view->isVisibleTo(m_dlg.get())) continue;
      CConfigListCtrl& grid = view->Grid();
      for (int nRow = 0; nRow < grid.GetItemCount(); ++nRow) {
        if (dynamic_cast<CCellPushButton*>(grid.GetCell(nRow, 0)) == nullptr) continue;
        grid.EnsureVisible(nRow);
        QCoreApplication::processEvents();
        GridRect rc;
        grid.GetSubItemRect(nRow, 0, &rc);
        const QPoint centre((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
      }
      view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    }
  }

  void Fail(const std::string& what) { m_camera.Fail(what); }

  // The grid of the page shown, one picture per screenful.
  void ScrollGrid(const std::string& name) {
    CPageDialog* pPage = m_dlg->GetPage(m_dlg->m_nPage);
    for (CConfigListView* view : pPage->findChildren<CConfigListView*>()) {
      if (!view->isVisibleTo(m_dlg.get())) continue;
      // As the user pages down the scroll bar, up to the last row.
      QScrollBar* bar = view->verticalScrollBar();
      CConfigListCtrl& grid = view->Grid();
      for (int n = 2; grid.GetTopIndex() < grid.GetMaxTopIndex(); ++n) {
        const int nTop = grid.GetTopIndex();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        if (grid.GetTopIndex() == nTop) return Fail(name + ": the list does not scroll");
        Shoot(name + "-more" + std::to_string(n));
      }
      bar->triggerAction(QAbstractSlider::SliderToMinimum);
    }
  }

 private:
  void OnBox(QWidget* box) {
    auto* messageBox = qobject_cast<CDialogMessageBox*>(box);
    std::string text = messageBox != nullptr ? messageBox->m_strText : box->metaObject()->className();
    // An offer is a view of its own for each way it names the device's
    // version (numbers, or that they could not be read).
    if (auto* offer = qobject_cast<CDialogNewUpdateFound*>(box)) {
      text += ":" + offer->m_staticCurrentVersion->text().toStdString();
    }
    const bool bNew = m_camera.FirstBox(text);
    const std::string name = m_boxName + (m_nBoxes++ > 0 ? "-" + std::to_string(m_nBoxes) : std::string());
    m_camera.Shoot(box, name, {}, bNew);
  }

  Camera& m_camera;
  testsupport::TempDataFolder m_data;
  std::unique_ptr<SimWorld> m_world;
  testsupport::RecordingDesktop m_desktop;
  std::unique_ptr<platform::IDesktop> m_missingOpener;  // OpenersCannotStart
  std::optional<platform::ScopedLayers> m_layers;
  testsupport::InstantClock m_clock;
  ProposedNameChooser m_chooser{m_data.File("")};
  std::unique_ptr<CUpdaterDlg> m_dlg;
  testsupport::BoxAnswerer m_answers;
  std::shared_ptr<Hold> m_hold;
  int m_nHoldBlock = 20;
  std::string m_boxName = "box";
  int m_nBoxes = 0;
};

// --- the scenes ---

// No device yet: the welcome page, the language chooser, the About box, the
// recognition page, and an identification that finds nothing.
void StartWithoutDevice(Camera& camera, int nLanguage) {
  Scene s(camera, nLanguage, {});
  s.Shoot("welcome");
  s.NameBoxes("language-chooser");
  s.Dlg().OnManagerLanguage();
  s.NameBoxes("about");
  s.Dlg().OnBnClickedAbout();
  s.Click(s.Dlg().m_btnNext);
  s.Shoot("recognition");
  s.NameBoxes("recognition-not-found-box");
  s.Click(s.Dlg().m_btnNext);
  s.Shoot("recognition-not-found");
}

// On a system where no program can be started to open a link: the About
// box's F1 (the online help) ends in the box that says so, with the
// address. The report's Save dialog, drawn in the window's process as the
// tour has it, with the report's file type, over a folder that holds an
// earlier report.
void OpenerAndReportDialog(Camera& camera, int nLanguage) {
  {
    Scene s(camera, nLanguage, {});
    s.OpenersCannotStart();
    const std::string told = FormatText(GetStrNotOpened(nLanguage), {s.Dlg().OnlineHelpUrl()});
    bool bTold = false;
    const std::function<void(QWidget*)> shoot = s.Answers().m_onBox;
    s.Answers().m_onBox = [&](QWidget* box) {
      shoot(box);
      if (auto* about = qobject_cast<CAboutDlg*>(box)) {
        QTest::keyClick(about, Qt::Key_F1);
        s.NameBoxes("help-not-opened-box");
      }
      const auto* message = qobject_cast<CDialogMessageBox*>(box);
      if (message != nullptr && message->m_strText == told) bTold = true;
    };
    s.NameBoxes("about-f1");
    s.Dlg().OnBnClickedAbout();
    if (!Pump([&] { return bTold; })) camera.Fail("help not opened: no box says \"" + told + "\"");
    s.Answers().m_onBox = shoot;
  }
  {
    Scene s(camera, nLanguage, {});
    testsupport::WriteFile(s.Data().File("20240501093000_DiagnosticLog.ovmgrlog"), "an earlier report");
    const std::string filter = GetStrDiagnosticLogFilter(nLanguage);
    bool bSeen = false;
    s.Answers().m_onBox = [&](QWidget* box) {
      auto* dialog = qobject_cast<QFileDialog*>(box);
      if (dialog == nullptr) return;
      bSeen = true;
      // Shot once its folder is listed (the earlier report in it); it is
      // cancelled after.
      s.Answers().m_bAnswer = false;
      auto* list = dialog->findChild<QListView*>("listView");
      if (list == nullptr || !Pump([&] { return list->model()->rowCount(list->rootIndex()) > 0; })) {
        camera.Fail("report's Save dialog: its folder is not listed");
      }
      camera.Shoot(dialog, "diagnostic-log-save-dialog");
      auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
      if (types == nullptr || types->currentText().toStdString() != filter) {
        camera.Fail("report's Save dialog: the file type shown is \"" +
                    (types != nullptr ? types->currentText().toStdString() : std::string("none")) + "\", not \"" +
                    filter + "\"");
      }
      s.Answers().m_bAnswer = true;
    };
    s.Dlg().OnMenuDiagnosticLog();
    if (!bSeen) camera.Fail("report's Save dialog: not shown");
  }
}

// A newer program on the server: the offer at start, declined.
void ProgramUpdateOffer(Camera& camera, int nLanguage) {
  Scene s(camera, nLanguage, {"--program-version", "9.0"});
  CDialogDeviceSelection& welcome = s.Dlg().m_dlgDeviceSelection;
  welcome.m_bUpdateChecked = 0;
  s.NameBoxes("program-update-offer");
  s.Answers().m_bDeclineQuestions = true;
  testsupport::RunAppUpdateCheck(s.Dlg());
  if (welcome.m_bUpdateChecked == 0) camera.Fail("program update: the server's list was not read");
}

// A settings file that cannot be written (a folder stands in its place)
// once a value of it changes with the device found: the status line says
// so after the recognition's own status. The folder takes the file's place
// once the welcome page's own write has ended, which would otherwise take
// the place first or not, as the threads go.
void SettingsFileNotWritten(Camera& camera, int nLanguage) {
  Scene s(camera, nLanguage, {"--device", "0x3340", "--name", "Rider"});
  s.Click(s.Dlg().m_btnNext);
  if (!testsupport::SettingsWritten(s.Dlg())) camera.Fail("settings not saved: the first write did not end");
  std::error_code ec;
  std::filesystem::remove(SettingsFilePath(), ec);
  std::filesystem::create_directories(SettingsFilePath() / "in the way", ec);
  s.NameBoxes("settings-not-saved-box");
  s.Dlg().m_strCurrentPath = "/home/rider/firmware/";  // written with the next change of the window
  s.Click(s.Dlg().m_btnNext);
  // The window told how its write ended.
  if (!testsupport::SettingsWritten(s.Dlg())) camera.Fail("settings not saved: the write did not end");
  s.ShootFailure("settings-not-saved", false);
  // Whole, or its first sentence where the box has no room for all of it.
  const std::string shown = testsupport::ShownStatus(s.Dlg());
  if (shown.find(GetStrSettingsNotSaved(nLanguage)) == std::string::npos &&
      !shown.ends_with(GetStrSettingsNotSavedShort(nLanguage))) {
    camera.Fail("settings not saved: the status line does not say so");
  }
}

// A headset of fixed settings rows read through its chip, whose newer
// firmware the server offers: the update with its offer and progress, the
// restore of the previous firmware, the settings, FM radio and speed-dial
// tabs with their help, and the save question.
void HeadsetThroughItsChip(Camera& camera, int nLanguage) {
  Scene s(camera, nLanguage, {"--device", "0x4D15", "--version", "4.2", "--name", "Rider", "--server"});
  // Its second speed-dial number as a phone book writes it: blanks,
  // brackets and a hyphen.
  std::vector<uint16_t> written(kTextWordCount, 0);
  TextToWords(written, "+49 (89) 123-4");
  s.World().Devices()[0].chip->SetKey(0x2281, written);
  // Identified: the update page before it has read the server's index.
  s.Dlg().m_btnWelcome->click();
  s.Dlg().m_btnNext->click();
  s.Dlg().m_btnNext->click();
  if (s.Dlg().m_nPage != 3) return camera.Fail("headset: not identified");
  s.Shoot("update");
  s.NameBoxes("update-offer");
  if (!s.RunOfferedUpdate("update-progress")) return camera.Fail("headset: the update did not end");
  s.Shoot("update-done");

  s.Click(s.Dlg().m_btnRestore);
  if (s.Dlg().m_nPage != 4) return camera.Fail("headset: no restore page");
  s.VisitTabs("restore");
  s.NameBoxes("restore-box");
  s.HoldNextTransfer();
  s.Dlg().m_btnAction->click();
  Pump([&] { return !s.Restore().IsDownloading(); });
  QCoreApplication::processEvents();
  if (!s.RunJob("restore-progress")) return camera.Fail("headset: the restore did not end");
  s.Shoot("restore-done");

  s.Click(s.Dlg().m_btnSettings);
  if (s.Dlg().m_nPage < 5) return camera.Fail("headset: no settings page");
  int nTab = 0;
  s.VisitTabs("settings", [&] { s.OpenHelpBoxes("settings-help-" + std::to_string(++nTab)); });
  if (s.Dlg().m_dlgDeviceSetting.m_btnShowNote->isVisible()) {
    s.NameBoxes("settings-note");
    s.Dlg().m_dlgDeviceSetting.m_btnShowNote->click();
  }
  // What the fields say where something is typed or pasted: a preset out
  // of the region's range, kept as typed and marked, and the box when it is
  // left so; a speed-dial number pasted with characters it cannot hold and
  // too long, and the first key in a number the device holds with such
  // characters.
  s.Dlg().GoToFmRadioPage(true);
  CDialogDeviceSettingSecond& fm = s.Dlg().m_dlgDeviceSettingSecond;
  if (!fm.PresetCheck(0)->isChecked()) fm.PresetCheck(0)->click();
  s.ReadyToType(fm.PresetEdit(0));
  fm.PresetEdit(0)->selectAll();
  QTest::keyClicks(fm.PresetEdit(0), FmDecimalMark(nLanguage) == ',' ? "120,5" : "120.5");
  s.Shoot("fm-preset-kept-out-of-range");
  s.ShootTip("fm-preset-out-of-range", fm.PresetEdit(0));
  s.NameBoxes("fm-preset-range-box");
  fm.ValidatePresetEdit(0);
  fm.m_btnCancelChanges->click();
  s.Dlg().GoToSpeedDialPage(true);
  QLineEdit* number = s.Dlg().m_dlgDeviceSettingSpeedDial.m_editNumber[0];
  number->clear();
  QApplication::clipboard()->setText("+44 (0) 1234 567 890 1234 567");
  s.ReadyToType(number);
  QTest::keyClick(number, Qt::Key_V, Qt::ControlModifier);
  s.ShootTip("speed-dial-paste-cut", number);
  QLineEdit* held = s.Dlg().m_dlgDeviceSettingSpeedDial.m_editNumber[1];
  if (held->text() != "+49 (89) 123-4") camera.Fail("headset: its speed-dial number is not shown as it holds it");
  s.ReadyToType(held);
  held->end(false);
  QTest::keyClicks(held, "5");
  s.ShootTip("speed-dial-first-edit", held);

  // A changed speed-dial number, and a page change: the save question.
  s.Dlg().GoToSpeedDialPage(true);
  s.Dlg().m_dlgDeviceSettingSpeedDial.m_editNumber[2]->setText("112");
  s.NameBoxes("save-question");
  s.Answers().m_bDeclineQuestions = true;
  s.Click(s.Dlg().m_btnWelcome);
}

// A device whose name is longer than the header's line: the line ends in an
// ellipsis, on every page.
void LongDeviceName(Camera& camera, int nLanguage) {
  Scene s(camera, nLanguage,
          {"--device", "0x4D15", "--name", "Winding Roads of the Northern Coast by the Fjords and Mountain Passes"});
  s.Identify();
  if (s.Dlg().m_nPage != 3) return camera.Fail("long name: not identified");
  s.Shoot("long-device-name");
  if (!s.Dlg().m_staticTitle->text().endsWith(QChar(0x2026))) camera.Fail("long name: the header shows no ellipsis");
}

// The restore page of a device this program has not updated yet: no
// backup, said as such and not as a failure.
void RestoreBeforeAnyBackup(Camera& camera, int nLanguage) {
  Scene s(camera, nLanguage, {"--device", "0x3340", "--version", "1.2", "--server"});
  s.Identify();
  s.Click(s.Dlg().m_btnRestore);
  if (s.Dlg().m_nPage != 4) return camera.Fail("no backup yet: no restore page");
  s.Shoot("restore-no-backup-yet");
  if (s.Dlg().m_strStatus[nLanguage] != GetStrNoBackupYet(nLanguage) || s.Dlg().m_bStatusOk == 0) {
    camera.Fail("no backup yet: the status line says \"" + testsupport::ShownStatus(s.Dlg()) + "\"");
  }
}

// A headset whose store refuses its reads, with no server to reach: the
// update and restore pages say that the server cannot be reached and,
// below it, that its version and settings could not be read; with the
// settings file that cannot be written, its notice below both. A save of
// the settings shown with their defaults asks first, NO its default.
void UnreadWithoutServer(Camera& camera, int nLanguage) {
  Scene s(camera, nLanguage, {"--device", "0x4D65", "--ps-unreadable"});
  s.Click(s.Dlg().m_btnNext);
  if (!testsupport::SettingsWritten(s.Dlg())) camera.Fail("unread, no server: the first write did not end");
  s.NameBoxes("unread-no-server-box");
  s.Identify();
  if (s.Dlg().m_nPage != 3) return camera.Fail("unread, no server: not identified");
  // The update page reads the server's index; the restore page, with no
  // archive of the model yet, says that there is no backup.
  const auto says = [&](const char* view) {
    const std::string shown = testsupport::ShownStatus(s.Dlg());
    const bool bServer = s.Dlg().m_nPage != 3 || shown.find(GetStrCannotConnectServer(nLanguage)) != std::string::npos;
    if (!bServer || shown.find(GetStrVersionNotRead(nLanguage)) == std::string::npos) {
      camera.Fail(std::string("unread, no server: the ") + view + " says \"" + shown + "\"");
    }
  };
  s.Shoot("unread-no-server-update");
  says("update page");
  s.Click(s.Dlg().m_btnRestore);
  s.Shoot("unread-no-server-restore");
  says("restore page");

  std::error_code ec;
  std::filesystem::remove(SettingsFilePath(), ec);
  std::filesystem::create_directories(SettingsFilePath() / "in the way", ec);
  s.Dlg().m_strCurrentPath = "/home/rider/firmware/";  // written with the next change of the window
  s.Click(s.Dlg().m_btnUpdate);
  if (!testsupport::SettingsWritten(s.Dlg())) camera.Fail("unread, no server: the write did not end");
  s.ShootFailure("unread-no-server-not-saved-update", false);
  says("update page with the settings notice");
  s.Click(s.Dlg().m_btnRestore);
  s.ShootFailure("unread-no-server-not-saved-restore", false);
  says("restore page with the settings notice");

  s.Click(s.Dlg().m_btnSettings);
  s.Dlg().GoToSpeedDialPage(true);
  if (s.Dlg().m_nPage != 7) return camera.Fail("unread, no server: no speed-dial page");
  QTest::keyClicks(s.Dlg().m_dlgDeviceSettingSpeedDial.m_editNumber[2], "5");
  bool bAsked = false;
  const std::function<void(QWidget*)> shoot = s.Answers().m_onBox;
  s.Answers().m_onBox = [&](QWidget* box) {
    shoot(box);
    const auto* question = qobject_cast<CDialogMessageBox*>(box);
    if (question == nullptr || question->m_strText.find(GetStrOverwriteUnread(nLanguage)) == std::string::npos) return;
    bAsked = true;
    if (!question->m_btnCancel->isDefault() || question->m_btnOk->isDefault()) {
      camera.Fail("unread, no server: YES is the default of the question before defaults are written");
    }
  };
  s.NameBoxes("save-defaults-question");
  s.Answers().m_bDeclineQuestions = true;
  s.Dlg().OnBnClickedAction();  // SAVE
  s.Answers().m_onBox = shoot;
  if (!bAsked) camera.Fail("unread, no server: no question before the defaults are written");
}

// A model found over HID with a grid of settings: the update sent as one
// image with a restart, and its settings grid with the help of every row.
void GridModelOverHid(Camera& camera, int nLanguage) {
  Scene s(camera, nLanguage, {"--device", "0x3340", "--version", "1.2", "--server"});
  s.Dlg().m_btnNext->click();
  s.Dlg().m_btnNext->click();
  if (s.Dlg().m_nPage != 3) return camera.Fail("0x3340: not identified");
  s.NameBoxes("hid-update-offer");
  if (!s.RunOfferedUpdate("hid-update-progress")) return camera.Fail("0x3340: the update did not end");
  s.Shoot("hid-update-done");
  // The restore page of a grid model: its backed-up settings as a list.
  s.Click(s.Dlg().m_btnRestore);
  if (s.Dlg().m_nPage != 4) return camera.Fail("0x3340: no restore page");
  int nRestoreTab = 0;
  s.VisitTabs("hid-restore", [&] { s.ScrollGrid("hid-restore-tab" + std::to_string(++nRestoreTab)); });
  // The restore under way: its bar beside the list of backed-up settings.
  s.NameBoxes("hid-restore-box");
  s.HoldNextTransfer();
  s.Dlg().m_btnAction->click();
  Pump([&] { return !s.Restore().IsDownloading(); });
  QCoreApplication::processEvents();
  if (!s.RunJob("hid-restore-progress")) return camera.Fail("0x3340: the restore did not end");
  s.Click(s.Dlg().m_btnSettings);
  int nTab = 0;
  s.VisitTabs("hid-settings", [&] {
    s.ScrollGrid("hid-settings-tab" + std::to_string(nTab + 1));
    s.OpenHelpBoxes("hid-settings-help-" + std::to_string(++nTab));
  });
}

// Grid models of every part of the catalogue, which the program cannot find
// on USB (the launcher identifies them): each settings tab with its rows
// and their help.
void GridModelsOfTheCatalogue(Camera& camera, int nLanguage) {
  const std::vector<std::pair<const char*, const char*>> models = {
      {"0x4310", "1.0"}, {"0x5424", "2.1"}, {"0x4023", "1.3"}, {"0x5590", "1.1"}, {"0x5610", "2.0"},
      {"0x6310", "1.2"}, {"0x3110", "1.4"}, {"0x3170", "1.0"}, {"0x6801", "1.1"}, {"0x3211", "1.2"},
      {"0x3162", "1.0"}, {"0x5710", "1.0"}, {"0x6010", "2.3"}, {"0x3030", "1.1"},
  };
  for (const auto& [model, version] : models) {
    Scene s(camera, nLanguage, {"--device", model, "--version", version});
    s.Identify();
    const std::string name = std::string("grid-") + model;
    if (s.Dlg().m_nPage != 3) {
      camera.Fail(name + ": not identified");
      continue;
    }
    s.Click(s.Dlg().m_btnSettings);
    if (s.Dlg().m_nPage < 5) continue;  // a model without settings
    int nTab = 0;
    s.VisitTabs(name, [&] {
      s.ScrollGrid(name + "-tab" + std::to_string(nTab + 1));
      s.OpenHelpBoxes(name + "-help-" + std::to_string(++nTab));
    });
  }
}

// A download that ended as outcome.
FileDownloadResult EndedAs(DownloadOutcome outcome) {
  FileDownloadResult result;
  result.outcome = outcome;
  return result;
}

// A download whose body was not the file asked for.
FileDownloadResult NotTheFile() { return EndedAs(DownloadOutcome::kNotTheFile); }

// The names in a folder.
std::set<std::string> Listing(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) names.insert(entry.path().filename());
  return names;
}

// An earlier file at path, and a check that a failed download left it byte
// for byte, with nothing beside it. The folder is listed once the window's
// writes of its settings file (which may share the folder) have ended.
class EarlierFile {
 public:
  EarlierFile(CUpdaterDlg& dlg, std::filesystem::path path, std::string bytes)
      : m_dlg(dlg), m_path(std::move(path)), m_bytes(std::move(bytes)) {
    std::filesystem::create_directories(m_path.parent_path());
    testsupport::WriteFile(m_path, m_bytes);
    m_listing = SettledListing();
  }
  void Check(Camera& camera, const std::string& name) const {
    if (testsupport::ReadFile(m_path) != m_bytes) camera.Fail(name + ": the earlier file was replaced");
    if (SettledListing() != m_listing) camera.Fail(name + ": the download left files in its folder");
  }

 private:
  std::set<std::string> SettledListing() const {
    testsupport::SettingsWritten(m_dlg);
    return Listing(m_path.parent_path());
  }

  CUpdaterDlg& m_dlg;
  std::filesystem::path m_path;
  std::string m_bytes;
  std::set<std::string> m_listing;
};

// What the server answers in place of its files (--server-answer): each
// answer for the firmware index, named on the update page in the error
// colour; a page or a file cut short in place of a firmware file, a backup
// and the program's update file, each named as such while the earlier file
// stays as it was.
void ServerAnswers(Camera& camera, int nLanguage) {
  using enum ServerListAnswer;
  const struct {
    const char* answer;
    ServerListOutcome outcome;
  } indexAnswers[] = {
      {"html", {kNotAList, 0}},    {"garbage", {kNotAList, 0}}, {"404", {kNotOnServer, 404}},
      {"410", {kNotOnServer, 410}}, {"403", {kRefused, 403}},    {"500", {kRefused, 500}},
      {"empty", {kEmpty, 0}},      {"cut", {kBrokenOff, 0}},    {"large", {kTooLarge, 0}},
  };
  for (const auto& a : indexAnswers) {
    const std::string name = std::string("index-") + a.answer;
    Scene s(camera, nLanguage, {"--device", "0x3340", "--version", "1.2", "--server-answer", "index=" + std::string(a.answer)});
    s.NameBoxes(name + "-box");
    s.Identify();
    s.ShootFailure(name, false);
    if (s.Update().m_staticLatestVersion->text().toStdString() != ServerListFailureText(a.outcome, nLanguage)) {
      camera.Fail(name + ": the update page does not say what came back for the index");
    }
    if (s.Dlg().m_strStatus[nLanguage] != ServerListFailureText(a.outcome, nLanguage)) {
      camera.Fail(name + ": the status line does not say what came back for the index");
    }
  }
  {
    // The server refuses the firmware file its index lists.
    Scene s(camera, nLanguage, {"--device", "0x3340", "--version", "1.2", "--server-answer", "firmware=403"});
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    s.NameBoxes("firmware-refused-box");
    if (!s.TakeOffer()) camera.Fail("firmware refused: the download did not end");
    s.ShootFailure("firmware-download-refused", false);
    if (s.Dlg().m_strStatus[nLanguage].find("403") == std::string::npos) {
      camera.Fail("firmware refused: the status does not name the server's answer");
    }
  }
  const struct {
    const char* answer;
    DownloadOutcome outcome;
  } fileAnswers[] = {
      {"html", DownloadOutcome::kNotTheFile},
      {"truncated", DownloadOutcome::kNotTheFile},
      {"cut", DownloadOutcome::kBrokenOff},
      {"large", DownloadOutcome::kTooLarge},
  };
  for (const auto& [answer, outcome] : fileAnswers) {
    // A good file of the offered name is in the data folder already.
    const std::string name = std::string("firmware-") + answer;
    Scene s(camera, nLanguage, {"--device", "0x3340", "--version", "1.2", "--server-answer", "firmware=" + std::string(answer)});
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    s.NameBoxes(name + "-box");
    std::optional<EarlierFile> earlier;
    s.Chooser().m_onSave = [&](const std::filesystem::path& path) { earlier.emplace(s.Dlg(), path, "a good firmware file"); };
    if (!s.TakeOffer()) camera.Fail(name + ": the download did not end");
    s.ShootFailure(name, false);
    if (!earlier) camera.Fail(name + ": no file was chosen");
    else earlier->Check(camera, name);
    if (s.Dlg().m_strStatus[nLanguage] != FirmwareDownloadFailureText(EndedAs(outcome), nLanguage)) {
      camera.Fail(name + ": the status does not say what came back for the firmware file");
    }
  }
  {
    // The update runs (and archives the settings); the backup the restore
    // then asks for comes back as a page, with the backup there already.
    Scene s(camera, nLanguage, {"--device", "0x3340", "--version", "1.2", "--server-answer", "backup=html"});
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    s.NameBoxes("backup-html-box");
    if (!s.RunOfferedUpdate("")) return camera.Fail("backup html: the update did not end");
    s.Click(s.Dlg().m_btnRestore);
    if (s.Dlg().m_nPage != 4) return camera.Fail("backup html: no restore page");
    const EarlierFile earlier(s.Dlg(), s.Data().File(GetModelName(0x3340, 1) + ".img"), "the backup kept here");
    s.Dlg().m_btnAction->click();
    Pump([&] { return !s.Restore().IsDownloading(); });
    QCoreApplication::processEvents();
    s.ShootFailure("backup-html", false);
    earlier.Check(camera, "backup html");
    if (s.Dlg().m_strStatus[nLanguage] != BackupDownloadFailureText(NotTheFile(), nLanguage)) {
      camera.Fail("backup html: the status does not say the server sent no firmware file");
    }
  }
  for (const auto& [answer, outcome] : fileAnswers) {
    if (std::string_view(answer) == "truncated") continue;  // as html: not the file
    // YES to the program's update, which comes back as the answer.
    const std::string name = std::string("installer-") + answer;
    Scene s(camera, nLanguage, {"--program-version", "9.0", "--server-answer", "installer=" + std::string(answer)});
    CDialogDeviceSelection& welcome = s.Dlg().m_dlgDeviceSelection;
    welcome.m_bUpdateChecked = 0;
    const EarlierFile earlier(s.Dlg(), s.Data().File("Updates") / "OrvalisDeviceManager-9.0.tar.gz",
                              "an earlier update file");
    s.NameBoxes(name + "-box");
    testsupport::RunAppUpdateCheck(s.Dlg());
    if (!welcome.IsDownloading() || !Pump([&] { return !welcome.IsDownloading(); })) {
      return camera.Fail(name + ": the download did not run");
    }
    s.ShootFailure(name, false);
    earlier.Check(camera, name);
    if (s.Dlg().m_strStatus[nLanguage] != UpdateDownloadFailureText(EndedAs(outcome), nLanguage)) {
      camera.Fail(name + ": the status does not say what came back for the update file");
    }
  }
}

// What the user sees when something goes wrong: a device this user may not
// open, a device that does not answer, one whose USB link fails, a device
// that leaves during an update, and one pulled in its transfer and plugged in
// again in its update mode, beside another unit of its model or at another
// port; a device in firmware-management mode and its
// update; a device waited for after its update, and another device plugged
// in in its place; settings shown with their
// defaults; the camera with and without its memory card; an update through
// the chip on a system that has not enabled changes through it.
void FaultsAndModes(Camera& camera, int nLanguage) {
  {
    Scene s(camera, nLanguage, {"--device", "0x3340", "--fault", "permission-denied"});
    s.NameBoxes("permission-denied-box");
    s.Identify();
    s.ShootFailure("permission-denied", true);
  }
  {
    Scene s(camera, nLanguage, {"--device", "0x6811", "--fault", "no-reply"});
    s.NameBoxes("no-reply-box");
    s.Identify();
    s.ShootFailure("no-reply", true);
  }
  {
    // It tells its name, then every transfer fails on the link.
    Scene s(camera, nLanguage, {"--device", "0x3310", "--fault", "link-error:1"});
    s.NameBoxes("link-error-box");
    s.Identify();
    s.ShootFailure("link-error", true);
  }
  {
    Scene s(camera, nLanguage, {"--device", "0x4D10", "--fault", "no-reply"});
    s.NameBoxes("no-reply-chip-box");
    s.Identify();
    s.ShootFailure("no-reply-chip", true);
  }
  {
    // It tells its model and address, then its commands stall on the link.
    Scene s(camera, nLanguage, {"--device", "0x4D10", "--fault", "link-error:2"});
    s.NameBoxes("link-error-chip-box");
    s.Identify();
    s.ShootFailure("link-error-chip", true);
  }
  {
    Scene s(camera, nLanguage, {"--device", "0x4D10", "--server", "--fault", "disconnect-during-update"});
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    s.NameBoxes("disconnect-box");
    s.HoldAtBlock(2);  // the device leaves at the third
    if (!s.RunOfferedUpdate("disconnect-progress")) camera.Fail("disconnect: the update did not end");
    // The device gone is named, with what to do, and forgotten.
    s.ShootFailure("disconnect", true);
  }
  {
    // The same over HID: the device leaves at the second chunk of its image.
    Scene s(camera, nLanguage, {"--device", "0x3340", "--server", "--fault", "disconnect-during-update"});
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    s.NameBoxes("disconnect-hid-box");
    if (!s.RunOfferedUpdate("")) camera.Fail("disconnect over HID: the update did not end");
    s.ShootFailure("disconnect-hid", true);
  }
  {
    // Pulled out in the middle of its transfer and plugged in again where
    // it was, the unit runs on in its update mode, where it tells no
    // address; another unit of its model tells its own beside it. The
    // retry changes neither, and says that the recognised device does not
    // identify itself, with the ways out.
    Scene s(camera, nLanguage, {"--device", "0x3340", "--name", "Alpha", "--fault", "disconnect-during-update",
                                "--device", "0x3340", "--name", "Beta", "--server"});
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    s.NameBoxes("unit-untold-beside-other-box");
    if (s.PulledAndBackInItsUpdateMode("unit untold beside another")) {
      if (!s.RunOfferedUpdate("")) camera.Fail("unit untold beside another: the retry did not end");
      s.ShootFailure("unit-untold-beside-other", false);
      const std::string said = UpdateFailureText(3, 0x3340, GetStrUnitUntoldBesideOther, "", nLanguage);
      if (s.Dlg().m_strStatus[nLanguage] != said) {
        camera.Fail("unit untold beside another: the status line says \"" + s.Dlg().m_strStatus[nLanguage] + "\"");
      }
    }
  }
  {
    // The same unit alone, recognised again in its update mode where it
    // was, then plugged in at another port: the update says that a device
    // of its model is connected elsewhere without telling whether it is
    // the recognised one, and what to do.
    Scene s(camera, nLanguage, {"--device", "0x3340", "--name", "Alpha", "--fault", "disconnect-during-update",
                                "--server"});
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    s.NameBoxes("unit-elsewhere-box");
    std::string reply;
    const bool bBack = s.PulledAndBackInItsUpdateMode("unit elsewhere");
    const bool bMoved = bBack && s.World().Hotplug("move 1", &reply) && reply.find("update mode") != std::string::npos;
    if (bBack && !bMoved) camera.Fail("unit elsewhere: not moved in its update mode: " + reply);
    if (bMoved) {
      if (!s.RunOfferedUpdate("")) camera.Fail("unit elsewhere: the update did not end");
      s.ShootFailure("unit-elsewhere", false);
      const std::string said = UpdateFailureText(3, 0x3340, GetStrUnitElsewhere, "", nLanguage);
      if (s.Dlg().m_strStatus[nLanguage] != said) {
        camera.Fail("unit elsewhere: the status line says \"" + s.Dlg().m_strStatus[nLanguage] + "\"");
      }
    }
  }
  {
    // Found in firmware-management mode, updated, and back as itself.
    Scene s(camera, nLanguage, {"--device", "0x4D10", "--firmware-mode", "--name", "Rider", "--server"});
    s.NameBoxes("firmware-mode-box");
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    s.Shoot("firmware-mode");
    s.NameBoxes("firmware-mode-update-box");
    if (!s.RunOfferedUpdate("firmware-mode-progress")) camera.Fail("firmware-management mode: the update did not end");
    s.Shoot("firmware-mode-done");
    const CUpdaterDlg& dlg = s.Dlg();
    if (dlg.m_bStatusOk == 0 || dlg.m_nUsbStatus != 0x4D10 || dlg.m_deviceProfile.m_strDeviceName != "Rider") {
      camera.Fail("firmware-management mode: not identified again as itself after its update: \"" +
                  testsupport::ShownStatus(dlg) + "\"");
    }
  }
  {
    // The same with a store that cannot be read: back as the model its
    // product id names, with that model's name; the header and the status
    // line say that its version could not be read, and the firmware just
    // sent is not offered again.
    Scene s(camera, nLanguage, {"--device", "0x4D15", "--firmware-mode", "--ps-unreadable", "--server"});
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    s.NameBoxes("version-unread-update-box");
    if (!s.RunOfferedUpdate("")) camera.Fail("version not read: the update did not end");
    const int nOffers = s.Answers().m_nOffers;
    s.Settle();
    s.Shoot("version-unread");
    const CUpdaterDlg& dlg = s.Dlg();
    if (dlg.m_staticVersion->text().toStdString() != GetStrHeaderVersionNotRead(nLanguage)) {
      camera.Fail("version not read: the header shows \"" + dlg.m_staticVersion->text().toStdString() + "\"");
    }
    if (s.Answers().m_nOffers != nOffers) camera.Fail("version not read: the same firmware is offered again");
    if (dlg.m_bStatusOk != 0) camera.Fail("version not read: the note is not in the warning colour");
  }
  {
    // The chip takes its firmware and does not come back at once: the
    // status line says that the program waits for it.
    Scene s(camera, nLanguage, {"--device", "0x4D10", "--server"});
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    s.World().Devices()[0].chip->SetReturn(sim::SimDfuReturn::kNever);
    s.NameBoxes("device-wait-box");
    if (!s.TakeOffer()) camera.Fail("device wait: the download did not end");
    const std::string waiting = JoinAfterSentence(GetStrOperationRunning(3, 0, nLanguage),
                                                  GetStrWaitingForDevice(nLanguage), nLanguage);
    if (!s.RunUntilStatus(waiting)) camera.Fail("device wait: the status line does not say that it waits");
    s.Shoot("waiting-for-device");
    s.World().Devices()[0].chip->ComeBack();
    if (!testsupport::RunUntilTheJobEnds(s.Dlg(), &s.World().Bus().Dfu())) camera.Fail("device wait: did not end");
    if (s.Dlg().m_bStatusOk == 0) camera.Fail("device wait: the device that came back is not a success");
  }
  {
    // The chip takes its firmware and stays away, and another model is
    // plugged in: the status line says so, and the update ends as not the
    // recognised device.
    Scene s(camera, nLanguage, {"--device", "0x4D10", "--server", "--fault", "replaced-after-update"});
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    s.NameBoxes("other-device-box");
    if (!s.TakeOffer()) camera.Fail("another device: the download did not end");
    const std::string other = JoinAfterSentence(GetStrOperationRunning(3, 0, nLanguage),
                                                GetStrOtherDeviceConnected(nLanguage), nLanguage);
    if (!s.RunUntilStatus(other)) camera.Fail("another device: the status line does not say that it is there");
    s.Update().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);  // the bar as a second later
    s.Shoot("other-device-connected");
    if (!testsupport::RunUntilTheJobEnds(s.Dlg(), &s.World().Bus().Dfu())) camera.Fail("another device: did not end");
    s.ShootFailure("other-device-not-the-updated-one", false);
    if (s.Dlg().m_nDeviceTarget != 0x4D10) camera.Fail("another device: taken for the updated one");
  }
  {
    // The chip comes back with the firmware it ran, where the server's was
    // sent: the update ends saying so.
    Scene s(camera, nLanguage, {"--device", "0x4D10", "--server"});
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    s.World().Devices()[0].chip->SetReturn(sim::SimDfuReturn::kOldVersion);
    s.NameBoxes("earlier-firmware-box");
    if (!s.TakeOffer()) camera.Fail("earlier firmware: the download did not end");
    if (!testsupport::RunUntilTheJobEnds(s.Dlg(), &s.World().Bus().Dfu())) camera.Fail("earlier firmware: did not end");
    s.ShootFailure("earlier-firmware", false);
    const std::string said = JoinSentences(GetStrOperationFailed(3, 0x4D10, nLanguage),
                                           GetStrStillEarlierFirmware(nLanguage), nLanguage, "[9][13]");
    if (s.Dlg().m_strStatus[nLanguage] != said) camera.Fail("earlier firmware: the status line does not say so");
  }
  {
    // The chip falls silent as the update checks it: the update ends saying
    // that it does not answer, with the step's code.
    Scene s(camera, nLanguage, {"--device", "0x4D10", "--server"});
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    s.NameBoxes("update-no-answer-box");
    s.World().Devices()[0].chip->FallSilentAfter(0);
    if (!s.TakeOffer()) camera.Fail("update no answer: the download did not end");
    if (!testsupport::RunUntilTheJobEnds(s.Dlg(), &s.World().Bus().Dfu())) camera.Fail("update no answer: did not end");
    s.ShootFailure("update-no-answer", false);
    const std::string said = JoinSentences(GetStrOperationFailed(3, 0x4D10, nLanguage),
                                           GetStrDeviceNotAnswering(nLanguage), nLanguage, "[9][3]");
    if (s.Dlg().m_strStatus[nLanguage] != said) camera.Fail("update no answer: the status line does not say so");
  }
  {
    // A restore that does not take: the chip, updated, comes back with the
    // firmware it ran where the earlier backup was sent; the restore page
    // says that it still runs the same firmware as before.
    Scene s(camera, nLanguage, {"--device", "0x4D10", "--server"});
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    s.NameBoxes("same-firmware-update-box");
    if (!s.RunOfferedUpdate("")) return camera.Fail("restore that does not take: the update did not end");
    s.Click(s.Dlg().m_btnRestore);
    if (s.Dlg().m_nPage != 4) return camera.Fail("restore that does not take: no restore page");
    s.World().Devices()[0].chip->SetReturn(sim::SimDfuReturn::kOldVersion);
    s.NameBoxes("same-firmware-restore-box");
    s.Dlg().m_btnAction->click();
    Pump([&] { return !s.Restore().IsDownloading(); });
    QCoreApplication::processEvents();
    if (!testsupport::RunUntilTheJobEnds(s.Dlg(), &s.World().Bus().Dfu())) {
      camera.Fail("restore that does not take: did not end");
    }
    s.ShootFailure("restore-same-firmware", false);
    const std::string said = JoinSentences(GetStrOperationFailed(4, 0x4D10, nLanguage),
                                           GetStrStillEarlierFirmware(nLanguage), nLanguage, "[9][13]");
    if (s.Dlg().m_strStatus[nLanguage] != said) camera.Fail("restore that does not take: the status line does not say so");
  }
  {
    // The settings cannot be archived before a chip's update: while the box
    // that says so waits for its OK, the status line says it too, as a
    // warning.
    Scene s(camera, nLanguage, {"--device", "0x4D10", "--server"});
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    std::filesystem::create_directories(SettingsArchivePath(GetModelName(0x4D10, 1)));
    s.NameBoxes("backup-failed-box");
    bool bShot = false;
    s.Answers().m_onBox = [&](QWidget* box) {
      const auto* message = qobject_cast<CDialogMessageBox*>(box);
      if (bShot || message == nullptr || message->m_strText != GetStrBackupFailed(nLanguage)) return;
      bShot = true;
      s.ShootFailure("backup-failed-status", false);
    };
    if (!s.TakeOffer()) camera.Fail("backup failed: the download did not end");
    if (!testsupport::RunUntilTheJobEnds(s.Dlg(), &s.World().Bus().Dfu())) camera.Fail("backup failed: did not end");
    s.Answers().m_onBox = nullptr;
    if (!bShot) camera.Fail("backup failed: no box said so");
  }
  {
    // Its settings do not all answer: each settings tab names the settings
    // it shows with their defaults.
    Scene s(camera, nLanguage, {"--device", "0x3340", "--version", "1.2", "--fault", "link-error:4"});
    s.NameBoxes("settings-unread-box");
    s.Identify();
    s.Click(s.Dlg().m_btnSettings);
    if (s.Dlg().m_nPage < 5) return camera.Fail("settings not read: no settings page");
    bool bWarned = false;
    s.VisitTabs("settings-unread", [&] { bWarned = bWarned || s.Dlg().m_bStatusOk == 0; });
    if (!bWarned) camera.Fail("settings not read: no settings page says so");
  }
  {
    Scene s(camera, nLanguage, {"--device", "0x3020", "--card"});
    s.NameBoxes("camera-box");
    s.Identify();
    s.Shoot("camera");
  }
  {
    Scene s(camera, nLanguage, {"--device", "0x3020"});
    s.NameBoxes("camera-no-card-box");
    s.Identify();
    s.ShootFailure("camera-no-card", true);
  }
  {
    // The server answers, but has no firmware for the model (one the
    // launcher does not update).
    Scene s(camera, nLanguage, {"--device", "0x5510", "--server"});
    s.NameBoxes("no-firmware-box");
    s.Identify();
    s.Shoot("no-firmware-for-model");
    if (s.Update().m_staticLatestVersion->text().toStdString() !=
        EndSentence(GetStrNoFirmwareForModel(nLanguage), nLanguage)) {
      camera.Fail("no firmware for the model: the update page does not say so");
    }
  }
  {
    Scene s(camera, nLanguage, {"--device", "0x4D10", "--server", "--chip-writes-disabled"});
    s.Dlg().m_btnNext->click();
    s.Dlg().m_btnNext->click();
    s.NameBoxes("chip-writes-box");
    // Refused before the device is touched: nothing is held, no progress.
    if (!s.TakeOffer() || !s.RunJob("")) camera.Fail("chip writes: the update did not end");
    s.ShootFailure("chip-writes-not-enabled", false);
  }
}

// Firmware versions at which the row sets of a block change: just below
// each firmware bound its cases test, and a late version.
std::vector<std::pair<int, int>> VersionsOf(const CatalogueBlock& block) {
  std::set<std::pair<int, int>> versions = {{9, 9}};
  for (const RowSetCase& c : block.cases) {
    for (const Condition& when : c.when) {
      if (when.kind != Condition::Kind::FirmwareBelow && when.kind != Condition::Kind::FirmwareBelowFour) continue;
      versions.insert(when.b > 0 ? std::pair{when.a, when.b - 1} : std::pair{when.a - 1, 9});
    }
  }
  return {versions.begin(), versions.end()};
}

// The grid of every block of the catalogue, at each firmware version that
// changes its rows, for each column layout of its models: checked, saved
// only when a check fails.
void EveryGridOfTheCatalogue(Camera& camera, int nLanguage) {
  Scene s(camera, nLanguage, {});
  CUpdaterDlg& dlg = s.Dlg();
  std::set<std::tuple<const RowSetCase*, std::array<int, 3>>> seen;
  for (const CatalogueBlock& block : SettingsCatalogueBlocks()) {
    std::vector<int> codes;
    for (const char* p = block.models; *p != '\0';) {
      char* end = nullptr;
      codes.push_back(int(std::strtol(p, &end, 16)));
      p = end;
      while (*p == ' ') ++p;
    }
    for (int nModel : codes) {
      for (const auto& [nMajor, nMinor] : VersionsOf(block)) {
        CDeviceProfile device;
        device.m_nModel = nModel;
        device.m_nVersionMajor = nMajor;
        device.m_nVersionMinor = nMinor;
        SettingsGridContext context;
        context.nDeviceTarget = nModel;
        context.nLanguage = nLanguage;
        context.pDevice = &device;
        context.pEdited = &device;
        const RowSetCase* rows = SelectRowSet(context);
        if (rows == nullptr || !seen.insert({rows, SettingsGridColumnWidths(nModel, nLanguage)}).second) continue;
        testsupport::ReachPage(dlg, 2, nModel, -1, nMajor, nMinor);
        GetSubPages(nModel, nMajor, nMinor, &dlg.m_nSubPageCount, dlg.m_nSubPageKind, &dlg.m_nSubPage, 3);
        dlg.GoToPage(5);
        if (dlg.m_nPage != 5) continue;
        char name[48];
        std::snprintf(name, sizeof name, "catalogue-0x%04X-%d.%d", unsigned(nModel), nMajor, nMinor);
        s.Shoot(name, false);
      }
    }
  }
}

}  // namespace

TourResult RunTour(const LaunchOptions& options) {
  TourResult result;
  Camera camera(options.tourFolder, result);
  const int nLanguage = options.nLanguage;
  try {
    StartWithoutDevice(camera, nLanguage);
    OpenerAndReportDialog(camera, nLanguage);
    ProgramUpdateOffer(camera, nLanguage);
    SettingsFileNotWritten(camera, nLanguage);
    HeadsetThroughItsChip(camera, nLanguage);
    LongDeviceName(camera, nLanguage);
    RestoreBeforeAnyBackup(camera, nLanguage);
    UnreadWithoutServer(camera, nLanguage);
    GridModelOverHid(camera, nLanguage);
    GridModelsOfTheCatalogue(camera, nLanguage);
    FaultsAndModes(camera, nLanguage);
    ServerAnswers(camera, nLanguage);
    EveryGridOfTheCatalogue(camera, nLanguage);
  } catch (const std::exception& e) {
    camera.Fail(e.what());
  }
  return result;
}

}  // namespace launcher
