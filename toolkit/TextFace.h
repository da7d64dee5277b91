// The one font face that canvases and message boxes write with: DejaVu Sans at 11
// pixels, built into the library (toolkit/GlyphTable.h), so text looks the same,
// pixel for pixel, on every platform and needs no font at run time. Strings are
// 8-bit Windows-1252; characters the face lacks draw nothing and have no width.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/Bitmap.h"

namespace tk {

class TextFace {
 public:
  static const TextFace& Default();

  const std::string& FamilyName() const { return family_; }
  // Width in whole pixels: the sum of the characters' advances.
  std::int32_t Width(std::string_view text) const;
  // Height of a line of text (the cell height).
  std::int32_t Height() const;
  // Draws the glyphs in `rgb` with the text's top-left corner at (x, y); returns the
  // changed rectangle.
  TRect Draw(Bitmap& bmp, std::int64_t x, std::int64_t y, std::string_view text,
             std::uint32_t rgb) const;

 private:
  TextFace();

  std::string family_;
};

}  // namespace tk
