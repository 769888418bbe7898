#pragma once
// What the benchmarks share: medians, the process's CPU time and peak
// memory, children started and timed, the short mode and temporary folders.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// Median of the values (0 for none).
double Median(std::vector<double> values);

// CPU seconds of this process so far, every thread, user and system.
double ProcessCpuSeconds();

// Seconds on the monotonic clock (the clock children report on too).
double MonotonicSeconds();

// Growth of this process's resident memory at its peak, from Start on:
// the system's high-water mark is reset to the memory resident at Start.
class PeakGrowth {
 public:
  // False when the high-water mark cannot be reset (GrowthMiB is then -1).
  bool Start();
  double GrowthMiB() const;

 private:
  long m_nStartKiB = -1;
};

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM"), -1 when missing.
long StatusKiB(const char* field);

// Set in the environment (ODM_BENCH_SHORT=1): a run that only shows that
// the benchmarks work (small sizes, one repetition), as the test suite does.
bool ShortMode();

// A folder of its own under the temporary folder, removed with the object.
class TempFolder {
 public:
  explicit TempFolder(const char* prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// One finished child: wall seconds from its start to its end as reaped, its
// CPU (user and system) and its peak resident memory, and how it ended.
struct ChildRun {
  bool bStarted = false;
  int nStatus = -1;  // waitpid's status
  double startSeconds = 0;  // MonotonicSeconds() just before the start
  double wallSeconds = 0;
  double cpuSeconds = 0;
  double peakMiB = 0;
  bool Succeeded() const;
};

struct ChildOptions {
  std::vector<std::string> args;      // args[0] is the program (searched in PATH)
  std::vector<std::string> env;       // "NAME=value" changes to this process's environment
  int nOutputFd = -1;                 // kept open in the child under the same number
  bool bQuiet = true;                 // standard output and error to /dev/null
};

// Starts the child and waits for it.
ChildRun RunChild(const ChildOptions& options);

// Starts the child without waiting (pid, or -1); Reap waits for it.
pid_t StartChild(const ChildOptions& options, double& startSeconds);
ChildRun Reap(pid_t pid, double startSeconds);

}  // namespace bench
