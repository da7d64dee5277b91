// Colours, pens, brushes, fonts and the canvas of a form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/Bitmap.h"
#include "toolkit/System.h"

namespace tk {

// 0x00BBGGRR: red in the low byte.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

// TColor (0x00BBGGRR) to and from the framebuffer's 0x00RRGGBB. Only the low 24
// bits of a colour count.
constexpr std::uint32_t ToRgb(TColor c) {
  const auto u = static_cast<std::uint32_t>(c);
  return ((u & 0xFFu) << 16) | (u & 0xFF00u) | ((u >> 16) & 0xFFu);
}
constexpr TColor FromRgb(std::uint32_t rgb) {
  return static_cast<TColor>(((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu));
}

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

enum class TPenMode : std::uint8_t { pmCopy, pmNotXor };
enum class TPenStyle : std::uint8_t { psSolid };
enum class TBrushStyle : std::uint8_t { bsSolid, bsClear, bsHorizontal, bsBDiagonal, bsCross };
using enum TPenMode;
using enum TPenStyle;
using enum TBrushStyle;

// A new pen is black, 1 pixel wide, solid, in copy mode.
class TPen : public TObject {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor c) { color_ = c; }
  std::int32_t Width() const { return width_; }
  void SetWidth(std::int32_t w) { width_ = w; }
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle s) { style_ = s; }
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode m) { mode_ = m; }

 private:
  TColor color_ = clBlack;
  std::int32_t width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
};

// A new brush is white and solid. Colour and style are coupled (the brush rule):
// giving a colour to a clear brush makes it solid; making it clear makes it white.
class TBrush : public TObject {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle s);

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

// The canvas font: the system's sans-serif face at the size of a classic form's
// default font. Only its colour changes; its name is the face's family name.
class TFont : public TObject {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor c) { color_ = c; }
  const std::string& Name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }

 private:
  TColor color_ = clBlack;
  std::string name_;
};

namespace detail {
class Surface;
}

// Draws on a form's picture. Coordinates are client pixels; all drawing is clipped.
// Pen, brush and font are the canvas's own; assigning copies their settings.
class TCanvas : public TObject {
 public:
  explicit TCanvas(detail::Surface& surface);

  TPen& Pen() { return pen_; }
  void SetPen(const TPen& p) { pen_ = p; }
  TBrush& Brush() { return brush_; }
  void SetBrush(const TBrush& b) { brush_ = b; }
  TFont& Font() { return font_; }
  void SetFont(const TFont& f) { font_ = f; }

  TPoint PenPos() const { return pos_; }
  void MoveTo(std::int32_t x, std::int32_t y) { pos_ = {x, y}; }
  // Line with the canvas pen from PenPos to (x, y), leaving out (x, y) itself;
  // (x, y) becomes PenPos.
  void LineTo(std::int32_t x, std::int32_t y) {
    // A thin line to where it starts has no pixels: the pens' short steps mostly
    // end in the pixel they began in.
    if (x == pos_.X && y == pos_.Y && pen_.Width() <= 1) return;
    DrawLineTo(x, y);
  }
  // Reading outside the client area gives the form's colour; writing there does
  // nothing. Pixels are set plainly, whatever the pen's mode.
  TColor Pixel(std::int32_t x, std::int32_t y) const;
  void SetPixel(std::int32_t x, std::int32_t y, TColor c);
  // Outline with the pen, interior with the brush; PenPos does not change.
  void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  // Text (8-bit Windows-1252, where a valid UTF-8 sequence of a character the set
  // has stands for that character) with its top-left corner at (x, y); with a solid
  // brush its cells are filled with the brush colour first. PenPos becomes
  // (x + TextWidth(text), y).
  void TextOut(std::int32_t x, std::int32_t y, const std::string& text);
  std::int32_t TextWidth(const std::string& text) const;
  std::int32_t TextHeight(const std::string& text) const;

 private:
  void DrawLineTo(std::int32_t x, std::int32_t y);

  detail::Surface& surface_;
  TPen pen_;
  TBrush brush_;
  TFont font_;
  TPoint pos_;
};

}  // namespace tk
