// The end-to-end tests' second program, written as a student's would be: on the
// window it paints a black ground and two rectangles with a red, solidly filling
// pen in Erase mode, one before and one after writing a text (both must come out
// white), then writes every code the keyboard buffer gains to standard output,
// one line each, until the window is double-clicked or closed.
#include <unistd.h>

#include <cstdio>

#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  screen->Redraw();
  Buntstift* pen = new Buntstift();
  pen->SetFillPattern(1);
  pen->SetColor(0);
  pen->MoveTo(20, 20);
  pen->DrawRectangle(260, 100);  // the black ground, 20..279 x 20..119
  pen->SetColor(10);
  pen->SetErase();
  pen->MoveTo(40, 40);
  pen->DrawRectangle(60, 60);  // before the text: 40..99 x 40..99
  pen->MoveTo(120, 40);
  pen->Print("x");
  pen->MoveTo(180, 40);
  pen->DrawRectangle(60, 60);  // after it: 180..239 x 40..99
  pen->SetNormal();
  std::printf("READY\n");
  std::fflush(stdout);

  Maus* mouse = new Maus();
  std::size_t shown = 0;
  while (!mouse->DoubleClick()) {
    const std::string& keys = KeyBuffer->Buffer;
    for (; shown < keys.size(); ++shown) {
      std::printf("%d\n", static_cast<unsigned char>(keys[shown]));
    }
    std::fflush(stdout);
    usleep(2000);  // a person types slowly; the loop need not spin
  }
  mouse->Release();
  pen->Release();
  screen->Release();
  return 0;
}
