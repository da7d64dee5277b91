/*
 * Keeps each colour, fill and width choice twice: in fields, as the lasting record, and in LinePen
 * and FillBrush, which drawing copies to the canvas. Erasing changes the tools but not the fields,
 * so SetNormal can rebuild the tools from them. The setters let KeyBuffer process events before
 * they change anything.
 */
#include "Buntstift.h"

#include <array>

#include "mKorvel.h"

tk::TColor ColorOf(std::int32_t code) {
  static constexpr std::array<tk::TColor, 13> kTable = {
      tk::clBlack,   tk::clBlue, tk::clAqua,    tk::clOlive, tk::clGray,  tk::clGreen, tk::clSilver,
      tk::clFuchsia, 0x0004BAF0, tk::clFuchsia, tk::clRed,   tk::clWhite, tk::clYellow};
  // One unsigned comparison: negative codes become huge and stand for themselves.
  const auto index = static_cast<std::uint32_t>(code);
  // Codes win over colours: 5 gives green, never the near-black 0x000005, while 13 and -1 come
  // back unchanged.
  return index < kTable.size() ? kTable[index] : code;
}

// Stift's constructor has already made the canvas, LinePen and FillBrush that these calls use.
Buntstift::Buntstift() {
  OwnerForm = tk::Screen.ActiveForm();
  SetColor(0);
  SetFillPattern(0);
  FontName = Canvas->Font().Name();
}

void Buntstift::SetColor(std::int32_t code) {
  KeyBuffer->ProcessEvents();
  const tk::TColor c = ColorOf(code);
  PenColor = c;
  LinePen->SetColor(c);
  FillColor = PenColor;
  FillBrush->SetColor(PenColor);
  Canvas->Font().SetColor(PenColor);
}

void Buntstift::SetFillPattern(std::int32_t code) {
  KeyBuffer->ProcessEvents();
  tk::TBrushStyle style = tk::bsClear;
  switch (code) {
    case 1: style = tk::bsSolid; break;
    case 2: style = tk::bsCross; break;
    case 3: style = tk::bsBDiagonal; break;
    case 4: style = tk::bsHorizontal; break;
    default: break;
  }
  BrushStyle = style;
  FillBrush->SetColor(FillColor);
  FillBrush->SetStyle(style);
}

void Buntstift::SetLineWidth(std::int32_t width) {
  KeyBuffer->ProcessEvents();
  ApplyLineWidth(width);
}

void Buntstift::ApplyLineWidth(std::int32_t width) {
  KeyBuffer->ProcessEvents();
  // Stored as well as applied, because Stift's mode changes set the pen's width from LineWidth.
  LineWidth = width;
  LinePen->SetWidth(width);
}

void Buntstift::SetNormal() {
  Stift::SetNormal();
  FillBrush->SetStyle(BrushStyle);
  FillBrush->SetColor(FillColor);
}

// BrushStyle and FillColor stay untouched here for SetNormal to restore.
void Buntstift::SetErase() {
  Stift::SetErase();
  FillBrush->SetStyle(tk::bsSolid);
  FillBrush->SetColor(BackgroundColor);
}
