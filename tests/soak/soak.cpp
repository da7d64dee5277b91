// Soak run of the demonstration: the scene as TAnwendung::Run builds it, on the
// headless window with virtual time, for a given number of turns of the main loop
// (default 1,000,000). After every step of each ball it checks that the ball is
// inside its half of the field with finite position and velocities; at the end it
// checks that the frame and the divider are still there, tears the scene down as
// TAnwendung::Release does, and reports the resident memory at the start and the
// end of the loop (VmRSS). Exits non-zero on any violation or when the memory
// grew by a megabyte or more.
//
// With a second argument the run ends the other ways a user can end it: "close"
// (the window's close box) or "escape" (the Escape key, after its message), both
// from inside a pen operation of the next step, with exit code 0 and the scene
// left unreleased, as a halt leaves it; the checks of the loop still count.
//
//   korvel_soak [TURNS [release|close|escape]]
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "mTAnwendung.h"
#include "support/Env.h"
#include "toolkit/TestHooks.h"
#include "toolkit/backend/sdl/Inject.h"

namespace {

// The balls' state is protected; these read it, and nothing else.
class ProbeBall : public ball1 {
 public:
  using ball1::ball1;
  double PX() const { return X; }
  double PY() const { return Y; }
  double PVX() const { return VX; }
  double PVY() const { return VY; }
  double PR() const { return Radius; }
};

class ProbeReibBall : public ReibBall {
 public:
  using ReibBall::ReibBall;
  double PX() const { return X; }
  double PY() const { return Y; }
  double PVX() const { return VX; }
  double PVY() const { return VY; }
  double PR() const { return Radius; }
};

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

long g_violations = 0;

void Violation(long turn, const char* ball, const std::string& what, double x, double y, double vx,
               double vy) {
  if (++g_violations <= 10) {
    std::fprintf(stderr, "soak: turn %ld, %s: %s (x %.17g, y %.17g, vx %.17g, vy %.17g)\n", turn,
                 ball, what.c_str(), x, y, vx, vy);
  }
}

// Inside the box on both axes, everything finite, sideways no faster than `maxVX`.
template <typename Ball>
void Check(long turn, const char* name, Ball& b, double left, double right, double top,
           double bottom, double maxVX) {
  const double x = b.PX(), y = b.PY(), vx = b.PVX(), vy = b.PVY();
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(vx) || !std::isfinite(vy)) {
    Violation(turn, name, "a value is not finite", x, y, vx, vy);
  } else if (x < left || x > right || y < top || y > bottom) {
    Violation(turn, name, "outside its half", x, y, vx, vy);
  } else if (std::fabs(vx) > maxVX || std::fabs(vy) > 100) {
    Violation(turn, name, "too fast", x, y, vx, vy);
  }
}

}  // namespace

// The scene is held where a program holds it, in an object that outlives main's
// locals (TAnwendung's fields): a halt ends the process with the scene alive, as
// the library's halt leaves it by design, not lost. External linkage, so that the
// compiler keeps the stores.
struct SoakScene {
  Bildschirm* Window;
  Maus* Mouse;
  spielfeld* Field;
  ball1* Ball;
  ball1* Friction;
};
SoakScene g_scene;

int main(int argc, char** argv) {
  const long turns = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string end = argc > 2 ? argv[2] : "release";
  if (turns <= 0 || (end != "release" && end != "close" && end != "escape")) {
    std::fprintf(stderr, "usage: korvel_soak [TURNS [release|close|escape]]\n");
    return 2;
  }
  testenv::Set("SDL_VIDEODRIVER", "dummy", false);
  testenv::Set("SDL_AUDIODRIVER", "dummy", false);
  // Virtual time: every reading of the tick counter is 16 ms later, so each ball's
  // Wait(1) ends at its second reading and the run is as fast as the drawing.
  static std::uint32_t now = 0;
  tk::hooks::SetTickSource([] { return now += 16; });
  static int boxes = 0;
  static std::string expectedBox;
  expectedBox = end == "escape"  ? "Der Benutzer beendet das Programm vorzeitig mit der ESC-Taste"
                : end == "close" ? ""
                                 : "Beenden";
  tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall& call) {
    ++boxes;
    if (call.Text != expectedBox) {
      std::fprintf(stderr, "soak: unexpected box: %s\n", call.Text.c_str());
    }
    return tk::mrOk;
  });

  // TAnwendung::Create and Run, with probes for balls.
  auto* window = new Bildschirm();
  auto* mouse = new Maus();
  auto* field = new spielfeld(window);
  auto* ball = new ProbeBall(field->GetLeft() + 50, field->GetTop() + 50, 1.0);
  auto* friction = new ProbeReibBall(field->GetRight() - 50, field->GetTop() + 50, -1.0);
  g_scene = {window, mouse, field, ball, friction};
  ball->SetField(field);
  friction->SetField(field);
  const double r = ball->PR();
  // The limits the bounces keep each centre within (the floor lets it sink 2 pixels
  // below its limit before it turns).
  const double bottom = field->GetBottom() + r + 2, top = field->GetTop() + r;

  const long rssStart = ResidentKb();
  const std::uint64_t pumpsStart = tk::hooks::PumpCount();
  long doubleClicks = 0;
  for (long turn = 1; turn <= turns; ++turn) {
    ball->Move();
    Check(turn, "ball1", *ball, field->GetLeft() + r, field->GetMiddle() - r, top, bottom, 1.0);
    friction->Move();
    Check(turn, "ReibBall", *friction, field->GetMiddle() + r, field->GetRight() + r, top, bottom,
          1.0);
    if (mouse->DoubleClick()) ++doubleClicks;  // nobody clicks: never
  }
  const long rssEnd = ResidentKb();
  const std::uint64_t pumps = tk::hooks::PumpCount() - pumpsStart;
  if (doubleClicks != 0) {
    std::fprintf(stderr, "soak: %ld double-clicks reported, none made\n", doubleClicks);
    ++g_violations;
  }
  const long growth = rssEnd - rssStart;
  const auto report = [&] {
    std::printf("soak: turns %ld, ball steps %ld, checks %ld, pumps %llu\n", turns, 2 * turns,
                2 * turns, static_cast<unsigned long long>(pumps));
    std::printf("soak: resident memory at the start %ld kB, at the end %ld kB, growth %ld kB\n",
                rssStart, rssEnd, growth);
    std::printf("soak: violations %ld\n", g_violations);
    std::fflush(stdout);
  };

  if (end != "release") {
    // The halt comes from the next pump, inside the ball's step; the exit code tells
    // the caller whether the checks held (a halt that does not come fails too).
    report();
    if (g_violations != 0 || growth >= 1024) std::_Exit(1);
    // By the time the toolkit shuts down, the halt's box (if any) has been shown.
    tk::hooks::SetShutdownObserver([end] {
      if (boxes != (end == "escape" ? 1 : 0)) {
        std::fprintf(stderr, "soak: %d boxes shown before the halt\n", boxes);
        std::_Exit(1);
      }
    });
    if (end == "close") {
      tk::sdl::inject::CloseRequest();
    } else {
      tk::sdl::inject::KeyDown(SDLK_ESCAPE);
    }
    ball->Move();
    std::fprintf(stderr, "soak: the %s did not end the program\n", end.c_str());
    return 1;
  }

  // TAnwendung::Release: both discs are wiped, the frame and the divider stay.
  friction->Release();
  ball->Release();
  const std::int32_t w = window->GetWidth(), h = window->GetHeight();
  const std::int32_t divider = tk::Round(field->GetMiddle());
  field->Release();
  mouse->Release();
  tk::TCanvas& canvas = *ScreenForm->Canvas();
  long frameMissing = 0;
  for (std::int32_t x = 20; x < w - 20; ++x) {
    frameMissing += canvas.Pixel(x, 22) != tk::clBlack ? 1 : 0;
    frameMissing += canvas.Pixel(x, h - 23) != tk::clBlack ? 1 : 0;
  }
  for (std::int32_t y = 20; y < h - 20; ++y) {
    frameMissing += canvas.Pixel(22, y) != tk::clBlack ? 1 : 0;
    frameMissing += canvas.Pixel(w - 23, y) != tk::clBlack ? 1 : 0;
    frameMissing += canvas.Pixel(divider, y) != tk::clBlack ? 1 : 0;
  }
  if (frameMissing != 0) {
    std::fprintf(stderr, "soak: %ld pixels of the frame and the divider are not black\n",
                 frameMissing);
    ++g_violations;
  }
  window->Release();
  if (boxes != 1) {
    std::fprintf(stderr, "soak: %d message boxes shown, expected only \"Beenden\"\n", boxes);
    ++g_violations;
  }

  report();
  if (growth >= 1024) {
    std::fprintf(stderr, "soak: resident memory grew by %ld kB (limit: under 1024 kB)\n", growth);
    return 1;
  }
  return g_violations == 0 ? 0 : 1;
}
