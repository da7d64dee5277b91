// The event pump, Application.ProcessMessages, which nearly every pen operation
// runs first: with nothing pending it must cost next to nothing. Runs on whatever
// video driver the environment gives (SDL_VIDEODRIVER=dummy headless, X11 under
// a real or virtual X server); the label names it.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "mKorvel.h"
#include "toolkit/Dialogs.h"
#include "toolkit/TestHooks.h"
#include "toolkit/backend/sdl/Inject.h"
#include "toolkit/platform/Platform.h"

namespace {

// The window, made once on first use as a program makes it. Message boxes are
// answered at once, so nothing waits for a person.
void EnsureWindow(benchmark::State& state) {
  static const bool made = [] {
    tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall&) { return tk::mrOk; });
    if (CurrentScreen == nullptr) new Bildschirm();  // another benchmark may have made it
    return true;
  }();
  (void)made;
  const char* driver = SDL_GetCurrentVideoDriver();
  state.SetLabel(driver != nullptr ? driver : "no video");
}

// Nothing pending: the common case, between two drawing steps.
void BM_ProcessMessagesIdle(benchmark::State& state) {
  EnsureWindow(state);
  for (auto _ : state) tk::Application.ProcessMessages();
}
BENCHMARK(BM_ProcessMessagesIdle);

// A program's queries rest a few milliseconds when asked again and again with
// nothing happening; between drawing steps they do not. These two measure a
// query in a drawing loop: a pen operation's pump, then the query.
void BM_PumpThenKeyBufferProcessEvents(benchmark::State& state) {
  EnsureWindow(state);
  for (auto _ : state) {
    tk::Application.ProcessMessages();
    KeyBuffer->ProcessEvents();
  }
}
BENCHMARK(BM_PumpThenKeyBufferProcessEvents);

// The demonstration's main-loop query (two pumps and two copies of the mouse
// state) after a pen operation's pump.
void BM_PumpThenMausDoubleClick(benchmark::State& state) {
  EnsureWindow(state);
  Maus* mouse = new Maus();
  for (auto _ : state) {
    tk::Application.ProcessMessages();
    benchmark::DoNotOptimize(mouse->DoubleClick());
  }
  mouse->Release();
}
BENCHMARK(BM_PumpThenMausDoubleClick);

// One queued event per pump (a key release, which changes nothing): the cost of
// the path that an arriving event takes.
void BM_ProcessMessagesOneEvent(benchmark::State& state) {
  EnsureWindow(state);
  for (auto _ : state) {
    tk::sdl::inject::KeyUp(SDLK_F1);
    tk::Application.ProcessMessages();
  }
}
BENCHMARK(BM_ProcessMessagesOneEvent);

// For comparison: asking the display server for events at every pump, which is
// what the pump avoids.
void BM_SdlPumpEventsIdle(benchmark::State& state) {
  EnsureWindow(state);
  for (auto _ : state) SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}
BENCHMARK(BM_SdlPumpEventsIdle);

#ifdef _WIN32
// The look the pump takes at each step of its clock on Windows instead of a whole
// pass: whether the thread's queue holds anything (under Wine also taking in what
// the X server sent).
void BM_WindowMessagesWaiting(benchmark::State& state) {
  EnsureWindow(state);
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  for (auto _ : state) benchmark::DoNotOptimize(tk::platform::WindowMessagesWaiting());
}
BENCHMARK(BM_WindowMessagesWaiting);
#endif

}  // namespace
