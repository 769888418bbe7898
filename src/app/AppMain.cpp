#include "app/AppMain.h"

#include "app/CloseOnSignals.h"
#include "app/UpdaterDlg.h"

int RunUpdaterApp() {
  CUpdaterDlg dlg;
  dlg.OnInitDialog();
  CCloseOnSignals closer(dlg);
  dlg.exec();
  return 0;
}
