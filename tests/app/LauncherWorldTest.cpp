// The launcher's simulated devices and server as the program meets them in
// its window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/SimWorld.h"
#include "platform/DataFolder.h"
#include "platform/Platform.h"
#include "settings/SettingsCatalogue.h"
#include "settings/ui/DialogDeviceSetting.h"
#include "settings/ui/SettingsPages.h"
#include "support/LauncherWindow.h"
#include "support/StatusLine.h"
#include "support/sim/SimCallWatch.h"
#include "support/sim/SimHid.h"
#include "firmware/FirmwareTexts.h"
#include "text/Language.h"
#include "text/Texts.h"
#include "transport/HidReports.h"
#include "transport/StoreUnit.h"
#include "transport/UnitIdentity.h"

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

  // Started, and its update page's server check ended (the window refuses
  // commands until then).
  void StartIdle(std::vector<std::string> args) {
    ASSERT_NO_FATAL_FAILURE(Start(std::move(args)));
    ASSERT_TRUE(testsupport::RunFirmwareServerCheck(Dlg()));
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

// A route of the updates, and a model that takes it.
struct Route {
  const char* what;
  const char* model;
};

// A restore in a session of its own, after an earlier session updated the
// device (and kept its settings archive in the data folder): the device runs
// the update, the server lists the firmware it ran before as its backup.
// The device takes that backup as a real one takes any firmware of its model,
// and comes back with its version; it then takes the update again. (What a
// simulated device refuses fails the test.)
TEST_F(LauncherWorld, ARestoreInAFreshSessionInstallsTheBackupTheServerLists) {
  const Route cases[] = {
      {"a single image over HID", "0x3340"},
      {"parts over HID, identified by the launcher", "0x6010"},
      {"a DFU file through the chip", "0x4D15"},
  };
  for (const Route& c : cases) {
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

// --- settings pages ---

// The page of nPage (5, 6 or 7).
CSettingsPageBase& SettingsPage(CUpdaterDlg& dlg, int nPage) {
  if (nPage == 5) return dlg.m_dlgDeviceSetting;
  if (nPage == 6) return dlg.m_dlgDeviceSettingSecond;
  return dlg.m_dlgDeviceSettingSpeedDial;
}

// Every model of the settings catalogue.
std::vector<int> CatalogueModels() {
  std::vector<int> models;
  for (const CatalogueBlock& block : SettingsCatalogueBlocks()) {
    for (const char* p = block.models; *p != '\0';) {
      char* end = nullptr;
      models.push_back(int(std::strtol(p, &end, 16)));
      p = end;
      while (*p == ' ') ++p;
    }
  }
  return models;
}

std::string Hex(int n) {
  char code[8];
  std::snprintf(code, sizeof code, "0x%04X", unsigned(n));
  return code;
}

// The models the program identifies itself over HID, by what their units
// answer and keep: the feature word and the first configuration word, or
// the configuration words (the first three, in command reports), with the FM
// radio block and the speed-dial numbers. Each page the model has is saved
// with an edit; the unit keeps it there, and the program, identifying the
// unit again, reads it back from the unit onto the page.
TEST_F(LauncherWorld, TheModelsTheProgramIdentifiesKeepWhatEachPageSaves) {
  enum class Answers { kFeatureWord, kConfigWords, kCommandReports };
  const struct {
    int nModel;
    Answers answers;
  } models[] = {
      {0x3310, Answers::kConfigWords},  {0x3320, Answers::kConfigWords},    {0x3330, Answers::kConfigWords},
      {0x3340, Answers::kFeatureWord},  {0x3341, Answers::kFeatureWord},    {0x6811, Answers::kCommandReports},
  };
  for (const auto& m : models) {
    SCOPED_TRACE(Hex(m.nModel));
    ASSERT_NO_FATAL_FAILURE(StartIdle({"--device", Hex(m.nModel)}));
    const sim::SimDeviceState& unit = m_window->World().Devices().front().hid->State();
    int nPages = 0;
    for (int nPage : {5, 6, 7}) {
      if (Dlg().FindSubPageIndex(nPage) < 0) continue;
      SCOPED_TRACE("page " + std::to_string(nPage));
      ++nPages;
      Dlg().GoToPage(nPage);
      ASSERT_EQ(Dlg().m_nPage, nPage) << Status();
      CDeviceProfile& edits = SettingsPage(Dlg(), nPage).m_profileEdited;
      // The edit, whether the unit keeps it, and whether the window shows it.
      std::function<bool(const sim::SimDeviceState&)> kept;
      std::function<bool(const CDeviceProfile&)> shown;
      switch (nPage) {
        case 5:
          if (m.answers == Answers::kFeatureWord) {
            // Bit 8 of the feature word.
            edits.m_nSidetone = edits.m_nSidetone == 0 ? 1 : 0;
            const int nSidetone = edits.m_nSidetone;
            kept = [nSidetone](const sim::SimDeviceState& u) { return ((u.featureWord >> 8) & 1) == nSidetone; };
            shown = [nSidetone](const CDeviceProfile& p) { return p.m_nSidetone == nSidetone; };
          } else {
            edits.m_nBasicSetting[1] = 0x0123;
            kept = [](const sim::SimDeviceState& u) { return u.config[1] == 0x0123; };
            shown = [](const CDeviceProfile& p) { return p.m_nBasicSetting[1] == 0x0123; };
          }
          break;
        case 6:
          edits.m_nFmPreset[1] = 9120;
          kept = [](const sim::SimDeviceState& u) { return u.fm[4] == 9120; };
          shown = [](const CDeviceProfile& p) { return p.m_nFmPreset[1] == 9120; };
          break;
        default:
          edits.m_strSpeedDial[2] = "*99#";
          kept = [](const sim::SimDeviceState& u) { return u.speedDial[2] == "*99#"; };
          shown = [](const CDeviceProfile& p) { return p.m_strSpeedDial[2] == "*99#"; };
          break;
      }
      ASSERT_FALSE(kept(unit));
      Dlg().UpdateUI();
      Dlg().OnBnClickedAction();
      EXPECT_EQ(Status(), GetStrOperationSucceeded(nPage, 0, LANG_ENGLISH));
      EXPECT_EQ(Dlg().m_nPage, nPage) << "identified again, back on the page";
      EXPECT_TRUE(kept(unit));
      EXPECT_TRUE(shown(Dlg().m_deviceProfile)) << "read back from the unit";
      EXPECT_TRUE(shown(SettingsPage(Dlg(), nPage).m_profileEdited));
    }
    EXPECT_GT(nPages, 0);
  }
}

// Every other model of the catalogue is identified by the launcher, and
// what its unit keeps is the launcher's assumption (SimModelParams.h): that
// a unit takes a page says nothing of whether what the program writes is
// right. What is checked is the way each page goes. The writers send every
// page of these models over HID, but for the speed-dial numbers of the
// 0x6810 and 0x6812, which no row of the speed-dial writer names: those go
// through the chip's persistent store, which a unit reached over HID has
// not, and the save ends as the write to a device that is not the one
// recognised - nothing reaches the unit, the box says so and the welcome
// page follows. A page sent over HID reaches the unit (which refuses none
// of it: a refusal fails the test) and is saved.
TEST_F(LauncherWorld, EveryOtherModelsPagesAreSavedOverHidOrFailAsThroughAChip) {
  const std::vector<int> ownModels = {0x3310, 0x3320, 0x3330, 0x3340, 0x3341, 0x6811};
  const std::vector<std::pair<int, int>> throughAChip = {{0x6810, 7}, {0x6812, 7}};
  int nThroughAChip = 0;
  for (int nModel : CatalogueModels()) {
    if (std::find(ownModels.begin(), ownModels.end(), nModel) != ownModels.end()) continue;
    SCOPED_TRACE(Hex(nModel));
    ASSERT_NO_FATAL_FAILURE(StartIdle({"--device", Hex(nModel)}));
    ASSERT_EQ(m_window->World().Devices().front().kind, launcher::DeviceKind::kStandIn);
    std::vector<std::shared_ptr<sim::SimHidDevice>> units;
    for (const launcher::SimDevice& d : m_window->World().Devices()) {
      for (const auto& unit : {d.hid, d.hid2}) {
        if (unit) units.push_back(unit);
      }
    }
    auto requests = [&units] {
      std::size_t n = 0;
      for (const auto& unit : units) n += unit->Requests().size();
      return n;
    };
    for (int nPage : {5, 6, 7}) {
      if (Dlg().FindSubPageIndex(nPage) < 0) continue;
      SCOPED_TRACE("page " + std::to_string(nPage));
      if (Dlg().m_nPage == 1) {
        // After a failure: recognised again.
        ASSERT_NO_FATAL_FAILURE(StartIdle({"--device", Hex(nModel)}));
      }
      Dlg().GoToPage(nPage);
      ASSERT_EQ(Dlg().m_nPage, nPage) << Status();
      const std::size_t nBefore = requests();
      m_window->m_answers.m_boxes.clear();
      Dlg().OnBnClickedAction();
      const bool bThroughAChip =
          std::find(throughAChip.begin(), throughAChip.end(), std::make_pair(nModel, nPage)) != throughAChip.end();
      if (bThroughAChip) {
        ++nThroughAChip;
        EXPECT_EQ(requests(), nBefore) << "nothing reached the unit";
        EXPECT_EQ(Status(), GetStrOperationFailed(nPage, 0, LANG_ENGLISH) + ". " +
                                GetStrNotRecognizedDevice(LANG_ENGLISH) + ".");
        EXPECT_EQ(m_window->m_answers.m_boxes, std::vector<std::string>{GetStrDeviceNotSame(LANG_ENGLISH)});
        EXPECT_EQ(Dlg().m_nPage, 1);
      } else {
        EXPECT_GT(requests(), nBefore) << "nothing reached the unit";
        EXPECT_EQ(Status(), GetStrOperationSucceeded(nPage, 0, LANG_ENGLISH));
        EXPECT_TRUE(m_window->m_answers.m_boxes.empty());
        EXPECT_EQ(Dlg().m_nPage, nPage);
      }
    }
  }
  EXPECT_EQ(nThroughAChip, int(throughAChip.size())) << "each of those models shows its speed-dial page";
}

// A unit the launcher identifies is announced with the settings it keeps:
// after a save the page shows what was saved, so that the next save of
// another field keeps the first one. A page the unit took only in part is
// not announced as saved.
TEST_F(LauncherWorld, AUnitTheLauncherIdentifiesShowsWhatItKeptAfterASave) {
  struct Edit {
    std::function<void(CDeviceProfile&)> make;
    std::function<bool(const CDeviceProfile&)> shown;
  };
  const struct {
    const char* what;
    int nModel;
    int nPage;
    Edit first, second;
  } cases[] = {
      {"settings over parameters, each committed", 0x6010, 5,
       {[](CDeviceProfile& p) { p.m_nVoxSensitivity[0] = 4; },
        [](const CDeviceProfile& p) { return p.m_nVoxSensitivity[0] == 4; }},
       {[](CDeviceProfile& p) { p.m_nBasicSetting[2] = 0x0031; },
        [](const CDeviceProfile& p) { return p.m_nBasicSetting[2] == 0x0031; }}},
      {"speed-dial numbers", 0x6010, 7,
       {[](CDeviceProfile& p) { p.m_strSpeedDial[0] = "112"; },
        [](const CDeviceProfile& p) { return p.m_strSpeedDial[0] == "112"; }},
       {[](CDeviceProfile& p) { p.m_strSpeedDial[2] = "*99#"; },
        [](const CDeviceProfile& p) { return p.m_strSpeedDial[2] == "*99#"; }}},
      {"FM radio on a second interface", 0x4310, 6,
       {[](CDeviceProfile& p) { p.m_nFmPreset[1] = 9120; },
        [](const CDeviceProfile& p) { return p.m_nFmPreset[1] == 9120; }},
       {[](CDeviceProfile& p) { p.m_nFmRds = p.m_nFmRds == 0 ? 1 : 0; },
        [](const CDeviceProfile& p) { return p.m_nFmRds == 0; }}},
      {"settings in a command report", 0x6810, 5,
       {[](CDeviceProfile& p) { p.m_nBasicSetting[1] = 0x0123; },
        [](const CDeviceProfile& p) { return p.m_nBasicSetting[1] == 0x0123; }},
       {[](CDeviceProfile& p) { p.m_nBasicSetting[2] = 0x0456; },
        [](const CDeviceProfile& p) { return p.m_nBasicSetting[2] == 0x0456; }}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(StartIdle({"--device", Hex(c.nModel), "--rds", "on"}));
    const CDeviceProfile launched = Dlg().m_deviceProfile;
    ASSERT_FALSE(c.first.shown(launched));
    ASSERT_FALSE(c.second.shown(launched));
    Dlg().GoToPage(c.nPage);
    ASSERT_EQ(Dlg().m_nPage, c.nPage);
    c.first.make(SettingsPage(Dlg(), c.nPage).m_profileEdited);
    Dlg().UpdateUI();
    Dlg().OnBnClickedAction();
    ASSERT_EQ(Status(), GetStrOperationSucceeded(c.nPage, 0, LANG_ENGLISH));
    EXPECT_TRUE(c.first.shown(Dlg().m_deviceProfile)) << "what the unit kept";
    EXPECT_TRUE(c.first.shown(SettingsPage(Dlg(), c.nPage).m_profileEdited));

    c.second.make(SettingsPage(Dlg(), c.nPage).m_profileEdited);
    Dlg().UpdateUI();
    Dlg().OnBnClickedAction();
    ASSERT_EQ(Status(), GetStrOperationSucceeded(c.nPage, 0, LANG_ENGLISH));
    EXPECT_TRUE(c.first.shown(Dlg().m_deviceProfile)) << "the first save is kept";
    EXPECT_TRUE(c.second.shown(Dlg().m_deviceProfile));
    // A later session meets the unit as it was left.
    ASSERT_NO_FATAL_FAILURE(StartIdle({"--device", Hex(c.nModel), "--rds", "on"}));
    EXPECT_FALSE(c.first.shown(Dlg().m_deviceProfile)) << "a new unit each session";
  }

  // The configuration words taken, the VOX level never sent: the unit holds a
  // page no edit on it shows, and the launcher does not take the edits for
  // what it keeps.
  ASSERT_NO_FATAL_FAILURE(StartIdle({"--device", "0x6010"}));
  const CDeviceProfile launched = Dlg().m_deviceProfile;
  Dlg().GoToPage(5);
  CDeviceProfile& edits = Dlg().m_dlgDeviceSetting.m_profileEdited;
  edits.m_nBasicSetting[2] = 0x0031;
  edits.m_nVoxSensitivity[0] = 4;
  std::shared_ptr<sim::SimHidDevice> unit = m_window->World().Devices().front().hid;
  unit->InjectFaultOn(HIDCMD_SET_PARAM, 0x14, {sim::SimFaultKind::WriteFails, 0});
  Dlg().UpdateUI();
  Dlg().OnBnClickedAction();
  ASSERT_EQ(Dlg().m_nPage, 5) << Status();
  ASSERT_EQ(edits.m_nVoxSensitivity[0], 4) << "kept on the page for another try";
  // Identified again with the edits still on the page (and left unsaved
  // when the window then asks).
  m_window->m_answers.m_bDeclineQuestions = true;
  ASSERT_EQ(Dlg().m_dlgDeviceRecognition.IdentifyDevice(nullptr, false), RR_RECOGNIZED);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVoxSensitivity[0], launched.m_nVoxSensitivity[0]);
}

// --- updates ---

// Two units of one model, each updated in turn: the server offers one
// firmware of the model, which each of them takes.
TEST_F(LauncherWorld, TwoUnitsOfOneModelAreEachUpdated) {
  const Route cases[] = {
      {"a single image over HID", "0x3340"},
      {"parts over HID, identified by the launcher", "0x6010"},
      {"command reports", "0x6811"},
  };
  for (const Route& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Start({"--device", c.model, "--name", "Alpha", "--device", c.model, "--name", "Beta",
                                   "--version", "4.1", "--server"}));
    std::vector<launcher::SimDevice>& devices = m_window->World().Devices();
    ASSERT_EQ(devices.size(), 2u);
    for (const char* name : {"Alpha", "Beta"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(Dlg().m_deviceProfile.m_strDeviceName, name);
      ASSERT_NO_FATAL_FAILURE(Update());
      EXPECT_EQ(Status(), "Firmware updated successfully");
      EXPECT_EQ(Version(), "4.3");
      // The unit updated leaves; the other one is identified.
      launcher::SimDevice& updated = devices[std::string(name) == "Alpha" ? 0 : 1];
      updated.hid->Unplug();
      Dlg().GoToRecognitionPage(true, nullptr, 0);
      Dlg().OnBnClickedNext();
    }
  }
}

// The camera takes its package from the server (--card): its Bluetooth
// firmware through the chip's engine, then its own image onto its memory
// card, the images the update made in the data folder removed.
TEST_F(LauncherWorld, TheCameraTakesItsPackageFromTheServerAndItsImageOnItsCard) {
  ASSERT_NO_FATAL_FAILURE(Start({"--device", "0x3020", "--server", "--card"}));
  std::filesystem::path card;
  for (const std::string& line : m_window->World().Describe()) {
    if (line.rfind("removable card: ", 0) == 0) card = line.substr(std::string("removable card: ").size());
  }
  ASSERT_FALSE(card.empty());
  ASSERT_NO_FATAL_FAILURE(Update());
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(Version(), "4.3");
  std::error_code ec;
  EXPECT_EQ(std::filesystem::file_size(card / "dorvex_100.bin", ec), 1024u * 1024u) << ec.message();
  EXPECT_FALSE(std::filesystem::exists(platform::DataFolderPath() / "__qeltra_firmware__.bin"));
}

// The 0x4210 takes its model's firmware from the server as the other models
// take theirs. One that falls silent the moment the update links to it
// (silent-at-update) leaves that question unanswered and is asked nothing
// more: the update ends saying that it does not answer (the window's thread
// asking it anything fails the test).
TEST_F(LauncherWorld, The4210TakesItsFirmwareAndOneSilentAtTheUpdateIsAskedNothingMore) {
  ASSERT_NO_FATAL_FAILURE(Start({"--device", "0x4210", "--name", "Alpha", "--server"}));
  ASSERT_NO_FATAL_FAILURE(Update());
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(Version(), "4.3");

  ASSERT_NO_FATAL_FAILURE(Start({"--device", "0x4210", "--name", "Alpha", "--server", "--fault", "silent-at-update"}));
  const launcher::SimDevice& unit = m_window->World().Devices()[0];
  ASSERT_TRUE(unit.hid2) << "a unit of two interfaces";
  ASSERT_NO_FATAL_FAILURE(Update());
  EXPECT_EQ(Status(), "Failed to update firmware. " + GetStrDeviceNotAnswering(LANG_ENGLISH) + ".");
  int nUnanswered = 0;
  for (const std::shared_ptr<sim::SimHidDevice>& hid : {unit.hid, unit.hid2}) {
    for (const sim::SimExchange& e : hid->Exchanges()) nUnanswered += e.taken && !e.answered ? 1 : 0;
  }
  EXPECT_EQ(nUnanswered, 1);
  EXPECT_EQ(Version(), "4.2");
}

// The user pulls, plugs in again and moves a unit while the window runs
// (--hotplug), and the program meets it so: pulled it is not there, plugged
// in it is back where it was, moved it is at a port of its own (a unit of
// two with its interfaces together, a chip unit with its chip); the second
// interface of a unit of two comes and goes alone; a line the launcher does
// not take changes nothing and says why.
TEST_F(LauncherWorld, TheUserPullsPlugsAndMovesAUnitWhileTheWindowRuns) {
  ASSERT_NO_FATAL_FAILURE(Start({"--device", "0x3340", "--name", "Alpha", "--device", "0x4D15", "--device", "0x4310",
                                 "--hotplug"}));
  launcher::SimWorld& world = m_window->World();
  const std::shared_ptr<sim::SimHidDevice> unit = world.Devices()[0].hid;
  const std::string place = unit->Place();
  std::string reply;
  EXPECT_TRUE(world.Hotplug("pull 1", &reply));
  EXPECT_EQ(reply, "device 1 pulled");
  EXPECT_FALSE(unit->IsPresent());
  EXPECT_TRUE(world.Hotplug("plug 1", &reply));
  EXPECT_EQ(reply, "device 1 plugged in at " + place);
  EXPECT_TRUE(world.Hotplug("move 1", &reply));
  EXPECT_TRUE(unit->IsPresent());
  EXPECT_NE(unit->Place(), place);
  EXPECT_EQ(reply, "device 1 plugged in at " + unit->Place());

  const std::shared_ptr<sim::SimBlueCoreDevice> chip = world.Devices()[1].chip;
  const std::string chipPlace = chip->Place();
  ASSERT_FALSE(chipPlace.empty()) << "the chip tells its place";
  EXPECT_TRUE(world.Hotplug("move 2", &reply));
  EXPECT_TRUE(chip->IsPresent());
  EXPECT_NE(chip->Place(), chipPlace);
  EXPECT_EQ(reply, "device 2 plugged in at " + chip->Place());
  EXPECT_TRUE(world.Hotplug("pull 2", &reply));
  EXPECT_FALSE(chip->IsPresent());

  const launcher::SimDevice& two = world.Devices()[2];
  ASSERT_TRUE(two.hid2);
  EXPECT_EQ(two.hid2->Place(), two.hid->Place()) << "one USB device";
  EXPECT_TRUE(world.Hotplug("pull 3.2", &reply));
  EXPECT_EQ(reply, "device 3's second interface pulled");
  EXPECT_TRUE(two.hid->IsPresent());
  EXPECT_FALSE(two.hid2->IsPresent());
  EXPECT_TRUE(world.Hotplug("plug 3.2", &reply));
  EXPECT_TRUE(two.hid2->IsPresent());
  const std::string twoPlace = two.hid->Place();
  EXPECT_TRUE(world.Hotplug("move 3", &reply));
  EXPECT_NE(two.hid->Place(), twoPlace);
  EXPECT_EQ(two.hid2->Place(), two.hid->Place()) << "moved together";

  EXPECT_TRUE(world.Hotplug("list", &reply));
  EXPECT_EQ(reply, "1 0x3340 plugged in at " + unit->Place() + "; 2 0x4D15 pulled; 3 0x4310 plugged in at " +
                       two.hid->Place());
  for (const char* line : {"pull 4", "pull", "unplug 1", "pull 1 now", "pull 1.2", "move 3.2", "pull 3.x"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(world.Hotplug(line, &reply));
  }
  EXPECT_TRUE(unit->IsPresent()) << "nothing changed";
}

// A unit that refuses to tell its address (--fault refuses-address): over
// HID on both its interfaces, in its chip's store, and announced without
// one by the launcher's own identification.
TEST_F(LauncherWorld, AUnitThatRefusesItsAddress) {
  ASSERT_NO_FATAL_FAILURE(Start({"--device", "0x3340", "--fault", "refuses-address", "--device", "0x4D15", "--fault",
                                 "refuses-address", "--device", "0x4310", "--fault", "refuses-address"}));
  launcher::SimWorld& world = m_window->World();
  {
    // The test asks the units itself, to see what they tell.
    const sim::ScopedOwnQuestions ownQuestions;
    for (const auto& hid : {world.Devices()[0].hid, world.Devices()[2].hid, world.Devices()[2].hid2}) {
      hid->SetRefusalsExpected(true);
      EXPECT_EQ(AskHidAddress(platform::Hid().Open(hid->Path()).handle, hid->ProductId()), "");
    }
    const std::shared_ptr<sim::SimBlueCoreDevice> chip = world.Devices()[1].chip;
    const std::unique_ptr<platform::IBccmdTransport> transport = world.Bus().Dfu().NewTransport();
    ASSERT_TRUE(transport->ConnectDevice(chip->Path()));
    CPsStore store(*transport);
    EXPECT_EQ(TellStoreUnit(store, UnitIdentity::Of(0x4D15, "5B0002[00A1C3]")).verdict, StoreUnit::kCannotTell);
  }
  // Recognised by the launcher without an address.
  ASSERT_NO_FATAL_FAILURE(Start({"--device", "0x4310", "--fault", "refuses-address"}));
  EXPECT_EQ(Dlg().m_deviceProfile.m_nModel, 0x4310);
  EXPECT_TRUE(Dlg().m_deviceProfile.m_strBdAddress.empty());
  EXPECT_FALSE(Dlg().m_recognisedUnit.TellsAddress());
}

// A unit pulled out in the middle of its transfer (disconnect-during-update)
// and plugged in again where it was comes back as a unit on its battery
// does: running the firmware it ran, in its update mode on the routes that
// send the firmware to an interface reopened for it (where it tells no
// address, until it restarts). Identified again, the offer's YES updates
// it. With keeps-broken-transfer it refuses to begin, the window says to
// switch it off and on, and once "cycle" has done so it is updated.
TEST_F(LauncherWorld, AUnitPulledInItsTransferIsUpdatedByTheRetryOrToBeSwitchedOffAndOn) {
  struct Case {
    const char* what;
    const char* model;
    bool bUpdateMode;
    bool bKeeps;
    const char* beginCode;
  };
  const Case cases[] = {
      {"a single image over HID", "0x3340", true, false, ""},
      {"command reports", "0x6811", true, false, ""},
      {"parts over HID, identified by the launcher", "0x6010", false, false, ""},
      {"a single image, the broken transfer kept", "0x3340", true, true, "[0][qb]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--device", c.model, "--name", "Alpha", "--version", "4.1", "--server",
                                     "--hotplug", "--fault", "disconnect-during-update"};
    if (c.bKeeps) args.insert(args.end(), {"--fault", "keeps-broken-transfer"});
    ASSERT_NO_FATAL_FAILURE(Start(args));
    launcher::SimWorld& world = m_window->World();
    const std::string place = world.Devices()[0].hid->Place();
    ASSERT_NO_FATAL_FAILURE(Update());
    ASSERT_EQ(Status().rfind("Failed to update firmware. The device was disconnected.", 0), 0u) << Status();
    std::string reply;
    ASSERT_TRUE(world.Hotplug("plug 1", &reply));
    EXPECT_EQ(reply, "device 1 plugged in at " + place +
                         (c.bUpdateMode ? ", in its update mode (it tells no address)" : ""));
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    EXPECT_EQ(Version(), "4.1");
    ASSERT_NO_FATAL_FAILURE(Update());
    if (c.bKeeps) {
      EXPECT_EQ(Status(), "Failed to update firmware. The device refused to start receiving the firmware. Switch it "
                          "off and on and try again" + std::string(c.beginCode));
      ASSERT_TRUE(world.Hotplug("cycle 1", &reply));
      EXPECT_EQ(reply, "device 1 switched off and on, plugged in at " + place);
      ASSERT_NO_FATAL_FAILURE(Update());
    }
    EXPECT_EQ(Status(), "Firmware updated successfully");
    EXPECT_EQ(Version(), "4.2");
    // Restarted with its new firmware, it is in its normal mode.
    ASSERT_TRUE(world.Hotplug("list", &reply));
    EXPECT_EQ(reply, "1 " + std::string(c.model) + " plugged in at " + place);
  }
}

}  // namespace
