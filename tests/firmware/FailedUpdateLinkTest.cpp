// An update that fails with the unit back (it still runs the firmware it
// ran, or another than the one sent) leaves the device recognised and the
// update page ready for another try: the window's link to the unit is then
// a working one. A settings write, an FM-preset write and another update
// each reach the unit, on every HID route and on the engine route of a
// headset switched over HID.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "firmware/UpdateDevice.h"
#include "settings/ui/DialogDeviceSetting.h"
#include "settings/ui/SettingsPages.h"
#include "support/UpdateWindowTest.h"
#include "support/sim/SimBlueCore.h"
#include "support/sim/SimControlTransfer.h"
#include "support/sim/SimSwitchedHeadset.h"
#include "text/Texts.h"
#include "transport/HidReports.h"
#include "transport/ModelNames.h"

namespace {

using testsupport::DfuFileFor;

// How the unit comes back from the failed update.
enum class Ending {
  kSameFirmware,   // the firmware it ran, the server's having been sent: [9][13]
  kOtherFirmware,  // a third one: [9][9]
};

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
  // The next update ends as ending says; Recover: it takes one as it should.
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
  HidTransferUnit(std::shared_ptr<sim::SimHidDevice> hid, std::shared_ptr<sim::SimFirmwareTransfer> transfer)
      : m_hid(std::move(hid)), m_transfer(std::move(transfer)) {}
  void FailNext(Ending ending) override {
    if (ending == Ending::kSameFirmware) {
      m_transfer->SetRestart(sim::SimRestart::kOldVersion);
    } else {
      m_transfer->SetNewVersion({3, 0, 0, 0});
    }
  }
  void Recover() override {
    m_transfer->SetRestart(sim::SimRestart::kNewVersion);
    m_transfer->SetNewVersion({2, 0, 0, 0});
  }
  void StartCounting() override { m_nFrom = m_hid->Requests().size(); }
  int Writes() const override { return SetRequests(*m_hid, m_nFrom); }
  int Updates() const override { return m_transfer->Finishes(); }

 private:
  std::shared_ptr<sim::SimHidDevice> m_hid;
  std::shared_ptr<sim::SimFirmwareTransfer> m_transfer;
  std::size_t m_nFrom = 0;
};

class ControlUnit final : public LinkUnit {
 public:
  ControlUnit(std::shared_ptr<sim::SimHidDevice> hid, std::shared_ptr<sim::SimControlTransfer> control,
              std::string image)
      : m_hid(std::move(hid)), m_control(std::move(control)), m_image(std::move(image)) {}
  void FailNext(Ending ending) override {
    if (ending == Ending::kSameFirmware) {
      m_control->SetRestart(sim::SimRestart::kOldVersion);
    } else {
      m_control->SetNewVersion({3, 0, 0, 0});
    }
  }
  void Recover() override {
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
  std::size_t m_nFrom = 0;
};

class SwitchedUnit final : public LinkUnit {
 public:
  explicit SwitchedUnit(std::unique_ptr<sim::SimSwitchedHeadset> headset) : m_headset(std::move(headset)) {}
  void FailNext(Ending ending) override {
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

class FailedUpdateLink : public testsupport::UpdatePageWindowTest, public ::testing::WithParamInterface<LinkCase> {
 protected:
  void SetUp() override { PreparePage(); }

  // The unit of the case on the bus, running 1.2, and the server offering
  // 2.0 in a package for it; identified, the package downloaded.
  void Plug(const LinkCase& c) {
    const std::string name = GetModelName(c.nModel, 1);
    switch (c.unit) {
      case Unit::kHidParts:
      case Unit::kHidImage: {
        AddDevice(c.nModel, {1, 2}, {2, 0});
        if (c.unit == Unit::kHidImage) {
          m_transfer->SetForm({true, true});
          m_transfer->ExpectParts({{0, m_part1}});
        }
        m_unit = std::make_unique<HidTransferUnit>(m_hid, m_transfer);
        break;
      }
      case Unit::kControl: {
        m_hid = m_bus.AddHidDevice(uint16_t(c.nModel));
        m_hid->State().version = {1, 2, 0, 0, 0, 0, 0, 0};
        auto control = sim::SimControlTransfer::Attach(m_hid);
        control->SetNewVersion({2, 0, 0, 0});
        const std::string image = testsupport::PatternBytes(2100, 4);
        control->ExpectImages({image});
        control->SetPartVersion(1, {1, 2, 0, 0, 0});
        testsupport::PackageBuilder b;
        b.Model(std::uint32_t(c.nModel)).AddPart(1, 1, image);
        m_package = b.Build().bytes;
        m_unit = std::make_unique<ControlUnit>(m_hid, std::move(control), image);
        break;
      }
      case Unit::kSwitched: {
        auto headset = std::make_unique<sim::SimSwitchedHeadset>(m_bus, uint16_t(c.nModel));
        headset->SetNewVersion(2, 0);
        Dlg().m_dlgDeviceRecognition.SetBlueCorePath(
            std::make_unique<testsupport::DeviceChipPath>(headset->hid, c.nModel));
        m_package = DfuFileFor(c.nModel);
        m_unit = std::make_unique<SwitchedUnit>(std::move(headset));
        break;
      }
    }
    m_server.SetBody("Firmware", name + ":v2.0:offered.img\n");
    m_server.SetBody("offered.img", m_package);
    Dlg().m_nDeviceTarget = c.nModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    RunServerCheck();
    Download(m_fixture.Data().File("saved.img"));
  }

  // UPDATE with the server's package; the job runs to its end.
  void Update() {
    Dlg().OnBnClickedAction();
    ASSERT_NO_FATAL_FAILURE(RunUntilTheJobEnds());
    if (Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_SERVERCHECK)) RunServerCheck();
  }

  // The update of the case fails with the unit back; the page is ready for
  // another try.
  void FailTheUpdate(const LinkCase& c) {
    m_unit->FailNext(c.ending);
    ASSERT_NO_FATAL_FAILURE(Update());
    ASSERT_EQ(Status(), c.failure);
    ASSERT_EQ(Dlg().m_nPage, 3);
    ASSERT_EQ(Dlg().m_bRecognized, 1);
    ASSERT_EQ(m_unit->Updates(), 1);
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

  std::unique_ptr<LinkUnit> m_unit;
};

// The window's interfaces are the unit's as it runs now: its version
// question is answered through them.
TEST_P(FailedUpdateLink, TheWindowsInterfaceAnswersAsTheUnit) {
  const LinkCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Plug(c));
  ASSERT_NO_FATAL_FAILURE(FailTheUpdate(c));
  const std::optional<FirmwareVersion> version = QueryHidFirmwareVersion(Dlg().m_hHidDevice, c.nModel);
  ASSERT_TRUE(version.has_value()) << "the window's interface does not reach the unit";
  EXPECT_EQ((*version)[0], c.ending == Ending::kSameFirmware ? 1 : 3);
}

TEST_P(FailedUpdateLink, AnotherUpdateReachesTheUnit) {
  const LinkCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Plug(c));
  ASSERT_NO_FATAL_FAILURE(FailTheUpdate(c));
  m_unit->Recover();
  ASSERT_NO_FATAL_FAILURE(Update());
  EXPECT_EQ(Status(), "Firmware updated successfully");
  EXPECT_EQ(m_unit->Updates(), 2);
}

// The units the simulators identify as the window does, through their
// interfaces: each of their settings pages writes them.
class FailedUpdateWrites : public FailedUpdateLink {};

TEST_P(FailedUpdateWrites, EverySettingsPageWritesTheUnit) {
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

constexpr const char* kSameFirmware = "Failed to update firmware. The device still runs the same firmware as before[9][13]";
constexpr const char* kOtherFirmware = "Failed to update firmware[9][9]";

const LinkCase kWriteCases[] = {
    {"SingleImageSameFirmware", 0x3340, Unit::kHidImage, Ending::kSameFirmware, kSameFirmware},
    {"SingleImageOtherFirmware", 0x3340, Unit::kHidImage, Ending::kOtherFirmware, kOtherFirmware},
    {"ControlReportsSameFirmware", 0x6811, Unit::kControl, Ending::kSameFirmware, kSameFirmware},
    {"ControlReportsOtherFirmware", 0x6811, Unit::kControl, Ending::kOtherFirmware, kOtherFirmware},
};

const LinkCase kCases[] = {
    kWriteCases[0],
    kWriteCases[1],
    kWriteCases[2],
    kWriteCases[3],
    {"HidCheckedSameFirmware", 0x6010, Unit::kHidParts, Ending::kSameFirmware, kSameFirmware},
    {"DualHidSameFirmware", 0x4310, Unit::kHidParts, Ending::kSameFirmware, kSameFirmware},
    {"DualHidOtherFirmware", 0x4310, Unit::kHidParts, Ending::kOtherFirmware, kOtherFirmware},
    {"HidSwitchSameFirmware", 0x6020, Unit::kSwitched, Ending::kSameFirmware, kSameFirmware},
};

const auto kName = [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Routes, FailedUpdateLink, ::testing::ValuesIn(kCases), kName);
INSTANTIATE_TEST_SUITE_P(Routes, FailedUpdateWrites, ::testing::ValuesIn(kWriteCases), kName);

}  // namespace
