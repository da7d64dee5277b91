// The pen's common operations, each including the event pump it runs first: short
// lines with the pen down (what turtle drawings are made of), a small disc in
// invert mode (what the balls draw at every step), a short text and a turn.
// Runs on whatever video driver the environment gives (SDL_VIDEODRIVER=dummy
// headless, X11 under a real or virtual X server); the label names it.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>

#include "mKorvel.h"
#include "toolkit/Dialogs.h"
#include "toolkit/TestHooks.h"

namespace {

// The window, made once per process (unless another benchmark made it first), as
// a program makes it; message boxes are answered at once.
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

// Pumps per iteration, to read the figures against the pump's own cost.
class PumpsPerIteration {
 public:
  PumpsPerIteration() : start_(tk::hooks::PumpCount()) {}
  void Report(benchmark::State& state) const {
    if (state.iterations() == 0) return;
    state.counters["pumps"] = static_cast<double>(tk::hooks::PumpCount() - start_) /
                              static_cast<double>(state.iterations());
  }

 private:
  std::uint64_t start_;
};

// MoveTo with the pen down, back and forth between two points 7 pixels apart: a
// line of 8 pixels each time.
void BM_MoveToShortLine(benchmark::State& state) {
  EnsureWindow(state);
  Stift* pen = new Stift();
  pen->MoveTo(100, 100);
  pen->PenDown();
  const PumpsPerIteration pumps;
  bool there = false;
  for (auto _ : state) {
    pen->MoveTo(there ? 100.0 : 107.0, 100.0);
    there = !there;
  }
  pumps.Report(state);
  pen->Release();
}
BENCHMARK(BM_MoveToShortLine);

// The same along a slanted square spiral of short steps (MoveBy and TurnBy are
// not timed apart: MoveBy is one MoveTo and one more pump).
void BM_MoveToSpiral(benchmark::State& state) {
  EnsureWindow(state);
  Stift* pen = new Stift();
  pen->MoveTo(200, 200);
  pen->PenDown();
  const PumpsPerIteration pumps;
  double x = 200, y = 200;
  int step = 0;
  for (auto _ : state) {
    // Steps of 3 to 9 pixels in four directions, slightly slanted; the walk stays
    // within about 10 pixels of its start.
    const int len = 3 + step % 7;
    switch (step % 4) {
      case 0:
        x += len;
        y += 1;
        break;
      case 1:
        y -= len;
        x += 1;
        break;
      case 2:
        x -= len;
        y -= 1;
        break;
      default:
        y += len;
        x -= 1;
        break;
    }
    ++step;
    if (step % 4096 == 0) {
      x = 200;
      y = 200;
    }
    pen->MoveTo(x, y);
  }
  pumps.Report(state);
  pen->Release();
}
BENCHMARK(BM_MoveToSpiral);

// A disc of radius 10 in invert mode, as the balls draw it: pen down, so two pumps.
void BM_DrawCircleInvert(benchmark::State& state) {
  EnsureWindow(state);
  Buntstift* pen = new Buntstift();
  pen->SetColor(10);
  pen->SetFillPattern(1);
  pen->SetInvert();
  pen->MoveTo(300, 200);
  pen->PenDown();
  const PumpsPerIteration pumps;
  for (auto _ : state) pen->DrawCircle(10);
  pumps.Report(state);
  pen->Release();
}
BENCHMARK(BM_DrawCircleInvert);

// The plain pen's outline only.
void BM_DrawCircleOutlineInvert(benchmark::State& state) {
  EnsureWindow(state);
  Stift* pen = new Stift();
  pen->SetInvert();
  pen->MoveTo(340, 200);
  const PumpsPerIteration pumps;
  for (auto _ : state) pen->DrawCircle(10);
  pumps.Report(state);
  pen->Release();
}
BENCHMARK(BM_DrawCircleOutlineInvert);

// Print of a short text, then back to the start with the pen up (one more pump
// and no drawing), so every text lands at the same place.
void BM_PrintHallo(benchmark::State& state) {
  EnsureWindow(state);
  Stift* pen = new Stift();
  const PumpsPerIteration pumps;
  for (auto _ : state) {
    pen->MoveTo(100, 300);
    pen->Print("Hallo");
  }
  pumps.Report(state);
  pen->Release();
}
BENCHMARK(BM_PrintHallo);

// One segment of the Koch snowflake at depth 7 (600 px wide), as korvel-koch draws
// it: MoveBy along a third of a pixel with the pen down, then the curve's turn
// (after segment i: -120 degrees where the lowest non-zero base-4 digit of i is 2,
// else +60). Every 4^7 segments, one side, the pen starts the side again.
void BM_KochSegment(benchmark::State& state) {
  EnsureWindow(state);
  Stift* pen = new Stift();
  pen->MoveTo(100, 150);
  pen->PenDown();
  const PumpsPerIteration pumps;
  std::uint64_t i = 0;
  for (auto _ : state) {
    pen->MoveBy(600.0 / 2187);
    ++i;
    std::uint64_t k = i;
    while (k % 4 == 0) k /= 4;
    pen->TurnBy(k % 4 == 2 ? -120.0 : 60.0);
    if (i % 16384 == 0) {
      pen->MoveTo(100, 150);
      pen->TurnTo(0);
    }
  }
  pumps.Report(state);
  pen->Release();
}
BENCHMARK(BM_KochSegment);

void BM_TurnBy(benchmark::State& state) {
  EnsureWindow(state);
  Stift* pen = new Stift();
  const PumpsPerIteration pumps;
  for (auto _ : state) pen->TurnBy(7.5);
  benchmark::DoNotOptimize(pen->GetHeading());
  pumps.Report(state);
  pen->Release();
}
BENCHMARK(BM_TurnBy);

}  // namespace
