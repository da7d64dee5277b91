// The whole scene of the demonstration after 300 turns of its main loop, on a
// 640 x 480 client area under virtual time, compared pixel by pixel with
// tests/data/golden_scene.png.
//
// The picture is only ever rewritten on request: with KORVEL_UPDATE_GOLDEN=1 in the
// environment (scripts/update-golden sets it) the test writes the PNG instead of
// comparing. On a mismatch it writes what it got next to the test binary and says
// where.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "mBall1.h"
#include "mKorvel.h"
#include "mReibBall.h"
#include "mspielfeld.h"
#include "support/Harness.h"
#include "toolkit/Png.h"

namespace {

constexpr int kTurns = 300;

bool UpdateRequested() {
  const char* v = std::getenv("KORVEL_UPDATE_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}

std::filesystem::path BinaryDir() {
  return std::filesystem::canonical("/proc/self/exe").parent_path();
}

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

  const std::string golden = harness::DataPath("golden_scene.png");
  if (UpdateRequested()) {
    std::string error;
    ASSERT_TRUE(tk::png::Save(got, golden, &error)) << golden << ": " << error;
    std::printf("wrote %s\n", golden.c_str());
    return;
  }

  tk::Bitmap want;
  std::string error;
  ASSERT_TRUE(tk::png::Load(golden, want, &error))
      << golden << ": " << error << " (make it with KORVEL_UPDATE_GOLDEN=1)";
  ASSERT_EQ(want.Width(), got.Width());
  ASSERT_EQ(want.Height(), got.Height());
  int wrong = 0;
  std::int32_t firstX = -1, firstY = -1;
  for (std::int32_t y = 0; y < got.Height(); ++y) {
    for (std::int32_t x = 0; x < got.Width(); ++x) {
      if (got.At(x, y) != want.At(x, y)) {
        if (wrong++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
    }
  }
  if (wrong != 0) {
    const std::string actual = (BinaryDir() / "golden_scene.actual.png").string();
    const bool saved = tk::png::Save(got, actual);
    ADD_FAILURE() << wrong << " pixels differ from " << golden << ", the first at " << firstX << ","
                  << firstY << " (0x" << std::hex << got.At(firstX, firstY) << " instead of 0x"
                  << want.At(firstX, firstY) << std::dec << "); "
                  << (saved ? "the picture made is " + actual : "could not write " + actual);
  }
}

}  // namespace
