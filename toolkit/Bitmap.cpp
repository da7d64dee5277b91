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

void Bitmap::Reserve(std::size_t pixels) {
  try {
    pixels_.reserve(pixels);
  } catch (const std::bad_alloc&) {
    // Resizes then take fresh memory each time, as without a reserve.
  }
}

void Bitmap::ResizeInPlace(std::int32_t width, std::int32_t height, std::uint32_t fill) {
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t oldW = static_cast<std::size_t>(width_);
  const std::size_t keepW = std::min(w, oldW);
  const std::size_t keepH = static_cast<std::size_t>(std::min(height, height_));
  const std::size_t n = w * static_cast<std::size_t>(height);
  if (n > pixels_.size()) pixels_.resize(n);  // within the capacity: nothing moves
  std::uint32_t* p = pixels_.data();
  if (w > oldW) {
    // Rows move to later places: the last one first, so none is overwritten
    // before it has moved; each row's new end comes after its old one.
    for (std::size_t y = keepH; y-- > 0;) {
      std::memmove(p + y * w, p + y * oldW, keepW * sizeof *p);
      FillPixels(p + y * w + keepW, w - keepW, fill);
    }
  } else if (w < oldW) {
    for (std::size_t y = 1; y < keepH; ++y) std::memmove(p + y * w, p + y * oldW, w * sizeof *p);
  }
  FillPixels(p + keepH * w, n - keepH * w, fill);
  if (n < pixels_.size()) pixels_.resize(n);
  width_ = width;
  height_ = height;
}

bool Bitmap::Resize(std::int32_t width, std::int32_t height, std::uint32_t fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return true;
  // Within the memory it has, unless that is far more than the new size needs
  // (a picture the window manager made huge for a moment gives it back).
  constexpr std::size_t kAlwaysKept = std::size_t{1} << 22;  // 16 MB of pixels
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (n <= pixels_.capacity() && pixels_.capacity() <= std::max(2 * n, kAlwaysKept)) {
    ResizeInPlace(width, height, fill);
    return true;
  }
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
