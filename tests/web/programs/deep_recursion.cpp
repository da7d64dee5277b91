// A recursion thousands of calls deep with a pen operation at every level, for
// the browser tests: the browser's turns come at any depth, and each saves the
// whole stack of calls. Draws a line of dots, then ends on a double-click.
#include "mKorvel.h"

namespace {

void Walk(Stift* pen, int depth) {
  if (depth == 0) {
    // Long enough at the deepest level for the browser's turns to come there.
    for (int i = 0; i < 2'000'000; ++i) pen->TurnBy(0);
    return;
  }
  pen->MoveBy(0.05);  // 20 levels a pixel
  Walk(pen, depth - 1);
  pen->TurnBy(0);  // after the call: every level keeps its frame
}

}  // namespace

int main() {
  Bildschirm* screen = new Bildschirm();
  Stift* pen = new Stift();
  pen->MoveTo(20, 100);
  pen->TurnTo(0);  // to the right
  pen->PenDown();
  Walk(pen, 6000);  // 300 pixels, from x 20 to 320
  Maus* mouse = new Maus();
  while (!mouse->DoubleClick()) {
  }
  mouse->Release();
  pen->Release();
  screen->Release();
  return 0;
}
