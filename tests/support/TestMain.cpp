// main() of the tests without widgets: an act when the process was started
// for one (support/Acts.h), the tests otherwise.
#include <gtest/gtest.h>

#include "platform/ProcessRunner.h"
#include "support/Acts.h"

int main(int argc, char** argv) {
  testsupport::RunActIfAsked(argc, argv);
  // As the program's own main() does, before any test opens a file.
  platform::StartProcessStarter();
  // A death test runs in the test program started again, not in a fork of
  // this process, which may have threads (as acts do).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
