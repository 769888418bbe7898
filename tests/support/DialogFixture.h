#pragma once
// Builds the main window in a test: an empty data folder, a chosen set of
// platform layers (simulated devices, a local server), and the window
// initialised as the program does it.

#include <memory>

#include "app/UpdaterDlg.h"
#include "platform/Platform.h"
#include "support/TempDataFolder.h"

namespace testsupport {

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

  // Destroys the window (teardown), keeping the data folder.
  void DestroyDialog() { m_dlg.reset(); }

 private:
  TempDataFolder m_data;
  platform::ScopedLayers m_layers;
  std::unique_ptr<CUpdaterDlg> m_dlg;
};

}  // namespace testsupport
