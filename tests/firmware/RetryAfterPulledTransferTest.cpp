// A unit pulled out in the middle of its firmware transfer while it runs on
// its battery, and plugged in again where it was, in the real main window:
// identified again, the offer's YES updates it on each HID route (the plain
// parts, one image with its restart, command reports), without its being
// switched off and on, as it takes a transfer anew from its begin - beside
// another unit of its model, which receives nothing that changes it, or
// alone in its update mode, where it tells no address. A unit that keeps
// the transfer broken off refuses to begin another: the window says to
// switch it off and on, with the step's code, and once it has been, UPDATE
// updates it; one that leaves the bus as it refuses is disconnected.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/FirmwareTexts.h"
#include "support/UnitsOnTheBus.h"
#include "support/UpdateWindowTest.h"
#include "text/Language.h"
#include "text/Texts.h"
#include "transport/HidReports.h"
#include "transport/ModelNames.h"
#include "transport/RecognitionTexts.h"

namespace {

using testsupport::BusUnit;
using testsupport::Pump;
using Form = testsupport::UnitForm;

struct Route {
  const char* name;
  int nModel;
  Form form;
  const char* beginCode;  // the code of a begin that failed
};

const Route kRoutes[] = {
    {"Parts", 0x6010, Form::kParts, ""},
    {"Image", 0x3340, Form::kImage, "[0][qb]"},
    {"CommandReports", 0x6811, Form::kCommandReports, "[0][ai][1]"},
};

class PulledTransfer : public testsupport::UpdatePageWindowTest {
 protected:
  void SetUp() override { PreparePage(); }

  // The two units of the route's model on the bus, Alpha listed first and
  // identified (page 3); the server offers 2.0. Beta is pulled unless
  // bBeside.
  void Stage(const Route& route, bool bBeside) {
    const std::string name = GetModelName(route.nModel, 1);
    m_server.SetBody("Firmware", name + ":v2.0:offered.img\n");
    m_server.SetBody("offered.img", m_firmware.Package(route.nModel, route.form, false));
    m_unit = testsupport::MakeBusUnit(m_bus, route.nModel, route.form, m_firmware, "Alpha");
    m_other = testsupport::MakeBusUnit(m_bus, route.nModel, route.form, m_firmware, "Beta");
    if (!bBeside) m_other.Pull();
    if (route.form == Form::kParts) {
      Dlg().m_dlgDeviceRecognition.SetBlueCorePath(
          std::make_unique<testsupport::UnitsChipPath>(route.nModel, std::vector<const BusUnit*>{&m_unit, &m_other}));
    }
    m_nModel = route.nModel;
    ASSERT_NO_FATAL_FAILURE(Identify());
  }

  // NEXT on the recognition page: the unit is identified at firmware 1.2.
  void Identify() {
    Dlg().m_nDeviceTarget = m_nModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    ASSERT_EQ(Dlg().m_bRecognized, 1);
    ASSERT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 1);
  }

  // The offer's YES: the firmware is saved and the update starts by itself;
  // it runs to its end.
  void TakeTheOffer() {
    m_chooser.m_save = m_fixture.Data().File("saved.img").string();
    m_answers.m_bTakeOffer = true;
    RunServerCheck();
    RunDownload();
    m_answers.m_bTakeOffer = false;
    ASSERT_TRUE(Pump([&] { return Page().IsTimerSet(CDialogFirmwareUpdate::IDT_FW_MONITOR); })) << Status();
    ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu()));
    QCoreApplication::processEvents();
  }

  // The unit is pulled out as its second chunk of firmware arrives (every
  // interface of it); with bLeaves, as it has answered its next begin.
  void PullInTheTransfer() { Plan(HIDCMD_PART_DATA, 1); }
  void LeaveAtTheNextBegin() { Plan(HIDCMD_PART_BEGIN, 0); }
  void Plan(uint8_t command, int nAt) {
    std::vector<std::weak_ptr<sim::SimHidDevice>> all;
    for (const auto& device : m_unit.All()) all.push_back(device);
    const std::shared_ptr<sim::SimHidDevice>& first = m_unit.interfaces.front();
    const bool bAfterTheReply = command == HIDCMD_PART_BEGIN;
    first->SetFaultPlan([all, command, bAfterTheReply, n = nAt, pFirst = first.get()](
                            int, const std::vector<uint8_t>& request) mutable -> std::optional<sim::SimFault> {
      if (testsupport::CommandOf(*pFirst, request) != command || n-- != 0) return std::nullopt;
      if (bAfterTheReply) {
        pFirst->AfterNextReply([](sim::SimHidDevice& d) { d.Unplug(); });
      } else {
        for (const auto& weak : all) {
          if (auto device = weak.lock()) device->Unplug();
        }
      }
      return std::nullopt;
    });
  }

  // The firmwares the unit took whole.
  int Taken() const { return m_unit.transfer ? m_unit.transfer->Finishes() : m_unit.control->Restarts(); }

  void SwitchOffAndOn() const {
    if (m_unit.transfer) m_unit.transfer->PowerCycle();
    if (m_unit.control) m_unit.control->PowerCycle();
  }

  std::string Seen() {
    std::ostringstream seen;
    seen << "status: " << Status() << "; changing requests: the unit " << m_unit.Changes() << ", the other unit "
         << m_other.Changes();
    return seen.str();
  }

  int m_nModel = 0;
  BusUnit m_unit, m_other;
  testsupport::RouteFirmware m_firmware;
};

// Where the unit is when the user tries again.
enum class Back {
  kBesideAnother,    // at its place, telling its address; another unit of the model on the bus from the start
  kInItsUpdateMode,  // at its place alone, telling no address
};

struct RetryCase {
  const Route* route;
  Back back;
};

void PrintTo(const RetryCase& c, std::ostream* os) {
  *os << c.route->name << (c.back == Back::kBesideAnother ? " beside another" : " in its update mode");
}

class RetryAfterAPulledTransfer : public PulledTransfer, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryAfterAPulledTransfer, TheOffersYesUpdatesTheUnitAndNoOther) {
  const RetryCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Stage(*c.route, c.back == Back::kBesideAnother));
  PullInTheTransfer();
  ASSERT_NO_FATAL_FAILURE(TakeTheOffer());
  const std::string disconnected = "Failed to update firmware. " + GetStrDeviceDisconnected(LANG_ENGLISH);
  ASSERT_EQ(Status().rfind(disconnected, 0), 0u) << Seen();
  ASSERT_EQ(Taken(), 0);

  // Plugged in again where it was, as it runs: the firmware it ran, in the
  // mode it was in.
  m_unit.interfaces.front()->SetFaultPlan({});
  if (c.back == Back::kInItsUpdateMode) m_unit.TellNoAddress();
  m_unit.Plug();
  ASSERT_NO_FATAL_FAILURE(Identify());
  const int nUnitBefore = m_unit.Changes();
  ASSERT_NO_FATAL_FAILURE(TakeTheOffer());
  EXPECT_EQ(Status(), "Firmware updated successfully") << Seen();
  EXPECT_EQ(Taken(), 1) << Seen();
  EXPECT_GT(m_unit.Changes(), nUnitBefore);
  EXPECT_EQ(Dlg().m_deviceProfile.m_nVersionMajor, 2);
  EXPECT_EQ(m_other.Changes(), 0) << Seen();
}

std::vector<RetryCase> RetryCases() {
  std::vector<RetryCase> cases;
  for (const Route& route : kRoutes) {
    for (Back back : {Back::kBesideAnother, Back::kInItsUpdateMode}) cases.push_back({&route, back});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Routes, RetryAfterAPulledTransfer, ::testing::ValuesIn(RetryCases()),
                         [](const ::testing::TestParamInfo<RetryCase>& info) {
                           return std::string(info.param.route->name) +
                                  (info.param.back == Back::kBesideAnother ? "_BesideAnother" : "_InItsUpdateMode");
                         });

// The unit back where it was in its update mode, telling no address, beside
// another unit of its model that tells its own: the retry sends nothing
// that changes either, and says that it is the recognised device that does
// not identify itself, with the ways out; the other disconnected, UPDATE
// updates it.
class UntoldBesideAnother : public PulledTransfer, public ::testing::WithParamInterface<const Route*> {};

TEST_P(UntoldBesideAnother, IsSaidAsSuchWithTheWayOut) {
  const Route& route = *GetParam();
  ASSERT_NO_FATAL_FAILURE(Stage(route, true));
  PullInTheTransfer();
  ASSERT_NO_FATAL_FAILURE(TakeTheOffer());
  m_unit.interfaces.front()->SetFaultPlan({});
  m_unit.TellNoAddress();
  m_unit.Plug();
  ASSERT_NO_FATAL_FAILURE(Identify());
  const int nUnitBefore = m_unit.Changes();
  ASSERT_NO_FATAL_FAILURE(TakeTheOffer());
  EXPECT_EQ(Status().rfind("Failed to update firmware. " + GetStrUnitUntoldBesideOther(LANG_ENGLISH), 0), 0u)
      << Seen();
  EXPECT_EQ(m_unit.Changes(), nUnitBefore) << Seen();
  EXPECT_EQ(m_other.Changes(), 0) << Seen();

  m_other.Pull();
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu()));
  QCoreApplication::processEvents();
  EXPECT_EQ(Status(), "Firmware updated successfully") << Seen();
  EXPECT_EQ(Taken(), 1) << Seen();
}

INSTANTIATE_TEST_SUITE_P(Routes, UntoldBesideAnother, ::testing::Values(&kRoutes[1], &kRoutes[2]),
                         [](const ::testing::TestParamInfo<const Route*>& info) {
                           return std::string(info.param->name);
                         });

// What the unit that keeps the broken transfer does as it refuses the
// retry's begin.
enum class AtTheRefusal {
  kStays,   // stays on the bus
  kLeaves,  // leaves it right after its answer
};

struct RefusalCase {
  const Route* route;
  AtTheRefusal at;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.route->name << (c.at == AtTheRefusal::kStays ? " stays" : " leaves");
}

class UnitKeepingTheBrokenTransfer : public PulledTransfer, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UnitKeepingTheBrokenTransfer, IsToBeSwitchedOffAndOn) {
  const RefusalCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Stage(*c.route, true));
  if (m_unit.transfer) m_unit.transfer->SetKeepsBrokenTransfer(true);
  if (m_unit.control) m_unit.control->SetKeepsBrokenTransfer(true);
  m_unit.interfaces.front()->SetRefusalsExpected(true);
  PullInTheTransfer();
  ASSERT_NO_FATAL_FAILURE(TakeTheOffer());
  m_unit.interfaces.front()->SetFaultPlan({});
  m_unit.Plug();
  ASSERT_NO_FATAL_FAILURE(Identify());
  if (c.at == AtTheRefusal::kLeaves) LeaveAtTheNextBegin();
  ASSERT_NO_FATAL_FAILURE(TakeTheOffer());
  ASSERT_EQ(m_unit.interfaces.front()->Refusals().size(), 1u) << "the begin, refused: " << Seen();
  EXPECT_EQ(m_other.Changes(), 0) << Seen();
  const std::string code = c.route->beginCode;
  const std::string end = code.empty() ? "." : code;
  if (c.at == AtTheRefusal::kLeaves) {
    // Gone by the job's end: it is to be reconnected.
    EXPECT_EQ(Status(), "Failed to update firmware. " + GetStrDeviceDisconnected(LANG_ENGLISH) + end) << Seen();
    return;
  }
  EXPECT_EQ(Status(), "Failed to update firmware. The device refused to start receiving the firmware. Switch it off "
                      "and on and try again" + end)
      << Seen();
  EXPECT_EQ(Dlg().m_bRecognized, 1);

  // Switched off and on, it takes the firmware.
  SwitchOffAndOn();
  Dlg().OnBnClickedAction();
  ASSERT_TRUE(testsupport::RunUntilTheJobEnds(Dlg(), &m_bus.Dfu()));
  QCoreApplication::processEvents();
  EXPECT_EQ(Status(), "Firmware updated successfully") << Seen();
  EXPECT_EQ(Taken(), 1);
  EXPECT_EQ(m_other.Changes(), 0) << Seen();
}

std::vector<RefusalCase> RefusalCases() {
  std::vector<RefusalCase> cases;
  for (const Route& route : kRoutes) {
    for (AtTheRefusal at : {AtTheRefusal::kStays, AtTheRefusal::kLeaves}) cases.push_back({&route, at});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Routes, UnitKeepingTheBrokenTransfer, ::testing::ValuesIn(RefusalCases()),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.route->name) +
                                  (info.param.at == AtTheRefusal::kStays ? "_Stays" : "_Leaves");
                         });

}  // namespace
