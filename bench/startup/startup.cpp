// Opens the screen and ends: the cost of a program's start-up, for callgrind.
//   SDL_VIDEODRIVER=dummy valgrind --tool=callgrind build/bench/korvel-startup
#include "mKorvel.h"

int main() {
  new Bildschirm();
  return 0;
}
