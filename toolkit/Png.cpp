/*
 * Writes bitmaps to PNG files and reads them back with libpng's simplified interface. Both
 * directions go through a separate 32-bit pixel buffer and differ from the bitmap only in the top
 * byte, which Save fills and Load clears. A failure returns false, with libpng's message if the
 * caller passed a string, and a failed Load leaves the output bitmap untouched.
 */
#include "toolkit/Png.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace tk::png {

bool Save(const Bitmap& bmp, const std::string& path, std::string* error) {
  png_image image;
  // libpng requires a zeroed structure with its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bmp.Width());
  image.height = static_cast<png_uint_32>(bmp.Height());
  image.format = PNG_FORMAT_BGRA;  // 0x00RRGGBB in little-endian memory is B, G, R, X
  std::vector<std::uint32_t> pixels(
      bmp.Data(), bmp.Data() + static_cast<std::size_t>(bmp.Width()) * bmp.Height());
  for (auto& p : pixels) p |= 0xFF000000u;  // opaque
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
  if (ok == 0 && error != nullptr) *error = image.message;
  png_image_free(&image);
  return ok != 0;
}

bool Load(const std::string& path, Bitmap& out, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    if (error != nullptr) *error = image.message;
    return false;
  }
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    if (error != nullptr) *error = image.message;
    png_image_free(&image);
    return false;
  }
  out = Bitmap(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height), 0);
  // Alpha is dropped without blending: 0x80FF0000 becomes 0x00FF0000, full red.
  for (std::size_t i = 0; i < pixels.size(); ++i) out.Data()[i] = pixels[i] & 0xFFFFFFu;
  return true;
}

}  // namespace tk::png
