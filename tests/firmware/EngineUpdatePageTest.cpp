// Firmware updates through the chip's DFU engine, end to end in the real main
// window: simulated BlueCore devices identified through their persistent
// store, the update server's DFU file, the engine's reconfigure, download and
// manifest, the wait for the device and its re-identification; a restore
// whose settings are written back; the two-device model, the camera with its
// memory card, the models switched over HID, and every way this can fail.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/SettingsFile.h"
#include "firmware/DfuFileCheck.h"
#include "firmware/SettingsArchive.h"
#include "firmware/UpdatePageTexts.h"
#include "platform/DataFolder.h"
#include "support/Fifo.h"
#include "support/UpdateWindowTest.h"
#include "support/sim/SimSwitchedHeadset.h"
#include "text/Texts.h"
#include "transport/HidReports.h"
#include "transport/UsbVendor.h"

namespace {

using testsupport::Pump;

// A BlueCore headset with VOX keys and a final box; compact name "Korvan".
constexpr int kModel = 0x4D10;
const std::string kServerFile = "Korvan v4.3.img";

// A DFU file for nCode's devices, tagged as made for nCode with the compact
// name of nModel.
std::string DfuFileFor(int nModel, int nCode, std::size_t nBytes = 5000) {
  const std::string tag = MakeDfuModelTag(GetModelName(nModel, 1), nCode);
  return sim::WithDfuSuffix(testsupport::MakeDfuFile(tag, nBytes, 'x'), GetMakerUsbVendorId(), uint16_t(nCode));
}

// The value a device keeps under a key, as words.
std::vector<uint16_t> KeyOf(const sim::SimBlueCoreDevice& device, uint16_t key) {
  return device.Key(key).value_or(std::vector<uint16_t>{});
}

class EngineUpdate : public testsupport::UpdatePageWindowTest {
 protected:
  void SetUp() override { PreparePage(); }

  // A headset of nModel running 4.2 that comes back with 4.3.
  std::shared_ptr<sim::SimBlueCoreDevice> AddHeadset(int nModel) {
    auto device = m_bus.AddBlueCoreDevice(uint16_t(nModel));
    device->SetNewVersion(43, 0, 0, 0);
    return device;
  }

  // NEXT on page 2 identifies the device through its persistent store.
  void ReachUpdatePage(int nModel) {
    Dlg().m_nDeviceTarget = nModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
  }

  // The server's index offers 4.3 of the Korvan as file.
  void OfferOnTheServer(const std::string& file) {
    m_server.SetBody("Firmware", "Korvan:v4.3:" + kServerFile + "\n");
    m_server.SetBody(kServerFile, file);
  }

  // The user takes the server's offer and saves the file; the update starts
  // by itself and runs to its end.
  void TakeTheOffer() {
    m_chooser.m_save = m_fixture.Data().File("saved.img").string();
    m_answers.m_bTakeOffer = true;
    RunServerCheck();
    RunDownload();
    ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); }));
    RunUntilTheJobEnds();
  }

  // file chosen with Browse and UPDATE pressed; the job runs to its end.
  void UpdateWith(const std::string& file) {
    RunServerCheck();
    Browse(file);
    Dlg().OnBnClickedAction();
    RunUntilTheJobEnds();
  }

  std::string Version() {
    const CDeviceProfile& p = Dlg().m_deviceProfile;
    return std::to_string(p.m_nVersionMajor) + "." + std::to_string(p.m_nVersionMinor);
  }

  // The update failed with this text, and the window is free again.
  void ExpectFailure(const std::string& english) {
    EXPECT_EQ(Status(), english);
    EXPECT_EQ(Dlg().m_bStatusOk, 0) << "a failure is painted as an error";
    EXPECT_EQ(Dlg().m_bBusy, 0);
    EXPECT_NE(Dlg().m_nProgress, 100);
    EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR));
    EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE));
    EXPECT_EQ(Page().m_job.GetPopup(), nullptr);
    EXPECT_EQ(Page().m_dfu.m_nActiveEngine, 0) << "the engine is released";
    EXPECT_TRUE(Page().m_staticGuide->isHidden()) << "no voice-prompt list: no instructions that name it";
  }
};

TEST_F(EngineUpdate, UpdatesTheHeadsetAndIdentifiesItsNewFirmware) {
  auto headset = AddHeadset(kModel);
  ReachUpdatePage(kModel);
  ASSERT_EQ(Version(), "4.2");
  headset->ClearLog();
  const std::string file = DfuFileFor(kModel, kModel);
  OfferOnTheServer(file);
  TakeTheOffer();

  EXPECT_EQ(headset->Activities(),
            (std::vector<int>{platform::kDfuActivityReconfigure, platform::kDfuActivityDownload,
                              platform::kDfuActivityManifest}));
  EXPECT_EQ(headset->ReceivedImage(), file);
  EXPECT_EQ(headset->Manifests(), 1);
  // The VOX keys of the older firmware were cleared before the update.
  const std::vector<sim::SimBlueCoreDevice::PsWrite> writes = headset->Writes();
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[0], (sim::SimBlueCoreDevice::PsWrite{0x0298, {0}}));
  EXPECT_EQ(writes[1], (sim::SimBlueCoreDevice::PsWrite{0x0299, {0}}));
  EXPECT_TRUE(std::filesystem::exists(SettingsArchivePath("Korvan"))) << "the settings were archived";

  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(Dlg().m_strStatus[LANG_GERMAN], "Firmware erfolgreich aktualisiert");
  EXPECT_EQ(Dlg().m_bStatusOk, 1);
  EXPECT_EQ(Dlg().m_nPage, 3);
  EXPECT_EQ(Version(), "4.3") << "identified again";
  EXPECT_EQ(m_answers.m_boxes, std::vector<std::string>{GetStrRepairNotice(0)});
  EXPECT_EQ(Page().m_dfu.m_nActiveEngine, 0) << "the engine is released";
}

TEST_F(EngineUpdate, RestoresTheBackupAndWritesTheArchivedSettingsBack) {
  auto headset = AddHeadset(kModel);
  headset->SetNewVersion(38, 0, 0, 0);
  CDeviceProfile archived = testsupport::ArchivedSettings(kModel, 3, 8);
  archived.m_nIntercomVox = 1;
  WriteArchive(archived);
  m_server.SetBody("Revisions", "Korvan:v3.8:k38.img\n");
  const std::string backup = DfuFileFor(kModel, kModel);
  m_server.SetBody("k38.img", backup);
  FirmwareRestore().SetManualTimers(true);
  ReachUpdatePage(kModel);
  RunServerCheck();
  Dlg().OnBnClickedRestore();
  ASSERT_EQ(Dlg().m_nPage, 4);
  RunRestoreLoad();
  headset->ClearLog();

  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return !FirmwareRestore().IsDownloading(); }));
  QCoreApplication::processEvents();
  RunUntilTheJobEnds();

  EXPECT_EQ(headset->ReceivedImage(), backup);
  EXPECT_EQ(Status(), "Firmware restored successfully");
  EXPECT_EQ(Version(), "3.8");
  // Cleared before the update, written back from the archive after it.
  const std::vector<sim::SimBlueCoreDevice::PsWrite> writes = headset->Writes();
  ASSERT_GE(writes.size(), 4u);
  EXPECT_EQ(writes[0], (sim::SimBlueCoreDevice::PsWrite{0x0298, {0}}));
  EXPECT_EQ(writes[1], (sim::SimBlueCoreDevice::PsWrite{0x0299, {0}}));
  EXPECT_EQ(KeyOf(*headset, 0x0298), std::vector<uint16_t>{1});
  EXPECT_EQ(KeyOf(*headset, 0x0299), std::vector<uint16_t>{1});
  EXPECT_EQ(Dlg().m_deviceProfile.m_nIntercomVox, 1);
}

// Where the engine route stops.
enum class Stage {
  kChecks,  // a check before anything is written to the device
  kKeys,    // the keys reset before the update
  kEngine,  // the engine's activities or the device's return
};

// One way the engine route fails, and where it leaves the window.
struct EngineFault {
  const char* name;
  std::function<void(sim::SimBlueCoreDevice& headset, std::string& file)> arrange;
  const char* english;
  Stage stage = Stage::kEngine;
  bool bNotTheDevice = false;  // the device is not the recognised one: the welcome page follows
  bool bDownloaded = false;    // the update is the server's (its version expected), not a local file
};

class EngineUpdateFault : public EngineUpdate, public ::testing::WithParamInterface<EngineFault> {};

TEST_P(EngineUpdateFault, EndsAsAFailureWithItsCode) {
  const EngineFault& c = GetParam();
  auto headset = AddHeadset(kModel);
  ReachUpdatePage(kModel);
  headset->ClearLog();
  std::string file = DfuFileFor(kModel, kModel);
  c.arrange(*headset, file);
  if (c.bDownloaded) {
    OfferOnTheServer(file);
    TakeTheOffer();
  } else {
    UpdateWith(file);
  }
  ExpectFailure(c.english);
  if (c.bNotTheDevice) {
    EXPECT_EQ(m_answers.m_boxes, std::vector<std::string>{GetStrDeviceNotSame(0)});
    EXPECT_EQ(Dlg().m_nPage, 1);
  } else {
    EXPECT_TRUE(m_answers.m_boxes.empty());
    EXPECT_EQ(Dlg().m_nPage, 3);
    EXPECT_EQ(Version(), "4.2") << "not identified again";
  }
  if (c.stage != Stage::kEngine) {
    EXPECT_TRUE(headset->Activities().empty());
  }
  if (c.stage == Stage::kChecks) {
    EXPECT_TRUE(headset->Writes().empty()) << "no key is touched before every check has passed";
  }
}

const EngineFault kEngineFaults[] = {
    {"NoDevice", [](sim::SimBlueCoreDevice& h, std::string&) { h.Unplug(); },
     "Failed to update firmware. Not the recognized device[9][2]", Stage::kChecks, true},
    {"OtherModel", [](sim::SimBlueCoreDevice& h, std::string&) { h.SetModel(0x4D30); },
     "Failed to update firmware. Not the recognized device[9][3]", Stage::kChecks, true},
    {"OtherFirmware", [](sim::SimBlueCoreDevice& h, std::string&) { h.SetVersion(44, 0, 0, 0); },
     "Failed to update firmware. Not the recognized device[9][4]", Stage::kChecks, true},
    {"NotADfuFile", [](sim::SimBlueCoreDevice&, std::string& f) { f = testsupport::MakeDfuFile("Korvan#4D10"); },
     "Failed to update firmware. Cannot get status[9][5]", Stage::kChecks},
    {"AnotherModelsFile", [](sim::SimBlueCoreDevice&, std::string& f) { f = DfuFileFor(0x5020, 0x5020); },
     "Failed to update firmware. Firmware not for Korvan[9][6]", Stage::kChecks},
    {"KeyRefused", [](sim::SimBlueCoreDevice& h, std::string&) { h.FailSet(0x0299); },
     "Failed to update firmware[9][10]", Stage::kKeys},
    {"ReconfigureRefused",
     [](sim::SimBlueCoreDevice& h, std::string&) { h.RefuseStart(platform::kDfuActivityReconfigure); },
     "Failed to update firmware. Cannot get device[8][3]", Stage::kKeys},
    {"ReconfigureFails",
     [](sim::SimBlueCoreDevice& h, std::string&) { h.FailActivity(platform::kDfuActivityReconfigure, 1); },
     "Failed to update firmware[8][4]"},
    {"DownloadNotStarted",
     [](sim::SimBlueCoreDevice& h, std::string&) { h.RefuseStart(platform::kDfuActivityDownload); },
     "Failed to update firmware."},
    {"DownloadFails",
     [](sim::SimBlueCoreDevice& h, std::string&) { h.FailActivity(platform::kDfuActivityDownload, 8, 2); },
     "Failed to update firmware[8][5]"},
    {"ManifestNotStarted",
     [](sim::SimBlueCoreDevice& h, std::string&) { h.RefuseStart(platform::kDfuActivityManifest); },
     "Failed to update firmware."},
    {"ManifestFails",
     [](sim::SimBlueCoreDevice& h, std::string&) { h.FailActivity(platform::kDfuActivityManifest, 1); },
     "Failed to update firmware[8][6]"},
    {"NeverComesBack", [](sim::SimBlueCoreDevice& h, std::string&) { h.SetReturn(sim::SimDfuReturn::kNever); },
     "Failed to update firmware. Cannot get device[9][8]"},
    {"BackWithItsOldFirmware",
     [](sim::SimBlueCoreDevice& h, std::string&) { h.SetReturn(sim::SimDfuReturn::kOldVersion); },
     "Failed to update firmware[9][9]", Stage::kEngine, false, true},
};

INSTANTIATE_TEST_SUITE_P(Phases, EngineUpdateFault, ::testing::ValuesIn(kEngineFaults),
                         [](const ::testing::TestParamInfo<EngineFault>& info) { return info.param.name; });

TEST_F(EngineUpdate, SettingsThatCannotBeArchivedAreReportedBeforeTheUpdate) {
  auto headset = AddHeadset(kModel);
  ReachUpdatePage(kModel);
  // A folder where the archive file should be: it cannot be written.
  std::filesystem::create_directories(SettingsArchivePath("Korvan"));
  UpdateWith(DfuFileFor(kModel, kModel));
  EXPECT_EQ(m_answers.m_boxes, (std::vector<std::string>{GetStrBackupFailed(0), GetStrRepairNotice(0)}));
  EXPECT_EQ(headset->Manifests(), 1) << "the update goes on after the box";
  EXPECT_EQ(Status(), "Firmware updated successfully");
}

// A FIFO chosen with Browse is no firmware file, on either road of the
// engine: nothing waits on it, and the device is neither switched nor
// written to.
TEST_F(EngineUpdate, AFifoIsNotAFirmwareFile) {
  auto headset = AddHeadset(kModel);
  ReachUpdatePage(kModel);
  RunServerCheck();
  headset->ClearLog();
  const std::filesystem::path fifo = m_fixture.Data().File("pipe.dfu");
  ASSERT_TRUE(testsupport::MakeFifo(fifo));
  const testsupport::FifoRelease release(fifo);
  m_chooser.m_open = fifo.string();
  Page().OnBnClickedBrowse();
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  ExpectFailure("Failed to update firmware. Not a firmware file.");
  Page().StartUpdateConfirmed();
  RunUntilTheJobEnds();
  ExpectFailure("Failed to update firmware. Not a firmware file.");
  EXPECT_TRUE(headset->Activities().empty());
  EXPECT_TRUE(headset->Writes().empty());
  EXPECT_EQ(Version(), "4.2");
}

TEST_F(EngineUpdate, ConfirmedDispatchWritesNoCodesAndNoArchive) {
  auto headset = AddHeadset(kModel);
  ReachUpdatePage(kModel);
  RunServerCheck();
  Browse("not a DFU file");
  Page().StartUpdateConfirmed();
  RunUntilTheJobEnds();
  ExpectFailure("Failed to update firmware. Cannot get status.");

  Browse(DfuFileFor(kModel, kModel));
  Page().StartUpdateConfirmed();
  RunUntilTheJobEnds();
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_FALSE(std::filesystem::exists(SettingsArchivePath("Korvan")));
}

TEST_F(EngineUpdate, DeviceAlreadyInFirmwareManagementModeIsTakenOver) {
  // Identified by its product id alone: no persistent store to check, no
  // settings to archive.
  auto headset = m_bus.AddBlueCoreDevice(0xCD10);
  headset->SetNewVersion(43, 0, 0, 0);
  headset->SetKey(0x02A3, {kModel});
  ReachUpdatePage(kModel);
  ASSERT_EQ(Dlg().m_nUsbStatus, 0xCD10);
  const std::string file = DfuFileFor(kModel, kModel);
  OfferOnTheServer(file);
  TakeTheOffer();
  EXPECT_EQ(headset->Activities(),
            (std::vector<int>{platform::kDfuActivityTakeOver, platform::kDfuActivityDownload,
                              platform::kDfuActivityManifest}));
  EXPECT_TRUE(headset->Writes().empty());
  EXPECT_FALSE(std::filesystem::exists(SettingsArchivePath("Korvan")));
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(Dlg().m_nUsbStatus, kModel) << "identified again in normal mode";
}

TEST_F(EngineUpdate, DeviceThatDoesNotAnswerInFirmwareManagementModeEndsTheJob) {
  // The first engine's device does not answer as its own, and no second
  // engine was made for another device.
  auto headset = m_bus.AddBlueCoreDevice(0xCD10);
  headset->FailActivity(platform::kDfuActivityTakeOver, platform::kDfuNoResponse);
  ReachUpdatePage(kModel);
  UpdateWith(DfuFileFor(kModel, kModel));
  ExpectFailure("Failed to update firmware. Cannot get device.");
  EXPECT_EQ(headset->Activities(), std::vector<int>{platform::kDfuActivityTakeOver});
}

TEST_F(EngineUpdate, TwoDeviceModelUpdatesOneDeviceAfterTheOther) {
  constexpr int kPair = 0x5310;
  auto first = AddHeadset(kPair);
  auto second = AddHeadset(kPair);
  ReachUpdatePage(kPair);
  const std::string file = DfuFileFor(kPair, kPair);
  // While the first device is away the second has not been touched.
  bool bSecondUntouchedMeanwhile = false;
  first->OnReturn([&](sim::SimBlueCoreDevice&) { bSecondUntouchedMeanwhile = second->Activities().empty(); });
  UpdateWith(file);

  EXPECT_TRUE(bSecondUntouchedMeanwhile);
  for (const auto& device : {first, second}) {
    EXPECT_EQ(device->ReceivedImage(), file);
    EXPECT_EQ(device->Manifests(), 1);
  }
  EXPECT_EQ(Status(), "Firmware updated successfully");
  ASSERT_EQ(m_answers.m_boxes.size(), 1u);
  EXPECT_EQ(m_answers.m_boxes[0], "Firmware updated successfully.\nPower off and power on Wendo to apply new firmware.");
}

TEST_F(EngineUpdate, TwoDeviceModelNeedsBothDevices) {
  constexpr int kPair = 0x5310;
  auto first = AddHeadset(kPair);
  auto second = AddHeadset(kPair);
  ReachUpdatePage(kPair);
  second->Unplug();
  UpdateWith(DfuFileFor(kPair, kPair));
  ExpectFailure("Failed to update firmware. Not the recognized device[9][1]");
  EXPECT_TRUE(first->Activities().empty());
}

// An engine that cannot transfer on this system, and one whose changes the
// user has not enabled in the settings file: the update ends before the
// device is touched, and the second says how to enable it.
TEST_F(EngineUpdate, AnEngineThatMayNotTransferRefusesAtOnce) {
  struct Case {
    const char* what;
    bool bNoEngine;
    std::string english;
    std::string german;
  } cases[] = {
      {"no engine that can transfer", true,
       "Failed to update firmware. Updating this model is not supported on this system yet.",
       "Firmware konnte nicht aktualisiert werden. Das Update dieses Modells wird auf diesem System noch nicht "
       "unterstützt."},
      {"changes not enabled", false,
       "Failed to update firmware. Writing to this device through its Bluetooth chip is not enabled.",
       "Firmware konnte nicht aktualisiert werden. Das Schreiben auf dieses Gerät über seinen Bluetooth-Chip ist "
       "nicht aktiviert."},
  };
  auto headset = AddHeadset(kModel);
  ReachUpdatePage(kModel);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    headset->ClearLog();
    m_answers.m_boxes.clear();
    platform::Layers layers = MakeLayers();
    if (c.bNoEngine) layers.dfu = nullptr;
    m_bus.Dfu().SetWritesEnabled(c.bNoEngine);
    platform::ScopedLayers scoped(layers);
    UpdateWith(DfuFileFor(kModel, kModel));
    ExpectFailure(c.english);
    EXPECT_EQ(Dlg().m_strStatus[LANG_GERMAN], c.german);
    EXPECT_EQ(Page().m_job.m_nError, 1);
    EXPECT_TRUE(headset->Activities().empty());
    EXPECT_TRUE(headset->Writes().empty());
    EXPECT_TRUE(headset->Reads().empty()) << "the device is not even asked";
    if (c.bNoEngine) {
      EXPECT_TRUE(m_answers.m_boxes.empty());
    } else {
      ASSERT_EQ(m_answers.m_boxes.size(), 1u);
      EXPECT_NE(m_answers.m_boxes[0].find("\nkeyEnableChipWrites=1\n"), std::string::npos) << m_answers.m_boxes[0];
      EXPECT_NE(m_answers.m_boxes[0].find(SettingsFilePath().string()), std::string::npos);
    }
  }
  m_bus.Dfu().SetWritesEnabled(true);
}

TEST_F(EngineUpdate, ModelSwitchedOverHidIsUpdatedInFirmwareManagementMode) {
  // In normal mode the headset speaks HID; the request that switches it
  // makes it leave the bus and come back to the engine as 0xE020.
  constexpr int kSwitched = 0x6020;
  sim::SimSwitchedHeadset headset(m_bus, kSwitched);
  headset.SetVersion(4, 2);
  headset.SetNewVersion(4, 3);
  auto chip = std::make_unique<testsupport::DeviceChipPath>(headset.hid, kSwitched);
  testsupport::DeviceChipPath* pChip = chip.get();
  Dlg().m_dlgDeviceRecognition.SetBlueCorePath(std::move(chip));
  ReachUpdatePage(kSwitched);
  const std::string file = DfuFileFor(kSwitched, kSwitched);
  UpdateWith(file);

  const auto requests = headset.hid->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0][1], HIDCMD_GET_VERSION) << "the recognised device first";
  EXPECT_EQ(requests[1][1], HIDCMD_PART_DATA_LAST);
  EXPECT_EQ(headset.engine->Activities(),
            (std::vector<int>{platform::kDfuActivityTakeOver, platform::kDfuActivityDownload,
                              platform::kDfuActivityManifest}));
  EXPECT_EQ(headset.engine->ReceivedImage(), file);
  EXPECT_TRUE(std::filesystem::exists(SettingsArchivePath("Wexo_T"))) << "archived while it ran its firmware";
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(pChip->m_nCalls, 2);
  EXPECT_EQ(Version(), "4.3");
}

// An update of a switched headset that failed leaves the window taking it
// for switched. Still in firmware-management mode, the headset is taken
// over as it is; switched off and on, it runs its firmware in normal mode
// again and is switched anew, not refused as another device.
TEST_F(EngineUpdate, SwitchedHeadsetIsUpdatedAgainInTheModeItIsIn) {
  constexpr int kSwitched = 0x6022;
  sim::SimSwitchedHeadset headset(m_bus, kSwitched);
  headset.SetVersion(4, 2);
  headset.SetNewVersion(4, 3);
  Dlg().m_dlgDeviceRecognition.SetBlueCorePath(std::make_unique<testsupport::DeviceChipPath>(headset.hid, kSwitched));
  ReachUpdatePage(kSwitched);
  const std::string file = DfuFileFor(kSwitched, kSwitched);
  const auto switches = [&] {
    int n = 0;
    for (const auto& request : headset.hid->Requests()) n += request[1] == HIDCMD_PART_DATA_LAST ? 1 : 0;
    return n;
  };

  for (const bool bPowerCycled : {false, true}) {
    SCOPED_TRACE(bPowerCycled ? "switched off and on" : "still switched");
    headset.engine->FailActivity(platform::kDfuActivityDownload, 1, 2);
    UpdateWith(file);
    ExpectFailure("Failed to update firmware[8][5]");
    ASSERT_EQ(Dlg().m_nUsbStatus, 0xE022);
    if (bPowerCycled) {
      headset.PowerCycle();
    } else {
      headset.engine->FailActivity(platform::kDfuActivityDownload, 0);  // it takes the image now
    }
    const int nSwitches = switches();
    headset.engine->ClearLog();
    UpdateWith(file);
    EXPECT_EQ(Status(), "Firmware updated successfully");
    EXPECT_EQ(switches(), nSwitches + (bPowerCycled ? 1 : 0));
    EXPECT_EQ(headset.engine->Manifests(), 1);
    EXPECT_EQ(Version(), "4.3");
    EXPECT_EQ(Dlg().m_nUsbStatus, kSwitched) << "identified again in normal mode";
  }
}

TEST_F(EngineUpdate, CameraTakesTheBluetoothImageAndItsCardTheCameraImage) {
  constexpr int kCamera = 0x3020;
  const std::filesystem::path card = m_fixture.Data().File("card");
  std::filesystem::create_directories(card);
  testsupport::WriteFile(card / "qeltra.bin", "marker");
  testsupport::WriteFile(card / "dorvex_100.bin", "an earlier camera image");
  m_bus.Drives().Add(card);
  auto camera = m_bus.AddBlueCoreDevice(kCamera);
  camera->SetVersion(0, 0, 2, 1);
  camera->SetNewVersion(0, 0, 2, 1);  // its version follows the card
  ReachUpdatePage(kCamera);

  const std::string bluetooth = DfuFileFor(kCamera, kCamera);
  const std::string cameraImage = testsupport::PatternBytes(3000, 5);
  testsupport::PackageBuilder b;
  b.Model(kCamera).AddPart(0, 1, bluetooth).AddPart(0, 2, cameraImage);
  UpdateWith(b.Build().bytes);

  EXPECT_EQ(camera->ReceivedImage(), bluetooth);
  EXPECT_EQ(testsupport::ReadFile(card / "dorvex_100.bin"), cameraImage);
  EXPECT_FALSE(std::filesystem::exists(platform::GetDataFolder() / "__qeltra_firmware__.bin"));
  EXPECT_FALSE(std::filesystem::exists(platform::GetDataFolder() / "__qeltra_dfu_bluetooth__.img"));
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(m_answers.m_boxes, std::vector<std::string>{GetStrCameraReplugSteps(0)});
  EXPECT_EQ(m_answers.m_nHeldOks, 1) << "its OK is held while the camera updates itself";

  // Without its card the camera would not get its image: that is no success,
  // and the image stays for the next attempt.
  std::filesystem::remove(card / "qeltra.bin");
  UpdateWith(b.Build().bytes);
  ExpectFailure("Failed to update firmware[9][11]");
  EXPECT_EQ(testsupport::ReadFile(platform::GetDataFolder() / "__qeltra_firmware__.bin"), cameraImage);

  // A package that is not the camera's reaches nothing.
  testsupport::PackageImage broken = b.Build();
  broken.FlipDataByte(1, 0);
  camera->ClearLog();
  UpdateWith(broken.bytes);
  ExpectFailure("Failed to update firmware. Firmware corrupted.");
  EXPECT_TRUE(camera->Activities().empty());
}

}  // namespace
