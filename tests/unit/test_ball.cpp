// The ball without friction: one step's arithmetic, the four bounce tests on and
// beyond their lines, a field too small for them, the long run from the
// demonstration's start, and the disc and its trail of dots in the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "mBall1.h"
#include "mKorvel.h"
#include "mspielfeld.h"
#include "support/FieldTest.h"
#include "support/Harness.h"
#include "toolkit/Raster.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Reads and sets the ball's protected state.
class BallProbe : public ball1 {
 public:
  using ball1::ball1;
  double& vx() { return VX; }
  double& vy() { return VY; }
  double& x() { return X; }
  double& y() { return Y; }
  double radius() const { return Radius; }
  Buntstift* pen() const { return Pen; }
  spielfeld* field() const { return Field; }

 protected:
  ~BallProbe() override = default;
};

// What a pen draws for a circle of radius r around (x, y): the ellipse in the box
// of the truncated corners, outline and fill in one mix.
void Circle(tk::Bitmap& bmp, double x, double y, double r, tk::raster::Mix mix) {
  tk::raster::Ellipse(bmp, tk::Trunc(x - r), tk::Trunc(y - r), tk::Trunc(x + r), tk::Trunc(y + r),
                      1, mix, {tk::raster::FillPattern::Solid, mix});
}

struct Point {
  double x, y;
};

// The ball's marks on a picture, in red: a dot (radius 1, normal mode) and the
// disc (radius 10, invert mode).
void Dot(tk::Bitmap& bmp, const Point& p) {
  Circle(bmp, p.x, p.y, 1, tk::raster::CopyMix(tk::ToRgb(tk::clRed)));
}
void Disc(tk::Bitmap& bmp, const Point& p) {
  Circle(bmp, p.x, p.y, 10, tk::raster::NotXorMix(tk::ToRgb(tk::clRed)));
}
// Release's Toggle: a dot at the last position, then the disc there once more. The
// dot's pixels, red under the red disc, turn white; the rest of the disc is wiped.
// So the last position keeps no dot, nor does any part of an earlier dot under it.
void Wiped(tk::Bitmap& bmp, const Point& last) {
  Circle(bmp, last.x, last.y, 1, tk::raster::CopyMix(tk::ToRgb(tk::clWhite)));
}

tk::Bitmap Expected(const tk::Bitmap& before, const std::vector<Point>& dots, const Point* disc) {
  tk::Bitmap bmp = before;
  Dot(bmp, {0, 0});
  for (const Point& p : dots) Dot(bmp, p);
  if (disc != nullptr) Disc(bmp, *disc);
  return bmp;
}

void ExpectPicture(const tk::Bitmap& want) {
  const tk::Bitmap& got = harness::Picture();
  ASSERT_EQ(got.Width(), want.Width());
  ASSERT_EQ(got.Height(), want.Height());
  int wrong = 0;
  for (std::int32_t y = 0; y < got.Height(); ++y) {
    for (std::int32_t x = 0; x < got.Width(); ++x) {
      if (got.At(x, y) != want.At(x, y) && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got.At(x, y)
                      << ", expected " << want.At(x, y);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// A field on 1000 x 700 and virtual time.
using BallTest = harness::FieldTest;

TEST_F(BallTest, CreateSetsTheStartAndAttachesNoField) {
  auto* ball = new BallProbe(70, 70, 1);
  EXPECT_EQ(ball->x(), 70);
  EXPECT_EQ(ball->y(), 70);
  EXPECT_EQ(ball->vx(), 1);
  EXPECT_EQ(ball->vy(), 0);
  EXPECT_EQ(ball->radius(), 10);
  EXPECT_EQ(ball->field(), nullptr);
  EXPECT_EQ(ball->pen()->GetX(), 70);  // the pen stands at the centre
  EXPECT_EQ(ball->pen()->GetY(), 70);
  ball->SetField(field_);
  EXPECT_EQ(ball->field(), field_);
  ball->Release();
}

// Away from the walls one step from rest adds 0.1 to VY, then VY to Y and VX to X.
TEST_F(BallTest, OneStepFromRest) {
  for (double vx : {1.0, -2.5, 0.0, 0.25}) {
    SCOPED_TRACE(vx);
    auto* ball = new BallProbe(200, 70, vx);
    ball->SetField(field_);
    ball->Move();
    EXPECT_EQ(ball->vy(), 0.1);
    EXPECT_EQ(ball->y(), 70 + 0.1);
    EXPECT_DOUBLE_EQ(ball->y(), 70.1);
    EXPECT_EQ(ball->x(), 200 + vx);
    EXPECT_EQ(ball->vx(), vx);
    ball->Move();
    EXPECT_EQ(ball->vy(), 0.1 + 0.1);
    EXPECT_EQ(ball->y(), 70 + 0.1 + (0.1 + 0.1));
    ball->Release();
  }
}

struct BounceCase {
  const char* name;
  double pos, v;          // before
  double wantPos, wantV;  // after
};

// A centre on a test line stays; any amount beyond bounces onto the limit with the
// velocity component negated. Divider: X > 480 -> 480; left wall: X < 30 -> 30.
TEST_F(BallTest, BounceHorizontalTestsTheDividerAndTheLeftWall) {
  const std::vector<BounceCase> cases = {
      {"on the divider's line", 480, 1, 480, 1},
      {"just beyond the divider", std::nextafter(480.0, kInf), 1, 480, -1},
      {"0.5 beyond the divider", 480.5, 1.5, 480, -1.5},
      {"far beyond the divider", 1e9, 3, 480, -3},
      {"moving away past the divider", 481, -1, 480, 1},
      {"on the left wall's line", 30, -1, 30, -1},
      {"just beyond the left wall", std::nextafter(30.0, -kInf), -1, 30, 1},
      {"far beyond the left wall", -1e9, -2, 30, 2},
      {"inside", 200, 1, 200, 1},
  };
  auto* ball = new BallProbe(200, 200, 0);
  ball->SetField(field_);
  for (const BounceCase& c : cases) {
    SCOPED_TRACE(c.name);
    ball->x() = c.pos;
    ball->vx() = c.v;
    ball->y() = 321.5;
    ball->vy() = 0.7;
    ball->BounceHorizontal();
    EXPECT_EQ(ball->x(), c.wantPos);
    EXPECT_EQ(ball->vx(), c.wantV);
    EXPECT_EQ(ball->y(), 321.5);
    EXPECT_EQ(ball->vy(), 0.7);
  }
  ball->x() = 200;
  ball->y() = 200;
  ball->Release();
}

// Floor: Y > Bottom + Radius + 2 = 672 -> 670; ceiling: Y < Top + Radius + 2 = 32
// -> 30.
TEST_F(BallTest, BounceVerticalTestsTheFloorAndTheCeiling) {
  const std::vector<BounceCase> cases = {
      {"on the floor's line", 672, 5, 672, 5},
      {"just beyond the floor's line", std::nextafter(672.0, kInf), 5, 670, -5},
      {"one step below the floor's line", 672 + 11.3, 11.3, 670, -11.3},
      {"far below", 1e12, 1, 670, -1},
      {"between the floor's limit and its line", 671, 2, 671, 2},
      {"on the ceiling's line", 32, -1, 32, -1},
      {"just above the ceiling's line", std::nextafter(32.0, -kInf), -1, 30, 1},
      {"within 2 pixels of the ceiling's limit", 31, -0.5, 30, 0.5},
      {"far above", -1e12, -4, 30, 4},
      {"inside", 300, 0.1, 300, 0.1},
  };
  auto* ball = new BallProbe(200, 200, 0);
  ball->SetField(field_);
  for (const BounceCase& c : cases) {
    SCOPED_TRACE(c.name);
    ball->y() = c.pos;
    ball->vy() = c.v;
    ball->x() = 123.25;
    ball->vx() = -0.3;
    ball->BounceVertical();
    EXPECT_EQ(ball->y(), c.wantPos);
    EXPECT_EQ(ball->vy(), c.wantV);
    EXPECT_EQ(ball->x(), 123.25);
    EXPECT_EQ(ball->vx(), -0.3);
  }
  ball->x() = 200;
  ball->y() = 200;
  ball->Release();
}

// Move applies both bounce operations after the step.
TEST_F(BallTest, MoveBouncesAfterTheStep) {
  auto* ball = new BallProbe(479.5, 671.5, 1);
  ball->SetField(field_);
  ball->vy() = 0.4;
  ball->Move();  // X 480.5 > 480, Y 672 (VY 0.5) on the line
  EXPECT_EQ(ball->x(), 480);
  EXPECT_EQ(ball->vx(), -1);
  EXPECT_EQ(ball->y(), 672);
  EXPECT_EQ(ball->vy(), 0.4 + 0.1);
  ball->Move();  // Y 672.6 > 672
  EXPECT_EQ(ball->x(), 479);
  EXPECT_EQ(ball->y(), 670);
  EXPECT_EQ(ball->vy(), -(0.4 + 0.1 + 0.1));
  ball->Release();
}

// Without a field nothing bounces: the ball flies on, out of the window too.
TEST_F(BallTest, MoveWithoutAFieldMovesFreely) {
  auto* ball = new BallProbe(470, 660, 3);
  double x = 470, y = 660, vy = 0;
  for (int i = 0; i < 60; ++i) {
    ball->Move();
    x += 3;
    vy += 0.1;
    y += vy;
  }
  EXPECT_EQ(ball->x(), x);  // far beyond the divider's limit
  EXPECT_EQ(ball->y(), y);  // below the window
  EXPECT_EQ(ball->vx(), 3);
  EXPECT_EQ(ball->vy(), vy);
  ball->Release();
}

// The demonstration's start: (Left + 50, Top + 50) at vx 1. The ball keeps to its
// half, never comes near the ceiling, and after the first bounce its highest points
// take turns between two heights 0.1 pixel apart.
TEST_F(BallTest, LongRunStaysInItsHalfAndRepeatsItsArcs) {
  auto* ball = new BallProbe(field_->GetLeft() + 50, field_->GetTop() + 50, 1.0);
  ball->SetField(field_);
  const double left = field_->GetLeft() + 10, right = field_->GetMiddle() - 10;
  const double top = field_->GetTop() + 10, floorLine = field_->GetBottom() + 10 + 2;
  std::vector<double> ys;
  ys.reserve(10000);
  bool bounced = false;
  std::vector<double> peaks;  // the highest points after the first floor bounce
  double minY = kInf;
  for (int i = 0; i < 10000; ++i) {
    const double vyBefore = ball->vy();
    ball->Move();
    const double x = ball->x(), y = ball->y();
    ASSERT_GE(x, left) << "step " << i;
    ASSERT_LE(x, right) << "step " << i;
    ASSERT_LE(y, floorLine) << "step " << i;
    ASSERT_GE(y, top + 2) << "step " << i;  // never within the ceiling's tolerance
    ASSERT_NE(y, top) << "step " << i;
    ASSERT_EQ(std::abs(ball->vx()), 1.0) << "step " << i;
    if (vyBefore > 0 && ball->vy() < 0) bounced = true;
    ys.push_back(y);
    minY = std::min(minY, y);
  }
  for (std::size_t i = 1; i + 1 < ys.size(); ++i) {
    if (ys[i] <= ys[i - 1] && ys[i] < ys[i + 1]) peaks.push_back(ys[i]);
  }
  ASSERT_TRUE(bounced);
  // Each arc takes some 220 steps: 45 highest points in 10,000 steps.
  ASSERT_GT(peaks.size(), 40u);
  const auto [lo, hi] = std::minmax_element(peaks.begin(), peaks.end());
  EXPECT_LE(*hi - *lo, 0.1 + 1e-9);
  for (std::size_t i = 0; i + 2 < peaks.size(); ++i) {
    EXPECT_NEAR(peaks[i], peaks[i + 2], 1e-6) << "peak " << i;
  }
  // Within some 15 pixels of the starting height of 70: on this field the ball
  // climbs back to 70.5 (measured: every highest point is 70.5 to within 1e-12).
  EXPECT_NEAR(*lo, 70.5, 0.05);
  EXPECT_NEAR(*hi, 70.5, 0.05);
  EXPECT_GT(minY, top + 2);
  ball->Release();
}

// Right after Create: the red disc around the start and a red dot at the corner
// (0, 0), of which only the pixel (0, 0) lies in the window.
TEST_F(BallTest, CreateDrawsTheDiscAndTheFirstDotAtTheCorner) {
  const tk::Bitmap before = harness::Picture();
  auto* ball = new BallProbe(70, 70, 1);
  EXPECT_EQ(harness::PixelAt(70, 70), tk::clRed);
  EXPECT_EQ(harness::PixelAt(63, 70), tk::clRed);
  EXPECT_EQ(harness::PixelAt(81, 70), tk::clWhite);
  EXPECT_EQ(harness::PixelAt(0, 0), tk::clRed);
  EXPECT_EQ(harness::PixelAt(1, 0), tk::clWhite);
  EXPECT_EQ(harness::PixelAt(0, 1), tk::clWhite);
  EXPECT_EQ(harness::PixelAt(1, 1), tk::clWhite);
  const int disc = harness::CountColor(tk::clRed, 55, 55, 85, 85);
  EXPECT_GT(disc, 280);  // about pi * 10^2
  EXPECT_LT(disc, 420);
  const Point start{70, 70};
  ExpectPicture(Expected(before, {}, &start));
  ball->Release();
}

// After k steps: a red dot at every earlier position, the disc at the current one
// (a dot under it shows white); after Release the trail alone and no dot at the
// last position. Early on the ball moves slowly and the last dot covers half of
// the one before; later the dots stand apart.
TEST_F(BallTest, TrailOfDotsAndTheDisc) {
  struct Case {
    double startX;
    int steps;
    std::vector<int> looks;  // after these steps the picture is compared too
  };
  const std::vector<Case> cases = {
      {70, 1, {1}}, {120, 2, {1, 2}}, {170, 5, {}}, {220, 40, {3, 12, 39}}};
  tk::Bitmap trails = harness::Picture();  // what the released balls left
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startX);
    auto* ball = new BallProbe(c.startX, field_->GetTop() + 50, 1.0);
    ball->SetField(field_);
    std::vector<Point> dots;
    for (int k = 1; k <= c.steps; ++k) {
      dots.push_back({ball->x(), ball->y()});
      ball->Move();
      const Point now{ball->x(), ball->y()};
      if (std::find(c.looks.begin(), c.looks.end(), k) != c.looks.end()) {
        SCOPED_TRACE(k);
        ExpectPicture(Expected(trails, dots, &now));
        // The last dot lies under the disc and shows white; the disc is red.
        const Point& last = dots.back();
        EXPECT_EQ(harness::PixelAt(tk::Trunc(last.x), tk::Trunc(last.y)), tk::clWhite);
        EXPECT_EQ(harness::PixelAt(tk::Trunc(now.x) + 5, tk::Trunc(now.y) + 5), tk::clRed);
      }
    }
    const Point last{ball->x(), ball->y()};
    ball->Release();
    trails = Expected(trails, dots, nullptr);
    Wiped(trails, last);
    ExpectPicture(trails);
    EXPECT_EQ(harness::PixelAt(tk::Trunc(last.x), tk::Trunc(last.y)), tk::clWhite);
    EXPECT_EQ(harness::PixelAt(tk::Trunc(last.x) + 5, tk::Trunc(last.y) + 5), tk::clWhite);
    // The start's dot: its left column stays red whatever the last dot covered.
    EXPECT_EQ(harness::PixelAt(tk::Trunc(c.startX) - 1, 69), tk::clRed);
  }
  // After one step from (70, 70) to (71, 70.1) the last dot (columns 70..71) takes
  // the right half of the start's dot (columns 69..70) with it.
  EXPECT_EQ(harness::PixelAt(69, 70), tk::clRed);
  EXPECT_EQ(harness::PixelAt(70, 70), tk::clWhite);
}

// In a field whose left half is narrower than two radii (Middle - Radius < Left +
// Radius) or whose Bottom is below Top + 2, both tests of a pair fire: the centre
// ends on the second test's limit and the velocity, negated twice, keeps its sign.
TEST(BallSmallField, BothTestsOfAPairFire) {
  Bildschirm* screen = harness::ScreenOf(90, 60);  // Left 20, Middle 35, Top 20, Bottom 20
  harness::UseVirtualTime(0, 16);
  auto* field = new spielfeld(screen);
  ASSERT_EQ(field->GetMiddle(), 35);
  ASSERT_EQ(field->GetBottom(), 20);
  auto* ball = new BallProbe(30, 30, 1);
  ball->SetField(field);
  const std::vector<BounceCase> horizontal = {
      {"beyond both lines", 27, 1, 30, 1},
      {"far right", 500, -2, 30, -2},
      {"beyond the left wall's line only", 24, -1, 30, 1},
  };
  for (const BounceCase& c : horizontal) {
    SCOPED_TRACE(c.name);
    ball->x() = c.pos;
    ball->vx() = c.v;
    ball->BounceHorizontal();
    EXPECT_EQ(ball->x(), c.wantPos);
    EXPECT_EQ(ball->vx(), c.wantV);
  }
  const std::vector<BounceCase> vertical = {
      {"beyond both lines", 40, 3, 30, 3},
      {"far down, moving down", 500, 2, 30, 2},
      {"beyond the ceiling's line only", 31, -1, 30, 1},
  };
  for (const BounceCase& c : vertical) {
    SCOPED_TRACE(c.name);
    ball->y() = c.pos;
    ball->vy() = c.v;
    ball->BounceVertical();
    EXPECT_EQ(ball->y(), c.wantPos);
    EXPECT_EQ(ball->vy(), c.wantV);
  }
  // Moving in such a field ends every step on (Left + Radius, Top + Radius).
  ball->x() = 30;
  ball->y() = 30;
  for (int i = 0; i < 20; ++i) {
    ball->Move();
    EXPECT_EQ(ball->x(), 30);
    EXPECT_EQ(ball->y(), 30);
  }
  ball->Release();
  field->Release();
}

}  // namespace
