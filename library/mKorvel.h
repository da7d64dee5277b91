// Korvel: one drawing window, turtle-style pens, mouse and keyboard input.
//
// A program includes this one header and links the `korvel` library:
//
//   #include "mKorvel.h"
//   int main() {
//     Bildschirm* screen = new Bildschirm();   // opens the window
//     Buntstift* pen = new Buntstift();        // a pen on it, up, at (0, 0)
//     pen->MoveTo(100, 100);
//     pen->PenDown();
//     pen->MoveBy(200);                        // a line 200 pixels to the right
//     Maus* mouse = new Maus();
//     while (!mouse->DoubleClick()) {}         // until the window is double-clicked
//     pen->Release();
//     mouse->Release();
//     screen->Release();                       // shows "Beenden" and waits for OK
//   }
//
// Objects are made with `new` and torn down with their `Release`. Every pen
// operation first lets the window handle its pending events; Escape (after its
// message) and closing the window end the program there, with exit code 0. A
// loop that calls nothing of the library freezes the window (docs/waiting.md).
// Text is Windows-1252; a UTF-8 literal writes as it is spelled. Every class,
// operation and global: docs/reference.md.
#pragma once

#include <bitset>
#include <string>

#include "Bildschirm.h"
#include "Buntstift.h"
#include "Maus.h"
#include "Stift.h"
#include "TMouseStat.h"
#include "Tastaturpuffer.h"
#include "toolkit/Forms.h"

// ---- Library globals, one of each per process ----

// The one window; created by Bildschirm, owned by the application object.
extern tk::TForm* ScreenForm;
// The Bildschirm created last; empty before.
extern Bildschirm* CurrentScreen;
// Records the window's mouse events; created with the window, never released.
extern TMouseStat* MouseState;
// The keyboard buffer and event pump, a pointer: KeyBuffer->Buffer; created
// before main, never released.
extern Tastaturpuffer* KeyBuffer;
// Character codes that the pens write as blanks: 0 to 28.
extern std::bitset<256> BlankedChars;
// The name of the window canvas's font, written by each new Buntstift; emptied
// when the program ends.
extern std::string FontName;

namespace mKorvel {

// The library's start step: makes the keyboard buffer, marks the blanked
// characters and registers the stop step for the program's end. It runs once, at
// the first call; later calls return at once.
void Start();

// A text of the library's character set, Windows-1252 (what KeyBuffer->Buffer
// holds), in UTF-8, for printing on a UTF-8 terminal: `ä` (228) becomes the two
// bytes of "ä", `€` (128) the three of "€". ASCII, and with it the codes below 32,
// stays as it is; the five bytes Windows-1252 leaves undefined are dropped.
std::string ToUtf8(const std::string& text);

namespace detail {
// Every file that includes this header runs the start step before any of its own
// globals is made. So a program that makes its screen or a pen at file scope, in
// whatever order the files' initialisers run, finds the library ready.
struct StartBeforeUse {
  StartBeforeUse() { Start(); }
};
[[maybe_unused]] static const StartBeforeUse startBeforeUse;
}  // namespace detail

}  // namespace mKorvel
