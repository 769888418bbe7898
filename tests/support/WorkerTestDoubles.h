#pragma once
// Stand-ins for the tests that run an update worker on its own, without the
// window: a host that records what the worker asks of the user-interface
// thread, and a clock whose waits take no time.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "firmware/UpdateWorker.h"

namespace testsupport {

class FakeHost : public IUpdateHost {
 public:
  void RequestDeviceWait() override { ++m_nWaits; }
  void ArchiveWritten(std::int64_t time) override { m_archived = time; }
  void KeepToolLog(std::string log) override {
    std::lock_guard lock(m_mutex);
    m_toolLog = std::move(log);
  }
  std::string ToolLog() const {
    std::lock_guard lock(m_mutex);
    return m_toolLog;
  }
  void CloseHidHandles(std::function<void()> done) override {
    ++m_nCloses;
    if (m_onClose) m_onClose();
    done();
  }
  std::atomic<int> m_nWaits{0};
  std::atomic<std::int64_t> m_archived{0};
  std::atomic<int> m_nCloses{0};
  // Runs when the worker asks for the main window's handles to be closed.
  std::function<void()> m_onClose;

 private:
  mutable std::mutex m_mutex;
  std::string m_toolLog;
};

// Lets time pass at once, adding it up.
class WorkerClock : public IUpdateClock {
 public:
  void Sleep(int ms) override {
    m_nTotalMs += ms;
    if (m_onTime) m_onTime(m_nTotalMs);
    std::this_thread::yield();
  }
  std::atomic<long long> m_nTotalMs{0};
  // Runs on the worker at the end of each wait with the time passed so far:
  // what happens in the world while the worker waits.
  std::function<void(long long nTotalMs)> m_onTime;
};

// Waits (in real time, with a generous bound) until pred holds.
template <typename Pred>
bool WaitFor(Pred pred) {
  for (int i = 0; i < 20000 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return pred();
}

}  // namespace testsupport
