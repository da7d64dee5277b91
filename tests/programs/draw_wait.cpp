// A student's program that draws five red discs and then waits outside the
// library, as a program does that sleeps or computes before its end. Once drawn
// it prints
//   drawn
// and it returns from main with exit code 0 once a file named draw-wait-enough
// appears in its working directory (the test's "enough"), or after two minutes.
//
//   korvel-prog-draw-wait [sleep]   sleeps, in steps of 10 ms
//   korvel-prog-draw-wait busy      spins on its own clock
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "mKorvel.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "sleep";
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(10);  // red
  pen->SetFillPattern(1);
  for (int i = 0; i < 5; ++i) {
    pen->MoveTo(100 + 120 * i, 200);
    pen->DrawCircle(40);
  }
  std::printf("drawn\n");
  std::fflush(stdout);
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  // Looked for every 10 ms, on the program's own clock: a busy
  // wait stays busy in between.
  auto next = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < until) {
    if (std::chrono::steady_clock::now() >= next) {
      if (std::filesystem::exists("draw-wait-enough")) break;
      next += std::chrono::milliseconds(10);
    }
    if (mode != "busy") std::this_thread::sleep_until(next);
  }
  pen->Release();
  (void)screen;
  return 0;
}
