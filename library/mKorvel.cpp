// The library globals and the library's start and stop steps.
#include "mKorvel.h"

#include <cstdlib>

#include "toolkit/System.h"

tk::TForm* ScreenForm = nullptr;
Bildschirm* CurrentScreen = nullptr;
TMouseStat* MouseState = nullptr;
Tastaturpuffer* KeyBuffer = nullptr;
std::bitset<256> BlankedChars;
std::string FontName;

namespace {

// Runs at the end of every program, after a halt too, and before the toolkit's
// shutdown (whose exit handler was registered before this one).
void LibraryStop() { FontName.clear(); }

bool LibraryStart() {
  tk::StartUp();
  KeyBuffer = new Tastaturpuffer();
  BlankedChars.reset();
  for (int code = 0; code <= 28; ++code) BlankedChars.set(static_cast<std::size_t>(code));
  std::atexit(LibraryStop);
  return true;
}

// The start step runs before main: the globals above are defined (and so
// constructed) earlier in this same file, and every program that uses the library
// refers to them, so this file is always linked.
const bool g_started = LibraryStart();

}  // namespace
