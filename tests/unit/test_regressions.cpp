// Faults found by the reliability checks (fuzzing, fault injection, soak, window
// storms), each pinned by the case that showed it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <string>

#include "mKorvel.h"
#include "support/Harness.h"
#include "toolkit/sdl/Window.h"

namespace {

SDL_Window* NativeWindow() { return SDL_GetWindowFromID(ScreenForm->Native().Id()); }

// The window manager (not the program) gives the window a new size; the form
// follows at the next pump.
void ResizeByTheWindowManager(int w, int h) {
  SDL_SetWindowSize(NativeWindow(), w, h);
  tk::Application.ProcessMessages();
  ASSERT_EQ(ScreenForm->ClientWidth(), w);
  ASSERT_EQ(ScreenForm->ClientHeight(), h);
}

// Found by the storm of resizes (tests/e2e/storm.py): un-maximising cut the
// field's frame off for good, because the form dropped the part of its picture
// that no longer fitted the window.
TEST(Regression, AWindowMadeSmallerAndLargerAgainShowsItsWholePictureAgain) {
  harness::OpenScreen(400, 300);
  auto* pen = new Buntstift();
  pen->MoveTo(20, 20);
  pen->SetLineWidth(5);
  pen->DrawRectangle(360, 260);  // the frame: columns 20..379, rows 20..279

  ResizeByTheWindowManager(150, 100);
  EXPECT_EQ(harness::PixelAt(22, 60), tk::clBlack);  // the part still in the window
  ResizeByTheWindowManager(400, 300);
  EXPECT_EQ(harness::PixelAt(377, 150), tk::clBlack) << "right side";
  EXPECT_EQ(harness::PixelAt(200, 277), tk::clBlack) << "bottom side";
  EXPECT_EQ(harness::PixelAt(200, 150), tk::clWhite) << "inside";
  pen->Release();
}

// Found by the same storm: a ball's disc that the smaller window cut off was
// inverted back in by the ball's next wipe and stayed on the screen for good, a
// second disc beside the moving one. Drawn twice in invert mode, a disc must
// leave nothing, whatever the window's size did in between.
struct DiscCase {
  const char* Name;
  bool DrawnWhileSmall;  // the first disc is drawn while the window is small
  bool WipedWhileSmall;  // the second (the wipe) too
};

void PrintTo(const DiscCase& c, std::ostream* os) { *os << c.Name; }

class DiscAcrossAResize : public ::testing::TestWithParam<DiscCase> {};

TEST_P(DiscAcrossAResize, LeavesNoDiscBehind) {
  const DiscCase c = GetParam();
  harness::OpenScreen(400, 300);
  auto* pen = new Buntstift();
  pen->SetFillPattern(1);
  pen->SetColor(255);
  pen->MoveTo(300, 200);  // outside the small window
  pen->SetInvert();

  if (c.DrawnWhileSmall) ResizeByTheWindowManager(150, 100);
  pen->DrawCircle(10);
  if (!c.DrawnWhileSmall) ResizeByTheWindowManager(150, 100);
  if (!c.WipedWhileSmall) ResizeByTheWindowManager(400, 300);
  pen->DrawCircle(10);
  if (c.WipedWhileSmall) ResizeByTheWindowManager(400, 300);

  EXPECT_EQ(harness::CountColor(tk::clWhite, 280, 180, 320, 220), 40 * 40);
  pen->Release();
}

INSTANTIATE_TEST_SUITE_P(Regression, DiscAcrossAResize,
                         ::testing::Values(DiscCase{"ShownThenCutOffThenWipedWhenLarge", false,
                                                    false},
                                           DiscCase{"DrawnWhileSmallWipedWhenLarge", true, false},
                                           DiscCase{"ShownThenWipedWhileSmall", false, true},
                                           DiscCase{"DrawnAndWipedWhileSmall", true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
