// A student's "draw, then read the terminal" program, for the browser tests:
// five red discs, a line read from the terminal, a blue line, a second line
// read, and "Beenden". window.korvelLines: the lines as read.
#include <emscripten.h>

#include <iostream>
#include <string>

#include "PageDrawing.h"
#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  page::DrawDiscs(pen);
  EM_ASM({ window.korvelLines = []; });
  std::string line;
  std::getline(std::cin, line);
  EM_ASM({ window.korvelLines.push(UTF8ToString($0)); }, line.c_str());
  page::DrawLine(pen);
  std::getline(std::cin, line);
  EM_ASM({ window.korvelLines.push(UTF8ToString($0)); }, line.c_str());
  pen->Release();
  screen->Release();
  return 0;
}
