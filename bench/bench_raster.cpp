// Raster hot paths: the short segments a pen draws on every move, a small not-xor
// disc, and rectangles. Figures are drawn on a form-sized picture; the benchmark
// entry point lives elsewhere in bench/.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "toolkit/Bitmap.h"
#include "toolkit/Raster.h"

namespace {

using namespace tk::raster;

constexpr std::int32_t kWidth = 640, kHeight = 480;

struct Segment {
  std::int32_t x0, y0, x1, y1;
};

// A turtle-like path of segments 5 to 10 pixels long in random directions, each
// starting where the last one ended, kept inside the picture.
std::vector<Segment> ShortSegments() {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> len(5, 10), share(0, 10), sign(0, 1);
  std::vector<Segment> out(1024);
  std::int32_t x = kWidth / 2, y = kHeight / 2;
  for (Segment& s : out) {
    const int l = len(rng), dx = l * share(rng) / 10, dy = l - dx;
    std::int32_t nx = x + (sign(rng) ? dx : -dx), ny = y + (sign(rng) ? dy : -dy);
    if (nx < 20 || nx >= kWidth - 20) nx = x - (nx - x);
    if (ny < 20 || ny >= kHeight - 20) ny = y - (ny - y);
    s = {x, y, nx, ny};
    x = nx;
    y = ny;
  }
  return out;
}

void LineShort(benchmark::State& state, std::int32_t width, Mix mix) {
  tk::Bitmap bmp(kWidth, kHeight, 0xFFFFFF);
  const std::vector<Segment> segs = ShortSegments();
  std::size_t i = 0;
  for (auto _ : state) {
    const Segment& s = segs[i++ & 1023];
    benchmark::DoNotOptimize(Line(bmp, s.x0, s.y0, s.x1, s.y1, width, mix));
  }
  benchmark::DoNotOptimize(bmp.Data());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_LineShortWidth1Copy(benchmark::State& state) { LineShort(state, 1, CopyMix(0x000000)); }
void BM_LineShortWidth1NotXor(benchmark::State& state) { LineShort(state, 1, NotXorMix(0xFF0000)); }
void BM_LineShortWidth5Copy(benchmark::State& state) { LineShort(state, 5, CopyMix(0x000000)); }
void BM_LineShortWidth5NotXor(benchmark::State& state) { LineShort(state, 5, NotXorMix(0xFF0000)); }

// Long lines from far outside the picture: the cost is the visible part.
void BM_LineHugeClipped(benchmark::State& state) {
  tk::Bitmap bmp(kWidth, kHeight, 0xFFFFFF);
  constexpr std::int32_t lo = INT32_MIN, hi = INT32_MAX;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Line(bmp, lo, lo + 7, hi, hi - 3, 1, NotXorMix(0x00FF00)));
  }
}

// A radius-10 disc in not-xor mode, outline and solid interior, at moving places.
void BM_EllipseRadius10NotXorSolid(benchmark::State& state) {
  tk::Bitmap bmp(kWidth, kHeight, 0xFFFFFF);
  const Fill fill{FillPattern::Solid, NotXorMix(0x00FF00)};
  const Mix outline = NotXorMix(0xFF0000);
  std::int32_t x = 0, y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Ellipse(bmp, 100 + x, 100 + y, 120 + x, 120 + y, 1, outline, fill));
    x = (x + 7) & 255;
    y = (y + 3) & 127;
  }
}

// An ellipse spanning the int32 plane: only its visible rows are solved.
void BM_EllipseHugeClipped(benchmark::State& state) {
  tk::Bitmap bmp(kWidth, kHeight, 0xFFFFFF);
  const Fill fill{FillPattern::Solid, NotXorMix(0x00FF00)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        Ellipse(bmp, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 3, NotXorMix(0xFF0000), fill));
  }
}

// Huge ellipses with wide pens, clipped to a picture of `width` x `height`: the
// cost follows the visible rows, whichever part of the figure they show. The box
// and pen of each case; the fill is the horizontal hatch (the pens' pattern 4).
struct WideCase {
  std::int32_t x1, y1, x2, y2, pen;
};
void WideEllipse(benchmark::State& state, std::int32_t width, std::int32_t height, WideCase c) {
  tk::Bitmap bmp(width, height, 0xFFFFFF);
  const Fill fill{FillPattern::Horizontal, NotXorMix(0x00FF00)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        Ellipse(bmp, c.x1, c.y1, c.x2, c.y2, c.pen, NotXorMix(0xFF0000), fill));
  }
}
constexpr std::int32_t kLo = INT32_MIN, kHi = INT32_MAX;
// A circle whose radius saturates the int32 range, the picture deep inside it (the
// pen's DrawCircle(1e223) at (182, 72) with SetLineWidth(926365495)).
constexpr WideCase kWholePlane{kLo, kLo, kHi, kHi, 926365495};
// The same pen with the ring's inner edge across the picture.
constexpr WideCase kInnerEdge{640 - 926365495 / 2 - 1, -1000000000, 2000000000, 1000000000,
                              926365495};
// A 16-million-pixel pen on a circle larger than the picture, its ring crossing it.
constexpr WideCase kRingAcross{-18834302, -16776784, 18836077, 20893595, 33554432};
// A pen of 18,757 px on an ellipse a few times the picture's size.
constexpr WideCase kMiddlePen{-9474, -19055, 11418, 12283, 18757};
// The widest exact pen (512 px and below) on an ellipse as large as the picture.
constexpr WideCase kExactPen{-421, -293, 840, 968, 453};
void BM_WideEllipsePlaneSmall(benchmark::State& s) { WideEllipse(s, 192, 144, kWholePlane); }
void BM_WideEllipsePlane(benchmark::State& s) { WideEllipse(s, 1280, 781, kWholePlane); }
void BM_WideEllipseInnerEdge(benchmark::State& s) { WideEllipse(s, 1280, 781, kInnerEdge); }
void BM_WideEllipseRingAcross(benchmark::State& s) { WideEllipse(s, 1280, 781, kRingAcross); }
void BM_WideEllipseMiddlePen(benchmark::State& s) { WideEllipse(s, 1280, 781, kMiddlePen); }
void BM_WideEllipseExactPen(benchmark::State& s) { WideEllipse(s, 1280, 781, kExactPen); }

// A 40x30 rectangle with a 1-pixel outline; solid or hatched interior.
void Rect(benchmark::State& state, FillPattern pattern) {
  tk::Bitmap bmp(kWidth, kHeight, 0xFFFFFF);
  const Fill fill{pattern, CopyMix(0x808080)};
  std::int32_t x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Rectangle(bmp, 50 + x, 60, 90 + x, 90, 1, CopyMix(0), fill));
    x = (x + 5) & 255;
  }
}
void BM_RectangleSolid(benchmark::State& state) { Rect(state, FillPattern::Solid); }
void BM_RectangleCross(benchmark::State& state) { Rect(state, FillPattern::Cross); }

BENCHMARK(BM_LineShortWidth1Copy);
BENCHMARK(BM_LineShortWidth1NotXor);
BENCHMARK(BM_LineShortWidth5Copy);
BENCHMARK(BM_LineShortWidth5NotXor);
BENCHMARK(BM_LineHugeClipped);
BENCHMARK(BM_EllipseRadius10NotXorSolid);
BENCHMARK(BM_EllipseHugeClipped);
BENCHMARK(BM_WideEllipsePlaneSmall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideEllipsePlane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideEllipseInnerEdge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideEllipseRingAcross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideEllipseMiddlePen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideEllipseExactPen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RectangleSolid);
BENCHMARK(BM_RectangleCross);

}  // namespace
