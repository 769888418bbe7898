/*
 * Keeps a test from hanging on a FIFO that has no writer. ReturnsWithin moves the call to a second
 * thread and watches it from the caller's; FifoRelease leaves the call where it is and watches
 * from a thread of its own. Past the bound, both open and close the FIFO about every 100 ms until
 * the wait is over.
 */
#include "support/Fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace testsupport {
namespace {

// Opened for reading and writing, a FIFO never waits; it gives a waiting
// reader its writer, and its end once closed.
void SetFree(const std::filesystem::path& fifo) {
  const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
}

}  // namespace

bool MakeFifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool ReturnsWithin(const std::function<void()>& call, const std::filesystem::path& fifo,
                   std::chrono::milliseconds bound) {
  std::promise<void> done;
  std::future<void> returned = done.get_future();
  std::thread thread([&] {
    // The call must not throw: an exception leaving this thread would end the process.
    call();
    done.set_value();
  });
  // Settled before the first release, so a call that ends only because it was set free still
  // counts as late.
  const bool bInTime = returned.wait_for(bound) == std::future_status::ready;
  for (int nTry = 0; returned.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready; ++nTry) {
    SetFree(fifo);
    // After about ten seconds of releases the call is stuck elsewhere. Its thread can be neither
    // joined nor dropped, so the run is ended.
    if (nTry == 100) {
      std::fprintf(stderr, "a call waits on something else than %s: the run stops\n", fifo.c_str());
      std::abort();
    }
  }
  thread.join();
  return bInTime;
}

struct FifoRelease::State {
  std::mutex mutex;
  std::condition_variable stop;
  bool bStop = false;
  std::thread thread;
};

FifoRelease::FifoRelease(std::filesystem::path fifo, std::chrono::milliseconds bound) : m_state(std::make_unique<State>()) {
  m_state->thread = std::thread([state = m_state.get(), fifo = std::move(fifo), bound] {
    std::unique_lock lock(state->mutex);
    if (state->stop.wait_for(lock, bound, [&] { return state->bStop; })) return;
    while (!state->stop.wait_for(lock, std::chrono::milliseconds(100), [&] { return state->bStop; })) SetFree(fifo);
  });
}

FifoRelease::~FifoRelease() {
  {
    // Set under the lock, so the thread cannot miss the change between testing bStop and going to
    // sleep. The join then comes before State is freed, which the thread uses through a plain
    // pointer.
    std::lock_guard lock(m_state->mutex);
    m_state->bStop = true;
  }
  m_state->stop.notify_all();
  m_state->thread.join();
}

}  // namespace testsupport
