// Two units of one model on the bus: the unit the window recognised is known
// as itself, by its Bluetooth address. Route by route - the HID update
// families, the chip's engine, the restore page, and the settings, FM radio
// and speed-dial writes - with the unit back on its port or on another
// after its update failed, away while another unit of the model (at its
// firmware, or at another) stays, both units there from the start, and the
// unit telling no address beside another one: the act reaches the unit, or
// is refused with the window saying why, and no request that changes a
// device ever reaches the other unit.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "device/SubPages.h"
#include "firmware/ControlReportTransfer.h"
#include "firmware/FirmwareTexts.h"
#include "platform/DfuEngine.h"
#include "settings/ui/DialogDeviceSetting.h"
#include "settings/ui/SettingsPages.h"
#include "support/UnitsOnTheBus.h"
#include "support/UpdateWindowTest.h"
#include "support/sim/SimControlTransfer.h"
#include "support/sim/SimFirmware.h"
#include "support/sim/SimModelParams.h"
#include "support/sim/SimSwitchedHeadset.h"
#include "text/Texts.h"
#include "transport/HidReports.h"
#include "transport/ModelNames.h"
#include "transport/PsSettings.h"
#include "transport/RecognitionTexts.h"
#include "transport/UnitIdentity.h"

namespace {

using testsupport::DfuFileFor;
using testsupport::Pump;

// How a route's unit takes what it is sent.
enum class Form {
  kParts,          // the plain part transfer over its interface (stand-in identification)
  kTwoInterfaces,  // the same, the unit showing two interfaces of its model
  kImage,          // one image with a restart (found over HID)
  kCommandReports, // command reports with CRC (found over HID)
  kAuxThenImage,   // an auxiliary image through its auxiliary interface, then one image
  kChip,           // the chip's DFU engine (found through its persistent store)
  kSwitched,       // switched over HID into firmware-management mode, then the chip's engine
  kTwoChip,        // the two-chip unit: its two Bluetooth chips' interfaces and its microcontroller
};

// The routes whose unit's update is not broken off in the test: the
// engine's take their devices alone on the bus, and the two-chip unit
// here is no more than its chips' interfaces, so that no update of theirs
// starts beside another unit. The unit "back on its port" is the unit
// there beside the other.
bool IsStagedWithoutTransfer(Form form) { return form == Form::kChip || form == Form::kSwitched || form == Form::kTwoChip; }

// What the route does to the unit.
enum class Act { kUpdate, kRestore, kSettings, kFmRadio, kSpeedDial };

struct Route {
  const char* name;
  int nModel;
  Form form;
  Act act;
};

// Where the units are when the act is asked for.
enum class Scene {
  kBackOnItsPort,     // the unit's update failed; it was switched off and on where it is
  kBackOnAnotherPort, // ... it was plugged in again at another place on the bus
  kOtherSameVersion,  // ... it was pulled; another unit of the model, at its firmware, is there
  kOtherOtherVersion, // ... the same, the other unit at another firmware
  kBothFromTheStart,  // both there before the unit was identified, the other listed first
  kUnitUntold,        // the unit told no address at its identification (as in firmware-management mode)
};

const char* SceneName(Scene scene) {
  switch (scene) {
    case Scene::kBackOnItsPort: return "BackOnItsPort";
    case Scene::kBackOnAnotherPort: return "BackOnAnotherPort";
    case Scene::kOtherSameVersion: return "OtherSameVersion";
    case Scene::kOtherOtherVersion: return "OtherOtherVersion";
    case Scene::kBothFromTheStart: return "BothFromTheStart";
    case Scene::kUnitUntold: return "UnitUntold";
  }
  return "?";
}

// What becomes of the act.
enum class Outcome {
  kReachesTheUnit,   // done on the unit
  kNotTheUnit,       // refused: the recognised device is not connected
  kUntold,           // refused: nothing tells which unit is the one
  kEngineCrowded,    // refused: the engine takes its device alone on the bus
  kNotIdentified,    // the identification refuses two units of the model
};

struct Case {
  const Route* route;
  Scene scene;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.route->name << " " << SceneName(c.scene); }

Outcome Expected(const Case& c) {
  const bool bUnitThere = c.scene == Scene::kBackOnItsPort || c.scene == Scene::kBackOnAnotherPort ||
                          c.scene == Scene::kBothFromTheStart;
  if (c.route->form == Form::kChip || c.route->form == Form::kSwitched) {
    if (c.route->form == Form::kChip && c.scene == Scene::kBothFromTheStart) return Outcome::kNotIdentified;
    return bUnitThere || c.scene == Scene::kUnitUntold ? Outcome::kEngineCrowded : Outcome::kNotTheUnit;
  }
  if (c.scene == Scene::kUnitUntold) return Outcome::kUntold;
  if (!bUnitThere) return Outcome::kNotTheUnit;
  // An auxiliary interface cannot be told from another unit's. A unit of
  // two is found by the address its first tells wherever it is, its second
  // the interface in the same USB device.
  if (c.route->form == Form::kAuxThenImage) return Outcome::kUntold;
  return Outcome::kReachesTheUnit;
}

// One unit of a route: its interfaces, or its chip.
struct SimUnit : testsupport::BusUnit {
  std::shared_ptr<sim::SimControlTransfer> auxControl;
  std::shared_ptr<sim::SimBlueCoreDevice> chip;
  // A switched headset: its engine device, on the bus once switched.
  std::shared_ptr<sim::SimSwitchedHeadset> switched;

  // The requests that changed it so far: over HID, every one that is not a
  // question, on each of its interfaces; through its chip, every key
  // written and every engine activity.
  int Changes() const {
    int n = BusUnit::Changes();
    for (const auto& store : {chip, switched ? switched->engine : nullptr}) {
      if (store) n += int(store->Writes().size() + store->Activities().size());
    }
    return n;
  }

  // Its next update fails as it sends its firmware: it refuses a chunk,
  // and stays on the bus (a unit that left is forgotten by the window).
  void FailInTheTransfer() {
    if (transfer) {
      transfer->FailAt(sim::SimTransferStep::kData, transfer->Requests(sim::SimTransferStep::kData) + 1,
                       sim::SimTransferFault::kWrongAck);
    } else if (control) {
      control->FailAt(sim::SimControlStep::kChunk, control->Requests(sim::SimControlStep::kChunk) + 1,
                      sim::SimControlFault::kRefused);
    } else if (chip) {
      chip->FailActivity(platform::kDfuActivityDownload, platform::kDfuNoDevice, 2);
    }
  }

  // Switched off and on where it is: back on the bus, its transfer
  // forgotten.
  void PowerCycle() {
    if (transfer) transfer->PowerCycle();
    if (control) control->PowerCycle();
    for (const auto& device : interfaces) device->Plug();
    if (aux) aux->Plug();
    if (chip) {
      chip->Plug();
      chip->PowerCycle();
    }
  }
};

using UnitsChipPath = testsupport::UnitsChipPath;

class TwoUnits : public testsupport::UpdatePageWindowTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    PreparePage();
    m_part1 = testsupport::PatternBytes(2500, 7);
    m_part2 = testsupport::PatternBytes(300, 8);
    m_backup1 = testsupport::PatternBytes(2400, 9);
    m_backup2 = testsupport::PatternBytes(200, 10);
  }

  // A unit of the route on the bus, running 1.2 (other: at version),
  // taking the server's firmware (2.0) and its backup (1.2).
  SimUnit MakeUnit(const Route& route, const std::string& name, std::array<uint8_t, 2> version = {1, 2}) {
    SimUnit unit;
    unit.name = name;
    const uint16_t nModel = uint16_t(route.nModel);
    if (route.form == Form::kChip) {
      unit.chip = m_bus.AddBlueCoreDevice(nModel);
      unit.chip->SetVersion(uint8_t(version[0] * 10 + version[1]), 0, 0, 0);
      unit.chip->SetNewVersion(20, 0, 0, 0);
      unit.chip->SetName(name);
      return unit;
    }
    if (route.form == Form::kSwitched) {
      unit.switched = std::make_shared<sim::SimSwitchedHeadset>(m_bus, nModel);
      unit.switched->SetVersion(version[0], version[1]);
      unit.switched->SetNewVersion(2, 0);
      unit.switched->hid->State().name = name;
      unit.interfaces.push_back(unit.switched->hid);
      return unit;
    }
    if (route.form == Form::kTwoChip) {
      // Its two chips' interfaces, each taking the part transfer.
      for (uint16_t id : {uint16_t(0x5345), uint16_t(0x5346)}) {
        auto chip = m_bus.AddHidDevice(id);
        chip->State().version = {version[0], version[1], 0, 0, 0, 0, 0, 0};
        chip->State().name = name;
        sim::SimFirmwareTransfer::Attach(chip)->ExpectParts({{0x21, m_part1}});
        unit.interfaces.push_back(chip);
      }
      // Behind its own hub.
      const std::string hub = unit.interfaces.front()->Place();
      unit.interfaces[0]->SetPlace(hub + ".1");
      unit.interfaces[1]->SetPlace(hub + ".2");
      return unit;
    }
    auto first = m_bus.AddHidDevice(nModel);
    first->State().version = {version[0], version[1], 0, 0, 0, 0, 0, 0};
    first->State().name = name;
    unit.interfaces.push_back(first);
    if (route.form == Form::kCommandReports) {
      unit.control = sim::SimControlTransfer::Attach(first);
      unit.control->SetNewVersion({2, 0, 0, 0});
      unit.control->ExpectImages({m_image});
      unit.control->SetPartVersion(1, {1, 2, 0, 0, 0});
      return unit;
    }
    unit.transfer = sim::SimFirmwareTransfer::Attach(first);
    unit.transfer->SetNewVersion({2, 0, 0, 0});
    if (route.form == Form::kImage || route.form == Form::kAuxThenImage) {
      unit.transfer->SetForm({true, true});
      unit.transfer->ExpectParts({{0, m_part1}});
    } else {
      unit.transfer->ExpectParts({{1, m_part1}, {2, m_part2}});
      unit.transfer->AlsoTake({{1, m_backup1}, {2, m_backup2}}, {1, 2, 0, 0});
    }
    if (route.form == Form::kTwoInterfaces) {
      // Its second chip's interface in the same USB device.
      auto second = m_bus.AddHidDevice(nModel);
      second->SetPlace(first->Place());
      second->State().version = first->State().version;
      second->State().params = sim::ModelParameters(nModel, 2);
      unit.interfaces.push_back(second);
    }
    if (route.form == Form::kAuxThenImage) {
      unit.aux = m_bus.AddHidDevice(kAuxInterfaceProductId);
      unit.auxControl = sim::SimControlTransfer::Attach(unit.aux);
      unit.auxControl->ExpectImages({m_auxImage});
    }
    return unit;
  }

  // The package of the route's firmware on the server, and its backup.
  void Serve(const Route& route) {
    const std::string name = GetModelName(route.nModel, 1);
    testsupport::PackageBuilder b;
    b.Model(std::uint32_t(route.nModel));
    std::string package;
    switch (route.form) {
      case Form::kChip:
      case Form::kSwitched: package = DfuFileFor(route.nModel); break;
      case Form::kTwoChip:
        package = b.AddPart(0, 0x21, m_part1)
                      .AddPart(1, 0x31, testsupport::IntelHexFile(testsupport::PatternBytes(1500, 3), 0x08000000))
                      .Build()
                      .bytes;
        break;
      case Form::kCommandReports: package = b.AddPart(1, 1, m_image).Build().bytes; break;
      case Form::kAuxThenImage:
        package = b.AddPart(0, 1, m_part1).AddPart(0, 2, m_auxImage).AddPart(0, 3, m_part2).Build().bytes;
        break;
      default: package = b.AddPart(0, 1, m_part1).AddPart(0, 2, m_part2).Build().bytes; break;
    }
    m_server.SetBody("Firmware", name + ":v2.0:offered.img\n");
    m_server.SetBody("offered.img", package);
    testsupport::PackageBuilder backup;
    backup.Model(std::uint32_t(route.nModel)).AddPart(0, 1, m_backup1).AddPart(0, 2, m_backup2);
    m_server.SetBody("Revisions", name + ":v1.2:backup.img\n");
    m_server.SetBody("backup.img", backup.Build().bytes);
    WriteArchive(testsupport::ArchivedSettings(route.nModel, 1, 2));
  }

  // The unit identified (the route's own identification, or the test's
  // for the units the program does not find over HID) and page 3 shown.
  void Identify(const Route& route) {
    Dlg().m_nDeviceTarget = route.nModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
  }

  // Places the units for the case, identifies the unit and leaves page 3
  // ready for the act.
  void Stage(const Case& c) {
    const Route& route = *c.route;
    Serve(route);
    const bool bFoundOverHid = route.form == Form::kImage || route.form == Form::kCommandReports;
    const std::array<uint8_t, 2> otherVersion = c.scene == Scene::kOtherOtherVersion
                                                    ? std::array<uint8_t, 2>{1, 5}
                                                    : std::array<uint8_t, 2>{1, 2};
    if (c.scene == Scene::kBothFromTheStart && !bFoundOverHid) {
      // The other listed first: the identification takes the unit all the
      // same (the test's, as the user's identification of it).
      m_other = MakeUnit(route, "Beta", otherVersion);
      m_unit = MakeUnit(route, "Alpha");
    } else {
      m_unit = MakeUnit(route, "Alpha");
      m_other = MakeUnit(route, "Beta", otherVersion);
      Unplug(m_other);
    }
    if (route.form == Form::kChip) {
      if (c.scene == Scene::kUnitUntold) {
        m_unit.chip->SetProductId(uint16_t(route.nModel | 0x8000));
        m_unit.chip->SetConnectable(false);
      }
    } else {
      auto path =
          std::make_unique<UnitsChipPath>(route.nModel, std::vector<const testsupport::BusUnit*>{&m_unit, &m_other});
      path->m_bHideAddress = c.scene == Scene::kUnitUntold;
      Dlg().m_dlgDeviceRecognition.SetBlueCorePath(std::move(path));
      if (c.scene == Scene::kUnitUntold) {
        // Nor does it tell it when asked.
        m_unit.interfaces.front()->SetHandler(HIDCMD_GET_ADDRESS, [](sim::SimHidDevice&, const std::vector<uint8_t>&) {
          return sim::SimAnswer::Status(sim::kSimStatusRefused);
        });
      }
    }
    Identify(route);
    if (c.scene == Scene::kBothFromTheStart && route.form == Form::kChip) return;
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    ASSERT_EQ(Dlg().m_bRecognized, 1);
    RunServerCheck();
    if (c.scene == Scene::kBothFromTheStart) {
      if (bFoundOverHid) {
        // Found over HID, the unit was the one listed; plugged in again,
        // it comes after the other.
        Plug(m_other);
        MoveToAnotherPort(m_unit);
      }
      return;
    }
    if (c.scene == Scene::kUnitUntold || IsStagedWithoutTransfer(route.form)) {
      Plug(m_other);
      // The unit away, the other is there in its place.
      if (c.scene == Scene::kOtherSameVersion || c.scene == Scene::kOtherOtherVersion) Unplug(m_unit);
      return;
    }

    // The other unit is plugged in while the unit's update sends its
    // firmware; the unit refuses its next chunk, and the window is ready
    // for another try.
    const std::size_t at = m_unit.interfaces.front()->Family() == sim::SimFamily::Control ? 2 : 1;
    auto chunks = std::make_shared<int>(0);
    m_unit.interfaces.front()->SetFaultPlan(
        [this, chunks, at](int, const std::vector<uint8_t>& request) -> std::optional<sim::SimFault> {
          if (request.size() <= at || request[at] != HIDCMD_PART_DATA) return std::nullopt;
          if (++*chunks == 1) Plug(m_other);
          return std::nullopt;
        });
    m_unit.FailInTheTransfer();
    UpdateWithTheServersFirmware();
    m_unit.interfaces.front()->SetFaultPlan(nullptr);
    ASSERT_GE(*chunks, 2) << "the transfer began";
    ASSERT_EQ(Status().rfind("Failed to update firmware", 0), 0u) << Status();
    ASSERT_EQ(Dlg().m_bRecognized, 1) << "the other unit is there: the recognised one is not forgotten";
    switch (c.scene) {
      case Scene::kBackOnItsPort: m_unit.PowerCycle(); break;
      case Scene::kBackOnAnotherPort:
        MoveToAnotherPort(m_unit);
        m_unit.PowerCycle();
        break;
      case Scene::kOtherSameVersion:
      case Scene::kOtherOtherVersion: Unplug(m_unit); break;
      default: break;
    }
  }

  void Unplug(SimUnit& unit) {
    for (const auto& device : unit.interfaces) device->Unplug();
    if (unit.aux) unit.aux->Unplug();
    if (unit.chip) unit.chip->Unplug();
  }
  void Plug(SimUnit& unit) {
    for (const auto& device : unit.interfaces) device->Plug();
    if (unit.aux) unit.aux->Plug();
    if (unit.chip) unit.chip->Plug();
  }

  // The unit plugged in again at another place: the bus lists it anew,
  // after every other device.
  void MoveToAnotherPort(SimUnit& unit) { m_bus.Hid().MoveUnit(unit.interfaces); }

  void UpdateWithTheServersFirmware() {
    if (Dlg().m_nPage != 3) Dlg().GoToPage(3);
    if (Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_SERVERCHECK)) RunServerCheck();
    Download(m_fixture.Data().File("saved.img"));
    Dlg().OnBnClickedAction();
    ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu()));
    QCoreApplication::processEvents();
  }

  // The route's act, as the user asks for it.
  void Act(const Route& route) {
    switch (route.act) {
      case Act::kUpdate: return UpdateWithTheServersFirmware();
      case Act::kRestore: {
        Dlg().OnBnClickedRestore();
        ASSERT_EQ(Dlg().m_nPage, 4) << Status();
        RunRestoreLoad();
        Dlg().OnBnClickedAction();
        ASSERT_TRUE(Pump([&] { return !FirmwareRestore().IsDownloading(); }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu()));
        QCoreApplication::processEvents();
        return;
      }
      case Act::kSettings:
      case Act::kFmRadio:
      case Act::kSpeedDial: {
        const int nPage = route.act == Act::kSettings ? 5 : route.act == Act::kFmRadio ? 6 : 7;
        ASSERT_GE(Dlg().FindSubPageIndex(nPage), 0) << "the model has no such page";
        Dlg().GoToPage(nPage);
        ASSERT_EQ(Dlg().m_nPage, nPage);
        CSettingsPageBase* page = Dlg().GetSettingsPage(nPage);
        if (nPage == 6) page->m_profileEdited.m_nFmPreset[0] = 9120;
        if (nPage == 7) page->m_profileEdited.m_strSpeedDial[0] = "+4312345";
        // ACTION: the write, and the identification that follows it.
        Dlg().OnBnClickedAction();
        return;
      }
    }
  }

  // The text of the last box the window showed ("" for none).
  std::string LastBox() const { return m_answers.m_boxes.empty() ? std::string() : m_answers.m_boxes.back(); }

  std::string Success(const Route& route) {
    switch (route.act) {
      case Act::kUpdate: return "Firmware updated successfully";
      case Act::kRestore: return "Firmware restored successfully";
      default: return "Device setting saved successfully";
    }
  }

  SimUnit m_unit;
  SimUnit m_other;
  std::string m_image = testsupport::PatternBytes(2100, 4);
  std::string m_auxImage = testsupport::PatternBytes(100, 3);
  std::string m_backup1, m_backup2;
};

TEST_P(TwoUnits, TheActReachesTheUnitOrIsRefusedAndNeverTheOtherUnit) {
  const Case& c = GetParam();
  const Route& route = *c.route;
  ASSERT_NO_FATAL_FAILURE(Stage(c));
  if (c.scene == Scene::kOtherOtherVersion && !IsStagedWithoutTransfer(route.form)) {
    EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMinor, 2) << "the other unit's firmware was taken for the unit's";
  }
  const int nUnitBefore = m_unit.Changes();
  const Outcome expected = Expected(c);
  if (expected != Outcome::kNotIdentified) {
    ASSERT_NO_FATAL_FAILURE(Act(route));
  }
  const int nUnit = m_unit.Changes() - nUnitBefore;
  std::ostringstream requests;
  requests << "requests that changed a device in the act: the unit " << nUnit << ", the other unit "
           << m_other.Changes() << " (in all); status: " << Status();
  EXPECT_EQ(m_other.Changes(), 0) << requests.str();
  switch (expected) {
    case Outcome::kReachesTheUnit:
      EXPECT_GT(nUnit, 0) << requests.str();
      EXPECT_EQ(Status(), Success(route)) << requests.str();
      EXPECT_EQ(Dlg().m_deviceProfile.m_strDeviceName, "Alpha") << "identified again as itself";
      break;
    case Outcome::kNotTheUnit:
      EXPECT_EQ(nUnit, 0) << requests.str();
      EXPECT_NE(Status().find(GetStrNotRecognizedDevice(LANG_ENGLISH)), std::string::npos) << requests.str();
      EXPECT_EQ(LastBox(), GetStrDeviceNotSame(LANG_ENGLISH));
      EXPECT_EQ(Dlg().m_nPage, 1) << "the window asks for the recognised device on its welcome page";
      break;
    case Outcome::kUntold:
      EXPECT_EQ(nUnit, 0) << requests.str();
      // Over HID the unit at its place that told no address is said to be the one that does not identify
      // itself.
      EXPECT_TRUE(Status().find(GetStrUnitNotTold(LANG_ENGLISH)) != std::string::npos ||
                  Status().find(GetStrUnitUntoldBesideOther(LANG_ENGLISH)) != std::string::npos)
          << requests.str();
      break;
    case Outcome::kEngineCrowded:
      EXPECT_EQ(nUnit, 0) << requests.str();
      EXPECT_NE(Status().find(GetStrUsbNotMatch(LANG_ENGLISH)), std::string::npos) << requests.str();
      break;
    case Outcome::kNotIdentified:
      EXPECT_EQ(nUnit, 0) << requests.str();
      EXPECT_EQ(Dlg().m_bRecognized, 0);
      break;
  }
}

// An update whose unit stays away after its restart while another unit of
// the model is plugged in - at other firmware, or at the very firmware the
// update sent - never ends as taken by that unit: the wait says another
// device is connected, and ends as the unit disconnected (it left, whoever
// came); nothing is taken from the other unit and nothing more is sent to
// it.
class AwayAfterItsRestart : public TwoUnits {
 protected:
  void Run(std::array<uint8_t, 2> otherVersion) {
    const Route route = {"HidChecked", 0x6010, Form::kParts, Act::kUpdate};
    Serve(route);
    m_unit = MakeUnit(route, "Alpha");
    m_other = MakeUnit(route, "Beta", otherVersion);
    Unplug(m_other);
    Dlg().m_dlgDeviceRecognition.SetBlueCorePath(
        std::make_unique<UnitsChipPath>(route.nModel, std::vector<const testsupport::BusUnit*>{&m_unit, &m_other}));
    Identify(route);
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    RunServerCheck();
    m_unit.transfer->SetRestart(sim::SimRestart::kNever);
    m_unit.transfer->OnFirst(sim::SimTransferStep::kFinish, [this] { Plug(m_other); });
    UpdateWithTheServersFirmware();
    EXPECT_EQ(Status(), "Failed to update firmware. " + GetStrDeviceDisconnected(LANG_ENGLISH) + "[9][12]");
    EXPECT_NE(LastBox(), GetStrDeviceNotSame(LANG_ENGLISH)) << "the unit left: nothing was found in its place";
    EXPECT_EQ(m_unit.transfer->Finishes(), 1);
    EXPECT_EQ(m_other.Changes(), 0);
    EXPECT_NE(Dlg().m_deviceProfile.m_nVersionMajor, otherVersion[0]) << "nothing is taken from the other unit";
  }
};

TEST_F(AwayAfterItsRestart, AnotherUnitAtOtherFirmwareIsNotTheUnitBack) { Run({7, 7}); }
TEST_F(AwayAfterItsRestart, AnotherUnitAtTheFirmwareSentIsNotTheUnitBack) { Run({2, 0}); }

const Route kRoutes[] = {
    {"HidChecked", 0x6010, Form::kParts, Act::kUpdate},
    {"DualHid", 0x4310, Form::kTwoInterfaces, Act::kUpdate},
    {"HidRevision", 0x4210, Form::kTwoInterfaces, Act::kUpdate},
    {"SingleImage", 0x3340, Form::kImage, Act::kUpdate},
    {"CommandReports", 0x6811, Form::kCommandReports, Act::kUpdate},
    {"AuxThenImage", 0x5552, Form::kAuxThenImage, Act::kUpdate},
    {"Chip", 0x4D15, Form::kChip, Act::kUpdate},
    {"HidSwitch", 0x6020, Form::kSwitched, Act::kUpdate},
    {"TwoChip", 0x5345, Form::kTwoChip, Act::kUpdate},
    {"RestorePage", 0x6010, Form::kParts, Act::kRestore},
    {"Settings", 0x6010, Form::kParts, Act::kSettings},
    {"FmRadio", 0x6010, Form::kParts, Act::kFmRadio},
    {"SpeedDial", 0x6010, Form::kParts, Act::kSpeedDial},
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Route& route : kRoutes) {
    for (Scene scene : {Scene::kBackOnItsPort, Scene::kBackOnAnotherPort, Scene::kOtherSameVersion,
                        Scene::kOtherOtherVersion, Scene::kBothFromTheStart, Scene::kUnitUntold}) {
      // A unit whose update is not broken off is not back from anywhere.
      if (IsStagedWithoutTransfer(route.form) && scene == Scene::kBackOnAnotherPort) continue;
      // The two-chip unit there beside another is told by its first chip,
      // and updated (its moments' tests, on the whole unit).
      if (route.form == Form::kTwoChip && (scene == Scene::kBackOnItsPort || scene == Scene::kBothFromTheStart)) {
        continue;
      }
      cases.push_back({&route, scene});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Routes, TwoUnits, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.route->name) + "_" + SceneName(info.param.scene);
                         });

}  // namespace
