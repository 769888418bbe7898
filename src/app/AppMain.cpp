#include "app/AppMain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/CloseOnSignals.h"
#include "app/RaiseOnKnock.h"
#include "app/SettingsFile.h"
#include "app/SettingsWriter.h"
#include "app/UpdaterDlg.h"
#include "platform/DataFolder.h"
#include "platform/FileWaits.h"
#include "platform/InstanceLock.h"
#include "platform/ProcessRunner.h"

namespace {

// How long the end waits for the locks to be let go: up to the settings
// file's bound from the start of the close (kSettingsCloseBound), leaving
// the rest of its three seconds to the process's end (on a slow share, the
// calls under way as it ends), and at least kReleaseWaitLeast (on a local
// disk, microseconds).
constexpr std::chrono::milliseconds kReleaseWaitFromTheClose = kSettingsCloseBound;
constexpr std::chrono::milliseconds kReleaseWaitLeast{100};

}  // namespace

int RunUpdaterApp(const std::function<void(CUpdaterDlg&)>& prepare, const std::function<int()>& setUp) {
  // The programs it starts come from a process that holds none of its
  // files: made before the data folder is opened (where main() has not).
  platform::StartProcessStarter();
  // One program per user: a later start brings the running one to the
  // front and ends, whatever environment it was given. (Where no lock can be
  // kept the program runs unguarded, and says so.)
  // The data folder as its walk opened it (made when missing); empty when
  // there is none to use.
  const platform::FolderHandle data = platform::EnsureDataFolder();
  const std::filesystem::path dataFolder = data ? data.path() : std::filesystem::path();
  platform::InstanceLock lock(platform::RuntimeFolder(), data);
  const platform::InstanceLock::Result held = lock.Acquire();
  if (held == platform::InstanceLock::Result::Running) {
    if (lock.KnockOnRunning()) return 0;
    // Not reached (its socket cannot be found from this environment), or
    // it does not answer (stopped, or busy for longer than the wait): it
    // runs all the same.
    std::fprintf(stderr,
                 "The Orvalis Device Manager is already running, but its window could not be brought to the front. "
                 "Switch to its window from the taskbar or the window list; if it does not respond, end it and "
                 "start the program again.\n");
    return 1;
  }
  // The program that runs: what it needs set up before its window reads its
  // settings.
  if (setUp) {
    if (const int status = setUp(); status != 0) return status;
  }
  if (held == platform::InstanceLock::Result::Unavailable) {
    std::fprintf(stderr,
                 "The Orvalis Device Manager can lock neither its data folder nor a private folder of its own: "
                 "a second start is not prevented in this run.\n");
  } else {
    if (!dataFolder.empty() && !lock.HoldsDataFolder()) {
      std::fprintf(stderr,
                   "The Orvalis Device Manager cannot lock its data folder %s: a start given another environment "
                   "is not kept out, and files left there by a program that was killed are not removed in this "
                   "run.\n",
                   dataFolder.c_str());
    }
    if (lock.ListenFd() < 0) {
      std::fprintf(stderr,
                   "The Orvalis Device Manager finds no private folder for its socket: a second start ends "
                   "without bringing this window to the front.\n");
    } else if (lock.HoldsDataFolder() && !lock.NamedInDataFolder()) {
      std::fprintf(stderr,
                   "The Orvalis Device Manager cannot write OrvalisDeviceManager.running in its data folder %s: "
                   "a second start given another environment ends without bringing this window to the front.\n",
                   dataFolder.c_str());
    }
  }
  const std::filesystem::path named = platform::NamedDataFolder();
  const platform::OwnWay way = dataFolder.empty() ? platform::WalkDataFolder() : platform::OwnWay();
  if (way.verdict == platform::OwnWay::Verdict::kOthers) {
    // The entry the walk refused, by its path without links.
    std::fprintf(stderr,
                 way.refusal == platform::OwnWay::Refusal::kWritable
                     ? "The Orvalis Device Manager does not use its data folder %s: the folder %s on its way may be "
                       "written by other users and is not sticky, so that they may rename what is in it. It keeps "
                       "no settings, archives or downloads in this run.\n"
                     : "The Orvalis Device Manager does not use its data folder %s: %s on its way belongs to another "
                       "user. It keeps no settings, archives or downloads in this run.\n",
                 named.c_str(), way.refused.c_str());
  } else if (dataFolder.empty() && !named.empty()) {
    std::fprintf(stderr,
                 "The Orvalis Device Manager cannot use its data folder %s (a file where a folder should be, or "
                 "a folder it may not open): it keeps no settings, archives or downloads in this run.\n",
                 named.c_str());
  } else if (dataFolder.empty()) {
    std::fprintf(stderr,
                 "The Orvalis Device Manager finds no home folder (HOME is not set): it keeps no settings, "
                 "archives or downloads in this run.\n");
  } else if (lock.HoldsDataFolder()) {
    // The only program that uses the data folder: whatever temporary files
    // lie there were left by one that was killed while it wrote. A write of
    // the settings file in place that was cut short is finished first.
    FinishCutSettingsWrites(data);
    platform::RemoveLeftoverTemporaryFiles(data);
  }
  std::optional<std::chrono::steady_clock::time_point> closeBegun;
  {
    CUpdaterDlg dlg;
    dlg.OnInitDialog();
    // The data folder's line that names this program goes as the close
    // begins, off this thread: the process's end does not wait for it.
    dlg.SetOnSettingsCloseBegun([&lock] { lock.RemoveHolderLineSoon(); });
    if (prepare) prepare(dlg);
    CCloseOnSignals closer(dlg);
    CRaiseOnKnock raiser(lock, dlg);
    dlg.exec();
    closeBegun = dlg.SettingsCloseBegun();
  }
  // The locks and the data folder's line are let go off this thread, which
  // waits for it only within the close's three seconds: the data folder
  // may lie on a share that is slow or does not answer.
  const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  const std::chrono::steady_clock::time_point end =
      std::max(now + kReleaseWaitLeast, closeBegun.value_or(now) + kReleaseWaitFromTheClose);
  lock.ReleaseBy(end);
  // Work the window no longer waited for (a download it stopped, a file
  // of the data folder a share held) ends within the same time where it
  // can, removing what it was making; one a share still holds in a call is
  // left, and what it was making goes at the next start.
  platform::LeftWork::WaitUntilNone(end);
  return 0;
}
