#pragma once
// Builds the main window in a test: an empty data folder, a chosen set of
// platform layers (simulated devices, a local server), and the window
// initialised as the program does it.

#include <chrono>
#include <initializer_list>
#include <memory>

#include "app/UpdaterDlg.h"
#include "platform/Platform.h"
#include "support/TempDataFolder.h"
#include "support/sim/SimCallWatch.h"

namespace testsupport {

// A fail-safe for the work a window left running to end once nothing holds
// it (milliseconds).
inline constexpr auto kLeftWorkFailSafe = std::chrono::seconds(20);

// Every exchange with a unit the window runs is met by a check that the
// window is busy then and takes nothing the user tries (BusyWindow.h): a
// test of any route to a unit fails where it is not. And the window's
// thread itself never asks a unit: a call of a simulated unit (a HID
// report, the chip's store, the chip on USB, a DFU session's end) made on
// it fails the test, naming the call and the route that made it.
class DialogFixture {
 public:
  // layers: what the window talks to (default: nothing present).
  // bAppUpdateCheck: the welcome page checks for a newer version of the
  // program when it is first shown, as the program does; off by default, so
  // that tests of other things are not kept busy by it.
  explicit DialogFixture(const platform::Layers& layers = {}, bool bAppUpdateCheck = false);
  ~DialogFixture();

  // The window, after OnInitDialog (not yet past its start timer).
  CUpdaterDlg& Dlg() { return *m_dlg; }
  TempDataFolder& Data() { return m_data; }

  // Fires the start timer now (the first page is shown).
  void RunStartTimer();

  // Destroys the window (teardown), keeping the data folder, and waits for
  // the work it left running to end (platform::LeftWork), within a
  // fail-safe.
  void DestroyDialog();
  // The program closed and started again: the window is destroyed and a
  // new one made on the same data folder and layers (not yet past its
  // start timer).
  void RestartDialog();

 private:
  void MakeDialog();

  bool m_bAppUpdateCheck = false;
  std::unique_ptr<sim::ScopedThreadWatch> m_windowThreadWatch;
  TempDataFolder m_data;
  platform::ScopedLayers m_layers;
  std::unique_ptr<CUpdaterDlg> m_dlg;
};

// The window's thread (the calling one) asks no unit: from now on, for as
// long as the watch lives, a call of a simulated unit made on this thread
// fails the running test, naming the call and the program's functions that
// led to it (each route once). Every fixture of the main window holds one.
std::unique_ptr<sim::ScopedThreadWatch> WatchTheWindowsThread();

// The window on page nPage for target nTarget, with a recognised device
// (pages 2 to 7) whose USB status (default: the target) and firmware are
// given, as identification leaves them.
void ReachPage(CUpdaterDlg& dlg, int nPage, int nTarget, int nUsb = -1, int nMajor = 4, int nMinor = 3);

// The server lists of the pages are read on threads of their own. These run
// a page's timer now and wait until its list has been read and applied:
// the update page's server check, the restore page's load, the welcome
// page's update check (false when it did not end in time).
bool RunFirmwareServerCheck(CUpdaterDlg& dlg);
bool RunRestoreLoad(CUpdaterDlg& dlg);
bool RunAppUpdateCheck(CUpdaterDlg& dlg);
// What the page shown does next once its timer is due, as often as it sets
// it again: the update page's server check, the restore page's load. False
// when a read did not end in time.
bool RunPageLoads(CUpdaterDlg& dlg);

// The settings file's writes handed over so far have ended, and the window
// has been told how: false when they did not end within a fail-safe bound.
bool SettingsWritten(CUpdaterDlg& dlg);

// Waits until the settings file in data holds folder (with its final "/")
// as the folder last chosen; false when it did not within a fail-safe
// bound far above a write's time. The window is not refreshed meanwhile.
bool SettingsFileKeepsFolder(TempDataFolder& data, const std::filesystem::path& folder);

// The settings sub-pages of the recognised model, by kind.
void SetSubPages(CUpdaterDlg& dlg, std::initializer_list<int> kinds);

}  // namespace testsupport
