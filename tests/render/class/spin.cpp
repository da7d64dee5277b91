// Draws the star, then waits for a key in a loop that never calls the library.
#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(10);
  pen->MoveTo(200, 200);
  pen->PenDown();
  for (int i = 0; i < 5; ++i) {
    pen->MoveBy(150);
    pen->TurnBy(144);
  }
  while (KeyBuffer->Buffer.empty()) {
  }
  screen->Release();
}
