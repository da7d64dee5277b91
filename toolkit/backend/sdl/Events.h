// The event pump: SDL's queue translated into form events.
#pragma once

#include <time.h>

#include <atomic>
#include <cstdint>

#include "toolkit/backend/ThisBuild.h"
#include "toolkit/platform/Platform.h"

namespace tk::sdl {

class Window;

// Binds the pump to the application's form (null to unbind).
void AttachMainWindow(Window* w);

// The coarse monotonic clock: a few nanoseconds to read, it moves in steps of a
// few milliseconds (the platform part's).
inline void ReadCoarseClock(timespec& ts) { platform::ReadCoarseClock(ts); }

// What the pump's quick look reads: every pen operation pumps, so the common case,
// nothing to do, is decided inline from these.
struct PumpGate {
  // Set whenever anything enters SDL's queue (a test's SDL_PushEvent included), so
  // such events are handled at the very next pump.
  inline static std::atomic<bool> queued{false};
  // A present is close to due: the pump looks at it at every call until it is made.
  inline static bool presentDue = false;
  // The coarse clock's reading when the pump last asked the display server.
  inline static timespec lastAsk{};
  // The coarse clock's latest reading, kept here rather than on the stack so that
  // the quick look needs no stack frame (the pump runs on one thread).
  inline static timespec now{};
};
// The pump past its quick look; `now` is the coarse clock's reading, `ask` asks
// the display server even if that clock has not moved. True when an event was
// handled.
bool PumpFrom(const timespec& now, bool ask = false);

// Handles everything waiting and returns; asks the display server for new events
// only when a coarse clock has moved on or something entered SDL's queue.
inline void Pump() {
  if constexpr (backend::this_build::kPagePump) {
    // A page's pump decides by its own count when to look at the clock.
    PumpFrom(PumpGate::now);
    return;
  }
  // Asking the display server costs microseconds; a coarse clock costs nanoseconds.
  timespec& now = PumpGate::now;
  ReadCoarseClock(now);
  if (!PumpGate::presentDue && now.tv_nsec == PumpGate::lastAsk.tv_nsec &&
      now.tv_sec == PumpGate::lastAsk.tv_sec && !PumpGate::queued.load(std::memory_order_relaxed)) {
    return;
  }
  PumpFrom(now);
}
// Pump for a program's query (the mouse, the key buffer): the same, except that
// when it is called again and again with nothing handled, drawn or presented in
// between (and no other pump: `pump` is the number of this pump among all), it
// first waits briefly for input, returning as soon as input arrives.
void PumpOrWait(std::uint64_t pump);
// Something was drawn or presented: the next queries do not wait.
void NoteDrawn();
// Starts watching SDL's queue (called once the video system is up).
void InstallEventWatch();

}  // namespace tk::sdl

union SDL_Event;

namespace tk::sdl {
// For the modal box's own loop: handles window management of the form, drops the rest.
void DispatchWhileModal(const SDL_Event& e);
// Hands an event to the form; every event in SDL's queue, true when there was any.
void Dispatch(const SDL_Event& e);
bool DispatchQueued();
// The coarse monotonic clock in nanoseconds.
std::int64_t CoarseNowNs();
Window* MainWindow();
}  // namespace tk::sdl
