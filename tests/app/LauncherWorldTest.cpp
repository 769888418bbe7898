// The launcher's simulated devices and server as the program meets them in
// its window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "launcher/SimWorld.h"
#include "settings/SettingsCatalogue.h"
#include "settings/ui/DialogDeviceSetting.h"
#include "settings/ui/SettingsPages.h"
#include "support/LauncherWindow.h"
#include "support/StatusLine.h"

namespace {

using testsupport::Pump;

// The window started as the launcher starts it, against the world of a
// command line, on one data folder for every session of a test; its waits
// take no time, a download is saved where it proposes, its boxes are
// answered with OK.
class LauncherWorld : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> args) {
    m_window.reset();
    m_window.emplace(m_data);
    m_window->Open(std::move(args), nullptr, &m_clock);
  }

  CUpdaterDlg& Dlg() { return m_window->Dlg(); }
  CDialogFirmwareUpdate& Page() { return m_window->Page(); }
  std::string Status() { return testsupport::ShownStatus(Dlg()); }
  std::string Version() {
    const CDeviceProfile& p = Dlg().m_deviceProfile;
    return std::to_string(p.m_nVersionMajor) + "." + std::to_string(p.m_nVersionMinor);
  }

  // The server's offer taken: its download, then the update it starts, to
  // its end.
  void Update() {
    if (Dlg().m_nPage != 3) Dlg().m_btnUpdate->click();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    ASSERT_NO_FATAL_FAILURE(m_window->TakeOffer());
    RunJob();
  }

  // RESTORE on the restore page: the backup's download, then its transfer,
  // to its end.
  void Restore() {
    m_window->m_answers.m_bTakeOffer = false;
    ASSERT_TRUE(testsupport::RunPageLoads(Dlg()));  // the update page's offer, declined
    Dlg().m_btnRestore->click();
    ASSERT_TRUE(testsupport::RunPageLoads(Dlg()));
    ASSERT_EQ(Dlg().m_nPage, 4);
    Dlg().m_btnAction->click();
    ASSERT_TRUE(Pump([&] { return !Dlg().m_dlgFirmwareRestore.IsDownloading(); }));
    ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); })) << Status();
    RunJob();
  }

  void RunJob() {
    ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_window->World().Bus().Dfu()));
    ASSERT_TRUE(testsupport::RunPageLoads(Dlg()));
  }

  testsupport::TempDataFolder m_data;
  testsupport::InstantClock m_clock;
  std::optional<testsupport::LauncherWindow> m_window;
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

// Every model of the settings catalogue, as the launcher makes it: each of
// its settings pages written once with nothing changed reaches the device,
// which takes it (a request it refused would fail the test).
TEST_F(LauncherWorld, EveryModelsSettingsPagesAreWrittenToTheDevice) {
  std::vector<int> models;
  for (const CatalogueBlock& block : SettingsCatalogueBlocks()) {
    for (const char* p = block.models; *p != '\0';) {
      char* end = nullptr;
      models.push_back(int(std::strtol(p, &end, 16)));
      p = end;
      while (*p == ' ') ++p;
    }
  }
  ASSERT_FALSE(models.empty());
  for (int nModel : models) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%04X", unsigned(nModel));
    SCOPED_TRACE(code);
    ASSERT_NO_FATAL_FAILURE(Start({"--device", code}));
    std::vector<std::shared_ptr<sim::SimHidDevice>> units;
    for (const launcher::SimDevice& d : m_window->World().Devices()) {
      if (d.hid) units.push_back(d.hid);
    }
    for (int nPage : {5, 6, 7}) {
      if (Dlg().FindSubPageIndex(nPage) < 0) continue;
      SCOPED_TRACE("page " + std::to_string(nPage));
      Dlg().GoToPage(nPage);
      ASSERT_EQ(Dlg().m_nPage, nPage) << Status();
      CSettingsPageBase* page = nPage == 5   ? static_cast<CSettingsPageBase*>(&Dlg().m_dlgDeviceSetting)
                                : nPage == 6 ? static_cast<CSettingsPageBase*>(&Dlg().m_dlgDeviceSettingSecond)
                                             : static_cast<CSettingsPageBase*>(&Dlg().m_dlgDeviceSettingSpeedDial);
      std::size_t nBefore = 0;
      for (const auto& unit : units) nBefore += unit->Requests().size();
      EXPECT_TRUE(page->WritePageToDevice()) << Status();
      std::size_t nAfter = 0;
      for (const auto& unit : units) nAfter += unit->Requests().size();
      EXPECT_GT(nAfter, nBefore) << "nothing reached the device";
      EXPECT_EQ(Dlg().m_nPage, nPage);
    }
  }
}

}  // namespace
