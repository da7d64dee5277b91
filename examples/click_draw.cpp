// Click to draw: every left click adds a corner, joined to the one before by a
// line; a right click puts a red dot. A double-click joins the last corner to the
// first and ends.
#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(1);  // blue
  pen->SetLineWidth(2);
  Buntstift* dots = new Buntstift();
  dots->SetColor(10);       // red
  dots->SetFillPattern(1);  // filled
  Maus* mouse = new Maus();

  // A click is the button coming up: LeftClicked and RightClicked stay true after
  // the first click, so the loop watches LeftDown and RightDown change instead.
  bool leftWasDown = false, rightWasDown = false;
  bool first = true;
  double firstX = 0, firstY = 0;
  while (!mouse->TakeDoubleClick()) {  // polls: X, Y and the flags are fresh
    if (leftWasDown && !mouse->LeftDown) {
      pen->MoveTo(mouse->X, mouse->Y);
      if (first) {
        firstX = mouse->X;
        firstY = mouse->Y;
        pen->PenDown();
        first = false;
      }
    }
    if (rightWasDown && !mouse->RightDown) {
      dots->MoveTo(mouse->X, mouse->Y);
      dots->DrawCircle(5);
    }
    leftWasDown = mouse->LeftDown;
    rightWasDown = mouse->RightDown;
  }
  if (!first) pen->MoveTo(firstX, firstY);  // close the shape

  mouse->Release();
  dots->Release();
  pen->Release();
  screen->Release();
  return 0;
}
