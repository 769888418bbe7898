#pragma once
// A FIFO in a file's place, for the reads that must refuse one at once: a
// read that opens it as a file waits for a writer that never comes.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace testsupport {

// Makes a FIFO at path (nothing may be there); false when it cannot.
bool MakeFifo(const std::filesystem::path& path);

// Runs call on a thread of its own; true when it returned within bound. A
// call still waiting after the bound is set free (fifo is opened and closed
// again, so that a reader sees its end) and joined, so that a test of a read
// that waits fails instead of hanging the run.
bool ReturnsWithin(const std::function<void()>& call, const std::filesystem::path& fifo,
                   std::chrono::milliseconds bound = std::chrono::seconds(10));

// While it lives, sets free whatever waits on fifo for longer than bound
// (as ReturnsWithin does), for a test on the user-interface thread: a read
// that waits then fails the test's checks instead of hanging the run.
class FifoRelease {
 public:
  FifoRelease(std::filesystem::path fifo, std::chrono::milliseconds bound = std::chrono::seconds(10));
  ~FifoRelease();
  FifoRelease(const FifoRelease&) = delete;
  FifoRelease& operator=(const FifoRelease&) = delete;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace testsupport
