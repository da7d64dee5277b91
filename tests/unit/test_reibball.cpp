// The ball with friction: the first step's arithmetic, its four tests on and
// beyond their lines, the ceiling without tolerance, its picture after Create, and
// the long run in which its sideways motion dies away while it keeps hopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "mBall1.h"
#include "mKorvel.h"
#include "mReibBall.h"
#include "mspielfeld.h"
#include "support/FieldTest.h"
#include "support/Harness.h"
#include "toolkit/Raster.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr tk::TColor kGreen = 0x008000;

// Reads and sets the ball's protected state.
class FrictionProbe : public ReibBall {
 public:
  using ReibBall::ReibBall;
  double& vx() { return VX; }
  double& vy() { return VY; }
  double& x() { return X; }
  double& y() { return Y; }
  double radius() const { return Radius; }
  double friction() const { return Friction; }

 protected:
  ~FrictionProbe() override = default;
};

class BallProbe : public ball1 {
 public:
  using ball1::ball1;
  double& vy() { return VY; }
  double& y() { return Y; }

 protected:
  ~BallProbe() override = default;
};

// A field on 1000 x 700 and virtual time.
using ReibBallTest = harness::FieldTest;

// The vertical velocity one step gives: friction, then the pull of 0.1.
double NextVY(double vy, double friction) {
  vy = vy - vy * (friction * 2);
  return vy + 0.1;
}

// A start y from which one step with vertical velocity vy ends exactly on `line`.
double StartOnto(double line, double vy, double friction) {
  const double step = NextVY(vy, friction);
  double y = line - step;
  while (y + step > line) y = std::nextafter(y, -kInf);
  while (y + step < line) y = std::nextafter(y, kInf);
  return y;
}

TEST_F(ReibBallTest, CreateSetsFrictionAndTheStart) {
  auto* ball = new FrictionProbe(930, 70, -1);
  EXPECT_EQ(ball->friction(), 0.0009);
  EXPECT_EQ(ball->radius(), 10);
  EXPECT_EQ(ball->x(), 930);
  EXPECT_EQ(ball->y(), 70);
  EXPECT_EQ(ball->vx(), -1);
  EXPECT_EQ(ball->vy(), 0);
  ball->Release();
}

// X moves by the velocity from before the friction, Y by the one after it.
TEST_F(ReibBallTest, FirstStepAwayFromTheWalls) {
  auto* ball = new FrictionProbe(930, 70, -1);
  ball->SetField(field_);
  ball->Move();
  EXPECT_EQ(ball->x(), 929);
  EXPECT_EQ(ball->vx(), -(1 - 0.00045));
  EXPECT_EQ(ball->vy(), 0.1);
  EXPECT_EQ(ball->y(), 70 + 0.1);
  ball->Move();
  EXPECT_EQ(ball->x(), 929 - (1 - 0.00045));
  EXPECT_DOUBLE_EQ(ball->vx(), -(1 - 0.00045) * (1 - 0.00045));
  EXPECT_DOUBLE_EQ(ball->vy(), 0.1 * (1 - 0.0018) + 0.1);
  ball->Release();
}

struct WallCase {
  const char* name;
  bool horizontal;
  double line;     // the test line the step ends on or beyond
  double beyond;   // how far beyond (0: on the line)
  double v;        // velocity component before the step
  double wantPos;  // where the centre ends
  bool bounces;
};

// Right wall X > 970 -> 970, divider X < 500 -> 500, floor Y > 672 -> 670,
// ceiling Y < 30 -> 30: a step that ends on a line does not bounce; any amount
// beyond does, and the component is negated.
TEST_F(ReibBallTest, FourWallsOnAndBeyondTheirLines) {
  const double f = 0.0009;
  const std::vector<WallCase> cases = {
      {"right wall, on the line", true, 970, 0, 1, 970, false},
      {"right wall, just beyond", true, std::nextafter(970.0, kInf), 0, 1, 970, true},
      {"right wall, 0.5 beyond", true, 970, 0.5, 1, 970, true},
      {"divider, on the line", true, 500, 0, -1, 500, false},
      {"divider, just beyond", true, std::nextafter(500.0, -kInf), 0, -1, 500, true},
      {"divider, 0.5 beyond", true, 500, -0.5, -1, 500, true},
      {"floor, on the line", false, 672, 0, 3, 672, false},
      {"floor, just beyond", false, std::nextafter(672.0, kInf), 0, 3, 670, true},
      {"floor, 1.5 beyond", false, 672, 1.5, 3, 670, true},
      {"ceiling, on the line", false, 30, 0, -2, 30, false},
      {"ceiling, just beyond", false, std::nextafter(30.0, -kInf), 0, -2, 30, true},
      {"ceiling, 1 beyond", false, 30, -1, -2, 30, true},
  };
  auto* ball = new FrictionProbe(700, 300, 0);
  ball->SetField(field_);
  for (const WallCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double end = c.line + c.beyond;
    if (c.horizontal) {
      ball->x() = end - c.v;
      ASSERT_EQ(ball->x() + c.v, end);
      ball->vx() = c.v;
      ball->y() = 300;
      ball->vy() = 0;
    } else {
      ball->y() = StartOnto(end, c.v, f);
      ball->vy() = c.v;
      ball->x() = 700;
      ball->vx() = 0;
    }
    ball->Move();
    if (c.horizontal) {
      const double vx = c.v - c.v * (f / 2);
      EXPECT_EQ(ball->x(), c.wantPos);
      EXPECT_EQ(ball->vx(), c.bounces ? -vx : vx);
      EXPECT_EQ(ball->y(), 300 + 0.1);
    } else {
      const double vy = NextVY(c.v, f);
      EXPECT_EQ(ball->y(), c.wantPos);
      EXPECT_EQ(ball->vy(), c.bounces ? -vy : vy);
      EXPECT_EQ(ball->x(), 700);
    }
  }
  ball->x() = 700;
  ball->y() = 300;
  ball->Release();
}

// Between Top + Radius and Top + Radius + 2 the friction ball flies on upwards,
// where a ball1 turns.
TEST_F(ReibBallTest, NoToleranceAtTheCeiling) {
  auto* ball = new FrictionProbe(700, 300, 0);
  ball->SetField(field_);
  for (double end : {31.0, 30.5, 31.99}) {
    SCOPED_TRACE(end);
    ball->y() = StartOnto(end, -1, 0.0009);
    ball->vy() = -1;
    ball->Move();
    EXPECT_EQ(ball->y(), end);
    EXPECT_LT(ball->vy(), 0);
  }
  ball->y() = 300;
  ball->Release();

  auto* plain = new BallProbe(200, 300, 0);
  plain->SetField(field_);
  plain->y() = 31;
  plain->vy() = -1;
  plain->BounceVertical();
  EXPECT_EQ(plain->y(), 30);
  EXPECT_EQ(plain->vy(), 1);
  plain->y() = 300;
  plain->Release();
}

// Right after Create: the green disc with a white speck at its centre (the last
// dot, under the disc), nothing left of the red disc, and the red dot at (0, 0).
TEST_F(ReibBallTest, CreateShowsAGreenDiscWithAWhiteSpeck) {
  const tk::Bitmap before = harness::Picture();
  auto* ball = new FrictionProbe(930, 70, -1);
  EXPECT_EQ(harness::PixelAt(930, 70), tk::clWhite);
  EXPECT_EQ(harness::PixelAt(929, 69), tk::clWhite);
  EXPECT_EQ(harness::PixelAt(935, 75), kGreen);
  EXPECT_EQ(harness::PixelAt(925, 64), kGreen);
  EXPECT_EQ(harness::CountColor(tk::clRed, 915, 55, 945, 85), 0);
  EXPECT_EQ(harness::PixelAt(0, 0), tk::clRed);

  // Exactly: the red dot at (0, 0), the green dot at the start and the green disc
  // inverted over it.
  tk::Bitmap want = before;
  const auto mixGreen = tk::raster::NotXorMix(tk::ToRgb(kGreen));
  want.Set(0, 0, tk::ToRgb(tk::clRed));
  tk::raster::Ellipse(want, 929, 69, 931, 71, 1, tk::raster::CopyMix(tk::ToRgb(kGreen)),
                      {tk::raster::FillPattern::Solid, tk::raster::CopyMix(tk::ToRgb(kGreen))});
  tk::raster::Ellipse(want, 920, 60, 940, 80, 1, mixGreen,
                      {tk::raster::FillPattern::Solid, mixGreen});
  const tk::Bitmap& got = harness::Picture();
  int wrong = 0;
  for (std::int32_t y = 0; y < got.Height(); ++y) {
    for (std::int32_t x = 0; x < got.Width(); ++x) wrong += got.At(x, y) != want.At(x, y);
  }
  EXPECT_EQ(wrong, 0);
  ball->Release();
}

// From the demonstration's start (Right - 50, Top + 50) at vx -1: after 5,000 steps
// the sideways speed has died away (0.99955^5000 = 0.105), while the ball keeps
// hopping at a steady height above its floor limit and never reaches the ceiling.
// Measured on this field: the arcs shrink from 460 pixels to about 19.5 by step
// 3,100, then their highest points settle, alternating, towards 19.49 pixels above
// the floor limit (19.47 and 19.50 at step 5,000).
TEST_F(ReibBallTest, LongRunEndsHoppingOnOneSpot) {
  auto* ball = new FrictionProbe(field_->GetRight() - 50, field_->GetTop() + 50, -1.0);
  ball->SetField(field_);
  const double floorLimit = field_->GetBottom() + 10;
  const double top = field_->GetTop() + 10;
  std::vector<double> ys;
  for (int i = 0; i < 5000; ++i) {
    ball->Move();
    ASSERT_GT(ball->y(), top + 2) << "step " << i;
    ASSERT_LE(ball->y(), floorLimit + 2) << "step " << i;
    ASSERT_GE(ball->x(), field_->GetMiddle() + 10) << "step " << i;
    ASSERT_LE(ball->x(), field_->GetRight() + 10) << "step " << i;
    ys.push_back(ball->y());
  }
  EXPECT_LT(std::abs(ball->vx()), 0.2);
  EXPECT_NEAR(std::abs(ball->vx()), std::pow(1 - 0.00045, 5000), 1e-9);

  // Heights of the highest points of the arcs above the floor limit, by step.
  std::vector<std::pair<int, double>> peaks;
  for (std::size_t i = 1; i + 1 < ys.size(); ++i) {
    if (ys[i] <= ys[i - 1] && ys[i] < ys[i + 1]) {
      peaks.emplace_back(static_cast<int>(i), floorLimit - ys[i]);
    }
  }
  ASSERT_GT(peaks.size(), 40u);
  EXPECT_GT(peaks.front().second, 400);  // the first arc: most of the drop
  int steady = 0;
  for (const auto& [step, height] : peaks) {
    if (step >= 3500) {
      EXPECT_NEAR(height, 19.5, 0.25) << "step " << step;
      ++steady;
    }
  }
  EXPECT_GT(steady, 30);
  // It still hops: over the last few hundred steps it reaches the floor's limit.
  const auto [low, high] = std::minmax_element(ys.end() - 300, ys.end());
  EXPECT_GT(*high, floorLimit - 1);
  EXPECT_NEAR(floorLimit - *low, 19.5, 0.25);
  ball->Release();
}

}  // namespace
