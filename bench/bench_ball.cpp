// One step of each ball of the demonstration, Move of ball1 and of ReibBall, with
// all its drawing and pumps but without the wait: the tick counter is virtual and
// advances a whole 64 Hz step at every reading, so each Move's Wait(1) returns at
// its second reading. Headless by default (SDL's dummy driver) when the
// environment names no video driver.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "mBall1.h"
#include "mKorvel.h"
#include "mReibBall.h"
#include "mspielfeld.h"
#include "toolkit/Dialogs.h"
#include "toolkit/TestHooks.h"

namespace {

struct Scene {
  spielfeld* Field = nullptr;
  ball1* Ball = nullptr;
  ReibBall* FrictionBall = nullptr;
};

// The window (made once, unless another benchmark made it) and the scene of the
// demonstration's Run, built once: the balls keep moving from one benchmark run
// to the next, as in the main loop.
Scene& TheScene() {
  static Scene scene = [] {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);  // SDL's own: works on every system
    tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall&) { return tk::mrOk; });
    static std::uint32_t now = 0;
    tk::hooks::SetTickSource([] { return now += 16; });
    Bildschirm* screen = CurrentScreen != nullptr ? CurrentScreen : new Bildschirm();
    Scene s;
    s.Field = new spielfeld(screen);
    s.Ball = new ball1(s.Field->GetLeft() + 50, s.Field->GetTop() + 50, 1.0);
    s.FrictionBall = new ReibBall(s.Field->GetRight() - 50, s.Field->GetTop() + 50, -1.0);
    s.Ball->SetField(s.Field);
    s.FrictionBall->SetField(s.Field);
    return s;
  }();
  return scene;
}

void BM_Ball1Move(benchmark::State& state) {
  ball1* ball = TheScene().Ball;
  for (auto _ : state) ball->Move();
}
BENCHMARK(BM_Ball1Move);

void BM_ReibBallMove(benchmark::State& state) {
  ReibBall* ball = TheScene().FrictionBall;
  for (auto _ : state) ball->Move();
}
BENCHMARK(BM_ReibBallMove);

// One turn of the main loop without the double-click query.
void BM_BothBallsMove(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    scene.Ball->Move();
    scene.FrictionBall->Move();
  }
}
BENCHMARK(BM_BothBallsMove);

}  // namespace
