// A student's program with two screens: the second is made while the first one's
// window is maximised. It prints the size the second screen gives, fills a 20 x 20
// square just inside the bottom right corner of that size, and waits for a
// double-click; releasing the screen then shows "Beenden".
//
// Prints "size=<width>x<height>" and ends with exit code 0.
#include <cstdio>

#include "mKorvel.h"

// Held to the end, as a program holds what it does not release.
Bildschirm* first = nullptr;

int main() {
  first = new Bildschirm();
  Bildschirm* screen = new Bildschirm();
  const int w = screen->GetWidth();
  const int h = screen->GetHeight();
  std::printf("size=%dx%d\n", w, h);
  std::fflush(stdout);
  Buntstift* pen = new Buntstift();
  pen->SetFillPattern(1);
  pen->MoveTo(w - 25, h - 25);
  pen->DrawRectangle(20, 20);
  Maus* mouse = new Maus();
  while (!mouse->DoubleClick()) {
  }
  mouse->Release();
  pen->Release();
  screen->Release();
  return 0;
}
