// The firmware update page end to end, in the real main window: the server's
// index from a local update server, the offer, the download, the update of a
// simulated device over HID, the wait for its return and its
// re-identification; and every way this can fail.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/DialogMessageBox.h"
#include "firmware/DeviceWait.h"
#include "firmware/DfuFileCheck.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/UpdateMonitor.h"
#include "firmware/UpdatePageTexts.h"
#include "firmware/ui/DialogNewUpdateFound.h"
#include "platform/HandOver.h"
#include "support/BusyWindow.h"
#include "support/Fifo.h"
#include "support/HeldAnswer.h"
#include "support/UpdateWindowTest.h"
#include "support/WhenShown.h"
#include "support/sim/SimBlueCore.h"
#include "support/sim/SimControlTransfer.h"
#include "text/Format.h"
#include "text/TextTables.h"
#include "text/Texts.h"
#include "transport/ModelNames.h"
#include "transport/RecognitionTexts.h"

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

  // The device identified, its package chosen and UPDATE pressed: the
  // transfer runs until the device wait begins, the device staying away.
  void UpdateUntilTheDeviceWait() {
    ReachUpdatePage();
    RunServerCheck();
    Browse(m_package);
    m_transfer->SetRestart(sim::SimRestart::kNever);
    Dlg().OnBnClickedAction();
    ASSERT_TRUE(Pump([&] { return !Page().IsWorkerRunning(); }));
    QCoreApplication::processEvents();  // the worker's request for the device wait
    ASSERT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE));
  }

  // The device was not identified again and nothing reported success; its
  // firmware is shown as it runs it (shown: as it was, or a unit back with
  // another firmware than the one sent as it reports it).
  void ExpectFailureShown(const std::string& english, const std::string& german,
                          std::pair<int, int> shown = {1, 2}) {
    EXPECT_EQ(Status(), english);
    EXPECT_EQ(Dlg().m_strStatus[LANG_GERMAN], german);
    EXPECT_EQ(Dlg().m_bStatusOk, 0) << "a failure is painted as an error";
    EXPECT_EQ(Dlg().m_nPage, 3);
    EXPECT_EQ(Dlg().m_bBusy, 0);
    EXPECT_NE(Dlg().m_nProgress, 100);
    EXPECT_NE(Page().m_job.m_nProgress, 100);
    EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, shown.first);
    EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, shown.second);
    EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE));
    EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_SERVERCHECK));
    EXPECT_EQ(m_pChip->m_nCalls, 1) << "no re-identification";
    EXPECT_TRUE(Page().m_staticGuide->isHidden()) << "no voice-prompt list: no instructions that name it";
  }

  // A device of a model the recognition page finds over HID, running 1.2:
  // the single image with restart (0x3340) or the control reports with CRC
  // (0x6811), each taking its package's image as 2.1; identified through
  // the recognition page, its package chosen with Browse and UPDATE
  // pressed (beforeUpdate runs just before).
  struct RecognisedDevice {
    std::shared_ptr<sim::SimHidDevice> hid;
    std::shared_ptr<sim::SimFirmwareTransfer> transfer;
    std::shared_ptr<sim::SimControlTransfer> control;
  };
  void UpdateRecognisedModel(int nModel, RecognisedDevice& d, const std::function<void()>& beforeUpdate = {}) {
    const std::string image = testsupport::PatternBytes(2100, 4);
    d.hid = m_bus.AddHidDevice(uint16_t(nModel));
    d.hid->State().version = {1, 2, 0, 0, 0, 0, 0, 0};
    if (nModel == 0x3340) {
      d.transfer = sim::SimFirmwareTransfer::Attach(d.hid);
      d.transfer->SetForm({true, true});
      d.transfer->SetNewVersion({2, 1, 0, 0});
      d.transfer->ExpectParts({{0, image}});
    } else {
      d.control = sim::SimControlTransfer::Attach(d.hid);
      d.control->SetNewVersion({2, 1, 0, 0});
      d.control->ExpectImages({image});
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
    if (beforeUpdate) beforeUpdate();
    Dlg().OnBnClickedAction();
  }

  bool GuideShown() { return !Page().m_staticGuide->isHidden(); }
  bool ListShown() { return !Page().m_comboVoicePrompt->isHidden(); }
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
  std::string labelBehindOffer;
  answers.m_onBox = [&](QWidget*) { labelBehindOffer = Label(); };
  RunServerCheck();
  EXPECT_EQ(answers.m_nOffers, 1);
  EXPECT_EQ(labelBehindOffer, "Latest Version: v2.0 (" + kServerFile + ")") << "what the server said, not a wait";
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

  // An index the server does not have: no version, no offer, nothing to
  // download.
  m_server.SetStatus("Firmware", 404);
  Page().ActivateUpdatePage();
  RunServerCheck();
  EXPECT_EQ(answers.m_nOffers, 0);
  EXPECT_EQ(Label(), "The firmware list is not on the server.");
  EXPECT_FALSE(Page().m_btnDownload->isEnabled());
  EXPECT_EQ(Dlg().m_bBusy, 0);
}

TEST_F(UpdatePage, PageTimersRunOnTheirOwn) {
  Page().SetManualTimers(false);
  m_server.SetBody("Firmware", "Quessa:v1.2:q.img\n");
  ReachUpdatePage();
  EXPECT_EQ(Dlg().m_bBusy, 1) << "busy until the server check has run";
  EXPECT_EQ(Label(), "Checking the server for the latest firmware...");
  ASSERT_TRUE(Pump([&] { return Dlg().m_bBusy == 0; }));
  EXPECT_EQ(Label(), "Latest Version: v1.2 (q.img)");
  EXPECT_EQ(m_server.RequestCount("Firmware"), 1);
}

// The index is read on a thread of its own: a server that does not answer
// keeps the page busy, not the window, which closes at once, not when the
// web layer gives up on the server (after 30 s; the bound on the close is a
// fail-safe below that, far above the milliseconds a close takes).
TEST_F(UpdatePage, AStalledIndexLeavesTheWindowResponsiveAndClosable) {
  testsupport::ServerAnswer silent;
  silent.body = "Quessa:v2.0:q.img\n";
  silent.headerDelay = std::chrono::seconds(300);
  m_server.SetAnswer("Firmware", silent);
  ReachUpdatePage();
  Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_SERVERCHECK);
  EXPECT_TRUE(Page().IsCheckingServer()) << "the window's thread waited for the server";
  ASSERT_TRUE(Pump([&] { return m_server.RequestCount("Firmware") == 1; }));
  EXPECT_TRUE(Page().IsCheckingServer());
  EXPECT_EQ(Dlg().m_bBusy, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(Label(), "Checking the server for the latest firmware...") << "a wait, not a failure";
  EXPECT_FALSE(Page().m_btnDownload->isEnabled());

  const auto closing = std::chrono::steady_clock::now();
  m_fixture.DestroyDialog();
  EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(10));
}

// The identity check of a HID-checked update asks the device off the
// window's thread, the window busy: after the pause, its version on the
// interface it opens. Held there, the unit finds the window turning and
// taking nothing the user tries, UPDATE among it; the update then goes as
// it always has, and the window's thread never asked the unit.
TEST_F(UpdatePage, TheIdentityCheckLeavesTheWindowGoingOnAndTakingNothing) {
  ReachUpdatePage();
  RunServerCheck();
  Browse(m_package);
  auto hold = std::make_shared<testsupport::HoldingLinkClock>();
  m_hid->SetLinkModel(64, 1);
  m_hid->SetLinkClock(hold);
  testsupport::UserTries tries;
  const testsupport::HeldRun run = testsupport::RunWhileHeld(*hold, [&] { Dlg().OnBnClickedAction(); }, 5, [&] {
    tries = testsupport::TryWhileBusy(Dlg());
    Dlg().OnBnClickedAction();
    if (Page().m_job.m_nStep != FWSTEP_REQUESTED) tries.taken.push_back("UPDATE");
  });
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the unit";
  EXPECT_EQ(run.nTicksWhileHeld, 5);
  testsupport::ExpectBusyAndNothingTaken(tries);
  RunUntilTheJobEnds();
  EXPECT_FALSE(hold->PassedOn(std::this_thread::get_id())) << "the window's thread asked the unit";
  EXPECT_EQ(Status(), "Firmware updated successfully");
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
  EXPECT_EQ(Label(), GetStrCheckingServer(LANG_FRENCH)) << "the index is read again";
  EXPECT_FALSE(GuideShown()) << "no list yet";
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
  EXPECT_EQ(Status(), "Failed to download latest firmware. The firmware file is not on the server.");
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  EXPECT_EQ(testsupport::ReadFile(target), "an older package") << "nothing saved from a failed download";
  // The folder chosen goes into the settings file beside it, on the
  // writer's own thread: its write ends first.
  ASSERT_TRUE(testsupport::SettingsWritten(Dlg()));
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
  EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR)) << "the old file is not installed";
  EXPECT_TRUE(m_hid->Requests().empty());
  EXPECT_EQ(Page().m_bAutoUpdate, 0);
  EXPECT_EQ(Dlg().m_bBusy, 0);

  // A file that cannot be created.
  m_server.SetBody(kServerFile, m_package);
  Download(m_fixture.Data().File("no-such-folder") / "saved.img");
  EXPECT_EQ(Status(), "Failed to download latest firmware. Cannot open file.");

  // And a good one, chosen by hand.
  Download(target);
  EXPECT_EQ(Status(), "Press the [UPDATE] button");
  EXPECT_EQ(Dlg().m_bStatusOk, 1);
  EXPECT_EQ(testsupport::ReadFile(target), m_package);
  EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR));
}

// What the version label says of the server's answer: a wait is not a
// failure, a server that answered is not one that could not be reached, and
// an index that lists no firmware of the model is no failure at all. A
// failure shows on the status line as well, in the error colour, in the same
// closed sentences. Download is there only for a firmware the server named.
struct IndexAnswer {
  const char* name;
  int nStatus;  // of the index; 0: nothing listens at the server's address
  const char* body;
  const char* english;
  const char* german;
};

class UpdatePageIndex : public UpdatePage, public ::testing::WithParamInterface<IndexAnswer> {};

TEST_P(UpdatePageIndex, LabelSaysWhatTheServerSaid) {
  const IndexAnswer& c = GetParam();
  ReachUpdatePage();
  EXPECT_EQ(Label(), "Checking the server for the latest firmware...");
  EXPECT_FALSE(Page().m_btnDownload->isEnabled());
  if (c.nStatus == 0) {
    Dlg().m_strServerBase = "http://127.0.0.1:1/";
  } else {
    m_server.SetStatus("Firmware", c.nStatus, c.body);
  }
  RunServerCheck();
  const bool bListed = std::string_view(c.english).starts_with("Latest Version");
  const bool bRead = bListed || std::string_view(c.english).starts_with("No firmware");
  EXPECT_EQ(Label(), c.english);
  EXPECT_EQ(Page().m_btnDownload->isEnabled(), bListed);
  EXPECT_EQ(Dlg().m_bBusy, 0);
  EXPECT_EQ(m_answers.m_nOffers, bListed ? 1 : 0);
  EXPECT_EQ(Dlg().m_bStatusOk, bRead ? 1 : 0);
  // A failure is said on the status line as the label says it.
  if (!bRead) {
    EXPECT_EQ(Status(), c.english);
  }
  Dlg().SetLanguage(LANG_GERMAN, 0);
  EXPECT_EQ(Label(), c.german);
}

const IndexAnswer kIndexAnswers[] = {
    {"ListsTheModel", 200, "Other:v9.0:other.img\nQuessa:v2.0:q.img\n", "Latest Version: v2.0 (q.img)",
     "Neueste Version: v2.0 (q.img)"},
    {"ListsOtherModelsOnly", 200, "Other:v9.0:other.img\nQuessa2:v2.0:q.img\n",
     "No firmware for this model on the server.", "Keine Firmware für dieses Modell auf dem Server."},
    // The model's line is read as ever, though its version field is not
    // written as the server writes it.
    {"ListsTheModelInAnotherForm", 200, "Quessa:r2.0:q.img\n", "Latest Version: v2.0 (q.img)",
     "Neueste Version: v2.0 (q.img)"},
    {"NamesNoPlainFileForTheModel", 200, "Quessa:v2.0:../q.img\n", "No firmware for this model on the server.",
     "Keine Firmware für dieses Modell auf dem Server."},
    // An answer that is no index: the update server was not what answered.
  // (Every other answer is in the table of every download's outcome.)
    {"IsAMaintenanceNotice", 200, "Down for maintenance: back at 10:30\n", "The server did not send a firmware list.",
     "Der Server hat keine Firmware-Liste gesendet."},
    {"IsANewline", 200, "\n", "The server did not send a firmware list.",
     "Der Server hat keine Firmware-Liste gesendet."},
    {"NoServer", 0, "", "Cannot connect to the server.", "Verbindung zum Server nicht möglich."},
};

INSTANTIATE_TEST_SUITE_P(Answers, UpdatePageIndex, ::testing::ValuesIn(kIndexAnswers),
                         [](const ::testing::TestParamInfo<IndexAnswer>& info) { return info.param.name; });

// The instructions explain the voice-prompt list: they show with it and never
// without it, after the server check and after a failed update alike.
TEST_F(UpdatePage, InstructionsShowOnlyWithTheVoicePromptList) {
  const struct {
    const char* index;
    bool bList;
  } cases[] = {
      {"Quessa:v1.2:English:q-en.img\nQuessa:v1.2:French:q-fr.img\n", true},
      {"Quessa:v1.2:q.img\n", false},
      {"Other:v1.2:o.img\n", false},
  };
  ReachUpdatePage();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    m_server.SetBody("Firmware", c.index);
    Page().ActivateUpdatePage();
    EXPECT_FALSE(GuideShown()) << "while the index is read";
    RunServerCheck();
    EXPECT_EQ(ListShown(), c.bList);
    EXPECT_EQ(GuideShown(), c.bList);

    Browse("not a package");
    Dlg().OnBnClickedAction();
    RunUntilTheJobEnds();
    ASSERT_EQ(Dlg().m_bStatusOk, 0) << Status();
    EXPECT_EQ(ListShown(), c.bList);
    EXPECT_EQ(GuideShown(), c.bList);
  }
}

// Browse and Download offer the files the model takes, under one translated
// wording: a package (.img), and for the models of the chip's DFU engine a
// DFU file too, as the server names it (.dfu) or as an older download or a
// backup is named (.img).
TEST_F(UpdatePage, FileDialogsOfferThePackageKindsOfTheModel) {
  const struct {
    int nModel;
    const char* english;
    const char* german;
  } cases[] = {
      {kModel, "Firmware Files (*.img)", "Firmware-Dateien (*.img)"},
      {0x4D15, "Firmware Files (*.img *.dfu)", "Firmware-Dateien (*.img *.dfu)"},
      {0x6020, "Firmware Files (*.img *.dfu)", "Firmware-Dateien (*.img *.dfu)"},
      {0x3020, "Firmware Files (*.img)", "Firmware-Dateien (*.img)"},
      {0x5345, "Firmware Files (*.img)", "Firmware-Dateien (*.img)"},
  };
  ReachUpdatePage();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nModel);
    const std::string name = GetModelName(c.nModel, 1);
    m_server.SetBody("Firmware", name + ":v1.2:" + name + " v1.2.dfu\n");
    Dlg().m_nDeviceTarget = c.nModel;
    for (int nLanguage : {LANG_ENGLISH, LANG_GERMAN}) {
      Dlg().SetLanguage(nLanguage, 0);
      Page().ActivateUpdatePage();
      RunServerCheck();
      ASSERT_TRUE(Page().m_btnDownload->isEnabled()) << Label();
      m_chooser.m_filters.clear();
      m_chooser.m_open.reset();
      m_chooser.m_save.reset();
      Page().OnBnClickedBrowse();
      Page().OnBnClickedDownload();
      const std::string expected = nLanguage == LANG_ENGLISH ? c.english : c.german;
      EXPECT_EQ(m_chooser.m_filters, (std::vector<std::string>{expected, expected}));
    }
  }
}

// The real file dialogs for a model of the chip's DFU engine: Save As
// proposes the server's ".dfu" under the filter that takes it, and Browse
// then opens in the data folder showing the file just downloaded and the
// packages there, not the other files.
TEST_F(UpdatePage, BrowseShowsTheDfuFileJustDownloaded) {
  constexpr int kDfuModel = 0x4D15;
  const std::string name = GetModelName(kDfuModel, 1);
  const std::string file = name + " v4.3.dfu";
  m_server.SetBody("Firmware", name + ":v4.3:" + file + "\n");
  const std::string dfuFile = sim::WithDfuSuffix(testsupport::MakeDfuFile(MakeDfuModelTag(name, kDfuModel)), 0xFFFF, 0xFFFF);
  m_server.SetBody(file, dfuFile);
  const std::filesystem::path folder = m_fixture.Data().Path();
  testsupport::WriteFile(folder / (name + ".img"), "a backup");
  testsupport::WriteFile(folder / "OLDER.IMG", "an older package");
  testsupport::WriteFile(folder / "notes.txt", "not firmware");
  ReachUpdatePage();
  Dlg().m_nDeviceTarget = kDfuModel;
  Dlg().m_deviceProfile.m_nModel = kDfuModel;
  Page().ActivateUpdatePage();
  RunServerCheck();
  Page().SetFileChooser(nullptr);  // the toolkit's dialogs, looked at here
  m_answers.m_bLeaveOtherDialogs = true;

  std::string proposed, saveFilter, saveFolder;
  {
    testsupport::WhenShown<QFileDialog> dialog([&](QFileDialog& d) {
      proposed = QFileInfo(d.selectedFiles().value(0)).fileName().toStdString();
      saveFilter = d.selectedNameFilter().toStdString();
      saveFolder = d.directory().absolutePath().toStdString();
      d.selectFile(QString::fromStdString((folder / proposed).string()));
      QMetaObject::invokeMethod(&d, "accept");
    });
    Page().OnBnClickedDownload();
    ASSERT_TRUE(dialog.Seen());
  }
  EXPECT_EQ(proposed, file);
  EXPECT_EQ(saveFilter, "Firmware Files (*.img *.dfu)");
  EXPECT_EQ(saveFolder, folder.string());
  RunDownload();
  ASSERT_EQ(testsupport::ReadFile(folder / file), dfuFile);

  std::set<std::string> listed;
  std::string openFilter, openFolder;
  {
    testsupport::WhenShown<QFileDialog> dialog([&](QFileDialog& d) {
      openFilter = d.selectedNameFilter().toStdString();
      openFolder = d.directory().absolutePath().toStdString();
      auto* view = d.findChild<QListView*>("listView");
      if (view == nullptr) return d.reject();
      // The folder is read in the background: its files as they are listed.
      auto filesShown = [&] {
        listed.clear();
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r) {
          const std::string shown = view->model()->index(r, 0, root).data().toString().toStdString();
          if (std::filesystem::is_regular_file(folder / shown)) listed.insert(shown);
        }
        return listed.size() >= 3;
      };
      static_cast<void>(QTest::qWaitFor(filesShown, 5000));  // what is listed then is checked below
      d.reject();
    });
    Page().OnBnClickedBrowse();
    ASSERT_TRUE(dialog.Seen());
  }
  EXPECT_EQ(openFilter, "Firmware Files (*.img *.dfu)");
  EXPECT_EQ(openFolder, folder.string());
  EXPECT_EQ(listed, (std::set<std::string>{file, name + ".img", "OLDER.IMG"}));
  EXPECT_EQ(Page().m_editFirmwarePath->text().toStdString(), (folder / file).string()) << "cancelled: as it was";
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
  // The identification could not read the device's firmware version: said
  // below the page's status while the device is recognised, and no more once
  // the window has forgotten it.
  if (c.fault == SimTransferFault::kDisconnect) Dlg().m_deviceProfile.m_bVersionUnread = 1;
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  const std::string end = *c.code == '\0' ? "." : c.code;  // a line without a code is closed
  EXPECT_EQ(m_transfer->Finishes(), 0);
  if (c.fault != SimTransferFault::kDisconnect) {
    ExpectFailureShown("Failed to update firmware. Cannot get status" + end,
                       "Firmware konnte nicht aktualisiert werden. Status kann nicht abgerufen werden" + end);
    return;
  }
  // A device that left the bus is said to be, with what to do, the code
  // kept; the window forgets it: no name in the header, no UPDATE.
  EXPECT_EQ(Status(), "Failed to update firmware. The device was disconnected. Reconnect it and try again" + end);
  EXPECT_EQ(Dlg().m_strStatus[LANG_GERMAN],
            "Firmware konnte nicht aktualisiert werden. Das Gerät wurde getrennt. Schließen Sie es wieder an und "
            "versuchen Sie es erneut" + end);
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  EXPECT_EQ(Dlg().m_nPage, 3);
  EXPECT_EQ(Dlg().m_bBusy, 0);
  EXPECT_EQ(Dlg().m_bRecognized, 0);
  EXPECT_EQ(Dlg().m_staticTitle->text().toStdString(), std::string(g_strNoDevice[LANG_ENGLISH]));
  EXPECT_FALSE(Dlg().m_btnAction->isEnabled());
  EXPECT_TRUE(Dlg().m_btnRecognition->isEnabled()) << "the way to identify it again";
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
  enum class Setup { kNeverBack, kOldFirmware, kAnotherFirmware, kNotRecognised } setup;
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
    case DeviceOutcome::Setup::kAnotherFirmware:
      Download(m_fixture.Data().File("saved.img"));  // the server's version 2.0 is expected
      m_transfer->SetNewVersion({3, 0, 0, 0});        // neither what it ran nor what it was sent
      break;
    case DeviceOutcome::Setup::kNotRecognised:
      Browse(m_package);
      m_hid->State().version = {1, 3, 0, 0, 0, 0, 0, 0};  // another firmware than the one recognised
      break;
  }
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  ExpectFailureShown(c.english, c.german,
                     c.setup == DeviceOutcome::Setup::kAnotherFirmware ? std::pair{3, 0} : std::pair{1, 2});
  EXPECT_EQ(m_transfer->Finishes(), c.nFinishes);
  if (c.nFinishes == 0) {
    EXPECT_TRUE(m_transfer->Parts().empty());
  }
}

const DeviceOutcome kDeviceOutcomes[] = {
    // Off the bus by then: it was disconnected, the code kept.
    {"NeverReturns", DeviceOutcome::Setup::kNeverBack,
     "Failed to update firmware. The device was disconnected. Reconnect it and try again[9][8]",
     "Firmware konnte nicht aktualisiert werden. Das Gerät wurde getrennt. Schließen Sie es wieder an und versuchen "
     "Sie es erneut[9][8]",
     1},
    {"BackWithItsOldFirmware", DeviceOutcome::Setup::kOldFirmware,
     "Failed to update firmware. The device still runs the same firmware as before[9][13]",
     "Firmware konnte nicht aktualisiert werden. Auf dem Gerät läuft noch dieselbe Firmware wie zuvor[9][13]", 1},
    {"BackWithAnotherFirmware", DeviceOutcome::Setup::kAnotherFirmware,
     // "Cannot update firmware" would say the heading again.
     "Failed to update firmware[9][9]", "Firmware konnte nicht aktualisiert werden[9][9]", 1},
    {"NotTheRecognisedOne", DeviceOutcome::Setup::kNotRecognised, "Failed to update firmware. Not the recognized device.",
     "Firmware konnte nicht aktualisiert werden. Nicht das erkannte Gerät.", 0},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, UpdatePageDevice, ::testing::ValuesIn(kDeviceOutcomes),
                         [](const ::testing::TestParamInfo<DeviceOutcome>& info) { return info.param.name; });

// Download..., chosen with the keyboard, is disabled while its Save-As
// dialog is open and while the file comes, and the page enables it again
// after the window's refresh: once the dialog is cancelled, and once the
// download has ended, it has the keyboard focus again (the focus is not
// left nowhere, and the next Return downloads again).
TEST_F(UpdatePage, DownloadHasTheFocusBackAfterItsDialogAndItsDownload) {
  Dlg().show();
  ReachUpdatePage();
  RunServerCheck();
  // Active again once the offer has been answered, as the window manager
  // makes it.
  Dlg().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Dlg()));
  QPushButton* download = Page().m_btnDownload;
  for (bool bSaved : {false, true}) {
    SCOPED_TRACE(bSaved ? "saved and downloaded" : "the dialog cancelled");
    ASSERT_TRUE(download->isEnabled());
    download->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), download);
    m_chooser.m_save.reset();
    if (bSaved) m_chooser.m_save = m_fixture.Data().File(kServerFile).string();
    QTest::keyClick(download, Qt::Key_Return);
    ASSERT_EQ(m_chooser.m_proposedNames.size(), bSaved ? 2U : 1U) << "Return pressed Download";
    if (bSaved) {
      RunDownload();
      ASSERT_EQ(Status(), GetStrPressUpdate(LANG_ENGLISH));
    }
    EXPECT_EQ(QApplication::focusWidget(), download);
  }
}

// While the device is away after its restart the status line says that the
// program waits for it and what the user can do, as a running job (not an
// error); its return ends the wait with a success.
TEST_F(UpdatePage, WhileTheDeviceIsAwayTheStatusSaysSoUntilItIsBack) {
  ASSERT_NO_FATAL_FAILURE(UpdateUntilTheDeviceWait());
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(testsupport::LookForTheDevice(Page()));
    if (i % 2 == 1) Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
  }
  for (int l : {LANG_ENGLISH, LANG_GERMAN}) {
    EXPECT_EQ(Dlg().m_strStatus[l], JoinAfterSentence(GetStrOperationRunning(3, kModel, l), GetStrWaitingForDevice(l), l));
  }
  EXPECT_EQ(Dlg().m_bStatusOk, 1);
  EXPECT_EQ(Dlg().m_bBusy, 1);
  m_transfer->ComeBack();
  RunUntilTheJobEnds();
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 2);
}

// A unit back over HID that does not answer for its version at first is
// asked again at the next looks, each made off the window's thread: the
// window's thread sends it nothing while it waits; once it answers it is
// back, as ever.
TEST_F(UpdatePage, TheWindowsThreadAsksAUnitBackOverHidNothing) {
  ASSERT_NO_FATAL_FAILURE(UpdateUntilTheDeviceWait());
  const std::thread::id window = std::this_thread::get_id();
  int nOnTheWindowsThread = 0;  // counted on that thread only
  std::atomic<int> nAsked{0};
  std::atomic<bool> bSilent{true};
  m_hid->SetFaultPlan([&](int, const std::vector<uint8_t>&) -> std::optional<sim::SimFault> {
    if (std::this_thread::get_id() == window && Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) {
      ++nOnTheWindowsThread;
    }
    ++nAsked;
    if (bSilent) return sim::SimFault{sim::SimFaultKind::NoReply};
    return std::nullopt;
  });
  m_transfer->ComeBack();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(testsupport::LookForTheDevice(Page()));
  ASSERT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) << Status();
  EXPECT_GE(nAsked.load(), 4) << "asked at every look";
  bSilent = false;
  RunUntilTheJobEnds();
  EXPECT_EQ(nOnTheWindowsThread, 0) << "the window's thread sent the unit a request while it waited";
  EXPECT_EQ(Status(), "Firmware updated successfully");
  m_hid->SetFaultPlan(nullptr);
}

// The bar moves at every second of the wait for a device that does not come
// back, never goes back and stays below 100 %; the wait ends as a failure.
TEST_F(UpdatePage, TheBarMovesThroughTheWaitForTheDevice) {
  ASSERT_NO_FATAL_FAILURE(UpdateUntilTheDeviceWait());
  const int nBefore = Dlg().m_progress->value();
  const std::vector<int> bars = BarThroughTheDeviceWait();
  const int nLooks = DeviceWaitLimitTicks(GetMonitorRow(kModel));
  testsupport::ExpectBarMovesEverySecond(bars, nBefore, std::size_t(nLooks / 2 - 1), 100 * kProgressBarSteps);
  RunUntilTheJobEnds();
  ExpectFailureShown("Failed to update firmware. The device was disconnected. Reconnect it and try again[9][8]",
                     "Firmware konnte nicht aktualisiert werden. Das Gerät wurde getrennt. Schließen Sie es wieder an "
                     "und versuchen Sie es erneut[9][8]");
}

// A device that is back (its interface opens) but does not answer is not
// lost: by the end of the wait it is taken as back, the update ends in
// success, and the identification that follows finds what it finds.
TEST_F(UpdatePage, ADeviceBackThatDoesNotAnswerIsNotTakenForLost) {
  ReachUpdatePage();
  RunServerCheck();
  Browse(m_package);
  std::weak_ptr<sim::SimHidDevice> hid = m_hid;
  m_transfer->OnRestart([hid](const std::array<uint8_t, 4>&) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), platform::HandOver([hid] {
      if (auto device = hid.lock()) device->FallSilentAfter(0);
    }), Qt::QueuedConnection);
  });
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(m_pChip->m_nCalls, 2) << "identified again";
}

// A device back whose interface opens but does not answer yet is not judged
// until it answers: here with the firmware it ran before, where the server's
// was expected, after five looks without an answer and the few looks that
// ask again before that verdict.
TEST_F(UpdatePage, ADeviceBackIsJudgedOnceItAnswers) {
  ReachUpdatePage();
  RunServerCheck();
  Download(m_fixture.Data().File("saved.img"));  // the server's version 2.0 is expected
  m_transfer->SetRestart(sim::SimRestart::kOldVersion);
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return !Page().IsWorkerRunning(); }));
  QCoreApplication::processEvents();  // the worker's request for the device wait
  ASSERT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE));
  constexpr int kSilentLooks = 5;
  for (int i = 0; i < kSilentLooks; ++i) m_hid->InjectFaultOn(HIDCMD_GET_VERSION, -1, {sim::SimFaultKind::NoReply});
  int nWaitTicks = 0;
  RunUntilTheJobEnds(&nWaitTicks);
  EXPECT_EQ(nWaitTicks, kSilentLooks + CDeviceWait::kOldVersionLooks);
  ExpectFailureShown("Failed to update firmware. The device still runs the same firmware as before[9][13]",
                     "Firmware konnte nicht aktualisiert werden. Auf dem Gerät läuft noch dieselbe Firmware wie zuvor[9][13]");
}

// A version identification could not read is not the firmware the device
// ran: the numbers shown in its place are a fallback, and a device back
// reporting them, when the server's was sent, has not been shown to run
// the same firmware as before. Over HID it has another version than the
// one sent.
TEST_F(UpdatePage, AVersionNotReadIsNotTheFirmwareTheDeviceRan) {
  constexpr int kRecognised = 0x3340;
  const std::string image = testsupport::PatternBytes(2100, 4);
  auto hid = m_bus.AddHidDevice(kRecognised);
  hid->State().version = {1, 2, 0, 0, 0, 0, 0, 0};
  auto transfer = sim::SimFirmwareTransfer::Attach(hid);
  transfer->SetForm({true, true});
  transfer->SetNewVersion({1, 0, 0, 0});  // the fallback's numbers
  transfer->ExpectParts({{0, image}});
  testsupport::PackageBuilder b;
  b.Model(std::uint32_t(kRecognised)).AddPart(0, 2, image);
  const std::string name = GetModelName(kRecognised, 1);
  m_server.SetBody("Firmware", name + ":v2.1:new.img\n");
  m_server.SetBody("new.img", b.Build().bytes);
  hid->InjectFaultOn(HIDCMD_GET_VERSION, -1, {sim::SimFaultKind::WrongStatus, 0x05});
  Dlg().m_nDeviceTarget = kRecognised;
  Dlg().GoToRecognitionPage(true, nullptr, 0);
  Dlg().OnBnClickedNext();
  ASSERT_EQ(Dlg().m_nPage, 3) << Status();
  ASSERT_EQ(Dlg().m_deviceProfile.m_bVersionUnread, 1);
  ASSERT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 1);
  ASSERT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 0);
  RunServerCheck();
  Download(m_fixture.Data().File("saved.img"));
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  EXPECT_EQ(transfer->Finishes(), 1);
  // The version is still not known: the note stays below the failure.
  EXPECT_EQ(Status(), "Failed to update firmware[9][9]\n" + GetStrVersionNotRead(LANG_ENGLISH));
}

// A model the recognition finds over HID is looked for again as itself: a
// device of another of those models, there while the updated one is away,
// is not taken for it, and the window does not move on to it: the updated
// one left, and is said disconnected.
TEST_F(UpdatePage, AnotherModelOfTheRecognitionIsNotTheDeviceBack) {
  constexpr int kUpdated = 0x3340;
  RecognisedDevice updated;
  ASSERT_NO_FATAL_FAILURE(UpdateRecognisedModel(kUpdated, updated));
  ASSERT_TRUE(Pump([&] { return !Page().IsWorkerRunning(); }));
  QCoreApplication::processEvents();  // the worker's request for the device wait
  ASSERT_TRUE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) << Status();
  updated.hid->Unplug();
  auto other = m_bus.AddHidDevice(0x6811);

  ASSERT_TRUE(testsupport::LookForTheDevice(Page()));
  EXPECT_EQ(Status(), JoinAfterSentence(GetStrOperationRunning(3, kUpdated, 0), GetStrOtherDeviceConnected(0), 0));
  int nWaitTicks = 1;
  RunUntilTheJobEnds(&nWaitTicks);
  EXPECT_EQ(nWaitTicks, DeviceWaitLimitTicks(GetMonitorRow(kUpdated))) << "the whole wait";
  EXPECT_EQ(Status(), "Failed to update firmware. " + GetStrDeviceDisconnected(LANG_ENGLISH) + "[9][12]");
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  EXPECT_EQ(Dlg().m_nDeviceTarget, kUpdated);
  EXPECT_TRUE(other->Requests().empty()) << "nothing was asked of the other device";
}

// A device that left the bus after it was identified: UPDATE is refused at
// once, in the dispatch, before anything is asked of it (no worker, no
// archive, no wait for it), as the engine route refuses a device that is
// not there: the status line says that it was disconnected and what to do,
// the box that the recognised device is not connected, and the window goes
// back to its first page. Connected again and identified, it is updated.
class GoneBeforeUpdate : public UpdatePage, public ::testing::WithParamInterface<int> {};

TEST_P(GoneBeforeUpdate, IsRefusedAtOnceAndUpdatedOnceBack) {
  const int nModel = GetParam();
  RecognisedDevice d;
  std::vector<std::string> boxes;
  m_answers.m_onBox = [&](QWidget* w) {
    if (auto* box = qobject_cast<CDialogMessageBox*>(w)) boxes.push_back(box->m_strText);
  };
  ASSERT_NO_FATAL_FAILURE(UpdateRecognisedModel(nModel, d, [&] { d.hid->Unplug(); }));
  EXPECT_EQ(Page().m_job.m_bFinished, 1) << "refused in the dispatch";
  EXPECT_FALSE(Page().IsWorkerRunning());
  EXPECT_FALSE(std::filesystem::exists(SettingsArchivePath(GetModelName(nModel, 1)))) << "no worker began";
  RunUntilTheJobEnds();
  EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH],
            "Failed to update firmware. The device was disconnected. Reconnect it and try again.");
  EXPECT_NE(Dlg().m_strStatus[LANG_FRENCH].find("L'appareil a été déconnecté. Reconnectez-le et réessayez."),
            std::string::npos);
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  EXPECT_EQ(boxes, std::vector<std::string>{GetStrDeviceNotSame(0)});
  EXPECT_EQ(Dlg().m_nPage, 1);
  EXPECT_EQ(Dlg().m_bRecognized, 0);

  d.hid->Plug();
  Dlg().m_nDeviceTarget = nModel;
  Dlg().GoToRecognitionPage(true, nullptr, 0);
  Dlg().OnBnClickedNext();
  ASSERT_EQ(Dlg().m_nPage, 3) << Status();
  RunServerCheck();
  Page().OnBnClickedBrowse();
  Dlg().OnBnClickedAction();
  RunUntilTheJobEnds();
  EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH].rfind("Firmware updated successfully", 0), 0u) << Status();
}

INSTANTIATE_TEST_SUITE_P(Models, GoneBeforeUpdate, ::testing::Values(0x3340, 0x6811),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0x3340 ? std::string("SingleImage") : std::string("ControlReports");
                         });

// A FIFO chosen with Browse, or a folder, is no firmware file: the update
// says so at once, and nothing reads it or touches the device.
TEST_F(UpdatePage, SomethingElseThanAFileIsNotAFirmwareFile) {
  ReachUpdatePage();
  RunServerCheck();
  const std::filesystem::path fifo = m_fixture.Data().File("pipe.img");
  ASSERT_TRUE(testsupport::MakeFifo(fifo));
  const testsupport::FifoRelease release(fifo);
  const std::filesystem::path folder = m_fixture.Data().File("folder.img");
  std::filesystem::create_directory(folder);
  for (const std::filesystem::path& chosen : {fifo, folder}) {
    SCOPED_TRACE(chosen.filename().string());
    m_chooser.m_open = chosen.string();
    Page().OnBnClickedBrowse();
    Dlg().OnBnClickedAction();
    RunUntilTheJobEnds();
    ExpectFailureShown("Failed to update firmware. Not a firmware file.",
                       "Firmware konnte nicht aktualisiert werden. Keine Firmware-Datei.");
    EXPECT_TRUE(m_transfer->Parts().empty());
  }
}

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
  // While the box is open the status line says what it asks about, as a
  // warning.
  for (int l : {LANG_ENGLISH, LANG_GERMAN}) {
    EXPECT_EQ(Dlg().m_strStatus[l],
              JoinAfterSentence(GetStrOperationRunning(3, kModel, l), GetStrCannotMakeBackup(l), l));
  }
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  // The bar stays in sight beside the box.
  const QRect bar(Dlg().m_progress->mapToGlobal(QPoint(0, 0)), Dlg().m_progress->size());
  EXPECT_TRUE(Dlg().m_progress->isVisibleTo(&Dlg()));
  EXPECT_FALSE(pBox->frameGeometry().intersects(bar)) << "box " << pBox->frameGeometry().top() << " to "
                                                      << pBox->frameGeometry().bottom() << ", bar at " << bar.top();
  pBox->OnOK();
  EXPECT_EQ(Dlg().m_bWaitingForOk, 0);
  // Past the box the transfer's running text is back, in the normal colour.
  ASSERT_TRUE(Pump([&] { return Page().m_job.m_nStep == FWSTEP_TRANSFERRING || !Page().IsWorkerRunning(); }));
  Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
  EXPECT_EQ(Dlg().m_bStatusOk, 1) << Status();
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
  RecognisedDevice d;
  ASSERT_NO_FATAL_FAILURE(UpdateRecognisedModel(nModel, d));
  RunUntilTheJobEnds();

  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(Dlg().m_strStatus[LANG_GERMAN], "Firmware erfolgreich aktualisiert");
  EXPECT_EQ(Dlg().m_nPage, 3);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 2);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 1);
  if (d.transfer) {
    EXPECT_EQ(d.transfer->Requests(SimTransferStep::kResume), 1);
  } else {
    EXPECT_EQ(d.control->Images().size(), 1u);
  }
  EXPECT_TRUE(m_hid->Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Models, UpdatePageRecognisedModel, ::testing::Values(0x3340, 0x6811),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0x3340 ? std::string("SingleImage") : std::string("ControlReports");
                         });

TEST_F(UpdatePage, ClosingTheWindowStopsARunningUpdate) {
  // The plain HID device, identified; after the finish its worker waits
  // 65 s of real time for the restart: a close that awaited the worker
  // would take that long (the bound is a fail-safe far below that, and far
  // above the milliseconds a close takes).
  ReachUpdatePage();
  RunServerCheck();
  Browse(m_package);
  Page().SetUpdateClock(nullptr);
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return m_transfer->Finishes() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  m_fixture.DestroyDialog();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the worker is stopped, not awaited";
}

TEST(UpdatePageTexts, EveryLanguageHasItsOwnText) {
  using TextFn = std::string (*)(int);
  const TextFn texts[] = {GetStrBrowse,       GetStrDownload,        GetStrFirmwareToUpdate, GetStrLatestVersion,
                          GetStrVoicePromptSteps, GetStrRepairNotice, GetStrCameraReplugSteps, GetStrPowerCycleNotice,
                          GetStrNewFirmware,  GetStrCurrentVersion,  GetStrNewVersion,       GetStrUpdateNotSupported,
                          GetStrUpdateNotSupportedOnSystem, GetStrCheckingServer, GetStrNoFirmwareForModel,
                          GetStrFileFilter};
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
  // The file dialogs read the patterns from the parentheses at the end.
  for (int lang = 0; lang < kUiLanguageCount; ++lang) {
    const std::string filter = GetStrPackageFilter(0x4D15, lang);
    EXPECT_TRUE(filter.ends_with(" (*.img *.dfu)")) << filter;
    EXPECT_EQ(filter.find('('), filter.size() - 13) << filter;
  }
}

}  // namespace
