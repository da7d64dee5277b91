// What a canvas draws on: the form's picture, the record of what changed since
// the last present, and the colour that stands for pixels outside the picture.
#pragma once

#include <cstdint>

#include "toolkit/Bitmap.h"

namespace tk::detail {

class Surface {
 public:
  Bitmap& Picture() { return picture_; }
  const Bitmap& Picture() const { return picture_; }

  // Marks a changed region (clipped to the picture) for the next present.
  void Touch(const TRect& r) { dirty_ = dirty_.United(r.Intersected(picture_.Bounds())); }
  const TRect& Dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = {}; }

  // 0x00RRGGBB of the form's colour.
  std::uint32_t Background() const { return background_; }
  void SetBackground(std::uint32_t rgb) { background_ = rgb; }

 private:
  Bitmap picture_;
  TRect dirty_;
  std::uint32_t background_ = 0xFFFFFF;
};

}  // namespace tk::detail
