// Shows what the keyboard buffer received, for the browser tests: byte i of the
// buffer becomes pixel (i, 0) with red = the byte and green = 1 (so it cannot be
// mistaken for the white background). Double-click to end.
#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Maus* mouse = new Maus();
  std::size_t shown = 0;
  while (!mouse->DoubleClick()) {
    const std::string& keys = KeyBuffer->Buffer;
    for (; shown < keys.size(); ++shown) {
      const auto code = static_cast<unsigned char>(keys[shown]);
      ScreenForm->Canvas()->SetPixel(static_cast<std::int32_t>(shown), 0, code | 0x000100);
    }
  }
  mouse->Release();
  screen->Release();
  return 0;
}
