#include "toolkit/sdl/Window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/Cp1252.h"
#include "toolkit/Forms.h"
#include "toolkit/TestHooks.h"
#include "toolkit/sdl/Drawable.h"
#include "toolkit/sdl/Events.h"

namespace tk::sdl {

hooks::PresentStats g_stats;

namespace {
bool g_videoReady = false;
bool g_shuttingDown = false;

// Xlib ends the process when its connection to the display breaks (the X server
// went away), and would do so from inside whatever X call noticed it, exit
// handlers included, where a second exit never finishes. Our handler says what
// happened, stops all further talk to the display, and ends the process once.
int OnDisplayLost(void*) {
  g_videoReady = false;
  std::fprintf(stderr, "korvel: the connection to the display was lost; the program ends\n");
  if (g_shuttingDown) _exit(1);  // already in the exit handlers
  g_shuttingDown = true;
  std::exit(1);
}

void WatchTheDisplayConnection() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  // SDL loaded Xlib; take its handler setter from the library already in memory.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler")))
    set(OnDisplayLost);
  dlclose(xlib);  // still loaded: SDL holds it
}

constexpr std::int64_t kFrameNs = 16'666'667;  // one frame of a 60 Hz display

// How far the coarse clock may lag behind the precise one: its resolution.
std::int64_t CoarseStepNs() {
  static const std::int64_t step = [] {
    timespec res{};
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &res) != 0) return std::int64_t{10'000'000};
    return static_cast<std::int64_t>(res.tv_sec) * 1'000'000'000 + res.tv_nsec;
  }();
  return step;
}
}  // namespace

bool InitVideo(std::string& reason) {
  if (g_videoReady) return true;
  // The window surface must be a plain framebuffer: otherwise SDL routes it through
  // software OpenGL, many times slower per present.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Signals stay signals: Ctrl+C in the terminal ends the program as usual.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window must not lose its place or size when focus goes to a message box.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    reason = SDL_GetError();
    return false;
  }
  g_videoReady = true;
  WatchTheDisplayConnection();
  InstallEventWatch();
  SDL_StartTextInput();
  return true;
}

void BeginShutdown() { g_shuttingDown = true; }

void QuitVideo() {
  if (!g_videoReady) return;
  g_videoReady = false;
  SDL_Quit();
}

bool VideoReady() { return g_videoReady; }

bool HasWindowManager() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "dummy") != 0 &&
         std::strcmp(driver, "offscreen") != 0;
}

void LargestDisplaySize(std::int32_t& w, std::int32_t& h) {
  w = h = 0;
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect r{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(i, &r) != 0) continue;
    w = std::max(w, r.w);
    h = std::max(h, r.h);
  }
}

void DisplaySize(std::int32_t& w, std::int32_t& h) {
  SDL_Rect r{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(0, &r) != 0) r = {0, 0, 0, 0};
  w = r.w;
  h = r.h;
}

Window::Window(TForm& form) : form_(form) {
  window_ = CreateDrawableWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                                 SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    SDL_Log("korvel: cannot create a window: %s", SDL_GetError());
    std::exit(1);
  }
  id_ = SDL_GetWindowID(window_);
  surface_.SetBackground(ToRgb(form.Color()));
  SyncSize(true);
}

Window::~Window() {
  if (window_ != nullptr && g_videoReady) SDL_DestroyWindow(window_);
}

void Window::SetTitle(const std::string& title) {
  SDL_SetWindowTitle(window_, cp1252::ToUtf8(title).c_str());
}

void Window::Position(std::int32_t& x, std::int32_t& y) const {
  int wx = 0, wy = 0, top = 0, left = 0;
  SDL_GetWindowPosition(window_, &wx, &wy);
  SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr);
  x = wx - left;
  y = wy - top;
}

bool Window::Maximized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }

void Window::SetPosition(std::int32_t x, std::int32_t y) {
  if (Maximized()) return;  // the window manager places a maximised window
  int top = 0, left = 0;
  SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr);
  SDL_SetWindowPosition(window_, x + left, y + top);
}

void Window::OuterSize(std::int32_t& w, std::int32_t& h) const {
  int cw = 0, ch = 0, top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowSize(window_, &cw, &ch);
  SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
  w = cw + left + right;
  h = ch + top + bottom;
}

void Window::SetOuterSize(std::int32_t w, std::int32_t h) {
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
  SetClientSize(w - left - right, h - top - bottom);
}

void Window::SetClientSize(std::int32_t w, std::int32_t h) {
  // A maximised window keeps the size the window manager gave it: it would refuse
  // another, and SDL would then report the size asked for instead of the real one.
  if (Maximized()) return;
  SDL_SetWindowSize(window_, std::max(1, w), std::max(1, h));
  SyncSize(true);
}

void Window::Maximize() { SDL_MaximizeWindow(window_); }

void Window::Show(bool waitForMaximized) {
  // A window shown before (a second screen) gets no new map events to wait for.
  const bool shownBefore = (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0;
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  if (HasWindowManager()) {
    // Handle only window-management events until the window manager has mapped
    // (and, when asked, maximised) the window; input stays queued for the pump.
    const Uint64 deadline = SDL_GetTicks64() + 1000;
    bool mapped = shownBefore, sized = !waitForMaximized;
    while (!(mapped && sized) && SDL_GetTicks64() < deadline) {
      SDL_PumpEvents();
      SDL_Event e;
      while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) == 1) {
        if (e.window.windowID != id_) continue;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_EXPOSED: mapped = true; break;
          case SDL_WINDOWEVENT_MAXIMIZED: sized = true; break;
          default: break;
        }
      }
      if (waitForMaximized && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0)
        sized = true;
      if (!(mapped && sized)) SDL_Delay(1);
    }
  }
  SyncSize();
  Present(true);
}

void Window::SyncSize(bool exact) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  bool changed = w != clientWidth_ || h != clientHeight_;
  clientWidth_ = w;
  clientHeight_ = h;
  Bitmap& pic = surface_.Picture();
  // What a smaller window cut off is kept, as far as the largest display reaches:
  // after the window manager made the window huge for a moment, the picture
  // shrinks back with it.
  std::int32_t keepW = 0, keepH = 0;
  LargestDisplaySize(keepW, keepH);
  const std::int32_t pw = exact ? w : std::max(w, std::min(pic.Width(), keepW));
  const std::int32_t ph = exact ? h : std::max(h, std::min(pic.Height(), keepH));
  if (pw != pic.Width() || ph != pic.Height()) {
    if (pic.Resize(pw, ph, surface_.Background())) {
      changed = true;
    } else if (!warnedNoMemory_) {
      // No memory for a picture of that size: drawing goes on, on the old one. Said
      // once: a window dragged to ever larger sizes would repeat it at every step.
      warnedNoMemory_ = true;
      std::fprintf(stderr,
                   "korvel: warning: no memory for a %dx%d picture; the window keeps its %dx%d "
                   "picture\n",
                   static_cast<int>(pw), static_cast<int>(ph), static_cast<int>(pic.Width()),
                   static_cast<int>(pic.Height()));
    }
  }
  if (changed) surface_.Touch(pic.Bounds());
}

void CopyToWindow(SDL_Window* window, const Bitmap& pic, const TRect& part) {
  SDL_Surface* screen = SDL_GetWindowSurface(window);
  if (screen == nullptr) return;
  const TRect r = part.Intersected(pic.Bounds()).Intersected({0, 0, screen->w, screen->h});
  if (r.Empty()) return;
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
}

void Window::Present(bool all) {
  if (all) surface_.Touch(surface_.Picture().Bounds());
  const TRect dirty = surface_.Dirty().Intersected(surface_.Picture().Bounds());
  const std::int64_t waitedSince = surface_.FirstChangeNs();
  surface_.ClearDirty();
  lastPresentNs_ = CoarseNowNs();
  lastPresentPreciseNs_ = detail::Surface::NowNs();
  if (dirty.Empty() || (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) == 0) return;
  ++g_stats.Presents;
  g_stats.Pixels += static_cast<std::uint64_t>(dirty.Right - dirty.Left) *
                    static_cast<std::uint64_t>(dirty.Bottom - dirty.Top);
  g_stats.MaxLatencyNs = std::max(g_stats.MaxLatencyNs, lastPresentPreciseNs_ - waitedSince);
  CopyToWindow(window_, surface_.Picture(), dirty);
}

bool Window::MaybePresent(std::int64_t nowNs) {
  if (surface_.Dirty().Empty()) return false;
  // The coarse clock only says that a frame may have passed; the precise one (a
  // little dearer to read) decides, so presents come once a frame, not sooner.
  if (nowNs - lastPresentNs_ < kFrameNs - CoarseStepNs()) return false;
  if (detail::Surface::NowNs() - lastPresentPreciseNs_ < kFrameNs) return true;
  Present(false);
  return false;
}

}  // namespace tk::sdl

namespace tk::hooks {
PresentStats GetPresentStats() { return sdl::g_stats; }
void ResetPresentStats() { sdl::g_stats = {}; }
}  // namespace tk::hooks
