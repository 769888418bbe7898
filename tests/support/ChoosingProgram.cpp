// The program as a user runs it who, as soon as the window is up, chooses
// the next UI language in the language chooser: the settings file then has
// a value set in this run, which the program writes at once and again at
// its close where the file does not hold it. Tests of the close's write
// start it where the program itself would have nothing to write.
#include <QApplication>
#include <QTimer>

#include "app/AppMain.h"
#include "app/UpdaterDlg.h"
#include "platform/Platform.h"
#include "text/Language.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("OrvalisDeviceManager");
  platform::InstallRealLayers();
  return RunUpdaterApp([](CUpdaterDlg& dlg) {
    QTimer::singleShot(0, &dlg, [&dlg] {
      dlg.SetLanguage((dlg.m_nLanguage + 1) % kUiLanguageCount, dlg.m_bApplyToFirmwareLanguage);
    });
  });
}
