// The firmware update page end to end, in the real main window: the server's
// index from a local update server, the offer, the download, the update of a
// simulated device over HID, the wait for its return and its
// re-identification; and every way this can fail.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/DialogMessageBox.h"
#include "firmware/UpdatePageTexts.h"
#include "firmware/ui/DialogNewUpdateFound.h"
#include "support/UpdateWindowTest.h"
#include "support/sim/SimControlTransfer.h"
#include "text/Texts.h"

namespace {

using sim::SimTransferFault;
using sim::SimTransferStep;
using testsupport::BoxAnswerer;
using testsupport::Pump;

// Plain HID transfer after an identity check; compact name "Quessa".
constexpr int kModel = 0x6010;
const std::string kServerFile = "Quessa v2.0 (en).img";

class UpdatePage : public testsupport::UpdatePageWindowTest {
 protected:
  void SetUp() override {
    AddDevice(kModel, {1, 2}, {2, 0});
    m_server.SetBody("Firmware", "Other:v9.0:other.img\nQuessa:v2.0:" + kServerFile + "\n");
    m_server.SetBody(kServerFile, m_package);
    PreparePage();
  }

  // NEXT on page 2 identifies the device and shows page 3.
  void ReachUpdatePage() {
    Dlg().m_nDeviceTarget = kModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    ASSERT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 1);
    ASSERT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 2);
    ASSERT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_SERVERCHECK));
  }

  // The device was not identified again and its firmware is still shown as
  // it was: nothing reported success.
  void ExpectFailureShown(const std::string& english, const std::string& german) {
    EXPECT_EQ(Status(), english);
    EXPECT_EQ(Dlg().m_strStatus[LANG_GERMAN], german);
    EXPECT_EQ(Dlg().m_bStatusOk, 0) << "a failure is painted as an error";
    EXPECT_EQ(Dlg().m_nPage, 3);
    EXPECT_EQ(Dlg().m_bBusy, 0);
    EXPECT_NE(Dlg().m_nProgress, 100);
    EXPECT_NE(Page().m_job.m_nProgress, 100);
    EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 1);
    EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 2);
    EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE));
    EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_SERVERCHECK));
    EXPECT_EQ(m_pChip->m_nCalls, 1) << "no re-identification";
  }
};

TEST_F(UpdatePage, OfferTakenDownloadsUpdatesAndShowsTheNewVersion) {
  ReachUpdatePage();
  const std::filesystem::path archive = m_fixture.Data().File("Quessa.ovmgrarch");
  bool bArchiveBeforeFirstPart = false;
  m_transfer->OnFirst(SimTransferStep::kBegin, [&] { bArchiveBeforeFirstPart = std::filesystem::exists(archive); });
  const std::filesystem::path target = m_fixture.Data().File("saved.img");
  m_chooser.m_save = target.string();

  m_answers.m_bTakeOffer = true;
  BoxAnswerer& answers = m_answers;
  RunServerCheck();
  EXPECT_EQ(answers.m_nOffers, 1);
  EXPECT_EQ(Label(), "Latest Version: v2.0 (" + kServerFile + ")");
  ASSERT_EQ(m_chooser.m_proposedNames.size(), 1u) << "YES starts the download";
  EXPECT_EQ(m_chooser.m_proposedNames[0], kServerFile);
  RunDownload();
  EXPECT_EQ(m_server.RequestCount(kServerFile), 1);
  EXPECT_EQ(testsupport::ReadFile(target), m_package);
  EXPECT_EQ(Page().m_editFirmwarePath->text().toStdString(), target.string());

  // The download starts the update by itself.
  ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); }));
  EXPECT_EQ(Dlg().m_bBusy, 1);
  RunUntilTheJobEnds();

  EXPECT_TRUE(bArchiveBeforeFirstPart);
  for (const auto& part : m_transfer->Parts()) EXPECT_TRUE(part.bAccepted);
  EXPECT_EQ(m_transfer->Finishes(), 1);
  // Identified again: the new firmware is what the window shows.
  EXPECT_EQ(Dlg().m_nPage, 3);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 2);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 0);
  EXPECT_NE(Dlg().m_staticVersion->text().toStdString().find("2.0"), std::string::npos)
      << Dlg().m_staticVersion->text().toStdString();
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(Dlg().m_strStatus[LANG_GERMAN], "Firmware erfolgreich aktualisiert");
  EXPECT_EQ(Dlg().m_bStatusOk, 1);
  EXPECT_TRUE(answers.m_boxes.empty()) << "this model has no final box";
}

TEST_F(UpdatePage, NoOfferWithoutANewerServerVersion) {
  ReachUpdatePage();
  m_answers.m_bTakeOffer = true;
  BoxAnswerer& answers = m_answers;

  m_server.SetBody("Firmware", "Quessa:v1.2:q.img\n");
  RunServerCheck();
  EXPECT_EQ(answers.m_nOffers, 0);
  EXPECT_EQ(Label(), "Latest Version: v1.2 (q.img)");
  EXPECT_TRUE(Page().m_btnDownload->isEnabled());
  EXPECT_EQ(Dlg().m_bBusy, 0);

  // An unreachable index: no version, no offer, nothing to download.
  m_server.SetStatus("Firmware", 404);
  Page().ActivateUpdatePage();
  RunServerCheck();
  EXPECT_EQ(answers.m_nOffers, 0);
  EXPECT_EQ(Label(), "Cannot connect to the server");
  EXPECT_FALSE(Page().m_btnDownload->isEnabled());
  EXPECT_EQ(Dlg().m_bBusy, 0);
}

TEST_F(UpdatePage, PageTimersRunOnTheirOwn) {
  Page().SetManualTimers(false);
  m_server.SetBody("Firmware", "Quessa:v1.2:q.img\n");
  ReachUpdatePage();
  EXPECT_EQ(Dlg().m_bBusy, 1) << "busy until the server check has run";
  ASSERT_TRUE(Pump([&] { return Dlg().m_bBusy == 0; }));
  EXPECT_EQ(Label(), "Latest Version: v1.2 (q.img)");
  EXPECT_EQ(m_server.RequestCount("Firmware"), 1);
}

// The index is read on a thread of its own: a server that does not answer
// keeps the page busy, not the window, which closes at once.
TEST_F(UpdatePage, AStalledIndexLeavesTheWindowResponsiveAndClosable) {
  testsupport::ServerAnswer silent;
  silent.body = "Quessa:v2.0:q.img\n";
  silent.headerDelay = std::chrono::seconds(300);
  m_server.SetAnswer("Firmware", silent);
  ReachUpdatePage();
  const auto start = std::chrono::steady_clock::now();
  Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_SERVERCHECK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  ASSERT_TRUE(Pump([&] { return m_server.RequestCount("Firmware") == 1; }));
  EXPECT_TRUE(Page().IsCheckingServer());
  EXPECT_EQ(Dlg().m_bBusy, 1);

  const auto closing = std::chrono::steady_clock::now();
  m_fixture.DestroyDialog();
  EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(3));
}

TEST_F(UpdatePage, VariantsAreListedAndALanguageSwitchDoesNotOfferAgain) {
  m_server.SetBody("Firmware", "Quessa:v2.0:English:q-en.img\nQuessa:v2.0:French:q-fr.img\nQuessa:1\n");
  ReachUpdatePage();
  BoxAnswerer& answers = m_answers;
  RunServerCheck();
  EXPECT_EQ(answers.m_nOffers, 1);
  ASSERT_EQ(Page().m_comboVoicePrompt->count(), 2);
  EXPECT_TRUE(Page().m_comboVoicePrompt->isVisibleTo(&Page()));
  EXPECT_EQ(Label(), "Latest Version: v2.0.1");
  EXPECT_EQ(Page().m_comboVoicePrompt->currentIndex(), 0);

  Dlg().SetLanguage(LANG_FRENCH, 1);  // the list follows the language, the French variant with it
  RunServerCheck();
  EXPECT_EQ(answers.m_nOffers, 1) << "a language change does not repeat the offer";
  EXPECT_EQ(Page().m_comboVoicePrompt->itemText(1).toStdString(), "Français");
  EXPECT_EQ(Page().m_comboVoicePrompt->currentIndex(), 1);

  Page().ActivateUpdatePage();
  RunServerCheck();
  EXPECT_EQ(answers.m_nOffers, 2) << "the next visit offers again";

  // Download takes the file of the chosen variant.
  Download(m_fixture.Data().File("fr.img"));
  EXPECT_EQ(m_server.RequestCount("q-fr.img"), 1);
  EXPECT_EQ(m_chooser.m_proposedNames.back(), "q-fr.img");
}

TEST_F(UpdatePage, FailedDownloadKeepsTheFileAndStartsNoUpdate) {
  ReachUpdatePage();
  m_server.SetStatus(kServerFile, 404);
  const std::filesystem::path target = m_fixture.Data().File("saved.img");
  testsupport::WriteFile(target, "an older package");
  m_chooser.m_save = target.string();

  m_answers.m_bTakeOffer = true;  // the offer is taken: the update would follow the download
  RunServerCheck();
  RunDownload();
  QCoreApplication::processEvents();
  EXPECT_EQ(Status(), "Failed to download latest firmware. Cannot connect to the server");
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  EXPECT_EQ(testsupport::ReadFile(target), "an older package") << "nothing saved from a failed download";
  EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
  EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR)) << "the old file is not installed";
  EXPECT_TRUE(m_hid->Requests().empty());
  EXPECT_EQ(Page().m_bAutoUpdate, 0);
  EXPECT_EQ(Dlg().m_bBusy, 0);

  // A file that cannot be created.
  m_server.SetBody(kServerFile, m_package);
  Download(m_fixture.Data().File("no-such-folder") / "saved.img");
  EXPECT_EQ(Status(), "Failed to download latest firmware. Cannot open file");

  // And a good one, chosen by hand.
  Download(target);
  EXPECT_EQ(Status(), "Press the [UPDATE] button");
  EXPECT_EQ(Dlg().m_bStatusOk, 1);
  EXPECT_EQ(testsupport::ReadFile(target), m_package);
  EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR));
}

struct PageFault {
  const char* name;
  SimTransferStep step;
  int nOccurrence;
  SimTransferFault fault;
  const char* code;  // after "Cannot get status"
};

class UpdatePageFault : public UpdatePage, public ::testing::WithParamInterface<PageFault> {};

TEST_P(UpdatePageFault, EndsAsAFailureWithItsText) {
  const PageFault& c = GetParam();
  ReachUpdatePage();
  RunServerCheck();
  Browse(m_package);
  m_transfer->FailAt(c.step, c.nOccurrence, c.fault);
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  ExpectFailureShown(std::string("Failed to update firmware. Cannot get status") + c.code,
                     std::string("Firmware konnte nicht aktualisiert werden. Status kann nicht abgerufen werden") +
                         c.code);
  EXPECT_EQ(m_transfer->Finishes(), 0);
}

const PageFault kPageFaults[] = {
    {"Begin", SimTransferStep::kBegin, 0, SimTransferFault::kNoAck, ""},
    {"ChunkNotSent", SimTransferStep::kData, 1, SimTransferFault::kWriteRefused, "[9][0]"},
    {"ChunkRefused", SimTransferStep::kData, 2, SimTransferFault::kWrongAck, "[9][1]"},
    {"UnpluggedDuringData", SimTransferStep::kData, 0, SimTransferFault::kDisconnect, "[9][1]"},
    {"End", SimTransferStep::kEnd, 1, SimTransferFault::kNoAck, "[9][2]"},
    {"Ready", SimTransferStep::kReady, 0, SimTransferFault::kDisconnect, "[9][7]"},
    {"Finish", SimTransferStep::kFinish, 0, SimTransferFault::kWrongAck, "[9][3]"},
};

INSTANTIATE_TEST_SUITE_P(Steps, UpdatePageFault, ::testing::ValuesIn(kPageFaults),
                         [](const ::testing::TestParamInfo<PageFault>& info) { return info.param.name; });

// The transfer is not where it fails: the device does not come back, comes
// back unchanged, or was not the one recognised in the first place.
struct DeviceOutcome {
  const char* name;
  enum class Setup { kNeverBack, kOldFirmware, kOtherFirmware } setup;
  const char* english;
  const char* german;
  int nFinishes;
};

class UpdatePageDevice : public UpdatePage, public ::testing::WithParamInterface<DeviceOutcome> {};

TEST_P(UpdatePageDevice, IsAFailure) {
  const DeviceOutcome& c = GetParam();
  ReachUpdatePage();
  RunServerCheck();
  switch (c.setup) {
    case DeviceOutcome::Setup::kNeverBack:
      Browse(m_package);
      m_transfer->SetRestart(sim::SimRestart::kNever);
      break;
    case DeviceOutcome::Setup::kOldFirmware:
      Download(m_fixture.Data().File("saved.img"));  // the server's version 2.0 is expected
      m_transfer->SetRestart(sim::SimRestart::kOldVersion);
      break;
    case DeviceOutcome::Setup::kOtherFirmware:
      Browse(m_package);
      m_hid->State().version = {1, 3, 0, 0, 0, 0, 0, 0};  // another firmware than the one recognised
      break;
  }
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  ExpectFailureShown(c.english, c.german);
  EXPECT_EQ(m_transfer->Finishes(), c.nFinishes);
  if (c.nFinishes == 0) {
    EXPECT_TRUE(m_transfer->Parts().empty());
  }
}

const DeviceOutcome kDeviceOutcomes[] = {
    {"NeverReturns", DeviceOutcome::Setup::kNeverBack, "Failed to update firmware. Cannot get device[9][8]",
     "Firmware konnte nicht aktualisiert werden. Gerät kann nicht angesprochen werden[9][8]", 1},
    {"BackWithItsOldFirmware", DeviceOutcome::Setup::kOldFirmware,
     "Failed to update firmware. Cannot update firmware[9][9]",
     "Firmware konnte nicht aktualisiert werden. Firmware kann nicht aktualisiert werden[9][9]", 1},
    {"NotTheRecognisedOne", DeviceOutcome::Setup::kOtherFirmware, "Failed to update firmware. Not the recognized device",
     "Firmware konnte nicht aktualisiert werden. Nicht das erkannte Gerät", 0},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, UpdatePageDevice, ::testing::ValuesIn(kDeviceOutcomes),
                         [](const ::testing::TestParamInfo<DeviceOutcome>& info) { return info.param.name; });

TEST_F(UpdatePage, FailedSettingsArchiveWaitsForOkAndGoesOn) {
  ReachUpdatePage();
  RunServerCheck();
  Browse(m_package);
  // A folder where the archive file should be: it cannot be written.
  std::filesystem::create_directories(m_fixture.Data().File("Quessa.ovmgrarch"));
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return Dlg().m_bWaitingForOk == 1; }));
  EXPECT_TRUE(m_transfer->Parts().empty()) << "nothing is sent before the user's OK";

  // The monitor shows the box; its OK lets the transfer go on.
  CDialogMessageBox* pBox = nullptr;
  for (int i = 0; i < 10 && pBox == nullptr; ++i) {
    Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<CDialogMessageBox*>(w);
      if (box != nullptr && box->isVisible() && box->m_bHasOk) pBox = box;
    }
  }
  ASSERT_NE(pBox, nullptr);
  EXPECT_EQ(pBox->m_strText, GetStrBackupFailed(0));
  // The bar stays in sight beside the box.
  const QRect bar(Dlg().m_progress->mapToGlobal(QPoint(0, 0)), Dlg().m_progress->size());
  EXPECT_TRUE(Dlg().m_progress->isVisibleTo(&Dlg()));
  EXPECT_FALSE(pBox->frameGeometry().intersects(bar)) << "box " << pBox->frameGeometry().top() << " to "
                                                      << pBox->frameGeometry().bottom() << ", bar at " << bar.top();
  pBox->OnOK();
  EXPECT_EQ(Dlg().m_bWaitingForOk, 0);
  RunUntilTheJobEnds();
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 2);
  EXPECT_EQ(Status(), "Firmware updated successfully");
}

// Models the recognition page finds over HID, each updated through its own
// transfer: the single image with restart (0x3340) and the control reports
// with CRC (0x6811), identified again over HID once they are back.
class UpdatePageRecognisedModel : public UpdatePage, public ::testing::WithParamInterface<int> {};

TEST_P(UpdatePageRecognisedModel, UpdatesThroughItsOwnTransfer) {
  const int nModel = GetParam();
  const std::string image = testsupport::PatternBytes(2100, 4);
  auto device = m_bus.AddHidDevice(uint16_t(nModel));
  device->State().version = {1, 2, 0, 0, 0, 0, 0, 0};
  std::shared_ptr<sim::SimFirmwareTransfer> transfer;
  std::shared_ptr<sim::SimControlTransfer> control;
  if (nModel == 0x3340) {
    transfer = sim::SimFirmwareTransfer::Attach(device);
    transfer->SetForm({true, true});
    transfer->SetNewVersion({2, 1, 0, 0});
    transfer->ExpectParts({{0, image}});
  } else {
    control = sim::SimControlTransfer::Attach(device);
    control->SetNewVersion({2, 1, 0, 0});
    control->ExpectImages({image});
  }
  testsupport::PackageBuilder b;
  b.Model(std::uint32_t(nModel)).AddPart(0, 2, image);
  const std::filesystem::path path = m_fixture.Data().File("model.img");
  testsupport::WriteFile(path, b.Build().bytes);

  Dlg().m_nDeviceTarget = nModel;
  Dlg().GoToRecognitionPage(true, nullptr, 0);
  Dlg().OnBnClickedNext();
  ASSERT_EQ(Dlg().m_nPage, 3) << Status();
  RunServerCheck();
  m_chooser.m_open = path.string();
  Page().OnBnClickedBrowse();
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();

  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(Dlg().m_strStatus[LANG_GERMAN], "Firmware erfolgreich aktualisiert");
  EXPECT_EQ(Dlg().m_nPage, 3);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 2);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 1);
  if (transfer) {
    EXPECT_EQ(transfer->Requests(SimTransferStep::kResume), 1);
  } else {
    EXPECT_EQ(control->Images().size(), 1u);
  }
  EXPECT_TRUE(m_hid->Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Models, UpdatePageRecognisedModel, ::testing::Values(0x3340, 0x6811),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0x3340 ? std::string("SingleImage") : std::string("ControlReports");
                         });

TEST_F(UpdatePage, ClosingTheWindowStopsARunningUpdate) {
  // A two-interface model, recognised earlier; its worker waits 5 s of real
  // time for the restart after the finish.
  auto device = m_bus.AddHidDevice(0x4310);
  auto transfer = sim::SimFirmwareTransfer::Attach(device);
  transfer->ExpectParts({{1, m_part1}, {2, m_part2}});
  Dlg().m_nDeviceTarget = 0x4310;
  Dlg().m_bRecognized = 1;
  Dlg().m_nUsbStatus = 0x4310;
  Dlg().GoToPage(3);
  RunServerCheck();
  Browse(m_package);
  Page().SetUpdateClock(nullptr);
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return transfer->Finishes() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  m_fixture.DestroyDialog();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "the worker is stopped, not awaited";
}

TEST(UpdatePageTexts, EveryLanguageHasItsOwnText) {
  using TextFn = std::string (*)(int);
  const TextFn texts[] = {GetStrBrowse,       GetStrDownload,        GetStrFirmwareToUpdate, GetStrLatestVersion,
                          GetStrVoicePromptSteps, GetStrRepairNotice, GetStrCameraReplugSteps, GetStrPowerCycleNotice,
                          GetStrNewFirmware,  GetStrCurrentVersion,  GetStrNewVersion,       GetStrUpdateNotSupported,
                          GetStrUpdateNotSupportedOnSystem};
  for (TextFn fn : texts) {
    const std::string english = fn(0);
    EXPECT_EQ(fn(13), english);
    EXPECT_EQ(fn(-1), english);
    for (int lang = 1; lang < kUiLanguageCount; ++lang) {
      const std::string text = fn(lang);
      if (fn == GetStrDownload && lang == LANG_ITALIAN) {
        EXPECT_EQ(text, english) << "Italian keeps the English word";
        continue;
      }
      EXPECT_NE(text, english) << english << " in language " << lang;
      // Slots and line structure survive the translation.
      EXPECT_EQ(text.find("%s") != std::string::npos, english.find("%s") != std::string::npos) << english << lang;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(english.begin(), english.end(), '\n'))
          << english << " in language " << lang;
    }
  }
  EXPECT_EQ(GetStrFileFilter(5), "Firmware Files(*.img)");
}

}  // namespace
