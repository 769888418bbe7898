// The store sweep: every persistent-store request an update or a restore
// through the chip's engine makes, from its checks to the end of the job,
// meets each way a unit can fail there (it falls silent, it leaves the bus,
// it leaves and is plugged back at once), in the real main window with
// simulated chips. Whatever the request, the window says the cause it
// knows: never that the unit is not the recognised device (no other device
// answered), that it was disconnected whenever it is off the bus, and that
// it does not answer where it is there but did not answer; and the code
// of the step whose request met the fault.
//
// Adding a route: a row of kRoutes with the units it puts on the bus (the
// first is the one the faults are injected into), how its job is run, how
// many requests that unit meets until the job ends (RouteMakesItsRequests
// says when that changes), and the step code of a failure at each of them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/UpdateWindowTest.h"
#include "support/sim/SimBlueCore.h"
#include "transport/UsbVendor.h"

namespace {

using testsupport::DfuFileFor;
using testsupport::Pump;

class StoreSweep;

// The step code a failure ends with, from the request nFrom on (empty: a
// failure of that step carries none); where a unit that falls silent there
// is found so by a later step, that step's code (silentCode).
struct StepCode {
  int nFrom;
  const char* code;
  const char* silentCode = nullptr;
};

struct StoreRoute {
  const char* name;
  // Puts the route's units on the bus and identifies them: the first one
  // returned meets the faults.
  std::vector<std::shared_ptr<sim::SimBlueCoreDevice>> (*plug)(StoreSweep& test);
  // Runs the job to its end.
  void (*run)(StoreSweep& test);
  // The requests the first unit meets until the job ends, without a fault.
  int nRequests;
  // The codes of the steps those requests belong to, in order.
  std::vector<StepCode> codes;
};

// The code of the step of request n, where it meets fault.
std::string StepCodeAt(const StoreRoute& route, int n, bool bSilent) {
  std::string code;
  for (const StepCode& step : route.codes) {
    if (step.nFrom <= n) code = bSilent && step.silentCode != nullptr ? step.silentCode : step.code;
  }
  return code;
}

// The step code a status text ends with ("[9][3]"); empty when none.
std::string EndingCode(const std::string& text) {
  std::size_t start = text.size();
  while (start > 0 && text[start - 1] == ']') {
    const std::size_t open = text.rfind('[', start - 1);
    if (open == std::string::npos) break;
    start = open;
  }
  return text.substr(start);
}

enum class StoreFault { kSilent, kGone, kGoneAndBack };

const char* FaultName(StoreFault fault) {
  switch (fault) {
    case StoreFault::kSilent: return "Silent";
    case StoreFault::kGone: return "Gone";
    case StoreFault::kGoneAndBack: return "GoneAndBack";
  }
  return "?";
}

sim::SimPsFault SimFault(StoreFault fault) {
  switch (fault) {
    case StoreFault::kSilent: return sim::SimPsFault::kSilent;
    case StoreFault::kGone: return sim::SimPsFault::kGone;
    case StoreFault::kGoneAndBack: return sim::SimPsFault::kGoneAndBack;
  }
  return sim::SimPsFault::kSilent;
}

constexpr int kModel = 0x4D10;
constexpr int kPair = 0x5310;
constexpr int kPartnerBase = 0x5060;
constexpr int kPartnerVariant = 0x5011;

class StoreSweep : public testsupport::UpdatePageWindowTest {
 public:
  void SetUp() override { PreparePage(); }

  using UpdatePageWindowTest::Dlg;
  using UpdatePageWindowTest::FirmwareRestore;
  using UpdatePageWindowTest::m_bus;
  using UpdatePageWindowTest::m_server;
  using UpdatePageWindowTest::RunRestoreLoad;
  using UpdatePageWindowTest::RunUntilTheJobEnds;
  using UpdatePageWindowTest::WriteArchive;

  // NEXT on page 2 identifies the units through their stores.
  void Identify(int nModel) {
    Dlg().m_nDeviceTarget = nModel;
    Dlg().GoToRecognitionPage(true, nullptr, 0);
    Dlg().OnBnClickedNext();
    ASSERT_EQ(Dlg().m_nPage, 3) << Status();
    RunServerCheck();
  }

  // A unit of nModel running 3.2, with its VOX switches on, that comes back
  // with 4.3.
  std::shared_ptr<sim::SimBlueCoreDevice> AddUnit(int nModel) {
    auto unit = m_bus.AddBlueCoreDevice(uint16_t(nModel));
    unit->SetVersion(32, 0, 0, 0);
    unit->SetKey(0x0298, {1});
    unit->SetKey(0x0299, {1});
    unit->SetNewVersion(43, 0, 0, 0);
    return unit;
  }

  // file chosen with Browse, UPDATE, and the job to its end.
  void UpdateWith(const std::string& file) {
    Browse(file);
    Dlg().OnBnClickedAction();
    RunUntilTheJobEnds();
  }

};

std::vector<std::shared_ptr<sim::SimBlueCoreDevice>> PlugUnit(StoreSweep& test) {
  auto unit = test.AddUnit(kModel);
  test.Identify(kModel);
  return {unit};
}

void RunUpdate(StoreSweep& test) { test.UpdateWith(DfuFileFor(kModel)); }

// The backup of 3.8 restored, the archive's settings written back.
std::vector<std::shared_ptr<sim::SimBlueCoreDevice>> PlugRestoredUnit(StoreSweep& test) {
  auto unit = test.AddUnit(kModel);
  test.WriteArchive(testsupport::ArchivedSettings(kModel, 3, 8));
  test.m_server.SetBody("Revisions", "Korvan:v3.8:k38.img\n");
  test.m_server.SetBody("k38.img", DfuFileFor(kModel));
  test.FirmwareRestore().SetManualTimers(true);
  test.Identify(kModel);
  return {unit};
}

void RunRestore(StoreSweep& test) {
  test.Dlg().OnBnClickedRestore();
  ASSERT_EQ(test.Dlg().m_nPage, 4);
  test.RunRestoreLoad();
  test.Dlg().OnBnClickedAction();
  ASSERT_TRUE(Pump([&] { return !test.FirmwareRestore().IsDownloading(); }));
  QCoreApplication::processEvents();
  test.RunUntilTheJobEnds();
}

// The two units of the two-device model; the faults meet the first, or the
// second.
std::vector<std::shared_ptr<sim::SimBlueCoreDevice>> PlugPair(StoreSweep& test, bool bSecond) {
  auto first = test.m_bus.AddBlueCoreDevice(kPair);
  auto second = test.m_bus.AddBlueCoreDevice(kPair);
  for (const auto& unit : {first, second}) unit->SetNewVersion(43, 0, 0, 0);
  test.Identify(kPair);
  return bSecond ? std::vector{second, first} : std::vector{first, second};
}

std::vector<std::shared_ptr<sim::SimBlueCoreDevice>> PlugPairFirst(StoreSweep& test) { return PlugPair(test, false); }
std::vector<std::shared_ptr<sim::SimBlueCoreDevice>> PlugPairSecond(StoreSweep& test) { return PlugPair(test, true); }

void RunPairUpdate(StoreSweep& test) { test.UpdateWith(DfuFileFor(kPair)); }

// A 0x5060 of the partner batch sent the partner variant's file: its
// address read for the check, then rewritten into the variant.
std::vector<std::shared_ptr<sim::SimBlueCoreDevice>> PlugPartnerUnit(StoreSweep& test) {
  auto unit = test.AddUnit(kPartnerBase);
  unit->SetAddress({0x33, 0x00, 0xAB, 0x24, 0x02, 0x00, 0x00, 0x5B});
  unit->SetKey(0x02BF, {kPartnerBase});
  unit->SetKey(0x02CB, {kPartnerBase | 0x8000});
  unit->SetKeyBytes(0x02C2, {'T', 0, 'e', 0, 'v', 0, 'l', 0, 'o', 0});
  test.Identify(kPartnerBase);
  return {unit};
}

void RunPartnerUpdate(StoreSweep& test) {
  const std::string tag = MakeDfuModelTag(GetModelName(kPartnerVariant, 1), kPartnerVariant);
  test.UpdateWith(sim::WithDfuSuffix(testsupport::MakeDfuFile(tag, 5000, 'x'), GetMakerUsbVendorId(), 0xFFFF));
}

// The unit of 0x4D10 is asked for its address and its model ([9][3]) and
// two version keys ([9][4]) (the check), its address and version keys
// (what it runs), its address and version keys again and the three keys
// the update writes (the VOX switches, and the version key at 3.2), which
// are then written ([9][10]), its address as the engine is bound to it
// ([8][2]), and once back its address and version keys ([9][8]). A unit of
// the two-device model for its address, model and version, address and
// version (one gone then leaves the engine too few devices: no code; one
// silent is found so as the engine is bound), its address as the engine is
// bound, and once back address and version. The partner unit (one version
// key where it is checked and back) also for its address twice for the
// variant's file ([9][6]: the unit found, then its batch), and as its
// identity is written, its address, version keys and the four identity
// keys, then those four written.
const StoreRoute kRoutes[] = {
    {"Update", PlugUnit, RunUpdate, 20,
     {{0, "[9][3]"}, {2, "[9][4]"}, {4, "[9][10]"}, {16, "[8][2]"}, {17, "[9][8]"}}},
    {"Restore", PlugRestoredUnit, RunRestore, 20,
     {{0, "[9][3]"}, {2, "[9][4]"}, {4, "[9][10]"}, {16, "[8][2]"}, {17, "[9][8]"}}},
    {"PairFirst", PlugPairFirst, RunPairUpdate, 8,
     {{0, "[9][3]"}, {2, "[9][4]"}, {3, "", "[8][2]"}, {5, "[8][2]"}, {6, "[9][8]"}}},
    {"PairSecond", PlugPairSecond, RunPairUpdate, 8,
     {{0, "[9][3]"}, {2, "[9][4]"}, {3, "", "[8][2]"}, {5, "[8][2]"}, {6, "[9][8]"}}},
    {"Partner", PlugPartnerUnit, RunPartnerUpdate, 30,
     {{0, "[9][3]"}, {2, "[9][4]"}, {3, "[9][6]"}, {5, "[9][10]"}, {27, "[8][2]"}, {28, "[9][8]"}}},
};

// The requests that reached a unit.
int Requests(const sim::SimBlueCoreDevice& unit) { return unit.Requests(); }

// The route runs without a fault: it succeeds, its unit meeting the
// requests the sweep goes through (the identification that follows the job
// not counted).
class StoreRouteClean : public StoreSweep, public ::testing::WithParamInterface<const StoreRoute*> {};

TEST_P(StoreRouteClean, RouteMakesItsRequests) {
  const StoreRoute& route = *GetParam();
  std::vector<std::shared_ptr<sim::SimBlueCoreDevice>> units;
  ASSERT_NO_FATAL_FAILURE(units = route.plug(*this));
  units[0]->ClearLog();
  int nAtTheEnd = -1;
  m_answers.m_onBox = [&](QWidget*) {
    if (nAtTheEnd < 0) nAtTheEnd = Requests(*units[0]);
  };
  ASSERT_NO_FATAL_FAILURE(route.run(*this));
  EXPECT_EQ(Status(), route.run == RunRestore ? "Firmware restored successfully" : "Firmware updated successfully");
  EXPECT_EQ(nAtTheEnd, route.nRequests) << "the final box shows when the job has ended";
}

INSTANTIATE_TEST_SUITE_P(Routes, StoreRouteClean, ::testing::Values(&kRoutes[0], &kRoutes[1], &kRoutes[2],
                                                                    &kRoutes[3], &kRoutes[4]),
                         [](const ::testing::TestParamInfo<const StoreRoute*>& info) {
                           return std::string(info.param->name);
                         });

struct StoreCase {
  const StoreRoute* route;
  int nRequest;  // from 0: the request that meets the fault
  StoreFault fault;
};

void PrintTo(const StoreCase& c, std::ostream* os) {
  *os << c.route->name << " request " << c.nRequest << " " << FaultName(c.fault);
}

class StoreFaultSweep : public StoreSweep, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreFaultSweep, SaysTheCauseItKnows) {
  const StoreCase& c = GetParam();
  std::vector<std::shared_ptr<sim::SimBlueCoreDevice>> units;
  ASSERT_NO_FATAL_FAILURE(units = c.route->plug(*this));
  sim::SimBlueCoreDevice& unit = *units[0];
  unit.ClearLog();
  unit.FailRequestsAfter(c.nRequest, SimFault(c.fault));
  int nAtTheEnd = -1;
  std::string atTheEnd;
  m_answers.m_onBox = [&](QWidget*) {
    if (nAtTheEnd >= 0) return;
    nAtTheEnd = Requests(unit);
    atTheEnd = Status();
  };
  ASSERT_NO_FATAL_FAILURE(c.route->run(*this));
  if (nAtTheEnd < 0) {
    nAtTheEnd = Requests(unit);
    atTheEnd = Status();
  }
  ASSERT_GT(nAtTheEnd, c.nRequest) << "the fault was not met before the job ended";
  EXPECT_EQ(atTheEnd.find("Not the recognized device"), std::string::npos) << "no other device answered";
  // A job that went through despite the fault (a reading it can do
  // without, or the unit back and updated) ends as it does.
  if (atTheEnd.rfind("Failed to", 0) != 0) {
    EXPECT_NE(atTheEnd.find("successfully"), std::string::npos) << atTheEnd;
    return;
  }
  EXPECT_EQ(Dlg().m_bBusy, 0);
  EXPECT_EQ(EndingCode(atTheEnd), StepCodeAt(*c.route, c.nRequest, c.fault == StoreFault::kSilent)) << atTheEnd;
  if (c.fault == StoreFault::kGone) {
    EXPECT_NE(atTheEnd.find(". The device was disconnected. Reconnect it and try again"), std::string::npos)
        << atTheEnd;
  } else {
    EXPECT_NE(atTheEnd.find(". The device does not answer. Switch it off and on, reconnect it and try again"),
              std::string::npos)
        << atTheEnd;
  }
}

std::vector<StoreCase> AllStoreCases() {
  std::vector<StoreCase> cases;
  for (const StoreRoute& route : kRoutes) {
    for (int n = 0; n < route.nRequests; ++n) {
      for (StoreFault fault : {StoreFault::kSilent, StoreFault::kGone, StoreFault::kGoneAndBack}) {
        cases.push_back({&route, n, fault});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Routes, StoreFaultSweep, ::testing::ValuesIn(AllStoreCases()),
                         [](const ::testing::TestParamInfo<StoreCase>& info) {
                           const StoreCase& c = info.param;
                           return std::string(c.route->name) + "_Request" + std::to_string(c.nRequest) + "_" +
                                  FaultName(c.fault);
                         });

}  // namespace
