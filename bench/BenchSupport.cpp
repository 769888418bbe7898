/*
 * Measures time and memory for the benchmarks, through the C library's clocks and usage counters
 * and through Linux's /proc files. A child passes through two steps: StartChild builds its
 * environment and arguments and notes the start time, and Reap takes that pid and time, waits, and
 * fills a ChildRun. RunChild does both at once. PeakGrowth needs Start before GrowthMiB, since the
 * growth is counted from the memory Start recorded.
 */
#include "BenchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

extern char** environ;

namespace bench {

// Sorts its own copy, so the caller's order stays. An even count averages the middle two: 4, 1, 3,
// 2 gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    // The colon in the prefix makes the whole field name match; strtol skips the blanks before the
    // number and stops at the unit.
    if (line.compare(0, prefix.size(), prefix) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

bool PeakGrowth::Start() {
  // "5" resets the high-water mark to the memory resident now.
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5" << std::flush;
  // The flush above makes a refused write show in the stream's state here, before the memory is
  // read.
  m_nStartKiB = clear ? StatusKiB("VmRSS") : -1;
  return m_nStartKiB >= 0;
}

double PeakGrowth::GrowthMiB() const {
  if (m_nStartKiB < 0) return -1;
  return double(StatusKiB("VmHWM") - m_nStartKiB) / 1024.0;
}

bool ShortMode() {
  const char* value = std::getenv("ODM_BENCH_SHORT");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

TempFolder::TempFolder(const char* prefix) {
  // mkdtemp replaces the X's in this very string, which then holds the folder's real name.
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  m_path = pattern;
}

TempFolder::~TempFolder() {
  // With an error code, remove_all reports a failed removal without throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

bool ChildRun::Succeeded() const { return bStarted && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0; }

pid_t StartChild(const ChildOptions& options, double& startSeconds) {
  // The environment: this process's, with the changes.
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const char* eq = std::strchr(*e, '=');
    // Keyed by name with the whole entry as value, so a change below replaces the inherited
    // variable instead of duplicating it.
    if (eq != nullptr) vars[std::string(*e, std::size_t(eq - *e))] = *e;
  }
  for (const std::string& change : options.env) vars[change.substr(0, change.find('='))] = change;
  std::vector<char*> envp;
  // These pointers lead into the map's strings, which must stay unchanged until the spawn.
  for (auto& [name, entry] : vars) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.args;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.bQuiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  if (options.nOutputFd >= 0) {
    // Kept across exec: a duplicate onto itself clears close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, options.nOutputFd, options.nOutputFd);
  }
  pid_t pid = -1;
  startSeconds = MonotonicSeconds();
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number directly.
  return error == 0 ? pid : -1;
}

ChildRun Reap(pid_t pid, double startSeconds) {
  ChildRun run;
  run.startSeconds = startSeconds;
  if (pid < 0) return run;
  run.bStarted = true;
  rusage usage{};
  while (wait4(pid, &run.nStatus, 0, &usage) < 0) {
    // A signal only interrupts the wait, so it is tried again; another error leaves nStatus at -1,
    // which Succeeded rejects.
    if (errno != EINTR) return run;
  }
  run.wallSeconds = MonotonicSeconds() - startSeconds;
  run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  // Linux gives ru_maxrss in KiB.
  run.peakMiB = double(usage.ru_maxrss) / 1024.0;
  return run;
}

ChildRun RunChild(const ChildOptions& options) {
  double start = 0;
  const pid_t pid = StartChild(options, start);
  return Reap(pid, start);
}

}  // namespace bench
