#pragma once
// External programs: one program started with an argument list, its output
// read as it comes, until it ends or the caller stops it.
//
// The program never passes through a shell: each argument reaches it as one
// argument, whatever characters it holds, so that no text from outside (a
// file name, a port) can change what is run. Its standard input is empty,
// its standard output and error come through one pipe, and it inherits no
// other open file of this program (but, where asked, a channel of its own).
//
// A child that inherits an open file has it closed once more when it execs
// (close-on-exec) or ends, and a close of a file on a network share asks the
// share's server: a share that does not answer holds the child before it
// runs, and a file of the data folder would be the child's too. So every
// program is started by the process starter, a small process of this
// program's made by a maker that StartProcessStarter forks first thing in
// main(), before any file is opened: neither keeps a file of this program
// open, and their children neither inherit nor close one. A starter that
// has gone or does not answer is replaced by a new one from the maker.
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
  // how it ended is unknown (the starter went before it told): it did not
  // finish as far as this program can tell.
  bool bExited = false;
  int nExitStatus = -1;

  // Started, ended by itself with status 0, not stopped.
  bool Succeeded() const { return bStarted && !bCancelled && bExited && nExitStatus == 0; }
};

// The descriptor of the channel a program is given for itself alone.
constexpr int kProgramChannelFd = 3;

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
  // Where onChannel is given, the program's descriptor kProgramChannelFd is
  // a pipe of its own, apart from its output: what it writes there comes to
  // onChannel (on the thread that called Run), whatever else it says.
  virtual ProcessResult Run(const std::vector<std::string>& argv, const Output& onOutput,
                            const Cancelled& cancelled, const Output& onChannel) = 0;
  ProcessResult Run(const std::vector<std::string>& argv, const Output& onOutput, const Cancelled& cancelled) {
    return Run(argv, onOutput, cancelled, {});
  }
};

constexpr int kProcessPollMs = 50;
constexpr int kProcessStopGraceMs = 1000;
// How long a starter may take to take a program, at most (milliseconds of
// a machine however busy): one that has not by then (stopped) is ended and
// the program goes to a new one.
constexpr int kStarterAnswerMs = 2000;

// The installed layer, or one on which nothing starts.
IProcessRunner& Processes();

// The real runner of a Linux system (through the process starter). The
// process-wide instance.
IProcessRunner* RealProcessRunner();

// Makes the maker of process starters, once; false where it cannot be
// made. Called first thing in main(), while the process has no thread and
// no file open but its standard ones: every starter comes from it, the
// first and each one made again after a starter went (killed) or was ended
// (stopped), as cleanly. Where main() did not, the first program started
// makes it, from a process that may then hold files: the maker closes them
// once, and only it waits for that close. A maker that has gone is not made
// again (it would come from this process): no program starts any more.
bool StartProcessStarter();

// Starts a program that runs on its own (its end is collected by the
// starter), with the standard input empty and this program's standard
// output and error, and returns at once: the start is waited for on a
// thread of its own (LeftWork), which then calls onKnown with true once the
// program runs, false where it could not be started (within
// kStarterAnswerMs of its starter's word, twice that where a starter that
// does not answer was ended).
void StartProgram(const std::vector<std::string>& argv, std::function<void(bool bStarted)> onKnown);

}  // namespace platform
