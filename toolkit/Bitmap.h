// A block of 32-bit XRGB pixels (0x00RRGGBB): the picture behind a form or a
// message box. Pure memory, no windowing code, so it can be tested headless.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace tk {

// Half-open rectangle of pixels: columns Left..Right-1, rows Top..Bottom-1.
struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;

  bool Empty() const { return Right <= Left || Bottom <= Top; }
  // Smallest rectangle holding both; an empty operand is ignored.
  TRect United(const TRect& other) const;
  // Common part of both; empty when they do not meet.
  TRect Intersected(const TRect& other) const;
  bool operator==(const TRect&) const = default;
};

namespace detail {
// Leaves new elements of a vector unset: a picture's pixels are all written right
// after they are made, so setting them to zero first would only cost time.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <typename U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
}  // namespace detail

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(std::int32_t width, std::int32_t height, std::uint32_t fill);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  TRect Bounds() const { return {0, 0, width_, height_}; }

  std::uint32_t* Row(std::int32_t y) {
    return pixels_.data() + static_cast<std::size_t>(y) * width_;
  }
  const std::uint32_t* Row(std::int32_t y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * width_;
  }
  std::uint32_t* Data() { return pixels_.data(); }
  const std::uint32_t* Data() const { return pixels_.data(); }

  bool Contains(std::int32_t x, std::int32_t y) const {
    // A negative coordinate becomes a very large unsigned one: one test per axis.
    return static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(width_) &&
           static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(height_);
  }
  std::uint32_t At(std::int32_t x, std::int32_t y) const { return Row(y)[x]; }
  void Set(std::int32_t x, std::int32_t y, std::uint32_t rgb) { Row(y)[x] = rgb; }

  // New size; the part of the picture that still fits is kept, new area gets `fill`.
  // Negative sizes count as 0. False, with the picture unchanged, when there is no
  // memory for the new size.
  bool Resize(std::int32_t width, std::int32_t height, std::uint32_t fill);
  void Fill(std::uint32_t rgb);
  // Sets memory aside for a picture of up to `pixels` pixels (without touching
  // it), so that resizes within it rearrange the rows where they are instead of
  // moving them to fresh memory. Without the memory nothing happens.
  void Reserve(std::size_t pixels);

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<std::uint32_t, detail::UnsetAllocator<std::uint32_t>> pixels_;
  void ResizeInPlace(std::int32_t width, std::int32_t height, std::uint32_t fill);
};

}  // namespace tk
