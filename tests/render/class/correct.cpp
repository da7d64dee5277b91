// Written otherwise, drawing the same.
#include <cmath>

#include "mKorvel.h"

// Draws a red star and a line of text, then waits for a double-click; five turns of 180 - 36 = 144
// degrees make 720, two full circles, so the star closes.
static void Star(Buntstift* pen, double side) {
  int corners = 0;
  while (corners < 5) {
    pen->MoveBy(side);
    pen->TurnBy(180 - 36);
    corners = corners + 1;
  }
}

int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(10);
  pen->MoveTo(200, 200);
  pen->PenDown();
  Star(pen, 150);
  pen->PenUp();
  pen->MoveTo(200, 260);
  pen->Print("Ein Stern für Sie");
  Maus* mouse = new Maus();
  while (!mouse->DoubleClick()) {
  }
  mouse->Release();
  pen->Release();
  screen->Release();
  return 0;
}
