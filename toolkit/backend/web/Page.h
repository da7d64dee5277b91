// What the toolkit does differently in a web page: the browser runs its event
// handlers and paints only while the program gives it its turn, the page's canvas
// is the one window, and pixels reach it through the canvas's 2D context.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/Bitmap.h"

struct SDL_Window;

namespace tk::sdl::web {

// The page's viewport in the program's pixels: the window's size, and the
// screen's. A program's pixel is a block of whole device pixels, as many as the
// device pixel ratio rounded (at least 1): one CSS pixel at ratios 1, 2, 3.
void ViewportSize(std::int32_t& w, std::int32_t& h);

// Makes the page's canvas the window's: sized to the viewport in the program's
// pixels, shown as blocks of device pixels without smoothing, and following the
// viewport and the device pixel ratio; and an invisible editable element over
// it takes what is typed without key codes (inserted text, input methods, dead
// keys, on-screen keyboards), which reaches the program as SDL's text and key
// events. Called once the window is made.
void AttachCanvas(SDL_Window* window);
// The window goes: the canvas no longer follows the viewport, nothing typed
// reaches the program.
void DetachCanvas();

// Whether the program has kept the browser waiting for a display frame's time
// (input unhandled, nothing painted) since it last gave it its turn.
bool TurnDue(std::int64_t nowNs);
// Gives the browser its turn: it handles its input (into SDL's queue) and paints
// a frame when one is due; returns as soon as it has done so.
void GiveTurn();

// Whether the pump should look at the clock at this call. Reading it is a call
// into the browser, dear next to a pen operation, so the pump reads it only every
// so many calls: as many as take the program about half a millisecond.
bool ClockDue();
// Gives the browser its turn when it is due (`nowNs`: the clock just read), after
// presenting what the form's pens drew. Without a time, reads the clock itself:
// for loops that never pump (a program reading the tick counter).
void TurnIfDue(std::int64_t nowNs);
void TurnIfDue();
// The program has nothing to do until `ns` on the monotonic clock: presents, and
// lets the browser run (and the computer idle) until then.
void SleepUntil(std::int64_t ns);
// Ends a SleepUntil early: input has arrived (called from SDL's queue watch).
void WakeUp();

// Whether the browser may be given its turn from here: true inside the program's
// main, false in static constructors and exit handlers (the page's script calls
// those and goes on as soon as they return).
bool InMain();
// The program sleeps until `untilNs` on the monotonic clock (the C library's
// and SDL's sleeps): as SleepUntil, but to the end and on time, also for less
// than a timer's 4 ms; input that arrives meanwhile waits in SDL's queue for
// the next pump.
void Pause(std::int64_t untilNs);
// The program is about to keep the browser from painting (a read of the
// terminal, which the page asks for in a modal prompt): presents what was drawn
// (at the frame's time, as ever) and returns once the page has painted it.
void ShowBeforeBlocking();

// Copies `part` of `pic` to the canvas, with the picture's origin at (x, y) of the
// canvas. `layer` 0 is the form's picture, 1 a message box: each keeps its own
// browser-side copy, so a present converts only the pixels that changed.
void Put(int layer, const Bitmap& pic, const TRect& part, std::int32_t x, std::int32_t y);

// Fills the whole canvas with one colour (0x00RRGGBB).
void Fill(std::uint32_t rgb);

// Takes the canvas out of the page's view (the page shows its own background)
// until a window takes it again (AttachCanvas): after a window that leaves no
// picture behind.
void HideCanvas();

// Describes the open message box to the page's scripts (window.korvelMessageBox:
// its text, caption, kind and where it, its OK button and its close button are
// on the canvas), or
// says that none is open (`open` false). Texts are UTF-8.
struct BoxInfo {
  const char* Text = "";
  const char* Caption = "";
  bool Error = false;
  TRect Box, Ok, Close;
};
void AnnounceBox(bool open, const BoxInfo& info);

// Keeps the canvas's last picture on the page once the program's window goes
// (SDL empties the canvas when it destroys the window).
void KeepLastPicture();

// The decimal separator of the browser's language (of Intl.NumberFormat's
// default locale), in UTF-8.
std::string DecimalSeparatorUtf8();

// The program's name as the page gives it (the page's file name without .html).
const char* ProgramName();

}  // namespace tk::sdl::web
