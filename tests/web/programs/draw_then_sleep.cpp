// A student's "draw, then sleep" program, for the browser tests: five red discs,
// then a sleep of 1.5 s (2 s for sleep(), which counts whole seconds) with the
// function named by the page's argument (draw_then_sleep.html?usleep), then a
// blue line, and then, as key_probe does, byte i of the keyboard buffer as pixel
// (i, 0) with red = the byte and green = 1. Ends on a double-click.
// window.korvelDrawnAt and window.korvelSleptAt: performance.now() when the
// discs were drawn and when the sleep returned.
#include <SDL.h>
#include <emscripten.h>
#include <threads.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "PageDrawing.h"
#include "mKorvel.h"

namespace {

bool SleepWith(const std::string& how) {
  using namespace std::chrono_literals;
  if (how == "sleep_for") {
    std::this_thread::sleep_for(1500ms);
  } else if (how == "sleep_until") {
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + 1500ms);
  } else if (how == "nanosleep") {
    const timespec ts{1, 500'000'000};
    nanosleep(&ts, nullptr);
  } else if (how == "usleep") {
    usleep(1'500'000);
  } else if (how == "sleep") {
    sleep(2);
  } else if (how == "clock_nanosleep") {
    const timespec ts{1, 500'000'000};
    clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
  } else if (how == "clock_nanosleep_abs") {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += 1;
    ts.tv_nsec += 500'000'000;
    if (ts.tv_nsec >= 1'000'000'000) {
      ts.tv_nsec -= 1'000'000'000;
      ++ts.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
  } else if (how == "thrd_sleep") {
    const timespec ts{1, 500'000'000};
    thrd_sleep(&ts, nullptr);
  } else if (how == "SDL_Delay") {
    SDL_Delay(1500);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string how = argc > 1 ? argv[1] : "sleep_for";
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  page::DrawDiscs(pen);
  EM_ASM({ window.korvelDrawnAt = performance.now(); });
  if (!SleepWith(how)) {
    std::fprintf(stderr, "draw_then_sleep: unknown sleep '%s'\n", how.c_str());
    return 2;
  }
  EM_ASM({ window.korvelSleptAt = performance.now(); });
  page::DrawLine(pen);
  page::ShowKeysUntilDoubleClick();
  pen->Release();
  screen->Release();
  return 0;
}
