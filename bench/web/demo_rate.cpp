// The demonstration's pace in a page: runs the scene (both balls, the
// double-click query) for a few seconds at its real pace and prints the
// main-loop turns per second (each turn moves each ball one step) and the
// presents. The page's own frame rate is counted by scripts/bench-web.
// Usage: demo_rate.html?SECONDS
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "mBall1.h"
#include "mReibBall.h"
#include "mspielfeld.h"
#include "toolkit/TestHooks.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  auto* screen = new Bildschirm();
  auto* field = new spielfeld(screen);
  auto* ball = new ball1(field->GetLeft() + 50, field->GetTop() + 50, 1.0);
  auto* friction = new ReibBall(field->GetRight() - 50, field->GetTop() + 50, -1.0);
  ball->SetField(field);
  friction->SetField(field);
  auto* mouse = new Maus();
  tk::hooks::ResetPresentStats();
  const auto start = Clock::now();
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  long turns = 0;
  while (Clock::now() < end) {
    ball->Move();
    friction->Move();
    mouse->DoubleClick();
    ++turns;
  }
  const double total = std::chrono::duration<double>(Clock::now() - start).count();
  const tk::hooks::PresentStats presents = tk::hooks::GetPresentStats();
  std::printf("turns=%ld seconds=%.2f turns_per_second=%.1f presents_per_second=%.1f\n", turns,
              total, turns / total, presents.Presents / total);
  return 0;
}
