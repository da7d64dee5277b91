// The SDL fallback backend (any driver no other backend serves: the headless
// "dummy" and "offscreen" ones), the defaults every backend starts from, and
// the choice of the running display's backend.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "toolkit/backend/Backend.h"
#include "toolkit/backend/ThisBuild.h"

namespace tk::backend {

namespace {

class Sdl final : public Backend {
 public:
  bool Serves(const char*) const override { return true; }
  bool HasWindowManager() const override {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 &&
           std::strcmp(driver, "offscreen") != 0;
  }
};

Backend* g_current = nullptr;

}  // namespace

Backend& SdlBackend() {
  static Sdl* const sdl = new Sdl();  // never destroyed: exit handlers use it
  return *sdl;
}

Backend& For(const char* driver) {
  if (driver != nullptr) {
    for (Backend* const* b = this_build::Backends(); *b != nullptr; ++b) {
      if ((*b)->Serves(driver)) return **b;
    }
  }
  return SdlBackend();
}

void Select(const char* driver) { g_current = &For(driver); }

Backend& Current() { return g_current != nullptr ? *g_current : SdlBackend(); }

const char* const* DefaultDrivers() { return this_build::DefaultDrivers(); }

void Backend::DisplaySize(std::int32_t& w, std::int32_t& h) {
  SDL_Rect r{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(0, &r) != 0) r = {0, 0, 0, 0};
  w = r.w;
  h = r.h;
}

void Backend::LargestDisplaySize(std::int32_t& w, std::int32_t& h) {
  w = h = 0;
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect r{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(i, &r) != 0) continue;
    w = std::max(w, r.w);
    h = std::max(h, r.h);
  }
}

SDL_Window* Backend::CreateWindow(const char* title, int x, int y, int w, int h,
                                  std::uint32_t flags) {
  return SDL_CreateWindow(title, x, y, w, h, flags);
}

// Raising asks the window manager to focus the window too.
void Backend::FocusAfterBox(SDL_Window* main) { SDL_RaiseWindow(main); }

bool Backend::Present(SDL_Window* window, const Bitmap& pic, const TRect& part) {
  // Through SDL's window surface.
  SDL_Surface* screen = SDL_GetWindowSurface(window);
  if (screen == nullptr) return true;
  const TRect r = part.Intersected(pic.Bounds()).Intersected({0, 0, screen->w, screen->h});
  if (r.Empty()) return true;
  const int w = r.Right - r.Left;
  const int h = r.Bottom - r.Top;
  const std::uint32_t* src = pic.Row(r.Top) + r.Left;
  if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
  auto* dst = static_cast<std::uint8_t*>(screen->pixels) +
              static_cast<std::ptrdiff_t>(r.Top) * screen->pitch +
              static_cast<std::ptrdiff_t>(r.Left) * screen->format->BytesPerPixel;
  if (screen->format->format == SDL_PIXELFORMAT_RGB888) {
    for (int row = 0; row < h; ++row) {
      std::memcpy(dst + static_cast<std::ptrdiff_t>(row) * screen->pitch,
                  src + static_cast<std::ptrdiff_t>(row) * pic.Width(),
                  static_cast<std::size_t>(w) * 4);
    }
  } else if (screen->format->format == SDL_PIXELFORMAT_ARGB8888) {
    // A window with an alpha channel (a 32-bit visual): opaque, or a compositing
    // window manager would show it see-through.
    for (int row = 0; row < h; ++row) {
      const std::uint32_t* in = src + static_cast<std::ptrdiff_t>(row) * pic.Width();
      auto* out =
          reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(row) * screen->pitch);
      for (int col = 0; col < w; ++col) out[col] = in[col] | 0xFF000000u;
    }
  } else {
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, src, pic.Width() * 4, screen->format->format,
                      dst, screen->pitch);
  }
  if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
  const SDL_Rect rect{r.Left, r.Top, w, h};
  SDL_UpdateWindowSurfaceRects(window, &rect, 1);
  return true;
}

}  // namespace tk::backend
