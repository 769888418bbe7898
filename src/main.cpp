#include <QApplication>

#include "app/AppMain.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("OrvalisDeviceManager");
  platform::InstallRealLayers();
  return RunUpdaterApp();
}
