// Sleeps 2.7 s of its own time in every way a program can, between the strokes
// of a drawing, and checks that the clocks it reads moved on as far. Then waits
// with a time limit, as a program waits for another thread: 0.3 s, whatever its
// clocks say. Exit code 0 when the clocks moved; 1 and a line on standard error
// when not.
#include <semaphore.h>
#include <threads.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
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
  clock_gettime(CLOCK_REALTIME, &now);
  now.tv_nsec += 100'000'000;
  if (now.tv_nsec > 999'999'999) {
    now.tv_nsec -= 1'000'000'000;
    ++now.tv_sec;
  }
  clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &now, nullptr);
  pen->MoveBy(50);
  // Waits that end at their time limit, nobody waking them.
  std::mutex mutex;
  std::condition_variable nobody;
  std::unique_lock<std::mutex> lock(mutex);
  nobody.wait_for(lock, milliseconds(100));
  nobody.wait_until(lock, system_clock::now() + milliseconds(100));
  sem_t never;
  sem_init(&never, 0, 0);
  timespec soon{};
  clock_gettime(CLOCK_REALTIME, &soon);
  soon.tv_nsec += 100'000'000;
  if (soon.tv_nsec > 999'999'999) {
    soon.tv_nsec -= 1'000'000'000;
    ++soon.tv_sec;
  }
  sem_timedwait(&never, &soon);
  sem_destroy(&never);
  const auto slept = duration_cast<milliseconds>(steady_clock::now() - steady0).count();
  const std::uint32_t ticks = tk::GetTickCount() - ticks0;
  pen->Release();
  screen->Release();
  if (slept < 2700 || ticks < 2700) {
    std::fprintf(stderr, "the clocks moved %lld ms (steady_clock) and %u ms (GetTickCount)\n",
                 static_cast<long long>(slept), ticks);
    return 1;
  }
  return 0;
}
