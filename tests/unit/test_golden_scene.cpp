// The demonstration as TAnwendung builds and runs it, on a 640 x 480 client area
// under virtual time: the picture after 300 turns of its main loop, compared pixel
// by pixel with tests/data/golden_scene.png, and the picture its Release leaves
// (discs wiped, trails and field kept) with tests/data/golden_scene_end.png. The
// balls' start places and speeds, their steps and the field all show in them.
//
// The pictures are only ever rewritten on request: with KORVEL_UPDATE_GOLDEN=1 in
// the environment (scripts/update-golden sets it) the test writes the PNGs instead
// of comparing. On a mismatch it writes what it got next to the test binary and
// says where.
#include <gtest/gtest.h>

#include <cstdint>

#include "mTAnwendung.h"
#include "support/Golden.h"
#include "support/Harness.h"
#include "toolkit/TestHooks.h"
#include "toolkit/backend/sdl/Inject.h"

namespace {

constexpr std::uint64_t kTurns = 300;
// Building the scene takes 63 pumps; each turn of the loop 42 (two steps of 20,
// and the double-click query's two polls).
constexpr std::uint64_t kBuildPumps = 63;
constexpr std::uint64_t kPumpsPerTurn = 42;

TEST(GoldenScene, ThreeHundredTurnsOfTheDemonstrationAndItsEnd) {
  // TAnwendung opens the window; a process has one.
  if (ScreenForm != nullptr) GTEST_SKIP() << "needs a process of its own (run it through ctest)";
  harness::RecordBoxes();
  harness::Boxes().clear();
  harness::UseVirtualTime(0, 16);

  auto* app = new TAnwendung();
  // The window at a fixed size, as a user might leave it before the scene is built.
  ScreenForm->SetClientWidth(640);
  ScreenForm->SetClientHeight(480);
  ScreenForm->Repaint();

  // A double-click within the last turn: that turn's query ends the loop.
  const std::uint64_t base = tk::hooks::PumpCount();
  tk::hooks::SetPumpObserver([base](std::uint64_t n) {
    if (n - base == kBuildPumps + (kTurns - 1) * kPumpsPerTurn + 10) {
      tk::sdl::inject::DoubleClick(tk::mbLeft, 300, 300);
    }
  });
  app->Run();
  tk::hooks::SetPumpObserver({});
  EXPECT_EQ(tk::hooks::PumpCount() - base, kBuildPumps + kTurns * kPumpsPerTurn);
  const tk::Bitmap running = harness::Picture();
  ASSERT_EQ(running.Width(), 640);
  ASSERT_EQ(running.Height(), 480);
  harness::ExpectMatchesGolden(running, "golden_scene");

  app->Release();
  ASSERT_EQ(harness::Boxes().size(), 1u);
  EXPECT_EQ(harness::Boxes()[0].Text, "Beenden");
  harness::ExpectMatchesGolden(harness::Picture(), "golden_scene_end");
}

}  // namespace
