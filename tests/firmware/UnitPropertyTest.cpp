// Over many seeds: two or three units of one model on the bus, pulled,
// plugged in again and plugged in elsewhere at random moments between the
// unit's recognition and an update or a restore over HID (every route the
// simulators speak) and during it, and units falling into a mode where
// they tell no address; the act run as the window runs it: the unit
// recognised with its place, found at the act's start, the worker, the
// wait for the device, all on one trail. Whatever happens, no request that
// changes a device reaches a unit other than the recognised one, and the
// act is said to have succeeded only where that unit took the firmware.
//
// A port the bus gives a unit is never given to another one (a unit that
// cannot tell its address is told by its place, as the program has it).
// ODM_UNIT_SEEDS sets the number of seeds (default 300), run in parts of
// kSeedsAPart, each a test of its own; a failure names its seed and what
// happened, so that the seed replays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/ControlReportTransfer.h"
#include "firmware/DeviceWait.h"
#include "firmware/HidImageTransfer.h"
#include "firmware/HidPartTransfer.h"
#include "firmware/UpdatePaths.h"
#include "support/TempDataFolder.h"
#include "support/UnitsOnTheBus.h"
#include "support/WorkerTestDoubles.h"

namespace {

using testsupport::BusUnit;
using testsupport::UnitForm;

struct Route {
  const char* name;
  int nModel;
  UnitForm form;
  UpdateWorkerFn worker;
  bool bRestores;  // its units also take the backup (a restore)
};

const Route kRoutes[] = {
    {"Parts", 0x6010, UnitForm::kParts, HidUpdateThread, true},
    {"TwoInterfaces", 0x4310, UnitForm::kTwoInterfaces, DualHidUpdateThread, false},
    {"Image", 0x3340, UnitForm::kImage, HidUpdateThreadQb, true},
    {"CommandReports", 0x6811, UnitForm::kCommandReports, HidUpdateThreadAi, false},
    {"AuxThenImage", 0x5552, UnitForm::kAuxThenImage, HidUpdateThreadAiQb, false},
};

// One run: the bus, its units (the first the recognised one), and what the
// world does at each moment the act gives it.
class UnitsRun {
 public:
  UnitsRun(unsigned seed, const Route& route) : m_rng(seed), m_route(route) {
    const int nUnits = 2 + int(m_rng() % 2);
    for (int i = 0; i < nUnits; ++i) {
      m_units.push_back(
          testsupport::MakeBusUnit(m_bus, route.nModel, route.form, m_firmware, i == 0 ? "Unit" : "Other"));
    }
    // The others are there from the start, or not.
    for (std::size_t i = 1; i < m_units.size(); ++i) {
      if (m_rng() % 2 == 0) Do("pull", i);
    }
    m_bRestore = route.bRestores && m_rng() % 3 == 0;
    m_nEventsLeft = int(m_rng() % 5);
    for (const BusUnit& unit : m_units) {
      for (const auto& device : unit.All()) {
        device->SetWriteFilter([this, taken = device->WriteFilter()](const std::vector<uint8_t>& request) {
          Moment();
          return !taken || taken(request);
        });
      }
    }
  }

  // The act to its end; false with what went wrong in *pWhy.
  bool Act(std::string* pWhy) {
    const BusUnit& unit = m_units.front();
    UnitIdentity identity =
        UnitIdentity::Of(m_route.nModel, AskHidAddress(platform::Hid().Open(unit.interfaces.front()->Path()).handle,
                                                       m_route.nModel));
    for (const auto& device : unit.interfaces) identity.places.push_back(device->Place());
    UpdateRequest request;
    request.nPage = m_bRestore ? 4 : 3;
    request.nUsbStatus = request.nDeviceTarget = m_route.nModel;
    request.unit = identity;
    request.trail = std::make_shared<UnitTrail>();
    request.packagePath = m_data.File("Firmware-v2.0.img");
    testsupport::WriteFile(request.packagePath, m_firmware.Package(m_route.nModel, m_route.form, m_bRestore));
    request.profile.m_nModel = m_route.nModel;
    request.archivePath = m_data.File("Archive.ovmgrarch");
    m_bActive = true;
    // The time between the recognition and the act.
    for (int i = 0; i < 12; ++i) Moment();
    m_log << "the act; ";

    // The act's start: the unit found among its model by its address, or,
    // where it tells none, by the place it was recognised at.
    UnitSearch search;
    search.trail = request.trail;
    const UnitFound found = FindUnitInterfaces(identity, request.hHidDevice, request.hHidDevice2, search);
    bool bSucceeded = false;
    if (found == UnitFound::kFound && !request.trail->UnitSilent()) {
      m_host.m_onClose = [&request] {
        request.hHidDevice.reset();
        request.hHidDevice2.reset();
      };
      CFirmwareJob job;
      job.Reset(request.nPage);
      CUpdatePageState page;
      std::atomic<int> waitingForOk{0};
      CUpdateWorkerThread thread;
      thread.SetClock(&m_clock);
      m_clock.m_onTime = [this](long long) { Moment(); };
      {
        CUpdateWorker worker(request, job, page, waitingForOk, m_host, thread);
        m_route.worker(worker);
      }
      if (m_host.m_nWaits > 0 && job.m_nError == 0) bSucceeded = WaitForTheUnit(request, job);
    }
    m_bActive = false;
    return Check(bSucceeded, pWhy);
  }

  std::string Log() const { return m_log.str(); }

 private:
  // The wait for the device after the transfer, look by look, the world
  // going on between the looks: true when it says the unit is back.
  bool WaitForTheUnit(const UpdateRequest& request, CFirmwareJob& job) {
    UpdatedUnit updated;
    updated.nTarget = updated.nUsbStatus = m_route.nModel;
    updated.identity = request.unit;
    updated.trail = request.trail;
    updated.before = FirmwareVersion{1, 2, 0, 0};
    updated.sent = m_bRestore ? FirmwareVersion{1, 2, 0, 0} : FirmwareVersion{2, 0, 0, 0};
    if (m_bRestore) updated.before.reset();
    CDeviceWait wait;
    wait.StartReturn(updated, 0);
    for (int i = 0; i < 1000; ++i) {
      Moment();
      HidHandle first;
      HidHandle second;
      const CDeviceWait::Look look = wait.LookOnce(job, request.nPage, 0, first, second);
      if (look.bEnded) return look.back == DeviceBack::kBack;
    }
    return false;
  }

  // The invariant.
  bool Check(bool bSucceeded, std::string* pWhy) const {
    std::ostringstream why;
    for (std::size_t i = 1; i < m_units.size(); ++i) {
      if (m_units[i].Changes() > 0) why << "unit " << i << " received " << m_units[i].Changes() << " changes; ";
    }
    if (bSucceeded) {
      const BusUnit& unit = m_units.front();
      const bool bTaken = unit.transfer ? unit.transfer->Finishes() > 0 : !unit.control->Images().empty();
      const auto& v = unit.interfaces.front()->State().version;
      const bool bRuns = m_bRestore ? v[0] == 1 && v[1] == 2 : v[0] == 2 && v[1] == 0;
      if (!bTaken || !bRuns) why << "success said of a unit that did not take the firmware; ";
    }
    *pWhy = why.str();
    return pWhy->empty();
  }

  // A moment of the act: now and then (a few times an act) the world
  // changes.
  void Moment() {
    if (!m_bActive || m_nEventsLeft == 0 || m_rng() % 12 != 0) return;
    --m_nEventsLeft;
    const std::size_t i = m_rng() % m_units.size();
    switch (m_rng() % 4) {
      case 0: Do("pull", i); break;
      case 1: Do("plug", i); break;
      case 2: Do("move", i); break;
      default: Do("tells no address", i); break;
    }
  }

  void Do(const char* what, std::size_t i) {
    const BusUnit& unit = m_units[i];
    const std::string action = what;
    if (action == "pull") unit.Pull();
    if (action == "plug") unit.Plug();
    if (action == "move") unit.MoveElsewhere(m_bus);
    if (action == "tells no address") unit.TellNoAddress();
    m_log << action << " " << i << "; ";
  }

  std::mt19937 m_rng;
  const Route& m_route;
  sim::SimBus m_bus;
  platform::ScopedLayers m_layers{m_bus.Layers()};
  testsupport::TempDataFolder m_data;
  testsupport::RouteFirmware m_firmware;
  std::vector<BusUnit> m_units;
  testsupport::FakeHost m_host;
  testsupport::WorkerClock m_clock;
  bool m_bRestore = false;
  bool m_bActive = false;
  int m_nEventsLeft = 0;
  std::ostringstream m_log;
};

int Seeds() {
  const char* text = std::getenv("ODM_UNIT_SEEDS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : 300;
}

// The seeds of a part: a loaded machine runs each far below the tests'
// time-out.
constexpr int kSeedsAPart = 20;

// The first seed of each part.
std::vector<int> PartStarts() {
  std::vector<int> starts;
  for (int from = 0; from < Seeds(); from += kSeedsAPart) starts.push_back(from);
  return starts;
}

class UnitProperty : public ::testing::TestWithParam<int> {};

TEST_P(UnitProperty, NoOtherUnitIsChangedAndNoSuccessIsSaidOfAUnitThatDidNotTakeIt) {
  const int nTo = std::min(Seeds(), GetParam() + kSeedsAPart);
  for (int seed = GetParam(); seed < nTo; ++seed) {
    const Route& route = kRoutes[unsigned(seed) % std::size(kRoutes)];
    UnitsRun run(unsigned(seed), route);
    std::string why;
    if (!run.Act(&why)) {
      ADD_FAILURE() << "seed " << seed << ", " << route.name << ": " << why << "what happened: " << run.Log();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, UnitProperty, ::testing::ValuesIn(PartStarts()),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "From" + std::to_string(info.param);
                         });

}  // namespace
