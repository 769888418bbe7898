// odm_launcher: the program's own window against simulated devices and a
// local update server, for looking at it without a device, and the
// screenshot tour (--tour). Built with the tests, never installed. See
// LauncherUsage() and the README's testing section.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/AppMain.h"
#include "app/FileChooser.h"
#include "app/UpdaterDlg.h"
#include "launcher/LaunchOptions.h"
#include "launcher/SimWorld.h"
#include "launcher/Tour.h"
#include "platform/DataFolder.h"
#include "platform/Desktop.h"
#include "platform/Platform.h"
#include "platform/ProcessRunner.h"
#include "support/CallRoute.h"
#include "support/SlowShare.h"
#include "support/TempDataFolder.h"
#include "support/sim/SimCallWatch.h"

namespace {

// What a simulated device refused that the program should never have sent
// (the simulators report it as a failure of the running test).
std::vector<std::string> SimulatorRefusals() {
  std::vector<std::string> lines;
  const testing::TestResult& result = testing::UnitTest::GetInstance()->ad_hoc_test_result();
  for (int i = 0; i < result.total_part_count(); ++i) {
    const testing::TestPartResult& part = result.GetTestPartResult(i);
    if (part.failed()) lines.push_back(part.message());
  }
  return lines;
}

// A folder of its own for the program's lock and socket, so that the
// launcher never meets a program the user runs.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "odm-launcher-run-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      m_path = pattern;
      setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
    }
  }
  ~RuntimeFolder() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }

 private:
  std::filesystem::path m_path;
};

int RunTourMode(const launcher::LaunchOptions& options) {
  const launcher::TourResult result = launcher::RunTour(options);
  std::vector<std::string> problems = result.problems;
  for (const std::string& refusal : SimulatorRefusals()) problems.push_back("simulator: " + refusal);
  for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
  std::printf("%d views checked, %d pictures in %s, %zu problems\n", result.nViews, result.nPictures,
              options.tourFolder.c_str(), problems.size());
  return problems.empty() ? 0 : 1;
}

// A data folder is named, and something on its way is another user's: the
// program keeps no files.
bool DataFolderOfOthers() { return platform::WalkDataFolder().verdict == platform::OwnWay::Verdict::kOthers; }

int RunWindowMode(const launcher::LaunchOptions& options) {
  // The file dialogs in their own process, as the program has them.
  SetFileChooserProgram(ODM_CHOOSER_PATH);
  std::unique_ptr<testsupport::TempDataFolder> temporary;
  // The data folder on a share far away (--share-slow): gone after the
  // window and the world, its held calls let go first.
  std::unique_ptr<testsupport::SlowShare> share;
  if (options.nShareSlowMs != 0) {
    share = std::make_unique<testsupport::SlowShare>(ODM_SLOWSHARE_PATH);
    if (!share->Missing().empty()) {
      std::fprintf(stderr, "odm_launcher: no slow share: %s\n", share->Missing().c_str());
      return 2;
    }
    std::filesystem::create_directories(share->Source() / "OrvalisDeviceManager" / "IMG");
    platform::SetDataFolderOverride(share->Mount() / "OrvalisDeviceManager" / "IMG");
    if (!share->Slow(options.nShareSlowMs)) {
      std::fprintf(stderr, "odm_launcher: the share does not answer\n");
      return 2;
    }
    std::printf("data folder on a share: each call %d ms slower\n", options.nShareSlowMs);
  } else if (options.dataFolder.empty()) {
    temporary = std::make_unique<testsupport::TempDataFolder>();
  } else {
    platform::SetDataFolderOverride(options.dataFolder);
    // One on another user's way is the program's to refuse: the window
    // shows what it does then.
    if (platform::EnsureDataFolder().empty() && !DataFolderOfOthers()) {
      std::fprintf(stderr, "odm_launcher: cannot create the data folder %s\n", options.dataFolder.c_str());
      return 2;
    }
  }
  std::string error;
  std::unique_ptr<launcher::SimWorld> world = launcher::SimWorld::Make(options, &error);
  if (!world) {
    std::fprintf(stderr, "odm_launcher: %s\n", error.c_str());
    return 2;
  }
  platform::Layers layers = world->Layers();
  layers.desktop = platform::RealDesktop();
  platform::ScopedLayers installed(layers);
  // The settings file is written only once this launcher is the program
  // that runs: one that defers to a program running on the same data folder
  // leaves that program's file alone.
  const auto setUp = [&] {
    if (!DataFolderOfOthers() && !world->WriteSettingsFile()) {
      std::fprintf(stderr, "odm_launcher: cannot write the settings file in %s\n",
                   platform::DataFolderPath().c_str());
      return 2;
    }
    std::printf("data folder: %s\n", platform::DataFolderPath().c_str());
    for (const std::string& line : world->Describe()) std::printf("%s\n", line.c_str());
    if (options.bHotplug) std::printf("hotplug: type pull N, plug N, move N, cycle N, pull N.2, plug N.2 or list\n");
    std::fflush(stdout);
    return 0;
  };
  // The user pulls and plugs the devices with lines typed on the standard
  // input, while the window runs.
  std::unique_ptr<QSocketNotifier> hotplug;
  std::string typed;
  if (options.bHotplug) {
    hotplug = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(hotplug.get(), &QSocketNotifier::activated, [&] {
      char buffer[256];
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) {
        hotplug->setEnabled(false);  // the input has ended
        return;
      }
      typed.append(buffer, std::size_t(n));
      for (std::size_t end = typed.find('\n'); end != std::string::npos; end = typed.find('\n')) {
        const std::string line = typed.substr(0, end);
        typed.erase(0, end + 1);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::string reply;
        world->Hotplug(line, &reply);
        std::printf("%s\n", reply.c_str());
        std::fflush(stdout);
      }
    });
  }
  // A unit asked on the window's thread is said, with the route that asked
  // it (each route once): the window would not answer meanwhile.
  std::set<std::vector<void*>> told;
  const sim::ScopedThreadWatch watch(std::this_thread::get_id(), [&told](const std::string& call) {
    const std::vector<void*> stack = testsupport::CallStack();
    if (!told.insert(stack).second) return;
    std::fprintf(stderr, "odm_launcher: the window's thread asked a unit: %s\n  route: %s\n", call.c_str(),
                 testsupport::CallRoute(stack).c_str());
  });
  const int status = RunUpdaterApp([&](CUpdaterDlg& dlg) { world->PrepareWindow(dlg); }, setUp);
  for (const std::string& refusal : SimulatorRefusals()) std::fprintf(stderr, "simulator: %s\n", refusal.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  platform::StartProcessStarter();
  std::string error;
  const std::optional<launcher::LaunchOptions> options =
      launcher::ParseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!options) {
    std::fprintf(stderr, "odm_launcher: %s\n", error.c_str());
    return 2;
  }
  if (options->bHelp) {
    std::fputs(launcher::LauncherUsage().c_str(), stdout);
    return 0;
  }
  // The tour needs no display; a window to look at does.
  if (!options->tourFolder.empty() && std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  RuntimeFolder runtime;
  QApplication app(argc, argv);
  QApplication::setApplicationName("OrvalisDeviceManager");
  QGuiApplication::setDesktopFileName(ODM_APP_ID);
  return options->tourFolder.empty() ? RunWindowMode(*options) : RunTourMode(*options);
}
