// The golden pen picture in a page: the same drawing as the unit test's, on the
// page's canvas (the test gives the page a 320 x 240 viewport). Double-click to end.
#include "mKorvel.h"
#include "support/PenDrawing.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  DrawGoldenPenPicture();
  Maus* mouse = new Maus();
  while (!mouse->DoubleClick()) {
  }
  mouse->Release();
  screen->Release();
  return 0;
}
