// A student's program that draws five red discs and then waits outside the
// library, as a program does that sleeps or computes before its end. Once drawn
// it prints
//   drawn
// and it returns from main with exit code 0 once it gets SIGUSR1 (the test's
// "enough"), or after two minutes.
//
//   korvel-prog-draw-wait [sleep]   sleeps, in steps of 10 ms
//   korvel-prog-draw-wait busy      spins on its own clock
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "mKorvel.h"

namespace {
volatile std::sig_atomic_t g_enough = 0;
void OnEnough(int) { g_enough = 1; }
}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "sleep";
  std::signal(SIGUSR1, OnEnough);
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
  while (g_enough == 0 && std::chrono::steady_clock::now() < until) {
    if (mode != "busy") std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pen->Release();
  (void)screen;
  return 0;
}
