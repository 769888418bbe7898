#pragma once
// The program's main window against the launcher's simulated world (the
// devices, server and card of the launcher's options), in a temporary data
// folder, driven as a user drives it: NEXT twice identifies the device and
// shows the update page; the page's timers are the test's to run, or run on
// their own (RunTheWindowsTimers).
//
//   testsupport::LauncherWindow w;
//   w.Open({"--device", "0x4D15", "--firmware-mode", "--server"});
//   if (HasFatalFailure()) return;
//   w.TakeOffer();
//   ASSERT_TRUE(testsupport::RunUntilTheJobEnds(w.Dlg(), &w.World().Bus().Dfu()));

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/UpdaterDlg.h"
#include "launcher/LaunchOptions.h"
#include "launcher/SimWorld.h"
#include "support/DialogFixture.h"
#include "support/RecordingDesktop.h"
#include "support/TempDataFolder.h"
#include "support/UpdateTestDoubles.h"

namespace testsupport {

// The user keeps the name and folder the save dialog of a download proposes.
class ProposedName final : public IFileChooser {
 public:
  std::optional<std::string> ChoosePackage(QWidget*, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseSaveFile(QWidget*, const std::string& folder, const std::string& name,
                                            const std::string&) override {
    return (std::filesystem::path(folder) / name).string();
  }
};

class LauncherWindow {
 public:
  // In a temporary data folder of its own.
  LauncherWindow() : m_ownData(std::make_unique<TempDataFolder>()) {}
  // In data, which outlives the window: a later window (a later session)
  // finds what this one left there.
  explicit LauncherWindow(const TempDataFolder& data) { (void)data; }
  // The window goes first: its threads are joined while the world is there.
  ~LauncherWindow() { m_dlg.reset(); }

  // The world of args (launcher options; "--language en" is added), its
  // window shown on its first page with the update page's timers left to
  // the test, then NEXT twice: identified, on the update page before its
  // server check. With linkClock the world's links take their time on it,
  // with pWaits the update page's waits. A fatal failure when the world
  // cannot be made or the device is not identified.
  void Open(std::vector<std::string> args, std::shared_ptr<sim::SimLinkClock> linkClock = nullptr,
            IUpdateClock* pWaits = nullptr) {
    for (const char* a : {"--language", "en"}) args.push_back(a);
    std::string error;
    const std::optional<launcher::LaunchOptions> options = launcher::ParseLaunchOptions(args, &error);
    ASSERT_TRUE(options) << error;
    m_world = launcher::SimWorld::Make(*options, &error, std::move(linkClock));
    ASSERT_NE(m_world, nullptr) << error;
    platform::Layers layers = m_world->Layers();
    layers.desktop = &m_desktop;
    m_layers.emplace(layers);
    ASSERT_TRUE(m_world->WriteSettingsFile());
    m_windowThreadWatch = WatchTheWindowsThread();
    m_dlg = std::make_unique<CUpdaterDlg>();
    m_dlg->OnInitDialog();
    m_world->PrepareWindow(*m_dlg);
    m_dlg->m_dlgDeviceSelection.m_bUpdateChecked = 1;
    Page().SetManualTimers(!m_bOwnTimers);
    if (pWaits != nullptr) Page().SetUpdateClock(pWaits);
    m_dlg->m_dlgFirmwareRestore.SetManualTimers(!m_bOwnTimers);
    Page().SetFileChooser(&m_chooser);
    m_dlg->show();
    m_dlg->OnTimer(1);
    m_dlg->m_btnNext->click();
    m_dlg->m_btnNext->click();
    ASSERT_EQ(m_dlg->m_nPage, 3) << "not identified: " << Status();
  }

  // The pages run their own timers, as in the program (before Open): the
  // server's offer is then taken as its check comes.
  void RunTheWindowsTimers() {
    m_bOwnTimers = true;
    m_answers.m_bTakeOffer = true;
  }

  CUpdaterDlg& Dlg() { return *m_dlg; }
  CDialogFirmwareUpdate& Page() { return m_dlg->m_dlgFirmwareUpdate; }
  launcher::SimWorld& World() { return *m_world; }
  std::string Status() const { return m_dlg->GetStatusText(); }

  // A click, and the page's server list read as its timer would.
  void Click(QPushButton* button) {
    button->click();
    Settle();
  }
  void Settle() { ASSERT_TRUE(RunPageLoads(*m_dlg)); }

  // The server's offer taken: its download, then the update it starts (the
  // monitor running).
  void TakeOffer() {
    m_answers.m_bTakeOffer = true;
    if (m_bOwnTimers) {
      // The page's own timers read the index, download the offer and start
      // the update.
      ASSERT_TRUE(QTest::qWaitFor([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); }, 30000));
      return;
    }
    ASSERT_TRUE(RunFirmwareServerCheck(*m_dlg));
    ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD); }));
    Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD);
    ASSERT_TRUE(Pump([&] { return !Page().IsDownloading(); }));
    ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); }));
  }

  BoxAnswerer m_answers;

 private:
  std::unique_ptr<TempDataFolder> m_ownData;
  std::unique_ptr<launcher::SimWorld> m_world;
  RecordingDesktop m_desktop;
  std::optional<platform::ScopedLayers> m_layers;
  ProposedName m_chooser;
  // The window's thread asks no unit (DialogFixture.h).
  std::unique_ptr<sim::ScopedThreadWatch> m_windowThreadWatch;
  std::unique_ptr<CUpdaterDlg> m_dlg;
  bool m_bOwnTimers = false;
};

}  // namespace testsupport
