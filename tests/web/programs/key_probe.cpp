// Shows what the keyboard buffer received, for the browser tests: byte i of the
// buffer becomes pixel (i, 0) with red = the byte and green = 1 (so it cannot be
// mistaken for the white background). Double-click to end.
#include "PageDrawing.h"
#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  page::ShowKeysUntilDoubleClick();
  screen->Release();
  return 0;
}
