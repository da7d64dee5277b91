// The canvas's raster: lines, rectangles, ellipses and glyphs on a Bitmap.
//
// Every figure touches each pixel at most once, outline and interior are disjoint,
// and all drawing is clipped to the bitmap before iterating, so the cost follows
// the visible pixels and never the size of the arguments. Each call returns the
// rectangle of pixels it may have changed (clipped; empty when nothing was drawn),
// which the form uses to present only what changed.
//
// Thin lines, rectangles drawn with a thin pen, the hatches, horizontal and vertical
// wide lines, clipping and not-xor drawing follow the pixel rules of the platform
// whose canvas this toolkit stands in for. Known choices where they differ from it,
// kept on purpose:
//  - a wide pen on a rectangle or an ellipse paints a band inside the box; the
//    platform centres the frame on the box's outline;
//  - oblique wide lines cover the pixels within width / 2 of the segment, and wide
//    lines end in round caps, whose pixels at widths 3 and 6 differ from the
//    platform's;
//  - an ellipse drawn with a 1-pixel pen covers the pixel centres inside it, its
//    outline those not inside it shrunk by one; the platform traces its thin
//    outline otherwise, and single pixels differ;
//  - a filled not-xor ellipse paints its interior and its outline once each, never
//    the outline over the interior, so drawing it twice always restores the picture.
#pragma once

#include <cstdint>

#include "toolkit/Bitmap.h"

namespace tk::raster {

// One pixel operation D = (D & And) ^ Xor on 24-bit RGB values. Copy mode paints
// the colour; not-xor mode sets D = ~(P ^ D) & 0xFFFFFF.
struct Mix {
  std::uint32_t And = 0;
  std::uint32_t Xor = 0;
  std::uint32_t Apply(std::uint32_t d) const { return ((d & And) ^ Xor) & 0xFFFFFFu; }
};
inline Mix CopyMix(std::uint32_t rgb) { return {0, rgb & 0xFFFFFFu}; }
inline Mix NotXorMix(std::uint32_t rgb) { return {0xFFFFFFu, ~rgb & 0xFFFFFFu}; }

// How the interior of a figure is filled. Hatches are 8x8 one-bit patterns anchored
// at the bitmap's origin; only their set bits are painted, the gaps stay as they were.
// Horizontal: rows with y mod 8 == 3; BDiagonal ("/"): (x + y) mod 8 == 7; Cross:
// rows with y mod 8 == 3 and columns with x mod 8 == 4.
enum class FillPattern : std::uint8_t { None, Solid, Horizontal, BDiagonal, Cross };
struct Fill {
  FillPattern Pattern = FillPattern::None;
  Mix PixelMix;
};
// Whether pattern `p` paints pixel (x, y) (any integers, negative included).
bool PatternHas(FillPattern p, std::int64_t x, std::int64_t y);

// Line from (x0, y0) towards (x1, y1). Width 1 (and any width below 1): the integer
// line (Bresenham) from the start up to, not including, the end point; where the
// ideal line passes exactly between two pixels the one with the lower minor
// coordinate is taken, so the pixels do not depend on the direction. Wider pens
// cover the pixels whose centres lie within width / 2 of the segment, with round
// ends; a horizontal or vertical wide line is exactly `width` pixels thick.
TRect Line(Bitmap& bmp, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
           std::int32_t width, Mix mix);

// Rectangle over columns min(x1,x2)..max(x1,x2)-1 and rows min(y1,y2)..max(y1,y2)-1.
// The outline is the border band `penWidth` pixels thick (below 1 counts as 1)
// inside that box, painted with `outline`; the rest is the interior, filled with
// `fill`. Nothing is drawn when the box has no width or no height, nor for a box of
// one pixel with a pen of width 1 (or less).
TRect Rectangle(Bitmap& bmp, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                std::int32_t penWidth, Mix outline, const Fill& fill);

// The ellipse inscribed in the same box as Rectangle: a pixel belongs to it when its
// centre lies inside the ellipse. The outline band is the part that is not inside
// the ellipse shrunk by `penWidth` on every side; the interior is the rest. Outline
// and interior never share a pixel, so a not-xor figure drawn twice restores the
// picture exactly. The row spans of the last few box shapes (up to 256 rows) are
// kept per thread, so a shape drawn again anywhere is painted without solving.
TRect Ellipse(Bitmap& bmp, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::int32_t penWidth, Mix outline, const Fill& fill);

// Fills the box (same corner rules as Rectangle) plainly with one colour.
TRect FillRect(Bitmap& bmp, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
               std::uint32_t rgb);

// An 8-bit coverage mask (255 = fully covered), such as a rendered glyph.
struct AlphaMask {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  const std::uint8_t* Data = nullptr;  // Width * Height bytes, row by row
};
// Blends `rgb` over the bitmap through the mask placed with its top-left at (x, y).
TRect BlendMask(Bitmap& bmp, std::int64_t x, std::int64_t y, const AlphaMask& mask,
                std::uint32_t rgb);

// The platform's ellipse in a box of w x h pixels (both at least 3), relative to the
// box's top-left pixel: on row y (0 <= y < h) the thin outline covers [K0, K1] and
// its mirror [w-1-K1, w-1-K0] when HasOutline, and the filled shape covers
// [Inset, w-1-Inset] when HasShape. Each row is solved on its own; the unit tests
// prove the rows against the platform's walk.
struct EllipseRow {
  bool HasOutline = false;
  std::int64_t K0 = 0, K1 = -1;
  bool HasShape = false;
  std::int64_t Inset = 0;
};
EllipseRow EllipseRowOf(std::int64_t w, std::int64_t h, std::int64_t y);

}  // namespace tk::raster
