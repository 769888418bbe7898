// The close of the main window, as the user waits for it, in one run.
//
// BM_Close: the real main window (a temporary data folder, never the
// user's; the real web layer; the update server a local one) on the
// welcome page, closed as Alt+F4 or the window manager closes it, or by a
// logout's SIGTERM, while it
//   /0  is idle (nothing to stop)
//   /1  waits for the program's version list from a server that accepts
//       the request and never answers
//   /2  waits for the rest of the update file from a server that stalls
//       after a third of it
//   /3  checks the whole update file (a gzip'd tar that unpacks for a
//       second or more)
//   /4  is idle, and the close is a SIGTERM
// Each iteration makes a new window; the time is from the close to the
// moment the window hid itself (it stops the server's work first), against
// the same close of another new, idle window right after (the baseline).
//   close_ms, idle_ms, close_x_idle   medians; the ratio pair by pair
//
// ODM_BENCH_SHORT=1 runs each briefly.
#include <benchmark/benchmark.h>

#include <signal.h>

#include <QApplication>
#include <QEvent>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "app/CloseOnSignals.h"
#include "platform/RealWeb.h"
#include "support/DialogFixture.h"
#include "support/MessageBoxWatcher.h"
#include "support/PackageBuilder.h"
#include "support/TestServer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kList = "x64/Software";
constexpr const char* kInstaller = "odm-9.0.tar.gz";
constexpr auto kNever = std::chrono::minutes(10);

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void PumpUntil(const std::function<bool()>& done) {
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// The moment a widget hid itself.
class HideTime : public QObject {
 public:
  explicit HideTime(QWidget* w) : m_w(w) { w->installEventFilter(this); }
  ~HideTime() override { m_w->removeEventFilter(this); }
  std::optional<Clock::time_point> At() const { return m_at; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_w && event->type() == QEvent::Hide && !m_at) m_at = Clock::now();
    return false;
  }

 private:
  QWidget* m_w;
  std::optional<Clock::time_point> m_at;
};

enum Wait { kIdle, kVersionList, kStalledBody, kFileCheck, kSigterm };

// A gzip'd tar whose check unpacks 900 MiB of zeros.
const std::string& SlowToCheck() {
  static const std::string body = [] {
    constexpr std::size_t kMember = std::size_t(1) << 20;
    std::string bytes =
        testsupport::GzipBytes(testsupport::MakeTar("odm-9.0/odm", std::string(kMember - 1536, '\0')));
    const std::string zeros = testsupport::GzipBytes(std::string(kMember, '\0'));
    for (int i = 1; i < 900; ++i) bytes += zeros;
    return bytes;
  }();
  return body;
}

// A server, a web layer and a window of their own, the window on the
// welcome page.
class World {
 public:
  explicit World(bool bCheck) : m_web(platform::MakeCurlWebClient({})) {
    platform::Layers layers;
    layers.web = m_web.get();
    m_fixture = std::make_unique<testsupport::DialogFixture>(layers, bCheck);
    Dlg().m_strServerBase = server.BaseUrl();
    m_fixture->RunStartTimer();
    Dlg().show();
    PumpUntil([this] { return Dlg().isVisible(); });
  }
  CUpdaterDlg& Dlg() { return m_fixture->Dlg(); }
  CDialogDeviceSelection& Welcome() { return Dlg().m_dlgDeviceSelection; }

  // The welcome page reads its list; the update file is offered and taken.
  void CheckForUpdate() {
    testsupport::MessageBoxWatcher yes([](CDialogMessageBox& box, int) { testsupport::ClickOk(box); });
    Welcome().OnTimer(CDialogDeviceSelection::IDT_APP_UPDATECHECK);
    PumpUntil([this] { return !Welcome().IsCheckingForUpdate(); });
  }

  // How long the close took until the window hid itself.
  double Close(bool bSignal) {
    std::optional<CCloseOnSignals> closer;
    if (bSignal) closer.emplace(Dlg());
    HideTime hide(&Dlg());
    const Clock::time_point start = Clock::now();
    if (bSignal) {
      ::raise(SIGTERM);
    } else {
      Dlg().close();
    }
    PumpUntil([&] { return hide.At().has_value(); });
    return Ms(*hide.At() - start);
  }

  testsupport::TestServer server;

 private:
  std::unique_ptr<platform::IWebClient> m_web;
  std::unique_ptr<testsupport::DialogFixture> m_fixture;
};

// The window waits as the case says.
bool Arrange(World& world, Wait wait) {
  const std::string list = std::string("OrvalisDeviceManagerForWindows:v9.0:") + kInstaller + "\n";
  switch (wait) {
    case kIdle:
    case kSigterm:
      return true;
    case kVersionList: {
      testsupport::ServerAnswer silent;
      silent.body = list;
      silent.headerDelay = kNever;
      world.server.SetAnswer(kList, silent);
      world.Welcome().OnTimer(CDialogDeviceSelection::IDT_APP_UPDATECHECK);
      PumpUntil([&] { return world.server.RequestCount(kList) == 1; });
      return world.Welcome().IsCheckingForUpdate();
    }
    case kStalledBody: {
      testsupport::ServerAnswer stalled;
      stalled.body = testsupport::PatternBytes(300000, 4);
      stalled.nBytesBeforePause = stalled.body.size() / 3;
      stalled.pause = kNever;
      world.server.SetBody(kList, list);
      world.server.SetAnswer(kInstaller, stalled);
      world.CheckForUpdate();
      PumpUntil([&] { return world.Welcome().AppDownload().Progress().nDone > 0; });
      return world.Welcome().IsDownloading();
    }
    case kFileCheck: {
      world.server.SetBody(kList, list);
      world.server.SetBody(kInstaller, SlowToCheck());
      world.CheckForUpdate();
      const auto size = int64_t(SlowToCheck().size());
      PumpUntil([&] { return world.Welcome().AppDownload().Progress().nDone == size; });
      return world.Welcome().IsDownloading();
    }
  }
  return false;
}

void BM_Close(benchmark::State& state) {
  const auto wait = Wait(state.range(0));
  std::vector<double> closes, idles, ratios;
  for (auto _ : state) {
    double close = 0;
    {
      World world(wait != kIdle && wait != kSigterm);
      if (!Arrange(world, wait)) {
        state.SkipWithError("the window does not wait as it should");
        break;
      }
      close = world.Close(wait == kSigterm);
    }
    double idle = 0;
    {
      World world(false);
      idle = world.Close(false);
    }
    closes.push_back(close);
    idles.push_back(idle);
    ratios.push_back(close / idle);
    state.SetIterationTime(close / 1000);
  }
  if (closes.empty()) return;
  state.counters["close_ms"] = bench::Median(closes);
  state.counters["idle_ms"] = bench::Median(idles);
  state.counters["close_x_idle"] = bench::Median(ratios);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const bool bShort = bench::ShortMode();
  benchmark::RegisterBenchmark("BM_Close", BM_Close)
      ->DenseRange(kIdle, kSigterm)
      ->ArgName("wait")
      ->Iterations(bShort ? 2 : 20)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
