#pragma once
// The simulated two-chip headset: its two Bluetooth chips' HID interfaces
// (0x5345 and 0x5346) on a bus, each taking the plain part transfer; the
// microcontroller behind the headset's serial converter, an emulator of its
// serial bootloader on a pseudo-terminal; and the sysfs tree that shows the
// headset's hub with the two chips and the converter.
//
//   sim::SimTwoChipHeadset headset(bus, folder);
//   headset.ExpectBluetooth(0x21, part);
//   headset.AddOwnConverter();
//   platform::ScopedLayers layers(headset.WithLoader(bus.Layers()));
//
// The interface that controls the microcontroller answers 0x32 with a
// non-zero byte 3; 0x33 to it resets the microcontroller into its
// bootloader and 0x34 back into its application. Either request to the
// other interface is refused (0x34 as a refusal of the device).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/SerialPorts.h"
#include "support/FakeSysfs.h"
#include "support/sim/SimFirmware.h"
#include "support/sim/SimHid.h"
#include "support/sim/SimStmBootloader.h"

namespace sim {

class SimTwoChipHeadset {
 public:
  // The sysfs tree goes under folder.
  SimTwoChipHeadset(SimBus& bus, const std::filesystem::path& folder);

  // Both chips expect the Bluetooth part and come back with newVersion.
  void ExpectBluetooth(uint8_t partId, const std::string& part, std::array<uint8_t, 4> newVersion = {2, 1, 0, 0});
  // The headset's own converter behind its hub, the emulator's terminal as
  // its port (the port's node missing when bNode is false).
  void AddOwnConverter(bool bNode = true);
  // base with the real process runner and this headset's sysfs tree.
  platform::Layers WithLoader(platform::Layers base) const;

  std::shared_ptr<SimHidDevice> first, second;
  std::shared_ptr<SimFirmwareTransfer> firstTransfer, secondTransfer;
  SimStmBootloader mcu;
  testsupport::FakeSysfs sysfs;
  std::unique_ptr<platform::ISerialPorts> ports;

  // Which interface controls the microcontroller: 0 first, 1 second; -1
  // neither says so, 2 both say so (the second being it).
  int nController = 1;
  // 0x33 is refused (a run that should end there).
  bool bRefuseBootloader = false;
  // Which interface each 0x33 went to (0, 1).
  std::vector<int> bootloaderAskedOf;

 private:
  SimHidDevice* Controller() const;
};

}  // namespace sim
