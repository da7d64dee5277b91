// The Koch snowflake drawn with the plain pen (MoveBy and TurnBy) in the real
// window; prints how long the drawing itself took. Usage: korvel-koch DEPTH
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "mKorvel.h"

namespace {

void Side(Stift* pen, double length, int depth) {
  if (depth == 0) {
    pen->MoveBy(length);
    return;
  }
  const double third = length / 3;
  Side(pen, third, depth - 1);
  pen->TurnBy(60);
  Side(pen, third, depth - 1);
  pen->TurnBy(-120);
  Side(pen, third, depth - 1);
  pen->TurnBy(60);
  Side(pen, third, depth - 1);
}

}  // namespace

int main(int argc, char** argv) {
  const int depth = argc > 1 ? std::atoi(argv[1]) : 7;
  const double width = 600;
  new Bildschirm();
  Stift* pen = new Stift();
  pen->MoveTo(100, 150);
  pen->PenDown();
  const auto start = std::chrono::steady_clock::now();
  for (int side = 0; side < 3; ++side) {
    Side(pen, width, depth);
    pen->TurnBy(-120);
  }
  ScreenForm->Update();  // the last part on the screen too
  const auto end = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(end - start).count();
  long segments = 3;
  for (int i = 0; i < depth; ++i) segments *= 4;
  std::printf("korvel depth=%d segments=%ld draw_ms=%.3f us_per_segment=%.4f\n", depth, segments, ms,
              ms * 1000 / static_cast<double>(segments));
  return 0;
}
