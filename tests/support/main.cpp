// Test entry: headless video unless a test run asks for a real display, and death
// tests that re-run the binary (the toolkit keeps process-wide state).
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/Env.h"

int main(int argc, char** argv) {
  testenv::Set("SDL_VIDEODRIVER", "dummy", false);
  testenv::Set("SDL_AUDIODRIVER", "dummy", false);
  ::testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}
