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
  explicit DialogFixture(const platform::Layers& layers = {});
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
