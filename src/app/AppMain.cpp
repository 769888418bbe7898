#include "app/AppMain.h"

#include "app/UpdaterDlg.h"

int RunUpdaterApp() {
  CUpdaterDlg dlg;
  dlg.OnInitDialog();
  dlg.exec();
  return 0;
}
