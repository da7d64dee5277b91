// What a short sleep costs in a page: for each duration, a run of usleep calls
// (each after one pen step, as an animation does) and the mean time one took,
// against the time asked for. Prints one line per duration:
//   sleep asked_us=<us> calls=<n> mean_us=<us>
// Usage: sleep_rate.html
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "mKorvel.h"

int main() {
  using Clock = std::chrono::steady_clock;
  new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->MoveTo(100, 100);
  pen->PenDown();
  for (const long us : {0L, 100L, 1000L, 2000L, 4000L, 10000L, 20000L}) {
    const int calls = us < 2000 ? 400 : static_cast<int>(400'000 / us);
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) {
      pen->TurnBy(1);
      pen->MoveBy(1);
      usleep(static_cast<useconds_t>(us));
    }
    const double total = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    std::printf("sleep asked_us=%ld calls=%d mean_us=%.0f\n", us, calls, total / calls);
  }
  pen->Release();
  return 0;
}
