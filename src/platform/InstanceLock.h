#pragma once
// One running program per user. The first start holds a lock file in the
// user's runtime folder and listens on a socket beside it; a second start
// finds the lock taken, knocks on the socket (the first one then brings its
// window to the front) and ends, so that two programs never talk to one
// device at the same time.
//
// The lock is the system's file lock: it goes with the process that held it,
// so a lock left by a program that crashed is simply taken over, and so is
// the socket file it left.

#include <filesystem>

namespace platform {

// The folder of the lock, always absolute and private (this user's, and no
// one else may write to it): $XDG_RUNTIME_DIR when it names such a folder;
// else "OrvalisDeviceManager-<uid>" in the temporary folder ($TMPDIR, or
// /tmp), created private when missing; else, when the temporary folder is
// missing or the folder there is not private (another user made it first),
// "OrvalisDeviceManager/run" in the user's cache folder ($XDG_CACHE_HOME, or
// ~/.cache), created private when missing. Empty when none can be had.
std::filesystem::path RuntimeFolder();

class InstanceLock {
 public:
  // folder: where the lock and the socket live (the runtime folder).
  explicit InstanceLock(std::filesystem::path folder = RuntimeFolder());
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  enum class Result {
    First,        // this process holds the lock
    Running,      // another start of the program holds it
    Unavailable,  // the folder cannot hold a lock (missing, or not private)
  };
  // Takes the lock when it is free and then listens for later starts.
  Result Acquire();

  // The first start: the socket to watch (readable when a later start
  // knocks), -1 when there is none.
  int ListenFd() const { return m_nListenFd; }
  // Answers the knocks that have arrived; true when there was one.
  bool TakeKnocks();

  // A later start: asks the running one to show its window, waiting up to
  // nWaitMs for it to listen (it may be starting itself). False when no
  // program answered.
  bool KnockOnRunning(int nWaitMs = 2000);

 private:
  std::filesystem::path m_folder;
  int m_nLockFd = -1;
  int m_nListenFd = -1;
};

}  // namespace platform
