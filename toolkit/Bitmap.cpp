#include "toolkit/Bitmap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace tk {

namespace {

// Sets `n` pixels to `rgb`: a first block one by one, then copies of it. Copies of
// a block this size run through memory several times faster than single stores.
void FillPixels(std::uint32_t* p, std::size_t n, std::uint32_t rgb) {
  constexpr std::size_t kBlock = 512;  // 2 KiB
  const std::size_t first = std::min(n, kBlock);
  for (std::size_t i = 0; i < first; ++i) p[i] = rgb;
  for (std::size_t i = first; i < n; i += kBlock) {
    std::memcpy(p + i, p, std::min(kBlock, n - i) * sizeof *p);
  }
}

}  // namespace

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
  pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  FillPixels(pixels_.data(), pixels_.size(), fill);
}

bool Bitmap::Resize(std::int32_t width, std::int32_t height, std::uint32_t fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return true;
  decltype(pixels_) next;
  try {
    next.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  } catch (const std::bad_alloc&) {
    return false;  // a window the window manager made huge: the old picture stays
  }
  // The top-left part that both sizes share is copied row by row, the rest filled.
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t keepW = static_cast<std::size_t>(std::min(width, width_));
  const std::int32_t keepH = std::min(height, height_);
  for (std::int32_t y = 0; y < keepH; ++y) {
    std::uint32_t* row = next.data() + static_cast<std::size_t>(y) * w;
    std::copy_n(pixels_.data() + static_cast<std::size_t>(y) * width_, keepW, row);
    FillPixels(row + keepW, w - keepW, fill);
  }
  const std::size_t kept = static_cast<std::size_t>(std::max(keepH, 0)) * w;
  FillPixels(next.data() + kept, next.size() - kept, fill);
  pixels_ = std::move(next);
  width_ = width;
  height_ = height;
  return true;
}

void Bitmap::Fill(std::uint32_t rgb) { FillPixels(pixels_.data(), pixels_.size(), rgb); }

}  // namespace tk
