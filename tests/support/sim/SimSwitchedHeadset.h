#pragma once
// The simulated headset of the models that are switched over HID into the
// DFU engine's firmware-management mode. In normal mode it is its HID
// interface (the model code); the switch request (HIDCMD_PART_DATA_LAST
// without data) makes it leave the bus once it has answered and come back as
// a BlueCore device in firmware-management mode (the model code with bit
// 15), which the engine takes over. The request with data is refused, as
// outside any firmware transfer, and switches nothing. Once it has applied an image it restarts as the
// HID interface again, running the firmware its chip now holds.
//
//   sim::SimSwitchedHeadset headset(bus, 0x6020);
//   headset.SetVersion(4, 2);
//   headset.SetNewVersion(4, 3);
//   ... the update ...
//   EXPECT_EQ(headset.engine->ReceivedImage(), file);
//
// One chip, one firmware: the HID interface reports the version the engine
// device keeps in its store (key 0x02A4, major and minor as one number).
// Faults: SetSwitch (the switch refused, left unanswered, the headset
// restarting before it answers, or never showing up in firmware-management
// mode), and those of the two
// devices (the engine device's FailActivity, RefuseStart, SetReturn; the HID
// interface's). PowerCycle undoes them all.

#include <cstdint>
#include <memory>

#include "support/sim/SimBlueCore.h"
#include "support/sim/SimHid.h"

namespace sim {

// What the headset does with the switch request.
enum class SimSwitch {
  kSwitches,          // answers, leaves the bus and comes back in firmware-management mode
  kRefused,           // answers with a failure status and stays in normal mode
  kSilent,            // takes the request, never answers, stays in normal mode
  kStaysAway,         // answers and leaves the bus, never shows up in firmware-management mode
  kLeavesUnanswered,  // restarts before it answers: leaves the bus at once and comes back in
                      // firmware-management mode
};

class SimSwitchedHeadset {
 public:
  // In normal mode, running 1.2, on bus; the engine device is not plugged in.
  SimSwitchedHeadset(SimBus& bus, uint16_t model);
  SimSwitchedHeadset(const SimSwitchedHeadset&) = delete;
  SimSwitchedHeadset& operator=(const SimSwitchedHeadset&) = delete;

  // The firmware the headset runs now (both interfaces report it), and the
  // one it runs after it has applied an image.
  void SetVersion(int major, int minor);
  void SetNewVersion(int major, int minor);
  void SetSwitch(SimSwitch how);
  // A headset that stayed away after the switch shows up in
  // firmware-management mode now.
  void ShowUpInManagementMode();
  // The user switches the headset off and on: it is the HID interface in
  // normal mode again, running what its chip holds (the new firmware when it
  // stayed away after applying its image), and no fault stays.
  void PowerCycle();

  std::shared_ptr<SimHidDevice> hid;
  std::shared_ptr<SimBlueCoreDevice> engine;

 private:
  struct Shared;
  std::shared_ptr<Shared> m_shared;
};

}  // namespace sim
