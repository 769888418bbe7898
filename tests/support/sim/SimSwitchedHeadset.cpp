#include "support/sim/SimSwitchedHeadset.h"

#include <atomic>
#include <optional>
#include <vector>

namespace sim {
namespace {

constexpr uint16_t kManagementBit = 0x8000;
constexpr uint16_t kVersionKey = 0x02A4;

// The firmware the chip holds, as the HID interface reports it.
void ReportChipVersion(SimBlueCoreDevice& chip, SimHidDevice& hid) {
  const std::optional<std::vector<uint16_t>> key = chip.Key(kVersionKey);
  const int n = key && !key->empty() ? (*key)[0] & 0xFF : 0;
  hid.State().version[0] = uint8_t(n / 10);
  hid.State().version[1] = uint8_t(n % 10);
}

// The chip on the bus in firmware-management mode, as the engine finds it.
void ShowInManagementMode(SimBlueCoreDevice& chip, uint16_t model) {
  chip.SetProductId(uint16_t(model | kManagementBit));
  chip.SetConnectable(false);
  chip.Plug();
}

}  // namespace

struct SimSwitchedHeadset::Shared {
  std::atomic<SimSwitch> how{SimSwitch::kSwitches};
};

SimSwitchedHeadset::SimSwitchedHeadset(SimBus& bus, uint16_t model)
    : hid(bus.AddHidDevice(model)),
      engine(bus.AddBlueCoreDevice(uint16_t(model | kManagementBit))),
      m_shared(std::make_shared<Shared>()) {
  engine->Unplug();
  SetVersion(1, 2);
  // The devices hold each other weakly: the bus owns them.
  hid->SetHandler(HIDCMD_PART_DATA_LAST, [shared = m_shared, weakEngine = std::weak_ptr<SimBlueCoreDevice>(engine)](
                                             SimHidDevice& device, const std::vector<uint8_t>& request) {
    const SimSwitch how = shared->how.load();
    if (how == SimSwitch::kRefused) return SimAnswer::Status(kSimStatusRefused);
    if (how == SimSwitch::kSilent) return SimAnswer::Silent();
    // Only the bare request switches: one that carries data is refused and
    // leaves the headset as it is.
    SimAnswer answer = device.DefaultAnswer(request);
    if (!answer.refusal.empty()) return answer;
    if (how == SimSwitch::kLeavesUnanswered) {
      // It restarts at once: the answer never leaves the device.
      device.Unplug();
      if (auto chip = weakEngine.lock()) ShowInManagementMode(*chip, device.ProductId());
      return SimAnswer::Silent();
    }
    if (how == SimSwitch::kStaysAway) {
      device.AfterNextReply([](SimHidDevice& d) { d.Unplug(); });
    } else {
      device.AfterNextReply([weakEngine, model = device.ProductId()](SimHidDevice& d) {
        d.Unplug();
        if (auto chip = weakEngine.lock()) ShowInManagementMode(*chip, model);
      });
    }
    return answer;
  });
  // Restarted after its image, it is the HID interface again.
  engine->OnReturn([weakHid = std::weak_ptr<SimHidDevice>(hid)](SimBlueCoreDevice& chip) {
    chip.Unplug();
    if (auto device = weakHid.lock()) {
      ReportChipVersion(chip, *device);
      device->Plug();
    }
  });
}

void SimSwitchedHeadset::SetVersion(int major, int minor) {
  engine->SetVersion(uint8_t(major * 10 + minor), 0, 0, 0);
  ReportChipVersion(*engine, *hid);
}

void SimSwitchedHeadset::SetNewVersion(int major, int minor) {
  engine->SetNewVersion(uint8_t(major * 10 + minor), 0, 0, 0);
}

void SimSwitchedHeadset::SetSwitch(SimSwitch how) { m_shared->how = how; }

void SimSwitchedHeadset::ShowUpInManagementMode() { ShowInManagementMode(*engine, hid->ProductId()); }

void SimSwitchedHeadset::PowerCycle() {
  // The chip forgets its faults; one that stayed away after applying its
  // image restarts with it (and shows the HID interface).
  engine->PowerCycle();
  engine->Unplug();
  m_shared->how = SimSwitch::kSwitches;
  hid->Unplug();
  ReportChipVersion(*engine, *hid);
  hid->Plug();
}

}  // namespace sim
