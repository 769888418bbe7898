// main() of the tests that use widgets: a QApplication on the offscreen
// platform unless a display platform is chosen explicitly; an act instead
// when the process was started for one (support/Acts.h).
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/ProcessRunner.h"
#include "support/Acts.h"

int main(int argc, char** argv) {
  testsupport::RunActIfAsked(argc, argv);
  // As the program's own main() does, before any test opens a file.
  platform::StartProcessStarter();
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A death test runs in the test program started again, not in a fork of
  // this process, which may have threads (as acts do).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
