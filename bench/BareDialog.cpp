// The start-up benchmark's baseline: a bare dialog of the main window's
// size, built and started the same way as the program.
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dlg;
  dlg.setFixedSize(728, 484);
  dlg.exec();
  return 0;
}
