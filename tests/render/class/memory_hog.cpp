// Draws the star, then keeps a list of every stroke it could ever draw.
#include <vector>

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
  std::vector<std::vector<double>> strokes;
  for (;;) strokes.emplace_back(1 << 20, 1.0);
  screen->Release();
}
