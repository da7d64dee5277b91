// PNG files of pictures: for the project's tests and image tools, not for programs.
#pragma once

#include <string>

#include "toolkit/Bitmap.h"

namespace tk::png {

// Writes the picture as an 8-bit RGB PNG; false (with `error` set) on failure.
bool Save(const Bitmap& bmp, const std::string& path, std::string* error = nullptr);
// Reads a PNG of any kind into XRGB pixels; false (with `error` set) on failure.
bool Load(const std::string& path, Bitmap& out, std::string* error = nullptr);

}  // namespace tk::png
