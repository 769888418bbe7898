#pragma once
// An open file descriptor, closed when it goes out of scope.

#include <unistd.h>

namespace platform {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : m_fd(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return m_fd; }
  // Hands the descriptor over: no longer closed here.
  int Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  // Keeps fd instead, the one before closed.
  void Reset(int fd) {
    Close();
    m_fd = fd;
  }
  // Closes it now. False when the close reports an error (of a file
  // written: not all of it may have reached the medium).
  bool Close() {
    const int fd = m_fd;
    m_fd = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int m_fd;
};

}  // namespace platform
