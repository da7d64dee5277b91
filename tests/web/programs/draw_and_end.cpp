// A student's program that draws and ends without waiting for anything: five red
// discs, then it returns from main at once (draw_and_end.html) or after a busy
// loop of 300 ms on its own clock (draw_and_end.html?busy), never giving the
// browser a turn. The page must keep what was drawn.
#include <chrono>
#include <string>

#include "PageDrawing.h"
#include "mKorvel.h"

int main(int argc, char** argv) {
  const std::string how = argc > 1 ? argv[1] : "";
  new Bildschirm();
  Buntstift* pen = new Buntstift();
  page::DrawDiscs(pen);
  if (how == "busy") {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
    }
  }
  return 0;
}
