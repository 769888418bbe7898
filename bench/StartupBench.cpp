// Start-up cost: from process start to the main window first shown, against a
// bare dialog started the same way, in one run. Each iteration starts this
// executable again in a child mode that shows the window and exits as soon as
// it has been painted once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/UpdaterDlg.h"

extern char** environ;

namespace {

std::string g_self;

// Child mode: show one window, quit after the first event-loop turn.
int RunChild(int argc, char** argv, bool bMainWindow) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (bMainWindow) {
    CUpdaterDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
  }
  QDialog dlg;
  dlg.resize(728, 484);
  dlg.show();
  QTimer::singleShot(0, &app, &QApplication::quit);
  return app.exec();
}

void SpawnChild(benchmark::State& state, const char* mode) {
  for (auto _ : state) {
    pid_t pid = 0;
    char* args[] = {g_self.data(), const_cast<char*>(mode), nullptr};
    if (posix_spawn(&pid, g_self.c_str(), nullptr, nullptr, args, environ) != 0) {
      state.SkipWithError("spawn failed");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("child failed");
      return;
    }
  }
}

void BM_StartBareDialog(benchmark::State& state) { SpawnChild(state, "--child-bare"); }
void BM_StartMainWindow(benchmark::State& state) { SpawnChild(state, "--child-main"); }

BENCHMARK(BM_StartBareDialog)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartMainWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child-main") == 0) return RunChild(argc, argv, true);
  if (argc > 1 && std::strcmp(argv[1], "--child-bare") == 0) return RunChild(argc, argv, false);
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return 1;
  g_self.assign(buf, size_t(n));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
