#pragma once
// Kills a file writer the hard way (SIGKILL), in a process of its own, to
// show what a crash leaves behind: a power cut or a kill may come at any
// moment of a write, so every moment is tried.
//
//   KillAtEveryStep(write, args, check)  runs the act write (support/Acts.h)
//       once per step of it, each time killed at the next system call,
//       before it is made (open, write, fsync, close, rename ...; where a
//       run cannot have its calls handed to the tracer, at the entry and
//       the exit of each), until a run ends on its own; check() runs after
//       every kill. This needs the system's tracing (ptrace) of a child;
//       where it is not allowed the result says so.
//   KillAtRandom(writeForEver, args, n, check)  starts the act writeForEver
//       n times and kills it after a random short while once it has begun;
//       check() after each.
//
// The writer is an act (support/Acts.h), run as this process's user; it
// must not use the test's assertions. Its runs are forks of a process of
// their own: the test program started afresh for the sweep, which has no
// thread of its own (a fork of the test's process, which may have threads,
// could hang on a lock one of them held). check() runs in the test's
// process, between two runs.

#include <functional>
#include <set>
#include <string>

#include "support/Acts.h"

namespace testsupport {

struct KillSweep {
  bool bTraced = false;             // false: tracing is not allowed here
  int nKills = 0;                   // runs killed part-way
  std::set<std::string> calls;      // the system calls a kill came before
  std::string strProblem;           // why the sweep could not run, when it did not
};

KillSweep KillAtEveryStep(const Act& write, const ActArgs& args, const std::function<void()>& check);

// Returns the number of kills done (n unless a writer could not be started
// or did not begin).
int KillAtRandom(const Act& writeForEver, const ActArgs& args, int n, const std::function<void()>& check);

}  // namespace testsupport
