// The solution, drawn slowly: half a second between the strokes.
#include <chrono>
#include <thread>

#include "mKorvel.h"

// Draws a star stroke by stroke, then a line of text, and waits for a double-click before
// releasing everything.
int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(10);
  pen->MoveTo(200, 200);
  pen->PenDown();
  for (int i = 0; i < 5; ++i) {
    pen->MoveBy(150);
    pen->TurnBy(144);
    // Runs after the fifth stroke too, so 5 x 500 = 2500 ms of sleep precede the text.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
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
