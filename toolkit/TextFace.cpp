// The text face over the built-in glyph table: writing text is a row of mask
// blends, measuring it a sum of advances.
#include "toolkit/TextFace.h"

#include <cstdint>

#include "toolkit/GlyphTable.h"
#include "toolkit/Raster.h"

namespace tk {

TextFace::TextFace() : family_(glyphs::kFamily) {}

const TextFace& TextFace::Default() {
  // Never destroyed: text may be measured until the very end of the process.
  static const TextFace* face = new TextFace();
  return *face;
}

std::int32_t TextFace::Height() const { return glyphs::kHeight; }

std::int32_t TextFace::Width(std::string_view text) const {
  std::int64_t w = 0;
  for (const char c : text) w += glyphs::kGlyphs[static_cast<unsigned char>(c)].Advance;
  return w > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(w);
}

TRect TextFace::Draw(Bitmap& bmp, std::int64_t x, std::int64_t y, std::string_view text,
                     std::uint32_t rgb) const {
  TRect changed;
  if (y >= bmp.Height() || y + glyphs::kHeight <= 0) return changed;
  std::int64_t pen = x;
  for (const char c : text) {
    if (pen >= bmp.Width()) break;  // the rest lies right of the picture
    const glyphs::Glyph& g = glyphs::kGlyphs[static_cast<unsigned char>(c)];
    if (g.Width > 0 && pen + g.OffsetX + g.Width > 0) {
      const raster::AlphaMask mask{g.Width, g.Height, glyphs::kMasks + g.Mask};
      changed = changed.United(raster::BlendMask(bmp, pen + g.OffsetX, y, mask, rgb));
    }
    pen += g.Advance;
  }
  return changed;
}

}  // namespace tk
