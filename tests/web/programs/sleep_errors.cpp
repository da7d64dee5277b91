// The page's sleeps given bad or past times, for the browser tests: prints one
// line per case, "<case> <result> <errno>", and ends by itself.
#include <errno.h>
#include <threads.h>
#include <time.h>

#include <cstdio>

#include "mKorvel.h"

int main() {
  new Bildschirm();
  const auto show = [](const char* name, int result) {
    std::printf("%s %d %d\n", name, result, result == -1 ? errno : 0);
    errno = 0;
  };
  const timespec badNs{0, 1'000'000'000};
  const timespec negativeNs{0, -1};
  const timespec negativeSec{-1, 0};
  const timespec zero{0, 0};
  show("nanosleep_ns_too_big", nanosleep(&badNs, nullptr));
  show("nanosleep_ns_negative", nanosleep(&negativeNs, nullptr));
  show("nanosleep_sec_negative", nanosleep(&negativeSec, nullptr));
  show("nanosleep_null", nanosleep(nullptr, nullptr));
  show("nanosleep_zero", nanosleep(&zero, nullptr));
  // clock_nanosleep gives the error number itself.
  show("clock_nanosleep_ns_too_big", clock_nanosleep(CLOCK_MONOTONIC, 0, &badNs, nullptr));
  show("clock_nanosleep_thread_clock", clock_nanosleep(CLOCK_THREAD_CPUTIME_ID, 0, &zero, nullptr));
  show("clock_nanosleep_abs_negative",
       clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &negativeSec, nullptr));
  // An absolute time in the past returns at once (not after as long as the
  // clock's value).
  timespec past{};
  clock_gettime(CLOCK_REALTIME, &past);
  past.tv_sec -= 1;
  show("clock_nanosleep_abs_past", clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &past, nullptr));
  show("clock_nanosleep_abs_zero", clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &zero, nullptr));
  // thrd_sleep gives -2 for an error other than an interruption.
  show("thrd_sleep_ns_too_big", thrd_sleep(&badNs, nullptr));
  show("thrd_sleep_zero", thrd_sleep(&zero, nullptr));
  std::fflush(stdout);
  return 0;
}
