// The software raster: pixel mixes, hatch patterns, lines, rectangles, ellipses,
// plain fills and mask blending, checked pixel by pixel against small drawings and
// against independent reference formulations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "toolkit/Bitmap.h"
#include "toolkit/Int128.h"
#include "toolkit/Raster.h"

namespace {

using tk::Bitmap;
using tk::TRect;
using namespace tk::raster;
using i64 = std::int64_t;
using i128 = tk::Int128;
using u128 = tk::UInt128;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Mixes that flip one bit each. On a black picture a pixel painted once by the
// outline reads 1, once by the fill 2; a pixel painted twice by the same part flips
// back, and one painted by both reads 3, so exact comparisons also prove that every
// pixel is touched at most once.
const Mix kEdge{0xFFFFFF, 0x000001};
const Fill kInside{FillPattern::Solid, Mix{0xFFFFFF, 0x000002}};
const Fill kNoFill{};

// A small picture as text, one string per row: '.' = 0, 'O' = 1, 'I' = 2, '?' other.
std::vector<std::string> Art(const Bitmap& b) {
  std::vector<std::string> rows;
  for (std::int32_t y = 0; y < b.Height(); ++y) {
    std::string row;
    for (std::int32_t x = 0; x < b.Width(); ++x) {
      const std::uint32_t v = b.At(x, y);
      row += v == 0 ? '.' : v == 1 ? 'O' : v == 2 ? 'I' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// Every pixel that differs between the pictures lies inside `dirty`, and `dirty`
// lies inside the picture.
void ExpectDirtyCovers(const Bitmap& before, const Bitmap& after, const TRect& dirty) {
  if (!dirty.Empty()) {
    EXPECT_EQ(dirty.Intersected(after.Bounds()), dirty) << "dirty rect leaves the picture";
  }
  for (std::int32_t y = 0; y < after.Height(); ++y) {
    for (std::int32_t x = 0; x < after.Width(); ++x) {
      if (before.At(x, y) == after.At(x, y)) continue;
      const bool inside = x >= dirty.Left && x < dirty.Right && y >= dirty.Top && y < dirty.Bottom;
      ASSERT_TRUE(inside) << "changed pixel (" << x << ", " << y << ") outside dirty rect ["
                          << dirty.Left << ", " << dirty.Top << ", " << dirty.Right << ", "
                          << dirty.Bottom << ")";
    }
  }
}

// Number of pixels where the pictures differ, with the first one reported.
int CountDiffs(const Bitmap& got, const Bitmap& want) {
  int diffs = 0;
  for (std::int32_t y = 0; y < want.Height(); ++y) {
    for (std::int32_t x = 0; x < want.Width(); ++x) {
      if (got.At(x, y) == want.At(x, y)) continue;
      if (diffs++ == 0) {
        ADD_FAILURE() << "first difference at (" << x << ", " << y << "): got " << got.At(x, y)
                      << ", want " << want.At(x, y);
      }
    }
  }
  return diffs;
}

bool AllZero(const Bitmap& b) {
  return std::all_of(b.Data(), b.Data() + b.Width() * b.Height(),
                     [](std::uint32_t v) { return v == 0; });
}

Bitmap RandomPicture(std::mt19937& rng, std::int32_t w, std::int32_t h) {
  Bitmap b(w, h, 0);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) b.Set(x, y, rng() & 0xFFFFFF);
  }
  return b;
}

// A coordinate near a canvas of size `size`, now and then anywhere in int32.
std::int32_t Coord(std::mt19937& rng, std::int32_t size) {
  switch (rng() % 10) {
    case 0: return kMin + static_cast<std::int32_t>(rng() % 3);
    case 1: return kMax - static_cast<std::int32_t>(rng() % 3);
    case 2: return static_cast<std::int32_t>(rng());
    default: return static_cast<std::int32_t>(rng() % (size + 60)) - 30;
  }
}

// ---- Reference formulations ------------------------------------------------------

// Textbook incremental Bresenham over all octants, end point left out. At a tie
// (d == 0: the ideal line passes exactly between two pixels) the minor step is
// taken when it goes towards lower coordinates, so the lower pixel always wins.
template <typename Plot>
void ReferenceLine(i64 x0, i64 y0, i64 x1, i64 y1, Plot plot) {
  const i64 adx = x1 > x0 ? x1 - x0 : x0 - x1, ady = y1 > y0 ? y1 - y0 : y0 - y1;
  const i64 sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  const bool steep = ady > adx;
  const i64 n = steep ? ady : adx, dm = steep ? adx : ady;
  const bool minorDown = (steep ? sx : sy) < 0;
  i64 x = x0, y = y0, d = 2 * dm - n;
  for (i64 i = 0; i < n; ++i) {
    plot(x, y);
    if (d > 0 || (d == 0 && minorDown)) {
      (steep ? x : y) += steep ? sx : sy;
      d -= 2 * n;
    }
    d += 2 * dm;
    (steep ? y : x) += steep ? sy : sx;
  }
}

// Whether pixel (px, py) has its centre within w/2 of the segment, with the even-width
// half-pixel shift (centres measured at +0.5, +0.5 against the segment's corners).
// Doubled coordinates keep it exact; split by where the centre projects.
bool InWideLine(i64 px, i64 py, i64 x0, i64 y0, i64 x1, i64 y1, i64 w) {
  const i64 s = w % 2 == 0 ? 1 : 0;
  const i128 qx = 2 * px + s - 2 * x0, qy = 2 * py + s - 2 * y0;
  const i128 dx = x1 - x0, dy = y1 - y0;
  const i128 w2 = i128{w} * w, len2 = dx * dx + dy * dy;
  const i128 dot = qx * dx + qy * dy;
  if (len2 == 0 || dot <= 0) return qx * qx + qy * qy <= w2;
  if (dot >= 2 * len2) return (qx - 2 * dx) * (qx - 2 * dx) + (qy - 2 * dy) * (qy - 2 * dy) <= w2;
  const i128 cross = dx * qy - dy * qx;
  const u128 c = static_cast<u128>(cross < 0 ? -cross : cross);
  if (c >> 64) return false;  // w * |D| < 2^64
  return c * c <= static_cast<u128>(w2) * static_cast<u128>(len2);
}

struct Figure {
  i64 l, t, r, b, pen;
};
Figure Sorted(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::int32_t pen) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), std::max(pen, 1)};
}

// Whether offset (dx, dy) from a point lies in the pen's round cap: the platform's
// filled ellipse in a w x w box whose pixel (w/2, w/2) is the point.
bool InDisc(i64 dx, i64 dy, i64 w) {
  const i64 x = dx + w / 2, y = dy + w / 2;
  if (x < 0 || x >= w || y < 0 || y >= w) return false;
  if (w < 3) return true;
  const EllipseRow row = EllipseRowOf(w, w, y);
  return row.HasShape && x >= row.Inset && x <= w - 1 - row.Inset;
}

// 0 outside, 1 outline, 2 interior (where `pattern` paints). A thin pen's outline
// is the box's border; a wide pen's is the four bands from w/2 outside the border
// pixels to (w-1)/2 inside, plus the pen's disc at each corner pixel.
std::uint32_t ReferenceRectangle(const Figure& f, FillPattern pattern, i64 px, i64 py) {
  if (f.r <= f.l || f.b <= f.t) return 0;
  if (f.pen == 1) {
    if (px < f.l || px >= f.r || py < f.t || py >= f.b) return 0;
    if (f.r - f.l == 1 && f.b - f.t == 1) return 0;  // a thin 1x1 box
    const bool edge = px == f.l || px == f.r - 1 || py == f.t || py == f.b - 1;
    if (edge) return 1;
    return PatternHas(pattern, px, py) ? 2 : 0;
  }
  const i64 w = f.pen, h = w / 2, L = f.l, T = f.t, R = f.r - 1, B = f.b - 1;
  const auto band = [&](i64 v, i64 at) { return v >= at - h && v < at - h + w; };
  bool edge = false;
  if (L < R && px >= L && px < R && (band(py, T) || band(py, B))) edge = true;
  if (T < B && py >= T && py < B && (band(px, L) || band(px, R))) edge = true;
  for (const i64 cx : {L, R}) {
    for (const i64 cy : {T, B}) edge = edge || InDisc(px - cx, py - cy, w);
  }
  if (edge) return 1;
  const bool inner = px >= L + (w + 1) / 2 && px < R - h && py >= T + (w + 1) / 2 && py < B - h;
  return inner && PatternHas(pattern, px, py) ? 2 : 0;
}
// Thin pens only (a wide pen's ellipse is compared with the platform itself): the
// walk's rows give the outline, the filled region less the outline the interior.
std::uint32_t ReferenceEllipse(const Figure& f, FillPattern pattern, i64 px, i64 py) {
  const i64 w = f.r - f.l, h = f.b - f.t;
  if (w <= 2 || h <= 2) return ReferenceRectangle(f, pattern, px, py);
  if (px < f.l || px >= f.r || py < f.t || py >= f.b) return 0;
  const EllipseRow row = EllipseRowOf(w, h, py - f.t);
  const i64 x = px - f.l;
  if (row.HasOutline &&
      ((x >= row.K0 && x <= row.K1) || (x >= w - 1 - row.K1 && x <= w - 1 - row.K0))) {
    return 1;
  }
  const bool inner = row.HasShape && x >= row.Inset && x <= w - 1 - row.Inset;
  return inner && PatternHas(pattern, px, py) ? 2 : 0;
}

// ---- TRect and Bitmap -------------------------------------------------------------

TEST(TRectTest, UnitedIgnoresEmptyOperands) {
  const TRect a{1, 2, 5, 6}, b{4, -3, 9, 3};
  EXPECT_EQ(a.United(b), (TRect{1, -3, 9, 6}));
  EXPECT_EQ(a.United(TRect{}), a);
  EXPECT_EQ(TRect{}.United(b), b);
  EXPECT_EQ(a.United(TRect{100, 100, 100, 200}), a) << "zero-width rect must not stretch";
  EXPECT_TRUE(TRect{}.United(TRect{3, 3, 3, 3}).Empty());
}

TEST(TRectTest, IntersectedIsCommonPartOrEmpty) {
  const TRect a{0, 0, 10, 10};
  EXPECT_EQ(a.Intersected(TRect{5, -5, 20, 5}), (TRect{5, 0, 10, 5}));
  EXPECT_EQ(a.Intersected(a), a);
  EXPECT_TRUE(a.Intersected(TRect{10, 0, 20, 10}).Empty()) << "touching edges share no pixel";
  EXPECT_TRUE(a.Intersected(TRect{20, 20, 30, 30}).Empty());
  EXPECT_TRUE(a.Intersected(TRect{3, 3, 2, 8}).Empty());
}

TEST(BitmapTest, NegativeSizesCountAsZero) {
  const Bitmap b(-4, 7, 0x123456);
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 7);
  EXPECT_TRUE(b.Bounds().Empty());
  Bitmap c(3, 3, 0);
  c.Resize(5, -1, 0);
  EXPECT_EQ(c.Width(), 5);
  EXPECT_EQ(c.Height(), 0);
}

TEST(BitmapTest, ResizeKeepsWhatFitsAndFillsNewArea) {
  Bitmap b(3, 2, 0);
  for (std::int32_t y = 0; y < 2; ++y) {
    for (std::int32_t x = 0; x < 3; ++x) b.Set(x, y, static_cast<std::uint32_t>(10 * y + x));
  }
  b.Resize(4, 3, 0xAA);
  ASSERT_EQ(b.Width(), 4);
  ASSERT_EQ(b.Height(), 3);
  const std::uint32_t grown[3][4] = {{0, 1, 2, 0xAA}, {10, 11, 12, 0xAA}, {0xAA, 0xAA, 0xAA, 0xAA}};
  for (std::int32_t y = 0; y < 3; ++y) {
    for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(b.At(x, y), grown[y][x]) << x << "," << y;
  }
  b.Resize(2, 1, 0xBB);
  EXPECT_EQ(b.At(0, 0), 0u);
  EXPECT_EQ(b.At(1, 0), 1u);
  b.Resize(0, 0, 0);
  b.Resize(2, 2, 0xCC);
  EXPECT_EQ(b.At(1, 1), 0xCCu);
}

// A picture with memory set aside resizes in place: every size change keeps the
// part that still fits and fills the rest, as a fresh picture would, whichever
// way the rows have to move.
TEST(BitmapTest, ResizeWithinReservedMemoryKeepsWhatFits) {
  struct Step {
    std::int32_t w, h;
  };
  const Step steps[] = {{3, 2}, {5, 4}, {7, 1}, {2, 6}, {2, 3},
                        {6, 3}, {0, 4}, {4, 4}, {1, 1}, {8, 8}};
  Bitmap b;
  b.Reserve(64);
  std::vector<std::vector<std::uint32_t>> model;  // rows of the expected picture
  std::uint32_t next = 1;
  for (const Step& s : steps) {
    const std::uint32_t fill = 0xF00000u + next;
    ASSERT_TRUE(b.Resize(s.w, s.h, fill));
    std::vector<std::vector<std::uint32_t>> expected(
        static_cast<std::size_t>(s.h),
        std::vector<std::uint32_t>(static_cast<std::size_t>(s.w), fill));
    for (std::size_t y = 0; y < expected.size() && y < model.size(); ++y) {
      for (std::size_t x = 0; x < expected[y].size() && x < model[y].size(); ++x) {
        expected[y][x] = model[y][x];
      }
    }
    ASSERT_EQ(b.Width(), s.w);
    ASSERT_EQ(b.Height(), s.h);
    for (std::int32_t y = 0; y < s.h; ++y) {
      for (std::int32_t x = 0; x < s.w; ++x) {
        ASSERT_EQ(b.At(x, y), expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
            << "after resizing to " << s.w << "x" << s.h << ", at " << x << "," << y;
      }
    }
    // Distinct values everywhere, so that a row moved to the wrong place shows.
    for (std::int32_t y = 0; y < s.h; ++y) {
      for (std::int32_t x = 0; x < s.w; ++x) {
        b.Set(x, y, ++next);
        expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = next;
      }
    }
    model = expected;
  }
}

TEST(BitmapTest, FillSetsEveryPixel) {
  Bitmap b(5, 4, 0);
  b.Fill(0x00FF00);
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 5; ++x) EXPECT_EQ(b.At(x, y), 0x00FF00u);
  }
}

// ---- Mixes and patterns ----------------------------------------------------------

TEST(MixTest, CopyPaintsTheColourIn24Bits) {
  const Mix m = CopyMix(0xAB123456);
  EXPECT_EQ(m.Apply(0x00FFFFFF), 0x123456u);
  EXPECT_EQ(m.Apply(0xFF000000), 0x123456u);
}

TEST(MixTest, NotXorIsItsOwnInverseAndGivesTheColourOnWhite) {
  std::mt19937 rng(7);
  for (int i = 0; i < 1000; ++i) {
    const std::uint32_t c = rng(), d = rng() & 0xFFFFFF;
    const Mix m = NotXorMix(c);
    EXPECT_EQ(m.Apply(d), ~(c ^ d) & 0xFFFFFFu);
    EXPECT_EQ(m.Apply(m.Apply(d)), d);
    EXPECT_EQ(m.Apply(0xFFFFFF), c & 0xFFFFFFu);
  }
}

TEST(PatternTest, HatchesRepeatEveryEightPixelsFromTheOrigin) {
  struct Case {
    FillPattern pattern;
    const char* rows[8];
  };
  const Case cases[] = {
      {FillPattern::None,
       {"........", "........", "........", "........", "........", "........", "........",
        "........"}},
      {FillPattern::Solid,
       {"########", "########", "########", "########", "########", "########", "########",
        "########"}},
      {FillPattern::Horizontal,
       {"........", "........", "........", "########", "........", "........", "........",
        "........"}},
      {FillPattern::BDiagonal,
       {".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......",
        "#......."}},
      {FillPattern::Cross,
       {"....#...", "....#...", "....#...", "########", "....#...", "....#...", "....#...",
        "....#..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pattern));
    for (i64 y = -20; y < 20; ++y) {
      for (i64 x = -20; x < 20; ++x) {
        const bool want = c.rows[((y % 8) + 8) % 8][((x % 8) + 8) % 8] == '#';
        ASSERT_EQ(PatternHas(c.pattern, x, y), want) << x << "," << y;
      }
    }
    // Far from the origin the phase still follows x mod 8 and y mod 8.
    constexpr i64 lo = std::numeric_limits<i64>::min(), hi = std::numeric_limits<i64>::max();
    EXPECT_EQ(PatternHas(c.pattern, lo, hi), c.rows[7][0] == '#');
    EXPECT_EQ(PatternHas(c.pattern, hi, lo), c.rows[0][7] == '#');
  }
}

// ---- Lines -----------------------------------------------------------------------

class LineTest : public ::testing::Test {
 protected:
  Bitmap bmp_{40, 30, 0};

  // The set of pixels painted by one line on a black canvas, as (x, y) pairs.
  std::vector<std::pair<int, int>> Pixels() const {
    std::vector<std::pair<int, int>> out;
    for (std::int32_t y = 0; y < bmp_.Height(); ++y) {
      for (std::int32_t x = 0; x < bmp_.Width(); ++x) {
        if (bmp_.At(x, y) != 0) out.emplace_back(x, y);
      }
    }
    return out;
  }
};

TEST_F(LineTest, ThinLinesLeaveOutTheEndPoint) {
  using P = std::vector<std::pair<int, int>>;
  struct Case {
    int x0, y0, x1, y1, width;
    P want;
  };
  const Case cases[] = {
      {10, 10, 14, 10, 1, {{10, 10}, {11, 10}, {12, 10}, {13, 10}}},
      {14, 10, 10, 10, 1, {{11, 10}, {12, 10}, {13, 10}, {14, 10}}},
      {3, 2, 3, 5, 1, {{3, 2}, {3, 3}, {3, 4}}},
      {3, 5, 3, 2, 1, {{3, 3}, {3, 4}, {3, 5}}},
      {1, 1, 4, 4, 1, {{1, 1}, {2, 2}, {3, 3}}},
      {4, 1, 1, 4, 1, {{4, 1}, {3, 2}, {2, 3}}},
      {0, 0, 5, 2, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {0, 0, 2, 1, 1, {{0, 0}, {1, 0}}},  // at the half step the upper pixel wins,
      {2, 1, 0, 0, 1, {{1, 0}, {2, 1}}},  // whichever end the line starts from
      {10, 10, 10, 10, 1, {}},
      {10, 10, 12, 10, 0, {{10, 10}, {11, 10}}},   // width 0 draws as width 1
      {10, 10, 12, 10, -7, {{10, 10}, {11, 10}}},  // as does a negative width
      {-3, 0, 2, 0, 1, {{0, 0}, {1, 0}}},          // starts off the left edge
      {38, 29, 45, 29, 1, {{38, 29}, {39, 29}}},   // runs off the right edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1 << " w" << c.width);
    bmp_.Fill(0);
    const TRect dirty = Line(bmp_, c.x0, c.y0, c.x1, c.y1, c.width, CopyMix(0xFFFFFF));
    P got = Pixels();
    P want = c.want;
    std::sort(want.begin(), want.end(), [](auto a, auto b) {
      return std::tie(a.second, a.first) < std::tie(b.second, b.first);
    });
    EXPECT_EQ(got, want);
    TRect box;
    for (auto [x, y] : want) box = box.United(TRect{x, y, x + 1, y + 1});
    EXPECT_EQ(dirty, box) << "dirty rect should be the bounding box of the line";
  }
}

TEST_F(LineTest, HorizontalLineTenToTwentyCoversTenToNineteen) {
  const TRect dirty = Line(bmp_, 10, 10, 20, 10, 1, CopyMix(0xFF0000));
  for (std::int32_t x = 0; x < bmp_.Width(); ++x) {
    EXPECT_EQ(bmp_.At(x, 10), (x >= 10 && x <= 19) ? 0xFF0000u : 0u) << x;
  }
  EXPECT_EQ(dirty, (TRect{10, 10, 20, 11}));
}

// A thin line covers the same pixels whichever end it starts from: drawn each way
// with its end pixel added, both sets agree, in all eight octants, with ties (the
// ideal line exactly between two pixels) and without. Drawn not-xor there and back,
// only its two end pixels stay changed, as each way leaves out its own end.
TEST(LineDirection, ThinLinesCoverTheSamePixelsEitherWay) {
  struct Case {
    int dx, dy;
  };
  const Case cases[] = {
      {8, 4},    {8, -4},    {-8, 4}, {-8, -4},  // x-major, ties at every other step
      {4, 8},    {-4, 8},    {4, -8}, {-4, -8},  // y-major, ties
      {7, 3},    {7, -3},    {-7, 3}, {-7, -3},  // x-major, no tie
      {3, 7},    {-3, 7},    {3, -7}, {-3, -7},  // y-major, no tie
      {10, 5},   {-10, -5},  {6, 2},  {-2, -6},  // ties at every step, or every third
      {100, 50}, {-50, 100}, {5, 5},  {-5, 5},  {9, 0}, {0, -9},
  };
  const std::int32_t w = 300, h = 260;
  for (const Case& c : cases) {
    const std::int32_t ax = 150 - c.dx / 2, ay = 130 - c.dy / 2;
    const std::int32_t bx = ax + c.dx, by = ay + c.dy;
    SCOPED_TRACE(::testing::Message() << ax << "," << ay << " <-> " << bx << "," << by);
    Bitmap there(w, h, 0), back(w, h, 0);
    Line(there, ax, ay, bx, by, 1, CopyMix(1));
    there.Set(bx, by, 1);
    Line(back, bx, by, ax, ay, 1, CopyMix(1));
    back.Set(ax, ay, 1);
    ASSERT_EQ(CountDiffs(back, there), 0);

    std::mt19937 rng(static_cast<unsigned>(c.dx * 1000 + c.dy));
    const Bitmap picture = RandomPicture(rng, w, h);
    Bitmap b = picture;
    Line(b, ax, ay, bx, by, 1, NotXorMix(0x3366CC));
    Line(b, bx, by, ax, ay, 1, NotXorMix(0x3366CC));
    int changed = 0;
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        if (b.At(x, y) == picture.At(x, y)) continue;
        ++changed;
        EXPECT_TRUE((x == ax && y == ay) || (x == bx && y == by))
            << "stray pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(changed, 2);
  }
}

// The line of slope 1/2 going up from (200, 150), and the same line the other way.
TEST(LineDirection, TiesTakeTheUpperPixelOfAnXMajorLine) {
  using P = std::vector<std::pair<int, int>>;
  const P want = {{200, 150}, {201, 149}, {202, 149}, {203, 148},
                  {204, 148}, {205, 147}, {206, 147}, {207, 146}};
  Bitmap b(400, 300, 0);
  Line(b, 200, 150, 208, 146, 1, CopyMix(1));
  P got;
  for (std::int32_t x = 195; x < 215; ++x) {
    for (std::int32_t y = 140; y < 160; ++y) {
      if (b.At(x, y) != 0) got.emplace_back(x, y);
    }
  }
  EXPECT_EQ(got, want);

  // Backwards it leaves out (200, 150) and takes (208, 146) instead.
  b.Fill(0);
  Line(b, 208, 146, 200, 150, 1, CopyMix(1));
  got.clear();
  for (std::int32_t x = 195; x < 215; ++x) {
    for (std::int32_t y = 140; y < 160; ++y) {
      if (b.At(x, y) != 0) got.emplace_back(x, y);
    }
  }
  P backWant(want.begin() + 1, want.end());
  backWant.emplace_back(208, 146);
  EXPECT_EQ(got, backWant);

  // y-major: at the ties the left pixel wins, going down or up.
  for (const bool up : {false, true}) {
    SCOPED_TRACE(up ? "up" : "down");
    Bitmap s(20, 20, 0);
    if (up) {
      Line(s, 2, 8, 0, 4, 1, CopyMix(1));
    } else {
      Line(s, 0, 4, 2, 8, 1, CopyMix(1));
    }
    s.Set(up ? 0 : 2, up ? 4 : 8, 1);  // the end pixel each way leaves out
    const std::vector<std::string> want = {"...", "...", "...", "...", "O..",
                                           "O..", ".O.", ".O.", "..O", "..."};
    std::vector<std::string> got = Art(s);
    for (std::string& row : got) row.resize(3);
    got.resize(want.size());
    EXPECT_EQ(got, want);
  }
}

// A line whose direction reduces to a small step (p, q) is periodic: after every p
// major steps it is back on a lattice point with no error. So a line between int32
// extremes shows on the canvas exactly what a short reference line through a lattice
// point near the canvas shows.
TEST(LineReference, HugeLinesKeepTheirBresenhamPixelsOnTheVisiblePart) {
  std::mt19937 rng(5);
  const std::int32_t w = 48, h = 40;
  for (int iter = 0; iter < 2000; ++iter) {
    i64 p = static_cast<i64>(rng() % 13), q = static_cast<i64>(rng() % 13);
    if (p == 0 && q == 0) p = 1;
    if (rng() & 1) p = -p;
    if (rng() & 1) q = -q;
    const i64 ox = static_cast<i64>(rng() % w), oy = static_cast<i64>(rng() % h);
    // As many periods as fit in int32 on either side of the lattice point (ox, oy).
    const auto periods = [&](i64 from, i64 step) -> i64 {
      if (step == 0) return std::numeric_limits<i64>::max();
      return step > 0 ? (from - kMin) / step : (kMax - from) / -step;
    };
    const i64 back = std::min(periods(ox, p), periods(oy, q));
    const i64 fwd = std::min(periods(ox, -p), periods(oy, -q));
    const i64 kb = back - static_cast<i64>(rng() % 4), kf = fwd - static_cast<i64>(rng() % 4);
    const auto x0 = static_cast<std::int32_t>(ox - kb * p),
               y0 = static_cast<std::int32_t>(oy - kb * q);
    const auto x1 = static_cast<std::int32_t>(ox + kf * p),
               y1 = static_cast<std::int32_t>(oy + kf * q);
    SCOPED_TRACE(::testing::Message() << x0 << "," << y0 << " -> " << x1 << "," << y1);

    Bitmap got(w, h, 0), want(w, h, 0);
    const TRect dirty = Line(got, x0, y0, x1, y1, 1, kEdge);
    const i64 m = 200 / std::max(std::abs(p), std::abs(q)) + 1;  // reach well past the canvas
    ReferenceLine(ox - m * p, oy - m * q, ox + m * p, oy + m * q, [&](i64 x, i64 y) {
      if (x >= 0 && y >= 0 && x < w && y < h) {
        want.Set(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 1);
      }
    });
    ASSERT_EQ(CountDiffs(got, want), 0);
    ExpectDirtyCovers(Bitmap(w, h, 0), got, dirty);
  }
}

TEST(LineReference, LinesThatMissTheCanvasDrawNothing) {
  struct Case {
    std::int32_t x0, y0, x1, y1, width;
  };
  const Case cases[] = {
      {kMin, -1, kMax, -1, 1},  // the row just above
      {-1, kMin, -1, kMax, 1},  // the column just left
      {kMin, kMin, kMax, kMin, 1}, {kMax, kMax, kMin, kMax, 1},
      {kMin, 10, -100, kMax, 1},  // steep, passes left of the canvas
      {kMin, kMin, kMax, kMin, 5}, {-10, -10, -10, -10, 9},
      {kMin, -4, kMax, -4, 6},  // six rows: -7..-2
      {50, 5, 60, 5, 1},        // beyond the right edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    Bitmap b(20, 10, 0);
    EXPECT_EQ(Line(b, c.x0, c.y0, c.x1, c.y1, c.width, CopyMix(0xFFFFFF)), TRect{});
    EXPECT_EQ(CountDiffs(b, Bitmap(20, 10, 0)), 0);
  }
}

TEST(LineReference, EmptyBitmapDrawsNothing) {
  Bitmap b;
  EXPECT_EQ(Line(b, 0, 0, 5, 5, 1, CopyMix(0)), TRect{});
  EXPECT_EQ(Line(b, 0, 0, 5, 5, 4, CopyMix(0)), TRect{});
  Bitmap flat(10, 0, 0);
  EXPECT_EQ(Line(flat, 0, 0, 5, 0, 1, CopyMix(0)), TRect{});
}

TEST_F(LineTest, WideStraightLinesAreExactlyWidthThick) {
  for (std::int32_t width = 2; width <= 9; ++width) {
    SCOPED_TRACE(width);
    // Even widths sit one side of the line: rows y - w/2 .. y + w/2 - 1.
    const std::int32_t before = width / 2, after = (width - 1) / 2;
    bmp_.Fill(0);
    Line(bmp_, 5, 15, 30, 15, width, kEdge);
    for (std::int32_t y = 0; y < bmp_.Height(); ++y) {
      const bool in = y >= 15 - before && y <= 15 + after;
      EXPECT_EQ(bmp_.At(17, y), in ? 1u : 0u) << "row " << y;
    }
    bmp_.Fill(0);
    Line(bmp_, 20, 25, 20, 3, width, kEdge);
    for (std::int32_t x = 0; x < bmp_.Width(); ++x) {
      const bool in = x >= 20 - before && x <= 20 + after;
      EXPECT_EQ(bmp_.At(x, 12), in ? 1u : 0u) << "column " << x;
    }
  }
}

// Wide lines as the platform draws them: the body (a band w/2 above to (w-1)/2
// below a horizontal line, a parallelogram for an oblique one) and at each end a
// round cap, the platform's small integer disc of w x w pixels.
TEST(WideLineArt, BodiesAndRoundCaps) {
  struct Case {
    int x0, y0, x1, y1, width;
    std::vector<std::string> art;
  };
  const Case cases[] = {
      {2,
       3,
       9,
       3,
       3,
       {"............", "............", "..OOOOOOOO..", ".OOOOOOOOOO.", "..OOOOOOOO..",
        "............", "............"}},
      {2,
       3,
       9,
       3,
       4,
       {"............", ".OOOOOOOOO..", "OOOOOOOOOOO.", "OOOOOOOOOOO.", ".OOOOOOOOO..",
        "............", "............"}},
      {2,
       1,
       9,
       5,
       2,
       {".OO.........", ".OOOO.......", "..OOOOO.....", "....OOOOO...", "......OOOO..",
        "........OO..", "............"}},
      // Zero length: the cap's disc alone.
      {5,
       3,
       5,
       3,
       3,
       {"............", "............", ".....O......", "....OOO.....", ".....O......",
        "............", "............"}},
      {5,
       3,
       5,
       3,
       4,
       {"............", "....OO......", "...OOOO.....", "...OOOO.....", "....OO......",
        "............", "............"}},
      {5,
       3,
       5,
       3,
       5,
       {"............", "....OOO.....", "...OOOOO....", "...OOOOO....", "...OOOOO....",
        "....OOO.....", "............"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1 << " w" << c.width);
    Bitmap b(12, 7, 0);
    const TRect dirty = Line(b, c.x0, c.y0, c.x1, c.y1, c.width, kEdge);
    EXPECT_EQ(Art(b), c.art);
    ExpectDirtyCovers(Bitmap(12, 7, 0), b, dirty);
    // Moved by whole pixels, also partly off the picture, the line keeps its pixels
    // where they show (short lines are painted from rows kept for their shape).
    for (const int shift : {-4, 3, 9}) {
      Bitmap moved(12, 7, 0);
      Line(moved, c.x0 + shift, c.y0 - shift / 2, c.x1 + shift, c.y1 - shift / 2, c.width, kEdge);
      for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 12; ++x) {
          const int sx = x - shift, sy = y + shift / 2;
          const std::uint32_t want = sx >= 0 && sx < 12 && sy >= 0 && sy < 7 ? b.At(sx, sy) : 0;
          ASSERT_EQ(moved.At(x, y), want) << "shift " << shift << " at " << x << "," << y;
        }
      }
    }
  }
}

// Every wide line paints each pixel once (not-xor twice gives the picture back),
// and its pixels stay near the segment: within w/2 + 2 of it (the body's corners
// are rounded to whole pixels, the caps are whole-pixel discs).
TEST(LineReference, RandomWideLinesPaintEachPixelOnceNearTheSegment) {
  std::mt19937 rng(99);
  const std::int32_t w = 45, h = 33;
  for (int iter = 0; iter < 3000; ++iter) {
    const std::int32_t x0 = static_cast<std::int32_t>(rng() % 60) - 8,
                       y0 = static_cast<std::int32_t>(rng() % 50) - 8;
    const std::int32_t x1 = x0 + static_cast<std::int32_t>(rng() % 31) - 15,
                       y1 = y0 + static_cast<std::int32_t>(rng() % 31) - 15;
    const std::int32_t width = 2 + static_cast<std::int32_t>(rng() % 14);
    SCOPED_TRACE(::testing::Message()
                 << x0 << "," << y0 << " -> " << x1 << "," << y1 << " w" << width);
    Bitmap got(w, h, 0), plain(w, h, 0);
    const TRect dirty = Line(got, x0, y0, x1, y1, width, kEdge);
    // Painted plainly and painted flipping give the same picture only when no pixel
    // is painted twice.
    Line(plain, x0, y0, x1, y1, width, CopyMix(1));
    ASSERT_EQ(CountDiffs(got, plain), 0);
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        if (plain.At(x, y) == 0) continue;
        ASSERT_TRUE(InWideLine(x, y, x0, y0, x1, y1, width + 4)) << x << "," << y;
      }
    }
    ExpectDirtyCovers(Bitmap(w, h, 0), got, dirty);
    Line(got, x0, y0, x1, y1, width, kEdge);
    ASSERT_TRUE(AllZero(got));
  }
}

// Lines of any size and width, ends anywhere in int32: they finish at once and paint
// each visible pixel once.
TEST(LineReference, HugeWideLinesStayCheapAndPaintOnce) {
  std::mt19937 rng(7);
  const std::int32_t w = 45, h = 33;
  for (int iter = 0; iter < 3000; ++iter) {
    const std::int32_t x0 = Coord(rng, w), y0 = Coord(rng, h), x1 = Coord(rng, w),
                       y1 = Coord(rng, h);
    std::int32_t width = 2 + static_cast<std::int32_t>(rng() % 14);
    if (iter % 97 == 0) width = kMax - static_cast<std::int32_t>(rng() % 2);
    if (iter % 89 == 0) width = 1 << (10 + rng() % 20);
    SCOPED_TRACE(::testing::Message()
                 << x0 << "," << y0 << " -> " << x1 << "," << y1 << " w" << width);
    Bitmap got(w, h, 0);
    const TRect dirty = Line(got, x0, y0, x1, y1, width, kEdge);
    ExpectDirtyCovers(Bitmap(w, h, 0), got, dirty);
    Line(got, x0, y0, x1, y1, width, kEdge);
    ASSERT_TRUE(AllZero(got));
  }
}

// ---- Rectangles and ellipses -------------------------------------------------------

class FigureTest : public ::testing::Test {
 protected:
  struct Case {
    int x1, y1, x2, y2, pen;
    std::vector<std::string> art;
  };
  using Figure = TRect (*)(Bitmap&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                           std::int32_t, Mix, const Fill&);

  // Draws each case on a clear 8x6 picture and compares it with the case's art.
  void ExpectArt(Figure draw, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2 << " pen " << c.pen);
      bmp_.Fill(0);
      draw(bmp_, c.x1, c.y1, c.x2, c.y2, c.pen, kEdge, kInside);
      EXPECT_EQ(Art(bmp_), c.art);
    }
  }

  Bitmap bmp_{8, 6, 0};
};

// A thin pen's frame is the box's border row and column; a wide pen's straddles
// them, from w/2 outside to (w-1)/2 inside, its outer corners rounded by the pen's
// disc; the interior is the rest of the box.
TEST_F(FigureTest, RectangleFrameStraddlesTheBoxsBorder) {
  ExpectArt(
      &Rectangle,
      {
          {1, 1, 7, 5, 1, {"........", ".OOOOOO.", ".OIIIIO.", ".OIIIIO.", ".OOOOOO.", "........"}},
          {7, 5, 1, 1, 1, {"........", ".OOOOOO.", ".OIIIIO.", ".OIIIIO.", ".OOOOOO.", "........"}},
          {1, 5, 7, 1, 0, {"........", ".OOOOOO.", ".OIIIIO.", ".OIIIIO.", ".OOOOOO.", "........"}},
          {1, 1, 7, 5, 2, {"OOOOOOO.", "OOOOOOO.", "OOIIIOO.", "OOOOOOO.", "OOOOOOO.", "........"}},
          {1, 1, 7, 5, 3, {".OOOOOO.", "OOOOOOOO", "OOOOOOOO", "OOOOOOOO", "OOOOOOOO", ".OOOOOO."}},
          {2, 2, 6, 4, 5, {".OOOOOO.", "OOOOOOOO", "OOOOOOOO", "OOOOOOOO", "OOOOOOOO", ".OOOOOO."}},
          // A thin 1x1 box draws nothing; with a wider pen it is the pen's disc.
          {2, 2, 3, 3, 1, {"........", "........", "........", "........", "........", "........"}},
          {3, 2, 4, 3, 3, {"........", "...O....", "..OOO...", "...O....", "........", "........"}},
          {-3,
           -3,
           4,
           3,
           1,
           {"IIIO....", "IIIO....", "OOOO....", "........", "........", "........"}},
      });
}

// The platform's integer ellipse through the centres of the box's extreme pixels;
// a box 2 or fewer pixels wide or high is a rectangle, a 1x1 box nothing; a wide
// pen is a disc at every pixel of the thin outline.
TEST_F(FigureTest, EllipseIsThePlatformsIntegerEllipse) {
  ExpectArt(
      &Ellipse,
      {
          {0, 0, 8, 6, 1, {"..OOOO..", ".OIIIIO.", "OIIIIIIO", "OIIIIIIO", ".OIIIIO.", "..OOOO.."}},
          {8, 6, 0, 0, 1, {"..OOOO..", ".OIIIIO.", "OIIIIIIO", "OIIIIIIO", ".OIIIIO.", "..OOOO.."}},
          {0, 1, 8, 4, 1, {"........", "..OOOO..", "OOIIIIOO", "..OOOO..", "........", "........"}},
          {1, 1, 7, 5, 2, {".OOOOO..", "OOOOOOO.", "OOOIOOO.", "OOOOOOO.", "OOOOOOO.", "........"}},
          {3, 2, 5, 4, 1, {"........", "........", "...OO...", "...OO...", "........", "........"}},
          {3, 2, 4, 3, 1, {"........", "........", "........", "........", "........", "........"}},
          {0, 0, 8, 1, 1, {"OOOOOOOO", "........", "........", "........", "........", "........"}},
          {1, 0, 3, 6, 1, {".OO.....", ".OO.....", ".OO.....", ".OO.....", ".OO.....", ".OO....."}},
      });
}

// Larger pictures of the platform's figures: wide pens on ellipses (a disc at
// every outline pixel, the diagonal steps' bodies filling the gaps between them,
// so the quarters are not quite mirror images), an even-width frame, and flat and
// narrow boxes.
TEST(FigureArt, WidePensAndNarrowBoxes) {
  struct Case {
    bool ellipse;
    int x1, y1, x2, y2, pen;
    std::vector<std::string> art;
  };
  const Case cases[] = {
      {true,
       2,
       2,
       12,
       12,
       3,
       {"..............", ".....OOOOOO...", "...OOOOOOOOO..", "..OOOOOOOOOOO.", ".OOOOOOIOOOO..",
        ".OOOOOIIIOOOO.", ".OOOOIIIIIOOO.", ".OOOOIIIIIOOO.", ".OOOOOIIIOOOO.", ".OOOOOOIOOOO..",
        "..OOOOOOOOOOO.", "...OOOOOOOOO..", ".....OOOOOO...", ".............."}},
      {true,
       3,
       3,
       11,
       11,
       4,
       {"..............", "....OOOOO.....", "...OOOOOOOO...", "..OOOOOOOOOO..", ".OOOOOOOOOOO..",
        ".OOOOOOIOOOO..", ".OOOOOIIOOOO..", ".OOOOOIIOOOO..", ".OOOOOOOOOOO..", "..OOOOOOOOO...",
        "...OOOOOOOOO..", "....OOOOOOO...", "..............", ".............."}},
      {false,
       3,
       3,
       11,
       11,
       4,
       {"..............", "..OOOOOOOOO...", ".OOOOOOOOOOO..", ".OOOOOOOOOOO..", ".OOOOOOOOOOO..",
        ".OOOOIIIOOOO..", ".OOOOIIIOOOO..", ".OOOOIIIOOOO..", ".OOOOOOOOOOO..", ".OOOOOOOOOOO..",
        ".OOOOOOOOOOO..", "..OOOOOOOOO...", "..............", ".............."}},
      {true,
       1,
       4,
       13,
       9,
       1,
       {"..............", "..............", "..............", "..............", "....OOOOOO....",
        "..OOIIIIIIOO..", ".OIIIIIIIIIIO.", "..OOIIIIIIOO..", "....OOOOOO....", "..............",
        "..............", "..............", "..............", ".............."}},
      // A narrow box's walk reaches the middle column before its end rows: the
      // outline stays one row short of the box at each end, as the platform's does.
      {true,
       5,
       3,
       8,
       10,
       1,
       {"..............", "..............", "..............", "......O.......", ".....OIO......",
        ".....OIO......", ".....OIO......", ".....OIO......", ".....OIO......", "......O.......",
        "..............", "..............", "..............", ".............."}},
      // Two pixels high: a rectangle, all outline.
      {true,
       2,
       6,
       11,
       8,
       1,
       {"..............", "..............", "..............", "..............", "..............",
        "..............", "..OOOOOOOOO...", "..OOOOOOOOO...", "..............", "..............",
        "..............", "..............", "..............", ".............."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.ellipse ? "ellipse " : "rectangle ") << c.x1 << ","
                                      << c.y1 << "," << c.x2 << "," << c.y2 << " pen " << c.pen);
    Bitmap b(14, 14, 0);
    const TRect dirty = c.ellipse ? Ellipse(b, c.x1, c.y1, c.x2, c.y2, c.pen, kEdge, kInside)
                                  : Rectangle(b, c.x1, c.y1, c.x2, c.y2, c.pen, kEdge, kInside);
    EXPECT_EQ(Art(b), c.art);
    ExpectDirtyCovers(Bitmap(14, 14, 0), b, dirty);
    // Cut by the picture's edges, the same figure keeps its pixels where they show.
    for (const int shift : {-6, 6}) {
      Bitmap cut(14, 14, 0);
      c.ellipse ? Ellipse(cut, c.x1 + shift, c.y1 - shift, c.x2 + shift, c.y2 - shift, c.pen, kEdge,
                          kInside)
                : Rectangle(cut, c.x1 + shift, c.y1 - shift, c.x2 + shift, c.y2 - shift, c.pen,
                            kEdge, kInside);
      for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 14; ++x) {
          const int sx = x - shift, sy = y + shift;
          const std::uint32_t want = sx >= 0 && sx < 14 && sy >= 0 && sy < 14 ? b.At(sx, sy) : 0;
          ASSERT_EQ(cut.At(x, y), want) << "shift " << shift << " at " << x << "," << y;
        }
      }
    }
  }
}

// Wide-pen figures at random places, sizes and widths paint each pixel once and
// keep outline and interior apart; drawn again in not-xor mode they give the
// picture back.
TEST(FigureReference, RandomWideFiguresPaintEachPixelOnce) {
  std::mt19937 rng(31);
  const std::int32_t w = 41, h = 29;
  for (int iter = 0; iter < 3000; ++iter) {
    const std::int32_t x1 = static_cast<std::int32_t>(rng() % 70) - 15,
                       y1 = static_cast<std::int32_t>(rng() % 60) - 15;
    const std::int32_t x2 = x1 + static_cast<std::int32_t>(rng() % 40),
                       y2 = y1 + static_cast<std::int32_t>(rng() % 40);
    const std::int32_t pen = 2 + static_cast<std::int32_t>(rng() % 12);
    const bool ellipse = iter % 2 == 0;
    SCOPED_TRACE(::testing::Message() << (ellipse ? "ellipse " : "rectangle ") << x1 << "," << y1
                                      << "," << x2 << "," << y2 << " pen " << pen);
    Bitmap got(w, h, 0);
    const auto draw = [&] {
      return ellipse ? Ellipse(got, x1, y1, x2, y2, pen, kEdge, kInside)
                     : Rectangle(got, x1, y1, x2, y2, pen, kEdge, kInside);
    };
    const TRect dirty = draw();
    // Painted plainly, the figure's pixels read 1 (outline) and 2 (interior); the
    // flipping mixes give the same picture only when no pixel is painted twice.
    Bitmap plain(w, h, 0);
    const Fill fill{FillPattern::Solid, CopyMix(2)};
    ellipse ? Ellipse(plain, x1, y1, x2, y2, pen, CopyMix(1), fill)
            : Rectangle(plain, x1, y1, x2, y2, pen, CopyMix(1), fill);
    ASSERT_EQ(CountDiffs(got, plain), 0);
    ExpectDirtyCovers(Bitmap(w, h, 0), got, dirty);
    draw();
    ASSERT_TRUE(AllZero(got));
  }
}

// The rows of the ellipse are solved one at a time; here they are proven against
// the platform's walk itself (outline) and its filled region's walk, for every box
// from 3x3 to 159x159, every row.
TEST(EllipseShape, RowsMatchThePlatformsWalkForEveryBox) {
  int bad = 0;
  for (i64 W = 3; W < 160; ++W) {
    for (i64 H = 3; H < 160; ++H) {
      const i64 a = W - 1, b = H - 1;
      const i64 asq = 8 * a * a, bsq = 8 * b * b;
      // The outline's walk: the quadrant's pixels, per step down m, as [first k, last k].
      std::map<i64, std::pair<i64, i64>> outline;
      i64 dx = 4 * b * b * (1 - a), dy = 4 * a * a * (1 + (b % 2)), err = dx + dy + a * a * (b % 2);
      for (i64 x = a, y = H / 2; x >= W / 2;) {
        const i64 e2 = 2 * err, k = a - x, m = y - H / 2;
        auto [it, fresh] = outline.try_emplace(m, k, k);
        if (!fresh) it->second.second = std::max(it->second.second, k);
        if (e2 >= dx) x--, dx += bsq, err += dx;
        if (e2 <= dy) y++, dy += asq, err += dy;
      }
      // The filled region's walk: each row's inset where the walk enters it.
      std::map<i64, i64> region{{0, 0}};
      dx = 4 * b * b * (1 - a), dy = 4 * a * a * (1 + (b % 2)), err = dx + dy + a * a * (b % 2);
      for (i64 x = 0, y = H / 2; x <= W / 2;) {
        const i64 e2 = 2 * err;
        if (e2 >= dx) x++, dx += bsq, err += dx;
        if (e2 <= dy) y++, dy += asq, err += dy, region[y - H / 2] = x;
      }
      for (i64 row = 0; row < H; ++row) {
        const i64 m = row >= H / 2 ? row - H / 2 : H - 1 - row - H / 2;
        const EllipseRow e = EllipseRowOf(W, H, row);
        const auto o = outline.find(m);
        const auto g = region.find(m);
        const bool hasOutline = o != outline.end();
        const bool hasShape = g != region.end() && g->second <= W - 1 - g->second;
        const bool ok = e.HasOutline == hasOutline &&
                        (!hasOutline || (e.K0 == o->second.first && e.K1 == o->second.second)) &&
                        e.HasShape == hasShape && (!hasShape || e.Inset == g->second);
        if (!ok && ++bad <= 5) ADD_FAILURE() << W << "x" << H << " row " << row;
      }
    }
  }
  EXPECT_EQ(bad, 0);
}

// Boxes beyond the 64-bit path's 2^13 pixels are solved in wider numbers: their
// rows are symmetric about the middle, the middle row reaches the box's sides, and
// the outline's runs move inwards row by row, as the walk's do. (A tall, narrow
// box's walk reaches the middle column before the top and bottom rows, so its ends
// stay open, as the platform's do.) Up to 2^30 the integers are exact; beyond, the
// rows may be off by a pixel but keep their shape.
TEST(EllipseShape, HugeBoxesKeepTheirShape) {
  for (const i64 w : {i64{8193}, i64{1} << 20, (i64{1} << 30) - 1, i64{4294967295}}) {
    for (const i64 h : {i64{9000}, i64{1} << 24, (i64{1} << 30) - 1, i64{4294967295}}) {
      SCOPED_TRACE(::testing::Message() << w << "x" << h);
      const EllipseRow mid = EllipseRowOf(w, h, h / 2);
      ASSERT_TRUE(mid.HasOutline);
      EXPECT_EQ(mid.K0, 0);
      EXPECT_TRUE(mid.HasShape);
      EXPECT_EQ(mid.Inset, 0);
      i64 previous = 0;
      for (i64 step = 1; step < 64; ++step) {
        const i64 y = h / 2 + (h / 2) * step / 64;
        const EllipseRow below = EllipseRowOf(w, h, y), above = EllipseRowOf(w, h, h - 1 - y);
        ASSERT_EQ(below.HasOutline, above.HasOutline) << y;
        if (!below.HasOutline) break;
        EXPECT_EQ(below.K0, above.K0) << y;
        EXPECT_EQ(below.K1, above.K1) << y;
        EXPECT_LE(below.K0, below.K1) << y;
        EXPECT_LE(below.K1, (w - 1) - w / 2) << y;
        EXPECT_GE(below.K0, previous) << y;
        previous = below.K0;
      }
    }
  }
}

TEST(FigureReference, RandomFiguresMatchTheReferenceRules) {
  std::mt19937 rng(2024);
  const std::int32_t w = 41, h = 29;
  const FillPattern patterns[] = {FillPattern::None, FillPattern::Solid, FillPattern::Horizontal,
                                  FillPattern::BDiagonal, FillPattern::Cross};
  for (int iter = 0; iter < 4000; ++iter) {
    const std::int32_t x1 = Coord(rng, w), y1 = Coord(rng, h), x2 = Coord(rng, w),
                       y2 = Coord(rng, h);
    std::int32_t pen = static_cast<std::int32_t>(rng() % 9) - 1;
    if (iter % 50 == 0) pen = kMax;
    if (iter % 50 == 1) pen = kMin;
    if (iter % 50 == 2) pen = 1 << (rng() % 31);
    const FillPattern pattern = patterns[rng() % 5];
    const bool ellipse = iter % 2 == 0;
    SCOPED_TRACE(::testing::Message()
                 << (ellipse ? "ellipse " : "rectangle ") << x1 << "," << y1 << "," << x2 << ","
                 << y2 << " pen " << pen << " pattern " << static_cast<int>(pattern));
    const Fill fill{pattern, kInside.PixelMix};
    Bitmap got(w, h, 0), want(w, h, 0);
    const TRect dirty = ellipse ? Ellipse(got, x1, y1, x2, y2, pen, kEdge, fill)
                                : Rectangle(got, x1, y1, x2, y2, pen, kEdge, fill);
    const Figure f = Sorted(x1, y1, x2, y2, pen);
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        want.Set(
            x, y,
            ellipse ? ReferenceEllipse(f, pattern, x, y) : ReferenceRectangle(f, pattern, x, y));
      }
    }
    // A wide pen's ellipse is compared with the platform itself (the GDI comparison).
    if (!(ellipse && f.pen > 1)) {
      ASSERT_EQ(CountDiffs(got, want), 0);
    }
    ExpectDirtyCovers(Bitmap(w, h, 0), got, dirty);
    // With nothing painted the rect is empty (hatches may report rows their bits miss).
    const bool hatch = pattern != FillPattern::None && pattern != FillPattern::Solid;
    if (!hatch && AllZero(got)) {
      EXPECT_EQ(dirty, TRect{});
    }
  }
}

TEST(FigureReference, HugeBoxesShowTheirVisiblePart) {
  struct Case {
    std::int32_t x1, y1, x2, y2, pen;
  };
  const Case cases[] = {
      {kMin, kMin, kMax, kMax, 1},
      {kMin, kMin, kMax, kMax, kMax},
      {kMin, kMin, kMax, kMax, 1 << 30},
      {kMin, 10, kMax, 20, 3},
      {kMin, kMin, 20, 15, 7},
      {-1000000000, -5, 1000000000, 7, 2},
      {kMax, kMax, 5, 3, 4},
      {kMin, kMin, kMax, kMin + 1, 1},
      {-21, -3, 21, 43, 5},
      // Row 15 of this box ends where the floating-point root overshoots by one.
      {-1745123302, -53963, 105811030, 19762, 1},
  };
  const std::int32_t w = 37, h = 31;
  for (const Case& c : cases) {
    for (const bool ellipse : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (ellipse ? "ellipse " : "rectangle ") << c.x1 << ","
                                        << c.y1 << "," << c.x2 << "," << c.y2 << " pen " << c.pen);
      Bitmap got(w, h, 0), want(w, h, 0);
      const TRect dirty = ellipse ? Ellipse(got, c.x1, c.y1, c.x2, c.y2, c.pen, kEdge, kInside)
                                  : Rectangle(got, c.x1, c.y1, c.x2, c.y2, c.pen, kEdge, kInside);
      const Figure f = Sorted(c.x1, c.y1, c.x2, c.y2, c.pen);
      for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
          want.Set(x, y,
                   ellipse ? ReferenceEllipse(f, FillPattern::Solid, x, y)
                           : ReferenceRectangle(f, FillPattern::Solid, x, y));
        }
      }
      if (!(ellipse && f.pen > 1)) {
        EXPECT_EQ(CountDiffs(got, want), 0);
      }
      ExpectDirtyCovers(Bitmap(w, h, 0), got, dirty);
    }
  }
}

// A wide pen's ellipse cut by the picture's sides skips the outline's pieces that
// cannot reach the picture and stops where a row's visible part is all outline:
// what it shows must be exactly the same part of the figure drawn whole. Each
// figure is drawn on a picture wide enough for all of it, and again on a narrow
// picture showing columns cx.. of it (cx a multiple of 8, so the hatches line up).
// Pens up to 512 px and the sampled wider ones, whose discs are tabled (below
// 8,192 px) or solved row by row.
TEST(FigureReference, WideEllipsesCutBySidesShowTheirWholeFiguresPixels) {
  std::mt19937 rng(25);
  const std::int32_t pens[] = {2, 3, 5, 8, 17, 64, 200, 453, 512, 513, 1000, 8191, 9000};
  const FillPattern patterns[] = {FillPattern::None, FillPattern::Solid, FillPattern::Horizontal,
                                  FillPattern::BDiagonal, FillPattern::Cross};
  constexpr std::int32_t kRows = 24, kCut = 23;
  for (int iter = 0; iter < 260; ++iter) {
    const std::int32_t pen = pens[iter % std::size(pens)];
    const std::int32_t w = 3 + static_cast<std::int32_t>(rng() % 300);
    const std::int32_t h = 3 + static_cast<std::int32_t>(rng() % 300);
    const std::int32_t wholeWidth = w + 2 * pen + 16;
    const std::int32_t x1 = pen + 8;
    // A band of rows anywhere from above the figure to below it.
    const std::int32_t y1 = -static_cast<std::int32_t>(rng() % (h + 2 * pen)) + pen;
    const std::int32_t cx = 8 * static_cast<std::int32_t>(rng() % ((wholeWidth - kCut) / 8 + 1));
    const Fill fill{patterns[rng() % 5], kInside.PixelMix};
    SCOPED_TRACE(::testing::Message()
                 << w << "x" << h << " pen " << pen << " at " << x1 << "," << y1 << " columns from "
                 << cx << " pattern " << static_cast<int>(fill.Pattern));
    Bitmap whole(wholeWidth, kRows, 0), cut(kCut, kRows, 0);
    Ellipse(whole, x1, y1, x1 + w, y1 + h, pen, kEdge, fill);
    const TRect dirty = Ellipse(cut, x1 - cx, y1, x1 - cx + w, y1 + h, pen, kEdge, fill);
    int diffs = 0;
    for (std::int32_t y = 0; y < kRows; ++y) {
      for (std::int32_t x = 0; x < kCut; ++x) diffs += cut.At(x, y) != whole.At(cx + x, y);
    }
    ASSERT_EQ(diffs, 0);
    ExpectDirtyCovers(Bitmap(kCut, kRows, 0), cut, dirty);
  }
}

// The raster keeps the row spans of the last few ellipse shapes (box width, height
// and pen), so a shape drawn again is painted from what it kept. Here the same shapes
// come back in turn, more of them than are kept and with the same box under other pens,
// at places inside the picture, cut by each of its edges and beyond them: every
// drawing matches the reference rules, and its changed rectangle is exactly the box of
// the pixels it changed (hatches may also report rows their bits miss).
TEST(FigureReference, EllipseShapesDrawnAgainMatchTheReferenceAnywhere) {
  struct Shape {
    std::int32_t w, h, pen;
  };
  const Shape shapes[] = {
      {20, 20, 1}, {2, 2, 1},  {20, 20, 3}, {21, 13, 2},  {7, 30, 0},
      {1, 1, 1},   {40, 3, 1}, {16, 16, 8}, {9, 9, kMax}, {5, 256, 1},  // the tallest shape kept
      {5, 257, 1},  // one row more: solved for its visible rows only
  };
  const FillPattern patterns[] = {FillPattern::Solid, FillPattern::None, FillPattern::Cross};
  const std::int32_t w = 37, h = 31;
  const auto places = [](std::int32_t size, std::int32_t extent) {
    return std::vector<std::int32_t>{-extent - 1, -extent + 1,   -extent / 2,       -1,       0,
                                     3,           size - extent, size - extent / 2, size - 1, size};
  };
  for (int round = 0; round < 2; ++round) {
    for (const FillPattern pattern : patterns) {
      for (const Shape& s : shapes) {
        for (const std::int32_t y : places(h, s.h)) {
          for (const std::int32_t x : places(w, s.w)) {
            SCOPED_TRACE(::testing::Message()
                         << s.w << "x" << s.h << " pen " << s.pen << " at " << x << "," << y
                         << " pattern " << static_cast<int>(pattern));
            Bitmap got(w, h, 0), want(w, h, 0);
            const TRect dirty =
                Ellipse(got, x, y, x + s.w, y + s.h, s.pen, kEdge, Fill{pattern, kInside.PixelMix});
            const Figure f = Sorted(x, y, x + s.w, y + s.h, s.pen);
            TRect changed;
            for (std::int32_t py = 0; py < h; ++py) {
              for (std::int32_t px = 0; px < w; ++px) {
                want.Set(px, py, ReferenceEllipse(f, pattern, px, py));
                if (want.At(px, py) != 0) changed = changed.United({px, py, px + 1, py + 1});
              }
            }
            if (s.pen > 1) {  // compared with the platform itself
              ExpectDirtyCovers(Bitmap(w, h, 0), got, dirty);
              continue;
            }
            ASSERT_EQ(CountDiffs(got, want), 0);
            if (pattern == FillPattern::Cross) {
              ExpectDirtyCovers(Bitmap(w, h, 0), got, dirty);
            } else {
              EXPECT_EQ(dirty, changed);
            }
          }
        }
      }
    }
  }
}

TEST(FigureReference, EmptyBoxesDrawNothing) {
  struct Case {
    std::int32_t x1, y1, x2, y2;
  };
  const Case cases[] = {{3, 3, 3, 9},
                        {3, 3, 9, 3},
                        {5, 5, 5, 5},
                        {kMin, 4, kMax, 4},
                        {kMin, kMin, kMax, kMin},
                        {100, 100, 200, 200},
                        {-50, -50, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    Bitmap b(20, 20, 0);
    EXPECT_EQ(Rectangle(b, c.x1, c.y1, c.x2, c.y2, 3, kEdge, kInside), TRect{});
    EXPECT_EQ(Ellipse(b, c.x1, c.y1, c.x2, c.y2, 3, kEdge, kInside), TRect{});
    EXPECT_EQ(FillRect(b, c.x1, c.y1, c.x2, c.y2, 0xFFFFFF), TRect{});
    EXPECT_EQ(CountDiffs(b, Bitmap(20, 20, 0)), 0);
  }
}

// The hatches' phases are the picture's, wherever the box starts, negative
// coordinates included: the horizontal hatch paints rows 3, 11, 19, the cross hatch
// those rows and the columns 4, 12, 20, the "/" hatch the pixels with x + y = 7, 15,
// 23, ...
TEST(FigureReference, HatchPhasesFollowThePicturesOrigin) {
  struct Case {
    FillPattern pattern;
    std::vector<int> rows, columns;
    bool diagonal;
  };
  const Case cases[] = {
      {FillPattern::Horizontal, {3, 11, 19}, {}, false},
      {FillPattern::Cross, {3, 11, 19}, {4, 12, 20}, false},
      {FillPattern::BDiagonal, {}, {}, true},
  };
  const auto has = [](const std::vector<int>& v, int k) {
    return std::find(v.begin(), v.end(), k) != v.end();
  };
  for (const Case& c : cases) {
    for (const std::int32_t origin : {-17, -8, -3, 0, 2}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(c.pattern) << " from " << origin);
      Bitmap b(24, 24, 0);
      Rectangle(b, origin, origin, 40, 40, 1, CopyMix(0), Fill{c.pattern, CopyMix(1)});
      for (std::int32_t y = std::max(origin + 1, 0); y < 24; ++y) {
        for (std::int32_t x = std::max(origin + 1, 0); x < 24; ++x) {
          const bool want = has(c.rows, y) || has(c.columns, x) || (c.diagonal && (x + y) % 8 == 7);
          ASSERT_EQ(b.At(x, y), want ? 1u : 0u) << x << "," << y;
        }
      }
    }
  }
}

// Boxes of 0 to 4 pixels with a thin pen: all outline, but for the 1x1 box, which
// draws nothing at all.
TEST(FigureReference, TinyBoxesWithAThinPen) {
  struct Case {
    std::int32_t w, h;
    int pixels;
  };
  const Case cases[] = {{0, 0, 0}, {0, 3, 0}, {3, 0, 0}, {1, 1, 0}, {2, 1, 2}, {1, 2, 2},
                        {3, 1, 3}, {1, 3, 3}, {2, 2, 4}, {4, 1, 4}, {1, 4, 4}};
  for (const Case& c : cases) {
    for (const bool flipped : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << (flipped ? " flipped" : ""));
      Bitmap b(10, 10, 0);
      const TRect dirty = flipped ? Rectangle(b, 3 + c.w, 3 + c.h, 3, 3, 1, kEdge, kInside)
                                  : Rectangle(b, 3, 3, 3 + c.w, 3 + c.h, 1, kEdge, kInside);
      int outline = 0;
      for (std::int32_t y = 0; y < 10; ++y) {
        for (std::int32_t x = 0; x < 10; ++x) {
          const bool inBox = x >= 3 && x < 3 + c.w && y >= 3 && y < 3 + c.h;
          ASSERT_EQ(b.At(x, y), inBox && c.pixels > 0 ? 1u : 0u) << x << "," << y;
          outline += b.At(x, y) == 1 ? 1 : 0;
        }
      }
      EXPECT_EQ(outline, c.pixels);
      if (c.pixels == 0) {
        EXPECT_EQ(dirty, TRect{});
      }
    }
  }
}

TEST(FigureReference, HatchesPaintOnlyTheirSetBits) {
  std::mt19937 rng(11);
  const Bitmap picture = RandomPicture(rng, 30, 30);
  for (const FillPattern p :
       {FillPattern::Horizontal, FillPattern::BDiagonal, FillPattern::Cross, FillPattern::None}) {
    SCOPED_TRACE(static_cast<int>(p));
    Bitmap b = picture;
    Rectangle(b, -5, -5, 35, 35, 1, CopyMix(0), Fill{p, CopyMix(0x123456)});
    for (std::int32_t y = 0; y < 30; ++y) {
      for (std::int32_t x = 0; x < 30; ++x) {
        const std::uint32_t want = PatternHas(p, x, y) ? 0x123456u : picture.At(x, y);
        ASSERT_EQ(b.At(x, y), want) << x << "," << y;
      }
    }
  }
}

// Not-xor drawing is how a figure is erased: the same figures drawn again, in any
// order, must give back the picture bit for bit.
TEST(NotXorTest, DrawingEveryFigureTwiceRestoresThePicture) {
  std::mt19937 rng(31337);
  const std::int32_t w = 71, h = 53;
  const Bitmap original = RandomPicture(rng, w, h);
  Bitmap b = original;
  struct Shape {
    int kind;
    std::int32_t x1, y1, x2, y2, pen;
    Mix edge;
    Fill fill;
  };
  std::vector<Shape> shapes;
  const FillPattern patterns[] = {FillPattern::None, FillPattern::Solid, FillPattern::Horizontal,
                                  FillPattern::BDiagonal, FillPattern::Cross};
  for (int i = 0; i < 600; ++i) {
    Shape s{static_cast<int>(rng() % 3),
            Coord(rng, w),
            Coord(rng, h),
            Coord(rng, w),
            Coord(rng, h),
            static_cast<std::int32_t>(rng() % 10) - 1,
            NotXorMix(rng()),
            Fill{patterns[rng() % 5], NotXorMix(rng())}};
    if (s.kind == 0 && i % 3 == 0) {  // short pen moves
      s.x1 = static_cast<std::int32_t>(rng() % w);
      s.y1 = static_cast<std::int32_t>(rng() % h);
      s.x2 = s.x1 + static_cast<std::int32_t>(rng() % 13) - 6;
      s.y2 = s.y1 + static_cast<std::int32_t>(rng() % 13) - 6;
    }
    shapes.push_back(s);
  }
  const auto draw = [&](const Shape& s) {
    const Bitmap before = b;
    TRect dirty;
    switch (s.kind) {
      case 0: dirty = Line(b, s.x1, s.y1, s.x2, s.y2, s.pen, s.edge); break;
      case 1: dirty = Rectangle(b, s.x1, s.y1, s.x2, s.y2, s.pen, s.edge, s.fill); break;
      default: dirty = Ellipse(b, s.x1, s.y1, s.x2, s.y2, s.pen, s.edge, s.fill); break;
    }
    ExpectDirtyCovers(before, b, dirty);
  };
  for (const Shape& s : shapes) {
    draw(s);
    draw(s);
    ASSERT_EQ(CountDiffs(b, original), 0) << "kind " << s.kind << " " << s.x1 << "," << s.y1 << ","
                                          << s.x2 << "," << s.y2 << " pen " << s.pen;
  }
  for (const Shape& s : shapes) draw(s);
  for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) draw(*it);
  EXPECT_EQ(CountDiffs(b, original), 0);
}

// ---- Plain fills and masks -------------------------------------------------------

TEST(FillRectTest, FillsTheClippedBoxPlainly) {
  struct Case {
    std::int32_t x1, y1, x2, y2;
    TRect want;
  };
  const Case cases[] = {
      {2, 3, 5, 4, {2, 3, 5, 4}},    {5, 4, 2, 3, {2, 3, 5, 4}},
      {-4, -4, 3, 2, {0, 0, 3, 2}},  {kMin, kMin, kMax, kMax, {0, 0, 10, 8}},
      {8, 6, 40, 40, {8, 6, 10, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    Bitmap b(10, 8, 0x777777);
    EXPECT_EQ(FillRect(b, c.x1, c.y1, c.x2, c.y2, 0xFF00FF00), c.want);
    for (std::int32_t y = 0; y < 8; ++y) {
      for (std::int32_t x = 0; x < 10; ++x) {
        const bool in =
            x >= c.want.Left && x < c.want.Right && y >= c.want.Top && y < c.want.Bottom;
        ASSERT_EQ(b.At(x, y), in ? 0x00FF00u : 0x777777u) << x << "," << y;
      }
    }
  }
}

TEST(BlendMaskTest, BlendsThroughCoverage) {
  const std::uint8_t data[] = {255, 0, 128, 64, 200, 1};
  const AlphaMask mask{3, 2, data};
  Bitmap b(6, 4, 0x204060);
  const TRect dirty = BlendMask(b, 1, 1, mask, 0xE0C0A0);
  EXPECT_EQ(dirty, (TRect{1, 1, 4, 3}));
  EXPECT_EQ(b.At(1, 1), 0xE0C0A0u) << "full coverage gives the colour exactly";
  EXPECT_EQ(b.At(2, 1), 0x204060u) << "no coverage leaves the pixel";
  // Each channel moves from the picture towards the colour in proportion to coverage.
  const auto mixed = [](std::uint32_t s, std::uint32_t d, std::uint32_t a) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
      const double c = (((s >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255.0 - a)) / 255.0;
      out |= static_cast<std::uint32_t>(c + 0.5) << shift;
    }
    return out;
  };
  EXPECT_EQ(b.At(3, 1), mixed(0xE0C0A0, 0x204060, 128));
  EXPECT_EQ(b.At(1, 2), mixed(0xE0C0A0, 0x204060, 64));
  EXPECT_EQ(b.At(2, 2), mixed(0xE0C0A0, 0x204060, 200));
  EXPECT_EQ(b.At(3, 2), mixed(0xE0C0A0, 0x204060, 1));
  EXPECT_EQ(b.At(0, 0), 0x204060u);
  EXPECT_EQ(b.At(4, 1), 0x204060u);
}

TEST(BlendMaskTest, ClipsAtEveryEdgeAndAnyPosition) {
  std::vector<std::uint8_t> data(5 * 4, 255);
  const AlphaMask mask{5, 4, data.data()};
  constexpr i64 lo = std::numeric_limits<i64>::min(), hi = std::numeric_limits<i64>::max();
  struct Case {
    i64 x, y;
    TRect want;
  };
  const Case cases[] = {
      {-2, -1, {0, 0, 3, 3}},
      {6, 5, {6, 5, 8, 6}},
      {8, 0, {}},
      {0, 6, {}},
      {-5, 0, {}},
      {lo, lo, {}},
      {hi, hi, {}},
      {lo, 0, {}},
      {0, hi - 1, {}},
      {2, 1, {2, 1, 7, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    Bitmap b(8, 6, 0);
    EXPECT_EQ(BlendMask(b, c.x, c.y, mask, 0xFFFFFF), c.want);
    for (std::int32_t y = 0; y < 6; ++y) {
      for (std::int32_t x = 0; x < 8; ++x) {
        const bool in =
            x >= c.want.Left && x < c.want.Right && y >= c.want.Top && y < c.want.Bottom;
        ASSERT_EQ(b.At(x, y), in ? 0xFFFFFFu : 0u) << x << "," << y;
      }
    }
  }
  Bitmap b(8, 6, 0);
  EXPECT_EQ(BlendMask(b, 0, 0, AlphaMask{}, 0xFFFFFF), TRect{});
  EXPECT_EQ(BlendMask(b, 0, 0, AlphaMask{-3, 2, data.data()}, 0xFFFFFF), TRect{});
}

// Cost follows the visible pixels: thousands of figures spanning the whole int32
// plane on a small picture finish at once (a loop over the arguments would not).
TEST(ClipTest, HugeFiguresOnlyCostTheirVisiblePart) {
  Bitmap b(64, 48, 0);
  for (int i = 0; i < 2000; ++i) {
    Line(b, kMin, kMin + i, kMax, kMax - i, 1, NotXorMix(0x101010));
    Line(b, kMin + i, kMax, kMax, kMin, 7, NotXorMix(0x101010));
    Rectangle(b, kMin, kMin, kMax - i, kMax, 3, NotXorMix(0x0F0F0F),
              Fill{FillPattern::Cross, NotXorMix(0x0F0F0F)});
    Ellipse(b, kMin, kMin + i, kMax, kMax, 9, NotXorMix(0x0F0F0F),
            Fill{FillPattern::Solid, NotXorMix(0x0F0F0F)});
    FillRect(b, kMin, kMin, kMax, kMax, static_cast<std::uint32_t>(i));
  }
  EXPECT_EQ(b.At(10, 10), 1999u);
}

}  // namespace
