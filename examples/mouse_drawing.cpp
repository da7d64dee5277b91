// Drawing with the mouse: while the left button is down, a line follows the
// pointer. Double-click the window to end.
#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(1);  // blue
  pen->SetLineWidth(3);
  Maus* mouse = new Maus();

  bool drawing = false;
  while (!mouse->DoubleClick()) {  // each query also copies the mouse state
    if (mouse->LeftDown) {
      if (!drawing) {
        // Start a new line where the button went down.
        pen->PenUp();
        pen->MoveTo(mouse->X, mouse->Y);
        pen->PenDown();
        drawing = true;
      } else if (mouse->X != pen->GetX() || mouse->Y != pen->GetY()) {
        pen->MoveTo(mouse->X, mouse->Y);
      }
    } else {
      drawing = false;
    }
  }
  mouse->Release();
  pen->Release();
  screen->Release();
  return 0;
}
