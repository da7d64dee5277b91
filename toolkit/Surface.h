// What a canvas draws on: the form's picture, the record of what changed since
// the last present, and the colour that stands for pixels outside the picture.
#pragma once

#include <time.h>

#include <cstdint>

#include "toolkit/Bitmap.h"

namespace tk::detail {

class Surface {
 public:
  Bitmap& Picture() { return picture_; }
  const Bitmap& Picture() const { return picture_; }

  // Marks a changed region (clipped to the picture) for the next present.
  void Touch(const TRect& r) {
    // Short lines and single pixels, the pens' most common drawing, mostly fall
    // inside the region already waiting: then there is nothing to record.
    if (r.Empty() || (r.Left >= dirty_.Left && r.Right <= dirty_.Right && r.Top >= dirty_.Top &&
                      r.Bottom <= dirty_.Bottom)) {
      return;
    }
    const TRect visible = r.Intersected(picture_.Bounds());
    if (visible.Empty()) return;
    if (dirty_.Empty()) {
      firstChangeNs_ = NowNs();  // how long it waits to be seen
      if (onFirstChange_ != nullptr) onFirstChange_(listener_);
    }
    dirty_ = dirty_.United(visible);
  }
  // Touch for one pixel on the picture.
  void TouchPixel(std::int32_t x, std::int32_t y) {
    if (x >= dirty_.Left && x < dirty_.Right && y >= dirty_.Top && y < dirty_.Bottom) return;
    Touch({x, y, x + 1, y + 1});
  }
  const TRect& Dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = {}; }
  // Called at the first change after a present (with `listener`).
  void SetOnFirstChange(void (*fn)(void*), void* listener) {
    onFirstChange_ = fn;
    listener_ = listener;
  }
  // When the oldest change not yet presented was made.
  std::int64_t FirstChangeNs() const { return firstChangeNs_; }

  // The monotonic clock, read once a present cycle: cheap enough.
  static std::int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
  }

  // 0x00RRGGBB of the form's colour.
  std::uint32_t Background() const { return background_; }
  void SetBackground(std::uint32_t rgb) { background_ = rgb; }

 private:
  Bitmap picture_;
  TRect dirty_;
  std::int64_t firstChangeNs_ = 0;
  std::uint32_t background_ = 0xFFFFFF;
  void (*onFirstChange_)(void*) = nullptr;
  void* listener_ = nullptr;
};

}  // namespace tk::detail
