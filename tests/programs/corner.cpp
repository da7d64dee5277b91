// A student's program that marks the bottom right corner of its window: each
// time a key is typed it paints the whole window black, then a white 40x40
// square 20 pixels in from that corner, at the window's size then, and prints
//   square W H
// It ends when the window is double-clicked or closed.
#include <unistd.h>

#include <cstdio>

#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetFillPattern(1);
  Maus* mouse = new Maus();
  std::printf("READY\n");
  std::fflush(stdout);
  std::size_t seen = 0;
  while (!mouse->DoubleClick()) {
    if (KeyBuffer->Buffer.size() > seen) {
      seen = KeyBuffer->Buffer.size();
      const int w = screen->GetWidth(), h = screen->GetHeight();
      pen->SetColor(0);  // black
      pen->MoveTo(0, 0);
      pen->DrawRectangle(w, h);
      pen->SetColor(11);  // white
      pen->MoveTo(w - 60, h - 60);
      pen->DrawRectangle(40, 40);
      std::printf("square %d %d\n", w, h);
      std::fflush(stdout);
    }
    usleep(2000);  // a person types slowly; the loop need not spin
  }
  mouse->Release();
  pen->Release();
  screen->Release();
  return 0;
}
