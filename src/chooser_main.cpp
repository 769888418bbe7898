#include <QApplication>
#include <string>
#include <vector>

#include "app/FileChooser.h"

int main(int argc, char** argv) {
  // The arguments are the dialog's (a proposed name may come from the update
  // server): taken before Qt sees any, and Qt is given none of them.
  const std::vector<std::string> args(argv + 1, argv + argc);
  int nQtArgs = 1;
  char* qtArgs[] = {argv[0], nullptr};
  QApplication app(nQtArgs, qtArgs);
  QApplication::setApplicationName("OrvalisDeviceManager");
  QGuiApplication::setDesktopFileName(ODM_APP_ID);
  return RunFileChooser(args);
}
