// Our own modal message box: a small window sized to its text, with one OK button.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/Bitmap.h"

namespace tk::sdl {

struct BoxRequest {
  std::string Text;
  std::string Caption;
  bool ErrorIcon = false;
  std::optional<std::int32_t> X, Y;  // top-left on the screen; centred when empty
};

// Shows the box and returns when the user has dismissed it.
void RunMessageBox(const BoxRequest& request);

// The box's picture as it is shown, and where its text and its button are in it.
struct BoxPicture {
  Bitmap Picture;
  TRect Text;
  TRect Button;
};
BoxPicture PaintBox(const BoxRequest& request);

// The keys that dismiss a box, as its OK button would (an SDL keycode).
bool DismissesTheBox(std::int32_t keycode);
bool Inside(const TRect& r, int x, int y);

// The box's colours, for the frames backends draw around it.
constexpr std::uint32_t kBoxText = 0x000000;

}  // namespace tk::sdl
