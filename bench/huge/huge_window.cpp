// What a window made 32767x32767 (the largest an X window can be) costs the
// program: the time from the resize until the pump has taken in the new size
// and presented it, each later present of the whole window, and the way back to
// 800x600. On X11 the picture is then as large as the window (4.3 GB), and so is
// the image shared with the server. Prints one line:
//   taken_in_s=... whole_present_s=... back_s=... picture=WxH
// Run in a real window (scripts/bench does, on Xvfb with openbox); it needs some
// 9 GB of memory.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "mKorvel.h"
#include "toolkit/Forms.h"
#include "toolkit/TestHooks.h"
#include "toolkit/backend/sdl/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Pumps until done() or the limit; false at the limit.
bool PumpUntil(const std::function<bool()>& done, double limitSeconds) {
  const Clock::time_point start = Clock::now();
  while (!done()) {
    if (SecondsSince(start) > limitSeconds) return false;
    tk::Application.ProcessMessages();
    SDL_Delay(1);
  }
  return true;
}

bool Sized(std::int32_t w, std::int32_t h) {
  return ScreenForm->ClientWidth() == w && ScreenForm->ClientHeight() == h;
}

}  // namespace

int main() {
  new Bildschirm();
  SDL_Window* window = ScreenForm->Native().Sdl();
  SDL_RestoreWindow(window);
  if (!PumpUntil([&] { return (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) == 0; }, 10)) {
    std::fprintf(stderr, "huge_window: the window stayed maximised\n");
    return 1;
  }

  const std::uint64_t before = tk::hooks::GetPresentStats().Presents;
  Clock::time_point start = Clock::now();
  SDL_SetWindowSize(window, 32767, 32767);
  if (!PumpUntil(
          [&] { return Sized(32767, 32767) && tk::hooks::GetPresentStats().Presents > before; },
          120)) {
    std::fprintf(stderr, "huge_window: the window did not become 32767x32767 (it is %dx%d)\n",
                 ScreenForm->ClientWidth(), ScreenForm->ClientHeight());
    return 1;
  }
  const double takenIn = SecondsSince(start);

  // Two opposite corners changed: the present copies the whole window.
  tk::TCanvas& canvas = *ScreenForm->Canvas();
  constexpr int kPresents = 3;
  double presents = 0;
  for (int i = 0; i < kPresents; ++i) {
    canvas.SetPixel(0, 0, i % 2 == 0 ? 0 : 0xFFFFFF);
    canvas.SetPixel(32766, 32766, i % 2 == 0 ? 0 : 0xFFFFFF);
    start = Clock::now();
    ScreenForm->Update();
    presents += SecondsSince(start);
  }

  start = Clock::now();
  SDL_SetWindowSize(window, 800, 600);
  if (!PumpUntil([] { return Sized(800, 600); }, 120)) {
    std::fprintf(stderr, "huge_window: the window did not become 800x600 again\n");
    return 1;
  }
  const double back = SecondsSince(start);
  const tk::Bitmap& picture = ScreenForm->Native().Surface().Picture();
  std::printf("taken_in_s=%.2f whole_present_s=%.2f back_s=%.2f picture=%dx%d\n", takenIn,
              presents / kPresents, back, picture.Width(), picture.Height());
  return 0;
}
