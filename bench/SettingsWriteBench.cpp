// The settings file's writes, as the user waits for them, in one run:
//
// BM_WindowStall: the real main window (the real platform layers, its data
// folder a temporary one, never the user's), whose folder of the last save
// dialog changes at each iteration, as choosing a folder changes it: the
// window's refresh hands the value over and the window's event loop runs
// until the write has ended and the window has been told. A timer on the
// window's thread ticks every millisecond; the longest gap between two
// ticks is the window's longest stall. The baseline is the same refresh
// without a change (nothing to write) and the same loop for as long.
// Alone (/0), and with another process holding the file open for writing
// (/1, `exec 3>>file` in a shell, as `cat >> file` or an editor that keeps
// its file open does), so that every write waits for it and gives up.
//   stall_ms, baseline_ms    the longest stall, the longest of the
//                            iterations, with and without the write
//   write_ms                 how long each write took (median), the window
//                            running meanwhile
//
// BM_WriteCost: one write of the program's values into a settings file of
// a few notes (UpdateSettingsFile, the values changing at each iteration),
// against a plain atomic replace of the same text in the same folder
// (written to a temporary file, flushed, renamed, the folder flushed), in
// turn. /0 as on this file system (leases and exchange where it has them),
// /1 as on one without leases or exchange (network and FUSE file systems).
//   plain_ms, write_ms, write_x_plain   medians; the ratio pair by pair
//
// ODM_BENCH_SHORT=1 runs each briefly.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "app/SettingsFile.h"
#include "app/UpdaterDlg.h"
#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/Platform.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A settings file with the user's notes, the server address a closed local
// port.
std::string UsersFile() {
  std::string text = "keyServerBase=https://127.0.0.1:9/\r\nkeyDeviceTarget=19728\r\n";
  for (int i = 0; i < 20; ++i) text += "# a note of the user's, line " + std::to_string(i) + "\r\n";
  return text;
}

// Some process has file open for writing: no read lease is to be had.
bool HeldOpenForWriting(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool bHeld = ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0 && errno == EAGAIN;
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  ::close(fd);
  return bHeld;
}

// The window's thread, looked at every millisecond.
class StallWatch {
 public:
  StallWatch() {
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const Clock::time_point now = Clock::now();
      m_longest = std::max(m_longest, now - m_last);
      m_last = now;
    });
  }
  void Start() {
    m_longest = {};
    m_last = Clock::now();
    m_timer.start();
  }
  // The longest gap since Start, the time up to now included.
  Clock::duration Stop() {
    m_timer.stop();
    return std::max(m_longest, Clock::now() - m_last);
  }

 private:
  QTimer m_timer;
  Clock::time_point m_last;
  Clock::duration m_longest{};
};

void PumpUntil(const std::function<bool()>& done) {
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void BM_WindowStall(benchmark::State& state) {
  const bool bHeld = state.range(0) != 0;
  bench::TempFolder folder("odm-bench-settings");
  const std::filesystem::path data = folder.Path() / "IMG";
  std::filesystem::create_directories(data);
  platform::SetDataFolderOverride(data);
  const std::filesystem::path file = SettingsFilePath();
  WriteText(file, UsersFile());

  pid_t holder = -1;
  if (bHeld) {
    bench::ChildOptions options;
    options.args = {"sh", "-c", "exec 3>>\"$0\"; exec sleep 3600", file.string()};
    double started = 0;
    holder = bench::StartChild(options, started);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (!HeldOpenForWriting(file) && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!HeldOpenForWriting(file)) state.SkipWithError("the file is not held open");
  }

  std::vector<double> stalls, baselines, writes;
  {
    CUpdaterDlg dlg;
    dlg.OnInitDialog();
    dlg.m_dlgDeviceSelection.m_bUpdateChecked = 1;  // no server to ask
    dlg.OnTimer(1);
    QCoreApplication::processEvents();
    StallWatch watch;
    int n = 0;
    for (auto _ : state) {
      // The write: handed over at the refresh, done on the writer's thread.
      dlg.m_strCurrentPath = "/home/rider/firmware-" + std::to_string(++n) + "/";
      watch.Start();
      const Clock::time_point start = Clock::now();
      dlg.UpdateUI();
      PumpUntil([&] { return dlg.SettingsFileWriter().Idle(); });
      QCoreApplication::processEvents();  // the window told
      const Clock::duration took = Clock::now() - start;
      stalls.push_back(Ms(watch.Stop()));
      writes.push_back(Ms(took));
      state.SetIterationTime(std::chrono::duration<double>(took).count());

      // The baseline: the same refresh and loop, nothing to write.
      watch.Start();
      const Clock::time_point end = Clock::now() + took;
      dlg.UpdateUI();
      PumpUntil([&] { return Clock::now() >= end; });
      baselines.push_back(Ms(watch.Stop()));
    }
    dlg.SettingsFileWriter().Finish(kSettingsCloseWait);
  }
  if (holder > 0) {
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
  }
  platform::SetDataFolderOverride({});
  if (stalls.empty()) return;
  state.counters["stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
  state.counters["baseline_ms"] = *std::max_element(baselines.begin(), baselines.end());
  state.counters["write_ms"] = bench::Median(writes);
}

void BM_WriteCost(benchmark::State& state) {
  const bool bPlainFileSystem = state.range(0) != 0;
  bench::TempFolder folder("odm-bench-settings");
  const std::filesystem::path file = folder.Path() / "OrvalisDeviceManager.ovmgrconf";
  const std::filesystem::path plain = folder.Path() / "plain.conf";
  WriteText(file, UsersFile());
  platform::ReplaceOptions options;
  options.bLeases = !bPlainFileSystem;
  options.bExchange = !bPlainFileSystem;
  std::string held = UsersFile();
  options.pHeld = &held;
  std::vector<double> plains, costs, ratios;
  int n = 0;
  for (auto _ : state) {
    ManagerSettings own;
    own.nDeviceTarget = 19728;
    own.strCurrentPath = "/home/rider/firmware-" + std::to_string(++n) + "/";
    ManagerSettings text;
    ParseSettingsText(UsersFile(), text);
    text.strCurrentPath = own.strCurrentPath;
    const std::string content = FormatSettingsText(text);

    Clock::time_point start = Clock::now();
    const bool bPlain = platform::WriteFileAtomically(plain, content);
    const Clock::duration plainTook = Clock::now() - start;

    options.known = held;
    start = Clock::now();
    const bool bWritten = UpdateSettingsFile(file, own, nullptr, options);
    const Clock::duration took = Clock::now() - start;
    if (!bPlain || !bWritten) {
      state.SkipWithError("a write failed");
      break;
    }
    plains.push_back(Ms(plainTook));
    costs.push_back(Ms(took));
    ratios.push_back(Ms(took) / Ms(plainTook));
    state.SetIterationTime(std::chrono::duration<double>(took).count());
  }
  if (costs.empty()) return;
  state.counters["plain_ms"] = bench::Median(plains);
  state.counters["write_ms"] = bench::Median(costs);
  state.counters["write_x_plain"] = bench::Median(ratios);
}

}  // namespace

int main(int argc, char** argv) {
  // Drawn off screen unless told otherwise; the real layers, as the program.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  platform::InstallRealLayers();
  const bool bShort = bench::ShortMode();
  benchmark::RegisterBenchmark("BM_WindowStall", BM_WindowStall)
      ->Arg(0)
      ->Arg(1)
      ->ArgName("held")
      ->Iterations(bShort ? 2 : 20)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_WriteCost", BM_WriteCost)
      ->Arg(0)
      ->Arg(1)
      ->ArgName("without_leases")
      ->Iterations(bShort ? 2 : 200)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
