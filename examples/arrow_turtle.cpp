// A turtle steered with the arrow keys: Up walks forward, Down walks back, Left
// and Right turn it, Space lifts or lowers the pen. A small circle in invert mode
// shows where the turtle stands. Double-click the window to end.
#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(5);  // green
  pen->SetLineWidth(2);
  pen->MoveTo(screen->GetWidth() / 2, screen->GetHeight() / 2);
  pen->PenDown();
  pen->TurnTo(90);  // facing up

  Stift* marker = new Stift();
  marker->SetInvert();  // drawing the circle twice leaves the picture as it was
  marker->MoveTo(pen->GetX(), pen->GetY());
  marker->DrawCircle(6);

  Maus* mouse = new Maus();
  std::size_t seen = 0;  // how much of the keyboard buffer has been handled
  bool down = true;
  while (!mouse->DoubleClick()) {  // each query lets the window handle its events
    const std::string& keys = KeyBuffer->Buffer;
    for (; seen < keys.size(); ++seen) {
      marker->DrawCircle(6);  // the circle goes, the picture under it comes back
      switch (static_cast<unsigned char>(keys[seen])) {
        case 24: pen->MoveBy(20); break;   // Up
        case 27: pen->MoveBy(-20); break;  // Down
        case 26: pen->TurnBy(30); break;   // Left: turns are counter-clockwise
        case 23: pen->TurnBy(-30); break;  // Right
        case ' ':
          down = !down;
          if (down) {
            pen->PenDown();
          } else {
            pen->PenUp();
          }
          break;
        default: break;  // any other key does nothing
      }
      marker->MoveTo(pen->GetX(), pen->GetY());
      marker->DrawCircle(6);
    }
  }
  mouse->Release();
  marker->Release();
  pen->Release();
  screen->Release();
  return 0;
}
