// A student's "draw, then read the terminal" program, for the browser tests:
// five red discs, a line read from the terminal, a blue line, a second line
// read, and "Beenden". window.korvelLines: the lines as read.
#include <emscripten.h>

#include <iostream>
#include <string>

#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(10);  // red
  pen->SetFillPattern(1);
  for (int i = 0; i < 5; ++i) {
    pen->MoveTo(60 + 60 * i, 100);
    pen->DrawCircle(20);
  }
  EM_ASM({ window.korvelLines = []; });
  std::string line;
  std::getline(std::cin, line);
  EM_ASM({ window.korvelLines.push(UTF8ToString($0)); }, line.c_str());
  pen->SetColor(1);  // blue
  pen->SetLineWidth(5);
  pen->MoveTo(50, 200);
  pen->PenDown();
  pen->MoveTo(350, 200);
  std::getline(std::cin, line);
  EM_ASM({ window.korvelLines.push(UTF8ToString($0)); }, line.c_str());
  pen->Release();
  screen->Release();
  return 0;
}
