// The window while it exchanges with a unit that is silent or slow, as the
// user waits for it, in one run.
//
// BM_WindowGap: the real main window (a temporary data folder, never the
// user's) against the launcher's simulated units on links at USB full speed
// in real time (odm_launcher --usb-full-speed: every report and every
// time-out of a unit lasts as long as on a device), on a route that asks
// the unit:
//   /0  NEXT on the recognition page, a HID unit that answers nothing
//       (--device 0x3340 --fault no-reply)
//   /1  NEXT, a chip unit that answers nothing (0x4D10 --fault no-reply)
//   /2  NEXT, a HID unit that answers (0x3341), as slow as its link
//   /3  NEXT, a unit of two chips that answers (0x5310 twice)
//   /4  the identification that follows an update, a HID unit that
//       answers nothing (0x6811 --fault no-reply)
//   /5  SAVE on the settings page of a HID unit that answers (0x3310), and
//       the identification that follows it
//   /6  SAVE on the settings page of a HID unit fallen silent since it was
//       recognised (the failure's box answered at once)
//   /7  SAVE on the settings page of a chip unit that answers (0x4D10)
//   /8  UPDATE on the update page of a unit whose update first asks it
//       its firmware version (0x6010, the server's firmware downloaded
//       before), from the click until the version has been judged and the
//       update's transfer started; the route waits its fixed 3 s for the
//       unit to reopen its interface
//   /9  the same UPDATE to the unit fallen silent since it was recognised:
//       until the update has failed on its unanswered version
//   /10 UPDATE on the update page of a unit of two chips (0x5310 twice, a
//       DFU file chosen with Browse), from the click until the engine has
//       started the transfer's first step on the first unit: the units'
//       presence, their stores' identity, the file's check, the version
//       keys read and the keys written before it, and the engine's fixed
//       3 s pause before it starts
// A timer of the window's thread ticks every millisecond while the route
// runs; the longest gap between two of its ticks is the window's longest
// time without an answer (a paint, the desktop's ping, a click).
//   gap_ms        the longest gap (median over the iterations; max: the
//                 longest of all)
//   exchange_ms   how long the route took (median), the window running
//   gap_x_exchange  the gap as a share of the route's time: 1 where the
//                 window waited the whole time, as it did when its own
//                 thread asked the unit
//
// ODM_BENCH_SHORT=1 runs each once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "firmware/DfuFileCheck.h"
#include "firmware/FirmwareJob.h"
#include "launcher/LaunchOptions.h"
#include "launcher/SimWorld.h"
#include "support/DialogFixture.h"
#include "support/MessageBoxWatcher.h"
#include "support/PackageBuilder.h"
#include "support/UpdateTestDoubles.h"
#include "support/sim/SimBlueCore.h"
#include "transport/ModelNames.h"
#include "transport/UsbVendor.h"

namespace {

struct Route {
  std::vector<std::string> args;  // the launcher's options of the units
  // kUpdate: the server's firmware downloaded, then UPDATE; kUpdateFile: a
  // DFU file of the model chosen with Browse, then UPDATE.
  enum class Step { kNext, kAfterUpdate, kSave, kUpdate, kUpdateFile } step;
  bool bSilentAfterRecognition = false;  // the unit falls silent before the step
};

const Route kRoutes[] = {
    {{"--device", "0x3340", "--fault", "no-reply"}, Route::Step::kNext},
    {{"--device", "0x4D10", "--fault", "no-reply"}, Route::Step::kNext},
    {{"--device", "0x3341"}, Route::Step::kNext},
    {{"--device", "0x5310", "--device", "0x5310"}, Route::Step::kNext},
    {{"--device", "0x6811", "--fault", "no-reply"}, Route::Step::kAfterUpdate},
    {{"--device", "0x3310"}, Route::Step::kSave},
    {{"--device", "0x3310"}, Route::Step::kSave, true},
    {{"--device", "0x4D10"}, Route::Step::kSave},
    {{"--device", "0x6010", "--version", "1.2", "--server"}, Route::Step::kUpdate},
    {{"--device", "0x6010", "--version", "1.2", "--server"}, Route::Step::kUpdate, true},
    {{"--device", "0x5310", "--device", "0x5310"}, Route::Step::kUpdateFile},
};

// The longest gap between two ticks of a 1 ms timer of this thread while
// step runs, and how long step took.
struct Measured {
  double gapMs = 0;
  double stepMs = 0;
};

Measured MeasureWhile(const std::function<void()>& step) {
  QElapsedTimer clock;
  qint64 nLast = 0;
  qint64 nLongest = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    nLongest = std::max(nLongest, now - nLast);
    nLast = now;
  });
  clock.start();
  ticker.start();
  step();
  const qint64 end = clock.nsecsElapsed();
  nLongest = std::max(nLongest, end - nLast);
  ticker.stop();
  return {double(nLongest) / 1e6, double(end) / 1e6};
}

bool RunRoute(const Route& route, Measured& measured) {
  std::vector<std::string> args = route.args;
  args.push_back("--usb-full-speed");
  std::string error;
  const std::optional<launcher::LaunchOptions> options = launcher::ParseLaunchOptions(args, &error);
  if (!options) return false;
  std::unique_ptr<launcher::SimWorld> world = launcher::SimWorld::Make(*options, &error);
  if (!world) return false;
  testsupport::DialogFixture fixture(world->Layers());
  // The window reads the launcher's settings file (changes through a
  // chip enabled) as it starts.
  if (!world->WriteSettingsFile()) return false;
  fixture.RestartDialog();
  CUpdaterDlg& dlg = fixture.Dlg();
  world->PrepareWindow(dlg);
  dlg.m_dlgFirmwareUpdate.SetManualTimers(true);
  dlg.m_dlgFirmwareRestore.SetManualTimers(true);
  fixture.RunStartTimer();
  dlg.show();
  const int nModel = options->devices.front().nModel;
  testsupport::MessageBoxWatcher answer([](CDialogMessageBox& box, int) { testsupport::ClickOk(box); });
  dlg.m_nDeviceTarget = nModel;
  switch (route.step) {
    case Route::Step::kNext:
      dlg.GoToRecognitionPage(true, nullptr, 0);
      measured = MeasureWhile([&] { dlg.OnBnClickedNext(); });
      return dlg.m_nPage >= 2;
    case Route::Step::kAfterUpdate:
      measured = MeasureWhile([&] { dlg.GoToRecognitionPage(false, nullptr, 3); });
      return true;
    case Route::Step::kSave: {
      dlg.GoToRecognitionPage(true, nullptr, 0);
      dlg.OnBnClickedNext();
      if (dlg.m_bRecognized == 0 || !testsupport::RunFirmwareServerCheck(dlg)) return false;
      dlg.GoToPage(5);
      if (dlg.m_nPage != 5) return false;
      CDeviceProfile& edited = dlg.m_dlgDeviceSetting.m_profileEdited;
      edited.m_nEdrOff = 1 - dlg.m_deviceProfile.m_nEdrOff;
      edited.m_nBasicSetting[1] ^= 0x0100;
      dlg.UpdateUI();
      if (route.bSilentAfterRecognition) world->Devices().front().hid->FallSilentAfter(0);
      measured = MeasureWhile([&] { dlg.OnBnClickedAction(); });
      return true;
    }
    case Route::Step::kUpdate:
    case Route::Step::kUpdateFile: {
      // The offer of the server's firmware is declined: the user downloads
      // it, or chooses a file, and presses UPDATE.
      testsupport::BoxAnswerer offer;
      testsupport::ScriptedChooser chooser;
      CDialogFirmwareUpdate& page = dlg.m_dlgFirmwareUpdate;
      page.SetFileChooser(&chooser);
      dlg.GoToRecognitionPage(true, nullptr, 0);
      dlg.OnBnClickedNext();
      if (dlg.m_bRecognized == 0 || !testsupport::RunFirmwareServerCheck(dlg) || dlg.m_nPage != 3) return false;
      if (route.step == Route::Step::kUpdate) {
        chooser.m_save = fixture.Data().File("server.img").string();
        page.OnBnClickedDownload();
        if (!testsupport::Pump([&] { return page.IsTimerSet(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD); })) return false;
        page.OnTimer(CDialogFirmwareUpdate::IDT_FW_DOWNLOAD);
        if (!testsupport::Pump([&] { return !page.IsDownloading() && dlg.m_bBusy == 0; })) return false;
      } else {
        const std::filesystem::path file = fixture.Data().File("local.dfu");
        const std::string tag = MakeDfuModelTag(GetModelName(nModel, 1), nModel);
        testsupport::WriteFile(file, sim::WithDfuSuffix(testsupport::MakeDfuFile(tag, 5000, 'x'),
                                                         GetMakerUsbVendorId(), uint16_t(nModel)));
        chooser.m_open = file.string();
        page.OnBnClickedBrowse();
      }
      if (route.bSilentAfterRecognition) world->Devices().front().hid->FallSilentAfter(0);
      measured = MeasureWhile([&] { dlg.OnBnClickedAction(); });
      const CFirmwareJob& job = page.m_job;
      bool bAsExpected = false;
      if (route.step == Route::Step::kUpdateFile) {
        bAsExpected = job.m_nStep == FWSTEP_RECONFIGURE;
      } else if (route.bSilentAfterRecognition) {
        bAsExpected = job.m_bFinished != 0 && !page.IsWorkerRunning();
      } else {
        bAsExpected = page.IsWorkerRunning();
      }
      // The update is not run to its end: the page stops its worker or its
      // engine as it goes.
      return bAsExpected;
    }
  }
  return false;
}

void BM_WindowGap(benchmark::State& state) {
  const Route& route = kRoutes[state.range(0)];
  std::vector<double> gaps, steps, ratios;
  for (auto _ : state) {
    Measured measured;
    if (!RunRoute(route, measured)) {
      state.SkipWithError("the route did not run as it should");
      break;
    }
    gaps.push_back(measured.gapMs);
    steps.push_back(measured.stepMs);
    ratios.push_back(measured.gapMs / measured.stepMs);
    state.SetIterationTime(measured.stepMs / 1000);
  }
  if (gaps.empty()) return;
  state.counters["gap_ms"] = bench::Median(gaps);
  state.counters["gap_max_ms"] = *std::max_element(gaps.begin(), gaps.end());
  state.counters["exchange_ms"] = bench::Median(steps);
  state.counters["gap_x_exchange"] = bench::Median(ratios);
}

BENCHMARK(BM_WindowGap)
    ->DenseRange(0, int(std::size(kRoutes)) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::ShortMode() ? 1 : 3);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
