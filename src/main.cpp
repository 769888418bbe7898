#include <QApplication>

#include "app/AppMain.h"
#include "app/FileChooser.h"
#include "platform/Platform.h"
#include "platform/ProcessRunner.h"

int main(int argc, char** argv) {
  // Before anything is opened: the programs the program starts come from
  // it, holding no file of the program's.
  platform::StartProcessStarter();
  QApplication app(argc, argv);
  QApplication::setApplicationName("OrvalisDeviceManager");
  // Desktops find the program's menu entry and icon for its windows by this.
  QGuiApplication::setDesktopFileName(ODM_APP_ID);
  platform::InstallRealLayers();
  SetFileChooserProgram(FileChooserBesideProgram());
  return RunUpdaterApp();
}
