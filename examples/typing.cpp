// Typing: every character typed into the window is written with the pen; Enter
// starts a new line. Double-click the window to end.
#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(5);  // green
  const double left = 40;
  double line = 40;
  pen->MoveTo(left, line);
  pen->WriteText("Tippen Sie etwas:");
  line += 20;
  pen->MoveTo(left, line);

  Maus* mouse = new Maus();
  std::size_t shown = 0;
  while (!mouse->DoubleClick()) {
    // The keyboard buffer holds every key so far; write what is new.
    const std::string& keys = KeyBuffer->Buffer;
    for (; shown < keys.size(); ++shown) {
      const auto code = static_cast<unsigned char>(keys[shown]);
      if (code == 13) {  // the character of Enter
        line += 16;
        pen->MoveTo(left, line);
      } else if (code >= 32) {  // the codes below are keys like F1 or the arrows
        pen->WriteText(std::string(1, static_cast<char>(code)));
      }
    }
  }
  mouse->Release();
  pen->Release();
  screen->Release();
  return 0;
}
