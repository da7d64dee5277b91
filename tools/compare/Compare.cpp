// korvel-compare GOT.png WANT.png [DIFF.png]: compares two pictures pixel by pixel.
// Prints "same" and exits 0 when they match; otherwise prints how many pixels
// differ and the first of them (or that the sizes differ), writes DIFF.png when
// asked (differing pixels red on a faded copy of WANT) and exits 1. Exits 2 when a
// file cannot be read or written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "toolkit/Bitmap.h"
#include "toolkit/Png.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: korvel-compare GOT.png WANT.png [DIFF.png]\n");
    return 2;
  }
  tk::Bitmap got, want;
  std::string error;
  if (!tk::png::Load(argv[1], got, &error) || !tk::png::Load(argv[2], want, &error)) {
    std::fprintf(stderr, "korvel-compare: %s\n", error.c_str());
    return 2;
  }
  if (got.Width() != want.Width() || got.Height() != want.Height()) {
    std::printf("sizes differ: %s is %dx%d, %s is %dx%d\n", argv[1], got.Width(), got.Height(),
                argv[2], want.Width(), want.Height());
    return 1;
  }
  std::int64_t differ = 0;
  std::int32_t firstX = -1, firstY = -1;
  tk::Bitmap diff(want.Width(), want.Height(), 0xFFFFFF);
  for (std::int32_t y = 0; y < want.Height(); ++y) {
    for (std::int32_t x = 0; x < want.Width(); ++x) {
      const std::uint32_t a = got.At(x, y) & 0xFFFFFF, b = want.At(x, y) & 0xFFFFFF;
      if (a != b) {
        if (differ++ == 0) {
          firstX = x;
          firstY = y;
        }
        diff.Set(x, y, 0xFF0000);
      } else {
        // A quarter of the colour over white: the picture stays readable under the red.
        const auto fade = [b](int shift) {
          return static_cast<std::uint32_t>(255 - (255 - ((b >> shift) & 0xFF)) / 4) << shift;
        };
        diff.Set(x, y, fade(16) | fade(8) | fade(0));
      }
    }
  }
  if (differ == 0) {
    std::printf("same\n");
    return 0;
  }
  std::printf("%lld of %lld pixels differ, the first at (%d, %d): %06X here, %06X there\n",
              static_cast<long long>(differ), static_cast<long long>(want.Width()) * want.Height(),
              firstX, firstY, got.At(firstX, firstY) & 0xFFFFFF,
              want.At(firstX, firstY) & 0xFFFFFF);
  if (argc == 4 && !tk::png::Save(diff, argv[3], &error)) {
    std::fprintf(stderr, "korvel-compare: %s\n", error.c_str());
    return 2;
  }
  return 1;
}
