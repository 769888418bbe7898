#include "support/sim/SimLink.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// How far a thread may have fallen behind its due time and still catch up:
// a thread that was busy longer than that starts afresh rather than
// hurrying through the next exchanges.
constexpr std::chrono::milliseconds kCatchUp{5};

}  // namespace

long long LinkPackets(std::size_t bytes, int packetBytes) {
  if (packetBytes <= 0 || bytes == 0) return 0;
  return (static_cast<long long>(bytes) + packetBytes - 1) / packetBytes;
}

void SimRealTimeLinkClock::Pass(long long ms) {
  if (ms <= 0) return;
  thread_local Clock::time_point due{};
  due = std::max(due, Clock::now() - kCatchUp) + std::chrono::milliseconds(ms);
  std::this_thread::sleep_until(due);
}

}  // namespace sim
