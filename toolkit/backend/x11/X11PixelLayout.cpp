/*
 * Turns a window's channel masks, depth and pixel size into three 256-entry lookup tables plus
 * constant fill bits, then uses them to rewrite picture pixels in that format. Make rejects
 * formats it cannot represent before building any table, so Convert works without checks of its
 * own. Convert picks the row loop for the pixel size and byte order, and that loop ORs one entry
 * per channel with the fill.
 */
#include "toolkit/backend/x11/X11PixelLayout.h"

#include <bit>

namespace tk::sdl {

namespace {

// A mask's lowest bit and width; width 0 when it is empty or not one run of bits.
struct Channel {
  int shift = 0;
  int width = 0;
};

Channel ChannelOf(std::uint64_t mask) {
  if (mask == 0) return {};
  // For 0xF800 the shift is 11 and the run 0x1F, giving width 5. The zero test above must come
  // first, as a zero mask would give a shift of 64.
  const int shift = std::countr_zero(mask);
  const std::uint64_t run = mask >> shift;
  // Adding one to an unbroken run of low ones clears them all, so any common bit left means a gap
  // in the mask.
  if ((run & (run + 1)) != 0) return {};
  return {shift, std::popcount(run)};
}

// An 8-bit value widened or narrowed to `width` bits: the top bits where it is
// narrower, the bits repeated below where it is wider (255 becomes all ones).
std::uint32_t Scale(std::uint32_t v, int width) {
  std::uint32_t out = 0;
  // Width 5 takes one pass, v >> 3, so 255 gives 31. Width 10 takes two, v << 2 then v >> 6, so
  // 255 gives 1020 | 3 = 1023.
  for (int filled = 0; filled < width; filled += 8) {
    const int shift = width - 8 - filled;
    out |= shift >= 0 ? v << shift : v >> -shift;
  }
  return out;
}

template <int Bytes, bool Msb>
void ConvertRows(const Bitmap& picture, const TRect& part, std::uint8_t* out, std::size_t stride,
                 const std::uint32_t* red, const std::uint32_t* green, const std::uint32_t* blue,
                 std::uint32_t fill) {
  const std::int32_t width = part.Right - part.Left;
  for (std::int32_t y = part.Top; y < part.Bottom; ++y) {
    const std::uint32_t* in = picture.Row(y) + part.Left;
    std::uint8_t* o = out + static_cast<std::size_t>(y - part.Top) * stride;
    for (std::int32_t x = 0; x < width; ++x, o += Bytes) {
      const std::uint32_t rgb = in[x];
      const std::uint32_t p =
          red[(rgb >> 16) & 0xFF] | green[(rgb >> 8) & 0xFF] | blue[rgb & 0xFF] | fill;
      for (int i = 0; i < Bytes; ++i) {
        // With two bytes, 0xF800 is stored as F8 00 when Msb is set, otherwise as 00 F8, whatever
        // this processor's own order.
        o[i] = static_cast<std::uint8_t>(p >> (8 * (Msb ? Bytes - 1 - i : i)));
      }
    }
  }
}

}  // namespace

std::optional<X11PixelLayout> X11PixelLayout::Make(std::uint64_t redMask, std::uint64_t greenMask,
                                                   std::uint64_t blueMask, int depth,
                                                   int bitsPerPixel, bool msbFirst) {
  if (depth < 1 || depth > 32) return std::nullopt;
  if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
    return std::nullopt;
  if (bitsPerPixel < depth) return std::nullopt;
  // The 64-bit one keeps the shift defined at depth 32.
  const std::uint64_t depthMask = (std::uint64_t{1} << depth) - 1;
  const std::uint64_t masks[3] = {redMask, greenMask, blueMask};
  Channel channels[3];
  for (int i = 0; i < 3; ++i) {
    channels[i] = ChannelOf(masks[i]);
    if (channels[i].width == 0 || channels[i].width > 16 || (masks[i] & ~depthMask) != 0)
      return std::nullopt;
  }
  if ((redMask & greenMask) != 0 || (redMask & blueMask) != 0 || (greenMask & blueMask) != 0)
    return std::nullopt;

  X11PixelLayout layout;
  std::array<std::uint32_t, 256>* tables[3] = {&layout.red_, &layout.green_, &layout.blue_};
  for (int i = 0; i < 3; ++i) {
    for (std::uint32_t v = 0; v < 256; ++v) {
      (*tables[i])[v] = Scale(v, channels[i].width) << channels[i].shift;
    }
  }
  // Depth 32 with three 8-bit channels in the low 24 bits gives 0xFF000000; depth 24 with the same
  // masks gives 0.
  layout.fill_ = static_cast<std::uint32_t>(depthMask & ~(redMask | greenMask | blueMask));
  layout.bytes_ = bitsPerPixel / 8;
  layout.msbFirst_ = msbFirst;
  layout.own_ = depth == 24 && bitsPerPixel == 32 && redMask == 0xFF0000 && greenMask == 0xFF00 &&
                blueMask == 0xFF;
  return layout;
}

void X11PixelLayout::Convert(const Bitmap& picture, const TRect& part, std::uint8_t* out,
                             std::size_t stride) const {
  const std::uint32_t* r = red_.data();
  const std::uint32_t* g = green_.data();
  const std::uint32_t* b = blue_.data();
  // The key is twice the byte count, plus one for most significant byte first. Make admits only 1
  // to 4 bytes, so the default is reached by 9 alone.
  switch (bytes_ * 2 + (msbFirst_ ? 1 : 0)) {
    case 2: ConvertRows<1, false>(picture, part, out, stride, r, g, b, fill_); break;
    case 3: ConvertRows<1, true>(picture, part, out, stride, r, g, b, fill_); break;
    case 4: ConvertRows<2, false>(picture, part, out, stride, r, g, b, fill_); break;
    case 5: ConvertRows<2, true>(picture, part, out, stride, r, g, b, fill_); break;
    case 6: ConvertRows<3, false>(picture, part, out, stride, r, g, b, fill_); break;
    case 7: ConvertRows<3, true>(picture, part, out, stride, r, g, b, fill_); break;
    case 8: ConvertRows<4, false>(picture, part, out, stride, r, g, b, fill_); break;
    default: ConvertRows<4, true>(picture, part, out, stride, r, g, b, fill_); break;
  }
}

}  // namespace tk::sdl
