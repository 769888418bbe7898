// Firmware updates through the chip's DFU engine, end to end in the real main
// window: simulated BlueCore devices identified through their persistent
// store, the update server's DFU file, the engine's reconfigure, download and
// manifest, the wait for the device and its re-identification; a restore
// whose settings are written back; the two-device model, the camera with its
// memory card, the models switched over HID, and every way this can fail.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QTest>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "app/CloseOnSignals.h"
#include "app/DialogMessageBox.h"
#include "app/ShellTexts.h"
#include "app/SettingsFile.h"
#include "firmware/DeviceWait.h"
#include "firmware/DfuFileCheck.h"
#include "firmware/SettingsArchive.h"
#include "firmware/UpdateMonitor.h"
#include "firmware/UpdatePageTexts.h"
#include "firmware/ui/DialogNewUpdateFound.h"
#include "platform/Bccmd.h"
#include "platform/ChipDfuEngine.h"
#include "platform/DataFolder.h"
#include "settings/DeviceWrite.h"
#include "support/Fifo.h"
#include "support/BusyWindow.h"
#include "support/HeldAnswer.h"
#include "support/UpdateWindowTest.h"
#include "support/sim/SimCallWatch.h"
#include "support/sim/SimLink.h"
#include "support/sim/SimSwitchedHeadset.h"
#include "support/sim/SimUsbChip.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/PutBackRecord.h"
#include "text/Format.h"
#include "text/Texts.h"
#include "transport/HidReports.h"
#include "transport/ModelNames.h"
#include "transport/PsSettings.h"
#include "transport/RecognitionTexts.h"
#include "transport/UsbVendor.h"

namespace {

using testsupport::DfuFileFor;
using testsupport::Pump;

// A BlueCore headset with VOX keys and a final box; compact name "Korvan".
constexpr int kModel = 0x4D10;
const std::string kServerFile = "Korvan v4.3.img";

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

  // A headset of nModel switched over HID, running 4.2 and coming back with
  // 4.3, identified: the update page.
  std::unique_ptr<sim::SimSwitchedHeadset> ReachUpdatePageOfSwitched(int nModel) {
    auto headset = std::make_unique<sim::SimSwitchedHeadset>(m_bus, uint16_t(nModel));
    headset->SetVersion(4, 2);
    headset->SetNewVersion(4, 3);
    Dlg().m_dlgDeviceRecognition.SetBlueCorePath(std::make_unique<testsupport::DeviceChipPath>(headset->hid, nModel));
    ReachUpdatePage(nModel);
    return headset;
  }

  // A headset of nModel at firmware 3.2, its second version key holding
  // nSecond (-1: not kept), takes the server's 4.3, which keeps no number
  // of its own in the version key the update cleared, or writes 43 there.
  std::shared_ptr<sim::SimBlueCoreDevice> UpdateFromThreeTwo(int nModel, int nSecond, bool bKeepsNoNumber) {
    auto headset = AddHeadset(nModel);
    headset->SetVersion(32, 0, 0, 0);
    headset->EraseKey(0x0293);
    if (nSecond >= 0) headset->SetKeyBytes(0x0293, {uint8_t(nSecond), 0, 0, 0});
    if (bKeepsNoNumber) headset->SetNewVersion(0, 0, 0, 0);
    ReachUpdatePage(nModel);
    EXPECT_EQ(Version(), "3.2");
    const std::string name = GetModelName(nModel, 1);
    m_server.SetBody("Firmware", name + ":v4.3:new.img\n");
    m_server.SetBody("new.img", DfuFileFor(nModel));
    TakeTheOffer();
    return headset;
  }

  // headset (of kModel, at firmware nVersion, its VOX switches on) is
  // identified, and its update stops after the reconfigure, before its
  // download: the unit is left in firmware-management mode, the keys the
  // update wrote kept in its record, whose path is returned. Its keys as
  // identification left them go to *pBefore (unless it is null).
  std::filesystem::path StopAfterTheReconfigure(sim::SimBlueCoreDevice& headset, uint8_t nVersion,
                                                std::map<uint16_t, std::vector<uint16_t>>* pBefore = nullptr) {
    headset.SetVersion(nVersion, 0, 0, 0);
    headset.SetKey(0x0298, {1});
    headset.SetKey(0x0299, {1});
    ReachUpdatePage(kModel);
    EXPECT_EQ(Version(), std::to_string(nVersion / 10) + "." + std::to_string(nVersion % 10));
    if (pBefore != nullptr) *pBefore = headset.Keys();
    headset.RefuseStart(platform::kDfuActivityDownload);
    UpdateWith(DfuFileFor(kModel, kModel));
    ExpectFailure("Failed to update firmware.");
    EXPECT_EQ(headset.ProductId(), 0xCD10) << "left in firmware-management mode";
    headset.RefuseStart(platform::kDfuActivityDownload, false);
    const std::filesystem::path record = m_fixture.Data().File("5B000200A1C3.ovmgrkeys");
    EXPECT_TRUE(std::filesystem::exists(record));
    return record;
  }

  // The server's index offers 4.3 of the Korvan as file.
  void OfferOnTheServer(const std::string& file) {
    m_server.SetBody("Firmware", "Korvan:v4.3:" + kServerFile + "\n");
    m_server.SetBody(kServerFile, file);
  }

  // The user takes the server's offer and saves the file; the update starts
  // by itself.
  void StartFromTheOffer() {
    m_chooser.m_save = m_fixture.Data().File("saved.img").string();
    m_answers.m_bTakeOffer = true;
    RunServerCheck();
    RunDownload();
    m_answers.m_bTakeOffer = false;
    ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); }));
  }
  // ... and runs to its end.
  void TakeTheOffer(int* pWaitTicks = nullptr) {
    StartFromTheOffer();
    if (HasFatalFailure()) return;
    RunUntilTheJobEnds(pWaitTicks);
  }

  // file chosen with Browse and UPDATE pressed; the job runs to its end
  // (the device wait's ticks added to *pWaitTicks, unless it is null).
  void UpdateWith(const std::string& file, int* pWaitTicks = nullptr) {
    RunServerCheck();
    Browse(file);
    Dlg().OnBnClickedAction();
    RunUntilTheJobEnds(pWaitTicks);
  }

  // The engine's part of the update runs until the device wait begins.
  void RunUntilTheDeviceWait() {
    ASSERT_TRUE(Pump([&] {
      return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE) && m_bus.Dfu().IsIdle() &&
             Page().m_dfu.m_listCallbacks.Size() == 0;
    }));
  }

  // archived as the settings archive, the server's backup of its version
  // (3.8) for it: headset identified, the restore page, RESTORE, and the job
  // to its end. The backup's bytes go to *pBackup (unless it is null).
  void RestoreTheBackupOf(const CDeviceProfile& archived, sim::SimBlueCoreDevice& headset,
                          std::string* pBackup = nullptr) {
    WriteArchive(archived);
    m_server.SetBody("Revisions", "Korvan:v3.8:k38.img\n");
    const std::string backup = DfuFileFor(kModel, kModel);
    m_server.SetBody("k38.img", backup);
    if (pBackup != nullptr) *pBackup = backup;
    FirmwareRestore().SetManualTimers(true);
    ReachUpdatePage(kModel);
    RunServerCheck();
    Dlg().OnBnClickedRestore();
    ASSERT_EQ(Dlg().m_nPage, 4);
    RunRestoreLoad();
    headset.ClearLog();
    Dlg().OnBnClickedAction();
    ASSERT_TRUE(Pump([&] { return !FirmwareRestore().IsDownloading(); }));
    QCoreApplication::processEvents();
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
  std::string statusAtFinalBox;
  m_answers.m_onBox = [&](QWidget*) { statusAtFinalBox = Status(); };
  TakeTheOffer();
  m_answers.m_onBox = nullptr;

  EXPECT_EQ(statusAtFinalBox, "Firmware updated successfully") << "said while the final box is up";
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

// The job's end ends the engine's session, which waits for the session's
// activity - here the device still restarting on the engine's thread after
// its manifest, the wait for it over: that wait is made off the window's
// thread, which turns its loop meanwhile (the window's fixture fails the
// test where the window's thread ends a session whose activity may still
// be with the device).
TEST_F(EngineUpdate, TheSessionEndsOffTheWindowsThread) {
  auto headset = AddHeadset(kModel);
  // The device's restart after its image is the one wait of its link of
  // two seconds or more.
  auto restart = std::make_shared<testsupport::HoldingLinkClock>();
  restart->HoldOnlyFrom(2000);
  restart->Hold();
  headset->SetLinkModel(sim::kFullSpeedPacketBytes, sim::kFullSpeedFrameMs, restart);
  ReachUpdatePage(kModel);
  int nTicksWhileEnding = 0;
  QTimer ticker;
  ticker.setInterval(0);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const bool bEnding = Page().m_job.m_bFinished == 1 && Page().m_dfu.m_nActiveEngine == 0;
    if (bEnding && restart->IsHeld() && ++nTicksWhileEnding >= 3) restart->Release();
  });
  ticker.start();
  RunServerCheck();
  Browse(DfuFileFor(kModel, kModel));
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg()));
  ticker.stop();
  restart->Release();
  EXPECT_FALSE(restart->ReleasedByFailSafe()) << "the window's thread waited for the session's end";
  EXPECT_GE(nTicksWhileEnding, 3);
  EXPECT_EQ(headset->Manifests(), 1);
  EXPECT_EQ(Status().rfind("Failed to update firmware", 0), 0u) << Status();
  EXPECT_EQ(Page().m_dfu.m_nActiveEngine, 0) << "the engine is released";
  EXPECT_EQ(Dlg().m_bBusy, 0);
}

TEST_F(EngineUpdate, RestoresTheBackupAndWritesTheArchivedSettingsBack) {
  auto headset = AddHeadset(kModel);
  headset->SetNewVersion(38, 0, 0, 0);
  CDeviceProfile archived = testsupport::ArchivedSettings(kModel, 3, 8);
  archived.m_nIntercomVox = 1;
  std::string backup;
  ASSERT_NO_FATAL_FAILURE(RestoreTheBackupOf(archived, *headset, &backup));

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

// A restore whose firmware does not take (the unit comes back with the
// keys it had) fails, saying that the device still runs the same firmware
// as before; the settings are not written back.
TEST_F(EngineUpdate, ARestoreThatDoesNotTakeSaysTheDeviceRunsTheSameFirmware) {
  auto headset = AddHeadset(kModel);
  headset->SetReturn(sim::SimDfuReturn::kOldVersion);
  ASSERT_NO_FATAL_FAILURE(RestoreTheBackupOf(testsupport::ArchivedSettings(kModel, 3, 8), *headset));
  EXPECT_EQ(headset->Manifests(), 1);
  EXPECT_EQ(Status(), "Failed to restore firmware. The device still runs the same firmware as before[9][13]");
  for (int l : {LANG_GERMAN, LANG_JAPANESE}) {
    EXPECT_EQ(Dlg().m_strStatus[l],
              UpdateFailureText(4, kModel, GetStrStillEarlierFirmware, "[9][13]", l));
  }
  EXPECT_EQ(Dlg().m_nPage, 4);
  EXPECT_EQ(Version(), "4.2");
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
};

class EngineUpdateFault : public EngineUpdate, public ::testing::WithParamInterface<EngineFault> {};

TEST_P(EngineUpdateFault, EndsAsAFailureWithItsCode) {
  const EngineFault& c = GetParam();
  auto headset = AddHeadset(kModel);
  ReachUpdatePage(kModel);
  headset->ClearLog();
  std::string file = DfuFileFor(kModel, kModel);
  c.arrange(*headset, file);
  UpdateWith(file);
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
     "Failed to update firmware. The device was disconnected. Reconnect it and try again[9][2]", Stage::kChecks, true},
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
     "Failed to update firmware. The device was disconnected. Reconnect it and try again[9][8]"},
};

INSTANTIATE_TEST_SUITE_P(Phases, EngineUpdateFault, ::testing::ValuesIn(kEngineFaults),
                         [](const ::testing::TestParamInfo<EngineFault>& info) { return info.param.name; });

// The headset leaves the bus during its download: the failure says that it
// was disconnected and what to do, the activity's code kept (a download
// that fails with the headset there keeps its text: DownloadFails above),
// and the window forgets it: no name in the header, no UPDATE until it is
// identified again.
TEST_F(EngineUpdate, AHeadsetGoneDuringItsDownloadIsNamedAndForgotten) {
  auto headset = AddHeadset(kModel);
  ReachUpdatePage(kModel);
  headset->FailActivity(platform::kDfuActivityDownload, platform::kDfuNoDevice, 2);
  UpdateWith(DfuFileFor(kModel, kModel));
  ExpectFailure("Failed to update firmware. The device was disconnected. Reconnect it and try again[8][5]");
  EXPECT_EQ(Dlg().m_strStatus[LANG_JAPANESE],
            "ファームウェアの更新に失敗しました。デバイスの接続が切れました。もう一度接続してから、やり直してください[8][5]");
  EXPECT_EQ(Dlg().m_nPage, 3);
  EXPECT_EQ(Dlg().m_bRecognized, 0);
  EXPECT_FALSE(Dlg().m_btnAction->isEnabled());
  EXPECT_TRUE(Dlg().m_btnRecognition->isEnabled());
}

// What the identification could not read of the headset is said below the
// status line while the headset is recognised; once an update has found it
// gone and the window has forgotten it, the line says the failure alone.
TEST_F(EngineUpdate, WhatWasNotReadIsNoLongerSaidOnceTheHeadsetIsGone) {
  auto headset = AddHeadset(kModel);
  for (uint16_t key : {kPsKeyFeatureWord, kPsKeyFeatureMask, kPsKeyTransmitGain, kPsKeyChannelTimeout}) {
    headset->FailGet(key);
  }
  ReachUpdatePage(kModel);
  const int nUnread = Dlg().m_deviceProfile.m_nUnreadSettings;
  ASSERT_NE(nUnread, 0);
  RunServerCheck();
  Browse(DfuFileFor(kModel, kModel));
  EXPECT_NE(Status().find(GetStrSettingsNotRead(nUnread, LANG_ENGLISH)), std::string::npos) << Status();
  headset->FailActivity(platform::kDfuActivityDownload, platform::kDfuNoDevice, 2);
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  ExpectFailure("Failed to update firmware. The device was disconnected. Reconnect it and try again[8][5]");
  EXPECT_EQ(Dlg().m_bRecognized, 0);
  Dlg().SetLanguage(LANG_GERMAN, 1);
  EXPECT_EQ(Status(), Dlg().m_strStatus[LANG_GERMAN]) << "the failure alone";
  Dlg().SetLanguage(LANG_ENGLISH, 1);
}

// A unit that leaves the bus just as the engine is to start its next
// activity on it (the download, the manifest, the second device of the
// two-device model) is said to be disconnected, whichever activity it is.
struct GoneAtAStart {
  const char* name;
  int nModel;
  bool bSecondDevice;
  int activity;
};

void PrintTo(const GoneAtAStart& c, std::ostream* os) { *os << c.name; }

class EngineUpdateGoneAtAStart : public EngineUpdate, public ::testing::WithParamInterface<GoneAtAStart> {};

TEST_P(EngineUpdateGoneAtAStart, IsSaidToBeDisconnected) {
  const GoneAtAStart& c = GetParam();
  auto first = AddHeadset(c.nModel);
  std::shared_ptr<sim::SimBlueCoreDevice> second;
  if (c.bSecondDevice) second = AddHeadset(c.nModel);
  ReachUpdatePage(c.nModel);
  sim::SimBlueCoreDevice& unit = c.bSecondDevice ? *second : *first;
  unit.RefuseStart(c.activity);
  unit.OnStart(c.activity, [&unit] { unit.Unplug(); });
  UpdateWith(DfuFileFor(c.nModel, c.nModel));
  ExpectFailure("Failed to update firmware. The device was disconnected. Reconnect it and try again.");
  EXPECT_EQ(Dlg().m_bRecognized, 0) << "forgotten";
}

const GoneAtAStart kGoneAtAStart[] = {
    {"Download", kModel, false, platform::kDfuActivityDownload},
    {"Manifest", kModel, false, platform::kDfuActivityManifest},
    {"SecondDevice", 0x5310, true, platform::kDfuActivityReconfigure},
};

INSTANTIATE_TEST_SUITE_P(Activities, EngineUpdateGoneAtAStart, ::testing::ValuesIn(kGoneAtAStart),
                         [](const ::testing::TestParamInfo<GoneAtAStart>& info) { return info.param.name; });

// An update of a model whose VOX keys are reset (and at firmware 3.2 its
// version key too) that stops before its firmware moves leaves the
// device's store as it was: the header shows the version it had, and the
// retry from the same page goes through.
struct StopBeforeTheFirmware {
  const char* name;
  void (*fault)(sim::SimBlueCoreDevice& headset, bool bOn);  // bOn false: the fault is gone
  const char* english;
};

void PrintTo(const StopBeforeTheFirmware& c, std::ostream* os) { *os << c.name; }

class EngineUpdateStopsBeforeTheFirmware
    : public EngineUpdate,
      public ::testing::WithParamInterface<std::tuple<int, StopBeforeTheFirmware>> {};

TEST_P(EngineUpdateStopsBeforeTheFirmware, LeavesTheStoreAsItWasAndTheRetryGoesThrough) {
  const auto& [nModel, c] = GetParam();
  auto headset = AddHeadset(nModel);
  headset->SetVersion(32, 0, 0, 0);
  headset->SetKey(0x0298, {1});
  headset->SetKey(0x0299, {1});
  ReachUpdatePage(nModel);
  ASSERT_EQ(Version(), "3.2");
  const auto before = headset->Keys();
  const std::string file = DfuFileFor(nModel, nModel);
  c.fault(*headset, true);
  UpdateWith(file);
  ExpectFailure(c.english);
  EXPECT_EQ(headset->Manifests(), 0);
  EXPECT_EQ(headset->Keys(), before) << "the device's store as it was";

  c.fault(*headset, false);
  headset->ClearLog();
  UpdateWith(file);
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(headset->Manifests(), 1);
  EXPECT_EQ(Version(), "4.3");
  using Write = sim::SimBlueCoreDevice::PsWrite;
  const std::vector<Write> writes = headset->Writes();
  ASSERT_GE(writes.size(), 3u);
  EXPECT_EQ(std::vector<Write>(writes.begin(), writes.begin() + 3),
            (std::vector<Write>{{0x0298, {0}}, {0x0299, {0}}, {0x02A4, {0, 0}}}))
      << "the VOX keys first";
  EXPECT_EQ(KeyOf(*headset, 0x0298), std::vector<uint16_t>{0}) << "kept once the firmware has moved";
}

// Once the firmware has begun to move, what was written for the update
// stays, also when the transfer then fails: nothing of it is put back, then
// or at the next update.
TEST_F(EngineUpdate, KeysWrittenStayOnceTheFirmwareMoves) {
  auto headset = AddHeadset(kModel);
  headset->SetKey(0x0298, {1});
  headset->SetKey(0x0299, {1});
  ReachUpdatePage(kModel);
  headset->FailActivity(platform::kDfuActivityDownload, 8, 2);
  UpdateWith(DfuFileFor(kModel, kModel));
  ExpectFailure("Failed to update firmware[8][5]");
  headset->PowerCycle();
  EXPECT_EQ(KeyOf(*headset, 0x0298), std::vector<uint16_t>{0});
  EXPECT_EQ(KeyOf(*headset, 0x0299), std::vector<uint16_t>{0});
  headset->ClearLog();
  UpdateWith(DfuFileFor(kModel, kModel));
  EXPECT_EQ(Status(), "Firmware updated successfully");
  for (const sim::SimBlueCoreDevice::PsWrite& write : headset->Writes()) {
    EXPECT_NE(write.words, std::vector<uint16_t>{1}) << "key " << write.key << " put back";
  }
}

const StopBeforeTheFirmware kStopsBeforeTheFirmware[] = {
    {"ReconfigureRefused",
     [](sim::SimBlueCoreDevice& h, bool bOn) { h.RefuseStart(platform::kDfuActivityReconfigure, bOn); },
     "Failed to update firmware. Cannot get device[8][3]"},
    {"ReconfigureFails",
     [](sim::SimBlueCoreDevice& h, bool bOn) { h.FailActivity(platform::kDfuActivityReconfigure, bOn ? 1 : 0); },
     "Failed to update firmware[8][4]"},
    {"VoxKeyRefused", [](sim::SimBlueCoreDevice& h, bool bOn) { h.FailSet(0x0299, bOn); },
     "Failed to update firmware[9][10]"},
};

INSTANTIATE_TEST_SUITE_P(
    ModelsWithKeyResets, EngineUpdateStopsBeforeTheFirmware,
    ::testing::Combine(::testing::Values(0x4D10, 0x4D30, 0x4D40, 0x5010, 0x5020, 0x5060, 0x5061, 0x5070),
                       ::testing::ValuesIn(kStopsBeforeTheFirmware)),
    [](const ::testing::TestParamInfo<std::tuple<int, StopBeforeTheFirmware>>& info) {
      char model[8];
      std::snprintf(model, sizeof model, "%04X", unsigned(std::get<0>(info.param)));
      return std::string("Model") + model + std::get<1>(info.param).name;
    });

// Keys that could not be put back when the update stopped (the device had
// left the bus) go back once it is there again, before it is identified and
// checked: the window, which forgot the device as gone, finds it as it was
// recognised, and the retry writes them for itself.
TEST_F(EngineUpdate, KeysNotPutBackGoBackBeforeTheRetry) {
  auto headset = AddHeadset(kModel);
  headset->SetVersion(32, 0, 0, 0);
  headset->SetKey(0x0298, {1});
  headset->SetKey(0x0299, {1});
  ReachUpdatePage(kModel);
  ASSERT_EQ(Version(), "3.2");
  const auto before = headset->Keys();
  headset->RefuseStart(platform::kDfuActivityReconfigure);
  headset->OnStart(platform::kDfuActivityReconfigure, [&] { headset->Unplug(); });
  const std::string file = DfuFileFor(kModel, kModel);
  UpdateWith(file);
  ExpectFailure("Failed to update firmware. The device was disconnected. Reconnect it and try again[8][3]");
  EXPECT_EQ(headset->Key(0x02A4), (std::vector<uint16_t>{0, 0})) << "the device was away";
  EXPECT_EQ(Dlg().m_bRecognized, 0) << "the device gone is forgotten";
  EXPECT_FALSE(Dlg().m_btnAction->isEnabled());

  headset->Plug();
  headset->RefuseStart(platform::kDfuActivityReconfigure, false);
  headset->ClearLog();
  std::map<uint16_t, std::vector<uint16_t>> atTheChecks;
  headset->OnStart(platform::kDfuActivityReconfigure, [&] { atTheChecks = headset->Keys(); });
  ReachUpdatePage(kModel);
  ASSERT_EQ(Version(), "3.2") << "identified as it was";
  UpdateWith(file);
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(Version(), "4.3");
  using Write = sim::SimBlueCoreDevice::PsWrite;
  const std::vector<Write> writes = headset->Writes();
  ASSERT_GE(writes.size(), 6u);
  EXPECT_EQ(std::vector<Write>(writes.begin(), writes.begin() + 6),
            (std::vector<Write>{{0x02A4, {32, 0}},
                                {0x0299, {1}},
                                {0x0298, {1}},
                                {0x0298, {0}},
                                {0x0299, {0}},
                                {0x02A4, {0, 0}}}))
      << "put back, then written for this update";
  auto expected = before;
  expected[0x0298] = {0};
  expected[0x0299] = {0};
  expected[0x02A4] = {0, 0};
  EXPECT_EQ(atTheChecks, expected);
}

// An update that stops after the engine's reconfigure, before its download
// (the unit is in firmware-management mode and offers no store), cannot put
// its keys back then. They are kept in the data folder: the program closed
// and started again, the unit switched off and on, the first identification
// of the unit puts them back before it reads them, and it shows the version
// it had; the retry goes through.
TEST_F(EngineUpdate, KeysNotPutBackOutliveTheProgram) {
  auto headset = AddHeadset(kModel);
  std::map<uint16_t, std::vector<uint16_t>> before;
  const std::filesystem::path record = StopAfterTheReconfigure(*headset, 32, &before);
  EXPECT_EQ(headset->Key(0x0298), std::vector<uint16_t>{0});
  const std::string file = DfuFileFor(kModel, kModel);

  m_fixture.RestartDialog();
  PreparePage();
  headset->PowerCycle();
  ASSERT_EQ(headset->ProductId(), kModel);
  EXPECT_EQ(headset->Key(0x0298), std::vector<uint16_t>{0}) << "as the update left it";
  ReachUpdatePage(kModel);
  EXPECT_EQ(headset->Keys(), before) << "put back before it was identified";
  EXPECT_EQ(Version(), "3.2");
  EXPECT_FALSE(std::filesystem::exists(record)) << "nothing left to put back";
  // The retry keeps its keys again until its firmware moves.
  RunServerCheck();
  Browse(file);
  bool bKeptAtTheReconfigure = false;
  headset->OnStart(platform::kDfuActivityReconfigure, [&] { bKeptAtTheReconfigure = std::filesystem::exists(record); });
  Dlg().OnBnClickedAction();
  RunUntilTheDeviceWait();
  EXPECT_TRUE(bKeptAtTheReconfigure);
  EXPECT_FALSE(std::filesystem::exists(record)) << "dropped once the download began";
  RunUntilTheJobEnds();
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(Version(), "4.3");
  EXPECT_EQ(headset->Key(0x0298), std::vector<uint16_t>{0}) << "kept once the firmware has moved";
  EXPECT_FALSE(std::filesystem::exists(record));
}

// An update of a unit at 3.2 stops after the reconfigure (its keys kept,
// the unit left in firmware-management mode), in the same window or with
// the program started again. Updated from firmware-management mode here,
// to firmware that keeps no number in the version key the first update
// cleared, it ends as a success and nothing kept is written into that
// firmware, then or at any later identification: the unit told its
// address once back. Brought back without an update (switched off and on),
// it gets its keys back at its next identification.
struct AfterAStop {
  const char* name;
  bool bRestart;  // the program is closed and started again after the stop
  bool bUpdate;   // the unit is updated from firmware-management mode here
};

void PrintTo(const AfterAStop& c, std::ostream* os) { *os << c.name; }

class EngineUpdateAfterAStop : public EngineUpdate, public ::testing::WithParamInterface<AfterAStop> {};

TEST_P(EngineUpdateAfterAStop, KeysGoBackOnlyIntoTheFirmwareTheyWereWrittenUnder) {
  const AfterAStop& c = GetParam();
  auto headset = AddHeadset(kModel);
  headset->SetNewVersion(0, 0, 0, 0);
  std::map<uint16_t, std::vector<uint16_t>> before;
  const std::filesystem::path record = StopAfterTheReconfigure(*headset, 32, &before);
  if (HasFailure()) return;
  if (c.bRestart) {
    m_fixture.RestartDialog();
    PreparePage();
  }

  if (c.bUpdate) {
    ReachUpdatePage(kModel);
    ASSERT_EQ(Dlg().m_nUsbStatus, 0xCD10) << "found in firmware-management mode";
    OfferOnTheServer(DfuFileFor(kModel, kModel));
    TakeTheOffer();
    EXPECT_EQ(Status(), "Firmware updated successfully");
    EXPECT_EQ(headset->Manifests(), 1);
    EXPECT_FALSE(std::filesystem::exists(record)) << "the unit's firmware moved";
    const std::map<uint16_t, std::vector<uint16_t>> updated = headset->Keys();
    EXPECT_EQ(KeyOf(*headset, 0x02A4), (std::vector<uint16_t>{0, 0})) << "nothing put into the new firmware";
    EXPECT_EQ(KeyOf(*headset, 0x0298), std::vector<uint16_t>{0});
    EXPECT_EQ(KeyOf(*headset, 0x0299), std::vector<uint16_t>{0});
    EXPECT_EQ(Version(), "3.0") << "the model's own version: the new firmware keeps no number";
    // Nor at a later identification, after a restart and a power cycle.
    m_fixture.RestartDialog();
    PreparePage();
    headset->PowerCycle();
    ReachUpdatePage(kModel);
    EXPECT_EQ(headset->Keys(), updated);
    EXPECT_EQ(Version(), "3.0");
    return;
  }
  // Back from firmware-management mode without an update: the keys go back
  // before it is identified, once.
  headset->PowerCycle();
  ASSERT_EQ(headset->ProductId(), kModel);
  ReachUpdatePage(kModel);
  EXPECT_EQ(headset->Keys(), before);
  EXPECT_EQ(Version(), "3.2");
  EXPECT_FALSE(std::filesystem::exists(record)) << "nothing left to put back";
}

const AfterAStop kAfterAStop[] = {
    {"UpdatedInTheSameWindow", false, true},
    {"UpdatedAfterARestart", true, true},
    {"SwitchedOffAndOnInTheSameWindow", false, false},
    {"SwitchedOffAndOnAfterARestart", true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, EngineUpdateAfterAStop, ::testing::ValuesIn(kAfterAStop),
                         [](const ::testing::TestParamInfo<AfterAStop>& info) { return info.param.name; });

// A job goes by the units of its own: the addresses an earlier job in the
// same window read or was told are not its. A unit updated from
// firmware-management mode tells its address, and later its own update
// stops after the reconfigure (its keys kept). Unplugged, it is not the unit
// the next job updates - another unit of the model, from
// firmware-management mode as well: its keys stay kept, and go back once
// it is plugged in again and identified.
TEST_F(EngineUpdate, AJobDropsTheKeysOfItsOwnUnitsOnly) {
  // A unit plugged in in firmware-management mode, and updated from there.
  const auto updateFromManagementMode = [&] {
    auto unit = AddHeadset(kModel | 0x8000);
    ReachUpdatePage(kModel);
    EXPECT_EQ(Dlg().m_nUsbStatus, kModel | 0x8000);
    UpdateWith(DfuFileFor(kModel, kModel));
    EXPECT_EQ(Status(), "Firmware updated successfully");
    RunServerCheck();
    return unit;
  };
  auto first = updateFromManagementMode();
  ASSERT_FALSE(HasFailure());
  std::map<uint16_t, std::vector<uint16_t>> before;
  const std::filesystem::path record = StopAfterTheReconfigure(*first, 43, &before);
  ASSERT_TRUE(std::filesystem::exists(record));
  first->Unplug();

  auto second = updateFromManagementMode();
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(second->Manifests(), 1);
  EXPECT_TRUE(std::filesystem::exists(record)) << "the keys of a unit this job did not update are kept";

  second->Unplug();
  first->Plug();
  first->PowerCycle();
  ReachUpdatePage(kModel);
  EXPECT_EQ(first->Keys(), before) << "its keys are back";
  EXPECT_FALSE(std::filesystem::exists(record));
}

// A unit whose update stopped after the reconfigure here and which was then
// updated elsewhere (another computer, another data folder) runs other
// firmware: at its first identification here the keys kept for it are
// dropped and nothing of them is written into that firmware, from 4.2 and
// from 3.2 (whose version key the update here cleared), where its version
// keys changed. Updated from 3.2 to firmware that keeps no number in its
// version key, it cannot be told from the unit whose update stopped (the
// key reads as that update cleared it): its keys go back.
struct UpdatedElsewhere {
  const char* name;
  uint8_t version;      // the version key's number before the update here
  bool bKeepsNoNumber;  // the firmware it took elsewhere keeps none: the key reads cleared
  bool bPutBack;
};

void PrintTo(const UpdatedElsewhere& c, std::ostream* os) { *os << c.name; }

class EngineUpdateUpdatedElsewhere : public EngineUpdate, public ::testing::WithParamInterface<UpdatedElsewhere> {};

TEST_P(EngineUpdateUpdatedElsewhere, KeysNotPutBackAreDroppedAtItsIdentification) {
  const UpdatedElsewhere& c = GetParam();
  const uint8_t version = c.version;
  auto headset = AddHeadset(kModel);
  const std::filesystem::path record = StopAfterTheReconfigure(*headset, version);
  if (HasFailure()) return;

  m_fixture.RestartDialog();
  PreparePage();
  // Updated elsewhere: that update's own key writes, and firmware 4.4
  // that keeps its number, or firmware that keeps none.
  headset->PowerCycle();
  headset->SetKey(0x0298, {0});
  headset->SetKey(0x0299, {0});
  headset->SetVersion(c.bKeepsNoNumber ? 0 : 44, 0, 0, 0);
  headset->ClearLog();
  ReachUpdatePage(kModel);
  if (c.bPutBack) {
    EXPECT_EQ(KeyOf(*headset, 0x0298), std::vector<uint16_t>{1});
    EXPECT_EQ(KeyOf(*headset, 0x02A4), (std::vector<uint16_t>{version, 0}));
    EXPECT_EQ(Version(), "3.2");
  } else {
    EXPECT_EQ(Version(), c.bKeepsNoNumber ? "3.0" : "4.4");
    for (const sim::SimBlueCoreDevice::PsWrite& write : headset->Writes()) {
      EXPECT_TRUE(write.key != 0x0298 && write.key != 0x0299 && write.key != 0x02A4) << "key " << write.key;
    }
    EXPECT_EQ(KeyOf(*headset, 0x0298), std::vector<uint16_t>{0});
  }
  EXPECT_FALSE(std::filesystem::exists(record)) << "nothing kept any more";
}

const UpdatedElsewhere kUpdatedElsewhere[] = {
    {"Version42", 42, false, false},
    {"Version32", 32, false, false},
    {"Version42ToFirmwareKeepingNoNumber", 42, true, false},
    {"Version32ToFirmwareKeepingNoNumber", 32, true, true},
};

INSTANTIATE_TEST_SUITE_P(FromFirmware, EngineUpdateUpdatedElsewhere, ::testing::ValuesIn(kUpdatedElsewhere),
                         [](const ::testing::TestParamInfo<UpdatedElsewhere>& info) { return info.param.name; });

// A record of keys is read as outside input: one that names a key no
// update writes is not used, and nothing is written to the unit it names.
// A record of a unit that is not there costs the identification of
// another nothing: no device is connected or asked but the one identified.
TEST_F(EngineUpdate, KeysAreTakenOnlyFromARecordAsAnUpdateWritesIt) {
  auto headset = AddHeadset(kModel);
  headset->SetKey(0x0298, {0});
  const std::filesystem::path own = m_fixture.Data().File("5B000200A1C3.ovmgrkeys");
  const std::string text =
      "keys put back 2\naddress 0000C3A10200005B\nversion 2A000000 -\n"
      "key 0298 fixed 0100 0000\nkey 0108 any 4B00 5300\n";
  testsupport::WriteFile(own, text);
  testsupport::WriteFile(m_fixture.Data().File("5B000200A1C9.ovmgrkeys"),
                         "keys put back 2\naddress 0000C9A10200005B\nversion 2A000000 -\n"
                         "key 0298 fixed 0100 0000\n");
  ReachUpdatePage(kModel);
  for (const sim::SimBlueCoreDevice::PsWrite& write : headset->Writes()) {
    EXPECT_TRUE(write.key != 0x0298 && write.key != 0x0108) << "key " << write.key;
  }
  EXPECT_EQ(testsupport::ReadFile(own), text) << "left as it is";
  EXPECT_EQ(headset->ConnectAttempts(), 1) << "connected by the identification alone";
  EXPECT_TRUE(std::filesystem::exists(m_fixture.Data().File("5B000200A1C9.ovmgrkeys")));
}

// The same, when the user has the device identified again before the
// retry: the keys go back before identification reads them, so that it
// shows the version the device has, and the retry takes the device for the
// one identified.
TEST_F(EngineUpdate, KeysNotPutBackGoBackBeforeARetryAfterANewIdentification) {
  auto headset = AddHeadset(kModel);
  headset->SetVersion(32, 0, 0, 0);
  ReachUpdatePage(kModel);
  ASSERT_EQ(Version(), "3.2");
  headset->RefuseStart(platform::kDfuActivityReconfigure);
  headset->OnStart(platform::kDfuActivityReconfigure, [&] { headset->Unplug(); });
  const std::string file = DfuFileFor(kModel, kModel);
  UpdateWith(file);
  ExpectFailure("Failed to update firmware. The device was disconnected. Reconnect it and try again[8][3]");

  headset->Plug();
  headset->RefuseStart(platform::kDfuActivityReconfigure, false);
  headset->OnStart(platform::kDfuActivityReconfigure, nullptr);
  ReachUpdatePage(kModel);
  ASSERT_EQ(Version(), "3.2") << "identified as it was";
  EXPECT_EQ(Dlg().m_deviceProfile.m_bVersionUnread, 0);
  UpdateWith(file);
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(Version(), "4.3");
}

// A 0x5060 of the partner batch that is sent the partner variant's file is
// rewritten into the variant only once the user has answered the
// backup-failed box with its OK: the box closed otherwise leaves its store
// as it was. An update that stops after the rewrite, before its firmware
// moves, puts the keys back; the retry rewrites it and goes through, the
// unit coming back under the variant's product id.
class PartnerUnitUpdate : public EngineUpdate {
 protected:
  void SetUp() override {
    EngineUpdate::SetUp();
    m_unit = AddHeadset(kPartnerBase);
    m_unit->SetAddress({0x33, 0x00, 0xAB, 0x24, 0x02, 0x00, 0x00, 0x5B});  // 3324AB: in the batch
    m_unit->SetKey(0x0298, {1});
    m_unit->SetKey(0x0299, {1});
    m_unit->SetKey(0x02BF, {kPartnerBase});
    m_unit->SetKey(0x02CB, {kPartnerBase | 0x8000});
    m_unit->SetKeyBytes(0x02C2, {'T', 0, 'e', 0, 'v', 0, 'l', 0, 'o', 0});
    ReachUpdatePage(kPartnerBase);
    m_before = m_unit->Keys();
  }

  // The variant's file, for any product id (the unit shows its own until
  // it restarts as the variant).
  static std::string VariantsFile() {
    const std::string tag = MakeDfuModelTag(GetModelName(kPartnerVariant, 1), kPartnerVariant);
    return sim::WithDfuSuffix(testsupport::MakeDfuFile(tag, 5000, 'x'), GetMakerUsbVendorId(), 0xFFFF);
  }

  static constexpr int kPartnerBase = 0x5060;
  static constexpr int kPartnerVariant = 0x5011;
  std::shared_ptr<sim::SimBlueCoreDevice> m_unit;
  std::map<uint16_t, std::vector<uint16_t>> m_before;
};

TEST_F(PartnerUnitUpdate, TheBackupFailedBoxClosedWithoutItsOkLeavesItsStoreAsItWas) {
  std::filesystem::create_directories(SettingsArchivePath(GetModelName(kPartnerBase, 1)));
  m_answers.m_bAnswer = false;
  int nBoxes = 0;
  m_answers.m_onBox = [&](QWidget* w) {
    if (auto* box = qobject_cast<CDialogMessageBox*>(w)) {
      ++nBoxes;
      box->done(IDCANCEL);
    }
  };
  m_unit->ClearLog();
  UpdateWith(VariantsFile());
  m_answers.m_onBox = nullptr;
  m_answers.m_bAnswer = true;
  EXPECT_EQ(nBoxes, 1);
  ExpectFailure("Failed to update firmware.");
  EXPECT_TRUE(m_unit->Writes().empty()) << "nothing written before the box was answered";
  EXPECT_TRUE(m_unit->Activities().empty());
  EXPECT_EQ(m_unit->Keys(), m_before);
}

TEST_F(PartnerUnitUpdate, AStopAfterTheRewriteBeforeTheFirmwarePutsItsKeysBack) {
  m_unit->RefuseStart(platform::kDfuActivityReconfigure);
  m_unit->ClearLog();
  UpdateWith(VariantsFile());
  ExpectFailure("Failed to update firmware. Cannot get device[8][3]");
  const std::vector<sim::SimBlueCoreDevice::PsWrite> writes = m_unit->Writes();
  ASSERT_GE(writes.size(), 3u);
  EXPECT_EQ(writes[2].key, 0x02A3) << "the rewrite beside the other key writes, after them";
  EXPECT_EQ(m_unit->Keys(), m_before);

  m_unit->RefuseStart(platform::kDfuActivityReconfigure, false);
  UpdateWith(VariantsFile());
  EXPECT_EQ(Status(), "Firmware updated successfully") << "back under the variant's product id";
  EXPECT_EQ(m_unit->ProductId(), kPartnerVariant);
  EXPECT_EQ(m_unit->Manifests(), 1);
  EXPECT_EQ(KeyOf(*m_unit, 0x02A3), std::vector<uint16_t>{kPartnerVariant});
  EXPECT_EQ(KeyOf(*m_unit, 0x02BF), std::vector<uint16_t>{kPartnerVariant});
  EXPECT_EQ(KeyOf(*m_unit, 0x02CB), std::vector<uint16_t>{0xD011});
  EXPECT_EQ(Dlg().m_deviceProfile.m_nModel, kPartnerVariant) << "identified afterwards as the variant";
  EXPECT_EQ(Version(), "4.3");
}

// A partner unit rewritten into the variant, whose update then stops
// after the reconfigure, before its download: switched off and on it would
// present itself as the variant while it runs the 0x5060's firmware. Its
// keys go back at its first identification, also after the program was
// closed and started again; switched off and on once more it is the 0x5060
// it was, and is identified as one.
TEST_F(PartnerUnitUpdate, AStopAfterTheReconfigurePutsItsKeysBackAfterARestartOfTheProgram) {
  m_unit->RefuseStart(platform::kDfuActivityDownload);
  UpdateWith(VariantsFile());
  ExpectFailure("Failed to update firmware.");
  EXPECT_EQ(KeyOf(*m_unit, 0x02A3), std::vector<uint16_t>{kPartnerVariant}) << "it was in firmware-management mode";

  m_fixture.RestartDialog();
  PreparePage();
  m_unit->PowerCycle();
  ASSERT_EQ(m_unit->ProductId(), kPartnerVariant) << "its rewritten USB identity";
  Dlg().m_nDeviceTarget = kPartnerBase;
  Dlg().GoToRecognitionPage(true, nullptr, 0);
  Dlg().OnBnClickedNext();
  EXPECT_EQ(m_unit->Keys(), m_before) << "every key back, before identification read them";
  EXPECT_NE(Dlg().m_nPage, 3) << "not taken for the variant its USB identity names until it restarts";
  m_unit->PowerCycle();
  EXPECT_EQ(m_unit->ProductId(), kPartnerBase);
  ReachUpdatePage(kPartnerBase);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nModel, kPartnerBase);
  EXPECT_FALSE(std::filesystem::exists(m_fixture.Data().File("5B00023324AB.ovmgrkeys")));
}

// A partner unit rewritten into the variant whose update stopped after the
// reconfigure shows the variant's product id once it is switched off and
// on. UPDATE pressed again in the same window finds it on the bus, as the
// window knew it would show that id: it is not said to be disconnected. Its
// keys go back first; until it restarts once more it does not show the
// recognised 0x5060's id, and the engine route says so.
TEST_F(PartnerUnitUpdate, AStoppedUnitSwitchedOffAndOnIsOnTheBusForTheRetry) {
  m_unit->RefuseStart(platform::kDfuActivityDownload);
  UpdateWith(VariantsFile());
  ExpectFailure("Failed to update firmware.");
  m_unit->PowerCycle();
  ASSERT_EQ(m_unit->ProductId(), kPartnerVariant);
  ASSERT_EQ(Dlg().m_bRecognized, 1);
  UpdateWith(VariantsFile());
  ExpectFailure("Failed to update firmware. Not the recognized device[9][2]");
  EXPECT_EQ(m_unit->Keys(), m_before) << "its keys back";
  EXPECT_EQ(m_unit->Manifests(), 0);
}

// What the window kept of a unit goes once another device is identified:
// the stopped unit showing the variant's id is not the other unit on the
// bus, which has left it.
TEST_F(PartnerUnitUpdate, WhatTheWindowKeptOfAUnitGoesWithTheNextIdentification) {
  m_unit->RefuseStart(platform::kDfuActivityDownload);
  UpdateWith(VariantsFile());
  ExpectFailure("Failed to update firmware.");
  m_unit->Unplug();
  auto other = AddHeadset(kPartnerBase);
  ReachUpdatePage(kPartnerBase);
  other->Unplug();
  m_unit->Plug();
  m_unit->PowerCycle();
  ASSERT_EQ(m_unit->ProductId(), kPartnerVariant);
  UpdateWith(DfuFileFor(kPartnerBase, kPartnerBase));
  ExpectFailure("Failed to update firmware. The device was disconnected. Reconnect it and try again[9][2]");
}

// An update that stops before its firmware moves puts back the keys it
// wrote, off the window's thread: held there, the unit finds the window
// turning and busy, taking nothing the user tries; then the job ends as it
// always has, the store as it was, and the window's thread asked the unit
// nothing.
TEST_F(PartnerUnitUpdate, TheKeysPutBackAfterAStopLeaveTheWindowGoingOn) {
  auto hold = std::make_shared<testsupport::HoldingLinkClock>();
  m_unit->RefuseStart(platform::kDfuActivityReconfigure);
  RunServerCheck();
  Browse(VariantsFile());
  m_unit->SetLinkModel(64, 1, hold);
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return Page().m_job.m_bFinished == 1 && m_bus.Dfu().IsIdle(); })) << Status();
  ASSERT_NE(m_unit->Keys(), m_before) << "nothing to put back";
  testsupport::UserTries tries;
  const testsupport::HeldRun run = testsupport::RunWhileHeld(
      *hold, [&] { Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR); }, 5,
      [&] { tries = testsupport::TryWhileBusy(Dlg()); });
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the unit";
  EXPECT_EQ(run.nTicksWhileHeld, 5);
  testsupport::ExpectBusyAndNothingTaken(tries);
  EXPECT_FALSE(hold->PassedOn(std::this_thread::get_id())) << "the window's thread asked the unit";
  ExpectFailure("Failed to update firmware. Cannot get device[8][3]");
  EXPECT_EQ(m_unit->Keys(), m_before) << "every key back";
  EXPECT_EQ(Dlg().m_nPage, 3);
}

// The unit's address tells which firmware of the server's list is its own
// (the partner variant's, for a unit of the partner batch): it is asked as
// the list comes in, when the page is entered and when a change of language
// reads the list again. While the unit holds its answer the window is busy
// and takes nothing the user tries - UPDATE above all, which would start an
// update on a list and an address still due - and a close waits; once the
// unit has answered, the page shows the list and is idle, no update begun.
class PartnerAddressRead : public PartnerUnitUpdate {
 protected:
  void SetUp() override {
    PartnerUnitUpdate::SetUp();
    const std::string variant = GetModelName(kPartnerVariant, 1);
    m_server.SetBody("Firmware", variant + ":v4.3:English:v-en.img\n" + variant + ":v4.3:German:v-de.img\n" +
                                     variant + ":1\n");
    m_unit->SetLinkModel(64, 1, m_hold);
    m_unit->ClearLog();
  }
  void TearDown() override { m_hold->Release(); }

  // What the user tries while the unit holds its answer, UPDATE among it.
  void TryEverythingAndUpdate() {
    m_tries = testsupport::TryWhileBusy(Dlg());
    Dlg().OnBnClickedAction();
    if (Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR) || Page().m_job.m_nStep >= FWSTEP_REQUESTED) {
      m_tries.taken.push_back("UPDATE");
    }
  }

  // The server's list is read and the unit asked for its address, which it
  // holds until the window's loop has turned five times.
  testsupport::HeldRun ReadTheListWhileHeld(const std::function<void()>& atHeld) {
    return testsupport::RunWhileHeld(*m_hold, [&] { RunServerCheck(); }, 5, atHeld);
  }

  // The page after the read, as it has always been.
  void ExpectTheListShownAndNothingBegun() {
    EXPECT_EQ(Dlg().m_nPage, 3);
    EXPECT_EQ(Dlg().m_bBusy, 0);
    EXPECT_FALSE(Dlg().IsDeviceExchangeRunning());
    EXPECT_EQ(Page().m_comboVoicePrompt->count(), 2) << "the partner variant's list";
    EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR)) << "an update began";
    EXPECT_EQ(Page().m_job.m_nStep, FWSTEP_IDLE);
    EXPECT_TRUE(m_unit->Writes().empty());
    EXPECT_TRUE(m_unit->Activities().empty());
    EXPECT_EQ(m_unit->ProductId(), kPartnerBase) << "left in firmware-management mode";
  }

  std::shared_ptr<testsupport::HoldingLinkClock> m_hold = std::make_shared<testsupport::HoldingLinkClock>();
  testsupport::UserTries m_tries;
};

TEST_F(PartnerAddressRead, AsThePageIsEnteredTheWindowTakesNothingMeanwhile) {
  const testsupport::HeldRun run = ReadTheListWhileHeld([&] { TryEverythingAndUpdate(); });
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the unit";
  EXPECT_EQ(run.nTicksWhileHeld, 5);
  EXPECT_NE(m_hold->HeldOn(), std::this_thread::get_id());
  EXPECT_FALSE(m_hold->PassedOn(std::this_thread::get_id())) << "the window's thread asked the unit";
  testsupport::ExpectBusyAndNothingTaken(m_tries);
  ExpectTheListShownAndNothingBegun();
}

TEST_F(PartnerAddressRead, AfterALanguageChangeTheWindowTakesNothingMeanwhile) {
  RunServerCheck();
  ASSERT_EQ(Page().m_comboVoicePrompt->count(), 2);
  Browse(VariantsFile());
  m_unit->ClearLog();
  Dlg().SetLanguage(LANG_GERMAN, 1);
  ASSERT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_SERVERCHECK)) << "the list is read again";
  // UPDATE while the list is still due is refused as well.
  TryEverythingAndUpdate();
  EXPECT_EQ(m_tries.taken, std::vector<std::string>{}) << "taken while the list was due";
  EXPECT_TRUE(Dlg().m_bBusy != 0 && Dlg().IsCommandRefused() && Dlg().cursor().shape() == Qt::WaitCursor)
      << "idle while the list was due";

  const testsupport::HeldRun run = ReadTheListWhileHeld([&] { TryEverythingAndUpdate(); });
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the unit";
  EXPECT_EQ(run.nTicksWhileHeld, 5);
  EXPECT_FALSE(m_hold->PassedOn(std::this_thread::get_id())) << "the window's thread asked the unit";
  testsupport::ExpectBusyAndNothingTaken(m_tries);
  ExpectTheListShownAndNothingBegun();
  EXPECT_EQ(Dlg().m_nLanguage, LANG_GERMAN);
  EXPECT_EQ(Page().m_comboVoicePrompt->itemText(1).toStdString(), "Deutsch");

  // The page is ready as ever: UPDATE now starts the update.
  Dlg().OnBnClickedAction();
  EXPECT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR));
  RunUntilTheJobEnds();
}

TEST_F(PartnerAddressRead, ACloseMeanwhileIsSaidAndDoneOnceTheUnitHasAnswered) {
  Dlg().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg()));
  CCloseOnSignals closer(Dlg());
  bool bStillOpen = false;
  bool bCloseSaid = false;
  const testsupport::HeldRun run = ReadTheListWhileHeld([&] {
    Dlg().close();
    QCoreApplication::processEvents();
    bStillOpen = Dlg().isVisible();
    bCloseSaid = Dlg().IsCloseWaiting();
  });
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the unit";
  EXPECT_TRUE(bStillOpen) << "closed while the unit was asked";
  EXPECT_TRUE(bCloseSaid);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Dlg().isVisible(); }, 20000)) << Status();
  EXPECT_TRUE(m_unit->Writes().empty());
  EXPECT_EQ(m_unit->ProductId(), kPartnerBase);
}

// The unit back says in its store which firmware it runs. Back with the
// one it ran before, when the server's 4.3 was sent, it is not updated: the
// update fails with its own code and the device is not identified again.
// Where what was sent is not known (a file of the user's), it is back
// whatever its store says, and the identification that follows shows it.
TEST_F(EngineUpdate, DeviceBackWithTheFirmwareItRanIsNotUpdated) {
  auto headset = AddHeadset(kModel);
  headset->SetReturn(sim::SimDfuReturn::kOldVersion);
  ReachUpdatePage(kModel);
  OfferOnTheServer(DfuFileFor(kModel, kModel));
  TakeTheOffer();
  EXPECT_EQ(headset->Manifests(), 1);
  ExpectFailure("Failed to update firmware. The device still runs the same firmware as before[9][13]");
  EXPECT_EQ(Dlg().m_strStatus[LANG_GERMAN],
            "Firmware konnte nicht aktualisiert werden. Auf dem Gerät läuft noch dieselbe Firmware wie zuvor[9][13]");
  EXPECT_TRUE(m_answers.m_boxes.empty()) << "no final box";
  EXPECT_EQ(Dlg().m_nPage, 3);

  UpdateWith(DfuFileFor(kModel, kModel));
  EXPECT_EQ(headset->Manifests(), 2);
  EXPECT_EQ(Status(), "Firmware updated successfully") << "nothing to compare with";
  EXPECT_EQ(Version(), "4.2") << "as the device's key says";
}

// A good update from firmware 3.2 of every model whose version key the
// update clears there: where the new firmware keeps no number of its own
// in that key, the unit shows its model's default version (a version said,
// not one that could not be read), is offered newer firmware and has its
// settings written as any other; where it writes its own, that one.
struct FromThreeTwo {
  int nModel;
  bool bKeepsNoNumber;  // the new firmware leaves the cleared key as it is
  const char* shown;    // the version identified after the update
};

void PrintTo(const FromThreeTwo& c, std::ostream* os) {
  *os << std::hex << c.nModel << (c.bKeepsNoNumber ? " keeping no number" : " writing its own");
}

class EngineUpdateFromThreeTwo : public EngineUpdate, public ::testing::WithParamInterface<FromThreeTwo> {};

TEST_P(EngineUpdateFromThreeTwo, ShowsTheVersionThePartsReadAndStaysUsable) {
  const FromThreeTwo& c = GetParam();
  auto headset = UpdateFromThreeTwo(c.nModel, -1, c.bKeepsNoNumber);
  const std::string name = GetModelName(c.nModel, 1);
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(headset->Manifests(), 1);
  EXPECT_EQ(KeyOf(*headset, 0x02A4), (std::vector<uint16_t>{c.bKeepsNoNumber ? uint16_t(0) : uint16_t(43), 0}));
  EXPECT_EQ(Dlg().m_deviceProfile.m_bVersionUnread, 0);
  EXPECT_EQ(Version(), c.shown);
  EXPECT_EQ(Dlg().m_staticVersion->text().toStdString(), std::string("v") + c.shown);

  m_server.SetBody("Firmware", name + ":v9.9:new.img\n");
  m_answers.m_nOffers = 0;
  RunServerCheck();
  EXPECT_EQ(m_answers.m_nOffers, 1) << "newer firmware is offered";

  CDeviceProfile edited = Dlg().m_deviceProfile;
  edited.m_nIntercomVox = 1 - edited.m_nIntercomVox;
  DeviceWriteTarget target;
  target.nDeviceTarget = Dlg().m_nDeviceTarget;
  target.nUsbStatus = Dlg().m_nUsbStatus;
  target.pDevice = &Dlg().m_deviceProfile;
  target.pEdited = &edited;
  headset->ClearLog();
  {
    // The test writes to the unit itself, on its own thread (no route of
    // the window).
    const sim::ScopedOwnQuestions own;
    EXPECT_EQ(WriteToDevice(DeviceWriteKind::kSettings, target), DeviceWriteResult::kWritten);
  }
  EXPECT_FALSE(headset->Writes().empty());
}

const FromThreeTwo kFromThreeTwo[] = {
    {0x4D10, true, "3.0"},  {0x4D30, true, "4.2"},  {0x4D40, true, "4.3"},  {0x5010, true, "3.2"},
    {0x5020, true, "3.3"},  {0x5060, true, "4.2"},  {0x5061, true, "5.2"},  {0x5070, true, "4.2"},
    {0x4D10, false, "4.3"}, {0x4D30, false, "4.3"}, {0x4D40, false, "4.3"}, {0x5010, false, "4.3"},
    {0x5020, false, "4.3"}, {0x5060, false, "4.3"}, {0x5061, false, "4.3"}, {0x5070, false, "4.3"},
};

INSTANTIATE_TEST_SUITE_P(Models, EngineUpdateFromThreeTwo, ::testing::ValuesIn(kFromThreeTwo),
                         [](const ::testing::TestParamInfo<FromThreeTwo>& info) {
                           char name[40];
                           std::snprintf(name, sizeof name, "Model%04X%s", unsigned(info.param.nModel),
                                         info.param.bKeepsNoNumber ? "KeepingNoNumber" : "WritingItsOwn");
                           return std::string(name);
                         });

// A good update from firmware 3.2, which the update clears in the version
// key, never ends as one the unit did not take, whatever the second version
// key holds (none, an earlier number, 3.2 itself, the number sent, a later
// one) and whether the new firmware keeps no number of its own or writes
// its own: the keys the unit is back with are compared only with keys that
// described the firmware it ran.
struct GoodFromThreeTwo {
  int nModel;
  int nSecond;  // 0x0293's first byte; -1: the key is not kept
  bool bKeepsNoNumber;
};

void PrintTo(const GoodFromThreeTwo& c, std::ostream* os) {
  *os << std::hex << c.nModel << " 0x0293 " << std::dec << c.nSecond
      << (c.bKeepsNoNumber ? " keeping no number" : " writing its own");
}

class EngineUpdateGoodFromThreeTwo : public EngineUpdate, public ::testing::WithParamInterface<GoodFromThreeTwo> {};

TEST_P(EngineUpdateGoodFromThreeTwo, EndsAsASuccess) {
  const GoodFromThreeTwo& c = GetParam();
  auto headset = UpdateFromThreeTwo(c.nModel, c.nSecond, c.bKeepsNoNumber);
  EXPECT_EQ(headset->Manifests(), 1);
  EXPECT_EQ(Status(), "Firmware updated successfully");
}

std::vector<GoodFromThreeTwo> GoodFromThreeTwoCases() {
  std::vector<GoodFromThreeTwo> cases;
  for (int nModel : {0x4D10, 0x4D30, 0x4D40, 0x5010, 0x5020, 0x5060, 0x5061, 0x5070}) {
    for (int nSecond : {-1, 21, 32, 43, 52}) {
      for (bool bKeepsNoNumber : {true, false}) cases.push_back({nModel, nSecond, bKeepsNoNumber});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Models, EngineUpdateGoodFromThreeTwo, ::testing::ValuesIn(GoodFromThreeTwoCases()),
                         [](const ::testing::TestParamInfo<GoodFromThreeTwo>& info) {
                           const GoodFromThreeTwo& c = info.param;
                           char name[64];
                           std::snprintf(name, sizeof name, "Model%04X%s%s", unsigned(c.nModel),
                                         c.nSecond < 0 ? "WithoutSecondKey"
                                                       : ("Second" + std::to_string(c.nSecond)).c_str(),
                                         c.bKeepsNoNumber ? "KeepingNoNumber" : "WritingItsOwn");
                           return std::string(name);
                         });

// Whether a unit back after its transfer still runs the firmware it ran is
// told only by a number the running firmware keeps in its version key
// (0x02A4): a unit identified through a cleared key (the second key's
// rule of 0x4D10, 0x4D30 and 0x4D40, or the model's own version) has keys
// that firmware keeping no number leaves as they are, whether or not it
// moved. A table of the three models with the second key and one without,
// the version key holding the unit's number (3.0) or cleared, the second
// key not kept or holding an earlier number (2.1), the same or a later one
// (4.3), the server's file of the version identified or of another (4.4),
// and the chip taking the image to firmware that keeps its number, to one
// that keeps none (the key reads cleared), or not taking it (back with the
// keys it had): a success wherever the chip took the image, "[9][13]"
// where the version key held the number identified and the firmware did not
// move, another version having been sent.
enum class SecondKey { kNone, kEarlier, kEqual, kLater };
enum class ImageTaken { kKeepingItsNumber, kKeepingNone, kNotTaken };

struct Verdict {
  int nModel;
  bool bNumberHeld;  // 0x02A4 holds the unit's number; else cleared
  SecondKey second;
  bool bSameSent;  // the version identified is sent; else another one
  ImageTaken taken;
};

const char* Name(SecondKey k) {
  switch (k) {
    case SecondKey::kNone: return "NoSecondKey";
    case SecondKey::kEarlier: return "SecondEarlier";
    case SecondKey::kEqual: return "SecondEqual";
    case SecondKey::kLater: return "SecondLater";
  }
  return "?";
}

const char* Name(ImageTaken t) {
  switch (t) {
    case ImageTaken::kKeepingItsNumber: return "TakenKeepingItsNumber";
    case ImageTaken::kKeepingNone: return "TakenKeepingNone";
    case ImageTaken::kNotTaken: return "NotTaken";
  }
  return "?";
}

std::string NameOf(const Verdict& c) {
  char model[8];
  std::snprintf(model, sizeof model, "%04X", unsigned(c.nModel));
  return std::string("Model") + model + (c.bNumberHeld ? "NumberHeld" : "NumberCleared") + Name(c.second) +
         (c.bSameSent ? "SameSent" : "OtherSent") + Name(c.taken);
}

void PrintTo(const Verdict& c, std::ostream* os) { *os << NameOf(c); }

class EngineUpdateVerdict : public EngineUpdate, public ::testing::WithParamInterface<Verdict> {};

TEST_P(EngineUpdateVerdict, OnlyANumberTheFirmwareKeepsTellsAnUpdateNotTaken) {
  const Verdict& c = GetParam();
  constexpr uint8_t kRunning = 30;
  const bool bSecondRule = c.nModel == 0x4D10 || c.nModel == 0x4D30 || c.nModel == 0x4D40;
  const uint8_t second = c.second == SecondKey::kEarlier ? 21 : c.second == SecondKey::kEqual ? kRunning : 43;
  auto headset = AddHeadset(c.nModel);
  headset->SetKeyBytes(0x02A4, {c.bNumberHeld ? kRunning : uint8_t(0), 0, 0, 0});
  headset->EraseKey(0x0293);
  if (c.second != SecondKey::kNone) headset->SetKeyBytes(0x0293, {second, 0, 0, 0});
  // The version identified, and whether it is the number of the version
  // key: the second key decides where the version key is cleared, or
  // holds a number it replaces (2.1 and 3.0, from 0.4 to 3.1).
  int nIdentified = kRunning;
  bool bFromVersionKey = c.bNumberHeld;
  if (bSecondRule && c.second != SecondKey::kNone && (!c.bNumberHeld || second <= 31)) {
    nIdentified = second;
    bFromVersionKey = false;
  } else if (!c.bNumberHeld) {
    nIdentified = c.nModel == 0x4D10 ? 30 : c.nModel == 0x4D40 ? 43 : 42;
  }
  ReachUpdatePage(c.nModel);
  ASSERT_EQ(Version(), std::to_string(nIdentified / 10) + "." + std::to_string(nIdentified % 10));

  const int nSent = c.bSameSent ? nIdentified : 44;
  switch (c.taken) {
    case ImageTaken::kKeepingItsNumber: headset->SetNewVersion(uint8_t(nSent), 0, 0, 0); break;
    case ImageTaken::kKeepingNone: headset->SetNewVersion(0, 0, 0, 0); break;
    case ImageTaken::kNotTaken: headset->SetReturn(sim::SimDfuReturn::kOldVersion); break;
  }
  const std::string sent = std::to_string(nSent / 10) + "." + std::to_string(nSent % 10);
  m_server.SetBody("Firmware", GetModelName(c.nModel, 1) + ":v" + sent + ":new.img\n");
  m_server.SetBody("new.img", DfuFileFor(c.nModel));
  RunServerCheck();  // an offer of another version is declined: the user downloads it
  Download(m_fixture.Data().File("new.img"));
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  EXPECT_EQ(headset->Manifests(), 1);
  if (c.taken == ImageTaken::kNotTaken && !c.bSameSent && bFromVersionKey) {
    ExpectFailure("Failed to update firmware. The device still runs the same firmware as before[9][13]");
  } else {
    EXPECT_EQ(Status(), "Firmware updated successfully");
  }
}

std::vector<Verdict> VerdictCases() {
  std::vector<Verdict> cases;
  for (int nModel : {0x4D10, 0x4D30, 0x4D40, 0x5060}) {
    for (bool bHeld : {true, false}) {
      for (SecondKey second : {SecondKey::kNone, SecondKey::kEarlier, SecondKey::kEqual, SecondKey::kLater}) {
        for (bool bSame : {true, false}) {
          for (ImageTaken taken : {ImageTaken::kKeepingItsNumber, ImageTaken::kKeepingNone, ImageTaken::kNotTaken}) {
            cases.push_back({nModel, bHeld, second, bSame, taken});
          }
        }
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, EngineUpdateVerdict, ::testing::ValuesIn(VerdictCases()),
                         [](const ::testing::TestParamInfo<Verdict>& info) { return NameOf(info.param); });

// A unit of the models with a second version key whose second key still
// holds an earlier number after it took its image has taken it all the
// same: its version key changed. (Identification afterwards reads the two
// keys by its own rule.)
TEST_F(EngineUpdate, AnEarlierNumberLeftInTheSecondKeyIsNoFailedUpdate) {
  struct Case {
    int nModel;
    uint8_t running;  // in 0x0293, 0x02A4 cleared
    uint8_t sent;
  } cases[] = {{0x4D10, 21, 33}, {0x4D30, 31, 43}};
  std::shared_ptr<sim::SimBlueCoreDevice> before;
  for (const Case& c : cases) {
    SCOPED_TRACE(GetModelName(c.nModel, 1));
    if (before) before->Unplug();
    auto headset = AddHeadset(c.nModel);
    before = headset;
    headset->SetVersion(0, 0, 0, 0);
    headset->SetKeyBytes(0x0293, {c.running, 0, 0, 0});
    headset->SetNewVersion(c.sent, 0, 0, 0);
    ReachUpdatePage(c.nModel);
    ASSERT_EQ(Version(), std::to_string(c.running / 10) + "." + std::to_string(c.running % 10));
    const std::string name = GetModelName(c.nModel, 1);
    const std::string version = std::to_string(c.sent / 10) + "." + std::to_string(c.sent % 10);
    m_server.SetBody("Firmware", name + ":v" + version + ":new.img\n");
    m_server.SetBody("new.img", DfuFileFor(c.nModel));
    TakeTheOffer();
    EXPECT_EQ(Status(), "Firmware updated successfully");
    EXPECT_EQ(headset->Manifests(), 1);
    RunServerCheck();  // the page identified again asks the server
  }
}

// The checks before the update read the version keys as identification
// does: a headset of the models with a second version key is the device
// recognised whatever the two keys hold, also where identification could not
// clear the first key, or cleared the secondary numbers the first key holds.
struct VersionKeys {
  const char* name;
  std::vector<uint8_t> version;      // 0x02A4
  std::vector<uint8_t> alternative;  // 0x0293
  bool bClearRefused;                // the device refuses writes to 0x02A4
  const char* shown;                 // the version identification takes
};

void PrintTo(const VersionKeys& c, std::ostream* os) { *os << c.name; }

class EngineUpdateVersionKeys : public EngineUpdate, public ::testing::WithParamInterface<VersionKeys> {};

TEST_P(EngineUpdateVersionKeys, TheVersionIdentificationTookPassesTheChecks) {
  const VersionKeys& c = GetParam();
  auto headset = AddHeadset(kModel);
  headset->SetKeyBytes(0x02A4, c.version);
  headset->SetKeyBytes(0x0293, c.alternative);
  if (c.bClearRefused) headset->FailSet(0x02A4);
  ReachUpdatePage(kModel);
  ASSERT_EQ(Version(), c.shown);
  UpdateWith(DfuFileFor(kModel, kModel));
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(headset->Manifests(), 1);
  EXPECT_EQ(Dlg().m_nPage, 3);
}

const VersionKeys kVersionKeys[] = {
    {"ClearingOfTheFirstKeyRefused", {30, 0, 0, 0}, {21, 0, 0, 0}, true, "2.1"},
    {"SecondaryNumbersBesideTheSecondKey", {39, 0, 1, 2}, {3, 0, 0, 0}, false, "3.9"},
};

INSTANTIATE_TEST_SUITE_P(States, EngineUpdateVersionKeys, ::testing::ValuesIn(kVersionKeys),
                         [](const ::testing::TestParamInfo<VersionKeys>& info) { return info.param.name; });

// Only the updated device ends the device wait: not another model plugged
// in while it is away, nor the device back as another model. The status
// line says that another device is there; by the end of the wait the job
// fails as not the recognised device, and the window does not move on to
// the other one.
struct OtherDevice {
  const char* name;
  bool bBackAsAnotherModel;  // else it stays away and a 0x5010 is plugged in
};

void PrintTo(const OtherDevice& c, std::ostream* os) { *os << c.name; }

class EngineUpdateOtherDevice : public EngineUpdate, public ::testing::WithParamInterface<OtherDevice> {};

TEST_P(EngineUpdateOtherDevice, IsNotTheUpdatedDeviceBack) {
  const OtherDevice& c = GetParam();
  auto headset = AddHeadset(kModel);
  ReachUpdatePage(kModel);
  if (c.bBackAsAnotherModel) {
    headset->OnReturn([](sim::SimBlueCoreDevice& d) {
      d.SetProductId(0x5010);
      d.SetModel(0x5010);
    });
  } else {
    headset->SetReturn(sim::SimDfuReturn::kNever);
  }
  RunServerCheck();
  Browse(DfuFileFor(kModel, kModel));
  Dlg().OnBnClickedAction();
  RunUntilTheDeviceWait();
  std::shared_ptr<sim::SimBlueCoreDevice> other;
  if (!c.bBackAsAnotherModel) other = m_bus.AddBlueCoreDevice(0x5010);
  ASSERT_TRUE(testsupport::LookForTheDevice(Page()));
  for (int l : {LANG_ENGLISH, LANG_GERMAN}) {
    EXPECT_EQ(Dlg().m_strStatus[l],
              JoinAfterSentence(GetStrOperationRunning(3, kModel, l), GetStrOtherDeviceConnected(l), l));
  }
  EXPECT_EQ(Dlg().m_bStatusOk, 1) << "still a running job";
  // Under the box that ends the wait the status line says why it ended,
  // as a failure, and no longer that it waits.
  std::string underBox;
  int nColourUnderBox = -1;
  m_answers.m_onBox = [&](QWidget*) {
    underBox = Dlg().m_strStatus[LANG_ENGLISH];
    nColourUnderBox = Dlg().m_bStatusOk;
  };
  int nWaitTicks = 1;
  RunUntilTheJobEnds(&nWaitTicks);
  m_answers.m_onBox = nullptr;
  EXPECT_EQ(underBox, "Failed to update firmware. Not the recognized device[9][12]");
  EXPECT_EQ(nColourUnderBox, 0);
  EXPECT_EQ(nWaitTicks, DeviceWaitLimitTicks(GetMonitorRow(kModel))) << "the whole wait";
  ExpectFailure("Failed to update firmware. Not the recognized device[9][12]");
  EXPECT_EQ(Dlg().m_strStatus[LANG_GERMAN],
            "Firmware konnte nicht aktualisiert werden. " + GetStrNotRecognizedDevice(LANG_GERMAN) + "[9][12]");
  EXPECT_EQ(m_answers.m_boxes, std::vector<std::string>{GetStrDeviceNotSame(0)});
  EXPECT_EQ(Dlg().m_nPage, 1);
  EXPECT_EQ(Dlg().m_nDeviceTarget, kModel);
  EXPECT_EQ(headset->Manifests(), 1);
}

const OtherDevice kOtherDevices[] = {
    {"PluggedInWhileItIsAway", false},
    {"BackAsAnotherModel", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, EngineUpdateOtherDevice, ::testing::ValuesIn(kOtherDevices),
                         [](const ::testing::TestParamInfo<OtherDevice>& info) { return info.param.name; });

// The bar moves at every second of the wait for the device after the
// transfer, also while another device sits in the unit's place, never goes
// back and stays below 100 % until the unit is back; the status line says
// what the wait waits for, as a running job's.
TEST_F(EngineUpdate, TheBarMovesThroughTheWaitWhileAnotherDeviceIsThere) {
  auto headset = AddHeadset(kModel);
  headset->SetReturn(sim::SimDfuReturn::kNever);
  ReachUpdatePage(kModel);
  RunServerCheck();
  Browse(DfuFileFor(kModel, kModel));
  Dlg().OnBnClickedAction();
  RunUntilTheDeviceWait();
  auto other = m_bus.AddBlueCoreDevice(0x5010);
  const int nBefore = Dlg().m_progress->value();
  std::vector<std::pair<std::string, int>> status;
  const std::vector<int> bars = BarThroughTheDeviceWait(&status);
  const int nLooks = DeviceWaitLimitTicks(GetMonitorRow(kModel));
  testsupport::ExpectBarMovesEverySecond(bars, nBefore, std::size_t(nLooks / 2 - 1), 100 * kProgressBarSteps);
  const std::string said = JoinAfterSentence(GetStrOperationRunning(3, kModel, 0), GetStrOtherDeviceConnected(0), 0);
  EXPECT_EQ(std::count(status.begin(), status.end(), std::make_pair(said, 1)), std::ptrdiff_t(status.size()));
  RunUntilTheJobEnds();
  ExpectFailure("Failed to update firmware. Not the recognized device[9][12]");
}

// Before the engine starts, the wait for a switched headset to show up
// moves the bar at every second of its ten minutes, below the transfer's
// start, the status line saying that it waits, as a running job's.
TEST_F(EngineUpdate, TheBarMovesThroughTheWaitForASwitchedHeadset) {
  constexpr int kSwitched = 0x6024;
  const std::unique_ptr<sim::SimSwitchedHeadset> headset = ReachUpdatePageOfSwitched(kSwitched);
  headset->SetSwitch(sim::SimSwitch::kStaysAway);
  RunServerCheck();
  Browse(DfuFileFor(kSwitched, kSwitched));
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE));
  const int nBefore = Dlg().m_progress->value();
  std::vector<std::pair<std::string, int>> status;
  const std::vector<int> bars = BarThroughTheDeviceWait(&status);
  const int nTransferStart = GetPhaseRanges(GetMonitorRow(kSwitched)).transfer.nFrom;
  testsupport::ExpectBarMovesEverySecond(bars, nBefore, 600 - 1, nTransferStart * kProgressBarSteps);
  const std::string waiting = JoinAfterSentence(GetStrOperationRunning(3, 0xE024, 0), GetStrWaitingForDevice(0), 0);
  EXPECT_EQ(std::count(status.begin(), status.end(), std::make_pair(waiting, 1)), std::ptrdiff_t(status.size()));
  RunUntilTheJobEnds();
  ExpectFailure("Failed to update firmware. The device was disconnected. Reconnect it and try again[8][0]");
}

TEST_F(EngineUpdate, SettingsThatCannotBeArchivedAreReportedBeforeTheUpdate) {
  auto headset = AddHeadset(kModel);
  ReachUpdatePage(kModel);
  // A folder where the archive file should be: it cannot be written.
  std::filesystem::create_directories(SettingsArchivePath("Korvan"));
  // While the box is open the status line says what it asks about, as a
  // warning.
  std::string statusAtBox;
  int bStatusOkAtBox = -1;
  m_answers.m_onBox = [&](QWidget*) {
    if (!statusAtBox.empty()) return;
    statusAtBox = Status();
    bStatusOkAtBox = Dlg().m_bStatusOk;
  };
  UpdateWith(DfuFileFor(kModel, kModel));
  m_answers.m_onBox = nullptr;
  EXPECT_EQ(statusAtBox, JoinAfterSentence(GetStrOperationRunning(3, kModel, 0), GetStrCannotMakeBackup(0), 0));
  EXPECT_EQ(bStatusOkAtBox, 0);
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

// A device found in firmware-management mode is back once it runs its
// firmware: one still in that mode after its image (an image that does not
// start) is not back, whatever id it was found with, and the update fails
// once the wait is over.
TEST_F(EngineUpdate, DeviceStillInFirmwareManagementModeIsNotBack) {
  auto headset = m_bus.AddBlueCoreDevice(0xCD10);
  headset->SetKey(0x02A3, {kModel});
  headset->SetReturn(sim::SimDfuReturn::kManagementMode);
  ReachUpdatePage(kModel);
  ASSERT_EQ(Dlg().m_nUsbStatus, 0xCD10);
  int nWaitTicks = 0;
  UpdateWith(DfuFileFor(kModel, kModel), &nWaitTicks);
  EXPECT_EQ(headset->Manifests(), 1);
  ExpectFailure("Failed to update firmware. Cannot get device[9][8]");
  EXPECT_EQ(nWaitTicks, DeviceWaitLimitTicks(GetMonitorRow(kModel))) << "the whole wait";
  EXPECT_EQ(Dlg().m_nUsbStatus, 0xCD10) << "not identified again";
}

// The offer names the device's current version as the header does: the
// numbers it reported, or, for a device found in firmware-management mode
// (which was not asked), that its version could not be read (beside its
// caption, without naming the version twice) - never a version it did not
// give.
TEST_F(EngineUpdate, TheOfferSaysAVersionNotRead) {
  struct Case {
    const char* what;
    uint16_t productId;
    std::string caption;
    std::string version;
  };
  const Case cases[] = {
      {"running its firmware", kModel, "Current version: v", "4.2"},
      {"in firmware-management mode", 0xCD10, "Current version:", "Could not be read"},
  };
  std::shared_ptr<sim::SimBlueCoreDevice> before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (before) before->Unplug();
    auto headset = m_bus.AddBlueCoreDevice(c.productId);
    headset->SetKey(0x02A3, {kModel});
    before = headset;
    ReachUpdatePage(kModel);
    OfferOnTheServer(DfuFileFor(kModel, kModel));
    std::string caption, version, newVersion;
    int nBoxHeight = 0, nNoTop = 0, nNewBottom = 0;
    m_answers.m_onBox = [&](QWidget* w) {
      if (auto* offer = qobject_cast<CDialogNewUpdateFound*>(w)) {
        caption = offer->m_staticCurrentCaption->text().toStdString();
        version = offer->m_staticCurrentVersion->text().toStdString();
        newVersion = offer->m_staticNewVersion->text().toStdString();
        nBoxHeight = offer->height();
        nNoTop = offer->m_btnNo->geometry().top();
        nNewBottom = offer->m_staticNewVersion->geometry().bottom();
      }
    };
    m_answers.m_nOffers = 0;
    RunServerCheck();
    m_answers.m_onBox = nullptr;
    ASSERT_EQ(m_answers.m_nOffers, 1);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(newVersion, "4.3");
    EXPECT_LT(nNewBottom, nNoTop);
    EXPECT_GT(nBoxHeight, nNoTop);
  }
}

// A version key read as cleared (its first byte 0), with no other key to
// say the version, is firmware that keeps no number there: the header shows
// the model's default version, as for a key not kept at all, and the
// server's firmware is offered from it. Only a store that refuses the read
// leaves the version not read.
TEST_F(EngineUpdate, AClearedVersionKeyGivesTheModelsDefaultVersion) {
  struct Case {
    const char* what;
    int nModel;
    std::optional<std::vector<uint8_t>> version;      // 0x02A4; none: not kept
    std::optional<std::vector<uint8_t>> alternative;  // 0x0293; none: not kept
    const char* header;                               // null: could not be read
    bool bRefused = false;                            // the store refuses the read of 0x02A4
  };
  const Case cases[] = {
      {"0x5060 holding 4.2", 0x5060, std::vector<uint8_t>{42, 0, 0, 0}, std::nullopt, "v4.2"},
      {"0x5060 keeping no version key", 0x5060, std::nullopt, std::nullopt, "v4.2"},
      {"0x5060 with its key cleared", 0x5060, std::vector<uint8_t>{0, 0, 0, 0}, std::nullopt, "v4.2"},
      {"0x5020 with its key cleared", 0x5020, std::vector<uint8_t>{0, 0, 0, 0}, std::nullopt, "v3.3"},
      {"0x5010 with its key cleared", 0x5010, std::vector<uint8_t>{0, 0, 0, 0}, std::nullopt, "v3.2"},
      {"0x4D10 holding 3.2", 0x4D10, std::vector<uint8_t>{32, 0, 0, 0}, std::nullopt, "v3.2"},
      {"0x4D10 with its key cleared, 2.1 in the other", 0x4D10, std::vector<uint8_t>{0, 0, 0, 0},
       std::vector<uint8_t>{21, 0, 0, 0}, "v2.1"},
      {"0x4D10 with its key cleared and no other", 0x4D10, std::vector<uint8_t>{0, 0, 0, 0}, std::nullopt, "v3.0"},
      {"0x5060 refusing its key", 0x5060, std::vector<uint8_t>{42, 0, 0, 0}, std::nullopt, nullptr, true},
  };
  std::shared_ptr<sim::SimBlueCoreDevice> before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (before) before->Unplug();
    auto headset = m_bus.AddBlueCoreDevice(uint16_t(c.nModel));
    before = headset;
    headset->EraseKey(0x02A4);
    if (c.version) headset->SetKeyBytes(0x02A4, *c.version);
    if (c.alternative) headset->SetKeyBytes(0x0293, *c.alternative);
    if (c.bRefused) headset->FailGet(0x02A4);
    m_server.SetBody("Firmware", GetModelName(c.nModel, 1) + ":v9.9:new.img\n");
    ReachUpdatePage(c.nModel);
    m_answers.m_nOffers = 0;
    RunServerCheck();
    const std::string shown = Dlg().m_staticVersion->text().toStdString();
    if (c.header == nullptr) {
      EXPECT_EQ(Dlg().m_deviceProfile.m_bVersionUnread, 1);
      EXPECT_EQ(shown, GetStrHeaderVersionNotRead(LANG_ENGLISH));
      EXPECT_EQ(m_answers.m_nOffers, 0) << "nothing offered from a version the device did not say";
    } else {
      EXPECT_EQ(Dlg().m_deviceProfile.m_bVersionUnread, 0);
      EXPECT_EQ(shown, c.header);
      EXPECT_EQ(m_answers.m_nOffers, 1);
    }
  }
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

// The two-device model is judged once both its devices are updated: one
// still at the firmware the pair ran, when the server's was sent, fails the
// update.
TEST_F(EngineUpdate, TwoDeviceModelWithADeviceAtItsEarlierFirmwareIsNotUpdated) {
  constexpr int kPair = 0x5310;
  auto first = AddHeadset(kPair);
  auto second = AddHeadset(kPair);
  second->SetReturn(sim::SimDfuReturn::kOldVersion);
  ReachUpdatePage(kPair);
  const std::string name = GetModelName(kPair, 1);
  const std::string file = name + " v4.3.img";
  m_server.SetBody("Firmware", name + ":v4.3:" + file + "\n");
  m_server.SetBody(file, DfuFileFor(kPair, kPair));
  TakeTheOffer();
  EXPECT_EQ(first->Manifests(), 1);
  EXPECT_EQ(second->Manifests(), 1);
  ExpectFailure("Failed to update firmware. The device still runs the same firmware as before[9][13]");
  EXPECT_TRUE(m_answers.m_boxes.empty()) << "no final box";
}

TEST_F(EngineUpdate, TwoDeviceModelNeedsBothDevices) {
  constexpr int kPair = 0x5310;
  auto first = AddHeadset(kPair);
  auto second = AddHeadset(kPair);
  ReachUpdatePage(kPair);
  second->Unplug();
  UpdateWith(DfuFileFor(kPair, kPair));
  ExpectFailure("Failed to update firmware. The device was disconnected. Reconnect it and try again[9][1]");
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
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0][1], HIDCMD_GET_VERSION) << "the recognised device first";
  EXPECT_EQ(requests[1][1], HIDCMD_PART_DATA_LAST);
  EXPECT_EQ(requests[2][1], HIDCMD_GET_VERSION) << "back in normal mode, asked what it runs";
  EXPECT_EQ(headset.engine->Activities(),
            (std::vector<int>{platform::kDfuActivityTakeOver, platform::kDfuActivityDownload,
                              platform::kDfuActivityManifest}));
  EXPECT_EQ(headset.engine->ReceivedImage(), file);
  EXPECT_TRUE(std::filesystem::exists(SettingsArchivePath("Wexo_T"))) << "archived while it ran its firmware";
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(pChip->m_nCalls, 2);
  EXPECT_EQ(Version(), "4.3");
}

// A switched headset back over HID with the firmware it ran, when the
// server's was sent, is not updated; also when its interface does not
// answer the first time it is asked: it is asked again.
TEST_F(EngineUpdate, SwitchedHeadsetBackWithTheFirmwareItRanIsNotUpdated) {
  constexpr int kSwitched = 0x6020;
  for (const bool bFirstAskUnanswered : {false, true}) {
    SCOPED_TRACE(bFirstAskUnanswered ? "the first ask unanswered" : "answered");
    const std::unique_ptr<sim::SimSwitchedHeadset> headset = ReachUpdatePageOfSwitched(kSwitched);
    headset->engine->SetReturn(sim::SimDfuReturn::kOldVersion);
    if (bFirstAskUnanswered) {
      // The recognised device's version and the switch come before.
      headset->hid->SetFaultPlan([](int nExchange, const std::vector<uint8_t>&) -> std::optional<sim::SimFault> {
        if (nExchange == 2) return sim::SimFault{sim::SimFaultKind::NoReply};
        return std::nullopt;
      });
    }
    const std::string name = GetModelName(kSwitched, 1);
    const std::string file = name + " v4.3.img";
    m_server.SetBody("Firmware", name + ":v4.3:" + file + "\n");
    m_server.SetBody(file, DfuFileFor(kSwitched, kSwitched));
    TakeTheOffer();
    EXPECT_EQ(headset->engine->Manifests(), 1);
    ExpectFailure("Failed to update firmware. The device still runs the same firmware as before[9][13]");
    m_bus.Dfu().Remove(headset->engine);
    headset->engine->Unplug();
    m_bus.Hid().Remove(headset->hid);
  }
}

// A headset that restarts as it takes the switch, before its answer is
// out, has taken it: it shows up in firmware-management mode and is updated.
TEST_F(EngineUpdate, SwitchedHeadsetThatLeavesWithoutAnAnswerHasTakenTheSwitch) {
  constexpr int kSwitched = 0x6022;
  const std::unique_ptr<sim::SimSwitchedHeadset> headset = ReachUpdatePageOfSwitched(kSwitched);
  headset->SetSwitch(sim::SimSwitch::kLeavesUnanswered);
  UpdateWith(DfuFileFor(kSwitched, kSwitched));
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(headset->engine->Manifests(), 1);
  EXPECT_EQ(Version(), "4.3");
}

// The firmware version a headset of the HID switch tells as its update
// begins, and the switch itself, are asked off the window's thread: while
// the headset holds its answer the window's loop goes on, and the update
// then goes as it always has.
TEST_F(EngineUpdate, TheWindowGoesOnWhileASwitchedHeadsetHoldsItsVersion) {
  constexpr int kSwitched = 0x6022;
  const std::unique_ptr<sim::SimSwitchedHeadset> headset = ReachUpdatePageOfSwitched(kSwitched);
  auto hold = std::make_shared<testsupport::HoldingLinkClock>();
  headset->hid->SetLinkModel(64, 1);
  headset->hid->SetLinkClock(hold);
  RunServerCheck();
  Browse(DfuFileFor(kSwitched, kSwitched));
  const testsupport::HeldRun run = testsupport::RunWhileHeld(*hold, [&] { Dlg().OnBnClickedAction(); });
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the headset";
  EXPECT_EQ(run.nTicksWhileHeld, 5);
  EXPECT_NE(hold->HeldOn(), std::this_thread::get_id());
  RunUntilTheJobEnds();
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(headset->engine->Manifests(), 1);
  EXPECT_EQ(Version(), "4.3");
}

// A switched headset that shows up in firmware-management mode only after
// the switch's pauses is waited for on the device wait's timer: the
// dispatch has returned and the window is free, the status line says that
// the program waits and the bar moves on; once it shows up it is updated.
// The waits on the window's thread are the switch's pauses and the
// engine's start alone.
TEST_F(EngineUpdate, SwitchedHeadsetThatShowsUpLateIsWaitedFor) {
  constexpr int kSwitched = 0x6024;
  const std::unique_ptr<sim::SimSwitchedHeadset> headset = ReachUpdatePageOfSwitched(kSwitched);
  headset->SetSwitch(sim::SimSwitch::kStaysAway);
  RunServerCheck();
  Browse(DfuFileFor(kSwitched, kSwitched));
  const long long nClockBefore = m_clock.m_nTotalMs;
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE));
  const std::string waiting = JoinAfterSentence(GetStrOperationRunning(3, 0xE024, 0), GetStrWaitingForDevice(0), 0);
  EXPECT_EQ(Status(), waiting);
  EXPECT_EQ(Dlg().m_bBusy, 1);
  EXPECT_EQ(Dlg().m_bStatusOk, 1) << "a running job's wait";
  const int nBar = Dlg().m_nProgressSteps;
  constexpr int kHalfAMinute = 60;  // ticks of the device wait
  for (int i = 0; i < kHalfAMinute; ++i) {
    ASSERT_TRUE(testsupport::LookForTheDevice(Page()));
    if (i % 2 == 1) Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
  }
  EXPECT_EQ(Status(), waiting);
  EXPECT_EQ(Dlg().m_strStatus[LANG_GERMAN],
            JoinAfterSentence(GetStrOperationRunning(3, 0xE024, LANG_GERMAN), GetStrWaitingForDevice(LANG_GERMAN),
                              LANG_GERMAN));
  EXPECT_GT(Dlg().m_nProgressSteps, nBar) << "the bar moves on";
  EXPECT_EQ(Dlg().m_bStatusOk, 1);
  EXPECT_TRUE(headset->engine->Activities().empty());
  headset->ShowUpInManagementMode();
  RunUntilTheJobEnds();
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(headset->engine->Manifests(), 1);
  EXPECT_EQ(Version(), "4.3");
  EXPECT_EQ(m_clock.m_nTotalMs - nClockBefore, 3000 + 4000 + 3000 + 1000 + 3000) << "the switch's pauses, the start";
}

// After the switch's pauses a headset that refused the switch, or is still
// there in normal mode (it took the request without a word), ends the
// update at once: nothing of it will show up in firmware-management mode,
// also when it has left the bus since its refusal.
TEST_F(EngineUpdate, SwitchedHeadsetThatDidNotSwitchEndsAtOnce) {
  constexpr int kSwitched = 0x6020;
  const std::unique_ptr<sim::SimSwitchedHeadset> headset = ReachUpdatePageOfSwitched(kSwitched);
  headset->hid->SetRefusalsExpected(true);
  struct Case {
    const char* what;
    sim::SimSwitch how;
    bool bUnpluggedMeanwhile;
  } cases[] = {
      {"refused", sim::SimSwitch::kRefused, false},
      {"taken without an answer", sim::SimSwitch::kSilent, false},
      {"refused, then unplugged", sim::SimSwitch::kRefused, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    headset->SetSwitch(c.how);
    m_answers.m_boxes.clear();
    if (Dlg().m_nPage != 3) ReachUpdatePage(kSwitched);
    if (c.bUnpluggedMeanwhile) m_clock.m_onTime = [&](long long) { headset->hid->Unplug(); };
    const long long nClockBefore = m_clock.m_nTotalMs;
    int nWaitTicks = 0;
    UpdateWith(DfuFileFor(kSwitched, kSwitched), &nWaitTicks);
    m_clock.m_onTime = nullptr;
    ExpectFailure("Failed to update firmware. Not the recognized device[9][2]");
    EXPECT_EQ(m_answers.m_boxes, std::vector<std::string>{GetStrDeviceNotSame(0)});
    EXPECT_EQ(nWaitTicks, 0) << "nothing is waited for";
    EXPECT_EQ(m_clock.m_nTotalMs - nClockBefore, 3000 + 4000 + 3000 + 1000) << "the switch's pauses alone";
    EXPECT_TRUE(headset->engine->Activities().empty());
    EXPECT_EQ(headset->hid->IsPresent(), !c.bUnpluggedMeanwhile);
  }
}

// A switched headset that never shows up is waited for as long as the
// engine waits for a device, ten minutes, and then given up; one that comes
// back in normal mode meanwhile ends the wait at once.
TEST_F(EngineUpdate, SwitchedHeadsetThatDoesNotShowUpIsGivenUp) {
  constexpr int kSwitched = 0x6022;
  const std::unique_ptr<sim::SimSwitchedHeadset> headset = ReachUpdatePageOfSwitched(kSwitched);
  headset->SetSwitch(sim::SimSwitch::kStaysAway);
  const long long nClockBefore = m_clock.m_nTotalMs;
  int nWaitTicks = 0;
  UpdateWith(DfuFileFor(kSwitched, kSwitched), &nWaitTicks);
  ExpectFailure("Failed to update firmware. The device was disconnected. Reconnect it and try again[8][0]");
  EXPECT_EQ(nWaitTicks * CDialogFirmwareUpdate::kDeviceWaitMs, 600000);
  EXPECT_EQ(m_clock.m_nTotalMs - nClockBefore, 3000 + 4000 + 3000 + 1000);
  EXPECT_TRUE(headset->engine->Activities().empty());

  // Switched off and on while it is waited for: it runs its firmware again.
  headset->PowerCycle();
  headset->SetSwitch(sim::SimSwitch::kStaysAway);
  RunServerCheck();
  Browse(DfuFileFor(kSwitched, kSwitched));
  Dlg().OnBnClickedAction();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(testsupport::LookForTheDevice(Page()));
  headset->PowerCycle();
  nWaitTicks = 0;
  RunUntilTheJobEnds(&nWaitTicks);
  ExpectFailure("Failed to update firmware. Not the recognized device[9][2]");
  EXPECT_EQ(nWaitTicks, 1);
}

// An update of a switched headset that failed leaves the window taking it
// for switched. Still in firmware-management mode, the headset is taken
// over as it is; switched off and on, it runs its firmware in normal mode
// again and is switched anew, not refused as another device.
TEST_F(EngineUpdate, SwitchedHeadsetIsUpdatedAgainInTheModeItIsIn) {
  constexpr int kSwitched = 0x6022;
  const std::unique_ptr<sim::SimSwitchedHeadset> pHeadset = ReachUpdatePageOfSwitched(kSwitched);
  sim::SimSwitchedHeadset& headset = *pHeadset;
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

// The camera with a memory card holding its marker file, identified; its
// package carries the Bluetooth image and the camera's own.
class CameraUpdate : public EngineUpdate {
 protected:
  static constexpr int kCamera = 0x3020;

  void SetUp() override {
    EngineUpdate::SetUp();
    std::filesystem::create_directories(m_card);
    testsupport::WriteFile(m_card / "qeltra.bin", "marker");
    testsupport::WriteFile(m_card / "dorvex_100.bin", "an earlier camera image");
    m_bus.Drives().Add(m_card);
    m_camera = m_bus.AddBlueCoreDevice(kCamera);
    m_camera->SetVersion(0, 0, 2, 1);
    m_camera->SetNewVersion(0, 0, 2, 1);  // its version follows the card
    ReachUpdatePage(kCamera);
    m_builder.Model(kCamera).AddPart(0, 1, m_bluetooth).AddPart(0, 2, m_cameraImage);
  }

  const std::filesystem::path m_card = m_fixture.Data().File("card");
  std::shared_ptr<sim::SimBlueCoreDevice> m_camera;
  const std::string m_bluetooth = DfuFileFor(kCamera, kCamera);
  const std::string m_cameraImage = testsupport::PatternBytes(3000, 5);
  testsupport::PackageBuilder m_builder;
};

TEST_F(CameraUpdate, TheCameraTakesTheBluetoothImageAndItsCardTheCameraImage) {
  const std::filesystem::path& card = m_card;
  auto& camera = m_camera;
  const std::string& bluetooth = m_bluetooth;
  const std::string& cameraImage = m_cameraImage;
  testsupport::PackageBuilder& b = m_builder;
  UpdateWith(b.Build().bytes);

  EXPECT_EQ(camera->ReceivedImage(), bluetooth);
  EXPECT_EQ(testsupport::ReadFile(card / "dorvex_100.bin"), cameraImage);
  EXPECT_FALSE(std::filesystem::exists(platform::DataFolderPath() / "__qeltra_firmware__.bin"));
  EXPECT_FALSE(std::filesystem::exists(platform::DataFolderPath() / "__qeltra_dfu_bluetooth__.img"));
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(m_answers.m_boxes, std::vector<std::string>{GetStrCameraReplugSteps(0)});
  EXPECT_EQ(m_answers.m_nHeldOks, 1) << "its OK is held while the camera updates itself";

  // Without its card the camera would not get its image: that is no success,
  // and the image stays for the next attempt.
  std::filesystem::remove(card / "qeltra.bin");
  UpdateWith(b.Build().bytes);
  ExpectFailure("Failed to update firmware[9][11]");
  EXPECT_EQ(testsupport::ReadFile(platform::DataFolderPath() / "__qeltra_firmware__.bin"), cameraImage);

  // A package that is not the camera's reaches nothing.
  testsupport::PackageImage broken = b.Build();
  broken.FlipDataByte(1, 0);
  camera->ClearLog();
  UpdateWith(broken.bytes);
  ExpectFailure("Failed to update firmware. Firmware corrupted.");
  EXPECT_TRUE(camera->Activities().empty());
}

// The card shows up some time after the camera is back: the wait goes on
// for it (saying that it waits), and the camera's image then goes onto it.
TEST_F(CameraUpdate, ACardThatShowsUpLateIsWaitedFor) {
  m_camera->OnReturn([this](sim::SimBlueCoreDevice&) { m_bus.Drives().Remove(m_card); });
  RunServerCheck();
  Browse(m_builder.Build().bytes);
  Dlg().OnBnClickedAction();
  RunUntilTheDeviceWait();
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(testsupport::LookForTheDevice(Page()));
    if (i % 2 == 1) Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
  }
  ASSERT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) << Status();
  EXPECT_EQ(Status(), JoinAfterSentence(GetStrOperationRunning(3, kCamera, 0), GetStrWaitingForDevice(0), 0));
  m_bus.Drives().Add(m_card);
  RunUntilTheJobEnds();
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(testsupport::ReadFile(m_card / "dorvex_100.bin"), m_cameraImage);
}

// The window over simulated chips on USB, updated through the chip's own
// engine with its writes enabled.
class OverTheChipEngine : public EngineUpdate {
 protected:
  void SetUp() override {
    EngineUpdate::SetUp();
    m_engine.SetWritesEnabled(true);
    platform::Layers layers = MakeLayers();
    layers.usb = &m_chips;
    layers.dfu = &m_engine;
    m_layers.emplace(layers);
  }

  sim::SimUsbChipBus m_chips;
  platform::ChipDfuEngine m_engine{m_chips, sim::FastChipTimings()};
  std::optional<platform::ScopedLayers> m_layers;
  std::shared_ptr<sim::SimUsbChip> m_chip;
};

// Updates through the real engine, over simulated chips on USB: the places
// of the bus are told, and the chip meets the end of its download as a
// device does.
class ChipEngineUpdate : public OverTheChipEngine {
 protected:
  void SetUp() override {
    OverTheChipEngine::SetUp();
    m_chip = m_chips.AddChip(kModel, "1-3");
    m_chip->Device().SetNewVersion(43, 0, 0, 0);
    ReachUpdatePage(kModel);
    ASSERT_EQ(Version(), "4.2");
  }

  // UPDATE with the model's file; the engine's part runs to its end.
  void StartTheUpdate() {
    RunServerCheck();
    Browse(DfuFileFor(kModel, kModel));
    Dlg().OnBnClickedAction();
    RunTheEnginesPart();
  }

  // The chip's engine works in real time on threads of its own, which the
  // job's ticks must not outrun: its part runs to its end (the job fails,
  // or the device wait begins) before the job's time passes.
  void RunTheEnginesPart() {
    ASSERT_TRUE(Pump([&] {
      return Page().m_job.m_bFinished == 1 || Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE);
    }));
  }

  void RunToTheEnd(int* pWaitTicks = nullptr) { ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), nullptr, pWaitTicks)); }

  // From now on the chip leaves the first read of key without an answer
  // (it takes the command and says nothing, as a chip that lost it) and
  // answers every other command as ever.
  void LeaveAReadUnanswered(uint16_t key) {
    auto bLeft = std::make_shared<bool>(false);
    m_chip->SetCommandFaults(
        [bLeft, key](int, const sim::SimCommandExchange& c) -> std::optional<sim::SimCommandFault> {
          if (*bLeft || c.type != 0 || c.key != key) return std::nullopt;
          *bLeft = true;
          return sim::SimCommandFault{sim::SimCommandFaultKind::kSilent};
        });
  }

};

// The update writes a key only once the value it held has come: a key
// whose read got no answer could not be put back. The update ends there,
// saying that the chip does not answer, with nothing written to it.
TEST_F(ChipEngineUpdate, AKeyWhoseValueDidNotComeIsNotWritten) {
  sim::SimBlueCoreDevice& unit = m_chip->Device();
  unit.SetVersion(32, 0, 0, 0);
  unit.SetKey(0x0298, {1});
  unit.SetKey(0x0299, {1});
  RunServerCheck();
  ReachUpdatePage(kModel);
  ASSERT_EQ(Version(), "3.2");
  const auto before = unit.Keys();
  unit.ClearLog();
  LeaveAReadUnanswered(0x0299);
  StartTheUpdate();
  RunToTheEnd();
  ExpectFailure("Failed to update firmware. The device does not answer. Switch it off and on, reconnect it and try "
                "again[9][10]");
  EXPECT_TRUE(unit.Writes().empty());
  EXPECT_EQ(unit.Keys(), before);
  EXPECT_TRUE(m_chip->DfuRequests().empty()) << "the firmware was not touched";
}

// The unit's version keys, read as the update begins, and the keys it
// writes then are asked off the window's thread: while the unit holds its
// answer the window's loop goes on, and the update then goes as it always
// has. A close meanwhile is said, gives the update up before anything is
// written to the unit, and is done once the unit has answered.
class ChipEngineUpdateHeld : public ChipEngineUpdate {
 protected:
  void SetUp() override {
    ChipEngineUpdate::SetUp();
    m_window = std::this_thread::get_id();
    m_chip->SetCommandFaults([this](int, const sim::SimCommandExchange& c) -> std::optional<sim::SimCommandFault> {
      if (std::this_thread::get_id() == m_window) m_bOnTheWindowsThread = true;
      // Only the commands that write to the store, when the test says so.
      if (!m_bWritesOnly || c.type != 0) m_hold.Pass(0);
      return std::nullopt;
    });
    RunServerCheck();
    Browse(DfuFileFor(kModel, kModel));
    m_chip->Device().ClearLog();
  }
  void TearDown() override { m_hold.Release(); }

  // The window's thread sent the unit a command.
  bool AskedOnTheWindowsThread() { return m_bOnTheWindowsThread.load(); }

  testsupport::HoldingLinkClock m_hold;
  std::thread::id m_window;
  std::atomic<bool> m_bOnTheWindowsThread{false};
  std::atomic<bool> m_bWritesOnly{false};
};

TEST_F(ChipEngineUpdateHeld, TheWindowGoesOnWhileTheUnitHoldsItsVersionKeys) {
  const testsupport::HeldRun run = testsupport::RunWhileHeld(m_hold, [&] { Dlg().OnBnClickedAction(); });
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the unit";
  EXPECT_EQ(run.nTicksWhileHeld, 5);
  EXPECT_NE(m_hold.HeldOn(), std::this_thread::get_id());
  RunTheEnginesPart();
  RunToTheEnd();
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(m_chip->Device().Manifests(), 1);
  EXPECT_EQ(Version(), "4.3");
}

TEST_F(ChipEngineUpdateHeld, ACloseWhileTheUnitHoldsItsVersionKeysGivesTheUpdateUp) {
  Dlg().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg()));
  CCloseOnSignals closer(Dlg());
  const auto before = m_chip->Device().Keys();
  bool bStillOpen = false;
  bool bCloseSaid = false;
  const testsupport::HeldRun run = testsupport::RunWhileHeld(m_hold, [&] { Dlg().OnBnClickedAction(); }, 5, [&] {
    Dlg().close();
    QCoreApplication::processEvents();
    bStillOpen = Dlg().isVisible();
    bCloseSaid = Dlg().IsCloseWaiting() && Status().find(GetStrClosesAfterOperation(0)) != std::string::npos;
  });
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the unit";
  EXPECT_TRUE(bStillOpen) << "closed while the unit was asked";
  EXPECT_TRUE(bCloseSaid) << Status();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Dlg().isVisible(); }, 20000)) << "still open: " << Status();
  EXPECT_TRUE(m_chip->Device().Writes().empty());
  EXPECT_EQ(m_chip->Device().Keys(), before);
  EXPECT_TRUE(m_chip->DfuRequests().empty()) << "the firmware was not touched";
}

// The update's last reads and first writes before the engine starts (the
// units' version keys, the keys it resets) are made off the window's
// thread too: held at its first write, the unit finds the window turning
// and taking nothing the user tries; no command of the whole update comes
// from the window's thread.
TEST_F(ChipEngineUpdateHeld, TheVersionKeysAndTheKeyWritesLeaveTheWindowGoingOn) {
  m_bWritesOnly = true;
  testsupport::UserTries tries;
  const testsupport::HeldRun run = testsupport::RunWhileHeld(m_hold, [&] { Dlg().OnBnClickedAction(); }, 5,
                                                             [&] { tries = testsupport::TryWhileBusy(Dlg()); });
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the unit";
  EXPECT_EQ(run.nTicksWhileHeld, 5);
  testsupport::ExpectBusyAndNothingTaken(tries);
  RunTheEnginesPart();
  RunToTheEnd();
  EXPECT_FALSE(AskedOnTheWindowsThread()) << "the window's thread sent the unit a command";
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(m_chip->Device().Manifests(), 1);
}

// Keys kept for a unit whose update stopped go back at its identification;
// one whose read gets no answer then stays in the unit's record (the
// identification says that the unit does not answer) and goes back at the
// next identification.
TEST_F(ChipEngineUpdate, AKeyWhoseReadGetsNoAnswerAsItGoesBackIsKeptForTheNextTry) {
  sim::SimBlueCoreDevice& unit = m_chip->Device();
  // As an update from 3.2 that stopped before its firmware moved left the
  // unit, and its record.
  unit.SetVersion(0, 0, 0, 0);
  unit.SetKey(0x0298, {0});
  unit.SetKey(0x0299, {0});
  PutBackRecord record;
  record.address = sim::SimUnitAddress(0);
  record.versionKeys.version = std::array<uint8_t, 4>{32, 0, 0, 0};
  record.keys = {{0x0298, false, {1, 0}, {0, 0}}, {0x0299, false, {1, 0}, {0, 0}},
                 {0x02A4, false, {32, 0, 0, 0}, {0, 0, 0, 0}}};
  ASSERT_TRUE(KeepPutBackRecord(platform::GetDataFolder(), record));
  const std::filesystem::path file = m_fixture.Data().File(PutBackRecordName(record.address));
  ASSERT_TRUE(std::filesystem::exists(file));

  RunServerCheck();
  LeaveAReadUnanswered(0x0298);
  Dlg().m_nDeviceTarget = kModel;
  Dlg().GoToRecognitionPage(true, nullptr, 0);
  Dlg().OnBnClickedNext();
  EXPECT_NE(Dlg().m_nPage, 3) << "the unit did not answer";
  EXPECT_EQ(unit.Key(0x0299), std::vector<uint16_t>{1});
  EXPECT_EQ(unit.Key(0x0298), std::vector<uint16_t>{0});
  const std::optional<PutBackRecord> left = ReadPutBackRecordOf(platform::GetDataFolder(), record.address);
  ASSERT_TRUE(left) << "the key not put back is kept";
  ASSERT_EQ(left->keys.size(), 1u);
  EXPECT_EQ(left->keys[0].key, 0x0298);

  ReachUpdatePage(kModel);
  EXPECT_EQ(unit.Key(0x0298), std::vector<uint16_t>{1});
  EXPECT_EQ(unit.Key(0x02A4), (std::vector<uint16_t>{32, 0}));
  EXPECT_EQ(Version(), "3.2");
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing left to put back";
}

// A chip lost before it took the end of its download applied nothing: the
// update fails there, and a chip switched off and on meanwhile, back with
// its old firmware, is not taken for updated. One that takes it and then
// leaves the bus by itself restarts with the new firmware.
TEST_F(ChipEngineUpdate, EndOfTheDownloadDecidesWhetherTheChipRestarts) {
  struct Case {
    const char* what;
    sim::SimEndOfDownload how;
    bool bPowerCycle;
    const char* english;
    int nManifests;
    const char* version;
  } cases[] = {
      {"unplugged after its last block", sim::SimEndOfDownload::kGoneBefore, false,
       "Failed to update firmware. The device was disconnected. Reconnect it and try again[8][6]", 0, "4.2"},
      {"unplugged after its last block, then switched off and on", sim::SimEndOfDownload::kGoneBefore, true,
       "Failed to update firmware[8][6]", 0, "4.2"},
      {"an I/O error on the end of the download", sim::SimEndOfDownload::kIoError, false,
       "Failed to update firmware[8][6]", 0, "4.2"},
      {"leaves the bus after taking it", sim::SimEndOfDownload::kLeavesAfter, false, "Firmware updated successfully", 1,
       "4.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_chip->SetEndOfDownload(c.how);
    StartTheUpdate();
    if (c.bPowerCycle) m_chip->PowerCycle();
    RunToTheEnd();
    EXPECT_EQ(Status(), c.english);
    EXPECT_EQ(m_chip->Device().Manifests(), c.nManifests);
    EXPECT_EQ(Dlg().m_nPage, 3);
    if (c.nManifests == 0) {
      ExpectFailure(c.english);
      // The chip is back as it was: switched off and on where it is not.
      m_chip->PowerCycle();
      m_chip->Device().ClearLog();
      ReachUpdatePage(kModel);
    }
    EXPECT_EQ(Version(), c.version);
    m_chip->ClearDownloadFaults();
  }
}

// A unit is itself by its address, wherever the user plugs it in while it
// restarts: on another port, behind a hub, on another bus, also with
// another unit of its model on the bus meanwhile. Where its address cannot
// be read, the place it had decides: there it is back; elsewhere it is
// taken for another device, its own port empty: the unit left.
TEST_F(ChipEngineUpdate, TheUnitIsBackWhereverItIsPluggedIn) {
  struct Case {
    const char* what;
    const char* place;
    bool bOtherUnitBeside;   // another unit of the model on a port of its own
    bool bAddressUnreadable;
    const char* english;
  } cases[] = {
      {"another port", "1-4", false, false, "Firmware updated successfully"},
      {"behind a hub", "1-4.2", false, false, "Firmware updated successfully"},
      {"on another bus", "2-1", false, false, "Firmware updated successfully"},
      {"another port, another unit beside it", "1-5", true, false, "Firmware updated successfully"},
      {"its own port, its address unread", "", false, true, "Firmware updated successfully"},
      {"another port, its address unread", "1-6", false, true,
       "Failed to update firmware. The device was disconnected. Reconnect it and try again[9][12]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_answers.m_boxes.clear();
    if (Dlg().m_nPage != 3 || Dlg().m_bRecognized == 0) ReachUpdatePage(kModel);
    if (c.bAddressUnreadable) m_chip->SetPsStatus(0x0001, platform::bccmd::kError);
    m_chip->Device().ClearLog();
    StartTheUpdate();
    ASSERT_EQ(Page().m_job.m_bFinished, 0) << Status();
    std::shared_ptr<sim::SimUsbChip> other;
    if (c.bOtherUnitBeside) other = m_chips.AddChip(kModel, "2-7");
    if (*c.place != '\0') m_chip->MoveTo(c.place);
    RunToTheEnd();
    EXPECT_EQ(Status(), c.english);
    EXPECT_EQ(m_chip->Device().Manifests(), 1);
    if (other) {
      EXPECT_EQ(other->Device().Manifests(), 0);
      other->Device().Unplug();
      m_chips.Remove(other);
    }
    m_chip->ClearPsStatus(0x0001);
  }
}

// Another unit of the model, on the updated unit's port or on another one,
// while the updated unit stays away, is another device: the wait goes on,
// saying so, and ends, never as a success, with the unit disconnected: its
// port is empty, or holds a unit that tells another address.
TEST_F(ChipEngineUpdate, AnotherUnitOfTheModelIsAnotherDevice) {
  for (const bool bSamePort : {true, false}) {
    SCOPED_TRACE(bSamePort ? "on its port" : "on another port");
    m_answers.m_boxes.clear();
    if (Dlg().m_nPage != 3 || Dlg().m_bRecognized == 0) {
      m_chip->Device().Plug();
      ReachUpdatePage(kModel);
    }
    StartTheUpdate();
    ASSERT_EQ(Page().m_job.m_bFinished, 0) << Status();
    m_chip->Device().Unplug();  // taken away by the user
    auto other = m_chips.AddChip(kModel, bSamePort ? m_chip->Place() : "1-4");
    ASSERT_TRUE(testsupport::LookForTheDevice(Page()));
    EXPECT_EQ(Status(), JoinAfterSentence(GetStrOperationRunning(3, kModel, 0), GetStrOtherDeviceConnected(0), 0));
    EXPECT_EQ(Dlg().m_bStatusOk, 1) << "a running job's wait";
    int nWaitTicks = 1;
    RunToTheEnd(&nWaitTicks);
    EXPECT_EQ(nWaitTicks, DeviceWaitLimitTicks(GetMonitorRow(kModel)));
    ExpectFailure("Failed to update firmware. The device was disconnected. Reconnect it and try again[9][12]");
    EXPECT_TRUE(m_answers.m_boxes.empty()) << m_answers.m_boxes.front();
    EXPECT_EQ(Dlg().m_bRecognized, 0) << "the window forgets the unit gone";
    EXPECT_EQ(other->Device().Manifests(), 0);
    EXPECT_TRUE(other->Device().Writes().empty());
    other->Device().Unplug();
    m_chips.Remove(other);
  }
}

// A unit back with the firmware it ran, when the server's was sent, is not
// updated; one still in firmware-management mode (an image that does not
// start) is not back at all.
TEST_F(ChipEngineUpdate, AUnitBackAsItWasIsNotUpdated) {
  struct Case {
    const char* what;
    sim::SimDfuReturn how;
    const char* english;
  } cases[] = {
      {"its earlier firmware", sim::SimDfuReturn::kOldVersion,
       "Failed to update firmware. The device still runs the same firmware as before[9][13]"},
      {"in firmware-management mode", sim::SimDfuReturn::kManagementMode,
       "Failed to update firmware. Cannot get device[9][8]"},
  };
  OfferOnTheServer(DfuFileFor(kModel, kModel));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (Dlg().m_nPage != 3 || Version() != "4.2") {
      m_chip->PowerCycle();
      ReachUpdatePage(kModel);
    }
    m_chip->Device().SetReturn(c.how);
    StartFromTheOffer();
    RunTheEnginesPart();
    RunToTheEnd();
    ExpectFailure(c.english);
    EXPECT_EQ(Dlg().m_nPage, 3);
    EXPECT_EQ(Version(), "4.2") << "not identified again";
    EXPECT_EQ(m_chip->Device().Manifests(), 1);
    m_chip->Device().ClearLog();
  }
}

// The wait for a unit updated from firmware-management mode, through the
// chip's own engine: the unit tells its address once back, and whatever it
// does meanwhile the window's thread asks nothing of it - a look that waits
// on the unit waits on a thread of its own - while the wait decides as it
// always has.
class ChipEngineDeviceWait : public OverTheChipEngine {
 protected:
  void SetUp() override {
    OverTheChipEngine::SetUp();
    // As an update from 3.2 that stopped after the reconfigure left the unit
    // and its record: the keys it wrote, kept as they were before. The
    // firmware sent now keeps no number in the version key that update
    // cleared: only the unit's address tells it from the unit that stopped.
    m_chip = m_chips.AddChip(uint16_t(kModel | 0x8000), "1-3");
    m_chip->Device().SetVersion(0, 0, 0, 0);
    m_chip->Device().SetKey(0x0298, {0});
    m_chip->Device().SetKey(0x0299, {0});
    m_chip->Device().SetNewVersion(0, 0, 0, 0);
    m_window = std::this_thread::get_id();
    m_chip->SetCommandFaults([this](int, const sim::SimCommandExchange& c) { return OnCommand(c); });
    PutBackRecord record;
    record.address = sim::SimUnitAddress(0);
    record.versionKeys.version = std::array<uint8_t, 4>{32, 0, 0, 0};
    record.keys = {{0x0298, false, {1, 0}, {0, 0}}, {0x0299, false, {1, 0}, {0, 0}},
                   {0x02A4, false, {32, 0, 0, 0}, {0, 0, 0, 0}}};
    ASSERT_TRUE(KeepPutBackRecord(platform::GetDataFolder(), record));
    m_record = m_fixture.Data().File(PutBackRecordName(record.address));
    ReachUpdatePage(kModel);
    ASSERT_EQ(Dlg().m_nUsbStatus, kModel | 0x8000) << "found in firmware-management mode";
  }

  // A look still out asks the chip: it ends before the chip goes.
  void TearDown() override {
    Release();
    Page().StopThreads();
  }

  // What the chip does with each command (under its lock, on the thread that
  // sent it): a command the window's thread sends while the device wait
  // runs is counted; a command is held while the test holds it; the fault
  // set is met.
  std::optional<sim::SimCommandFault> OnCommand(const sim::SimCommandExchange& c) {
    if (std::this_thread::get_id() == m_window &&
        Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) {
      ++m_nOnTheWindowsThread;
    }
    std::unique_lock lock(m_mutex);
    if (m_bHold) {
      m_bHeld = true;
      m_changed.notify_all();
      // A fail-safe far beyond anything a look takes: a window's thread
      // that waits here is seen by the order of what it did.
      if (!m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return !m_bHold; })) {
        m_bReleasedByFailSafe = true;
        m_bHold = false;
      }
    }
    (void)c;
    return m_fault;
  }

  void SetFault(std::optional<sim::SimCommandFault> fault) {
    std::lock_guard lock(m_mutex);
    m_fault = fault;
  }
  void Hold() {
    std::lock_guard lock(m_mutex);
    m_bHold = true;
    m_bHeld = false;
  }
  // A command is held now.
  bool IsHeld() {
    std::lock_guard lock(m_mutex);
    return m_bHeld && m_bHold;
  }
  void Release() {
    std::lock_guard lock(m_mutex);
    m_bHold = false;
    m_changed.notify_all();
  }
  bool ReleasedByFailSafe() {
    std::lock_guard lock(m_mutex);
    return m_bReleasedByFailSafe;
  }

  // UPDATE with the model's file; the engine's part runs to its end.
  void StartTheUpdate() {
    RunServerCheck();
    Browse(DfuFileFor(kModel, kModel));
    Dlg().OnBnClickedAction();
    ASSERT_TRUE(Pump([&] {
      return Page().m_job.m_bFinished == 1 || Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE);
    }));
    ASSERT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) << Status();
  }

  void RunToTheEnd(int* pWaitTicks = nullptr) {
    ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), nullptr, pWaitTicks));
  }

  std::filesystem::path m_record;
  std::thread::id m_window;
  int m_nOnTheWindowsThread = 0;  // the window's thread only
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::optional<sim::SimCommandFault> m_fault;
  bool m_bHold = false;
  bool m_bHeld = false;
  bool m_bReleasedByFailSafe = false;
};

// The unit back does not answer, answers only after the engine has given up
// on it, or answers with another model of the maker on the bus beside it;
// or it never leaves firmware-management mode. The window's thread sends
// the unit nothing while the wait runs. The wait goes on while the unit
// does not answer; a unit that answers in the end tells its address: the
// keys kept for it by the earlier update are dropped, and its new firmware
// keeps its own version key. One that never answers is taken as back by
// the end of the wait, with no address told: its keys stay kept, and the
// identification after it says that it does not answer, as the operation
// tells how it ended (nothing of the job's says it succeeded over that).
struct UnitBack {
  const char* name;
  std::optional<sim::SimCommandFault> fault;  // met by the first looks' commands
  int nFaultyLooks;                           // -1: the whole wait
  bool bOtherModel;                           // another model of the maker beside it
  bool bStaysInManagementMode;
  const char* english;  // the status line at the end
  bool bRecordKept;
  bool bWholeWait;  // the wait runs to its bound
};

// Later than the engine waits for an answer, and before the next look's
// (on the chip's own account of the time the engine waited, not the clock's).
const uint16_t kLateMs = uint16_t(sim::FastChipTimings().bccmdAnswerMs * 3 / 2);

void PrintTo(const UnitBack& c, std::ostream* os) { *os << c.name; }

class ChipEngineDeviceWaitFor : public ChipEngineDeviceWait, public ::testing::WithParamInterface<UnitBack> {};

TEST_P(ChipEngineDeviceWaitFor, TheWindowsThreadAsksTheUnitNothing) {
  const UnitBack& c = GetParam();
  ASSERT_GT(kLateMs, sim::FastChipTimings().bccmdAnswerMs);
  ASSERT_LT(kLateMs, 2 * sim::FastChipTimings().bccmdAnswerMs);
  if (c.bStaysInManagementMode) m_chip->Device().SetReturn(sim::SimDfuReturn::kManagementMode);
  SetFault(c.fault);
  ASSERT_NO_FATAL_FAILURE(StartTheUpdate());
  std::shared_ptr<sim::SimUsbChip> other;
  if (c.bOtherModel) other = m_chips.AddChip(0x5010, "1-5");
  int nWaitTicks = 0;
  for (int i = 0; i < c.nFaultyLooks; ++i) {
    ASSERT_TRUE(testsupport::LookForTheDevice(Page()));
    ++nWaitTicks;
    if (i % 2 == 1) Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
  }
  if (c.nFaultyLooks > 0) {
    ASSERT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) << "waited on: " << Status();
    EXPECT_GE(m_chip->Exchanges().size(), std::size_t(c.nFaultyLooks)) << "asked at every look";
  }
  if (c.nFaultyLooks >= 0) SetFault(std::nullopt);
  RunToTheEnd(&nWaitTicks);
  EXPECT_EQ(m_nOnTheWindowsThread, 0) << "the window's thread sent the unit a command while it waited";
  if (c.bWholeWait) {
    EXPECT_EQ(nWaitTicks, DeviceWaitLimitTicks(GetMonitorRow(kModel)));
  } else {
    EXPECT_LT(nWaitTicks, DeviceWaitLimitTicks(GetMonitorRow(kModel)));
  }
  EXPECT_EQ(Status(), c.english);
  EXPECT_EQ(m_chip->Device().Manifests(), 1);
  EXPECT_EQ(std::filesystem::exists(m_record), c.bRecordKept);
  if (!c.bRecordKept) {
    EXPECT_EQ(KeyOf(m_chip->Device(), 0x02A4), (std::vector<uint16_t>{0, 0})) << "nothing put into the new firmware";
    EXPECT_EQ(KeyOf(m_chip->Device(), 0x0298), std::vector<uint16_t>{0});
    EXPECT_EQ(Version(), "3.0") << "the model's own version: the new firmware keeps no number";
  }
  if (other) {
    EXPECT_EQ(other->Device().Manifests(), 0);
  }
}

constexpr const char* kNotAnswering =
    "Failed to recognize device. The device was found but does not answer. Switch it off and on, then connect it "
    "again.";

const UnitBack kUnitBack[] = {
    {"SilentAtFirst", sim::SimCommandFault{sim::SimCommandFaultKind::kSilent}, 6, false, false,
     "Firmware updated successfully", false, false},
    {"AlwaysLate", sim::SimCommandFault{sim::SimCommandFaultKind::kLate, kLateMs}, -1, false, false, kNotAnswering,
     true, true},
    {"BesideAnotherModel", std::nullopt, 0, true, false, "Firmware updated successfully", false, false},
    {"NeverAnswers", sim::SimCommandFault{sim::SimCommandFaultKind::kSilent}, -1, false, false, kNotAnswering, true,
     true},
    {"StaysInFirmwareManagementMode", std::nullopt, 0, false, true,
     "Failed to update firmware. Cannot get device[9][8]", true, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChipEngineDeviceWaitFor, ::testing::ValuesIn(kUnitBack),
                         [](const ::testing::TestParamInfo<UnitBack>& info) { return info.param.name; });

// While the unit holds its answer to a look, the window's thread goes on:
// the wait's ticks move the bar, and what is posted to the window is done,
// all before the unit answers; the look's answer is judged once it comes,
// and the wait ends as it would have.
TEST_F(ChipEngineDeviceWait, TheWindowGoesOnWhileTheUnitHoldsItsAnswer) {
  ASSERT_NO_FATAL_FAILURE(StartTheUpdate());
  Hold();
  Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE);
  ASSERT_TRUE(Pump([&] { return IsHeld(); })) << "the look asks the unit";
  std::vector<std::string> order;
  const int nBar = Dlg().m_nProgressSteps;
  for (int i = 0; i < 4; ++i) {
    Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE);
    order.push_back(IsHeld() && !ReleasedByFailSafe() ? "tick while held" : "tick after");
  }
  QMetaObject::invokeMethod(
      &Dlg(), [&] { order.push_back(IsHeld() && !ReleasedByFailSafe() ? "posted while held" : "posted after"); },
      Qt::QueuedConnection);
  ASSERT_TRUE(Pump([&] { return order.size() == 5; }));
  EXPECT_TRUE(Page().IsDeviceLookRunning());
  EXPECT_GT(Dlg().m_nProgressSteps, nBar) << "the bar moves on";
  Release();
  EXPECT_FALSE(ReleasedByFailSafe()) << "the window's thread waited on the unit";
  EXPECT_EQ(order, (std::vector<std::string>{"tick while held", "tick while held", "tick while held", "tick while held",
                                             "posted while held"}));
  ASSERT_TRUE(Pump([&] { return !Page().IsDeviceLookRunning(); }));
  RunToTheEnd();
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_FALSE(std::filesystem::exists(m_record)) << "the unit told its address";
  EXPECT_EQ(KeyOf(m_chip->Device(), 0x02A4), (std::vector<uint16_t>{0, 0}));
}

// A look still out as the window stops its threads (it closes) is waited
// for; what it finds is judged by no wait: the wait stands as it was.
TEST_F(ChipEngineDeviceWait, ALookThatEndsAfterTheWindowStoppedItsThreadsIsDropped) {
  ASSERT_NO_FATAL_FAILURE(StartTheUpdate());
  Hold();
  Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE);
  ASSERT_TRUE(Pump([&] { return IsHeld(); }));
  const std::string status = Status();
  std::thread user([&] { Release(); });
  Page().StopThreads();
  user.join();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Page().IsDeviceLookRunning());
  EXPECT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) << Status();
  EXPECT_EQ(Status(), status);
  EXPECT_TRUE(std::filesystem::exists(m_record)) << "nothing taken from the unit's answer";
}

}  // namespace
