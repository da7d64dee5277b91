// Draws the star, then sets an alarm clock of its own (the renderer's goes
// with it) and waits for a signal that never comes, using no CPU time.
#include <unistd.h>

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
  alarm(3600);
  pause();
  screen->Release();
}
