#pragma once
// A simulated unit that holds its answer until the test lets it go, and the
// window's event loop counted meanwhile: whether the window goes on while a
// unit is silent or slow is seen by the order of what happens, not by time.
//
// HoldingLinkClock is a unit's link clock (SimHidDevice::SetLinkClock,
// SimBlueCoreDevice::SetLinkModel): the link hands it the time of every
// exchange on the thread that made the exchange, and while the test holds
// the unit, that thread waits there. RunWhileHeld runs what the window does
// (it returns once the exchange and what follows it have ended) with a timer
// of the window's thread that ticks on every turn of its event loop: the
// ticks that come while an exchange waits on the held unit are counted, and
// after enough of them the timer lets the unit go. A window whose own thread
// made the exchange turns no loop while it waits: the unit is let go by the
// fail-safe only, and no tick is counted.
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "support/sim/SimLink.h"

namespace testsupport {

class HoldingLinkClock final : public sim::SimLinkClock {
 public:
  // The next exchange (and every one after it until Release) waits.
  void Hold() {
    std::lock_guard lock(m_mutex);
    m_bHold = true;
    m_bHeld = false;
    m_bFailSafe = false;
  }
  void Release() {
    std::lock_guard lock(m_mutex);
    m_bHold = false;
    m_changed.notify_all();
  }
  // Only an exchange of at least nMs of link time is held (a device's
  // restart, not its reports); 0 (the default): every one.
  void HoldOnlyFrom(long long nMs) {
    std::lock_guard lock(m_mutex);
    m_nHoldFromMs = nMs;
  }
  // An exchange waits on the unit now.
  bool IsHeld() {
    std::lock_guard lock(m_mutex);
    return m_bHold && m_bHeld;
  }
  bool ReleasedByFailSafe() {
    std::lock_guard lock(m_mutex);
    return m_bFailSafe;
  }
  std::thread::id HeldOn() {
    std::lock_guard lock(m_mutex);
    return m_heldOn;
  }
  // An exchange was made on thread (held or not): the window's thread asked
  // the unit itself.
  bool PassedOn(std::thread::id thread) {
    std::lock_guard lock(m_mutex);
    return std::find(m_passedOn.begin(), m_passedOn.end(), thread) != m_passedOn.end();
  }

  void Pass(long long ms) override {
    std::unique_lock lock(m_mutex);
    if (std::find(m_passedOn.begin(), m_passedOn.end(), std::this_thread::get_id()) == m_passedOn.end()) {
      m_passedOn.push_back(std::this_thread::get_id());
    }
    if (!m_bHold || ms < m_nHoldFromMs) return;
    m_bHeld = true;
    m_heldOn = std::this_thread::get_id();
    // A fail-safe far beyond a test's turns of the loop: a window's thread
    // that waits here is seen by the order of what it did.
    if (!m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return !m_bHold; })) {
      m_bFailSafe = true;
      m_bHold = false;
    }
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_bHold = false;
  bool m_bHeld = false;
  bool m_bFailSafe = false;
  long long m_nHoldFromMs = 0;
  std::thread::id m_heldOn;
  std::vector<std::thread::id> m_passedOn;
};

struct HeldRun {
  int nTicksWhileHeld = 0;  // turns of the window's loop while the unit held its answer
  bool bFailSafe = false;   // the unit was let go by the fail-safe, not by the window's timer
};

// Holds the unit, runs action on the window's thread, and lets the unit go
// after nTicks ticks of the window's timer while it held its answer;
// atFirstHeldTick runs on the window's thread at the first of them (a
// close, a click while the exchange waits).
inline HeldRun RunWhileHeld(HoldingLinkClock& clock, const std::function<void()>& action, int nTicks = 5,
                            const std::function<void()>& atFirstHeldTick = {}) {
  HeldRun run;
  QTimer ticker;
  ticker.setInterval(0);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (!clock.IsHeld()) return;
    if (++run.nTicksWhileHeld == 1 && atFirstHeldTick) atFirstHeldTick();
    if (run.nTicksWhileHeld >= nTicks) clock.Release();
  });
  clock.Hold();
  ticker.start();
  action();
  ticker.stop();
  clock.Release();
  run.bFailSafe = clock.ReleasedByFailSafe();
  return run;
}

}  // namespace testsupport
