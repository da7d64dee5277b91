// Sleeps 2.6 s of its own time in every way a program can, between the strokes
// of a drawing, and checks that the clocks it reads moved on as far. Exit code 0
// when they did; 1 and a line on standard error when not.
#include <threads.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "mKorvel.h"

int main() {
  using namespace std::chrono;
  Bildschirm* screen = new Bildschirm();
  Stift* pen = new Stift();
  pen->MoveTo(500, 300);
  pen->PenDown();
  const auto steady0 = steady_clock::now();
  const std::uint32_t ticks0 = tk::GetTickCount();
  for (int i = 0; i < 50; ++i) {  // 1 s
    pen->MoveBy(4);
    pen->TurnBy(7);
    std::this_thread::sleep_for(milliseconds(20));
  }
  std::this_thread::sleep_until(steady_clock::now() + milliseconds(300));
  std::this_thread::sleep_until(system_clock::now() + milliseconds(100));
  usleep(200'000);
  sleep(0);
  sleep(1);
  const timespec tenth{0, 100'000'000};
  nanosleep(&tenth, nullptr);
  clock_nanosleep(CLOCK_MONOTONIC, 0, &tenth, nullptr);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  now.tv_nsec += 100'000'000;
  if (now.tv_nsec > 999'999'999) {
    now.tv_nsec -= 1'000'000'000;
    ++now.tv_sec;
  }
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &now, nullptr);
  thrd_sleep(&tenth, nullptr);
  pen->MoveBy(50);
  const auto slept = duration_cast<milliseconds>(steady_clock::now() - steady0).count();
  const std::uint32_t ticks = tk::GetTickCount() - ticks0;
  pen->Release();
  screen->Release();
  if (slept < 2600 || ticks < 2600) {
    std::fprintf(stderr, "the clocks moved %lld ms (steady_clock) and %u ms (GetTickCount)\n",
                 static_cast<long long>(slept), ticks);
    return 1;
  }
  return 0;
}
