// Start-up and idle memory of the program against a bare dialog of the same
// size, in one run. Each iteration starts the two in turn as processes of
// their own (built the same way, next to this executable: the program from
// its own main(), so with the real platform layers and settings, and the
// bare dialog), each in a new temporary home and data folder, never the
// user's. Both report through a probe built into them (StartupProbe.cpp).
// Reported (medians over the iterations, times from the process start):
//   bare_ms, first_ms        the window first painted
//   welcome_ms               the program's welcome page painted (the page
//                            comes with the window's first timer tick)
//   first_x_bare             first_ms against bare_ms, pair by pair
//   welcome_x_bare           welcome_ms against bare_ms, pair by pair
//   bare_rss_MiB, rss_MiB    resident memory once idle (after the welcome
//                            page's update check, which fails at once
//                            against a closed local port)
//   rss_x_bare               rss_MiB against bare_rss_MiB, pair by pair
//   pss_x_bare               the same for proportional memory (shared
//                            pages divided among the processes using them)
//   loaded_ms, bare_loaded_ms  the executable's own initialisation reached
//                            (the shared libraries loaded and linked)
//   app_ms, bare_app_ms      the application object made
//   libraries, bare_libraries  shared libraries mapped when idle
// BM_StartOnAFileInASave: the program's first paint on an empty settings
// file and on one whose last line has no end, against a whole one.
// BM_StartWithALongGroupListing: the program's start where the user's
// private group lists the user's name over a million times, against the
// same start with the system's group file (root only).
// The windows are drawn by the platform QT_QPA_PLATFORM names (offscreen
// when unset). ODM_BENCH_MAPS=1 prints both processes' resident memory by
// mapping after the run. ODM_BENCH_SHORT=1 starts each once.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace {

std::filesystem::path g_folder;  // where this executable and the children are

// Idle time before the memory is read: past the update check that follows
// the welcome page by 100 ms.
constexpr int kIdleMs = 1500;
constexpr double kGiveUpSeconds = 30;

struct StartReport {
  bool bOk = false;
  double loadedMs = 0;
  double appMs = 0;
  double firstMs = 0;
  double widgetMs = 0;
  double rssMiB = 0;
  double pssMiB = 0;
  double libraries = 0;
  std::string maps;
};

// The settings file a start finds: the update check goes to a closed local
// port rather than the network.
constexpr const char* kWholeSettingsFile = "keyServerBase=https://127.0.0.1:1/\n";

// How a child is started: through wrapper (a command that runs the rest of
// its arguments, the child's path last), and with the way from its home to
// its data folder writable by its group (each walk then asks whether that
// group is the user's private one).
struct Through {
  std::vector<std::string> wrapper;
  bool bGroupWrites = false;
};

// Starts one child in a home of its own, its settings file holding
// settings, and reads its probe's report. extraEnv: more of its
// environment.
StartReport Start(const char* program, const char* widget, bool bMaps, const std::string& settings = kWholeSettingsFile,
                  const std::vector<std::string>& extraEnv = {}, const Through& through = {}) {
  StartReport report;
  bench::TempFolder home("odm-bench-start");
  const std::filesystem::path data = home.Path() / "data";
  const std::filesystem::path runtime = home.Path() / "run";
  std::filesystem::create_directories(data / "OrvalisDeviceManager" / "IMG");
  std::filesystem::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  std::ofstream(data / "OrvalisDeviceManager" / "IMG" / "OrvalisDeviceManager.ovmgrconf") << settings;
  if (through.bGroupWrites) {
    for (const std::filesystem::path& folder : {home.Path(), data, data / "OrvalisDeviceManager",
                                                data / "OrvalisDeviceManager" / "IMG"}) {
      ::chmod(folder.c_str(), 0775);
    }
  }

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return report;
  bench::ChildOptions options;
  options.args = through.wrapper;
  options.args.push_back((g_folder / program).string());
  options.nOutputFd = fds[1];
  options.env = {"HOME=" + home.Path().string(),
                 "XDG_DATA_HOME=" + data.string(),
                 "XDG_CONFIG_HOME=" + (home.Path() / "config").string(),
                 "XDG_CACHE_HOME=" + (home.Path() / "cache").string(),
                 "XDG_RUNTIME_DIR=" + runtime.string(),
                 "ODM_PROBE_FD=" + std::to_string(fds[1]),
                 "ODM_PROBE_IDLE_MS=" + std::to_string(bench::ShortMode() ? 200 : kIdleMs),
                 std::string("ODM_PROBE_MAPS=") + (bMaps ? "1" : "0")};
  if (widget != nullptr) options.env.push_back(std::string("ODM_PROBE_WIDGET=") + widget);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) options.env.push_back("QT_QPA_PLATFORM=offscreen");
  options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
  double startSeconds = 0;
  const pid_t pid = bench::StartChild(options, startSeconds);
  ::close(fds[1]);
  // The report, until the child ends; a child that has not ended after
  // kGiveUpSeconds is ended.
  std::string text;
  char buf[4096];
  for (;;) {
    pollfd pfd{fds[0], POLLIN, 0};
    const int ready = ::poll(&pfd, 1, int(kGiveUpSeconds * 1e3));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      if (pid > 0) ::kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, std::size_t(n));
  }
  ::close(fds[0]);
  const bench::ChildRun run = bench::Reap(pid, startSeconds);
  if (!run.Succeeded()) return report;

  std::istringstream lines(text);
  std::string first;
  std::getline(lines, first);
  std::map<std::string, double> values;
  std::istringstream pairs(first);
  for (std::string pair; pairs >> pair;) {
    const std::size_t eq = pair.find('=');
    if (eq != std::string::npos) values[pair.substr(0, eq)] = std::atof(pair.c_str() + eq + 1);
  }
  if (values["first_paint"] <= 0 || values["widget_paint"] <= 0) return report;
  report.loadedMs = (values["loaded"] - startSeconds) * 1e3;
  report.appMs = (values["app"] - startSeconds) * 1e3;
  report.firstMs = (values["first_paint"] - startSeconds) * 1e3;
  report.widgetMs = (values["widget_paint"] - startSeconds) * 1e3;
  report.rssMiB = values["rss_kib"] / 1024.0;
  report.pssMiB = values["pss_kib"] / 1024.0;
  report.libraries = values["libraries"];
  report.maps = text.substr(std::min(text.size(), first.size() + 1));
  report.bOk = true;
  return report;
}

void BM_Startup(benchmark::State& state) {
  const bool bMaps = std::getenv("ODM_BENCH_MAPS") != nullptr;
  std::vector<double> loaded, bareLoaded, app, bareApp;
  std::vector<double> bare, first, welcome, bareRss, rss, xFirst, xWelcome, xRss, xPss, libs, bareLibs;
  std::string bareMaps, maps;
  for (auto _ : state) {
    const StartReport b = Start("odm_startup_bare", nullptr, bMaps);
    const StartReport p = Start("odm_startup_program", "1032", bMaps);
    if (!b.bOk || !p.bOk) {
      state.SkipWithError(b.bOk ? "the program did not report" : "the bare dialog did not report");
      return;
    }
    loaded.push_back(p.loadedMs);
    bareLoaded.push_back(b.loadedMs);
    app.push_back(p.appMs);
    bareApp.push_back(b.appMs);
    bare.push_back(b.firstMs);
    first.push_back(p.firstMs);
    welcome.push_back(p.widgetMs);
    bareRss.push_back(b.rssMiB);
    rss.push_back(p.rssMiB);
    xFirst.push_back(p.firstMs / b.firstMs);
    xWelcome.push_back(p.widgetMs / b.firstMs);
    xRss.push_back(p.rssMiB / b.rssMiB);
    xPss.push_back(p.pssMiB / b.pssMiB);
    libs.push_back(p.libraries);
    bareLibs.push_back(b.libraries);
    bareMaps = b.maps;
    maps = p.maps;
    state.SetIterationTime(p.widgetMs / 1e3);
  }
  using bench::Median;
  state.counters["loaded_ms"] = Median(loaded);
  state.counters["bare_loaded_ms"] = Median(bareLoaded);
  state.counters["app_ms"] = Median(app);
  state.counters["bare_app_ms"] = Median(bareApp);
  state.counters["bare_ms"] = Median(bare);
  state.counters["first_ms"] = Median(first);
  state.counters["welcome_ms"] = Median(welcome);
  state.counters["first_x_bare"] = Median(xFirst);
  state.counters["welcome_x_bare"] = Median(xWelcome);
  state.counters["bare_rss_MiB"] = Median(bareRss);
  state.counters["rss_MiB"] = Median(rss);
  state.counters["rss_x_bare"] = Median(xRss);
  state.counters["pss_x_bare"] = Median(xPss);
  state.counters["libraries"] = Median(libs);
  state.counters["bare_libraries"] = Median(bareLibs);
  if (bMaps) std::printf("bare dialog, resident KiB by mapping:\n%s\nprogram:\n%s\n", bareMaps.c_str(), maps.c_str());
}

// The program's first paint on a settings file that is empty, and on one
// whose last line has no end (an editor's save caught in its middle, or a
// file written so), against its first paint on the same file whole, the
// three started in turn in each iteration, each first in every third. The update server's address of
// the whole file is a closed local port; the empty file names none, so
// every start is given a proxy at a closed local port (the update check
// fails at once, as against the closed port).
//   whole_ms, empty_ms, no_end_ms     the window first painted (medians)
//   empty_x_whole, no_end_x_whole     pair by pair
void BM_StartOnAFileInASave(benchmark::State& state) {
  const std::vector<std::string> proxy = {"https_proxy=http://127.0.0.1:1/", "HTTPS_PROXY=http://127.0.0.1:1/"};
  std::vector<double> whole, empty, noEnd, xEmpty, xNoEnd;
  const std::string files[] = {kWholeSettingsFile, "", "keyServerBase=https://127.0.0.1:1/"};
  int nTurn = 0;
  for (auto _ : state) {
    // In turn, each first in every third iteration.
    StartReport reports[3];
    for (int i = 0; i < 3; ++i) {
      const int k = (nTurn + i) % 3;
      reports[k] = Start("odm_startup_program", "1032", false, files[k], proxy);
    }
    ++nTurn;
    const StartReport& w = reports[0];
    const StartReport& e = reports[1];
    const StartReport& n = reports[2];
    if (!w.bOk || !e.bOk || !n.bOk) {
      state.SkipWithError("the program did not report");
      return;
    }
    whole.push_back(w.firstMs);
    empty.push_back(e.firstMs);
    noEnd.push_back(n.firstMs);
    xEmpty.push_back(e.firstMs / w.firstMs);
    xNoEnd.push_back(n.firstMs / w.firstMs);
    state.SetIterationTime((w.firstMs + e.firstMs + n.firstMs) / 3e3);
  }
  using bench::Median;
  state.counters["whole_ms"] = Median(whole);
  state.counters["empty_ms"] = Median(empty);
  state.counters["no_end_ms"] = Median(noEnd);
  state.counters["empty_x_whole"] = Median(xEmpty);
  state.counters["no_end_x_whole"] = Median(xNoEnd);
}

// The program's start where the user's private group (root's: this
// benchmark runs as root) lists the user's name 1.25 million times (an
// entry of 15.5 MiB as the C library reads it, under the 16 MiB a lookup
// reads), against the same start with the system's group file: each bound
// over /etc/group in a mount namespace of the start's own, the way to the
// data folder writable by that group in both, so that each walk asks
// whether it is the user's private group. The two started in turn, each
// first in every other iteration.
//   plain_ms, long_ms      the welcome page painted (medians)
//   long_x_plain           long_ms against plain_ms, pair by pair
void BM_StartWithALongGroupListing(benchmark::State& state) {
  if (::geteuid() != 0) {
    state.SkipWithError("needs root (a mount namespace, root's group)");
    return;
  }
  bench::TempFolder folder("odm-bench-group");
  const std::filesystem::path plain = folder.Path() / "group-plain";
  const std::filesystem::path listing = folder.Path() / "group-long";
  std::ifstream system("/etc/group");
  std::ofstream plainOut(plain), longOut(listing);
  bool bRoot = false;
  for (std::string line; std::getline(system, line);) {
    plainOut << line << '\n';
    if (line.rfind("root:x:0:", 0) == 0) {
      bRoot = true;
      line = "root:x:0:root";
      line.reserve(std::size_t(1250000) * 5 + 16);
      for (int i = 1; i < 1250000; ++i) line += ",root";
    }
    longOut << line << '\n';
  }
  plainOut.close();
  longOut.close();
  if (!bRoot) {
    state.SkipWithError("/etc/group has no entry root:x:0:");
    return;
  }
  const auto through = [](const std::filesystem::path& group) {
    return Through{{"unshare", "--mount", "--propagation", "private", "sh", "-c",
                    "mount --bind \"$0\" /etc/group && exec \"$@\"", group.string()},
                   true};
  };
  std::vector<double> plainMs, longMs, xLong;
  int nTurn = 0;
  for (auto _ : state) {
    StartReport reports[2];
    for (int i = 0; i < 2; ++i) {
      const int k = (nTurn + i) % 2;
      reports[k] = Start("odm_startup_program", "1032", false, kWholeSettingsFile, {}, through(k == 0 ? plain : listing));
    }
    ++nTurn;
    if (!reports[0].bOk || !reports[1].bOk) {
      state.SkipWithError("the program did not report (no mount namespace here?)");
      return;
    }
    plainMs.push_back(reports[0].widgetMs);
    longMs.push_back(reports[1].widgetMs);
    xLong.push_back(reports[1].widgetMs / reports[0].widgetMs);
    state.SetIterationTime(reports[1].widgetMs / 1e3);
  }
  using bench::Median;
  state.counters["plain_ms"] = Median(plainMs);
  state.counters["long_ms"] = Median(longMs);
  state.counters["long_x_plain"] = Median(xLong);
}

}  // namespace

int main(int argc, char** argv) {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return 1;
  g_folder = std::filesystem::path(std::string(buf, std::size_t(n))).parent_path();
  benchmark::RegisterBenchmark("BM_Startup", BM_Startup)
      ->Iterations(bench::ShortMode() ? 1 : 15)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_StartOnAFileInASave", BM_StartOnAFileInASave)
      ->Iterations(bench::ShortMode() ? 1 : 15)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_StartWithALongGroupListing", BM_StartWithALongGroupListing)
      ->Iterations(bench::ShortMode() ? 1 : 9)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
