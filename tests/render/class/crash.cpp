// Draws two sides, then uses a pen that was never made.
#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(10);
  pen->MoveTo(200, 200);
  pen->PenDown();
  pen->MoveBy(150);
  pen->TurnBy(144);
  pen->MoveBy(150);
  Buntstift* other = nullptr;
  if (screen != nullptr) pen = other;
  pen->MoveBy(150);
  screen->Release();
}
