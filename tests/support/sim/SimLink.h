#pragma once
// Time on the USB links of simulated devices.
//
// A device with a link model (SimHidDevice::SetLinkModel,
// SimBlueCoreDevice::SetLinkModel) counts the frames every exchange takes on
// its link. Without a link clock that count is all: the device's own clock
// moves on (ElapsedMs) and nothing waits, so tests and benchmarks run at
// once. With a link clock the device also hands each exchange's time to the
// clock, on the thread that made the exchange, once it has let go of its
// own lock: a real-time clock makes the exchange last that long (the
// launcher's --usb-full-speed), a test's clock can stop the transfer at
// chosen moments of link time and look at the program meanwhile.

#include <cstddef>

namespace sim {

// USB full speed as the simulated links model it: one 64-byte packet per
// 1 ms frame.
inline constexpr int kFullSpeedPacketBytes = 64;
inline constexpr int kFullSpeedFrameMs = 1;

// Packets of bytes bytes, packetBytes each (0 for no bytes).
long long LinkPackets(std::size_t bytes, int packetBytes);

class SimLinkClock {
 public:
  virtual ~SimLinkClock() = default;
  // ms of link time have passed for an exchange of the calling thread.
  virtual void Pass(long long ms) = 0;
};

// Real time: every exchange lasts as long as its link time. A thread's
// waits are measured against a running due time, so that what each sleep
// oversleeps does not add up over a transfer.
class SimRealTimeLinkClock final : public SimLinkClock {
 public:
  void Pass(long long ms) override;
};

}  // namespace sim
