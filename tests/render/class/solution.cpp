// The teacher's solution: a red star and a line of text, until a double-click.
#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(10);  // red
  pen->MoveTo(200, 200);
  pen->PenDown();
  for (int i = 0; i < 5; ++i) {
    pen->MoveBy(150);
    pen->TurnBy(144);
  }
  pen->PenUp();
  pen->MoveTo(200, 260);
  pen->Print("Ein Stern für Sie");
  Maus* mouse = new Maus();
  while (!mouse->DoubleClick()) {
  }
  mouse->Release();
  pen->Release();
  screen->Release();
}
