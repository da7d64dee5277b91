// The library globals and the library's start and stop steps.
#include "mKorvel.h"

#include <cstdlib>

#include "toolkit/Cp1252.h"
#include "toolkit/System.h"

// Objects made before a program's own globals: a program may use the library from
// its file-scope initialisers, and FontName must outlive the stop step, an exit
// handler that may be registered before this file's initialisers run.
#if defined(__GNUC__)
#define KORVEL_FIRST __attribute__((init_priority(101)))
#else
#define KORVEL_FIRST
#endif

tk::TForm* ScreenForm = nullptr;
Bildschirm* CurrentScreen = nullptr;
TMouseStat* MouseState = nullptr;
Tastaturpuffer* KeyBuffer = nullptr;
std::bitset<256> BlankedChars;
std::string FontName KORVEL_FIRST;

namespace {

// Runs at the end of every program, after a halt too, and before the toolkit's
// shutdown (whose exit handler was registered before this one).
void LibraryStop() { FontName.clear(); }

}  // namespace

void mKorvel::Start() {
  static const bool started = [] {
    tk::StartUp();
    KeyBuffer = new Tastaturpuffer(Tastaturpuffer::LibraryStart{});
    BlankedChars.reset();
    for (int code = 0; code <= 28; ++code) BlankedChars.set(static_cast<std::size_t>(code));
    std::atexit(LibraryStop);
    return true;
  }();
  (void)started;
}

std::string mKorvel::ToUtf8(const std::string& text) { return tk::cp1252::ToUtf8(text); }
