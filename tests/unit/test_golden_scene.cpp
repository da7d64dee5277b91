// The whole scene of the demonstration after 300 turns of its main loop, on a
// 640 x 480 client area under virtual time, compared pixel by pixel with
// tests/data/golden_scene.png.
//
// The picture is only ever rewritten on request: with KORVEL_UPDATE_GOLDEN=1 in the
// environment (scripts/update-golden sets it) the test writes the PNG instead of
// comparing. On a mismatch it writes what it got next to the test binary and says
// where.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mBall1.h"
#include "mKorvel.h"
#include "mReibBall.h"
#include "mspielfeld.h"
#include "support/Golden.h"
#include "support/Harness.h"

namespace {

constexpr int kTurns = 300;

TEST(GoldenScene, ThreeHundredTurnsOfTheDemonstration) {
  Bildschirm* screen = harness::OpenScreen(640, 480);
  harness::UseVirtualTime(0, 16);

  // The scene as TAnwendung's Run builds and steps it.
  auto* field = new spielfeld(screen);
  auto* ball = new ball1(field->GetLeft() + 50, field->GetTop() + 50, 1.0);
  auto* frictionBall = new ReibBall(field->GetRight() - 50, field->GetTop() + 50, -1.0);
  ball->SetField(field);
  frictionBall->SetField(field);
  for (int turn = 0; turn < kTurns; ++turn) {
    ball->Move();
    frictionBall->Move();
  }
  const tk::Bitmap got = harness::Picture();
  frictionBall->Release();
  ball->Release();
  field->Release();
  ASSERT_EQ(got.Width(), 640);
  ASSERT_EQ(got.Height(), 480);

  harness::ExpectMatchesGolden(got, "golden_scene");
}

}  // namespace
