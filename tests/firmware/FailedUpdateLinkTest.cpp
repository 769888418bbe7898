// An update that fails with the unit still there and recognised - back with
// the firmware it ran, or another than the one sent, or a transfer that
// stopped before or after the unit's restart - leaves the update page ready
// for another try, and the window linked to the unit as it runs now. A
// settings write, an FM-preset write, the speed dial and another update
// each reach the unit, on every HID route and on the engine route of a
// headset switched over HID; the version the unit reports now is the one
// it is identified by.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/SubPages.h"
#include "firmware/FirmwareTexts.h"
#include "firmware/UpdateDevice.h"
#include "settings/ui/DialogDeviceSetting.h"
#include "settings/ui/SettingsPages.h"
#include "support/HeldAnswer.h"
#include "support/UnitsOnTheBus.h"
#include "support/UpdateWindowTest.h"
#include "support/sim/SimBlueCore.h"
#include "support/sim/SimCallWatch.h"
#include "support/sim/SimModelParams.h"
#include "support/sim/SimControlTransfer.h"
#include "support/sim/SimFirmware.h"
#include "support/sim/SimSwitchedHeadset.h"
#include "text/Language.h"
#include "text/Texts.h"
#include "transport/HidChannel.h"
#include "transport/HidReports.h"
#include "transport/ModelNames.h"

namespace {

using testsupport::DfuFileFor;

// How the update ends, with the unit there.
enum class Ending {
  kSameFirmware,         // back with the firmware it ran, the server's having been sent: [9][13]
  kOtherFirmware,        // back with a third one: [9][9]
  kRefusedInTransfer,    // a chunk refused: it runs the firmware it ran
  kRefusedAfterRestart,  // the request after its restart refused: it runs the firmware sent
};

// The major number of the firmware the unit runs after the ending (it ran
// 1.2 and was sent 2.0).
int MajorAfter(Ending ending) {
  switch (ending) {
    case Ending::kOtherFirmware: return 3;
    case Ending::kRefusedAfterRestart: return 2;
    default: return 1;
  }
}

// The route of the update, by the simulated unit that takes it.
enum class Unit {
  kHidParts,   // plain HID parts (identity check first, or not)
  kHidImage,   // a single image with restart
  kControl,    // the control reports with CRC
  kSwitched,   // switched over HID, then the chip's engine
};

struct LinkCase {
  const char* name;
  int nModel;
  Unit unit;
  Ending ending;
  const char* failure;  // the status line of the failed update
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

// The unit under the test: what it takes, how it comes back, what it was
// sent since a point.
class LinkUnit {
 public:
  virtual ~LinkUnit() = default;
  // The next update ends as ending says; Recover: it takes one as it should
  // (after a transfer broken off, once the user has switched it off and on).
  virtual void FailNext(Ending ending) = 0;
  virtual void Recover() = 0;
  // The settings writes (set requests) it received from now on.
  virtual void StartCounting() = 0;
  virtual int Writes() const = 0;
  // The firmware updates it took in all.
  virtual int Updates() const = 0;
};

// A HID unit: a set request is counted where the family puts the command.
int SetRequests(const sim::SimHidDevice& device, std::size_t nFrom) {
  const std::size_t at = device.Family() == sim::SimFamily::Control ? 2 : 1;
  const std::vector<std::vector<uint8_t>> requests = device.Requests();
  int n = 0;
  for (std::size_t i = nFrom; i < requests.size(); ++i) {
    if (requests[i].size() > at && requests[i][at] == HIDCMD_SET_PARAM) ++n;
  }
  return n;
}

class HidTransferUnit final : public LinkUnit {
 public:
  HidTransferUnit(std::shared_ptr<sim::SimHidDevice> hid, std::shared_ptr<sim::SimFirmwareTransfer> transfer,
                  std::vector<std::shared_ptr<sim::SimHidDevice>> others = {})
      : m_hid(std::move(hid)), m_transfer(std::move(transfer)), m_others(std::move(others)) {}
  void FailNext(Ending ending) override {
    m_ending = ending;
    switch (ending) {
      case Ending::kSameFirmware: m_transfer->SetRestart(sim::SimRestart::kOldVersion); break;
      case Ending::kOtherFirmware: m_transfer->SetNewVersion({3, 0, 0, 0}); break;
      case Ending::kRefusedInTransfer:
        m_transfer->FailAt(sim::SimTransferStep::kData, m_transfer->Requests(sim::SimTransferStep::kData) + 1,
                           sim::SimTransferFault::kWrongAck);
        break;
      case Ending::kRefusedAfterRestart:
        m_transfer->FailAt(sim::SimTransferStep::kResume, m_transfer->Requests(sim::SimTransferStep::kResume),
                           sim::SimTransferFault::kWrongAck);
        break;
    }
  }
  void Recover() override {
    if (m_ending == Ending::kRefusedInTransfer || m_ending == Ending::kRefusedAfterRestart) m_transfer->PowerCycle();
    m_transfer->SetRestart(sim::SimRestart::kNewVersion);
    m_transfer->SetNewVersion({2, 0, 0, 0});
  }
  void StartCounting() override {
    m_nFrom = m_hid->Requests().size();
    m_nOthersFrom.clear();
    for (const auto& other : m_others) m_nOthersFrom.push_back(other->Requests().size());
  }
  int Writes() const override {
    int n = SetRequests(*m_hid, m_nFrom);
    for (std::size_t i = 0; i < m_others.size(); ++i) n += SetRequests(*m_others[i], m_nOthersFrom[i]);
    return n;
  }
  int Updates() const override { return m_transfer->Finishes(); }

 private:
  std::shared_ptr<sim::SimHidDevice> m_hid;
  std::shared_ptr<sim::SimFirmwareTransfer> m_transfer;
  // The unit's other interface, which takes settings only.
  std::vector<std::shared_ptr<sim::SimHidDevice>> m_others;
  Ending m_ending = Ending::kSameFirmware;
  std::size_t m_nFrom = 0;
  std::vector<std::size_t> m_nOthersFrom;
};

class ControlUnit final : public LinkUnit {
 public:
  ControlUnit(std::shared_ptr<sim::SimHidDevice> hid, std::shared_ptr<sim::SimControlTransfer> control,
              std::string image)
      : m_hid(std::move(hid)), m_control(std::move(control)), m_image(std::move(image)) {}
  void FailNext(Ending ending) override {
    m_ending = ending;
    switch (ending) {
      case Ending::kSameFirmware: m_control->SetRestart(sim::SimRestart::kOldVersion); break;
      case Ending::kOtherFirmware: m_control->SetNewVersion({3, 0, 0, 0}); break;
      case Ending::kRefusedInTransfer:
        m_control->FailAt(sim::SimControlStep::kChunk, m_control->Requests(sim::SimControlStep::kChunk) + 1,
                          sim::SimControlFault::kRefused);
        break;
      case Ending::kRefusedAfterRestart:
        m_control->FailAt(sim::SimControlStep::kResume, m_control->Requests(sim::SimControlStep::kResume),
                          sim::SimControlFault::kRefused);
        break;
    }
  }
  void Recover() override {
    if (m_ending == Ending::kRefusedInTransfer || m_ending == Ending::kRefusedAfterRestart) m_control->PowerCycle();
    m_control->SetRestart(sim::SimRestart::kNewVersion);
    m_control->SetNewVersion({2, 0, 0, 0});
    m_control->ExpectImages({m_image});
  }
  void StartCounting() override { m_nFrom = m_hid->Requests().size(); }
  int Writes() const override { return SetRequests(*m_hid, m_nFrom); }
  int Updates() const override { return m_control->Restarts(); }

 private:
  std::shared_ptr<sim::SimHidDevice> m_hid;
  std::shared_ptr<sim::SimControlTransfer> m_control;
  std::string m_image;
  Ending m_ending = Ending::kSameFirmware;
  std::size_t m_nFrom = 0;
};

class SwitchedUnit final : public LinkUnit {
 public:
  explicit SwitchedUnit(std::unique_ptr<sim::SimSwitchedHeadset> headset) : m_headset(std::move(headset)) {}
  void FailNext(Ending ending) override {
    ASSERT_TRUE(ending == Ending::kSameFirmware || ending == Ending::kOtherFirmware);
    if (ending == Ending::kSameFirmware) {
      m_headset->engine->SetReturn(sim::SimDfuReturn::kOldVersion);
    } else {
      m_headset->SetNewVersion(3, 0);
    }
  }
  void Recover() override {
    m_headset->engine->SetReturn(sim::SimDfuReturn::kNewVersion);
    m_headset->SetNewVersion(2, 0);
  }
  void StartCounting() override { m_nFrom = m_headset->hid->Requests().size(); }
  int Writes() const override { return SetRequests(*m_headset->hid, m_nFrom); }
  int Updates() const override { return m_headset->engine->Manifests(); }

 private:
  std::unique_ptr<sim::SimSwitchedHeadset> m_headset;
  std::size_t m_nFrom = 0;
};

// The window, a unit of one route on the bus, and the update page ready.
class UnitLinkTest : public testsupport::UpdatePageWindowTest {
 protected:
  void SetUp() override { PreparePage(); }

  // The unit of the case on the bus, running 1.2, and the server offering
  // 2.0 in a package for it; identified, the package downloaded.
  void Plug(const LinkCase& c) { Plug(c.nModel, c.unit); }
  void Plug(int nModel, Unit unit) {
    const std::string name = GetModelName(nModel, 1);
    switch (unit) {
      case Unit::kHidParts:
      case Unit::kHidImage: {
        AddDevice(nModel, {1, 2}, {2, 0});
        m_hid->State().hardwareRevision = m_nRevision;
        if (unit == Unit::kHidImage) {
          m_transfer->SetForm({true, true});
          m_transfer->ExpectParts({{0, m_part1}});
        }
        // A model of two interfaces keeps its settings on the second one,
        // in the same USB device as the first.
        std::vector<std::shared_ptr<sim::SimHidDevice>> others;
        if (auto second = sim::ModelParameters(uint16_t(nModel), 2); !second.empty()) {
          others.push_back(m_bus.AddHidDevice(uint16_t(nModel)));
          others.back()->SetPlace(m_hid->Place());
          others.back()->State().version = m_hid->State().version;
          others.back()->State().params = std::move(second);
        }
        m_interfaces = others;
        m_interfaces.insert(m_interfaces.begin(), m_hid);
        m_unit = std::make_unique<HidTransferUnit>(m_hid, m_transfer, std::move(others));
        break;
      }
      case Unit::kControl: {
        m_hid = m_bus.AddHidDevice(uint16_t(nModel));
        m_hid->State().version = {1, 2, 0, 0, 0, 0, 0, 0};
        auto control = sim::SimControlTransfer::Attach(m_hid);
        control->SetNewVersion({2, 0, 0, 0});
        const std::string image = testsupport::PatternBytes(2100, 4);
        control->ExpectImages({image});
        control->SetPartVersion(1, {1, 2, 0, 0, 0});
        testsupport::PackageBuilder b;
        b.Model(std::uint32_t(nModel)).AddPart(1, 1, image);
        m_package = b.Build().bytes;
        m_unit = std::make_unique<ControlUnit>(m_hid, std::move(control), image);
        break;
      }
      case Unit::kSwitched: {
        auto headset = std::make_unique<sim::SimSwitchedHeadset>(m_bus, uint16_t(nModel));
        headset->SetNewVersion(2, 0);
        Dlg().m_dlgDeviceRecognition.SetBlueCorePath(
            std::make_unique<testsupport::DeviceChipPath>(headset->hid, nModel));
        m_package = DfuFileFor(nModel);
        m_unit = std::make_unique<SwitchedUnit>(std::move(headset));
        break;
      }
    }
    m_server.SetBody("Firmware", name + ":v2.0:offered.img\n");
    m_server.SetBody("offered.img", m_package);
    Dlg().m_nDeviceTarget = nModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    // The settings pages of a model the test's chip path identifies, as the
    // program's own identification gives them.
    if (Dlg().m_nSubPageCount == 0) {
      const CDeviceProfile& p = Dlg().m_deviceProfile;
      GetSubPages(nModel, p.m_nVersionMajor, p.m_nVersionMinor, &Dlg().m_nSubPageCount, Dlg().m_nSubPageKind,
                  &Dlg().m_nSubPage, Dlg().m_nHidVariant1);
    }
    RunServerCheck();
    Download(m_fixture.Data().File("saved.img"));
  }

  // UPDATE with the server's package; the job runs to its end.
  void Update() {
    Dlg().OnBnClickedAction();
    ASSERT_NO_FATAL_FAILURE(RunUntilTheJobEnds());
    if (Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_SERVERCHECK)) RunServerCheck();
  }

  // Settings page nPage (5 device settings, 6 FM radio, 7 speed dial)
  // writes an edit, as ACTION and the save question have it written (the
  // identification that follows a write is theirs); false when the model
  // has no such page.
  bool WritePage(int nPage) {
    if (Dlg().FindSubPageIndex(nPage) < 0) return false;
    Dlg().GoToPage(nPage);
    EXPECT_EQ(Dlg().m_nPage, nPage);
    CSettingsPageBase* page = nPage == 5   ? static_cast<CSettingsPageBase*>(&Dlg().m_dlgDeviceSetting)
                              : nPage == 6 ? static_cast<CSettingsPageBase*>(&Dlg().m_dlgDeviceSettingSecond)
                                           : static_cast<CSettingsPageBase*>(&Dlg().m_dlgDeviceSettingSpeedDial);
    if (nPage == 6) page->m_profileEdited.m_nFmPreset[0] = 9120;
    if (nPage == 7) page->m_profileEdited.m_strSpeedDial[0] = "+4312345";
    m_unit->StartCounting();
    page->WritePageToDevice();
    return true;
  }

  // What a write leaves: it reached the unit, and the window still has it
  // (its own refusal would be shown on the page, not another device).
  void ExpectWritten(int nPage) {
    EXPECT_GT(m_unit->Writes(), 0) << "nothing reached the unit: " << Status();
    EXPECT_EQ(Dlg().m_nPage, nPage) << Status();
    EXPECT_EQ(Dlg().m_bRecognized, 1);
    EXPECT_EQ(Status().find(GetStrNotRecognizedDevice(LANG_ENGLISH)), std::string::npos) << Status();
  }

  // The test itself asks the unit its version through the interface the
  // window holds (on the test's own thread: no route of the window).
  std::optional<FirmwareVersion> AskThroughTheWindowsInterface(int nModel) {
    const sim::ScopedOwnQuestions own;
    return QueryHidFirmwareVersion(Dlg().m_hHidDevice, nModel);
  }

  std::unique_ptr<LinkUnit> m_unit;
  // The hardware revision the unit's first interface tells (HID routes).
  uint8_t m_nRevision = 0;
  // The unit's HID interfaces (a unit of two: both), on the HID routes.
  std::vector<std::shared_ptr<sim::SimHidDevice>> m_interfaces;
};

class FailedUpdateLink : public UnitLinkTest, public ::testing::WithParamInterface<LinkCase> {
 protected:
  // The update of the case fails with the unit there; the page is ready for
  // another try.
  void FailTheUpdate(const LinkCase& c) {
    ASSERT_NO_FATAL_FAILURE(m_unit->FailNext(c.ending));
    ASSERT_NO_FATAL_FAILURE(Update());
    ASSERT_EQ(Status(), c.failure);
    ASSERT_EQ(Dlg().m_nPage, 3);
    ASSERT_EQ(Dlg().m_bRecognized, 1);
    ASSERT_EQ(m_unit->Updates(), c.ending == Ending::kRefusedInTransfer ? 0 : 1);
  }
};

class FailedUpdateLinkHeld : public UnitLinkTest {
 protected:
  void TearDown() override { m_hold.Release(); }
  testsupport::HoldingLinkClock m_hold;
};

// The window's interfaces are the unit's as it runs now: its version
// question is answered through them, and that version is the one the
// window identifies the unit by.
TEST_P(FailedUpdateLink, TheWindowsInterfaceAnswersAsTheUnit) {
  const LinkCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Plug(c));
  ASSERT_NO_FATAL_FAILURE(FailTheUpdate(c));
  const std::optional<FirmwareVersion> version = AskThroughTheWindowsInterface(c.nModel);
  ASSERT_TRUE(version.has_value()) << "the window's interface does not reach the unit";
  EXPECT_EQ((*version)[0], MajorAfter(c.ending));
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, MajorAfter(c.ending));
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, (*version)[1]);
}

// The next update reaches the unit, whatever it runs now, and is taken.
TEST_P(FailedUpdateLink, AnotherUpdateReachesTheUnit) {
  const LinkCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Plug(c));
  ASSERT_NO_FATAL_FAILURE(FailTheUpdate(c));
  const int nBefore = m_unit->Updates();
  m_unit->Recover();
  ASSERT_NO_FATAL_FAILURE(Update());
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(m_unit->Updates(), nBefore + 1);
}

// Each of the unit's settings pages writes it.
TEST_P(FailedUpdateLink, EverySettingsPageWritesTheUnit) {
  const LinkCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Plug(c));
  ASSERT_NO_FATAL_FAILURE(FailTheUpdate(c));
  int nPages = 0;
  for (int nPage : {5, 6, 7}) {
    SCOPED_TRACE("page " + std::to_string(nPage));
    if (!WritePage(nPage)) continue;
    ++nPages;
    ExpectWritten(nPage);
  }
  EXPECT_GE(nPages, 2) << "the settings page and another";
}

// The window's new link to the unit is opened and asked off its thread:
// while the unit holds its answer the window's loop goes on, the failure is
// said, and the window is busy until the link is made.
TEST_F(FailedUpdateLinkHeld, TheLinkIsMadeOffTheWindowsThread) {
  const LinkCase c = {"SingleImageRefusedInTransfer", 0x3340, Unit::kHidImage, Ending::kRefusedInTransfer,
                      "Failed to update firmware. Cannot get status[2][qb]"};
  ASSERT_NO_FATAL_FAILURE(Plug(c));
  ASSERT_NO_FATAL_FAILURE(m_unit->FailNext(c.ending));
  Dlg().OnBnClickedAction();
  // The transfer has failed; the job ends at the monitor's next tick.
  ASSERT_TRUE(testsupport::Pump([&] { return !Page().IsWorkerRunning() && Page().m_job.m_bFinished != 0; }));
  ASSERT_FALSE(Dlg().m_hHidDevice) << "the transfer closed the window's interfaces";
  m_hid->SetFaultPlan([this](int, const std::vector<uint8_t>&) -> std::optional<sim::SimFault> {
    m_hold.Pass(0);
    return std::nullopt;
  });
  bool bBusyWhileHeld = false;
  std::string shownWhileHeld;
  const testsupport::HeldRun run = testsupport::RunWhileHeld(
      m_hold, [&] { Page().OnTimer(CDialogFirmwareUpdate::IDT_FW_MONITOR); }, 5, [&] {
        bBusyWhileHeld = Dlg().m_bBusy != 0;
        shownWhileHeld = Status();
      });
  m_hid->SetFaultPlan(nullptr);
  EXPECT_FALSE(run.bFailSafe) << "the window's thread waited on the unit";
  EXPECT_EQ(run.nTicksWhileHeld, 5);
  EXPECT_NE(m_hold.HeldOn(), std::this_thread::get_id());
  EXPECT_TRUE(bBusyWhileHeld);
  EXPECT_EQ(shownWhileHeld, c.failure);
  EXPECT_EQ(Status(), c.failure);
  EXPECT_EQ(Dlg().m_bBusy, 0);
  EXPECT_TRUE(AskThroughTheWindowsInterface(c.nModel).has_value());
}

// A device that answers with another firmware than the one identified,
// before the job's firmware has moved, is not shown to be the unit: its
// version does not become the unit's, also after an earlier update whose
// firmware moved, and the next update is refused as well.
TEST_F(UnitLinkTest, AnotherFirmwareBeforeAnyMovedIsNotTakenAsTheUnits) {
  ASSERT_NO_FATAL_FAILURE(Plug(0x6010, Unit::kHidParts));
  ASSERT_NO_FATAL_FAILURE(Update());
  ASSERT_EQ(Status(), "Firmware updated successfully");
  ASSERT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 2);
  m_hid->State().version = {2, 1, 0, 0, 0, 0, 0, 0};
  for (int nTry = 0; nTry < 2; ++nTry) {
    SCOPED_TRACE("try " + std::to_string(nTry + 1));
    ASSERT_NO_FATAL_FAILURE(Update());
    EXPECT_EQ(Status(), "Failed to update firmware. Not the recognized device.");
    EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 2);
    EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 0);
  }
  EXPECT_EQ(m_unit->Updates(), 1);
}

// The hardware revision the header shows of a 0x4210 is read with the
// window's new link after a failed update, off the window's thread, and
// kept with it: the header's refresh never asks the unit on the window's
// thread (which a slow unit would hold up).
TEST_F(UnitLinkTest, TheHeaderTakesTheRevisionReadWithTheLink) {
  ASSERT_NO_FATAL_FAILURE(Plug(0x4210, Unit::kHidParts));
  m_hid->State().hardwareRevision = 3;
  const std::thread::id window = std::this_thread::get_id();
  auto asked = std::make_shared<std::atomic<int>>(0);
  auto askedOnWindow = std::make_shared<std::atomic<int>>(0);
  m_hid->SetFaultPlan([=](int, const std::vector<uint8_t>& request) -> std::optional<sim::SimFault> {
    if (request.size() > 2 && request[1] == HIDCMD_GET_PARAM && request[2] == HIDPARAM_HW_REVISION) {
      ++*asked;
      if (std::this_thread::get_id() == window) ++*askedOnWindow;
    }
    return std::nullopt;
  });
  ASSERT_NO_FATAL_FAILURE(m_unit->FailNext(Ending::kRefusedInTransfer));
  ASSERT_NO_FATAL_FAILURE(Update());
  ASSERT_EQ(Status().rfind("Failed to update firmware", 0), 0u) << Status();
  Dlg().UpdateUI();
  m_hid->SetFaultPlan(nullptr);
  EXPECT_GT(asked->load(), 0) << "the link read it";
  EXPECT_EQ(askedOnWindow->load(), 0) << "the header asked the unit on the window's thread";
  EXPECT_EQ(Dlg().GetHardwareRevision(), 3);
}

constexpr const char* kSameFirmware = "Failed to update firmware. The device still runs the same firmware as before[9][13]";
constexpr const char* kOtherFirmware = "Failed to update firmware[9][9]";

const LinkCase kCases[] = {
    {"SingleImageSameFirmware", 0x3340, Unit::kHidImage, Ending::kSameFirmware, kSameFirmware},
    {"SingleImageOtherFirmware", 0x3340, Unit::kHidImage, Ending::kOtherFirmware, kOtherFirmware},
    {"SingleImageRefusedInTransfer", 0x3340, Unit::kHidImage, Ending::kRefusedInTransfer,
     "Failed to update firmware. Cannot get status[2][qb]"},
    {"SingleImageRefusedAfterRestart", 0x3340, Unit::kHidImage, Ending::kRefusedAfterRestart,
     "Failed to update firmware. Cannot get status[6][qb]"},
    {"ControlReportsSameFirmware", 0x6811, Unit::kControl, Ending::kSameFirmware, kSameFirmware},
    {"ControlReportsOtherFirmware", 0x6811, Unit::kControl, Ending::kOtherFirmware, kOtherFirmware},
    {"ControlReportsRefusedInTransfer", 0x6811, Unit::kControl, Ending::kRefusedInTransfer,
     "Failed to update firmware. Cannot get status[1][ai][1]"},
    {"ControlReportsRefusedAfterRestart", 0x6811, Unit::kControl, Ending::kRefusedAfterRestart,
     "Failed to update firmware. Cannot get status[6][ai][1]"},
    {"HidCheckedSameFirmware", 0x6010, Unit::kHidParts, Ending::kSameFirmware, kSameFirmware},
    {"HidCheckedOtherFirmware", 0x6010, Unit::kHidParts, Ending::kOtherFirmware, kOtherFirmware},
    {"HidCheckedRefusedInTransfer", 0x6010, Unit::kHidParts, Ending::kRefusedInTransfer,
     "Failed to update firmware. Cannot get status[9][1]"},
    {"DualHidSameFirmware", 0x4310, Unit::kHidParts, Ending::kSameFirmware, kSameFirmware},
    {"DualHidOtherFirmware", 0x4310, Unit::kHidParts, Ending::kOtherFirmware, kOtherFirmware},
    {"DualHidRefusedInTransfer", 0x4310, Unit::kHidParts, Ending::kRefusedInTransfer,
     "Failed to update firmware. Cannot get status."},
    // A switched headset back with a third firmware is back (its
    // identification shows what it runs): no [9][9] on this route.
    {"HidSwitchSameFirmware", 0x6020, Unit::kSwitched, Ending::kSameFirmware, kSameFirmware},
};

const auto kName = [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Routes, FailedUpdateLink, ::testing::ValuesIn(kCases), kName);

// An update of a unit of two interfaces that stops answering as its
// firmware moves fails at that first unanswered question, and the link made
// after it asks the unit nothing more - not its second interface's version,
// not its hardware revision; one that stops answering once the update has
// failed with the unit answering leaves the link's own question to its
// first unanswered, and is asked nothing more. Either way the job is over
// within one reply time-out of that question, and the status line keeps
// the failure the job told. (Beside another unit of its model: the moments'
// tests.)
class SilentUnitLink : public UnitLinkTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    UnitLinkTest::SetUp();
    m_nRevision = 5;
    ASSERT_NO_FATAL_FAILURE(Plug(GetParam(), Unit::kHidParts));
    ASSERT_EQ(m_interfaces.size(), 2u);
  }

  // The questions the unit left unanswered, on each of its interfaces.
  int Unanswered() const {
    int n = 0;
    for (const auto& device : m_interfaces) {
      for (const sim::SimExchange& e : device->Exchanges()) n += e.taken && !e.answered ? 1 : 0;
    }
    return n;
  }
  // The time its interfaces waited, in all.
  long long Waited() const {
    long long n = 0;
    for (const auto& device : m_interfaces) n += device->ElapsedMs();
    return n;
  }

  // The unit as a recognition of its own interfaces finds it.
  testsupport::BusUnit m_busUnit;

  void ExpectOneUnansweredQuestion(long long nSilentFrom) {
    ASSERT_GE(nSilentFrom, 0) << "the firmware never moved: " << Status();
    EXPECT_EQ(Unanswered(), 1) << Status();
    EXPECT_LE(Waited() - nSilentFrom, kHidReplyTimeoutMs * 13 / 10) << Status();
    EXPECT_EQ(Status(), "Failed to update firmware. " + GetStrCannotGetStatus(LANG_ENGLISH) + ".");
    EXPECT_EQ(Dlg().m_nPage, 3);
    EXPECT_EQ(Dlg().m_bRecognized, 1);
  }
};

TEST_P(SilentUnitLink, TheLinkAfterTheFailedJobAsksNothingMore) {
  // Silent, both its chips, from the first part's first data on.
  long long nSilentFrom = -1;
  const std::size_t at = m_hid->Rules().CommandAt();
  m_hid->SetFaultPlan([&, at](int, const std::vector<uint8_t>& request) -> std::optional<sim::SimFault> {
    if (nSilentFrom < 0 && request.size() > at && request[at] == HIDCMD_PART_DATA) {
      nSilentFrom = Waited();
      for (const auto& device : m_interfaces) device->FallSilentAfter(0);
    }
    return std::nullopt;
  });
  ASSERT_NO_FATAL_FAILURE(Update());
  m_hid->SetFaultPlan(nullptr);
  ExpectOneUnansweredQuestion(nSilentFrom);
}

TEST_P(SilentUnitLink, TheLinksOwnUnansweredQuestionIsItsLast) {
  // The first part's first data refused; silent, both its chips, from the
  // next question on.
  long long nSilentFrom = -1;
  ASSERT_NO_FATAL_FAILURE(m_unit->FailNext(Ending::kRefusedInTransfer));
  const std::size_t at = m_hid->Rules().CommandAt();
  m_hid->SetFaultPlan([&, at](int, const std::vector<uint8_t>& request) -> std::optional<sim::SimFault> {
    if (nSilentFrom < 0 && request.size() > at && request[at] == HIDCMD_PART_DATA) {
      nSilentFrom = Waited();
      m_hid->FallSilentAfter(1);
      m_interfaces.back()->FallSilentAfter(0);
    }
    return std::nullopt;
  });
  ASSERT_NO_FATAL_FAILURE(Update());
  m_hid->SetFaultPlan(nullptr);
  ExpectOneUnansweredQuestion(nSilentFrom);
}

// A unit that stops answering the moment the update links to it leaves
// that link's question unanswered and is asked nothing more: not by the
// job, not by the link made after it, and not by the window, whose header
// shows the revision the unit's identification read (the window's fixture
// fails the test where the window's thread asks the unit anything).
TEST_P(SilentUnitLink, ThatFallsSilentAsTheUpdateLinksToItIsAskedNothingMore) {
  // Recognised with its interfaces open and its address told.
  m_busUnit.interfaces = m_interfaces;
  auto path = std::make_unique<testsupport::UnitsChipPath>(GetParam(),
                                                           std::vector<const testsupport::BusUnit*>{&m_busUnit});
  path->m_bOpensInterfaces = true;
  Dlg().m_dlgDeviceRecognition.SetBlueCorePath(std::move(path));
  Dlg().GoToRecognitionPage(true, nullptr, 0);
  Dlg().OnBnClickedNext();
  ASSERT_EQ(Dlg().m_nPage, 3) << Status();
  RunServerCheck();
  Download(m_fixture.Data().File("saved.img"));
  const bool bRevision = GetParam() == 0x4210;
  EXPECT_EQ(Dlg().GetHardwareRevision(), bRevision ? 5 : 0) << "read with its identification";

  for (const auto& device : m_interfaces) device->FallSilentAfter(0);
  ASSERT_NO_FATAL_FAILURE(Update());
  for (int i = 0; i < 3; ++i) Dlg().UpdateUI();
  EXPECT_EQ(Unanswered(), 1) << Status();
  EXPECT_EQ(Status(), "Failed to update firmware. " + GetStrDeviceNotAnswering(LANG_ENGLISH) + ".");
  EXPECT_EQ(Dlg().m_bRecognized, 1);
  EXPECT_EQ(Dlg().GetHardwareRevision(), bRevision ? 5 : 0) << "the revision kept of the unit";
}

INSTANTIATE_TEST_SUITE_P(Models, SilentUnitLink, ::testing::Values(0x4210, 0x4310),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0x4210 ? std::string("HardwareRevision") : std::string("TwoInterfaces");
                         });

// --- a unit that stops answering partway ---

// How the unit's link breaks from a step of the transfer on.
enum class Break {
  kSilent,     // it takes every request and answers none, as a unit whose firmware has stopped
  kLinkError,  // no request gets through any more, the unit still plugged in
};

struct BreakCase {
  const char* route;
  int nModel;
  Unit unit;
  const char* step;
  uint8_t command;  // the request the step begins with
  Break how;
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.route << " " << c.step; }

// An update that fails because the unit falls silent, or its link fails,
// at a step of the transfer (also after its restart) leaves the window
// linked to the unit: the settings page and the speed dial reach it, and
// the window says what the unit did - it did not answer - with the edits
// kept and the device still recognised, never that another device is
// there. Another update reaches it as well.
class BrokenUnitLink : public UnitLinkTest, public ::testing::WithParamInterface<BreakCase> {
 protected:
  // From the first request of the step's command on, the unit's link is
  // broken as the case says.
  void BreakFromTheStep(const BreakCase& c) {
    const std::size_t at = m_hid->Rules().CommandAt();
    auto broken = std::make_shared<bool>(false);
    m_hid->SetFaultPlan([broken, at, c, unit = std::weak_ptr<sim::SimHidDevice>(m_hid)](
                            int, const std::vector<uint8_t>& request) -> std::optional<sim::SimFault> {
      if (!*broken && request.size() > at && request[at] == c.command) *broken = true;
      if (!*broken) return std::nullopt;
      if (c.how == Break::kLinkError) return sim::SimFault{sim::SimFaultKind::LinkError};
      if (auto u = unit.lock()) u->FallSilentAfter(0);
      return std::nullopt;
    });
  }

  // What the unit has received so far, on each of its interfaces.
  std::size_t Received() const { return m_hid->Requests().size(); }
};

TEST_P(BrokenUnitLink, SettingsSpeedDialAndUpdateReachTheUnit) {
  const BreakCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Plug(c.nModel, c.unit));
  m_hid->SetRefusalsExpected(true);
  BreakFromTheStep(c);
  ASSERT_NO_FATAL_FAILURE(Update());
  ASSERT_EQ(Status().rfind("Failed to update firmware", 0), 0u) << Status();
  ASSERT_EQ(Dlg().m_nPage, 3);
  ASSERT_EQ(Dlg().m_bRecognized, 1);

  for (int nPage : {5, 7}) {
    SCOPED_TRACE("page " + std::to_string(nPage));
    const std::size_t nBefore = Received();
    ASSERT_TRUE(WritePage(nPage)) << "the model has no such page";
    EXPECT_EQ(Status(), "Failed to save device setting. The device did not answer.");
    EXPECT_EQ(Dlg().m_nPage, nPage);
    EXPECT_EQ(Dlg().m_bRecognized, 1);
    if (c.how == Break::kSilent) {
      EXPECT_GT(Received(), nBefore) << "nothing reached the unit";
    }
  }
  // The edits are kept to be written again; the user drops them.
  EXPECT_EQ(Dlg().m_dlgDeviceSettingSpeedDial.m_profileEdited.m_strSpeedDial[0], "+4312345");
  Dlg().m_dlgDeviceSettingSpeedDial.m_btnCancelChanges->click();

  Dlg().GoToPage(3);
  ASSERT_EQ(Dlg().m_nPage, 3);
  if (Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_SERVERCHECK)) RunServerCheck();
  const std::size_t nBefore = Received();
  ASSERT_NO_FATAL_FAILURE(Update());
  EXPECT_EQ(Status().rfind("Failed to update firmware", 0), 0u) << Status();
  EXPECT_EQ(Dlg().m_nPage, 3);
  EXPECT_EQ(Dlg().m_bRecognized, 1);
  if (c.how == Break::kSilent) {
    EXPECT_GT(Received(), nBefore) << "nothing reached the unit";
  }
}

// Each step of each HID transfer family, and the request after the unit's
// restart where the transfer sends one.
std::vector<BreakCase> BreakCases() {
  struct Route {
    const char* name;
    int nModel;
    Unit unit;
    std::vector<std::pair<const char*, uint8_t>> steps;
  };
  const Route routes[] = {
      {"SingleImage",
       0x3340,
       Unit::kHidImage,
       {{"Begin", HIDCMD_PART_BEGIN},
        {"Data", HIDCMD_PART_DATA},
        {"End", HIDCMD_PART_END},
        {"Finish", HIDCMD_FINISH},
        {"Resume", sim::kSimResumeCommand}}},
      {"ControlReports",
       0x6811,
       Unit::kControl,
       {{"Version", HIDCMD_GET_VERSION},
        {"Begin", HIDCMD_PART_BEGIN},
        {"Chunk", HIDCMD_PART_DATA},
        {"ImageCrc", HIDCMD_AUX_PART_CRC},
        {"Finish", HIDCMD_FINISH},
        {"Resume", sim::kSimResumeCommand}}},
      {"HidChecked",
       0x6010,
       Unit::kHidParts,
       {{"Begin", HIDCMD_PART_BEGIN},
        {"Data", HIDCMD_PART_DATA},
        {"End", HIDCMD_PART_END},
        {"Ready", HIDCMD_QUERY_READY},
        {"Finish", HIDCMD_FINISH}}},
      {"DualHid",
       0x4310,
       Unit::kHidParts,
       {{"Begin", HIDCMD_PART_BEGIN}, {"Data", HIDCMD_PART_DATA}, {"End", HIDCMD_PART_END}, {"Finish", HIDCMD_FINISH}}},
  };
  std::vector<BreakCase> cases;
  for (const Route& route : routes) {
    for (const auto& [step, command] : route.steps) {
      for (Break how : {Break::kSilent, Break::kLinkError}) {
        cases.push_back({route.name, route.nModel, route.unit, step, command, how});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Steps, BrokenUnitLink, ::testing::ValuesIn(BreakCases()),
                         [](const ::testing::TestParamInfo<BreakCase>& info) {
                           const BreakCase& c = info.param;
                           return std::string(c.route) + "_" + c.step +
                                  (c.how == Break::kSilent ? "_Silent" : "_LinkError");
                         });

}  // namespace
