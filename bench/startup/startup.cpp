// Opens the screen and ends: the cost of a program's start-up, for callgrind.
//   SDL_VIDEODRIVER=dummy valgrind --tool=callgrind build/bench/korvel-startup
// With --stay it keeps the window open until a signal ends it, for
// korvel-first-white, which watches for the white window.
#include <unistd.h>

#include <cstring>

#include "mKorvel.h"

int main(int argc, char** argv) {
  new Bildschirm();
  if (argc > 1 && std::strcmp(argv[1], "--stay") == 0) {
    for (;;) pause();
  }
  return 0;
}
