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

// When the user has dismissed a box, for every backend's box alike: Enter,
// keypad Enter, Space or Escape; a left click whose press and release are both
// on the OK button, or both on the close button where the box draws one; the
// window's own close request. Each backend draws its box its own way and feeds
// the box's input here, in the coordinates `ok` and `close` are given in.
class BoxDismissal {
 public:
  explicit BoxDismissal(const TRect& ok, const TRect& close = {}) : ok_(ok), close_(close) {}
  // Each returns whether the box is dismissed now. `keycode` is SDL's.
  bool Key(std::int32_t keycode) const;
  bool Press(bool left, int x, int y);
  bool Release(bool left, int x, int y);
  bool CloseRequest() const { return true; }

 private:
  TRect ok_, close_;
  bool pressedOnOk_ = false, pressedOnClose_ = false;
};

// The box's colours, for the frames backends draw around it.
constexpr std::uint32_t kBoxText = 0x000000;

}  // namespace tk::sdl
