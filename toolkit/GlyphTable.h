// The built-in font: the coverage masks and advances of the text face's 256
// characters (Windows-1252), rendered once at build time by tools/glyphgen into a
// generated source in the build directory. Programs draw text from this table
// alone, so no font library or font file is needed when they run.
#pragma once

#include <cstdint>

namespace tk::glyphs {

struct Glyph {
  std::int32_t Advance = 0;  // how far the pen moves, in pixels
  std::int32_t OffsetX = 0;  // where the mask starts, relative to the pen
  std::int32_t Width = 0;    // the mask's size; 0 x 0 for a glyph that draws nothing
  std::int32_t Height = 0;
  std::uint32_t Mask = 0;  // where the mask's Width * Height bytes start in kMasks
};

extern const char kFamily[];         // the face's family name
extern const std::int32_t kHeight;   // the height of a line of text
extern const Glyph kGlyphs[256];     // indexed by the character's byte
extern const std::uint8_t kMasks[];  // every mask, row by row, one after the other

}  // namespace tk::glyphs
