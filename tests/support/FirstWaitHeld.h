#pragma once
// A replacement's first wait for the file (platform::ReplaceStep::kWaiting:
// for a writer to let it go, or for it to hold still) held until the test
// lets it go, so that what the user does meanwhile comes while the write
// waits, on a machine of any speed:
//
//   testsupport::FirstWaitHeld held;
//   options.onStep = held.Step();
//   ... a write begins
//   ASSERT_TRUE(held.Waiting(30s));
//   ... the user acts
//   held.LetGo();
//
// Outlives every replacement given its Step.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/EditedFile.h"

namespace testsupport {

class FirstWaitHeld {
 public:
  // The call for ReplaceOptions::onStep.
  std::function<void(platform::ReplaceStep)> Step() {
    return [this](platform::ReplaceStep step) {
      if (step != platform::ReplaceStep::kWaiting) return;
      std::unique_lock lock(m_mutex);
      if (m_bWaiting) return;
      m_bWaiting = true;
      m_changed.notify_all();
      m_changed.wait(lock, [this] { return m_bLetGo; });
    };
  }
  // Whether a replacement has come to its first wait, within bound.
  bool Waiting(std::chrono::milliseconds bound) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, bound, [this] { return m_bWaiting; });
  }
  void LetGo() {
    std::lock_guard lock(m_mutex);
    m_bLetGo = true;
    m_changed.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_bWaiting = false;
  bool m_bLetGo = false;
};

}  // namespace testsupport
