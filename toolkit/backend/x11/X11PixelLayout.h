// How an X window's pixels lie in an image sent to the server: a TrueColor
// visual's channel masks, its depth, the bits a pixel takes and the server's byte
// order. Turns a part of a picture (0x00RRGGBB) into that layout. Pure memory, no
// X calls, so it can be tested headless.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "toolkit/Bitmap.h"

namespace tk::sdl {

class X11PixelLayout {
 public:
  // The layout, or none where it cannot be written: a mask empty, not one run of
  // bits, wider than 16 bits or outside the depth; masks that overlap; a depth
  // outside 1..32; bits a pixel other than 8, 16, 24 or 32, or fewer than the depth.
  static std::optional<X11PixelLayout> Make(std::uint64_t redMask, std::uint64_t greenMask,
                                            std::uint64_t blueMask, int depth, int bitsPerPixel,
                                            bool msbFirst);

  // Whether the picture's own memory can be sent as it is: 24 bits deep,
  // 0x00RRGGBB in 32-bit pixels. Such an image is sent in this processor's byte
  // order, which Xlib turns into the server's where they differ.
  bool IsPicturesOwn() const { return own_; }
  int BytesPerPixel() const { return bytes_; }
  bool MsbFirst() const { return msbFirst_; }
  // Bytes one row of `width` pixels takes, padded to 32 bits as the images are made.
  std::size_t Stride(std::int32_t width) const {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bytes_) + 3) &
           ~std::size_t{3};
  }

  // Writes `part` of the picture (which must lie inside it) to `out`, one row of
  // the part every `stride` bytes. Only the part's pixels are read and written.
  void Convert(const Bitmap& picture, const TRect& part, std::uint8_t* out,
               std::size_t stride) const;

 private:
  X11PixelLayout() = default;

  // A channel's 8-bit value at its place in the pixel, scaled to the channel's width.
  std::array<std::uint32_t, 256> red_{}, green_{}, blue_{};
  // Bits of the depth that no channel uses (a 32-bit visual's alpha): all set, so
  // the window is opaque.
  std::uint32_t fill_ = 0;
  int bytes_ = 4;
  bool msbFirst_ = false;
  bool own_ = false;
};

}  // namespace tk::sdl
