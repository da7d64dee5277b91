// Draws five discs, sleeps outside the library for a while (60 ms unless an
// argument gives other milliseconds), then returns from main without another
// call into the library: what it drew reaches the screen through the presenter
// thread during the sleep, and the program ends with that thread still about,
// its last present made after the program's last toolkit call. The thread
// sanitizer's run (scripts/tsan) uses it; it ends with exit code 0.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "mKorvel.h"

int main(int argc, char** argv) {
  const int ms = argc > 1 ? std::atoi(argv[1]) : 60;
  new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(10);  // red
  pen->SetFillPattern(1);
  for (int i = 0; i < 5; ++i) {
    pen->MoveTo(100 + 120 * i, 200);
    pen->DrawCircle(40);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return 0;
}
