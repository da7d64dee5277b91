// A student's program that makes its screen and draws in a thread of its own,
// which then ends; the main thread goes on and waits for a typed key, as the
// program's one drawing thread from then on.
//
//   korvel-prog-screen-in-thread   prints "keys=<hex bytes>" once a key came,
//                                  or "keys=none" after 20 s, and ends with 0
// On Windows a window ends with the thread that made it: there the program
// ends with exit code 1 and says why.
#include <chrono>
#include <cstdio>
#include <thread>

#include "mKorvel.h"

int main() {
  Bildschirm* screen = nullptr;
  Buntstift* pen = nullptr;
  std::thread maker([&screen, &pen] {
    screen = new Bildschirm();
    pen = new Buntstift();
    pen->MoveTo(100, 100);
    pen->PenDown();
    pen->MoveTo(300, 100);
  });
  maker.join();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (KeyBuffer->Buffer.empty() && std::chrono::steady_clock::now() < until) pen->TurnBy(0);
  std::printf("keys=");
  if (KeyBuffer->Buffer.empty()) std::printf("none");
  for (const char c : KeyBuffer->Buffer) std::printf("%02x", static_cast<unsigned char>(c));
  std::printf("\n");
  pen->Release();
  (void)screen;
  return 0;
}
