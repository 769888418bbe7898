/*
 * Wires two simulated HID chips, the emulated microcontroller and a fake sysfs tree into one
 * headset. The request handlers look up nController and bRefuseBootloader when a request comes in,
 * so a test can change either between requests. They capture this and plain device pointers, so
 * the headset has to stay alive while its chips can still be asked.
 */
#include "support/sim/SimTwoChipHeadset.h"

#include "platform/ProcessRunner.h"

namespace sim {
namespace {

constexpr uint8_t kCmdWhoControls = 0x32;
constexpr uint8_t kCmdBootloader = 0x33;
constexpr uint8_t kCmdRunApplication = 0x34;

}  // namespace

SimTwoChipHeadset::SimTwoChipHeadset(SimBus& bus, const std::filesystem::path& folder)
    : first(bus.AddHidDevice(0x5345)),
      second(bus.AddHidDevice(0x5346)),
      firstTransfer(SimFirmwareTransfer::Attach(first)),
      secondTransfer(SimFirmwareTransfer::Attach(second)),
      sysfs(folder),
      ports(platform::MakeLinuxSerialPorts(sysfs.Sys(), sysfs.Dev())) {
  for (const auto& device : {first, second}) {
    SimHidDevice* d = device.get();
    device->SetHandler(kCmdWhoControls, [this, d](SimHidDevice&, const std::vector<uint8_t>&) {
      SimAnswer answer;
      // With nController at 2 both chips answer 1; at -1 Controller() is null, matches neither
      // device, and both answer 0.
      answer.body = {uint8_t(nController == 2 || d == Controller() ? 1 : 0)};
      return answer;
    });
    device->SetHandler(kCmdBootloader, [this, d](SimHidDevice&, const std::vector<uint8_t>&) {
      // Noted before the refusal, so that a request to the wrong chip or a refused one is recorded
      // too.
      bootloaderAskedOf.push_back(d == first.get() ? 0 : 1);
      if (d != Controller() || bRefuseBootloader) return SimAnswer::Status(kSimStatusRefused);
      mcu.SetBootloaderMode(true);
      return SimAnswer::Status(0);
    });
    device->SetHandler(kCmdRunApplication, [this, d](SimHidDevice&, const std::vector<uint8_t>&) {
      if (d != Controller()) return SimAnswer::Refused("not the interface of the microcontroller");
      mcu.SetBootloaderMode(false);
      return SimAnswer::Status(0);
    });
  }
  // Its chips behind its hub, where the bus tells them.
  first->SetPlace("1-2.1");
  second->SetPlace("1-2.2");
  sysfs.AddUsbDevice("1-2", 0x05E3, 0x0608);  // the headset's hub
  sysfs.AddUsbDevice("1-2.1", 0x2F7B, 0x5345);
  // The node carries the file name of the chip's HID path, which ties the sysfs entry to the
  // simulated device.
  sysfs.AddHidNode("1-2.1", std::filesystem::path(first->Path()).filename().string());
  sysfs.AddUsbDevice("1-2.2", 0x2F7B, 0x5346);
  sysfs.AddHidNode("1-2.2", std::filesystem::path(second->Path()).filename().string());
}

void SimTwoChipHeadset::ExpectBluetooth(uint8_t partId, const std::string& part, std::array<uint8_t, 4> newVersion) {
  for (const auto& transfer : {firstTransfer, secondTransfer}) {
    transfer->ExpectParts({{partId, part}});
    transfer->SetNewVersion(newVersion);
  }
}

void SimTwoChipHeadset::AddOwnConverter(bool bNode) {
  sysfs.AddUsbDevice("1-2.3", platform::kSerialConverterVendorId, 0x6001);
  sysfs.AddTerminal("1-2.3", "ttyUSB1", mcu.PortPath(), bNode);
}

platform::Layers SimTwoChipHeadset::WithLoader(platform::Layers base) const {
  base.process = platform::RealProcessRunner();
  base.serial = ports.get();
  return base;
}

SimHidDevice* SimTwoChipHeadset::Controller() const {
  // At 2 the second chip is the one obeyed, although both claim control.
  if (nController < 0) return nullptr;
  return nController == 0 ? first.get() : second.get();
}

}  // namespace sim
