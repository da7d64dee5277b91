// Presenting: the copy of the changed part of the picture to the screen, a 40x40
// rectangle (a ball's step) and the whole window. Each present is made as the
// pump makes them, at most once a display frame: the time between presents
// (a frame, pumping) is not measured, only the present itself. Runs on whatever
// video driver the environment gives (X11, native Wayland, headless); the label
// names it. `sent` is the share of presents that reached the display server
// (Wayland skips one while the compositor still holds both buffers).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>

#include "mKorvel.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Forms.h"
#include "toolkit/TestHooks.h"

namespace {

void EnsureWindow(benchmark::State& state) {
  static const bool made = [] {
    tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall&) { return tk::mrOk; });
    if (CurrentScreen == nullptr) new Bildschirm();
    return true;
  }();
  (void)made;
  const char* driver = SDL_GetCurrentVideoDriver();
  state.SetLabel(driver != nullptr ? driver : "no video");
}

// A frame of pumping, as between two presents of a drawing program.
void PumpAFrame() {
  const Uint64 end = SDL_GetTicks64() + 17;
  while (SDL_GetTicks64() < end) {
    tk::Application.ProcessMessages();
    SDL_Delay(1);
  }
}

void Present(benchmark::State& state, bool whole) {
  EnsureWindow(state);
  tk::TCanvas& canvas = *ScreenForm->Canvas();
  const std::int32_t w = ScreenForm->ClientWidth(), h = ScreenForm->ClientHeight();
  const std::int32_t x0 = whole ? 0 : w / 2, y0 = whole ? 0 : h / 2;
  const std::int32_t x1 = whole ? w - 1 : x0 + 39, y1 = whole ? h - 1 : y0 + 39;
  ScreenForm->Update();
  const std::uint64_t before = tk::hooks::GetPresentStats().Presents;
  tk::TColor colour = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PumpAFrame();
    // Two corners changed: the present copies their bounding box.
    colour ^= 0x00FFFFFF;
    canvas.SetPixel(x0, y0, colour);
    canvas.SetPixel(x1, y1, colour);
    state.ResumeTiming();
    ScreenForm->Update();
  }
  state.counters["sent"] =
      benchmark::Counter(static_cast<double>(tk::hooks::GetPresentStats().Presents - before),
                         benchmark::Counter::kAvgIterations);
}

void BM_Present40x40(benchmark::State& state) { Present(state, false); }
BENCHMARK(BM_Present40x40)->Iterations(120);

void BM_PresentWholeWindow(benchmark::State& state) { Present(state, true); }
BENCHMARK(BM_PresentWholeWindow)->Iterations(120);

}  // namespace
