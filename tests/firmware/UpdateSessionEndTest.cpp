// A session that ends (a logout's SIGTERM, Ctrl+C's SIGINT) while a firmware
// update waits, in the real main window with its signal handler: an update
// whose firmware has not begun to move ends there, nothing of it reaching
// the device, and the program is gone at once; one whose firmware
// moves is waited for, the standard error saying so, and ends as it would
// have before the program goes.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/CloseOnSignals.h"
#include "app/ShellTexts.h"
#include "app/DialogMessageBox.h"
#include "firmware/DfuFileCheck.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/SettingsArchive.h"
#include "firmware/UpdatePageTexts.h"
#include "platform/Platform.h"
#include "support/UpdateWindowTest.h"
#include "support/WindowEnd.h"
#include "support/sim/SimBlueCore.h"
#include "support/sim/SimControlTransfer.h"
#include "support/sim/SimSwitchedHeadset.h"
#include "support/sim/SimTwoChipHeadset.h"
#include "support/StatusLine.h"
#include "text/Language.h"
#include "text/Texts.h"
#include "transport/HidReports.h"
#include "transport/ModelNames.h"
#include "transport/UsbVendor.h"

namespace {

using Clock = std::chrono::steady_clock;
using sim::SimTransferStep;
using testsupport::DfuFileFor;
using testsupport::Pump;

constexpr const char* kWaitingLine = "The Orvalis Device Manager closes once the current operation has ended.\n";

// The archive of nModel cannot be written: a folder stands in its place.
void BlockTheArchiveOf(int nModel) {
  std::filesystem::create_directories(SettingsArchivePath(GetModelName(nModel, 1)));
}

bool ArchiveOfExists(int nModel) {
  return std::filesystem::is_regular_file(SettingsArchivePath(GetModelName(nModel, 1)));
}

int CountCommand(const sim::SimHidDevice& device, uint8_t command) {
  int n = 0;
  for (const auto& request : device.Requests()) n += request.size() > 1 && request[1] == command ? 1 : 0;
  return n;
}

class UpdateSessionEnd : public testsupport::UpdatePageWindowTest {
 public:
  // The cases of the tables below arrange their worlds through these.
  using UpdatePageWindowTest::AddDevice;
  using UpdatePageWindowTest::Browse;
  using UpdatePageWindowTest::Dlg;
  using UpdatePageWindowTest::Page;
  using UpdatePageWindowTest::ReachUpdatePageOf;
  using UpdatePageWindowTest::ReachUpdatePageWith;
  using UpdatePageWindowTest::Status;
  using UpdatePageWindowTest::m_answers;
  using UpdatePageWindowTest::m_bus;
  using UpdatePageWindowTest::m_fixture;
  using UpdatePageWindowTest::m_hid;
  using UpdatePageWindowTest::m_package;
  using UpdatePageWindowTest::m_part1;
  using UpdatePageWindowTest::m_part2;
  using UpdatePageWindowTest::m_transfer;
  using UpdatePageWindowTest::FirmwareRestore;
  using UpdatePageWindowTest::ReachRestorePageThroughTheDevice;
  using UpdatePageWindowTest::RunRestoreLoad;
  using UpdatePageWindowTest::WriteArchive;
  using UpdatePageWindowTest::m_server;

  void SetUp() override {
    PreparePage();
    // Nobody answers a box: the session ends over it.
    m_answers.m_bAnswer = false;
    Dlg().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg()));
    m_closer = std::make_unique<CCloseOnSignals>(Dlg());
  }

  // The monitor's next tick shows the job's pop-up (once the worker waits).
  void ShowTheJobsPopUp() {
    Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
    ASSERT_NE(Page().ActiveJob().GetPopup(), nullptr) << Status();
  }

  // The session ends now: the signal, which the window's handler takes.
  // The language changed just before is written only by the close.
  void EndTheSession(int nSignal = SIGTERM) {
    m_bEnded = true;
    Dlg().m_nLanguage = LANG_FINNISH;
    m_signalAt = Clock::now();
    ASSERT_EQ(::raise(nSignal), 0);
  }

  // The user closes the window with its X while the update runs: taken as
  // the session's end.
  void CloseWithTheX() {
    m_bEnded = true;
    Dlg().m_nLanguage = LANG_FINNISH;
    m_signalAt = Clock::now();
    ASSERT_TRUE(Dlg().m_btnClose->isEnabled());
    QTest::mouseClick(Dlg().m_btnClose, Qt::LeftButton);
  }

  // The session ends in the first wait of the update on the window's
  // thread (the dispatcher's pauses), where the signal is taken at once, as
  // a real wait's loop takes it.
  void EndTheSessionInTheFirstPause() {
    m_clock.m_onTime = [this](long long) {
      if (m_bEnded || QThread::currentThread() != qApp->thread()) return;
      EndTheSession();
      ASSERT_TRUE(Pump([&] { return m_closer->IsPending(); }));
    };
  }

  // UPDATE pressed, the worker's waits in real time (the session's end must
  // cut them short), until the worker waits for its device to show an
  // interface, the job saying so: the device's own, which leaves the bus
  // (away) as the worker closes the window's handles to have it reopen it;
  // or one that does not show up at all. Nothing of the firmware has gone
  // to the device then.
  void UpdateUntilTheWorkerWaitsForItsDevice(const std::shared_ptr<sim::SimHidDevice>& away = nullptr) {
    Page().SetUpdateClock(nullptr);
    Dlg().OnBnClickedAction();
    if (away) {
      ASSERT_TRUE(Pump([&] { return !Dlg().m_hHidDevice; })) << Status();
      away->Unplug();
    }
    const std::string waiting = GetStrWaitingForDevice(LANG_ENGLISH);
    ASSERT_TRUE(Pump([&] { return Page().ActiveJob().GetStatus(LANG_ENGLISH).find(waiting) != std::string::npos; }))
        << Page().ActiveJob().GetStatus(LANG_ENGLISH);
  }

  // A single-image headset (0x3340) whose update waits for it to reopen its
  // interface, which it has not done yet.
  void ReachTheReopenOfASingleImageHeadset() {
    AddDevice(0x3340, {1, 2}, {2, 0});
    m_transfer->SetForm({true, true});
    m_transfer->ExpectParts({{0, m_part1}});
    ReachUpdatePageWith(0x3340, m_package);
    UpdateUntilTheWorkerWaitsForItsDevice(m_hid);
  }

  // The engine's download of m_headset is held at its first block until
  // the test lets it go on (m_bGoOn; at the latest as the test ends, before
  // the window's teardown joins the engine); m_bAtBlock once it is there.
  void HoldTheDownloadAtItsFirstBlock() {
    m_headset->OnDownloadBlock(1, [this] {
      m_bAtBlock = true;
      while (!m_bGoOn) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  }
  void TearDown() override { m_bGoOn = true; }

  bool SettingsWritten() {
    return testsupport::ReadFile(m_fixture.Data().File("OrvalisDeviceManager.ovmgrconf"))
               .find("keyManagerLanguage=Finnish") != std::string::npos;
  }

  std::unique_ptr<CCloseOnSignals> m_closer;
  std::atomic<bool> m_bAtBlock{false}, m_bGoOn{false};
  bool m_bEnded = false;
  Clock::time_point m_signalAt;
  std::shared_ptr<sim::SimBlueCoreDevice> m_headset;
  // The headset's store before the update.
  std::map<uint16_t, std::vector<uint16_t>> m_storeBefore;
  std::unique_ptr<sim::SimSwitchedHeadset> m_switched;
  std::shared_ptr<sim::SimControlTransfer> m_control;
  std::unique_ptr<sim::SimTwoChipHeadset> m_twoChip;
  std::unique_ptr<platform::ScopedLayers> m_loaderLayers;
};

// --- waits before anything of the firmware moves -----------------------------

struct BeforeTheDevice {
  const char* name;
  // Reaches the wait and ends the session there.
  void (*arrange)(UpdateSessionEnd& t);
  // Nothing of the update reached the device beyond what came before the
  // wait.
  void (*expectUntouched)(UpdateSessionEnd& t);
};

void PrintTo(const BeforeTheDevice& c, std::ostream* os) { *os << c.name; }

// A headset of the hold group whose update waits for its button before
// anything is sent, the job's instruction pop-up up.
void ShowTheHoldGroupHeadsetsPopUp(UpdateSessionEnd& t) {
  t.AddDevice(0x4D06, {1, 2}, {2, 0});
  t.m_transfer->SetForm({true, true});
  t.m_transfer->TakeCommand(0x13);
  t.m_transfer->SetNotReadyAnswers(1 << 30);
  t.ReachUpdatePageWith(0x4D06, t.m_package);
  t.Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return t.m_transfer->Requests(SimTransferStep::kReady) > 0; }));
  t.ShowTheJobsPopUp();
}

class UpdateSessionEndBeforeTheDevice : public UpdateSessionEnd,
                                        public ::testing::WithParamInterface<BeforeTheDevice> {};

TEST_P(UpdateSessionEndBeforeTheDevice, EndsTheUpdateThereAndTheProgramAtOnce) {
  const BeforeTheDevice& c = GetParam();
  testing::internal::CaptureStderr();
  c.arrange(*this);
  ASSERT_TRUE(m_bEnded) << "the session did not end";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Dlg().isVisible(); }, 5000)) << "still open: " << Status();
  // Far above the milliseconds the end takes, below the shortest wait the
  // session's end cuts short in real time (the worker's pause of 5 s after
  // a failed archive); a wait that ran out instead would have sent the
  // firmware (expectUntouched).
  EXPECT_LT(Clock::now() - m_signalAt, std::chrono::seconds(3));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing to wait for";

  // Not updated, and not said to be.
  const CFirmwareJob& job = Page().ActiveJob();
  EXPECT_EQ(job.m_bSucceeded, 0);
  EXPECT_NE(job.m_nError, 0);
  EXPECT_EQ(Dlg().m_bStatusOk, 0) << Status();
  EXPECT_NE(Dlg().m_nProgress, 100);
  // Nothing left running or waiting.
  EXPECT_EQ(Dlg().m_bBusy, 0);
  EXPECT_FALSE(Page().IsWorkerRunning());
  EXPECT_EQ(Page().m_dfu.m_nActiveEngine, 0);
  EXPECT_EQ(job.GetPopup(), nullptr);
  EXPECT_EQ(Dlg().m_bWaitingForOk, 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(SettingsWritten()) << "the settings written as at a normal close";
  c.expectUntouched(*this);
}

const BeforeTheDevice kBeforeTheDevice[] = {
    // The worker pauses after the failed archive, in real time: the
    // session's end wakes it.
    {"TheBackupFailedBoxOfAHidWorker",
     [](UpdateSessionEnd& t) {
       t.AddDevice(0x6010, {1, 2}, {2, 0});
       t.ReachUpdatePageWith(0x6010, t.m_package);
       BlockTheArchiveOf(0x6010);
       t.Page().SetUpdateClock(nullptr);
       t.Dlg().OnBnClickedAction();
       ASSERT_TRUE(Pump([&] { return t.Dlg().m_bWaitingForOk == 1; }));
       t.ShowTheJobsPopUp();
       t.EndTheSession();
     },
     [](UpdateSessionEnd& t) {
       EXPECT_EQ(t.m_transfer->Requests(SimTransferStep::kBegin), 0);
       EXPECT_EQ(t.m_transfer->Finishes(), 0);
     }},
    {"TheButtonOfAHoldGroupHeadsetBeforeAnythingIsSent",
     [](UpdateSessionEnd& t) {
       ShowTheHoldGroupHeadsetsPopUp(t);
       if (::testing::Test::HasFatalFailure()) return;
       t.EndTheSession(SIGINT);
     },
     [](UpdateSessionEnd& t) {
       EXPECT_EQ(t.m_transfer->Requests(SimTransferStep::kBegin), 0);
       EXPECT_EQ(CountCommand(*t.m_hid, 0x13), 0) << "the device was not told that its button was held";
     }},
    // The same closed with the window's X: the device's instruction
    // pop-up is no box for the user to answer first, and the update gives
    // up at once without a word.
    {"TheButtonOfAHoldGroupHeadsetClosedWithTheX",
     [](UpdateSessionEnd& t) {
       ShowTheHoldGroupHeadsetsPopUp(t);
       if (::testing::Test::HasFatalFailure()) return;
       t.CloseWithTheX();
     },
     [](UpdateSessionEnd& t) {
       EXPECT_EQ(t.m_transfer->Requests(SimTransferStep::kBegin), 0);
       EXPECT_EQ(CountCommand(*t.m_hid, 0x13), 0) << "the device was not told that its button was held";
     }},
    {"TheBackupFailedBoxOfTheTwoChipUpdater",
     [](UpdateSessionEnd& t) {
       constexpr int kModel = 0x5345;
       t.m_twoChip = std::make_unique<sim::SimTwoChipHeadset>(t.m_bus, t.m_fixture.Data().Path() / "sysfs");
       t.m_twoChip->ExpectBluetooth(0x21, testsupport::PatternBytes(3000, 2), {2, 1, 0, 0});
       t.m_twoChip->AddOwnConverter();
       t.m_loaderLayers = std::make_unique<platform::ScopedLayers>(t.m_twoChip->WithLoader(platform::Current()));
       t.Page().SetFlashLoaderSettings({"stm32flash", 115200, "8n1"});
       t.ReachUpdatePageOf(t.m_twoChip->first, kModel);
       testsupport::PackageBuilder b;
       b.Model(kModel)
           .AddPart(0, 0x21, testsupport::PatternBytes(3000, 2))
           .AddPart(1, 0x31, testsupport::IntelHexFile(testsupport::PatternBytes(1500, 3), 0x08000000));
       t.Browse(b.Build().bytes);
       BlockTheArchiveOf(kModel);
       t.m_twoChip->first->ClearRequests();
       t.m_twoChip->second->ClearRequests();
       t.Page().SetUpdateClock(nullptr);
       t.Dlg().OnBnClickedAction();
       ASSERT_TRUE(Pump([&] { return t.Dlg().m_bWaitingForOk == 1; }));
       t.ShowTheJobsPopUp();
       t.EndTheSession();
     },
     [](UpdateSessionEnd& t) {
       EXPECT_TRUE(t.m_twoChip->first->Requests().empty());
       EXPECT_TRUE(t.m_twoChip->second->Requests().empty());
       EXPECT_TRUE(t.m_twoChip->bootloaderAskedOf.empty());
     }},
    {"TheBackupFailedBoxOfTheEngineRoute",
     [](UpdateSessionEnd& t) {
       t.m_headset = t.m_bus.AddBlueCoreDevice(0x4D10);
       t.ReachUpdatePageWith(0x4D10, DfuFileFor(0x4D10));
       BlockTheArchiveOf(0x4D10);
       t.m_headset->ClearLog();
       t.m_answers.m_onBox = [&t](QWidget*) { t.EndTheSession(); };
       t.Dlg().OnBnClickedAction();
     },
     [](UpdateSessionEnd& t) {
       EXPECT_TRUE(t.m_headset->Writes().empty()) << "no key of the device was reset";
       EXPECT_TRUE(t.m_headset->Activities().empty()) << "the engine was not started";
     }},
    // A 0x5060 of the partner batch sent the partner variant's file: not
    // rewritten into the variant before the box is answered.
    {"TheBackupFailedBoxOfAPartnerUnit",
     [](UpdateSessionEnd& t) {
       t.m_headset = t.m_bus.AddBlueCoreDevice(0x5060);
       t.m_headset->SetAddress({0x33, 0x00, 0xAB, 0x24, 0x02, 0x00, 0x00, 0x5B});  // in the partner batch
       const std::string tag = MakeDfuModelTag(GetModelName(0x5011, 1), 0x5011);
       t.ReachUpdatePageWith(0x5060, sim::WithDfuSuffix(testsupport::MakeDfuFile(tag, 5000, 'x'),
                                                        GetMakerUsbVendorId(), 0xFFFF));
       BlockTheArchiveOf(0x5060);
       t.m_storeBefore = t.m_headset->Keys();
       t.m_headset->ClearLog();
       t.m_answers.m_onBox = [&t](QWidget*) { t.EndTheSession(); };
       t.Dlg().OnBnClickedAction();
     },
     [](UpdateSessionEnd& t) {
       EXPECT_TRUE(t.m_headset->Writes().empty()) << "not rewritten into the variant";
       EXPECT_EQ(t.m_headset->Keys(), t.m_storeBefore);
       EXPECT_TRUE(t.m_headset->Activities().empty()) << "the engine was not started";
     }},
    // The keys reset before the engine starts are put back: the device keeps
    // its store as it was.
    {"TheButtonOfAHeadsetOnTheEngineRoute",
     [](UpdateSessionEnd& t) {
       t.m_headset = t.m_bus.AddBlueCoreDevice(0x4D10);
       t.m_headset->SetButtonWaits(1 << 30);
       t.m_headset->SetVersion(32, 0, 0, 0);
       t.m_headset->SetKey(0x0298, {1});
       t.m_headset->SetKey(0x0299, {1});
       t.ReachUpdatePageWith(0x4D10, DfuFileFor(0x4D10));
       t.m_storeBefore = t.m_headset->Keys();
       t.Dlg().OnBnClickedAction();
       ASSERT_TRUE(Pump([&] { return t.Page().m_job.GetPopup() != nullptr; })) << t.Status();
       ASSERT_EQ(t.m_headset->Key(0x02A4), (std::vector<uint16_t>{0, 0})) << "the version key cleared";
       t.EndTheSession();
     },
     [](UpdateSessionEnd& t) {
       EXPECT_EQ(t.m_headset->Activities(), std::vector<int>{platform::kDfuActivityReconfigure});
       EXPECT_TRUE(t.m_headset->ReceivedImage().empty());
       EXPECT_EQ(t.m_headset->Manifests(), 0);
       EXPECT_EQ(t.m_headset->Keys(), t.m_storeBefore);
     }},
    {"ASwitchedHeadsetThatHasNotShownUp",
     [](UpdateSessionEnd& t) {
       t.m_switched = std::make_unique<sim::SimSwitchedHeadset>(t.m_bus, uint16_t(0x6022));
       t.m_switched->SetSwitch(sim::SimSwitch::kStaysAway);
       t.Dlg().m_dlgDeviceRecognition.SetBlueCorePath(
           std::make_unique<testsupport::DeviceChipPath>(t.m_switched->hid, 0x6022));
       t.ReachUpdatePageWith(0x6022, DfuFileFor(0x6022));
       t.Dlg().OnBnClickedAction();
       ASSERT_TRUE(t.Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE)) << t.Status();
       ASSERT_TRUE(testsupport::LookForTheDevice(t.Page()));
       t.EndTheSession();
     },
     [](UpdateSessionEnd& t) {
       EXPECT_TRUE(t.m_switched->engine->Activities().empty());
       EXPECT_FALSE(ArchiveOfExists(0x6022));
     }},
    // The dispatcher's own pauses, on the window's thread: they end at once,
    // and it gives up where it would go on.
    {"TheIdentityCheckOfAHidHeadset",
     [](UpdateSessionEnd& t) {
       t.AddDevice(0x6010, {1, 2}, {2, 0});
       t.ReachUpdatePageWith(0x6010, t.m_package);
       t.EndTheSessionInTheFirstPause();
       t.Dlg().OnBnClickedAction();
     },
     [](UpdateSessionEnd& t) {
       EXPECT_EQ(t.m_transfer->Requests(SimTransferStep::kBegin), 0);
       EXPECT_FALSE(ArchiveOfExists(0x6010));
     }},
    // The same pause as it runs in real time (3 s), the window's loop
    // running in it: the signal, sent at the first turn of that loop once
    // the switch has gone to the headset (off the window's thread, the loop
    // turning meanwhile) and the window has let its interface go, ends it
    // at once.
    {"TheIdentityPauseOfAHidHeadsetInRealTime",
     [](UpdateSessionEnd& t) {
       t.AddDevice(0x6010, {1, 2}, {2, 0});
       t.ReachUpdatePageWith(0x6010, t.m_package);
       t.Page().SetUpdateClock(nullptr);
       auto* pInThePause = new QTimer(&t.Dlg());
       pInThePause->setInterval(0);
       QObject::connect(pInThePause, &QTimer::timeout, &t.Dlg(), [&t, pInThePause] {
         if (t.Dlg().IsDeviceExchangeRunning() || t.Dlg().m_hHidDevice) return;
         pInThePause->deleteLater();
         pInThePause->stop();
         t.EndTheSession();
       });
       pInThePause->start();
       t.Dlg().OnBnClickedAction();
     },
     [](UpdateSessionEnd& t) {
       EXPECT_EQ(t.m_transfer->Requests(SimTransferStep::kBegin), 0);
       EXPECT_FALSE(ArchiveOfExists(0x6010));
     }},
    {"TheSwitchOfAHeadsetToFirmwareManagementMode",
     [](UpdateSessionEnd& t) {
       t.m_switched = std::make_unique<sim::SimSwitchedHeadset>(t.m_bus, uint16_t(0x6020));
       t.Dlg().m_dlgDeviceRecognition.SetBlueCorePath(
           std::make_unique<testsupport::DeviceChipPath>(t.m_switched->hid, 0x6020));
       t.ReachUpdatePageWith(0x6020, DfuFileFor(0x6020));
       t.EndTheSessionInTheFirstPause();
       t.Dlg().OnBnClickedAction();
     },
     [](UpdateSessionEnd& t) {
       EXPECT_TRUE(t.m_switched->engine->Activities().empty());
       EXPECT_FALSE(ArchiveOfExists(0x6020)) << "no archive for an update that does not go on";
     }},
    {"TheStartOfTheEngine",
     [](UpdateSessionEnd& t) {
       t.m_headset = t.m_bus.AddBlueCoreDevice(0x4D10);
       t.m_headset->SetKey(0x0298, {1});
       t.m_headset->SetKey(0x0299, {1});
       t.ReachUpdatePageWith(0x4D10, DfuFileFor(0x4D10));
       t.m_storeBefore = t.m_headset->Keys();
       t.EndTheSessionInTheFirstPause();
       t.Dlg().OnBnClickedAction();
     },
     [](UpdateSessionEnd& t) {
       EXPECT_TRUE(t.m_headset->Activities().empty()) << "the engine was not started";
       EXPECT_EQ(t.m_headset->Keys(), t.m_storeBefore) << "the VOX keys put back";
     }},
};

// The workers' waits for their device before the first byte of firmware:
// the device reopening its interface in its update mode, an auxiliary
// interface that is to show up. Each lasts up to a hundred seconds.
const BeforeTheDevice kBeforeTheFirmware[] = {
    {"TheReopenOfASingleImageHeadset",
     [](UpdateSessionEnd& t) {
       t.ReachTheReopenOfASingleImageHeadset();
       t.EndTheSession();
     },
     [](UpdateSessionEnd& t) { EXPECT_EQ(t.m_transfer->Requests(SimTransferStep::kBegin), 0); }},
    {"TheReopenOfASingleImageHeadsetClosedWithTheX",
     [](UpdateSessionEnd& t) {
       t.ReachTheReopenOfASingleImageHeadset();
       t.CloseWithTheX();
     },
     [](UpdateSessionEnd& t) { EXPECT_EQ(t.m_transfer->Requests(SimTransferStep::kBegin), 0); }},
    {"TheReopenOfAControlReportHeadset",
     [](UpdateSessionEnd& t) {
       t.m_hid = t.m_bus.AddHidDevice(0x6811);
       t.m_hid->State().version = {1, 2, 0, 0, 0, 0, 0, 0};
       t.m_control = sim::SimControlTransfer::Attach(t.m_hid);
       const std::string image = testsupport::PatternBytes(2100, 4);
       t.m_control->ExpectImages({image});
       testsupport::PackageBuilder b;
       b.Model(0x6811).AddPart(1, 1, image);
       t.ReachUpdatePageWith(0x6811, b.Build().bytes);
       t.UpdateUntilTheWorkerWaitsForItsDevice(t.m_hid);
       t.EndTheSession();
     },
     [](UpdateSessionEnd& t) {
       EXPECT_EQ(t.m_control->Requests(sim::SimControlStep::kBegin), 0);
       EXPECT_EQ(t.m_control->Requests(sim::SimControlStep::kChunk), 0);
     }},
    {"TheAuxiliaryInterfaceOfATwoStageHeadset",
     [](UpdateSessionEnd& t) {
       constexpr int kModel = 0x6510;
       t.AddDevice(kModel, {1, 2}, {2, 0});
       t.m_transfer->SetForm({true, true});
       t.m_transfer->ExpectParts({{0, t.m_part1}});
       t.m_transfer->TakeCommand(0x0F);  // asked to open its auxiliary interface, which does not show up
       testsupport::PackageBuilder b;
       b.Model(kModel).AddPart(5, 9, t.m_part1).AddPart(5, 9, testsupport::PatternBytes(130, 2));
       t.ReachUpdatePageWith(kModel, b.Build().bytes);
       t.UpdateUntilTheWorkerWaitsForItsDevice();
       t.EndTheSession();
     },
     [](UpdateSessionEnd& t) { EXPECT_EQ(t.m_transfer->Requests(SimTransferStep::kBegin), 0); }},
    {"TheAuxiliaryInterfaceOfAHeadsetWithAnAuxiliaryImage",
     [](UpdateSessionEnd& t) {
       constexpr int kModel = 0x3210;
       t.AddDevice(kModel, {1, 2}, {2, 0});
       testsupport::PackageBuilder b;
       b.Model(kModel).AddPart(0, 1, t.m_part1).AddPart(0, 2, t.m_part2).AddPart(6, 3, testsupport::PatternBytes(100, 3));
       t.ReachUpdatePageWith(kModel, b.Build().bytes);
       t.UpdateUntilTheWorkerWaitsForItsDevice();
       t.EndTheSession();
     },
     [](UpdateSessionEnd& t) { EXPECT_EQ(t.m_transfer->Requests(SimTransferStep::kBegin), 0); }},
};

INSTANTIATE_TEST_SUITE_P(WorkerWaits, UpdateSessionEndBeforeTheDevice, ::testing::ValuesIn(kBeforeTheFirmware),
                         [](const ::testing::TestParamInfo<BeforeTheDevice>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Waits, UpdateSessionEndBeforeTheDevice, ::testing::ValuesIn(kBeforeTheDevice),
                         [](const ::testing::TestParamInfo<BeforeTheDevice>& info) { return info.param.name; });

// --- waits while the firmware moves ------------------------------------------

// A restore whose device waits for its button once it has the parts: the
// window stays, saying why, until the device has it and is back; the
// archived settings are then handed back to it as ever, and the program
// goes.
TEST_F(UpdateSessionEnd, ARestoreWhoseDeviceWaitsForItsButtonIsWaitedForAndEndsAsItWould) {
  constexpr int kModel = 0x6010;
  AddDevice(kModel, {2, 0}, {1, 2});
  WriteArchive(testsupport::ArchivedSettings(kModel, 1, 2));
  m_server.SetBody("Revisions", "Quessa:v1.2:q12.img\n");
  m_server.SetBody("q12.img", m_package);
  FirmwareRestore().SetManualTimers(true);
  ReachRestorePageThroughTheDevice(kModel);
  RunRestoreLoad();
  m_transfer->SetNotReadyAnswers(1 << 30);
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return m_transfer->Requests(SimTransferStep::kReady) > 0; })) << Status();

  testing::internal::CaptureStderr();
  EndTheSession(SIGINT);
  ASSERT_TRUE(Pump([&] { return m_closer->IsPending(); }));
  EXPECT_TRUE(Dlg().isVisible());
  EXPECT_EQ(m_transfer->Finishes(), 0) << "the device still waits for its button";

  m_transfer->SetNotReadyAnswers(0);
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Dlg().isVisible(); }, 3000)) << Status();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kWaitingLine);

  EXPECT_EQ(m_transfer->Finishes(), 1);
  EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH], "Firmware restored successfully");
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 1);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 2);
  ASSERT_EQ(m_pChip->m_nCalls, 2);
  ASSERT_NE(m_pChip->m_saved.back(), nullptr) << "the archived settings handed back";
  EXPECT_EQ(m_pChip->m_saved.back()->m_strSpeedDial, testsupport::ArchivedSettings(kModel, 1, 2).m_strSpeedDial);
  EXPECT_TRUE(SettingsWritten());
}

// The status line says, in the user's language and under whatever the job
// shows, that the window closes once the operation has ended.
void ExpectTheStatusLineSaysTheCloseWaits(CUpdaterDlg& dlg) {
  const std::string shown = testsupport::ShownStatus(dlg);
  const std::string notice = "\n" + GetStrClosesAfterOperation(dlg.m_nLanguage);
  EXPECT_EQ(dlg.m_nLanguage, LANG_FINNISH);
  EXPECT_TRUE(shown.size() > notice.size() && shown.compare(shown.size() - notice.size(), notice.size(), notice) == 0)
      << shown;
}

// A logout while the device of an update waits for its buttons, once it
// has the parts, the job's instruction pop-up up: the window says on its
// status line why it stays, also as the job's texts change; the pop-up
// stays, as the device needs what it asks for, and goes with its job; then
// the program goes.
TEST_F(UpdateSessionEnd, ALogoutDuringATransferSaysWhyTheWindowStaysAndLeavesTheJobsPopUp) {
  constexpr int kModel = 0x5610;  // its worker asks for the buttons as the device finishes
  AddDevice(kModel, {1, 2}, {2, 0});
  ReachUpdatePageWith(kModel, m_package);
  m_transfer->SetNotReadyAnswers(1 << 30);
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return m_transfer->Requests(SimTransferStep::kReady) > 0; })) << Status();
  ShowTheJobsPopUp();
  QPointer<QWidget> popup;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<CDialogMessageBox*>(w) != nullptr && w->isVisible()) popup = w;
  }
  ASSERT_NE(popup, nullptr);

  testing::internal::CaptureStderr();
  EndTheSession();
  ASSERT_TRUE(Pump([&] { return m_closer->IsPending() && Dlg().IsCloseWaiting(); }));
  EXPECT_TRUE(Dlg().isVisible());
  ExpectTheStatusLineSaysTheCloseWaits(Dlg());
  EXPECT_TRUE(popup != nullptr && popup->isVisible()) << "the job's pop-up was closed";
  // The job's next texts keep the line under them.
  Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR);
  ExpectTheStatusLineSaysTheCloseWaits(Dlg());

  m_transfer->SetNotReadyAnswers(0);
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Dlg().isVisible(); }, 3000)) << Status();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kWaitingLine);
  EXPECT_TRUE(popup == nullptr || !popup->isVisible()) << "the pop-up outlived its job";
  EXPECT_EQ(Page().ActiveJob().GetPopup(), nullptr);
  EXPECT_EQ(m_transfer->Finishes(), 1);
  EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH], "Firmware updated successfully");
}

// The engine's download under way when the session ends: it goes on, the
// window waiting (saying so), until the headset is back with its new
// firmware.
TEST_F(UpdateSessionEnd, AnEngineDownloadUnderWayIsWaitedFor) {
  m_headset = m_bus.AddBlueCoreDevice(0x4D10);
  m_headset->SetNewVersion(43, 0, 0, 0);
  const std::string file = DfuFileFor(0x4D10);
  ReachUpdatePageWith(0x4D10, file);
  m_answers.m_bAnswer = true;  // the final box, answered once the update is done
  HoldTheDownloadAtItsFirstBlock();
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return m_bAtBlock.load(); })) << Status();

  testing::internal::CaptureStderr();
  EndTheSession();
  ASSERT_TRUE(Pump([&] { return m_closer->IsPending() && Dlg().IsCloseWaiting(); }));
  EXPECT_TRUE(Dlg().isVisible());
  ExpectTheStatusLineSaysTheCloseWaits(Dlg());
  EXPECT_NE(Page().m_dfu.m_nActiveEngine, 0) << "the engine runs on";
  m_bGoOn = true;
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Dlg().isVisible(); }, 3000)) << Status();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kWaitingLine);
  EXPECT_EQ(m_headset->ReceivedImage(), file);
  EXPECT_EQ(m_headset->Manifests(), 1);
  EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH], "Firmware updated successfully");
  EXPECT_TRUE(SettingsWritten());
}

// The engine's download ends badly after a close came while it ran (it
// fails; or the device that comes back once it has its firmware in place is
// another one, which a box says): the close waited for it, and hides
// nothing. The user's close (the window's X) is dropped, the window showing
// the failure, and its box, as without the close; the session's end closes
// the window, the standard error saying what failed.
struct DownloadEnd {
  const char* name;
  void (*arrange)(sim::SimBlueCoreDevice& headset);
  const char* failure;
  bool bBox;  // a box says it
};

const DownloadEnd kDownloadEnds[] = {
    {"Fails",
     [](sim::SimBlueCoreDevice& headset) {
       headset.SetNewVersion(43, 0, 0, 0);
       headset.FailActivity(platform::kDfuActivityDownload, 8, 2);
     },
     "Failed to update firmware[8][5]", false},
    {"AnotherDeviceComesBack",
     [](sim::SimBlueCoreDevice& headset) {
       headset.OnReturn([](sim::SimBlueCoreDevice& d) {
         d.SetProductId(0x5010);
         d.SetModel(0x5010);
       });
     },
     "Failed to update firmware. Not the recognized device[9][12]", true},
};

void PrintTo(const DownloadEnd& e, std::ostream* os) { *os << e.name; }

class UpdateSessionEndFailing : public UpdateSessionEnd,
                                public ::testing::WithParamInterface<std::tuple<DownloadEnd, bool>> {};

TEST_P(UpdateSessionEndFailing, TheFailureOfTheDownloadWaitedForIsNeverHidden) {
  const auto& [end, bSessionEnds] = GetParam();
  m_headset = m_bus.AddBlueCoreDevice(0x4D10);
  end.arrange(*m_headset);
  ReachUpdatePageWith(0x4D10, DfuFileFor(0x4D10));
  HoldTheDownloadAtItsFirstBlock();
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return m_bAtBlock.load(); })) << Status();

  testing::internal::CaptureStderr();
  if (bSessionEnds) {
    EndTheSession();
  } else {
    CloseWithTheX();
    m_answers.m_bAnswer = true;  // the user is there to answer a box
  }
  ASSERT_TRUE(Pump([&] { return m_closer->IsPending() && Dlg().IsCloseWaiting(); }));
  EXPECT_TRUE(Dlg().isVisible());
  m_bGoOn = true;
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu()));
  const std::string failure = end.failure;
  if (bSessionEnds) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Dlg().isVisible(); }, 3000)) << Status();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(kWaitingLine) +
                  "The Orvalis Device Manager closed at the session's end; the operation it waited for failed: " +
                  failure + "\n");
  } else {
    ASSERT_TRUE(Pump([&] { return !m_closer->IsPending(); })) << Status();
    EXPECT_TRUE(Dlg().isVisible()) << "the close hid the failure";
    EXPECT_FALSE(Dlg().IsCloseWaiting());
    EXPECT_EQ(testsupport::ShownStatus(Dlg()), Dlg().GetStatusText()) << "nothing said of a close";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kWaitingLine);
    EXPECT_EQ(m_answers.m_boxes,
              end.bBox ? std::vector<std::string>{GetStrDeviceNotSame(LANG_FINNISH)} : std::vector<std::string>{});
  }
  EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH], failure);
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  if (!end.bBox) {
    EXPECT_EQ(m_headset->Manifests(), 0) << "the failed download was applied";
  }
}

INSTANTIATE_TEST_SUITE_P(Closes, UpdateSessionEndFailing,
                         ::testing::Combine(::testing::ValuesIn(kDownloadEnds), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<DownloadEnd, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "TheSessionsEnd" : "TheWindowsX");
                         });

// A close that waited for an update whose firmware moved, dropped as the
// update failed, leaves nothing of itself behind: the next UPDATE runs its
// worker as ever, nothing given up.
TEST_F(UpdateSessionEnd, AfterADroppedCloseTheNextUpdateRunsAsEver) {
  constexpr int kModel = 0x5610;
  AddDevice(kModel, {1, 2}, {2, 0});
  ReachUpdatePageWith(kModel, m_package);
  m_transfer->SetNotReadyAnswers(1 << 30);
  m_transfer->FailAt(SimTransferStep::kFinish, 0, sim::SimTransferFault::kWrongAck);
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return m_transfer->Requests(SimTransferStep::kReady) > 0; })) << Status();
  CloseWithTheX();
  ASSERT_TRUE(Pump([&] { return m_closer->IsPending() && Dlg().IsCloseWaiting(); }));
  m_transfer->SetNotReadyAnswers(0);
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg()));
  ASSERT_TRUE(Pump([&] { return !m_closer->IsPending(); })) << Status();
  ASSERT_TRUE(Dlg().isVisible()) << "the close hid the failure: " << Dlg().m_strStatus[LANG_ENGLISH];
  ASSERT_EQ(Dlg().m_bStatusOk, 0) << Status();
  const int nBegins = m_transfer->Requests(SimTransferStep::kBegin);
  // Whatever the device, its transfer cut short, makes of the new one: it
  // is sent; and a close during it is a new close, said and waited for as
  // the first was, which then ends as the update does.
  m_hid->SetRefusalsExpected(true);
  testing::internal::CaptureStderr();
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return m_transfer->Requests(SimTransferStep::kBegin) > nBegins; })) << Status();
  CloseWithTheX();
  EXPECT_TRUE(m_closer->IsPending() && Dlg().IsCloseWaiting()) << "the new close was not taken: " << Status();
  ExpectTheStatusLineSaysTheCloseWaits(Dlg());
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg()));
  ASSERT_TRUE(Pump([&] { return !m_closer->IsPending(); })) << Status();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kWaitingLine);
  EXPECT_EQ(Dlg().isVisible(), Dlg().m_bStatusOk == 0) << Status();
}

// An update on the engine route that gives up for a close while the
// headset waits for its button, after the keys reset before the engine
// starts were written, and whose headset then answers nothing: the keys
// cannot go back. The update gave up, but it changed the device: it has
// failed, and the status line says that those settings stay until the
// device is next recognised. The user's close is dropped, the window
// showing it; the session's end names it on the standard error.
class UpdateGivenUpWithKeysLeft : public UpdateSessionEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(UpdateGivenUpWithKeysLeft, IsAFailureTheCloseDoesNotHide) {
  const bool bSessionEnds = GetParam();
  m_headset = m_bus.AddBlueCoreDevice(0x4D10);
  m_headset->SetButtonWaits(1 << 30);
  m_headset->SetVersion(32, 0, 0, 0);
  m_headset->SetKey(0x0298, {1});
  m_headset->SetKey(0x0299, {1});
  ReachUpdatePageWith(0x4D10, DfuFileFor(0x4D10));
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return Page().m_job.GetPopup() != nullptr; })) << Status();
  ASSERT_EQ(m_headset->Key(0x02A4), (std::vector<uint16_t>{0, 0})) << "the version key cleared";
  m_headset->FallSilentAfter(0);
  testing::internal::CaptureStderr();
  if (bSessionEnds) {
    EndTheSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dlg().isVisible(); }, 5000)) << "still open: " << Status();
  } else {
    m_answers.m_bAnswer = true;
    CloseWithTheX();
    ASSERT_TRUE(Pump([&] { return !m_closer->IsPending() && Dlg().m_bBusy == 0; })) << Status();
    EXPECT_TRUE(Dlg().isVisible()) << "the close hid the failure";
  }
  const std::string stderrSaid = testing::internal::GetCapturedStderr();
  m_headset->FailRequestsAfter(-1, sim::SimPsFault::kSilent);
  EXPECT_EQ(m_headset->Key(0x02A4), (std::vector<uint16_t>{0, 0})) << "put back after all";
  const std::string line = Dlg().m_strStatus[LANG_ENGLISH];
  const std::string note = "\n" + GetStrKeysNotPutBack(LANG_ENGLISH);
  ASSERT_GT(line.size(), note.size());
  EXPECT_EQ(line.substr(line.size() - note.size()), note) << line;
  EXPECT_EQ(Dlg().m_bStatusOk, 0);
  EXPECT_EQ(m_headset->Activities(), std::vector<int>{platform::kDfuActivityReconfigure}) << "the firmware moved";
  if (bSessionEnds) {
    std::string oneLine = line;
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    EXPECT_EQ(stderrSaid, testsupport::SessionEndFailedLine(oneLine));
  } else {
    EXPECT_EQ(stderrSaid, "") << "the update gave up at once: nothing waited for";
    EXPECT_FALSE(Dlg().IsClosing()) << "the next operation would give up";
  }
}

INSTANTIATE_TEST_SUITE_P(Closes, UpdateGivenUpWithKeysLeft, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "TheSessionsEnd" : "TheWindowsX";
                         });

// The camera's final box, its OK pressed: OK is held while the camera
// finishes its update, and the window waits for it as for an operation
// (saying so); then the camera is identified again and the program goes.
TEST_F(UpdateSessionEnd, TheCamerasOkHeldWhileItFinishesIsWaitedFor) {
  constexpr int kCamera = 0x3020;
  const std::filesystem::path card = m_fixture.Data().File("card");
  std::filesystem::create_directories(card);
  testsupport::WriteFile(card / "qeltra.bin", "marker");
  m_bus.Drives().Add(card);
  m_headset = m_bus.AddBlueCoreDevice(kCamera);
  m_headset->SetVersion(0, 0, 2, 1);
  m_headset->SetNewVersion(0, 0, 2, 1);
  testsupport::PackageBuilder b;
  b.Model(kCamera).AddPart(0, 1, DfuFileFor(kCamera)).AddPart(0, 2, testsupport::PatternBytes(3000, 5));
  ReachUpdatePageWith(kCamera, b.Build().bytes);

  QPointer<CDialogMessageBox> box;
  m_answers.m_onBox = [&](QWidget* w) {
    box = qobject_cast<CDialogMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->m_strText, GetStrCameraReplugSteps(0));
    box->OnOK();
    ASSERT_TRUE(box->OkDelayTimer()->isActive()) << "OK held";
    testing::internal::CaptureStderr();
    EndTheSession();
  };
  // Once the signal is taken, the box is still there holding its OK, and so
  // is the window; then the camera is done.
  QTimer done;
  bool bHeldAtSignal = false;
  QObject::connect(&done, &QTimer::timeout, [&] {
    if (box == nullptr || !m_closer->IsPending()) return;
    bHeldAtSignal = box->isVisible() && Dlg().isVisible() && Dlg().m_bBusy == 1;
    done.stop();
    box->OnOkDelayElapsed();
  });
  done.start(5);
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu()));
  ASSERT_TRUE(m_bEnded) << "no final box: " << Status();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Dlg().isVisible(); }, 3000)) << Status();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kWaitingLine);
  EXPECT_TRUE(bHeldAtSignal);
  EXPECT_EQ(Dlg().m_strStatus[LANG_ENGLISH], "Firmware updated successfully");
  EXPECT_EQ(m_headset->Manifests(), 1);
  EXPECT_TRUE(SettingsWritten());
}

// --- an idle window after an update or a restore -------------------------

// One operation run to its end.
struct Operation {
  const char* name;
  void (*run)(UpdateSessionEnd& t);
  const char* status;  // what the status line begins with then
};

void PrintTo(const Operation& o, std::ostream* os) { *os << o.name; }

class SigtermAfterAnOperation : public UpdateSessionEnd, public ::testing::WithParamInterface<Operation> {};

// SIGTERM once an update or a restore has ended, the device identified
// again and the window idle: no worker, engine or wait of the operation is
// left for the teardown to join, and the window goes before the settings
// file is written.
TEST_P(SigtermAfterAnOperation, EndsTheIdleWindowAtOnce) {
  m_answers.m_bAnswer = true;  // the final box
  GetParam().run(*this);
  if (HasFatalFailure()) return;
  ASSERT_EQ(Dlg().m_strStatus[LANG_ENGLISH].rfind(GetParam().status, 0), 0u) << Status();
  // The page shown after the identification reads its list; then nothing
  // runs.
  ASSERT_TRUE(testsupport::RunPageLoads(Dlg()));
  QCoreApplication::processEvents();
  ASSERT_EQ(Dlg().m_bBusy, 0);
  EXPECT_FALSE(Page().IsWorkerRunning());
  EXPECT_EQ(Page().m_dfu.m_nActiveEngine, 0);
  EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_WAITDEVICE));
  EXPECT_FALSE(Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR));
  EXPECT_FALSE(Dlg().IsWaitingForServer());
  testsupport::ExpectSigtermEndsTheWindow(m_fixture);
}

const Operation kOperations[] = {
    {"AnUpdateThroughTheHidInterface",
     [](UpdateSessionEnd& t) {
       t.AddDevice(0x6010, {1, 2}, {2, 0});
       t.ReachUpdatePageWith(0x6010, t.m_package);
       t.Dlg().OnBnClickedAction();
       ASSERT_TRUE(testsupport::RunUntilTheJobEnds(t.Dlg()));
     },
     "Firmware updated successfully"},
    {"AnUpdateThroughTheChipsEngine",
     [](UpdateSessionEnd& t) {
       t.m_headset = t.m_bus.AddBlueCoreDevice(0x4D10);
       t.m_headset->SetNewVersion(43, 0, 0, 0);
       t.ReachUpdatePageWith(0x4D10, DfuFileFor(0x4D10));
       t.Dlg().OnBnClickedAction();
       ASSERT_TRUE(testsupport::RunUntilTheJobEnds(t.Dlg(), &t.m_bus.Dfu()));
     },
     "Firmware updated successfully"},
    {"ARestore",
     [](UpdateSessionEnd& t) {
       t.AddDevice(0x6010, {2, 0}, {1, 2});
       t.WriteArchive(testsupport::ArchivedSettings(0x6010, 1, 2));
       t.m_server.SetBody("Revisions", "Quessa:v1.2:q12.img\n");
       t.m_server.SetBody("q12.img", t.m_package);
       t.FirmwareRestore().SetManualTimers(true);
       t.ReachRestorePageThroughTheDevice(0x6010);
       t.RunRestoreLoad();
       t.Dlg().OnBnClickedAction();
       ASSERT_TRUE(Pump([&] { return !t.FirmwareRestore().IsDownloading(); }));
       ASSERT_TRUE(testsupport::RunUntilTheJobEnds(t.Dlg()));
     },
     "Firmware restored successfully"},
};

INSTANTIATE_TEST_SUITE_P(Operations, SigtermAfterAnOperation, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& info) { return info.param.name; });

}  // namespace
