#pragma once
// External programs: one program started with an argument list, its output
// read as it comes, until it ends or the caller stops it.
//
// The program never passes through a shell: each argument reaches it as one
// argument, whatever characters it holds, so that no text from outside (a
// file name, a port) can change what is run. Its standard input is empty,
// its standard output and error come through one pipe, and it inherits no
// other open file of this program.
//
// The layer in use is platform::Current().process; Processes() gives it, or
// a system on which no program starts while none is installed.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ProcessResult {
  bool bStarted = false;    // the program could be started
  bool bCancelled = false;  // stopped because the caller asked for it
  // It ended by itself (not by a signal) with nExitStatus; false too when
  // how it ended is unknown (its status was taken by someone else): it did
  // not finish as far as this program can tell.
  bool bExited = false;
  int nExitStatus = -1;

  // Started, ended by itself with status 0, not stopped.
  bool Succeeded() const { return bStarted && !bCancelled && bExited && nExitStatus == 0; }
};

class IProcessRunner {
 public:
  // Receives the program's output (standard output and error as they
  // interleave), in chunks as they arrive; on the thread that called Run.
  using Output = std::function<void(std::string_view chunk)>;
  // Asked at least every kProcessPollMs while the program runs; true stops it.
  using Cancelled = std::function<bool()>;

  virtual ~IProcessRunner() = default;

  // Runs argv[0] (a path, or a name looked up in PATH) with argv[1..] as its
  // arguments and returns once it has ended and its output has been read. A
  // program asked to stop gets SIGTERM, and SIGKILL when it has not ended
  // kProcessStopGraceMs later; so do the processes it started itself.
  virtual ProcessResult Run(const std::vector<std::string>& argv, const Output& onOutput,
                            const Cancelled& cancelled) = 0;
};

constexpr int kProcessPollMs = 50;
constexpr int kProcessStopGraceMs = 1000;

// The installed layer, or one on which nothing starts.
IProcessRunner& Processes();

// The real runner of a Linux system (posix_spawn). The process-wide instance.
IProcessRunner* RealProcessRunner();

}  // namespace platform
