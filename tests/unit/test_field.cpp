// The playing field: its limits from the client size, the frame and the divider in
// pixels, and that it is drawn once and never again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mKorvel.h"
#include "mspielfeld.h"
#include "support/Harness.h"
#include "toolkit/TestHooks.h"

namespace {

struct Limits {
  double left, right, middle, top, bottom;
};

Limits Of(spielfeld* f) {
  return {f->GetLeft(), f->GetRight(), f->GetMiddle(), f->GetTop(), f->GetBottom()};
}

void ExpectLimits(const Limits& got, const Limits& want) {
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.middle, want.middle);
  EXPECT_EQ(got.top, want.top);
  EXPECT_EQ(got.bottom, want.bottom);
}

TEST(Spielfeld, LimitsFollowTheClientSize) {
  struct Case {
    std::int32_t width, height;
    Limits want;
  };
  const std::vector<Case> cases = {
      {1000, 700, {20, 960, 490, 20, 660}},
      {1001, 701, {20, 961, 490.5, 20, 661}},  // odd width: the middle ends in .5
      {640, 480, {20, 600, 310, 20, 440}},
      {40, 40, {20, 0, 10, 20, 0}},
      // Narrower than the margins: Right and Bottom go below 0 as whole numbers.
      {30, 25, {20, -10, 5, 20, -15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    Bildschirm* screen = harness::ScreenOf(c.width, c.height);
    ASSERT_EQ(screen->GetWidth(), c.width);
    ASSERT_EQ(screen->GetHeight(), c.height);
    auto* field = new spielfeld(screen);
    ExpectLimits(Of(field), c.want);
    field->Release();
  }
}

// For 1000 x 700 the frame straddles the outline of the box (20, 20)-(980, 680),
// whose border pixels are columns 20 and 979 and rows 20 and 679: 5-pixel bands
// from 2 outside to 2 inside them (columns 18..22 and 977..981, rows 18..22 and
// 677..681), the outer corners rounded by the pen's disc. The divider is the 5
// pixels around x = 490 from the top line to the bottom line, with round ends.
TEST(Spielfeld, DrawsTheFrameAndTheDivider) {
  Bildschirm* screen = harness::ScreenOf(1000, 700);
  auto* stray = new Buntstift();  // drawn before the field: the field clears it
  stray->SetFillPattern(1);
  stray->MoveTo(200, 200);
  stray->DrawRectangle(50, 50);
  stray->Release();
  ASSERT_EQ(harness::PixelAt(220, 220), tk::clBlack);

  auto* field = new spielfeld(screen);
  struct Probe {
    std::int32_t x, y;
    tk::TColor colour;
  };
  const std::vector<Probe> probes = {
      // left line, columns 18..22
      {17, 300, tk::clWhite},
      {18, 300, tk::clBlack},
      {22, 300, tk::clBlack},
      {23, 300, tk::clWhite},
      // right line, columns 977..981
      {976, 300, tk::clWhite},
      {977, 300, tk::clBlack},
      {981, 300, tk::clBlack},
      {982, 300, tk::clWhite},
      // top line, rows 18..22
      {300, 17, tk::clWhite},
      {300, 18, tk::clBlack},
      {300, 22, tk::clBlack},
      {300, 23, tk::clWhite},
      // bottom line, rows 677..681
      {300, 676, tk::clWhite},
      {300, 677, tk::clBlack},
      {300, 681, tk::clBlack},
      {300, 682, tk::clWhite},
      // corners: the outermost pixel of each is rounded off
      {20, 20, tk::clBlack},
      {979, 679, tk::clBlack},
      {19, 19, tk::clBlack},
      {980, 680, tk::clBlack},
      {18, 18, tk::clWhite},
      {981, 681, tk::clWhite},
      // the divider, columns 488..492, over the whole height
      {487, 300, tk::clWhite},
      {488, 300, tk::clBlack},
      {490, 300, tk::clBlack},
      {492, 300, tk::clBlack},
      {493, 300, tk::clWhite},
      {490, 30, tk::clBlack},
      {490, 670, tk::clBlack},
      {490, 680, tk::clBlack},
      {490, 682, tk::clBlack},  // the round end, 3 pixels wide at its last row
      {488, 682, tk::clWhite},
      {490, 683, tk::clWhite},
      // the halves inside stay white, the stray rectangle is gone
      {220, 220, tk::clWhite},
      {250, 350, tk::clWhite},
      {700, 350, tk::clWhite},
      {30, 30, tk::clWhite},
      {970, 670, tk::clWhite},
      {486, 100, tk::clWhite},
      {494, 600, tk::clWhite},
      // outside the frame
      {5, 5, tk::clWhite},
      {995, 695, tk::clWhite},
      {490, 690, tk::clWhite},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(harness::PixelAt(p.x, p.y), p.colour) << p.x << "," << p.y;
  }
  // The divider is 5 pixels wide along its whole length.
  for (std::int32_t y = 25; y < 675; y += 25) {
    EXPECT_EQ(harness::CountColor(tk::clBlack, 480, y, 500, y + 1), 5) << "row " << y;
  }
  // Between the lines nothing is drawn.
  EXPECT_EQ(harness::CountColor(tk::clBlack, 25, 25, 488, 675), 0);
  EXPECT_EQ(harness::CountColor(tk::clBlack, 493, 25, 975, 675), 0);
  field->Release();
}

// The divider stands at the middle rounded, halves to even: 490.5 gives 490.
TEST(Spielfeld, OddWidthRoundsTheDividerHalfToEven) {
  Bildschirm* screen = harness::ScreenOf(1001, 700);
  auto* field = new spielfeld(screen);
  EXPECT_EQ(field->GetMiddle(), 490.5);
  for (std::int32_t y : {100, 400, 650}) {
    EXPECT_EQ(harness::PixelAt(487, y), tk::clWhite) << y;
    EXPECT_EQ(harness::PixelAt(488, y), tk::clBlack) << y;
    EXPECT_EQ(harness::PixelAt(492, y), tk::clBlack) << y;
    EXPECT_EQ(harness::PixelAt(493, y), tk::clWhite) << y;
  }
  // The box ends at Left + Right = 981: its last column is 980, and the frame's right
  // line reaches 2 beyond it.
  EXPECT_EQ(harness::PixelAt(982, 300), tk::clBlack);
  EXPECT_EQ(harness::PixelAt(983, 300), tk::clWhite);
  field->Release();
}

// Drawn once, at creation: a later resize changes no limit and draws nothing, and
// Release leaves the picture alone.
TEST(Spielfeld, NeverDrawsAgain) {
  Bildschirm* screen = harness::ScreenOf(1000, 700);
  auto* field = new spielfeld(screen);
  const Limits before = Of(field);

  ScreenForm->SetClientWidth(800);
  ScreenForm->SetClientHeight(500);
  tk::Application.ProcessMessages();
  ASSERT_EQ(screen->GetWidth(), 800);
  ExpectLimits(Of(field), before);
  // A frame for the new size would have its right line at columns 777..781.
  EXPECT_EQ(harness::CountColor(tk::clBlack, 777, 30, 782, 470), 0);
  EXPECT_EQ(harness::PixelAt(20, 300), tk::clBlack);
  EXPECT_EQ(harness::PixelAt(490, 300), tk::clBlack);

  ScreenForm->SetClientWidth(1200);
  ScreenForm->SetClientHeight(900);
  tk::Application.ProcessMessages();
  ExpectLimits(Of(field), before);
  EXPECT_EQ(harness::PixelAt(1000, 300), tk::clWhite);

  const tk::Bitmap picture = harness::Picture();
  const std::uint64_t pumps = tk::hooks::PumpCount();
  field->Release();
  EXPECT_EQ(tk::hooks::PumpCount() - pumps, 1u);
  const tk::Bitmap& after = harness::Picture();
  ASSERT_EQ(after.Width(), picture.Width());
  ASSERT_EQ(after.Height(), picture.Height());
  for (std::int32_t y = 0; y < after.Height(); ++y) {
    for (std::int32_t x = 0; x < after.Width(); ++x) {
      ASSERT_EQ(after.At(x, y), picture.At(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(harness::PixelAt(20, 300), tk::clBlack);
}

}  // namespace
