// A program that waits on the tick counter without pumping, for the browser
// tests: draws a line, waits 5 s reading only GetTickCount, draws a second
// line, and ends on a double-click.
#include "mKorvel.h"
#include "toolkit/System.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(1);  // blue
  pen->SetLineWidth(5);
  pen->MoveTo(50, 50);
  pen->PenDown();
  pen->MoveTo(250, 50);
  const std::uint32_t start = tk::GetTickCount();
  while (tk::GetTickCount() - start < 5000) {
  }
  pen->MoveTo(250, 150);
  Maus* mouse = new Maus();
  while (!mouse->DoubleClick()) {
  }
  mouse->Release();
  pen->Release();
  screen->Release();
  return 0;
}
