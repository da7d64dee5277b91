// A Koch snowflake in colour: each of its three sides in its own colour code.
#include "mKorvel.h"

namespace {

// One side of the snowflake: a straight line at depth 0; otherwise four sides a
// third as long, with turns of 60, -120 and 60 degrees between them.
void KochSide(Buntstift* pen, double length, int depth) {
  if (depth == 0) {
    pen->MoveBy(length);
    return;
  }
  const double third = length / 3;
  KochSide(pen, third, depth - 1);
  pen->TurnBy(60);
  KochSide(pen, third, depth - 1);
  pen->TurnBy(-120);
  KochSide(pen, third, depth - 1);
  pen->TurnBy(60);
  KochSide(pen, third, depth - 1);
}

}  // namespace

int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetLineWidth(2);

  const double size = 480;
  pen->MoveTo(screen->GetWidth() / 2.0 - size / 2, screen->GetHeight() / 2.0 - size / 3);
  pen->PenDown();
  const int colours[3] = {1, 10, 5};  // blue, red, green
  for (const int colour : colours) {
    pen->SetColor(colour);
    KochSide(pen, size, 4);
    pen->TurnBy(-120);  // clockwise on the screen: the flake points outwards
  }

  Maus* mouse = new Maus();
  while (!mouse->DoubleClick()) {
  }
  mouse->Release();
  pen->Release();
  screen->Release();
  return 0;
}
