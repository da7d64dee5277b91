// Draws a square and ends without waiting for anybody, so it can run headless.
#include "mKorvel.h"

int main() {
  new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(10);
  pen->MoveTo(100, 100);
  pen->PenDown();
  for (int side = 0; side < 4; ++side) {
    pen->MoveBy(80);
    pen->TurnBy(90);
  }
  const bool drawn = ScreenForm->Canvas()->Pixel(140, 100) == ColorOf(10);
  pen->Release();
  return drawn ? 0 : 1;
}
