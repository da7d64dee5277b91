// The text face on SDL_ttf: the file of the system's sans-serif face comes from
// fontconfig; each of the 256 characters is rendered once into a coverage mask and
// kept, so writing text is a row of mask blends.
#include "toolkit/TextFace.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "toolkit/Cp1252.h"
#include "toolkit/Raster.h"

namespace tk {

namespace {

constexpr int kPixelSize = 11;

struct Glyph {
  std::int32_t Advance = 0;
  std::int32_t OffsetX = 0;  // where the mask starts, relative to the pen
  std::vector<std::uint8_t> Mask;
  std::int32_t MaskWidth = 0;
  std::int32_t MaskHeight = 0;
};

// Draws nothing and measures nothing: the stand-in when no font can be loaded.
class NoFace final : public TextFace {
 public:
  const std::string& FamilyName() const override { return name_; }
  std::int32_t Width(std::string_view) const override { return 0; }
  std::int32_t Height() const override { return 0; }
  TRect Draw(Bitmap&, std::int64_t, std::int64_t, std::string_view, std::uint32_t) const override {
    return {};
  }

 private:
  std::string name_;
};

class TtfFace final : public TextFace {
 public:
  TtfFace(TTF_Font* font, std::string family) : family_(std::move(family)) {
    height_ = TTF_FontHeight(font);
    for (int b = 0; b < 256; ++b) Load(font, static_cast<unsigned char>(b));
  }

  const std::string& FamilyName() const override { return family_; }
  std::int32_t Height() const override { return height_; }

  std::int32_t Width(std::string_view text) const override {
    std::int64_t w = 0;
    for (const char c : text) w += glyphs_[static_cast<unsigned char>(c)].Advance;
    return w > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(w);
  }

  TRect Draw(Bitmap& bmp, std::int64_t x, std::int64_t y, std::string_view text,
             std::uint32_t rgb) const override {
    TRect changed;
    if (y >= bmp.Height() || y + height_ <= 0) return changed;
    std::int64_t pen = x;
    for (const char c : text) {
      if (pen >= bmp.Width()) break;  // the rest lies right of the picture
      const Glyph& g = glyphs_[static_cast<unsigned char>(c)];
      if (!g.Mask.empty() && pen + g.OffsetX + g.MaskWidth > 0) {
        const raster::AlphaMask mask{g.MaskWidth, g.MaskHeight, g.Mask.data()};
        changed = changed.United(raster::BlendMask(bmp, pen + g.OffsetX, y, mask, rgb));
      }
      pen += g.Advance;
    }
    return changed;
  }

 private:
  void Load(TTF_Font* font, unsigned char byte) {
    Glyph& g = glyphs_[byte];
    const char32_t cp = cp1252::ToUnicode(byte);
    // Control characters and the set's gaps have no glyph and take no room.
    if (cp < 0x20 || cp == 0x7F || cp == 0 || !TTF_GlyphIsProvided32(font, cp)) return;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return;
    g.Advance = advance;
    SDL_Surface* s = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
    if (s == nullptr) return;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (argb == nullptr) return;
    g.OffsetX = minx < 0 ? minx : 0;
    g.MaskWidth = argb->w;
    g.MaskHeight = argb->h;
    g.Mask.resize(static_cast<std::size_t>(argb->w) * argb->h);
    bool any = false;
    for (int row = 0; row < argb->h; ++row) {
      const auto* src =
          reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                 static_cast<std::ptrdiff_t>(row) * argb->pitch);
      for (int col = 0; col < argb->w; ++col) {
        const auto a = static_cast<std::uint8_t>(src[col] >> 24);
        g.Mask[static_cast<std::size_t>(row) * argb->w + col] = a;
        any = any || a != 0;
      }
    }
    SDL_FreeSurface(argb);
    if (!any) g.Mask.clear();  // a blank: nothing to blend
  }

  std::string family_;
  std::int32_t height_ = 0;
  std::array<Glyph, 256> glyphs_;
};

// The file and family name of the system's default sans-serif face.
bool FindSans(std::string& file, std::string& family) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return false;
  bool found = false;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans"));
  if (pattern != nullptr) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* f = nullptr;
      FcChar8* fam = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch && f != nullptr) {
        file = reinterpret_cast<const char*>(f);
        if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam != nullptr) {
          family = reinterpret_cast<const char*>(fam);
        }
        found = true;
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return found;
}

std::unique_ptr<TextFace> LoadDefault() {
  std::string file, family, reason;
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    reason = TTF_GetError();
  } else if (!FindSans(file, family)) {
    reason = "fontconfig found no sans-serif face";
  } else if (TTF_Font* font = TTF_OpenFont(file.c_str(), kPixelSize)) {
    TTF_SetFontKerning(font, 0);  // widths are sums of advances
    auto face = std::make_unique<TtfFace>(font, family);
    TTF_CloseFont(font);  // every glyph is kept; the font itself is no longer needed
    return face;
  } else {
    reason = file + ": " + TTF_GetError();
  }
  std::fprintf(stderr, "korvel: warning: no font could be loaded (%s); text is not drawn\n",
               reason.c_str());
  return std::make_unique<NoFace>();
}

}  // namespace

const TextFace& TextFace::Default() {
  // Never destroyed: text may be measured until the very end of the process.
  static const TextFace* face = LoadDefault().release();
  return *face;
}

}  // namespace tk
