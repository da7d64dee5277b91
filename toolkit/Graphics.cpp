/*
 * Each drawing method turns the current pen, brush and font settings into raster colours and
 * patterns, paints the surface's picture, and touches the area that changed. Settings are read at
 * the moment of drawing, so a later change leaves earlier output alone. Lines and text also move
 * the pen position. Drawing and measuring text share one conversion and one face, so their widths
 * agree.
 */
#include "toolkit/Graphics.h"

#include "toolkit/Cp1252.h"
#include "toolkit/Raster.h"
#include "toolkit/Surface.h"
#include "toolkit/TextFace.h"
#include "toolkit/ToolkitLock.h"

namespace tk {

void TBrush::SetColor(TColor c) {
  color_ = c;
  if (style_ == bsClear) style_ = bsSolid;
}

void TBrush::SetStyle(TBrushStyle s) {
  style_ = s;
  // The old colour is lost: a red brush made clear and then bsCross draws a white cross pattern.
  if (s == bsClear) color_ = clWhite;
}

namespace {

raster::Mix MixOf(TPenMode mode, TColor c) {
  return mode == pmNotXor ? raster::NotXorMix(ToRgb(c)) : raster::CopyMix(ToRgb(c));
}

raster::FillPattern PatternOf(TBrushStyle s) {
  switch (s) {
    case bsSolid: return raster::FillPattern::Solid;
    case bsHorizontal: return raster::FillPattern::Horizontal;
    case bsBDiagonal: return raster::FillPattern::BDiagonal;
    case bsCross: return raster::FillPattern::Cross;
    case bsClear: break;
  }
  return raster::FillPattern::None;
}

}  // namespace

TCanvas::TCanvas(detail::Surface& surface) : surface_(surface) {
  // The name is for information only; text is drawn and measured with the default face, whatever
  // name is set.
  font_.SetName(TextFace::Default().FamilyName());
}

// LineTo has already returned for a thin line of no length, but a wide pen gets here even when
// both ends are equal.
void TCanvas::DrawLineTo(std::int32_t x, std::int32_t y) {
  const detail::ToolkitLock::Entry entry;
  surface_.Touch(raster::Line(surface_.Picture(), pos_.X, pos_.Y, x, y, pen_.Width(),
                              MixOf(pen_.Mode(), pen_.Color())));
  pos_ = {x, y};
}

TColor TCanvas::Pixel(std::int32_t x, std::int32_t y) const {
  const Bitmap& pic = surface_.Picture();
  return FromRgb(pic.Contains(x, y) ? pic.At(x, y) : surface_.Background());
}

void TCanvas::SetPixel(std::int32_t x, std::int32_t y, TColor c) {
  const detail::ToolkitLock::Entry entry;
  Bitmap& pic = surface_.Picture();
  if (!pic.Contains(x, y)) return;
  pic.Set(x, y, ToRgb(c));
  surface_.TouchPixel(x, y);
}

void TCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const detail::ToolkitLock::Entry entry;
  // The interior uses the pen's mode too, so pmNotXor applies to the brush colour as well as the
  // outline.
  const raster::Fill fill{PatternOf(brush_.Style()), MixOf(pen_.Mode(), brush_.Color())};
  surface_.Touch(raster::Rectangle(surface_.Picture(), x1, y1, x2, y2, pen_.Width(),
                                   MixOf(pen_.Mode(), pen_.Color()), fill));
}

void TCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const detail::ToolkitLock::Entry entry;
  const raster::Fill fill{PatternOf(brush_.Style()), MixOf(pen_.Mode(), brush_.Color())};
  surface_.Touch(raster::Ellipse(surface_.Picture(), x1, y1, x2, y2, pen_.Width(),
                                 MixOf(pen_.Mode(), pen_.Color()), fill));
}

void TCanvas::TextOut(std::int32_t x, std::int32_t y, const std::string& written) {
  const detail::ToolkitLock::Entry entry;
  std::string storage;
  const std::string_view text = cp1252::FromUtf8OrBytes(written, storage);
  const TextFace& face = TextFace::Default();
  const std::int32_t width = face.Width(text);
  // With any other brush style the picture stays visible between the glyphs.
  if (brush_.Style() == bsSolid && width > 0) {
    // The cells end where the text ends, however far right that is.
    const std::int64_t right = std::int64_t{x} + width;
    // Both edges are summed in 64 bits and then capped, since a 32-bit sum could overflow: x =
    // 2147483640 with width 20 gives 2147483660, which becomes 2147483647.
    const std::int64_t bottom = std::int64_t{y} + face.Height();
    surface_.Touch(raster::FillRect(
        surface_.Picture(), x, y, static_cast<std::int32_t>(right > INT32_MAX ? INT32_MAX : right),
        static_cast<std::int32_t>(bottom > INT32_MAX ? INT32_MAX : bottom), ToRgb(brush_.Color())));
  }
  // Drawn after the cells, which would otherwise cover the glyphs.
  surface_.Touch(face.Draw(surface_.Picture(), x, y, text, ToRgb(font_.Color())));
  const std::int64_t next = std::int64_t{x} + width;
  pos_ = {static_cast<std::int32_t>(next > INT32_MAX ? INT32_MAX : next), y};
}

// Converts first, as TextOut does: the UTF-8 bytes C3 A9 become the single byte E9 and count as
// one character.
std::int32_t TCanvas::TextWidth(const std::string& text) const {
  std::string storage;
  return TextFace::Default().Width(cp1252::FromUtf8OrBytes(text, storage));
}

std::int32_t TCanvas::TextHeight(const std::string&) const { return TextFace::Default().Height(); }

}  // namespace tk
