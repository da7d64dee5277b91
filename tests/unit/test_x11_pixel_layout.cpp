// The X11 output's conversion of a picture's part into a window's pixel layout:
// every TrueColor layout a window can have, in both byte orders, and parts at odd
// places and of odd widths.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/Bitmap.h"
#include "toolkit/backend/x11/X11PixelLayout.h"

namespace {

using tk::Bitmap;
using tk::TRect;
using tk::sdl::X11PixelLayout;
using Bytes = std::vector<std::uint8_t>;

struct Visual {
  const char* name;
  std::uint64_t red, green, blue;
  int depth, bitsPerPixel;
  bool msbFirst;
};

const Visual k565{"565", 0xF800, 0x07E0, 0x001F, 16, 16, false};
const Visual k565Msb{"565 MSB first", 0xF800, 0x07E0, 0x001F, 16, 16, true};
const Visual k555{"555", 0x7C00, 0x03E0, 0x001F, 15, 16, false};
const Visual kXrgb{"24 in 32", 0xFF0000, 0xFF00, 0xFF, 24, 32, false};
const Visual kXrgbMsb{"24 in 32 MSB first", 0xFF0000, 0xFF00, 0xFF, 24, 32, true};
const Visual kXbgr{"24 in 32 BGR", 0xFF, 0xFF00, 0xFF0000, 24, 32, false};
const Visual kArgb{"32 with alpha", 0xFF0000, 0xFF00, 0xFF, 32, 32, false};
const Visual k30{"30", 0x3FF00000, 0xFFC00, 0x3FF, 30, 32, false};
const Visual k30BgrMsb{"30 BGR MSB first", 0x3FF, 0xFFC00, 0x3FF00000, 30, 32, true};
const Visual kPacked24{"24 in 24", 0xFF0000, 0xFF00, 0xFF, 24, 24, false};
const Visual k332{"8-bit 3-3-2", 0x07, 0x38, 0xC0, 8, 8, false};

X11PixelLayout LayoutOf(const Visual& v) {
  std::optional<X11PixelLayout> layout =
      X11PixelLayout::Make(v.red, v.green, v.blue, v.depth, v.bitsPerPixel, v.msbFirst);
  if (!layout) ADD_FAILURE() << v.name << ": no layout";
  return layout.value_or(
      *X11PixelLayout::Make(0xFF0000, 0xFF00, 0xFF, 24, 32, false));  // keeps the test going
}

// One pixel's bytes in the layout.
Bytes BytesOf(const X11PixelLayout& layout, std::uint32_t rgb) {
  const Bitmap picture(1, 1, rgb);
  Bytes out(4, 0xEE);
  layout.Convert(picture, picture.Bounds(), out.data(), out.size());
  out.resize(static_cast<std::size_t>(layout.BytesPerPixel()));
  return out;
}

TEST(X11PixelLayout, ConvertsPixelsToEveryWindowLayout) {
  // Red, green, and a colour of three different channels: each channel's place,
  // its width (top bits kept where narrower, repeated below where wider) and the
  // byte order. Unused bits of the depth (the alpha of 32) are set.
  struct Case {
    Visual visual;
    Bytes red, green, mixed;  // 0xFF0000, 0x00FF00, 0x123456
  };
  const Case cases[] = {
      {k565, {0x00, 0xF8}, {0xE0, 0x07}, {0xAA, 0x11}},
      {k565Msb, {0xF8, 0x00}, {0x07, 0xE0}, {0x11, 0xAA}},
      {k555, {0x00, 0x7C}, {0xE0, 0x03}, {0xCA, 0x08}},
      {kXrgb, {0x00, 0x00, 0xFF, 0x00}, {0x00, 0xFF, 0x00, 0x00}, {0x56, 0x34, 0x12, 0x00}},
      {kXrgbMsb, {0x00, 0xFF, 0x00, 0x00}, {0x00, 0x00, 0xFF, 0x00}, {0x00, 0x12, 0x34, 0x56}},
      {kXbgr, {0xFF, 0x00, 0x00, 0x00}, {0x00, 0xFF, 0x00, 0x00}, {0x12, 0x34, 0x56, 0x00}},
      {kArgb, {0x00, 0x00, 0xFF, 0xFF}, {0x00, 0xFF, 0x00, 0xFF}, {0x56, 0x34, 0x12, 0xFF}},
      {k30, {0x00, 0x00, 0xF0, 0x3F}, {0x00, 0xFC, 0x0F, 0x00}, {0x59, 0x41, 0x83, 0x04}},
      {k30BgrMsb, {0x00, 0x00, 0x03, 0xFF}, {0x00, 0x0F, 0xFC, 0x00}, {0x15, 0x93, 0x40, 0x48}},
      {kPacked24, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0x56, 0x34, 0x12}},
      {k332, {0x07}, {0x38}, {0x48}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visual.name);
    const X11PixelLayout layout = LayoutOf(c.visual);
    EXPECT_EQ(BytesOf(layout, 0xFF0000), c.red);
    EXPECT_EQ(BytesOf(layout, 0x00FF00), c.green);
    EXPECT_EQ(BytesOf(layout, 0x123456), c.mixed);
    // Black and white span each channel's whole range.
    const Bytes black = BytesOf(layout, 0x000000);
    const Bytes white = BytesOf(layout, 0xFFFFFF);
    std::uint32_t b = 0, w = 0;
    for (std::size_t i = 0; i < black.size(); ++i) {
      const int shift =
          c.visual.msbFirst ? 8 * static_cast<int>(black.size() - 1 - i) : 8 * static_cast<int>(i);
      b |= static_cast<std::uint32_t>(black[i]) << shift;
      w |= static_cast<std::uint32_t>(white[i]) << shift;
    }
    const std::uint64_t depthMask = (std::uint64_t{1} << c.visual.depth) - 1;
    const std::uint64_t channels = c.visual.red | c.visual.green | c.visual.blue;
    EXPECT_EQ(b, depthMask & ~channels);
    EXPECT_EQ(w, depthMask);
  }
}

TEST(X11PixelLayout, ConvertsOnlyThePartRowByRow) {
  // A 7x4 picture of distinct pixels; parts at odd columns, of odd widths, where
  // the rows' padding to 32 bits differs. Every byte of the part is in its place,
  // and nothing around it (padding, the rows below) is written.
  Bitmap picture(7, 4, 0);
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 7; ++x) {
      picture.Set(x, y, 0x102030u * static_cast<std::uint32_t>(y * 7 + x + 1) & 0xFFFFFF);
    }
  }
  struct Case {
    Visual visual;
    TRect part;
    std::size_t stride;  // what the layout pads a row of the part to
  };
  const Case cases[] = {
      {k565, {3, 1, 6, 3}, 8},      {k565Msb, {0, 0, 7, 4}, 16}, {kPacked24, {1, 2, 6, 4}, 16},
      {kPacked24, {5, 0, 6, 1}, 4}, {kArgb, {2, 1, 5, 4}, 12},   {k332, {1, 1, 6, 2}, 8},
      {k30BgrMsb, {6, 3, 7, 4}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.visual.name) + " part at " + std::to_string(c.part.Left) + "," +
                 std::to_string(c.part.Top));
    const X11PixelLayout layout = LayoutOf(c.visual);
    const std::int32_t width = c.part.Right - c.part.Left;
    const std::int32_t rows = c.part.Bottom - c.part.Top;
    ASSERT_EQ(layout.Stride(width), c.stride);
    const std::size_t bpp = static_cast<std::size_t>(layout.BytesPerPixel());
    Bytes out(c.stride * static_cast<std::size_t>(rows) + 8, 0xEE);
    layout.Convert(picture, c.part, out.data(), c.stride);
    Bytes expected(out.size(), 0xEE);
    for (std::int32_t y = 0; y < rows; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        const Bytes px = BytesOf(layout, picture.At(c.part.Left + x, c.part.Top + y));
        std::copy(
            px.begin(), px.end(),
            expected.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * c.stride +
                                                           static_cast<std::size_t>(x) * bpp));
      }
    }
    EXPECT_EQ(out, expected);
  }
}

TEST(X11PixelLayout, RefusesLayoutsItCannotWrite) {
  const Visual cases[] = {
      {"a mask empty", 0xF800, 0, 0x1F, 16, 16, false},
      {"a mask of two runs", 0xF00F00, 0xF0, 0x0F, 24, 32, false},
      {"masks overlapping", 0xFF0000, 0xFFFF, 0xFF, 24, 32, false},
      {"a mask beyond the depth", 0xFF0000, 0xFF00, 0xFF, 16, 16, false},
      {"a channel of 17 bits", 0x1FFFF, 0x3E0000, 0x7C00000, 27, 32, false},
      {"12 bits a pixel", 0xF00, 0xF0, 0xF, 12, 12, false},
      {"fewer bits a pixel than the depth", 0xFF0000, 0xFF00, 0xFF, 24, 16, false},
      {"depth 0", 0x4, 0x2, 0x1, 0, 8, false},
      {"depth 33", 0xFF0000, 0xFF00, 0xFF, 33, 32, false},
  };
  for (const Visual& v : cases) {
    EXPECT_FALSE(X11PixelLayout::Make(v.red, v.green, v.blue, v.depth, v.bitsPerPixel, v.msbFirst))
        << v.name;
  }
}

TEST(X11PixelLayout, SendsThePicturesOwnPixelsOnlyWhereTheyAreTheWindowsLayout) {
  // The picture's memory goes out unconverted only for 24-bit 0x00RRGGBB in
  // 32-bit pixels (in either server byte order: Xlib reorders those); a 32-bit
  // visual needs its alpha set, the others a conversion.
  struct Case {
    Visual visual;
    bool own;
  };
  const Case cases[] = {{kXrgb, true}, {kXrgbMsb, true},   {kArgb, false}, {kXbgr, false},
                        {k565, false}, {kPacked24, false}, {k30, false}};
  for (const Case& c : cases) EXPECT_EQ(LayoutOf(c.visual).IsPicturesOwn(), c.own) << c.visual.name;
}

}  // namespace
