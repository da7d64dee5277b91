// The turtle pen Stift on the window's canvas: its state after creation, movement
// and turning, the rounding of positions onto the canvas, lines, figures and text in
// the three modes, the events it pumps, and its refusal without a window.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "mKorvel.h"
#include "support/Env.h"
#include "support/Harness.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Graphics.h"
#include "toolkit/Raster.h"
#include "toolkit/System.h"
#include "toolkit/TestHooks.h"
#include "toolkit/backend/sdl/Inject.h"

namespace {

using tk::TColor;

constexpr std::int32_t kW = 320;
constexpr std::int32_t kH = 240;

// A Stift whose protected state the tests may read and, for wide lines and other
// colours, set.
class PenProbe : public Stift {
 public:
  bool Down() const { return IsDown; }
  DrawMode CurrentMode() const { return Mode; }
  TColor LineColor() const { return LinePen->Color(); }
  tk::TPenMode LineMix() const { return LinePen->Mode(); }
  std::int32_t LineWidthNow() const { return LineWidth; }
  TColor Color() const { return PenColor; }
  double RawX() const { return X; }  // without pumping
  TColor Background() const { return BackgroundColor; }
  tk::TBrushStyle Style() const { return BrushStyle; }
  tk::TCanvas* CanvasOf() const { return Canvas; }
  // What a coloured pen would set; the next mode operation hands them to LinePen.
  void UseLineWidth(std::int32_t w) { LineWidth = w; }
  void UsePenColor(TColor c) { PenColor = c; }

 protected:
  ~PenProbe() override = default;
};

using Pen = harness::Owned<PenProbe>;

Pen NewPen() { return Pen(new PenProbe()); }

tk::TCanvas& Canvas() { return *ScreenForm->Canvas(); }

tk::Bitmap Snapshot() { return harness::Picture(); }

struct Px {
  std::int32_t X, Y;
  bool operator==(const Px&) const = default;
};
void PrintTo(const Px& p, std::ostream* os) { *os << "(" << p.X << "," << p.Y << ")"; }

std::vector<Px> Changed(const tk::Bitmap& before, const tk::Bitmap& after) {
  std::vector<Px> out;
  for (std::int32_t y = 0; y < after.Height(); ++y) {
    for (std::int32_t x = 0; x < after.Width(); ++x) {
      if (before.At(x, y) != after.At(x, y)) out.push_back({x, y});
    }
  }
  return out;
}

// Bounding box (half open) of the changed pixels; empty when nothing changed.
tk::TRect BoundsOf(const std::vector<Px>& px) {
  tk::TRect r;
  for (const Px& p : px) r = r.United({p.X, p.Y, p.X + 1, p.Y + 1});
  return r;
}

void FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor c) {
  for (std::int32_t y = y1; y < y2; ++y) {
    for (std::int32_t x = x1; x < x2; ++x) Canvas().SetPixel(x, y, c);
  }
}

void FillRandom(std::uint32_t seed) {
  std::mt19937 rng(seed);
  for (std::int32_t y = 0; y < kH; ++y) {
    for (std::int32_t x = 0; x < kW; ++x)
      Canvas().SetPixel(x, y, static_cast<TColor>(rng() & 0xFFFFFF));
  }
}

// Whether the w x h block at (ax, ay) looks like the one at (bx, by).
bool SameBlock(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by, std::int32_t w,
               std::int32_t h) {
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      if (harness::PixelAt(ax + x, ay + y) != harness::PixelAt(bx + x, by + y)) return false;
    }
  }
  return true;
}

std::int32_t TextHeight() { return Canvas().TextHeight("Hg"); }

class StiftTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::ScreenOf(kW, kH);
    pen = NewPen();
  }
  void TearDown() override { pen.reset(); }

  void LineFrom(double x0, double y0, double x1, double y1) {
    pen->PenUp();
    pen->MoveTo(x0, y0);
    pen->PenDown();
    pen->MoveTo(x1, y1);
  }

  Pen pen;
};

// ---- A new pen ----

TEST_F(StiftTest, NewPenIsUpInNormalModeAtTheOriginFacingZero) {
  EXPECT_EQ(pen->GetX(), 0.0);
  EXPECT_EQ(pen->GetY(), 0.0);
  EXPECT_EQ(pen->GetHeading(), 0.0);
  EXPECT_FALSE(pen->Down());
  EXPECT_EQ(pen->CurrentMode(), DrawMode::Normal);
  EXPECT_EQ(pen->Color(), tk::clBlack);
  EXPECT_EQ(pen->Background(), tk::clWhite);
  EXPECT_EQ(pen->LineWidthNow(), 1);
  EXPECT_EQ(pen->Style(), tk::bsClear);
  EXPECT_EQ(pen->LineMix(), tk::pmCopy);
  EXPECT_EQ(pen->CanvasOf(), ScreenForm->Canvas());
  EXPECT_EQ(Canvas().PenPos(), (tk::TPoint{0, 0}));
}

TEST_F(StiftTest, NewPenDrawsNothingUntilPenDown) {
  const tk::Bitmap before = Snapshot();
  pen->MoveTo(100, 100);
  pen->MoveTo(200, 150);
  pen->MoveBy(50);
  EXPECT_TRUE(Changed(before, Snapshot()).empty());

  pen->MoveTo(10, 10);
  pen->PenDown();
  pen->MoveTo(30, 10);
  EXPECT_EQ(harness::CountColor(tk::clBlack, 0, 0, kW, kH), 21);
}

// ---- Moving and turning ----

struct MoveByCase {
  double heading;
  double distance;
  double x, y;  // where the pen ends
  bool exactX;  // the coordinate that must come out exactly
  bool exactY;
};

TEST_F(StiftTest, MoveByGoesAlongTheHeading) {
  const MoveByCase cases[] = {
      {0, 100, 100, 0, true, false},     // right; y off by far below a pixel
      {90, 100, 0, -100, true, true},    // up, above the window's top edge: exact
      {270, 100, 0, 100, false, true},   // down
      {180, 100, -100, 0, true, false},  // left
      {0, -50, -50, 0, true, false},     // backwards
      {45, std::sqrt(2.0), 1, -1, false, false},
  };
  for (const MoveByCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "heading " << c.heading << " distance " << c.distance);
    pen->MoveTo(0, 0);
    pen->TurnTo(c.heading);
    pen->MoveBy(c.distance);
    if (c.exactX) {
      EXPECT_EQ(pen->GetX(), c.x);
    } else {
      EXPECT_NEAR(pen->GetX(), c.x, 1e-9);
    }
    if (c.exactY) {
      EXPECT_EQ(pen->GetY(), c.y);
    } else {
      EXPECT_NEAR(pen->GetY(), c.y, 1e-9);
    }
    EXPECT_EQ(pen->GetHeading(), c.heading);
  }
}

// MoveBy goes X + sin(a) * d, Y - cos(a) * d with a = (90 - heading) * pi / 180, to
// the last bit. The pen keeps the direction of recent headings, so the walk comes back
// to the same headings again and again, passes through more of them than are kept,
// and takes headings that are not numbers, infinite or -0 on the way.
TEST_F(StiftTest, MoveByFollowsItsFormulaToTheBitAlongRepeatedHeadings) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> any(-1000, 1000);
  std::vector<double> headings = {0,
                                  -0.0,
                                  60,
                                  -120,
                                  300,
                                  7.5,
                                  359.9999999,
                                  1e17,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity()};
  for (int i = 0; i < 90; ++i) headings.push_back(any(rng));
  pen->MoveTo(160, 120);
  double x = 160, y = 120;
  for (int step = 0; step < 3000; ++step) {
    // Mostly the first few headings, now and then any of them.
    const std::size_t pick = step % 5 == 0 ? rng() % headings.size() : rng() % 6;
    const double heading = headings[pick];
    const double distance = step % 7 == 0 ? any(rng) : 1 + step % 4;
    pen->TurnTo(heading);
    pen->MoveBy(distance);
    const double a = (90 - heading) * std::numbers::pi / 180;
    x = x + std::sin(a) * distance;
    y = y - std::cos(a) * distance;
    const double gotX = pen->GetX(), gotY = pen->GetY();
    ASSERT_TRUE(gotX == x || (std::isnan(gotX) && std::isnan(x))) << "step " << step;
    ASSERT_TRUE(gotY == y || (std::isnan(gotY) && std::isnan(y))) << "step " << step;
    if (std::isnan(x) || std::isnan(y)) {  // back to a place, for the next steps
      pen->MoveTo(160, 120);
      x = 160;
      y = 120;
    }
  }
}

TEST_F(StiftTest, MoveByKeepsFractionsOfPixels) {
  pen->MoveTo(0.25, 0.75);
  pen->TurnTo(0);
  pen->MoveBy(0.5);
  EXPECT_DOUBLE_EQ(pen->GetX(), 0.75);
  EXPECT_NEAR(pen->GetY(), 0.75, 1e-12);
}

struct TurnCase {
  double start;  // set with TurnTo
  bool turnTo;   // the operation: TurnTo(arg) or TurnBy(arg)
  double arg;
  double heading;
};

TEST_F(StiftTest, TurnByBringsTheHeadingBelow360AndTurnToTakesItAsGiven) {
  const TurnCase cases[] = {
      {350, false, 20, 10},  {0, false, 720, 0},       {0, false, -30, -30},
      {-30, false, 0, -30},  // a negative heading stays negative
      {0, true, 400, 400},   // TurnTo neither reduces nor tests
      {400, false, 0, 40},   // the next TurnBy does
      {0, false, 360, 0},    {0, false, 359.5, 359.5}, {10, false, -400, -390},
      {0, true, -720, -720}, {1e6, false, 0, 280},  // 1000000 = 2777 * 360 + 280
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "from " << c.start << (c.turnTo ? " TurnTo " : " TurnBy ") << c.arg);
    pen->TurnTo(c.start);
    if (c.turnTo) {
      pen->TurnTo(c.arg);
    } else {
      pen->TurnBy(c.arg);
    }
    EXPECT_EQ(pen->GetHeading(), c.heading);
  }
}

// The heading as repeated subtraction of 360 makes it.
double ReferenceTurn(double heading, double angle) {
  double h = heading + angle;
  while (h >= 360) h -= 360;
  return h;
}

TEST_F(StiftTest, TurnByMatchesRepeatedSubtractionForOrdinaryAngles) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> big(-1e7, 1e7);
  std::uniform_real_distribution<double> small(-720, 720);
  std::uniform_int_distribution<int> whole(-30000, 30000);
  double model = 0;
  pen->TurnTo(0);
  for (int i = 0; i < 3000; ++i) {
    double angle = 0;
    switch (i % 3) {
      case 0: angle = big(rng); break;
      case 1: angle = small(rng); break;
      default: angle = whole(rng) * 360.0 + whole(rng) / 100.0; break;
    }
    // Now and then start again from a random heading, negative ones included.
    if (i % 17 == 0) {
      const double start = small(rng);
      pen->TurnTo(start);
      model = start;
    }
    pen->TurnBy(angle);
    model = ReferenceTurn(model, angle);
    ASSERT_EQ(pen->GetHeading(), model) << "step " << i << " angle " << angle;
  }
}

TEST_F(StiftTest, TurnByHugeAnglesFinishesAtOnce) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double finite[] = {1e300, 1e18, 1.7976931348623157e308, 9007199254740993.0, 1e16 + 7};
  for (const double a : finite) {
    SCOPED_TRACE(a);
    pen->TurnTo(0);
    pen->TurnBy(a);
    const double h = pen->GetHeading();
    EXPECT_GE(h, 0.0);
    EXPECT_LT(h, 360.0);
  }
  // Subtracting 360 from infinity changes nothing: it stays as it is, as does NaN
  // (which is not >= 360). Neither may hang.
  pen->TurnTo(0);
  pen->TurnBy(inf);
  EXPECT_EQ(pen->GetHeading(), inf);
  pen->TurnTo(10);
  pen->TurnBy(nan);
  EXPECT_TRUE(std::isnan(pen->GetHeading()));
  pen->TurnTo(0);
  pen->TurnBy(-1e300);
  EXPECT_EQ(pen->GetHeading(), -1e300);
  pen->TurnTo(0);
  pen->TurnBy(-inf);
  EXPECT_EQ(pen->GetHeading(), -inf);
}

// ---- Positions on the canvas ----

struct RoundCase {
  double x, y;
  tk::TPoint at;
};

TEST_F(StiftTest, MoveToRoundsThePositionOntoTheCanvasHalvesToEven) {
  const RoundCase cases[] = {
      {2.5, 3.5, {2, 4}},       {-0.5, 0.5, {0, 0}},    {1.5, -1.5, {2, -2}},
      {10.49, 10.51, {10, 11}}, {-2.5, -3.5, {-2, -4}}, {0, 0, {0, 0}},
  };
  for (const bool down : {false, true}) {
    for (const RoundCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << (down ? "down " : "up ") << c.x << "," << c.y);
      if (down) {
        pen->PenDown();
      } else {
        pen->PenUp();
      }
      pen->MoveTo(c.x, c.y);
      EXPECT_EQ(Canvas().PenPos(), c.at);
      EXPECT_EQ(pen->GetX(), c.x);  // the pen keeps the exact position
      EXPECT_EQ(pen->GetY(), c.y);
    }
  }
}

TEST_F(StiftTest, MoveToStartsFromThePensOwnPositionNotTheCanvasOne) {
  Pen other = NewPen();
  pen->MoveTo(10, 10);
  pen->PenDown();
  other->MoveTo(200, 200);  // moves the shared canvas position
  pen->MoveTo(20, 10);
  EXPECT_EQ(harness::CountColor(tk::clBlack, 10, 10, 21, 11), 11);
  EXPECT_EQ(harness::CountColor(tk::clBlack, 0, 0, kW, kH), 11);
}

// ---- Lines ----

TEST_F(StiftTest, NormalLineColoursBothEndsAndNothingElse) {
  const tk::Bitmap before = Snapshot();
  LineFrom(10, 10, 20, 10);
  const std::vector<Px> changed = Changed(before, Snapshot());
  ASSERT_EQ(changed.size(), 11u);
  for (std::int32_t x = 10; x <= 20; ++x) EXPECT_EQ(harness::PixelAt(x, 10), tk::clBlack) << x;
  EXPECT_EQ(Canvas().PenPos(), (tk::TPoint{20, 10}));
}

TEST_F(StiftTest, InvertLineDrawnTwiceRestoresAllButItsEndPixel) {
  FillRandom(7);
  const tk::Bitmap before = Snapshot();
  pen->SetInvert();
  LineFrom(10, 10, 20, 10);
  // Not-xor with black inverts: every pixel of the line changed, the end painted black.
  for (std::int32_t x = 10; x < 20; ++x) {
    EXPECT_EQ(harness::Picture().At(x, 10), ~before.At(x, 10) & 0xFFFFFFu) << x;
  }
  EXPECT_EQ(harness::PixelAt(20, 10), tk::clBlack);
  LineFrom(10, 10, 20, 10);
  const std::vector<Px> changed = Changed(before, Snapshot());
  ASSERT_LE(changed.size(), 1u);
  EXPECT_EQ(harness::PixelAt(20, 10), tk::clBlack);
  if (!changed.empty()) {
    EXPECT_EQ(changed[0], (Px{20, 10}));
  }
}

TEST_F(StiftTest, InvertLineOnWhiteShowsInThePenColour) {
  pen->SetInvert();
  LineFrom(10, 30, 30, 30);
  EXPECT_EQ(harness::CountColor(tk::clBlack, 10, 30, 31, 31), 21);
  EXPECT_EQ(harness::CountColor(tk::clBlack, 0, 0, kW, kH), 21);
}

TEST_F(StiftTest, EraseLineRubsOutInTheBackgroundColour) {
  FillRect(0, 0, kW, kH, tk::clBlack);
  pen->SetErase();
  LineFrom(10, 10, 20, 10);
  EXPECT_EQ(harness::CountColor(tk::clWhite, 10, 10, 21, 11), 11);
  EXPECT_EQ(harness::CountColor(tk::clWhite, 0, 0, kW, kH), 11);
}

// ---- Figures ----

enum class Figure { Rectangle, Circle };

struct FigureCase {
  Figure figure;
  double x, y;    // where the pen stands
  double a, b;    // width and height, or the radius in a
  tk::TRect box;  // the corners the figure is drawn within
};

const FigureCase kFigures[] = {
    {Figure::Rectangle, 20, 20, 50, 30, {20, 20, 70, 50}},
    {Figure::Circle, 100.7, 50.2, 10, 0, {90, 40, 110, 60}},
    {Figure::Rectangle, 150.9, 100.9, 20.5, 10.2, {150, 100, 171, 111}},  // truncated
    {Figure::Circle, 200, 150, 25.9, 0, {174, 124, 225, 175}},
};

void Draw(PenProbe& pen, const FigureCase& c) {
  if (c.figure == Figure::Rectangle) {
    pen.DrawRectangle(c.a, c.b);
  } else {
    pen.DrawCircle(c.a);
  }
}

TEST_F(StiftTest, FiguresStayWithinTheirCornersAndLeaveThePenWhereItWas) {
  for (const FigureCase& c : kFigures) {
    for (const bool down : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (c.figure == Figure::Rectangle ? "rectangle" : "circle")
                                        << " at " << c.x << "," << c.y << (down ? " down" : " up"));
      ScreenForm->Repaint();
      pen->PenUp();
      pen->MoveTo(c.x, c.y);
      if (down) pen->PenDown();
      const tk::TPoint canvasAt = Canvas().PenPos();
      const tk::Bitmap before = Snapshot();
      Draw(*pen, c);
      const std::vector<Px> changed = Changed(before, Snapshot());
      const tk::TRect bounds = BoundsOf(changed);
      ASSERT_FALSE(bounds.Empty());
      EXPECT_EQ(bounds.Intersected(c.box), bounds) << "drawn outside the corners";
      if (c.figure == Figure::Rectangle) {
        EXPECT_EQ(bounds, c.box);  // the outline runs along the box's edges
        EXPECT_EQ(changed.size(), static_cast<std::size_t>(2 * (c.box.Right - c.box.Left) +
                                                           2 * (c.box.Bottom - c.box.Top) - 4));
      } else {
        EXPECT_EQ(bounds, c.box);  // the inscribed circle touches each side
      }
      for (const Px& p : changed) EXPECT_EQ(harness::PixelAt(p.X, p.Y), tk::clBlack);
      EXPECT_EQ(pen->GetX(), c.x);
      EXPECT_EQ(pen->GetY(), c.y);
      EXPECT_EQ(pen->Down(), down);
      EXPECT_EQ(Canvas().PenPos(), canvasAt);
    }
  }
}

// The corners of figures are truncated toward zero, also below zero, where
// flooring would give other corners: each figure matches the raster's figure
// within the corners given, pixel for pixel.
TEST_F(StiftTest, FigureCornersTruncateTowardZeroAtNegativeCoordinates) {
  const FigureCase cases[] = {
      {Figure::Rectangle, -0.5, -0.7, 10.6, 8.2, {0, 0, 10, 7}},   // floor: -1, -1
      {Figure::Rectangle, 5.5, 60.6, -5.9, 10, {0, 60, 5, 70}},    // x + width = -0.4
      {Figure::Rectangle, 30, 5.2, 12, -5.9, {30, 0, 42, 5}},      // y + height = -0.7
      {Figure::Circle, -0.5, 30.5, 10.2, 0, {-10, 20, 9, 40}},     // floor: -11, 20, 9, 40
      {Figure::Circle, 100.4, -0.5, 15.1, 0, {85, -15, 115, 14}},  // floor: 85, -16, 115, 14
  };
  for (const FigureCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.figure == Figure::Rectangle ? "rectangle" : "circle")
                                      << " at " << c.x << "," << c.y);
    ScreenForm->Repaint();
    pen->PenUp();
    pen->MoveTo(c.x, c.y);
    Draw(*pen, c);
    tk::Bitmap want(kW, kH, 0xFFFFFF);
    const auto draw = c.figure == Figure::Rectangle ? &tk::raster::Rectangle : &tk::raster::Ellipse;
    draw(want, c.box.Left, c.box.Top, c.box.Right, c.box.Bottom, 1, tk::raster::CopyMix(0), {});
    const std::vector<Px> wrong = Changed(want, Snapshot());
    EXPECT_EQ(wrong, std::vector<Px>{});
  }
}

TEST_F(StiftTest, PlainPenDrawsOutlinesOnlyAndLeavesInteriorsAsTheyWere) {
  FillRandom(11);
  const tk::Bitmap before = Snapshot();
  pen->MoveTo(20, 20);
  pen->DrawRectangle(50, 30);
  pen->MoveTo(100.7, 50.2);
  pen->DrawCircle(10);
  for (const Px& p : Changed(before, Snapshot())) {
    const bool rectEdge = (p.X == 20 || p.X == 69 || p.Y == 20 || p.Y == 49) && p.X >= 20 &&
                          p.X < 70 && p.Y >= 20 && p.Y < 50;
    const double dx = p.X + 0.5 - 100, dy = p.Y + 0.5 - 50;
    const bool nearCircle =
        std::hypot(dx, dy) >= 8.5 && p.X >= 90 && p.X < 110 && p.Y >= 40 && p.Y < 60;
    EXPECT_TRUE(rectEdge || nearCircle) << "changed at " << p.X << "," << p.Y;
  }
  // Deep inside, nothing moved.
  for (std::int32_t y = 21; y < 49; ++y) {
    for (std::int32_t x = 21; x < 69; ++x) ASSERT_EQ(harness::Picture().At(x, y), before.At(x, y));
  }
  for (std::int32_t y = 44; y < 56; ++y) {
    for (std::int32_t x = 94; x < 106; ++x) ASSERT_EQ(harness::Picture().At(x, y), before.At(x, y));
  }
}

TEST_F(StiftTest, FiguresKeepThePenUpOrDown) {
  for (const FigureCase& c : kFigures) {
    for (const bool down : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (c.figure == Figure::Rectangle ? "rectangle" : "circle")
                                        << (down ? " down" : " up"));
      ScreenForm->Repaint();
      pen->PenUp();
      pen->MoveTo(5, 230);
      if (down) pen->PenDown();
      Draw(*pen, c);
      EXPECT_EQ(pen->Down(), down);
      EXPECT_EQ(pen->LineColor(), down ? pen->Color() : pen->Background());
      ScreenForm->Repaint();  // white again, so the line below shows in full
      const tk::Bitmap before = Snapshot();
      pen->MoveTo(60, 230);
      EXPECT_EQ(Changed(before, Snapshot()).size(), down ? 56u : 0u);
    }
  }
}

// Random pictures, random figures: each drawn twice in invert mode gives back the
// picture bit for bit, except that a line's end pixel is painted plainly.
TEST_F(StiftTest, InvertFiguresDrawnTwiceRestoreAnyPicture) {
  FillRandom(3);
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> coord(-60, kW + 60);
  std::uniform_real_distribution<double> size(-120, 120);
  std::uniform_int_distribution<int> width(1, 7);
  std::uniform_int_distribution<int> kind(0, 2);
  for (int i = 0; i < 150; ++i) {
    pen->UseLineWidth(width(rng));
    pen->UsePenColor(static_cast<TColor>(rng() & 0xFFFFFF));
    pen->SetInvert();
    const double x0 = coord(rng), y0 = coord(rng);
    const int k = kind(rng);
    const double a = size(rng), b = size(rng);
    const double x1 = coord(rng), y1 = coord(rng);
    SCOPED_TRACE(::testing::Message() << "figure " << i << " kind " << k << " at " << x0 << ","
                                      << y0 << " width " << pen->LineWidthNow());
    const tk::Bitmap before = Snapshot();
    for (int pass = 0; pass < 2; ++pass) {
      if (k == 0) {
        LineFrom(x0, y0, x1, y1);
      } else {
        pen->PenUp();
        pen->MoveTo(x0, y0);
        if (k == 1) {
          pen->DrawRectangle(a, b);
        } else {
          pen->DrawCircle(a);
        }
      }
    }
    const std::vector<Px> changed = Changed(before, Snapshot());
    if (k == 0) {
      const Px end{tk::Round(x1), tk::Round(y1)};
      ASSERT_LE(changed.size(), 1u);
      if (!changed.empty()) {
        EXPECT_EQ(changed[0], end);
      }
      if (harness::Picture().Contains(end.X, end.Y)) {
        EXPECT_EQ(harness::PixelAt(end.X, end.Y), pen->Color());
        // Put the end pixel back, so the next figure starts from the old picture.
        Canvas().SetPixel(end.X, end.Y, tk::FromRgb(before.At(end.X, end.Y)));
      }
    } else {
      ASSERT_TRUE(changed.empty())
          << changed.size() << " pixels differ, first at " << changed[0].X << "," << changed[0].Y;
    }
  }
}

TEST_F(StiftTest, InvertFigureOnWhiteShowsInThePenColourBetweenTheTwoDrawings) {
  pen->SetInvert();
  pen->MoveTo(20, 20);
  pen->DrawRectangle(50, 30);
  EXPECT_EQ(harness::CountColor(tk::clBlack, 0, 0, kW, kH), 2 * 50 + 2 * 30 - 4);
  pen->DrawRectangle(50, 30);
  EXPECT_EQ(harness::CountColor(tk::clWhite, 0, 0, kW, kH), kW * kH);
}

// ---- Text ----

class StiftTextTest : public StiftTest {
 protected:
  // Prints `text` with a fresh pen at (x, y); gives how far X moved.
  double PrintAt(const std::string& text, double x, double y) {
    Pen p = NewPen();
    p->MoveTo(x, y);
    p->Print(text);
    return p->GetX() - x;
  }
};

TEST_F(StiftTextTest, ControlCharactersAreWrittenAsBlanks) {
  const std::int32_t h = TextHeight();
  ASSERT_GT(h, 0) << "no font: text draws nothing";
  for (int code = 0; code <= 28; ++code) {
    SCOPED_TRACE(::testing::Message() << "code " << code);
    ScreenForm->Repaint();
    const std::string text = std::string("xH") + static_cast<char>(code) + "Hx";
    const std::string keep = text;
    const double wText = PrintAt(text, 10, 10);
    EXPECT_EQ(text, keep);  // the caller's text is not touched
    const double wBlank = PrintAt("xH Hx", 10, 40);
    EXPECT_EQ(wText, wBlank);
    EXPECT_EQ(wText, Canvas().TextWidth("xH Hx"));
    EXPECT_TRUE(SameBlock(10, 10, 10, 40, static_cast<std::int32_t>(wBlank) + 4, h));
  }
  ScreenForm->Repaint();
  const double wTabs = PrintAt("a\tb\nc", 10, 10);
  const double wSpaces = PrintAt("a b c", 10, 40);
  EXPECT_EQ(wTabs, wSpaces);
  EXPECT_TRUE(SameBlock(10, 10, 10, 40, static_cast<std::int32_t>(wSpaces) + 4, h));
}

TEST_F(StiftTextTest, Codes29To31AreNotReplaced) {
  ASSERT_GT(Canvas().TextWidth(" "), 0) << "no font: text has no width";
  for (const int code : {29, 30, 31}) {
    SCOPED_TRACE(::testing::Message() << "code " << code);
    const std::string text = std::string("a") + static_cast<char>(code) + "b";
    const double w = PrintAt(text, 10, 100);
    EXPECT_EQ(w, Canvas().TextWidth(text));
    // A blank would have its own width; these characters have none.
    EXPECT_NE(w, Canvas().TextWidth("a b"));
  }
}

TEST_F(StiftTextTest, EmptyTextDrawsNothingAndStays) {
  pen->MoveTo(50.5, 60.25);
  const tk::Bitmap before = Snapshot();
  pen->Print("");
  EXPECT_TRUE(Changed(before, Snapshot()).empty());
  EXPECT_EQ(pen->GetX(), 50.5);
  EXPECT_EQ(pen->GetY(), 60.25);
}

TEST_F(StiftTextTest, PrintAdvancesByTheTextWidthAndContinuesTheLine) {
  const std::int32_t h = TextHeight();
  ASSERT_GT(h, 0);
  pen->MoveTo(10.25, 20.75);
  pen->Print("Hal");
  const double w1 = Canvas().TextWidth("Hal");
  EXPECT_EQ(pen->GetX(), 10.25 + w1);
  EXPECT_EQ(pen->GetY(), 20.75);
  pen->Print("lo");
  const double w2 = Canvas().TextWidth("lo");
  EXPECT_EQ(pen->GetX(), 10.25 + w1 + w2);
  EXPECT_EQ(pen->GetY(), 20.75);
  EXPECT_FALSE(pen->Down());
  // The second text stands where a text printed at the end of the first would.
  PrintAt("lo", 10.25 + w1, 80.75);
  const std::int32_t at = tk::Round(10.25 + w1);
  EXPECT_TRUE(
      SameBlock(at, tk::Round(20.75), at, tk::Round(80.75), static_cast<std::int32_t>(w2), h));
  EXPECT_GT(kW * h - harness::CountColor(tk::clWhite, 0, 21, kW, 21 + h), 0) << "nothing written";
}

TEST_F(StiftTextTest, PrintKeepsThePenDownWhenItWasDown) {
  pen->MoveTo(10, 100);
  pen->PenDown();
  pen->Print("Hallo");
  EXPECT_TRUE(pen->Down());
  EXPECT_EQ(pen->LineColor(), tk::clBlack);
  // Text drew no line along the way: the row under the text start keeps its pixels
  // right of the text.
  const tk::Bitmap before = Snapshot();
  pen->MoveTo(pen->GetX() + 10, 100);
  EXPECT_EQ(Changed(before, Snapshot()).size(), 11u);
}

TEST_F(StiftTextTest, NormalAndInvertModesWriteTheSamePlainText) {
  const std::int32_t h = TextHeight();
  ASSERT_GT(h, 0);
  const double w = PrintAt("Hallo", 10, 10);
  Pen inv = NewPen();
  inv->SetInvert();
  inv->MoveTo(10, 50);
  inv->Print("Hallo");
  EXPECT_TRUE(SameBlock(10, 10, 10, 50, static_cast<std::int32_t>(w), h));
  // Written again, the text stays: text is not inverted.
  inv->MoveTo(10, 50);
  inv->Print("Hallo");
  EXPECT_TRUE(SameBlock(10, 10, 10, 50, static_cast<std::int32_t>(w), h));
}

TEST_F(StiftTextTest, EraseModeWritesInTheBackgroundColourOnTheColourUnderTheText) {
  const std::int32_t h = TextHeight();
  ASSERT_GT(h, 0);
  FillRect(0, 0, kW, 60, tk::clBlack);
  pen->SetErase();
  pen->MoveTo(10, 10);
  const tk::Bitmap before = Snapshot();
  pen->Print("Hallo");
  const std::int32_t w = Canvas().TextWidth("Hallo");
  const std::vector<Px> changed = Changed(before, Snapshot());
  ASSERT_FALSE(changed.empty());
  EXPECT_GT(harness::CountColor(tk::clWhite, 10, 10, 10 + w, 10 + h), 0);
  // White only where the text is; the background stayed black.
  const tk::TRect bounds = BoundsOf(changed);
  EXPECT_EQ(bounds.Intersected({8, 10, 12 + w, 10 + h}), bounds);
  EXPECT_EQ(harness::CountColor(tk::clBlack, 0, 0, kW, 60) + static_cast<int>(changed.size()),
            kW * 60);
}

TEST_F(StiftTextTest, TextBackgroundIsThePixelUnderTheTopLeftCorner) {
  const std::int32_t h = TextHeight();
  const std::int32_t wBlanks = Canvas().TextWidth("   ");
  ASSERT_GT(h, 0);
  ASSERT_GT(wBlanks, 0);
  FillRect(0, 0, kW, 100, tk::clYellow);
  Canvas().SetPixel(20, 30, tk::clAqua);
  pen->MoveTo(20, 30);
  pen->Print("   ");
  // Blanks draw no glyphs: the whole cell shows the background colour, and nothing
  // outside it changed.
  EXPECT_EQ(harness::CountColor(tk::clAqua, 0, 0, kW, kH), wBlanks * h);
  EXPECT_EQ(harness::CountColor(tk::clAqua, 20, 30, 20 + wBlanks, 30 + h), wBlanks * h);

  // A text: its cell is mostly that colour, the glyphs are black.
  Canvas().SetPixel(20, 60, tk::clRed);
  Pen other = NewPen();
  other->MoveTo(20, 60);
  other->Print("Hallo");
  const std::int32_t w = Canvas().TextWidth("Hallo");
  const int red = harness::CountColor(tk::clRed, 20, 60, 20 + w, 60 + h);
  EXPECT_GT(red, w * h / 2);
  EXPECT_GT(harness::CountColor(tk::clBlack, 20, 60, 20 + w, 60 + h), 0);
  EXPECT_EQ(harness::CountColor(tk::clRed, 0, 0, kW, kH), red);
}

TEST_F(StiftTextTest, WriteTextWritesLikePrint) {
  const std::int32_t h = TextHeight();
  ASSERT_GT(h, 0);
  const double w = PrintAt("Hallo Welt", 10, 10);
  pen->MoveTo(10, 50);
  pen->WriteText("Hallo Welt");
  EXPECT_EQ(pen->GetX() - 10, w);
  EXPECT_TRUE(SameBlock(10, 10, 10, 50, static_cast<std::int32_t>(w), h));
}

TEST_F(StiftTextTest, WriteNumberWritesTheNumbersText) {
  const std::int32_t h = TextHeight();
  ASSERT_GT(h, 0);
  const std::string sep(1, tk::DecimalSeparator());
  const struct {
    double value;
    std::string text;
  } cases[] = {
      {3, "3"}, {2.5, "2" + sep + "5"}, {-0.125, "-0" + sep + "125"}, {100, "100"}, {1e20, "1E20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ScreenForm->Repaint();
    const double w = PrintAt(c.text, 10, 10);
    pen->MoveTo(10, 50);
    pen->WriteNumber(c.value);
    EXPECT_EQ(pen->GetX() - 10, w);
    EXPECT_TRUE(SameBlock(10, 10, 10, 50, static_cast<std::int32_t>(w) + 2, h));
  }
}

// A text in a UTF-8 source writes what it says; typed text (Windows-1252 bytes in
// the keyboard buffer) writes as it always did, and the two look the same.
TEST_F(StiftTextTest, Utf8LiteralsWriteLikeTheirWindows1252Text) {
  const std::int32_t h = TextHeight();
  ASSERT_GT(h, 0);
  const struct {
    const char* what;
    std::string utf8;
    std::string cp1252;
  } cases[] = {
      {"umlauts",
       "Gr\xC3\xB6\xC3\x9F"
       "e \xC3\x9C"
       "bung",
       "Gr\xF6\xDF"
       "e \xDC"
       "bung"},
      {"euro", "5 \xE2\x82\xAC", "5 \x80"},
      // The control codes are blanked before the text is read as UTF-8.
      {"blanked code before an umlaut", "\x0D\xC3\xA4", " \xE4"},
      // A character the set lacks: its bytes write as Windows-1252.
      {"foreign character", "\xE4\xB8\xAD", "\xE4\xB8\xAD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenForm->Repaint();
    const double wUtf8 = PrintAt(c.utf8, 10, 10);
    const double wBytes = PrintAt(c.cp1252, 10, 40);
    EXPECT_EQ(wUtf8, wBytes);
    EXPECT_EQ(wUtf8, Canvas().TextWidth(c.cp1252));
    EXPECT_TRUE(SameBlock(10, 10, 10, 40, static_cast<std::int32_t>(wBytes) + 2, h));
  }

  ScreenForm->Repaint();
  KeyBuffer->Buffer.clear();
  tk::sdl::inject::Text(
      "Gr\xC3\xB6\xC3\x9F"
      "e");  // typed as UTF-8, stored as Windows-1252
  KeyBuffer->ProcessEvents();
  ASSERT_EQ(KeyBuffer->Buffer,
            "Gr\xF6\xDF"
            "e");
  const double wTyped = PrintAt(KeyBuffer->Buffer, 10, 10);
  const double wLiteral = PrintAt(
      "Gr\xC3\xB6\xC3\x9F"
      "e",
      10, 40);
  EXPECT_EQ(wTyped, wLiteral);
  EXPECT_EQ(Canvas().TextWidth("Gr\xC3\xB6\xC3\x9F"
                               "e"),
            Canvas().TextWidth(KeyBuffer->Buffer));
  EXPECT_TRUE(SameBlock(10, 10, 10, 40, static_cast<std::int32_t>(wTyped) + 2, h));
  KeyBuffer->Buffer.clear();
}

// ---- The decimal separator from the user's locale, in a fresh process each ----

#ifndef _WIN32
// The locales come from localedef and reach the child through LOCPATH, both glibc's
// own: these cases are Linux's.

// A directory with a German locale made by localedef, or empty with the reason. A
// death-test child finds it through LOCPATH, which its parent set.
std::string GermanLocaleDir(std::string& why) {
  if (const char* given = std::getenv("LOCPATH")) {
    struct stat st {};
    if (stat((std::string(given) + "/de_DE.UTF-8").c_str(), &st) == 0) return given;
  }
  std::string tmpl = testenv::TempTemplate("korvel-locale");
  if (mkdtemp(tmpl.data()) == nullptr) {
    why = "cannot make a temporary directory";
    return "";
  }
  const std::string dir = tmpl;
  const std::string cmd =
      "timeout 60 localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  if (rc != 0) {
    why = "localedef could not make de_DE.UTF-8 (is the Debian package 'locales' installed?)";
    std::system(("rm -rf " + dir).c_str());
    return "";
  }
  return dir;
}

// In the child: WriteNumber(2.5) must look like Print of the expected text, and the
// separator must be the expected one. Exits 0 and says so when it does.
[[noreturn]] void CheckNumberInChild(char expected) {
  harness::ScreenOf(kW, kH);
  const std::string text = std::string("2") + expected + "5";
  Pen number = NewPen();
  number->MoveTo(10, 10);
  number->WriteNumber(2.5);
  Pen plain = NewPen();
  plain->MoveTo(10, 40);
  plain->Print(text);
  const double w = plain->GetX() - 10;
  const bool same = number->GetX() - 10 == w &&
                    SameBlock(10, 10, 10, 40, static_cast<std::int32_t>(w) + 2, TextHeight());
  number.reset();
  plain.reset();
  std::fprintf(stderr, "separator=[%c] same=%d\n", tk::DecimalSeparator(), same ? 1 : 0);
  std::exit(same && tk::DecimalSeparator() == expected ? 0 : 1);
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      testenv::Set(name, value);
    } else {
      testenv::Unset(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      testenv::Set(name_, old_->c_str());
    } else {
      testenv::Unset(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StiftNumberLocale, PointLocaleWritesAPoint) {
  ScopedEnv all("LC_ALL", "C.UTF-8");
  EXPECT_EXIT(CheckNumberInChild('.'), ::testing::ExitedWithCode(0), "separator=\\[\\.\\] same=1");
}

TEST(StiftNumberLocale, UnknownLocaleWritesAPoint) {
  ScopedEnv all("LC_ALL", "xx_XX.nothing");
  EXPECT_EXIT(CheckNumberInChild('.'), ::testing::ExitedWithCode(0), "separator=\\[\\.\\] same=1");
}

// Under a German locale SDL keeps one small allocation of the C library's to the
// end; the leak checker of a sanitizer build would turn the child's exit code into
// a failure that is not the pen's.
std::string WithoutLeakCheck() {
  const char* old = std::getenv("ASAN_OPTIONS");
  return (old != nullptr && *old != '\0' ? std::string(old) + ":" : std::string()) +
         "detect_leaks=0";
}

TEST(StiftNumberLocale, CommaLocaleWritesAComma) {
  std::string why;
  const std::string dir = GermanLocaleDir(why);
  if (dir.empty()) GTEST_SKIP() << why;
  ScopedEnv asan("ASAN_OPTIONS", WithoutLeakCheck().c_str());
  {
    ScopedEnv path("LOCPATH", dir.c_str());
    ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    EXPECT_EXIT(CheckNumberInChild(','), ::testing::ExitedWithCode(0), "separator=\\[,\\] same=1");
  }
  {
    // Only the numeric category asks for the comma.
    ScopedEnv path("LOCPATH", dir.c_str());
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv lang("LANG", "C.UTF-8");
    ScopedEnv numeric("LC_NUMERIC", "de_DE.UTF-8");
    EXPECT_EXIT(CheckNumberInChild(','), ::testing::ExitedWithCode(0), "separator=\\[,\\] same=1");
  }
  std::system(("rm -rf " + dir).c_str());
}

#endif  // !_WIN32

// ---- Events pumped by every operation ----

struct PumpCase {
  const char* name;
  std::function<void(PenProbe&)> prepare;
  std::function<void(PenProbe&)> op;
  std::uint64_t pumps;
};

TEST_F(StiftTest, EveryOperationPumpsItsNumberOfTimes) {
  const auto up = [](PenProbe& p) { p.PenUp(); };
  const auto down = [](PenProbe& p) { p.PenDown(); };
  const auto none = [](PenProbe&) {};
  const PumpCase cases[] = {
      {"MoveBy", none, [](PenProbe& p) { p.MoveBy(10); }, 2},
      {"MoveTo up", up, [](PenProbe& p) { p.MoveTo(50, 50); }, 1},
      {"MoveTo down", down, [](PenProbe& p) { p.MoveTo(60, 60); }, 1},
      {"TurnBy", none, [](PenProbe& p) { p.TurnBy(30); }, 1},
      {"TurnTo", none, [](PenProbe& p) { p.TurnTo(30); }, 1},
      {"PenDown", none, [](PenProbe& p) { p.PenDown(); }, 1},
      {"PenUp", none, [](PenProbe& p) { p.PenUp(); }, 1},
      {"SetNormal", none, [](PenProbe& p) { p.SetNormal(); }, 1},
      {"SetErase", none, [](PenProbe& p) { p.SetErase(); }, 1},
      {"SetInvert", none, [](PenProbe& p) { p.SetInvert(); }, 1},
      {"DrawRectangle down", down, [](PenProbe& p) { p.DrawRectangle(10, 10); }, 2},
      {"DrawRectangle up", up, [](PenProbe& p) { p.DrawRectangle(10, 10); }, 3},
      {"DrawCircle down", down, [](PenProbe& p) { p.DrawCircle(5); }, 2},
      {"DrawCircle up", up, [](PenProbe& p) { p.DrawCircle(5); }, 3},
      {"GetX", none, [](PenProbe& p) { (void)p.GetX(); }, 1},
      {"GetY", none, [](PenProbe& p) { (void)p.GetY(); }, 1},
      {"GetHeading", none, [](PenProbe& p) { (void)p.GetHeading(); }, 1},
      {"Print up", up, [](PenProbe& p) { p.Print("Hallo"); }, 5},
      {"Print down", down, [](PenProbe& p) { p.Print("Hallo"); }, 5},
      {"Print empty", up, [](PenProbe& p) { p.Print(""); }, 5},
      {"WriteText", none, [](PenProbe& p) { p.WriteText("Hallo"); }, 6},
      {"WriteNumber", none, [](PenProbe& p) { p.WriteNumber(2.5); }, 6},
  };
  for (const PumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(*pen);
    const std::uint64_t before = tk::hooks::PumpCount();
    c.op(*pen);
    EXPECT_EQ(tk::hooks::PumpCount() - before, c.pumps);
  }
  std::uint64_t before = tk::hooks::PumpCount();
  auto* fresh = new PenProbe();
  EXPECT_EQ(tk::hooks::PumpCount() - before, 1u) << "Create";
  before = tk::hooks::PumpCount();
  fresh->Release();
  EXPECT_EQ(tk::hooks::PumpCount() - before, 1u) << "Release";
}

TEST_F(StiftTest, EventsArePumpedBeforeTheOperationActs) {
  // The pump observer runs at the start of each pump: what it sees of the pen and
  // the picture there is what the operation found before it acted.
  struct Seen {
    double x;
    DrawMode mode;
    TColor end;
  };
  std::vector<Seen> seen;
  PenProbe* p = pen.get();
  pen->MoveTo(10, 10);
  pen->PenDown();
  tk::hooks::SetPumpObserver([&seen, p](std::uint64_t) {
    seen.push_back({p->RawX(), p->CurrentMode(), harness::PixelAt(20, 10)});
  });
  pen->MoveTo(20, 10);
  pen->SetInvert();
  tk::hooks::SetPumpObserver({});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].x, 10.0);                 // MoveTo had not moved yet
  EXPECT_EQ(seen[0].end, tk::clWhite);        // nor drawn
  EXPECT_EQ(seen[1].mode, DrawMode::Normal);  // SetInvert had not switched yet
  EXPECT_EQ(pen->CurrentMode(), DrawMode::Invert);
}

TEST_F(StiftTest, ModeOperationsSetTheLinePenAndKeepUpOrDown) {
  const struct {
    const char* name;
    void (Stift::*op)();
    DrawMode mode;
    bool background;  // LinePen takes the background colour
    tk::TPenMode mix;
  } cases[] = {
      {"SetNormal", &Stift::SetNormal, DrawMode::Normal, false, tk::pmCopy},
      {"SetErase", &Stift::SetErase, DrawMode::Erase, true, tk::pmCopy},
      {"SetInvert", &Stift::SetInvert, DrawMode::Invert, false, tk::pmNotXor},
  };
  for (const auto& c : cases) {
    for (const bool down : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (down ? " down" : " up"));
      if (down) {
        pen->PenDown();
      } else {
        pen->PenUp();
      }
      ((*pen).*(c.op))();
      EXPECT_EQ(pen->CurrentMode(), c.mode);
      EXPECT_EQ(pen->Down(), down);
      EXPECT_EQ(pen->LineColor(), c.background ? pen->Background() : pen->Color());
      EXPECT_EQ(pen->LineMix(), c.mix);
      // Down again: the mode's colour; up: the background colour.
      pen->PenDown();
      EXPECT_EQ(pen->LineColor(), c.mode == DrawMode::Erase ? pen->Background() : pen->Color());
      pen->PenUp();
      EXPECT_EQ(pen->LineColor(), pen->Background());
    }
  }
}

// ---- No window ----

TEST(StiftWithoutWindow, CreatingAPenBeforeTheWindowShowsTheErrorAndEnds) {
  EXPECT_EXIT(
      {
        harness::ReportOnStderr();
        (void)new Stift();
        std::fprintf(stderr, "a pen came into being\n");
        std::exit(3);
      },
      ::testing::ExitedWithCode(0),
      harness::ContainsInOrder({"BOX type=1 caption=Fehler text=Ein Stift wurde OHNE oder VOR "
                                "dem Bildschirm initialisiert. at=centred\n",
                                "SHUTDOWN FontName=[]"}));
}

}  // namespace
