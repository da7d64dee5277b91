// Sleeps outside main, for the browser tests: a static initialiser and an exit
// handler each sleep 100 ms (the page's script calls them and goes on when they
// return, so no turn can be given there). Main draws a line and ends by itself.
// Says on the console what ran, in order.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "mKorvel.h"

namespace {

const bool g_slept = [] {
  usleep(100'000);
  std::puts("the initialiser slept");
  return true;
}();

}  // namespace

int main() {
  std::atexit([] {
    usleep(100'000);
    std::puts("the exit handler slept");
  });
  new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->MoveTo(100, 100);
  pen->PenDown();
  pen->MoveTo(200, 100);
  usleep(100'000);
  std::printf("main ran after the initialiser: %s\n", g_slept ? "yes" : "no");
  pen->Release();
  return 0;
}
