// The one font face that canvases and message boxes write with: the system's
// sans-serif face (found through fontconfig) at 11 pixels. Strings are 8-bit
// Windows-1252; characters the face lacks draw nothing and have no width.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/Bitmap.h"

namespace tk {

class TextFace {
 public:
  // The face, loaded on first use. When no font can be loaded, one line of warning
  // goes to standard error and the face draws nothing, with width 0.
  static const TextFace& Default();

  virtual ~TextFace() = default;
  virtual const std::string& FamilyName() const = 0;
  // Width in whole pixels: the sum of the characters' advances.
  virtual std::int32_t Width(std::string_view text) const = 0;
  // Height of a line of text (the cell height).
  virtual std::int32_t Height() const = 0;
  // Draws the glyphs in `rgb` with the text's top-left corner at (x, y); returns the
  // changed rectangle.
  virtual TRect Draw(Bitmap& bmp, std::int64_t x, std::int64_t y, std::string_view text,
                     std::uint32_t rgb) const = 0;
};

}  // namespace tk
