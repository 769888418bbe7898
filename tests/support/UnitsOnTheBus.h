#pragma once
// Units of one model on the simulated bus, for the tests that follow the
// unit the window recognised through the moments of an act: each unit's
// interfaces and the simulators of its transfer, what it received that
// changes it, and what happens to it meanwhile (it is pulled, plugged in
// again where it was or elsewhere, falls silent, or tells no address in
// its update mode); and an action run at a moment of the act
// (MomentHook): at the act's first wait after the moment came, on the
// act's own thread, as the world changes while the program waits.
//
//   testsupport::BusUnit unit = ...;                 // its interfaces, its transfer
//   testsupport::MomentHook moment(m_clock.m_onTime);  // the page's and the worker's clock
//   moment.Set([&] { unit.Pull(); other.Plug(); });
//   moment.ArmAtFinish(unit);                       // as it takes its finish
//   ... the act ...
//   EXPECT_EQ(other.Changes(), 0);
//
// UnitsChipPath identifies the units the program does not find over HID
// itself (it asks them nothing), as the user's identification would.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "device/SubPages.h"
#include "firmware/ControlReportTransfer.h"
#include "support/PackageBuilder.h"
#include "support/sim/SimControlTransfer.h"
#include "support/sim/SimFirmware.h"
#include "support/sim/SimHid.h"
#include "support/sim/SimModelParams.h"
#include "transport/BlueCorePath.h"
#include "transport/HidReports.h"
#include "transport/RecognitionHost.h"

namespace testsupport {

// Whether a request a HID device received changes it (is not a question).
inline bool ChangesTheDevice(const sim::SimHidDevice& device, const std::vector<uint8_t>& request) {
  const std::size_t at = device.Family() == sim::SimFamily::Control ? 2 : 1;
  if (request.size() <= at) return false;
  switch (request[at]) {
    case HIDCMD_GET_VERSION:
    case HIDCMD_GET_ADDRESS:
    case HIDCMD_GET_PARAM:
    case HIDCMD_QUERY_STATE:
    case HIDCMD_QUERY_READY:
      return false;
    default:
      return true;
  }
}

// The command of a request a HID device received.
inline uint8_t CommandOf(const sim::SimHidDevice& device, const std::vector<uint8_t>& request) {
  const std::size_t at = device.Family() == sim::SimFamily::Control ? 2 : 1;
  return request.size() > at ? request[at] : 0;
}

// One unit on the bus: its interfaces (the first its own), the simulators
// of its transfer, and its auxiliary interface.
struct BusUnit {
  std::vector<std::shared_ptr<sim::SimHidDevice>> interfaces;
  std::shared_ptr<sim::SimFirmwareTransfer> transfer;
  std::shared_ptr<sim::SimControlTransfer> control;
  std::shared_ptr<sim::SimHidDevice> aux;
  std::string name;

  std::vector<std::shared_ptr<sim::SimHidDevice>> All() const {
    std::vector<std::shared_ptr<sim::SimHidDevice>> all = interfaces;
    if (aux) all.push_back(aux);
    return all;
  }

  // Its address as its first interface tells it.
  std::string Address() const {
    const auto& a = interfaces.front()->State().address;
    char text[32];
    std::snprintf(text, sizeof text, "%02X%02X%02X[%02X%02X%02X]", a[0], a[1], a[2], a[3], a[4], a[5]);
    return text;
  }

  // The requests that changed it so far, on each of its interfaces.
  int Changes() const {
    int n = 0;
    for (const auto& device : All()) {
      for (const std::vector<uint8_t>& request : device->Requests()) n += ChangesTheDevice(*device, request) ? 1 : 0;
    }
    return n;
  }
  // Every request it received so far.
  int Requests() const {
    int n = 0;
    for (const auto& device : All()) n += int(device->Requests().size());
    return n;
  }

  bool IsPresent() const { return interfaces.front()->IsPresent(); }
  void Pull() const {
    for (const auto& device : All()) device->Unplug();
  }
  void Plug() const {
    for (const auto& device : All()) device->Plug();
  }
  // Plugged in again elsewhere: its interfaces together at a port of their
  // own (as one USB device, or behind the unit's hub), its auxiliary
  // interface at another, listed after every other device.
  void MoveElsewhere(sim::SimBus& bus) const {
    bus.Hid().MoveUnit(interfaces);
    if (aux) bus.Hid().Move(aux);
  }
  // It stops answering, on every interface.
  void FallSilent() const {
    for (const auto& device : All()) device->FallSilentAfter(0);
  }
  // It refuses the address question from now on, as a unit that cannot tell
  // its address in the mode it is in.
  void TellNoAddress() const {
    for (const auto& device : All()) {
      device->SetHandler(HIDCMD_GET_ADDRESS, [](sim::SimHidDevice&, const std::vector<uint8_t>&) {
        return sim::SimAnswer::Status(sim::kSimStatusRefused);
      });
    }
  }
};

// How a route's unit takes its firmware.
enum class UnitForm {
  kParts,          // the plain part transfer over its interface
  kTwoInterfaces,  // the same, the unit showing two interfaces of its model
  kImage,          // one image, its interface reopened, a restart and the resume
  kCommandReports, // command reports with CRC, a restart and the resume
  kAuxThenImage,   // an auxiliary image through its auxiliary interface, then one image
};

// The firmware of a route's units: what the server offers (2.0) and the
// backup of the firmware they run (1.2), as their packages carry them.
struct RouteFirmware {
  std::string part1 = PatternBytes(2500, 7);
  std::string part2 = PatternBytes(300, 8);
  std::string backup1 = PatternBytes(2400, 9);
  std::string image = PatternBytes(2100, 4);
  std::string auxImage = PatternBytes(100, 3);

  // The package of the offered firmware, or of the backup.
  std::string Package(int nModel, UnitForm form, bool bBackup) const {
    PackageBuilder b;
    b.Model(std::uint32_t(nModel));
    if (bBackup) return b.AddPart(0, 1, backup1).Build().bytes;
    switch (form) {
      case UnitForm::kCommandReports: return b.AddPart(1, 1, image).Build().bytes;
      case UnitForm::kImage: return b.AddPart(0, 1, part1).Build().bytes;
      case UnitForm::kAuxThenImage:
        return b.AddPart(0, 1, part1).AddPart(0, 2, auxImage).AddPart(0, 3, part2).Build().bytes;
      default: return b.AddPart(0, 1, part1).AddPart(0, 2, part2).Build().bytes;
    }
  }
};

// A unit of nModel in form on the bus, running 1.2, taking the offered
// firmware (it comes back with 2.0) and, in the forms of one image and of
// parts, the backup (1.2).
inline BusUnit MakeBusUnit(sim::SimBus& bus, int nModel, UnitForm form, const RouteFirmware& firmware,
                           const std::string& name) {
  BusUnit unit;
  unit.name = name;
  auto first = bus.AddHidDevice(uint16_t(nModel));
  first->State().version = {1, 2, 0, 0, 0, 0, 0, 0};
  first->State().name = name;
  unit.interfaces.push_back(first);
  if (form == UnitForm::kCommandReports) {
    unit.control = sim::SimControlTransfer::Attach(first);
    unit.control->SetNewVersion({2, 0, 0, 0});
    unit.control->ExpectImages({firmware.image});
    unit.control->SetPartVersion(1, {1, 2, 0, 0, 0});
    return unit;
  }
  unit.transfer = sim::SimFirmwareTransfer::Attach(first);
  unit.transfer->SetNewVersion({2, 0, 0, 0});
  if (form == UnitForm::kImage || form == UnitForm::kAuxThenImage) {
    unit.transfer->SetForm({true, true});
    unit.transfer->ExpectParts({{0, firmware.part1}});
    unit.transfer->AlsoTake({{0, firmware.backup1}}, {1, 2, 0, 0});
  } else {
    unit.transfer->ExpectParts({{1, firmware.part1}, {2, firmware.part2}});
    unit.transfer->AlsoTake({{1, firmware.backup1}}, {1, 2, 0, 0});
  }
  if (form == UnitForm::kTwoInterfaces) {
    // Its second chip's interface in the same USB device.
    auto second = bus.AddHidDevice(uint16_t(nModel));
    second->SetPlace(first->Place());
    second->State().version = first->State().version;
    second->State().params = sim::ModelParameters(uint16_t(nModel), 2);
    unit.interfaces.push_back(second);
  }
  if (form == UnitForm::kAuxThenImage) {
    unit.aux = bus.AddHidDevice(kAuxInterfaceProductId);
    auto auxControl = sim::SimControlTransfer::Attach(unit.aux);
    auxControl->ExpectImages({firmware.auxImage});
  }
  return unit;
}

// An action run once at a moment of an act: at the first wait of the act's
// clock after the moment came (Arm, or the unit's finish).
class MomentHook {
 public:
  // onTime: what a test clock runs at the end of each wait (the m_onTime of
  // the window tests' clock and of the workers').
  explicit MomentHook(std::function<void(long long nTotalMs)>& onTime) : m_onTime(onTime) {
    m_onTime = [this](long long) { RunIfDue(); };
  }
  ~MomentHook() { m_onTime = nullptr; }
  MomentHook(const MomentHook&) = delete;
  MomentHook& operator=(const MomentHook&) = delete;

  void Set(std::function<void()> action) {
    std::lock_guard lock(m_mutex);
    m_action = std::move(action);
  }
  // Runs at every wait after the action (what the window shows meanwhile).
  void SetAfter(std::function<void()> after) {
    std::lock_guard lock(m_mutex);
    m_after = std::move(after);
  }
  // The moment is now.
  void Arm() { m_bArmed = true; }
  // The moment comes as the unit receives its finish.
  void ArmAtFinish(const BusUnit& unit) {
    for (const auto& device : unit.All()) {
      sim::SimHidDevice* pDevice = device.get();
      device->SetWriteFilter([this, pDevice, taken = device->WriteFilter()](const std::vector<uint8_t>& request) {
        if (CommandOf(*pDevice, request) == HIDCMD_FINISH) m_bArmed = true;
        return !taken || taken(request);
      });
    }
  }
  bool Ran() const { return m_bRan; }

 private:
  void RunIfDue() {
    std::function<void()> action;
    {
      std::lock_guard lock(m_mutex);
      if (!m_bArmed) return;
      action = m_bRan ? m_after : m_action;
      m_bRan = true;
    }
    if (action) action();
  }

  std::function<void(long long nTotalMs)>& m_onTime;
  std::mutex m_mutex;
  std::function<void()> m_action;
  std::function<void()> m_after;
  std::atomic<bool> m_bArmed{false};
  std::atomic<bool> m_bRan{false};
};

// The identification of the units the program does not find over HID: the
// unit looked for after an operation (by its address), or, asked afresh,
// the first of the units present (the one the user identifies).
class UnitsChipPath : public IBlueCorePath {
 public:
  UnitsChipPath(int nModel, std::vector<const BusUnit*> units) : m_nModel(nModel), m_units(std::move(units)) {}

  BlueCoreOutcome Identify(IRecognitionHost& host, const CDeviceProfile*) override {
    host.CloseHidHandles();
    BlueCoreOutcome outcome;
    const UnitIdentity sought = host.SoughtUnit();
    const BusUnit* found = nullptr;
    bool bOther = false;
    for (const BusUnit* unit : m_units) {
      if (!unit->interfaces.front()->IsPresent()) continue;
      const bool bIt = sought.TellsAddress() ? sought.IsAddressOfUnit(unit->Address()) : unit == m_units.front();
      if (bIt) found = unit;
      bOther = bOther || !bIt;
    }
    if (found == nullptr) {
      if (bOther && sought.TellsAddress()) outcome.nResult = RR_OTHER_UNIT;
      return outcome;
    }
    if (m_bOpensInterfaces) {
      host.HidDevice() = platform::Hid().Open(found->interfaces.front()->Path()).handle;
      if (found->interfaces.size() > 1) host.HidDevice2() = platform::Hid().Open(found->interfaces[1]->Path()).handle;
    }
    const sim::SimDeviceState& state = found->interfaces.front()->State();
    CDeviceProfile& p = host.Profile();
    p.m_nModel = m_nModel;
    p.m_nVersionMajor = p.m_nVersion01Major = state.version[0];
    p.m_nVersionMinor = p.m_nVersion01Minor = state.version[1];
    p.m_nVersion02Major = state.version[0];
    p.m_nVersion02Minor = state.version[1];
    p.m_strDeviceName = state.name;
    if (!m_bHideAddress) p.m_strBdAddress = found->Address();
    host.SetValue(SharedValue::DeviceTarget, m_nModel);
    host.SetValue(SharedValue::UsbStatus, m_nModel);
    host.SetValue(SharedValue::Recognized, 1);
    SubPageState pages;
    GetSubPages(m_nModel, p.m_nVersionMajor, p.m_nVersionMinor, &pages.nCount, pages.anKinds, &pages.nCurrent,
                host.Value(SharedValue::HidVariant1));
    host.SetSubPages(pages);
    outcome.nResult = RR_RECOGNIZED;
    outcome.report.counters = {1, m_nModel, 0, 1, 1, 0, 0};
    return outcome;
  }

  // The unit's identification reads no address (as one found in
  // firmware-management mode).
  bool m_bHideAddress = false;
  // The identification leaves the window the unit's interfaces open, as a
  // recognition that found them does.
  bool m_bOpensInterfaces = false;

 private:
  int m_nModel;
  std::vector<const BusUnit*> m_units;  // the first is the unit recognised afresh
};

}  // namespace testsupport
