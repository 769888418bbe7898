#include "support/Fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace testsupport {

bool MakeFifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool ReturnsWithin(const std::function<void()>& call, const std::filesystem::path& fifo,
                   std::chrono::milliseconds bound) {
  std::promise<void> done;
  std::future<void> returned = done.get_future();
  std::thread thread([&] {
    call();
    done.set_value();
  });
  const bool bInTime = returned.wait_for(bound) == std::future_status::ready;
  for (int nTry = 0; returned.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready; ++nTry) {
    // Opened for reading and writing, a FIFO never waits; it gives a waiting
    // reader its writer, and its end once closed.
    const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    if (nTry == 100) {
      std::fprintf(stderr, "a call waits on something else than %s: the run stops\n", fifo.c_str());
      std::abort();
    }
  }
  thread.join();
  return bInTime;
}

}  // namespace testsupport
