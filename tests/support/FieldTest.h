// Fixture of the ball tests: a field on a 1000 x 700 client area (Left 20,
// Right 960, Middle 490, Top 20, Bottom 660) and virtual time, in which each wait
// returns at its second reading.
#pragma once

#include <gtest/gtest.h>

#include "mspielfeld.h"
#include "support/Harness.h"
#include "toolkit/TestHooks.h"

namespace harness {

class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_ = ScreenOf(1000, 700);
    UseVirtualTime(0, 16);
    field_ = new spielfeld(screen_);
  }
  void TearDown() override {
    field_->Release();
    tk::hooks::SetTickSource({});
  }

  Bildschirm* screen_ = nullptr;
  spielfeld* field_ = nullptr;
};

}  // namespace harness
