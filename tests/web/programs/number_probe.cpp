// Puts numbers as the program formats them into the window's caption (the
// page's title), for the browser tests: the decimal separator follows the
// browser's language. Double-click to end.
#include "mKorvel.h"
#include "toolkit/System.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  ScreenForm->SetCaption(tk::FloatToStr(2.5) + " " + tk::FloatToStr(-0.125));
  Maus* mouse = new Maus();
  while (!mouse->DoubleClick()) {
  }
  mouse->Release();
  screen->Release();
  return 0;
}
