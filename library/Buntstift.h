#pragma once

#include <cstdint>

#include "Stift.h"
#include "toolkit/Forms.h"

// The colour of a colour code: 0..12 from the table (0 black, 1 blue, 2 aqua,
// 3 olive, 4 gray, 5 green, 6 silver, 7 fuchsia, 8 orange-yellow 0x0004BAF0,
// 9 fuchsia, 10 red, 11 white, 12 yellow); any other value is a colour itself.
tk::TColor ColorOf(std::int32_t code);

// The coloured pen: a Stift with a drawing colour, a fill colour, fill patterns and
// a line width of the caller's choice.
class Buntstift : public Stift {
 public:
  // Create: black, line width 1, no fill, up at (0, 0).
  Buntstift();
  // A colour code (0..12) or a colour 0x00BBGGRR; sets the drawing and the fill
  // colour.
  void SetColor(std::int32_t code);
  // 1 solid, 2 cross-hatched, 3 diagonal, 4 horizontal lines; anything else no fill.
  void SetFillPattern(std::int32_t code);
  void SetLineWidth(std::int32_t width);
  void SetNormal() override;
  void SetErase() override;

 protected:
  ~Buntstift() override = default;  // made with new, ended with Release(), never with delete
  void ApplyLineWidth(std::int32_t width);

  tk::TForm* OwnerForm = nullptr;
  tk::TColor FillColor = tk::clBlack;
};
