// A student's program that makes its screen and a pen at file scope, before main
// (and a mouse in a second file, file_scope_mouse.cpp), then waits for one typed
// key and reports it. Its initialisers run before the library's own (its files are
// linked first), as in any program built this way.
//
//   korvel-prog-file-scope            waits for a key typed into the window
//   korvel-prog-file-scope --inject   types the key itself (headless runs)
//
// Prints "keys=<hex bytes>" and ends with exit code 0.
#include <cstdio>
#include <cstring>

#include "mKorvel.h"
#include "toolkit/backend/sdl/Inject.h"

Bildschirm* screen = new Bildschirm();
Buntstift* pen = new Buntstift();

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--inject") == 0) {
    tk::sdl::inject::KeyDown('a', 4);
    tk::sdl::inject::Text("a");
  }
  pen->MoveTo(100, 100);
  pen->PenDown();
  while (KeyBuffer->Buffer.empty()) pen->TurnBy(0);  // every pen operation pumps
  std::printf("keys=");
  for (const char c : KeyBuffer->Buffer) std::printf("%02x", static_cast<unsigned char>(c));
  std::printf("\n");
  return 0;
}
