// A square and a spiral with the plain pen. Double-click the window to end.
#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Stift* pen = new Stift();

  // A square of 200 pixels: four sides, a quarter turn after each.
  pen->MoveTo(100, 300);
  pen->PenDown();
  for (int side = 0; side < 4; ++side) {
    pen->MoveBy(200);
    pen->TurnBy(90);
  }

  // A spiral: every side a little longer, every turn a little less than square.
  pen->PenUp();
  pen->MoveTo(600, 200);
  pen->TurnTo(0);
  pen->PenDown();
  for (int side = 1; side <= 120; ++side) {
    pen->MoveBy(side * 2.5);
    pen->TurnBy(89);
  }

  pen->PenUp();
  pen->MoveTo(100, 40);
  pen->WriteText("Doppelklick beendet das Programm.");

  Maus* mouse = new Maus();
  while (!mouse->DoubleClick()) {
  }
  mouse->Release();
  pen->Release();
  screen->Release();  // "Beenden"
  return 0;
}
