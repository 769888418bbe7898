// The launcher's simulated devices and server as the program meets them in
// its window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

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

namespace {

using testsupport::Pump;

// The window started as the launcher starts it, against the world of a
// command line, on one data folder for every session of a test; its waits
// take no time, a download is saved where it proposes, its boxes are
// answered with OK.
class LauncherWorld : public ::testing::Test {
 protected:
  ~LauncherWorld() override { Close(); }

  void Start(std::vector<std::string> args) {
    Close();
    args.push_back("--language");
    args.push_back("en");
    std::string error;
    const std::optional<launcher::LaunchOptions> options = launcher::ParseLaunchOptions(args, &error);
    ASSERT_TRUE(options) << error;
    m_world = launcher::SimWorld::Make(*options, &error);
    ASSERT_NE(m_world, nullptr) << error;
    platform::Layers layers = m_world->Layers();
    layers.desktop = &m_desktop;
    m_layers.emplace(layers);
    ASSERT_TRUE(m_world->WriteSettingsFile());
    m_dlg = std::make_unique<CUpdaterDlg>();
    m_dlg->OnInitDialog();
    m_world->PrepareWindow(*m_dlg);
    m_dlg->m_dlgDeviceSelection.m_bUpdateChecked = 1;
    Page().SetManualTimers(true);
    Page().SetUpdateClock(&m_clock);
    Page().SetFileChooser(&m_chooser);
    m_dlg->m_dlgFirmwareRestore.SetManualTimers(true);
    m_dlg->show();
    m_dlg->OnTimer(1);
    // NEXT twice: identified, on the update page.
    m_dlg->m_btnNext->click();
    m_dlg->m_btnNext->click();
    ASSERT_EQ(m_dlg->m_nPage, 3) << Status();
  }

  // The window closes, and its world with it (the data folder stays).
  void Close() {
    m_dlg.reset();
    m_layers.reset();
    m_world.reset();
  }

  CDialogFirmwareUpdate& Page() { return m_dlg->m_dlgFirmwareUpdate; }
  std::string Status() const { return m_dlg->m_staticStatus->text().toStdString(); }
  std::string Version() const {
    const CDeviceProfile& p = m_dlg->m_deviceProfile;
    return std::to_string(p.m_nVersionMajor) + "." + std::to_string(p.m_nVersionMinor);
  }

  // The server's offer taken: its download, then the update it starts, to
  // its end.
  void Update() {
    if (m_dlg->m_nPage != 3) m_dlg->m_btnUpdate->click();
    ASSERT_EQ(m_dlg->m_nPage, 3) << Status();
    m_chooser.m_save = m_data.File("update.img").string();
    m_answers.m_bTakeOffer = true;
    ASSERT_TRUE(testsupport::RunFirmwareServerCheck(*m_dlg));
    ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD); })) << Status();
    Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD);
    ASSERT_TRUE(Pump([&] { return !Page().IsDownloading(); }));
    RunJob();
  }

  // RESTORE on the restore page: the backup's download, then its transfer,
  // to its end.
  void Restore() {
    m_answers.m_bTakeOffer = false;
    ASSERT_TRUE(testsupport::RunPageLoads(*m_dlg));  // the update page's offer, declined
    m_dlg->m_btnRestore->click();
    ASSERT_TRUE(testsupport::RunPageLoads(*m_dlg));
    ASSERT_EQ(m_dlg->m_nPage, 4);
    m_dlg->m_btnAction->click();
    ASSERT_TRUE(Pump([&] { return !m_dlg->m_dlgFirmwareRestore.IsDownloading(); }));
    RunJob();
  }

  void RunJob() {
    ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); })) << Status();
    ASSERT_TRUE(testsupport::RunUntilTheJobEnds(*m_dlg, &m_world->Bus().Dfu()));
    ASSERT_TRUE(testsupport::RunPageLoads(*m_dlg));
  }

  testsupport::TempDataFolder m_data;
  std::unique_ptr<launcher::SimWorld> m_world;
  testsupport::RecordingDesktop m_desktop;
  std::optional<platform::ScopedLayers> m_layers;
  testsupport::InstantClock m_clock;
  testsupport::ScriptedChooser m_chooser;
  testsupport::BoxAnswerer m_answers;
  std::unique_ptr<CUpdaterDlg> m_dlg;
};

// A restore in a session of its own, after an earlier session updated the
// device (and kept its settings archive in the data folder): the device runs
// the update, the server lists the firmware it ran before as its backup.
// The device takes that backup as a real one takes any firmware of its model,
// and comes back with its version; it then takes the update again. (What a
// simulated device refuses fails the test.)
TEST_F(LauncherWorld, ARestoreInAFreshSessionInstallsTheBackupTheServerLists) {
  struct Case {
    const char* what;
    const char* model;
  } const cases[] = {
      {"a single image over HID", "0x3340"},
      {"parts over HID, identified by the launcher", "0x6010"},
      {"a DFU file through the chip", "0x4D15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Start({"--device", c.model, "--version", "1.2", "--server"}));
    ASSERT_NO_FATAL_FAILURE(Update());
    ASSERT_EQ(Status(), "Firmware updated successfully");
    ASSERT_EQ(Version(), "1.3");

    ASSERT_NO_FATAL_FAILURE(
        Start({"--device", c.model, "--version", "1.3", "--backup-version", "1.2", "--server-version", "1.3"}));
    ASSERT_NO_FATAL_FAILURE(Restore());
    EXPECT_EQ(Status(), "Firmware restored successfully");
    EXPECT_EQ(Version(), "1.2");

    ASSERT_NO_FATAL_FAILURE(Update());
    EXPECT_EQ(Status(), "Firmware updated successfully");
    EXPECT_EQ(Version(), "1.3");
  }
}

}  // namespace
