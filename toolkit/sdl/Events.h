// The event pump: SDL's queue translated into form events.
#pragma once

#include <cstdint>

namespace tk::sdl {

class Window;

// Binds the pump to the application's form (null to unbind).
void AttachMainWindow(Window* w);
// Handles everything waiting and returns; asks the display server for new events
// only when a coarse clock has moved on or something entered SDL's queue.
void Pump();
// Pump for a program's query (the mouse, the key buffer): the same, except that
// when it is called again and again with nothing handled, drawn or presented in
// between (and no other pump: `pump` is the number of this pump among all), it
// first waits briefly for input, returning as soon as input arrives.
void PumpOrWait(std::uint64_t pump);
// Something was drawn or presented: the next queries do not wait.
void NoteDrawn();
// Starts watching SDL's queue (called once the video system is up).
void InstallEventWatch();
// A coarse monotonic time in nanoseconds (cheap to read).
std::int64_t CoarseNowNs();

}  // namespace tk::sdl

union SDL_Event;

namespace tk::sdl {
// For the modal box's own loop: handles window management of the form, drops the rest.
void DispatchWhileModal(const SDL_Event& e);
Window* MainWindow();
}  // namespace tk::sdl
