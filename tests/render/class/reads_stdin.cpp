// Asks for the star's size on the terminal; without an answer it takes 150.
#include <iostream>

#include "mKorvel.h"

int main() {
  int side = 0;
  std::cout << "Size? ";
  if (!(std::cin >> side)) side = 150;
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(10);
  pen->MoveTo(200, 200);
  pen->PenDown();
  for (int i = 0; i < 5; ++i) {
    pen->MoveBy(side);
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
