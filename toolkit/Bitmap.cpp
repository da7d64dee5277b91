#include "toolkit/Bitmap.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace tk {

TRect TRect::United(const TRect& other) const {
  if (other.Empty()) return *this;
  if (Empty()) return other;
  return {std::min(Left, other.Left), std::min(Top, other.Top), std::max(Right, other.Right),
          std::max(Bottom, other.Bottom)};
}

TRect TRect::Intersected(const TRect& other) const {
  const TRect r{std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
                std::min(Bottom, other.Bottom)};
  // One canonical empty value, so callers can compare against TRect{}.
  return r.Empty() ? TRect{} : r;
}

Bitmap::Bitmap(std::int32_t width, std::int32_t height, std::uint32_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill);
}

bool Bitmap::Resize(std::int32_t width, std::int32_t height, std::uint32_t fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return true;
  std::vector<std::uint32_t> next;
  try {
    next.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
  } catch (const std::bad_alloc&) {
    return false;  // a window the window manager made huge: the old picture stays
  }
  // Copy the top-left part that both sizes share, row by row.
  const std::size_t keepW = static_cast<std::size_t>(std::min(width, width_));
  const std::int32_t keepH = std::min(height, height_);
  for (std::int32_t y = 0; y < keepH; ++y) {
    const std::uint32_t* src = pixels_.data() + static_cast<std::size_t>(y) * width_;
    std::copy(src, src + keepW, next.data() + static_cast<std::size_t>(y) * width);
  }
  pixels_ = std::move(next);
  width_ = width;
  height_ = height;
  return true;
}

void Bitmap::Fill(std::uint32_t rgb) { std::fill(pixels_.begin(), pixels_.end(), rgb); }

}  // namespace tk
