// A program's wait loops over the library's queries, for the input benchmark:
//   korvel_receiver keys        loops over KeyBuffer->ProcessEvents, prints "key <ns>"
//                               when a character arrives
//   korvel_receiver clicks      loops over Maus::Poll, prints "click <ns>" when the
//                               left button goes down
//   korvel_receiver dblclick    loops over Maus::DoubleClick, as the README's
//                               while (!mouse->DoubleClick()) {}
//   korvel_receiver idle-keys   the key loop without output (for its CPU share)
//   korvel_receiver idle-poll   the Maus::Poll loop without output
//   korvel_receiver drawing     draws with a pen between its queries (which then
//                               never wait), prints "key <ns>" and "click <ns>"
// Each prints "ready" once its window is there. <ns>: the monotonic clock.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "mKorvel.h"

namespace {
long long NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "keys";
  new Bildschirm();
  Maus* mouse = new Maus();
  std::printf("ready\n");
  std::fflush(stdout);
  if (mode == "keys" || mode == "idle-keys") {
    for (;;) {
      KeyBuffer->ProcessEvents();
      if (!KeyBuffer->Buffer.empty()) {
        if (mode == "keys") std::printf("key %lld\n", NowNs());
        std::fflush(stdout);
        KeyBuffer->Buffer.clear();
      }
    }
  }
  if (mode == "clicks" || mode == "idle-poll") {
    bool wasDown = false;
    for (;;) {
      mouse->Poll();
      if (mouse->LeftDown && !wasDown && mode == "clicks") {
        std::printf("click %lld\n", NowNs());
        std::fflush(stdout);
      }
      wasDown = mouse->LeftDown;
    }
  }
  if (mode == "drawing") {
    Stift* pen = new Stift();
    pen->MoveTo(300, 300);
    pen->PenDown();
    bool wasDown = false;
    for (;;) {
      pen->MoveBy(2);
      pen->TurnBy(3);
      KeyBuffer->ProcessEvents();
      if (!KeyBuffer->Buffer.empty()) {
        std::printf("key %lld\n", NowNs());
        std::fflush(stdout);
        KeyBuffer->Buffer.clear();
      }
      mouse->Poll();
      if (mouse->LeftDown && !wasDown) {
        std::printf("click %lld\n", NowNs());
        std::fflush(stdout);
      }
      wasDown = mouse->LeftDown;
    }
  }
  for (;;) {
    while (!mouse->DoubleClick()) {
    }
  }
}
