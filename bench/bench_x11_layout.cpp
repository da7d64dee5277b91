// The X11 output's conversion of a changed part into a window's pixel layout, as
// the presenter's thread makes it on a 16-bit (5-6-5) window and on a 32-bit one
// with alpha: a 40x40 part (a ball's step) and a whole 1280x800 window. The
// 0x00RRGGBB window needs no conversion at all. Items are pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "toolkit/Bitmap.h"
#include "toolkit/backend/x11/X11PixelLayout.h"

namespace {

void Convert(benchmark::State& state, std::uint64_t red, std::uint64_t green, std::uint64_t blue,
             int depth, bool whole) {
  const tk::Bitmap picture(1280, 800, 0x123456);
  const tk::TRect part = whole ? picture.Bounds() : tk::TRect{621, 381, 661, 421};
  const auto layout =
      tk::sdl::X11PixelLayout::Make(red, green, blue, depth, depth > 16 ? 32 : 16, false);
  const std::int32_t width = part.Right - part.Left, height = part.Bottom - part.Top;
  const std::size_t stride = layout->Stride(width);
  std::vector<std::uint8_t> out(stride * static_cast<std::size_t>(height));
  for (auto _ : state) {
    layout->Convert(picture, part, out.data(), stride);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}

void BM_X11Convert565Part(benchmark::State& s) { Convert(s, 0xF800, 0x7E0, 0x1F, 16, false); }
void BM_X11Convert565Whole(benchmark::State& s) { Convert(s, 0xF800, 0x7E0, 0x1F, 16, true); }
void BM_X11ConvertArgbPart(benchmark::State& s) { Convert(s, 0xFF0000, 0xFF00, 0xFF, 32, false); }
void BM_X11ConvertArgbWhole(benchmark::State& s) { Convert(s, 0xFF0000, 0xFF00, 0xFF, 32, true); }
BENCHMARK(BM_X11Convert565Part);
BENCHMARK(BM_X11Convert565Whole);
BENCHMARK(BM_X11ConvertArgbPart);
BENCHMARK(BM_X11ConvertArgbWhole);

}  // namespace
