// korvel-compare GOT.png WANT.png [DIFF.png]: compares two pictures pixel by pixel.
//   exit 0  "same": every pixel matches (an old DIFF.png is removed)
//   exit 1  they differ: how many pixels and the first of them, or that the sizes
//           differ; DIFF.png (when asked) shows the differing pixels red on a faded
//           copy of WANT (an old DIFF.png is removed when the sizes differ)
//   exit 2  an error: a file that cannot be read or written, named, or wrong usage
// Colours are printed as the library writes them, 0x00BBGGRR.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/Bitmap.h"
#include "toolkit/Png.h"

namespace {

// The picture's 0x00RRGGBB as the library's colour value, 0x00BBGGRR.
std::uint32_t LibraryColour(std::uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Removes a difference picture left from an earlier comparison; false when one
// is there and cannot be removed.
bool RemoveOld(const char* path) {
  if (std::remove(path) == 0 || errno == ENOENT) return true;
  std::fprintf(stderr, "korvel-compare: %s: cannot remove the old difference picture: %s\n", path,
               std::strerror(errno));
  return false;
}

// libpng says "Read Error" for a file too short for its signature: a file that
// does not start as a PNG does is named as such.
bool StartsAsPng(const char* path) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return true;  // the loader names the reason
  unsigned char head[8] = {};
  const bool png = std::fread(head, 1, 8, f) == 8 && std::memcmp(head, kSignature, 8) == 0;
  std::fclose(f);
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr,
                 "usage: korvel-compare GOT.png WANT.png [DIFF.png]\n"
                 "exit code 0: same, 1: different, 2: error\n");
    return 2;
  }
  const char* diffPath = argc == 4 ? argv[3] : nullptr;
  tk::Bitmap pictures[2];
  for (int i = 0; i < 2; ++i) {
    std::string error;
    if (!StartsAsPng(argv[1 + i])) {
      std::fprintf(stderr, "korvel-compare: %s: not a PNG file\n", argv[1 + i]);
      return 2;
    }
    if (!tk::png::Load(argv[1 + i], pictures[i], &error)) {
      std::fprintf(stderr, "korvel-compare: %s: %s\n", argv[1 + i], error.c_str());
      return 2;
    }
  }
  const tk::Bitmap& got = pictures[0];
  const tk::Bitmap& want = pictures[1];
  if (got.Width() != want.Width() || got.Height() != want.Height()) {
    std::printf("sizes differ: %s is %dx%d, %s is %dx%d\n", argv[1], got.Width(), got.Height(),
                argv[2], want.Width(), want.Height());
    if (diffPath != nullptr && !RemoveOld(diffPath)) return 2;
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
    return diffPath != nullptr && !RemoveOld(diffPath) ? 2 : 0;
  }
  std::printf("%lld of %lld pixels differ, the first at (%d, %d): 0x%08X here, 0x%08X there\n",
              static_cast<long long>(differ), static_cast<long long>(want.Width()) * want.Height(),
              firstX, firstY, LibraryColour(got.At(firstX, firstY) & 0xFFFFFF),
              LibraryColour(want.At(firstX, firstY) & 0xFFFFFF));
  std::string error;
  if (diffPath != nullptr && !tk::png::Save(diff, diffPath, &error)) {
    std::fprintf(stderr, "korvel-compare: %s: %s\n", diffPath, error.c_str());
    return 2;
  }
  return 1;
}
