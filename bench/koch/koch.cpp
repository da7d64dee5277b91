// The Koch snowflake drawn with the plain pen (MoveBy and TurnBy) in the real
// window; prints how long the drawing itself took. Usage: korvel-koch DEPTH
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "mKorvel.h"
#include "toolkit/TestHooks.h"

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
  ScreenForm->Update();
  tk::hooks::ResetPresentStats();  // count the drawing's presents only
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
  const tk::hooks::PresentStats presents = tk::hooks::GetPresentStats();
  std::printf(
      "korvel depth=%d segments=%ld draw_ms=%.3f us_per_segment=%.4f presents=%llu "
      "pixels_per_present=%.0f "
      "max_present_latency_ms=%.1f\n",
      depth, segments, ms, ms * 1000 / static_cast<double>(segments),
      static_cast<unsigned long long>(presents.Presents),
      presents.Presents
          ? static_cast<double>(presents.Pixels) / static_cast<double>(presents.Presents)
          : 0.0,
      static_cast<double>(presents.MaxLatencyNs) / 1e6);
  return 0;
}
