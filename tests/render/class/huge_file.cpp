// Draws the star, then logs into a file without end.
#include <fstream>
#include <string>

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
  std::ofstream log("log.txt");
  const std::string line(1023, 'x');
  for (;;) log << line << '\n';
  screen->Release();
}
