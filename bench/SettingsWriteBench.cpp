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
// against two replaces of the same text in the same folder, written here
// with nothing of the program's:
// - the plain atomic replace, which asks nothing of the folder or the file
//   (a temporary file made beside it, written, flushed, closed, renamed
//   over it, the folder flushed);
// - the floor: the plain replace plus exactly the system calls of the
//   write's checks, in the write's order and nothing else: the walk of
//   the way from `/` through handles (each folder opened and looked at,
//   the end looked at by its name), the file opened and looked at, read
//   and looked at again, whether it may be written, the new file looked at
//   and given the old one's mode; right before the rename the look, the
//   read and the look at the name again; with leases, the lease signal
//   looked at, a lease taken and given up before the read, and taken
//   again for the check and looked at after the exchange; with exchange,
//   the file that lost the name looked at and removed.
// The three in turn, their order turning at each iteration. without_leases:
// 0 as on this file system (leases and exchange where it has them), 1 as on
// one without leases or exchange (network and FUSE file systems); deeper:
// the folder that many folders below a temporary one (the walk of the way
// grows with it).
//   plain_ms, floor_ms, write_ms        medians
//   write_x_plain, floor_x_plain        the ratios pair by pair (medians)
//   beyond_floor_us                     the write less the floor, pair by
//                                       pair (median)
//   plain_cpu_us, floor_cpu_us, write_cpu_us, beyond_floor_cpu_us
//                                       the same in the thread's processor
//                                       time (user and system): what the
//                                       flushes' waits do not blur
//
// BM_CloseWithTheWriteHeld: the real program (its own main(), in folders of
// the benchmark's own; its user chooses a language as the window comes up,
// tests/support/ChoosingProgram.cpp, which the user then changes by hand)
// closed by SIGTERM while its settings write is held in the flush of the
// new file (tests/support/HoldFsync.cpp: a stalled disk; stalled:0), or
// while every opening of the settings file is held, the write's and the
// reading back's (a file system that stops answering; stalled:1), from the
// signal to the end of the process, against the same close whose write is
// not held. Alone (busy:0), and beside as many busy loops as
// there are cores (busy:1), so that the rest of the close and the exit wait
// for the processor as on a loaded machine.
//   close_ms, close_max_ms      held: median and longest
//   baseline_ms                 not held: median
//   rest_ms                     held: longest, less the close's wait for its
//                               write (stalled:0: the file is read back at
//                               once) or its whole bound (stalled:1)
//
// BM_CloseOnASlowShare: the real program (its own main(), its user acting
// when the benchmark says so: tests/support/CommandedProgram.cpp) with its
// data folder on a network share whose every call is made slow_ms slower (a
// far server: the tests' FUSE share, tests/support/SlowShare.h), a language
// picked and written, the share slowed, another picked and the program
// closed by SIGTERM 0.3 s later: from the signal to the end of the process,
// against the same close with the data folder on the local disk, the two
// in turn in each iteration. Alone (busy:0), and beside twice as many busy
// loops as there are cores (busy:2). Skipped where there is no FUSE.
//   close_ms, close_max_ms      on the share: median and longest
//   local_ms                    on the local disk: median
//   close_x_local               the ratio pair by pair (median)
//   held_max_ms                 on the share: the window thread's longest
//                               hold in the close (longest gap between
//                               ticks of its 2 ms timer)
//   kept, not_saved, not_read   on the share: closes whose file held the
//                               last pick at the end, closes that said
//                               they could not save, or could not read
//                               the file back
//
// BM_Window: the moment of a write in which a save of another program is
// lost where no check can see it (platform/EditedFile.h), as wide as it is
// here: from the end of the last check of the file to the name taken.
// /0: without leases or exchange, where an editor's save in that moment is
// lost; /1: with leases and exchange, where a kill in that moment (between
// the exchange and the look at the file that lost the name) loses the save
// of a writer whose opening the lease held back. Alone and beside busy
// loops (second argument).
//   window_us, window_p99_us, window_max_us
//
// BM_LinesLost: an editor saving the file a line more at a time, every
// 12.5 ms on average (far more often than a person saves), in one of three
// ways (/0 appending, /1 in place, /2 by rename), while the program writes
// its values again and again, without leases or exchange (/0) or with both
// (/1); alone or beside busy loops. Each iteration is one write.
//   lost_per_1000           lines lost per 1,000 writes that took the name
//   lost, writes
//
// BM_CloseOnAFileInASave: the close's write when nothing was set in the
// run (the values the file holds handed over again, the wait for the
// write, the judgement, which needs no reading back when nothing was set:
// SettingsWriter, as the close does), on an empty settings file (/0) and on one whose last line has no
// end (/1), as an editor's save leaves it in its middle and as a user may
// leave it, against the same close on the file whole, in turn. /2: the
// close of a run that set the language, on a file shortened by hand (a
// note removed) long ago (more than the five seconds a save in its middle
// is waited for: the files are made before the run), against the same
// close on the file as the program read it; the close writes the language
// into both.
//   close_ms, whole_ms, close_x_whole   medians; the ratio pair by pair
//
// ODM_BENCH_SHORT=1 runs each briefly.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "app/SettingsFile.h"
#include "app/SettingsWriter.h"
#include "app/UpdaterDlg.h"
#include "platform/DataFolder.h"
#include "platform/InstanceLock.h"
#include "platform/Platform.h"
#if defined(ODM_COMMANDED_PROGRAM_PATH) && defined(ODM_SLOWSHARE_PATH)
#include "support/ProgramCommands.h"
#include "support/ProgramStart.h"
#include "support/SlowShare.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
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

// The thread's processor time, user and system, in microseconds.
double ThreadCpuUs() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

// The plain atomic replace of name in folder (see the top).
[[gnu::noinline]] bool PlainReplace(const std::filesystem::path& folder, const std::string& name, std::string_view content) {
  const std::string temporary = (folder / ("." + name + ".plain")).string();
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temporary.c_str(), (folder / name).c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  ok = ::fsync(dir) == 0;
  return ::close(dir) == 0 && ok;
}

// The floor of a write of file (see the top): the plain replace and the
// system calls of the write's checks, each as the write makes it, with no
// other work around them.
[[gnu::noinline]] bool FloorReplace(const std::filesystem::path& file, std::string_view content, bool bLeases, bool bExchange) {
  struct stat st {};
  struct sigaction action {};
  if (bLeases && ::sigaction(SIGURG, nullptr, &action) != 0) return false;
  // The walk: every folder opened as a folder and looked at through what
  // was opened, the end looked at by its name.
  (void)::geteuid();
  int folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || ::fstat(folder, &st) != 0) return false;
  const std::string& whole = file.native();
  const std::size_t nLast = whole.rfind('/');
  char part[256];
  for (std::size_t at = 1; at < nLast;) {
    const std::size_t end = std::min(whole.find('/', at), nLast);
    whole.copy(part, end - at, at);
    part[end - at] = '\0';
    const int next = ::openat(folder, part, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(folder);
    folder = next;
    if (folder < 0 || ::fstat(folder, &st) != 0) return false;
    at = end + 1;
  }
  const char* name = whole.c_str() + nLast + 1;
  if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  // The file opened, looked at, read under a lease taken and given up
  // (taken with the state looked at before the read); whether it may be
  // written.
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 || ::fstat(fd, &st) != 0) return false;
  if (bLeases && (::fcntl(fd, F_SETSIG, SIGURG) != 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0 ||
                  ::fcntl(fd, F_SETLEASE, F_UNLCK) != 0)) {
    return false;
  }
  std::string bytes(std::size_t(st.st_size) + 1, '\0');
  bytes.resize(std::size_t(std::max<ssize_t>(::pread(fd, bytes.data(), bytes.size(), 0), 0)));
  if (::faccessat(folder, name, W_OK, AT_EACCESS) != 0) return false;
  // The new file, looked at and given the old one's mode.
  const std::string temporary = "." + std::string(name) + ".floor";
  const int out = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  struct statx made {};
  if (out < 0 || ::statx(out, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_BASIC_STATS, &made) != 0) return false;
  if ((made.stx_mode & 07777) != (st.st_mode & 07777) && ::fchmod(out, st.st_mode & 07777) != 0) return false;
  bool ok = WriteAll(out, content) && ::fsync(out) == 0;
  if (::close(out) != 0 || !ok) return false;
  // Right before the rename: the lease again, the look, the read and (for
  // a rename, not an exchange) the name.
  if (bLeases && (::fcntl(fd, F_SETSIG, SIGURG) != 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0)) return false;
  std::string again(std::size_t(st.st_size) + 1, '\0');
  struct statx look {};
  if (::fstat(fd, &st) != 0 || ::pread(fd, again.data(), again.size(), 0) < 0 ||
      (!bExchange && ::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &look) != 0)) {
    return false;
  }
  if (bExchange) {
    // What lost the name looked at, and the lease; then removed.
    if (::renameat2(folder, temporary.c_str(), folder, name, RENAME_EXCHANGE) != 0 ||
        ::statx(folder, temporary.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &look) != 0) {
      return false;
    }
    if (bLeases && ::fcntl(fd, F_GETLEASE) != F_RDLCK) return false;
  } else if (::renameat(folder, temporary.c_str(), folder, name) != 0) {
    return false;
  }
  const int dir = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ok = dir >= 0 && ::fsync(dir) == 0;
  if (dir >= 0) ::close(dir);
  if (bExchange) ::unlinkat(folder, temporary.c_str(), 0);
  ::close(fd);
  ::close(folder);
  return ok;
}

void BM_WriteCost(benchmark::State& state) {
  const bool bPlainFileSystem = state.range(0) != 0;
  bench::TempFolder root("odm-bench-settings");
  std::filesystem::path folderPath = root.Path();
  for (int64_t i = 0; i < state.range(1); ++i) folderPath /= "f" + std::to_string(i);
  std::filesystem::create_directories(folderPath);
  const std::filesystem::path file = folderPath / "OrvalisDeviceManager.ovmgrconf";
  const std::filesystem::path floorFile = folderPath / "floor.conf";
  WriteText(file, UsersFile());
  WriteText(floorFile, UsersFile());
  platform::ReplaceOptions options;
  options.bLeases = !bPlainFileSystem;
  options.bExchange = !bPlainFileSystem;
  std::optional<std::string> held = UsersFile();
  options.pHeld = &held;
  std::vector<double> plains, floors, costs, xPlain, xFloor, beyond, plainCpu, floorCpu, costCpu, beyondCpu;
  int n = 0;
  for (auto _ : state) {
    ManagerSettings own;
    own.nDeviceTarget = 19728;
    own.strCurrentPath = "/home/rider/firmware-" + std::to_string(++n) + "/";
    ManagerSettings text;
    ParseSettingsText(UsersFile(), text);
    text.strCurrentPath = own.strCurrentPath;
    const std::string content = FormatSettingsText(text);
    options.known = held;

    // In turn, each first in every third iteration.
    double wall[3] = {}, cpu[3] = {};
    bool ok[3] = {};
    for (int i = 0; i < 3; ++i) {
      const int k = (n + i) % 3;
      const double cpuStart = ThreadCpuUs();
      const Clock::time_point start = Clock::now();
      switch (k) {
        case 0: ok[k] = PlainReplace(folderPath, "plain.conf", content); break;
        case 1: ok[k] = FloorReplace(floorFile, content, options.bLeases, options.bExchange); break;
        case 2: ok[k] = UpdateSettingsFile(file, own, nullptr, options); break;
      }
      wall[k] = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      cpu[k] = ThreadCpuUs() - cpuStart;
    }
    if (!ok[0] || !ok[1] || !ok[2]) {
      state.SkipWithError("a write failed");
      break;
    }
    plains.push_back(wall[0] / 1e3);
    floors.push_back(wall[1] / 1e3);
    costs.push_back(wall[2] / 1e3);
    xPlain.push_back(wall[2] / wall[0]);
    xFloor.push_back(wall[1] / wall[0]);
    beyond.push_back(wall[2] - wall[1]);
    plainCpu.push_back(cpu[0]);
    floorCpu.push_back(cpu[1]);
    costCpu.push_back(cpu[2]);
    beyondCpu.push_back(cpu[2] - cpu[1]);
    state.SetIterationTime(wall[2] / 1e6);
  }
  if (costs.empty()) return;
  using bench::Median;
  state.counters["plain_ms"] = Median(plains);
  state.counters["floor_ms"] = Median(floors);
  state.counters["write_ms"] = Median(costs);
  state.counters["write_x_plain"] = Median(xPlain);
  state.counters["floor_x_plain"] = Median(xFloor);
  state.counters["beyond_floor_us"] = Median(beyond);
  state.counters["plain_cpu_us"] = Median(plainCpu);
  state.counters["floor_cpu_us"] = Median(floorCpu);
  state.counters["write_cpu_us"] = Median(costCpu);
  state.counters["beyond_floor_cpu_us"] = Median(beyondCpu);
}

// nPerCore processes for each core (as many as there are cores, by
// default), each spinning, while the object lives.
class BusyLoops {
 public:
  explicit BusyLoops(bool bOn, long nPerCore = 1) {
    if (!bOn) return;
    const long nCores = ::sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < std::max(1L, nCores) * nPerCore; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        for (;;) std::atomic_signal_fence(std::memory_order_seq_cst);
      }
      if (pid > 0) m_pids.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (const pid_t pid : m_pids) ::kill(pid, SIGKILL);
    for (const pid_t pid : m_pids) ::waitpid(pid, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::vector<pid_t> m_pids;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

#if defined(ODM_CHOOSING_PROGRAM_PATH) && defined(ODM_HOLD_FSYNC_PATH)

// The program started in folders of its own, its window up, its user's
// choice written (from then on, once root/closing exists, its flushes are
// held where bHeld, and every opening of the settings file too where
// bStalled); -1 when it did not come up.
pid_t StartProgram(const std::filesystem::path& root, bool bHeld, bool bStalled, double& started) {
  const std::filesystem::path runtime = root / "run";
  bench::ChildOptions options;
  options.args = {ODM_CHOOSING_PROGRAM_PATH};
  options.env = {"HOME=" + (root / "home").string(),
                 "XDG_DATA_HOME=" + (root / "data").string(),
                 "XDG_RUNTIME_DIR=" + runtime.string(),
                 "XDG_CACHE_HOME=" + (root / "cache").string(),
                 "TMPDIR=" + (root / "no-such-folder").string(),
                 "QT_QPA_PLATFORM=offscreen"};
  if (bHeld) {
    options.env.push_back(std::string("LD_PRELOAD=") + ODM_HOLD_FSYNC_PATH);
    options.env.push_back("ODM_HOLD_FSYNC=.OrvalisDeviceManager.ovmgrconf.tmp-");
    options.env.push_back("ODM_HOLD_FSYNC_MARK=" + (root / "held").string());
    options.env.push_back("ODM_HOLD_FSYNC_AFTER=" + (root / "closing").string());
    if (bStalled) {
      options.env.push_back("ODM_HOLD_OPEN=OrvalisDeviceManager.ovmgrconf");
      options.env.push_back("ODM_HOLD_OPEN_AFTER=" + (root / "closing").string());
    }
  }
  const pid_t pid = bench::StartChild(options, started);
  if (pid < 0) return -1;
  platform::InstanceLock probe(runtime);
  const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
  while (!probe.KnockOnRunning() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return pid;
}

void BM_CloseWithTheWriteHeld(benchmark::State& state) {
  const bool bBusy = state.range(0) != 0;
  const bool bStalled = state.range(1) != 0;
  std::vector<double> held, plain;
  for (auto _ : state) {
    for (const bool bHeld : {true, false}) {
      bench::TempFolder folder("odm-bench-close");
      const std::filesystem::path root = folder.Path();
      const std::filesystem::path img = root / "data" / "OrvalisDeviceManager" / "IMG";
      std::filesystem::create_directories(img);
      std::filesystem::create_directories(root / "run");
      std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
      std::filesystem::create_directories(root / "home");
      const std::filesystem::path file = img / "OrvalisDeviceManager.ovmgrconf";
      WriteText(file, UsersFile());
      double started = 0;
      const pid_t pid = StartProgram(root, bHeld, bStalled, started);
      if (pid < 0) {
        state.SkipWithError("the program did not start");
        return;
      }
      // The language chosen (French, after the English of a file without
      // one) changed by hand (the file as long as before): the close writes
      // it back.
      const std::string chosen = "keyManagerLanguage=French\r\n";
      const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
      std::string text;
      while ((text = ReadText(file)).find(chosen) == std::string::npos && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (text.find(chosen) == std::string::npos) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        state.SkipWithError("the user's choice was not written");
        return;
      }
      text.replace(text.find(chosen), chosen.size(), "keyManagerLanguage=German\r\n");
      WriteText(file, text);
      WriteText(root / "closing", "");
      BusyLoops busy(bBusy);
      if (bBusy) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const Clock::time_point closed = Clock::now();
      ::kill(pid, SIGTERM);
      int nStatus = 0;
      ::waitpid(pid, &nStatus, 0);
      const double took = Ms(Clock::now() - closed);
      if (bHeld && !std::filesystem::exists(root / "held")) {
        state.SkipWithError("the write was not held");
        return;
      }
      (bHeld ? held : plain).push_back(took);
      if (bHeld) state.SetIterationTime(took / 1000.0);
    }
  }
  if (held.empty()) return;
  state.counters["close_ms"] = bench::Median(held);
  state.counters["close_max_ms"] = *std::max_element(held.begin(), held.end());
  state.counters["baseline_ms"] = bench::Median(plain);
  state.counters["rest_ms"] = *std::max_element(held.begin(), held.end()) -
                              double((bStalled ? kSettingsCloseBound : kSettingsCloseWait).count());
}

#endif

#if defined(ODM_COMMANDED_PROGRAM_PATH) && defined(ODM_SLOWSHARE_PATH)

// One close of BM_CloseOnASlowShare.
struct ShareClose {
  double ms = 0;        // the signal to the end of the process
  long nHeldMs = 0;     // the window thread's longest hold in the close
  bool bKept = false;   // the file held the last pick at the end
  bool bNotSaved = false, bNotRead = false;  // what the close said
  std::string error;    // why it was not measured
};

// The program started with its data folder in dataHome (a folder of root,
// which holds its other folders), a language picked and written; then the
// share slowed (share given) and another picked, and the program closed.
ShareClose CloseAfterAPick(const std::filesystem::path& root, const std::filesystem::path& dataHome,
                           const std::filesystem::path& img, testsupport::SlowShare* share, int nSlowMs) {
  ShareClose close;
  const std::filesystem::path file = img / "OrvalisDeviceManager.ovmgrconf";
  std::filesystem::create_directories(img);
  WriteText(file, UsersFile());
  testsupport::ProgramCommands commands(root);
  std::map<std::string, std::optional<std::string>> env = commands.Environment();
  env.merge(testsupport::UserFolders(root, dataHome));
  testsupport::Start program(root, env, root / "program.err", ODM_COMMANDED_PROGRAM_PATH);
  platform::InstanceLock probe(root / "run");
  constexpr auto kStartTime = std::chrono::seconds(30);
  if (!testsupport::WaitFor([&] { return !program.Running() || probe.KnockOnRunning(); }, kStartTime) ||
      !program.Running() || !commands.Open()) {
    close.error = "the program did not start";
    return close;
  }
  const auto language = [&] {
    const std::string text = ReadText(file);
    const std::size_t at = text.rfind("keyManagerLanguage=");
    return at == std::string::npos ? std::string() : text.substr(at + 19, text.find('\r', at) - at - 19);
  };
  std::string picked = commands.Ask("pick", "picked");
  if (picked.empty() || !testsupport::WaitFor([&] { return language() == picked; }, kStartTime)) {
    close.error = "the first pick was not written";
    return close;
  }
  if (share != nullptr && !share->Slow(nSlowMs)) {
    close.error = "the share was not slowed";
    return close;
  }
  picked = commands.Ask("pick", "picked");
  const Clock::time_point pickedAt = Clock::now();
  if (picked.empty() || commands.Ask("mark", "marked").empty()) {
    close.error = "the window did not answer";
    if (share != nullptr) share->Normal();
    return close;
  }
  // The user closes the window a moment after the pick.
  std::this_thread::sleep_until(pickedAt + std::chrono::milliseconds(300));
  const Clock::time_point closed = Clock::now();
  program.Terminate();
  Clock::time_point end{};
  const bool bEnded = testsupport::WaitFor(
      [&] {
        if (program.Running()) return false;
        end = Clock::now();
        return true;
      },
      std::chrono::seconds(60));
  if (share != nullptr) share->Normal();
  if (!bEnded) {
    close.error = "the close did not end";
    return close;
  }
  close.ms = Ms(end - closed);
  close.nHeldMs = std::atol(commands.Await("closed", std::chrono::milliseconds(0)).c_str());
  const std::string said = ReadText(root / "program.err");
  close.bNotSaved = said.find("could not save its settings file") != std::string::npos;
  close.bNotRead = said.find("could not read its settings file") != std::string::npos;
  close.bKept = language() == picked;
  return close;
}

void BM_CloseOnASlowShare(benchmark::State& state) {
  const int nSlowMs = int(state.range(0));
  const BusyLoops busy(state.range(1) != 0, state.range(1));
  std::vector<double> onShare, local, ratios;
  long nHeldMax = 0;
  int nKept = 0, nNotSaved = 0, nNotRead = 0;
  for (auto _ : state) {
    testsupport::SlowShare share(ODM_SLOWSHARE_PATH);
    if (!share.Missing().empty()) {
      state.SkipWithError(("no FUSE share: " + share.Missing()).c_str());
      return;
    }
    const ShareClose far = CloseAfterAPick(share.Beside(), share.Mount(),
                                           share.Source() / "OrvalisDeviceManager" / "IMG", &share, nSlowMs);
    bench::TempFolder folder("odm-bench-share");
    const ShareClose near = CloseAfterAPick(folder.Path(), folder.Path() / "data",
                                            folder.Path() / "data" / "OrvalisDeviceManager" / "IMG", nullptr, 0);
    if (!far.error.empty() || !near.error.empty()) {
      state.SkipWithError((far.error.empty() ? near.error : far.error).c_str());
      return;
    }
    onShare.push_back(far.ms);
    local.push_back(near.ms);
    ratios.push_back(far.ms / std::max(near.ms, 0.001));
    nHeldMax = std::max(nHeldMax, far.nHeldMs);
    nKept += far.bKept ? 1 : 0;
    nNotSaved += far.bNotSaved ? 1 : 0;
    nNotRead += far.bNotRead ? 1 : 0;
    state.SetIterationTime(far.ms / 1000.0);
  }
  if (onShare.empty()) return;
  state.counters["close_ms"] = bench::Median(onShare);
  state.counters["close_max_ms"] = *std::max_element(onShare.begin(), onShare.end());
  state.counters["local_ms"] = bench::Median(local);
  state.counters["close_x_local"] = bench::Median(ratios);
  state.counters["held_max_ms"] = double(nHeldMax);
  state.counters["kept"] = nKept;
  state.counters["not_saved"] = nNotSaved;
  state.counters["not_read"] = nNotRead;
}

#endif

// A settings file of the user's in a folder of the benchmark's, and the
// program's writes of its values into it, its folder changing at each, as
// on a file system with leases and exchange or without either.
class Writes {
 public:
  explicit Writes(bool bLeases) : m_folder("odm-bench-settings") {
    WriteText(File(), UsersFile());
    m_options.bLeases = bLeases;
    m_options.bExchange = bLeases;
    m_options.pHeld = &m_held;
  }
  std::filesystem::path File() const { return m_folder.Path() / "OrvalisDeviceManager.ovmgrconf"; }
  platform::ReplaceOptions& Options() { return m_options; }
  // One write, timed for the iteration; false when it failed. bChanged: it
  // gave the file new content.
  bool Next(benchmark::State& state, bool& bChanged) {
    ManagerSettings own;
    own.nDeviceTarget = 19728;
    own.strCurrentPath = "/home/rider/firmware-" + std::to_string(++m_n) + "/";
    m_options.known = m_held;
    const std::optional<std::string> before = m_held;
    const Clock::time_point start = Clock::now();
    const bool bWritten = UpdateSettingsFile(File(), own, nullptr, m_options);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    bChanged = bWritten && m_held != before;
    return bWritten;
  }

 private:
  bench::TempFolder m_folder;
  platform::ReplaceOptions m_options;
  std::optional<std::string> m_held = UsersFile();
  int m_n = 0;
};

void BM_Window(benchmark::State& state) {
  BusyLoops busy(state.range(1) != 0);
  Writes writes(state.range(0) != 0);
  Clock::time_point checked;
  Clock::duration window{};
  writes.Options().onStep = [&](platform::ReplaceStep step) {
    if (step == platform::ReplaceStep::kChecked) checked = Clock::now();
    if (step == platform::ReplaceStep::kCommitted) window = Clock::now() - checked;
  };
  std::vector<double> windows;
  for (auto _ : state) {
    bool bChanged = false;
    if (!writes.Next(state, bChanged)) {
      state.SkipWithError("a write failed");
      break;
    }
    windows.push_back(std::chrono::duration<double, std::micro>(window).count());
  }
  if (windows.empty()) return;
  state.counters["window_us"] = bench::Median(windows);
  state.counters["window_p99_us"] = Percentile(windows, 0.99);
  state.counters["window_max_us"] = *std::max_element(windows.begin(), windows.end());
}

// The editor of BM_LinesLost, in a thread of its own: line n is "# edit n".
class Editor {
 public:
  Editor(std::filesystem::path file, int nWay) : m_file(std::move(file)), m_nWay(nWay) {
    m_thread = std::thread([this] {
      std::minstd_rand random(std::random_device{}());
      while (!m_bStop) {
        Save(++m_nLast);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 25000));
      }
    });
  }
  int Stop() {
    m_bStop = true;
    m_thread.join();
    return m_nLast;
  }

 private:
  void Save(int n) {
    const std::string line = "# edit " + std::to_string(n) + "\r\n";
    if (m_nWay == 0) {
      const int fd = ::open(m_file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd >= 0 && ::write(fd, line.data(), line.size()) >= 0) ::close(fd);
      return;
    }
    std::ifstream in(m_file, std::ios::binary);
    const std::string text = std::string(std::istreambuf_iterator<char>(in), {}) + line;
    if (m_nWay == 1) {
      const int fd = ::open(m_file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (fd >= 0 && ::write(fd, text.data(), text.size()) >= 0) ::close(fd);
      return;
    }
    const std::filesystem::path own = m_file.string() + "~";
    WriteText(own, text);
    ::rename(own.c_str(), m_file.c_str());
  }

  const std::filesystem::path m_file;
  const int m_nWay;
  std::atomic<int> m_nLast{0};
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
};

void BM_LinesLost(benchmark::State& state) {
  BusyLoops busy(state.range(2) != 0);
  Writes writes(state.range(1) != 0);
  int nWrites = 0;
  Editor editor(writes.File(), int(state.range(0)));
  for (auto _ : state) {
    bool bChanged = false;
    writes.Next(state, bChanged);
    if (bChanged) ++nWrites;
  }
  const int nLast = editor.Stop();
  std::ifstream in(writes.File(), std::ios::binary);
  std::set<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.insert(line);
  int nLost = 0;
  for (int i = 1; i <= nLast; ++i) nLost += lines.count("# edit " + std::to_string(i) + "\r") == 0 ? 1 : 0;
  state.counters["lost"] = nLost;
  state.counters["writes"] = nWrites;
  state.counters["lost_per_1000"] = nWrites > 0 ? 1000.0 * nLost / nWrites : 0;
}

// The iterations of BM_CloseOnAFileInASave: in each, the close measured
// (its time in ms, negative when it went wrong) and then its baseline, by
// closes(i) for the i-th; error: what a close that went wrong says.
void RunClosesAgainstTheirBaseline(benchmark::State& state,
                                   const std::function<std::pair<double, double>(std::size_t)>& closes,
                                   const char* error) {
  std::vector<double> measured, baselines, ratios;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto [took, baseline] = closes(i++);
    if (took < 0 || baseline < 0) {
      state.SkipWithError(error);
      break;
    }
    measured.push_back(took);
    baselines.push_back(baseline);
    ratios.push_back(took / baseline);
    state.SetIterationTime(took / 1000.0);
  }
  if (measured.empty()) return;
  state.counters["close_ms"] = bench::Median(measured);
  state.counters["whole_ms"] = bench::Median(baselines);
  state.counters["close_x_whole"] = bench::Median(ratios);
}

// BM_CloseOnAFileInASave/2: the close of a run that read whole and set the
// language, on files shortened long ago, each iteration on a file of its own.
void CloseOnAFileShortenedLongAgo(benchmark::State& state) {
  const std::string whole = UsersFile();
  std::string shortened = whole;
  shortened.erase(shortened.find("# a note of the user's, line 7\r\n"), 32);
  const std::size_t nFiles = std::size_t(state.max_iterations);
  bench::TempFolder folder("odm-bench-close-shortened");
  const auto fileOf = [&](std::size_t i) { return folder.Path() / std::to_string(i) / "OrvalisDeviceManager.ovmgrconf"; };
  for (std::size_t i = 0; i < nFiles; ++i) {
    std::filesystem::create_directories(fileOf(i).parent_path());
    WriteText(fileOf(i), shortened);
  }
  // Long ago: past the wait for a save in its middle.
  std::this_thread::sleep_for(std::chrono::milliseconds(5500));
  const std::filesystem::path read = folder.Path() / "whole" / "OrvalisDeviceManager.ovmgrconf";
  std::filesystem::create_directories(read.parent_path());
  // The close of a run that read whole and set the language, on file: its
  // time, in ms; negative when the file then lacks the language or what the
  // user left in it, or the close judged otherwise.
  const auto close = [&](const std::filesystem::path& file, const std::string& text) {
    ManagerSettings own;
    ParseSettingsText(whole, own);
    own.nLanguage = 1;
    own.nSetInThisRun = kOwnLanguage;
    SettingsWriter writer([](const SettingsWriter::Outcome&) {});
    writer.SetKnownText(whole);
    const Clock::time_point start = Clock::now();
    writer.Write(file, own, true);
    writer.Finish(kSettingsCloseWait);
    const bool bHolds = writer.Judge() == SettingsWriter::Verdict::kHolds;
    const double took = Ms(Clock::now() - start);
    ManagerSettings now;
    const bool bWritten = ReadSettingsFile(file, now) && now.nLanguage == 1 &&
                          (ReadText(file).find(", line 7\r\n") != std::string::npos) == (text == whole);
    return bHolds && bWritten ? took : -1.0;
  };
  RunClosesAgainstTheirBaseline(
      state,
      [&](std::size_t i) {
        const double took = close(fileOf(i), shortened);
        WriteText(read, whole);
        return std::pair(took, close(read, whole));
      },
      "a close did not write the language, lost a hand edit, or judged otherwise");
}

void BM_CloseOnAFileInASave(benchmark::State& state) {
  if (state.range(0) == 2) {
    CloseOnAFileShortenedLongAgo(state);
    return;
  }
  bench::TempFolder folder("odm-bench-close-form");
  const std::filesystem::path file = folder.Path() / "OrvalisDeviceManager.ovmgrconf";
  const std::string whole = UsersFile();
  const std::string inASave = state.range(0) != 0 ? whole.substr(0, whole.size() - 2) : std::string();
  // The close of a run that read text and set nothing: its time, in ms;
  // negative when it wrote the file or said it did not hold the values.
  const auto close = [&](const std::string& text) {
    WriteText(file, text);
    ManagerSettings own;
    ParseSettingsText(text, own);
    own.nSetInThisRun = 0;
    SettingsWriter writer([](const SettingsWriter::Outcome&) {});
    writer.SetKnownText(text);
    const Clock::time_point start = Clock::now();
    writer.Write(file, own, true);
    writer.Finish(kSettingsCloseWait);
    const bool bHolds = writer.Judge() == SettingsWriter::Verdict::kHolds;
    const double took = Ms(Clock::now() - start);
    std::ifstream in(file, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bHolds && now == text ? took : -1.0;
  };
  RunClosesAgainstTheirBaseline(
      state,
      [&](std::size_t) {
        const double took = close(inASave);
        return std::pair(took, close(whole));
      },
      "a close wrote the file or judged it not to hold the values");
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
      ->ArgsProduct({{0, 1}, {0, 10}})
      ->ArgNames({"without_leases", "deeper"})
      ->Iterations(bShort ? 2 : 200)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
#if defined(ODM_CHOOSING_PROGRAM_PATH) && defined(ODM_HOLD_FSYNC_PATH)
  benchmark::RegisterBenchmark("BM_CloseWithTheWriteHeld", BM_CloseWithTheWriteHeld)
      ->ArgsProduct({{0, 1}, {0, 1}})
      ->ArgNames({"busy", "stalled"})
      ->Iterations(bShort ? 1 : 5)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
#endif
#if defined(ODM_COMMANDED_PROGRAM_PATH) && defined(ODM_SLOWSHARE_PATH)
  benchmark::RegisterBenchmark("BM_CloseOnASlowShare", BM_CloseOnASlowShare)
      ->ArgsProduct({{50, 100, 200}, {0, 2}})
      ->ArgNames({"slow_ms", "busy"})
      ->Iterations(bShort ? 1 : 5)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
#endif
  benchmark::RegisterBenchmark("BM_Window", BM_Window)
      ->ArgsProduct({{0, 1}, {0, 1}})
      ->ArgNames({"leases", "busy"})
      ->Iterations(bShort ? 2 : 500)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_LinesLost", BM_LinesLost)
      ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})
      ->ArgNames({"way", "leases", "busy"})
      ->Iterations(bShort ? 5 : 500)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CloseOnAFileInASave", BM_CloseOnAFileInASave)
      ->Arg(0)
      ->Arg(1)
      ->Arg(2)
      ->ArgName("form")
      ->Iterations(bShort ? 2 : 20)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
