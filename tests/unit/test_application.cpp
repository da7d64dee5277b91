// The demonstration as its main program runs it: a left double-click ends the main
// loop (also one made while the scene is being built), other buttons do not;
// Release wipes the discs, keeps the trails and the field and shows "Beenden";
// Escape and closing the window end the program inside the loop, without Release.
//
// Input is pushed at chosen pumps through the pump observer, and time is virtual,
// so every wait returns at its second reading. TAnwendung makes the window itself,
// at the headless default size.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "mTAnwendung.h"
#include "support/Harness.h"

// The demonstration's objects own what they made (pens, clock, window, balls): a
// copy, made with new as every object is, would release all of it twice.
template <typename T>
constexpr bool kCopiedWithNew = requires(const T& t) {
  new T(t);
};
static_assert(!kCopiedWithNew<ball1> && !kCopiedWithNew<ReibBall> && !kCopiedWithNew<spielfeld> &&
              !kCopiedWithNew<TAnwendung>);
static_assert(!std::is_copy_assignable_v<ball1> && !std::is_copy_assignable_v<spielfeld> &&
              !std::is_copy_assignable_v<TAnwendung>);
#include "toolkit/TestHooks.h"
#include "toolkit/backend/sdl/Inject.h"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr tk::TColor kGreen = 0x008000;
// A turn of the main loop: two steps of 20 pumps each (two Toggles of ten), and
// the double-click query's two polls.
constexpr std::uint64_t kPumpsPerTurn = 42;

// Calls `atPump` with the number of each pump counted from the start of Run.
void ObservePumpsFromHere(std::function<void(std::uint64_t)> atPump) {
  const std::uint64_t base = tk::hooks::PumpCount();
  tk::hooks::SetPumpObserver([base, atPump](std::uint64_t n) { atPump(n - base); });
}

int CountWhole(tk::TColor c) {
  return harness::CountColor(c, 0, 0, ScreenForm->ClientWidth(), ScreenForm->ClientHeight());
}

class Application : public ::testing::Test {
 protected:
  void SetUp() override {
    // TAnwendung opens the window; a process has one.
    if (ScreenForm != nullptr) GTEST_SKIP() << "needs a process of its own (run it through ctest)";
    harness::RecordBoxes();
    harness::Boxes().clear();
    harness::UseVirtualTime(0, 16);
  }
};

// A double-click pushed while Run builds the scene (the field's and the balls'
// drawing pump events) is remembered: the first query takes it, and each ball has
// made one step. Building takes 63 pumps: the field 12, the ball 15, the friction
// ball 36.
class DoubleClickWhileBuilding : public Application,
                                 public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(DoubleClickWhileBuilding, EndsTheLoopAfterOneStepOfEachBall) {
  const std::uint64_t at = GetParam();
  auto* app = new TAnwendung();
  const std::int32_t w = ScreenForm->ClientWidth(), h = ScreenForm->ClientHeight();
  ObservePumpsFromHere([at](std::uint64_t n) {
    if (n == at) tk::sdl::inject::DoubleClick(tk::mbLeft, 300, 300);
  });
  const std::uint64_t before = tk::hooks::PumpCount();
  app->Run();
  tk::hooks::SetPumpObserver({});
  EXPECT_EQ(tk::hooks::PumpCount() - before, 63 + kPumpsPerTurn);
  EXPECT_TRUE(harness::Boxes().empty());

  // Both discs are shown: beside their dots, more red and green than the trails.
  EXPECT_GT(CountWhole(tk::clRed), 250);
  EXPECT_GT(CountWhole(kGreen), 250);

  app->Release();
  // The ball's trail: its dot at the corner (0, 0), the one pixel of it in the
  // window, and its dot of 2 x 2 pixels at the start (70, 70), columns 69..70. The
  // ball went on to (71, 70.1), and the release's dot there (columns 70..71), wiped
  // with the disc, takes column 70 with it: 1 + 2 red pixels. So does the friction
  // ball's at (Right - 51, 70.1): of its green dot at (Right - 50, 70) 2 pixels are
  // left. After two steps the start's dots would be whole.
  EXPECT_EQ(CountWhole(tk::clRed), 1 + 2);
  EXPECT_EQ(CountWhole(kGreen), 2);
  EXPECT_EQ(harness::PixelAt(0, 0), tk::clRed);
  EXPECT_EQ(harness::PixelAt(69, 69), tk::clRed);
  EXPECT_EQ(harness::PixelAt(69, 70), tk::clRed);
  const std::int32_t fx = (w - 40) - 50;
  EXPECT_EQ(harness::PixelAt(fx, 69), kGreen);
  EXPECT_EQ(harness::PixelAt(fx, 70), kGreen);
  // The field stays: frame and divider.
  EXPECT_EQ(harness::PixelAt(20, h / 2), tk::clBlack);
  EXPECT_EQ(harness::PixelAt(w - 21, h / 2), tk::clBlack);
  EXPECT_EQ(harness::PixelAt(w / 2, 22), tk::clBlack);
  EXPECT_EQ(harness::PixelAt((w - 20) / 2, h / 2), tk::clBlack);

  ASSERT_EQ(harness::Boxes().size(), 1u);
  const tk::hooks::MessageBoxCall& box = harness::Boxes()[0];
  EXPECT_EQ(box.Text, "Beenden");
  EXPECT_EQ(box.Type, tk::mtCustom);
  EXPECT_EQ(box.X, w - 110);
  EXPECT_EQ(box.Y, h - 80);
}

// The first pump (the field's new pen), the field's divider, the ball's first
// disc, the friction ball's green disc.
INSTANTIATE_TEST_SUITE_P(AtPump, DoubleClickWhileBuilding, ::testing::Values(1, 12, 27, 63));

// The window's double-click event comes from the left button only: right and
// middle double-clicks leave the loop running until a left one.
TEST_F(Application, OnlyALeftDoubleClickEndsTheLoop) {
  auto* app = new TAnwendung();
  const std::uint64_t left = 63 + 30 * kPumpsPerTurn + 7;
  std::uint64_t last = 0;
  ObservePumpsFromHere([&last, left](std::uint64_t n) {
    last = n;
    if (n == 5) tk::sdl::inject::DoubleClick(tk::mbRight, 300, 300);
    if (n == 63 + 3 * kPumpsPerTurn + 10) tk::sdl::inject::DoubleClick(tk::mbRight, 100, 200);
    if (n == 63 + 8 * kPumpsPerTurn + 41) tk::sdl::inject::DoubleClick(tk::mbMiddle, 400, 300);
    if (n == left) tk::sdl::inject::DoubleClick(tk::mbLeft, 500, 300);
  });
  app->Run();
  tk::hooks::SetPumpObserver({});
  // Pushed in the middle of the 31st turn: that turn's query ends the loop.
  EXPECT_EQ(last, 63 + 31 * kPumpsPerTurn);
  app->Release();
  // Each ball has stood at 32 places: 31 dots beyond the start, spread well apart.
  EXPECT_GT(CountWhole(tk::clRed), 1 + 4 * 20);
  EXPECT_GT(CountWhole(kGreen), 4 * 20);
  ASSERT_EQ(harness::Boxes().size(), 1u);
  EXPECT_EQ(harness::Boxes()[0].Text, "Beenden");
}

// Which half of the field each pump of Run and Release found changed since the one
// before: 'L' the red ball's, 'R' the friction ball's, '?' both, '.' neither; 'B'
// marks a message box. Runs of the same mark count once. `atPump` gets the number
// of each pump from the trace's start, to push input.
class Trace {
 public:
  explicit Trace(std::function<void(std::uint64_t)> atPump)
      : before_(harness::Picture()), base_(tk::hooks::PumpCount()) {
    tk::hooks::SetMessageBoxHook([this](const tk::hooks::MessageBoxCall& call) {
      Look();
      Add('B');
      harness::Boxes().push_back(call);
      return tk::mrOk;
    });
    tk::hooks::SetPumpObserver([this, atPump](std::uint64_t n) {
      Look();
      atPump(n - base_);
    });
  }
  ~Trace() {
    tk::hooks::SetPumpObserver({});
    harness::RecordBoxes();
  }
  // The marks so far, and a fresh start.
  std::string Take() { return std::exchange(marks_, {}); }
  // The order of the changes alone: without the quiet pumps, runs counted once.
  static std::string Changes(const std::string& marks) {
    std::string out;
    for (const char c : marks) {
      if (c != '.' && (out.empty() || out.back() != c)) out.push_back(c);
    }
    return out;
  }

 private:
  void Look() {
    const tk::Bitmap& now = harness::Picture();
    const std::int32_t middle = (now.Width() - 20) / 2;
    bool left = false, right = false;
    for (std::int32_t y = 0; y < now.Height(); ++y) {
      for (std::int32_t x = 0; x < now.Width(); ++x) {
        if (now.At(x, y) != before_.At(x, y)) (x < middle ? left : right) = true;
      }
    }
    Add(left && right ? '?' : left ? 'L' : right ? 'R' : '.');
    before_ = now;
  }
  void Add(char c) {
    if (marks_.empty() || marks_.back() != c) marks_.push_back(c);
  }

  tk::Bitmap before_;
  std::uint64_t base_;
  std::string marks_;
};

// Each turn moves the red ball first, then the friction ball. Release wipes the
// friction ball's disc, then the red ball's, and the window's "Beenden" comes last:
// nothing pumps after it (the field's pen, released after it, would).
TEST_F(Application, MovesAndReleasesInTheirOrder) {
  auto* app = new TAnwendung();
  ScreenForm->SetClientWidth(400);
  ScreenForm->SetClientHeight(300);
  ScreenForm->Repaint();
  Trace trace([](std::uint64_t n) {
    if (n == 63 + 3 * kPumpsPerTurn + 1) tk::sdl::inject::DoubleClick(tk::mbLeft, 300, 300);
  });
  app->Run();
  // The field across both halves, the two new discs, then four turns.
  EXPECT_EQ(Trace::Changes(trace.Take()),
            "?LR"
            "LRLRLRLR");
  app->Release();
  const std::string release = trace.Take();
  EXPECT_EQ(Trace::Changes(release), "RLB");
  ASSERT_FALSE(release.empty());
  EXPECT_EQ(release.back(), 'B') << release;
  ASSERT_EQ(harness::Boxes().size(), 1u);
  EXPECT_EQ(harness::Boxes()[0].Text, "Beenden");
}

// Runs the demonstration as its main program does, pushing input at one pump of
// Run; boxes and the end of the process are reported on standard error. Never
// returns normally: an ending loop says so and exits with code 3.
void RunDemoWithInputAt(std::uint64_t at, std::function<void()> input) {
  harness::ReportOnStderr();
  harness::UseVirtualTime(0, 16);
  auto* app = new TAnwendung();
  ObservePumpsFromHere([at, input](std::uint64_t n) {
    if (n == at) input();
  });
  app->Run();
  std::fprintf(stderr, "LOOP ENDED\n");
  app->Release();
  std::exit(3);
}

TEST(ApplicationDeathTest, EscapeDuringTheLoopShowsItsMessageAndEnds) {
  EXPECT_EXIT(
      RunDemoWithInputAt(63 + 5 * kPumpsPerTurn + 13,
                         [] { tk::sdl::inject::KeyDown(SDLK_ESCAPE); }),
      ::testing::ExitedWithCode(0),
      AllOf(HasSubstr("BOX type=" + std::to_string(static_cast<int>(tk::mtCustom)) +
                      " caption=korvel_tests text=Der Benutzer beendet das Programm "
                      "vorzeitig mit der ESC-Taste at=centred\n"),
            HasSubstr("SHUTDOWN"), Not(HasSubstr("text=Beenden")), Not(HasSubstr("LOOP ENDED"))));
}

TEST(ApplicationDeathTest, ClosingTheWindowDuringTheLoopEndsAtOnce) {
  EXPECT_EXIT(
      RunDemoWithInputAt(63 + 5 * kPumpsPerTurn + 13, [] { tk::sdl::inject::CloseRequest(); }),
      ::testing::ExitedWithCode(0),
      AllOf(HasSubstr("SHUTDOWN"), Not(HasSubstr("BOX")), Not(HasSubstr("LOOP ENDED"))));
}

}  // namespace
