#pragma once
// Kills a file writer the hard way (SIGKILL), in a child process, to show
// what a crash leaves behind: a power cut or a kill may come at any moment
// of a write, so every moment is tried.
//
//   KillAtEveryStep(write, check)  runs write() in a child once per step of
//       it, each time killed at the next system-call boundary (entry or
//       exit of each call: open, write, fsync, close, rename ...), until a
//       run ends on its own; check() runs after every kill. This needs the
//       system's tracing (ptrace) of a child; where it is not allowed the
//       result says so.
//   KillAtRandom(writeForEver, n, check)  starts writeForEver() in a child n
//       times and kills it after a random short while; check() after each.
//
// The writer runs in a fresh child of a test process that starts no threads
// of its own in it; it must not use the test's assertions.

#include <functional>
#include <set>
#include <string>

namespace testsupport {

struct KillSweep {
  bool bTraced = false;             // false: tracing is not allowed here
  int nKills = 0;                   // runs killed part-way
  std::set<std::string> calls;      // the system calls a kill came at (entry or exit)
  std::string strProblem;           // why the sweep could not run, when it did not
};

KillSweep KillAtEveryStep(const std::function<void()>& write, const std::function<void()>& check);

// Returns the number of kills done (n unless a child could not be started).
int KillAtRandom(const std::function<void()>& writeForEver, int n, const std::function<void()>& check);

}  // namespace testsupport
