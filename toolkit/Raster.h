// The canvas's raster: lines, rectangles, ellipses and glyphs on a Bitmap.
//
// Every figure touches each pixel at most once, outline and interior are disjoint,
// and all drawing is clipped to the bitmap before iterating, so the cost follows
// the visible pixels and never the size of the arguments. Each call returns the
// rectangle of pixels it may have changed (clipped; empty when nothing was drawn),
// which the form uses to present only what changed.
//
// Which pixels each figure covers follows the platform whose canvas this toolkit
// stands in for (its GDI, as Wine's DIB engine implements it), routine by routine:
//  - Line, width 1: the platform's integer line up to, not including, the end
//    point (see Line for the tie rule, which makes it the same both ways).
//  - Line, wider: the platform's geometric pen: a body (the axis rectangle, or the
//    parallelogram with the half-widths rounded once, filled at integer points with
//    left and top edges inside) and at each end a round cap, the platform's small
//    integer disc of width x width pixels.
//  - Rectangle, width 1: the box's border row and column; wider: the closed path
//    through the box's corner pixels stroked as the wide line, so the frame
//    straddles the border from width/2 outside to (width-1)/2 inside, its outer
//    corners rounded by the discs.
//  - Ellipse: the platform's integer ellipse (its walk through the centres of the
//    box's extreme pixels), each row solved on its own; a box 2 or fewer pixels wide
//    or high is the Rectangle; a wider pen is a disc at every pixel of the thin
//    outline, plus the bodies of its diagonal steps.
//  - The interior of a figure is the platform's filled shape less the outline.
// Kept on purpose against the platform: outline and interior never share a pixel
// (the platform paints a thin outline over the interior, so a not-xor figure
// would invert those pixels twice), so a not-xor figure drawn twice restores the
// picture; and nothing is ever painted twice within one figure.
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
// coordinate is taken, so the pixels do not depend on the direction. Wider pens:
// the platform's body and round caps (above); a horizontal line covers columns
// min(x0, x1)..max(x0, x1)-1 on rows y - width/2 .. y + (width-1)/2, plus the caps.
TRect Line(Bitmap& bmp, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
           std::int32_t width, Mix mix);

// Rectangle over columns min(x1,x2)..max(x1,x2)-1 and rows min(y1,y2)..max(y1,y2)-1.
// The outline (a pen below 1 counts as 1) is the border row and column for a thin
// pen; a wider one straddles them from penWidth/2 outside to (penWidth-1)/2 inside,
// its outer corners rounded. It is painted with `outline`; the rest of the box is
// the interior, filled with `fill`. Nothing is drawn when the box has no width or
// no height, nor for a box of one pixel with a thin pen (a wider pen draws its
// disc there).
TRect Rectangle(Bitmap& bmp, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                std::int32_t penWidth, Mix outline, const Fill& fill);

// The ellipse in the same box as Rectangle: the platform's integer ellipse through
// the centres of the box's extreme pixels (a box 2 or fewer pixels wide or high is
// the Rectangle). A wider pen puts its disc on every pixel of that outline. The
// interior is the platform's filled ellipse less the outline. Outline and interior
// never share a pixel, so a not-xor figure drawn twice restores the picture
// exactly. The rows of the last few shapes (up to 256 rows with the pen's reach)
// are kept per thread, so a shape drawn again anywhere is painted without solving.
// Pens wider than 512 pixels take a sample of the outline's rows, and boxes of
// 2^30 pixels or more are solved in long double: both approximately, by a pixel
// here and there, with their cost bounded.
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
