#include "toolkit/backend/sdl/Drawable.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#endif

#include "toolkit/platform/Platform.h"

namespace tk::sdl {

namespace {

bool OnX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The id of a TrueColor visual with 8 bits per colour in the layout of our
// pictures (0x00RRGGBB), 24 bits deep or else 32, on the window's screen; 0 when
// the display has none. Xlib is the one SDL has loaded; its functions are taken
// from the library already in memory.
unsigned long FindTrueColorVisual(SDL_Window* window, int& depth) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
  using GetVisualInfo = XVisualInfo* (*)(Display*, long, XVisualInfo*, int*);
  using Free = int (*)(void*);
  auto getVisualInfo = reinterpret_cast<GetVisualInfo>(
      platform::LibrarySymbol("libX11.so.6", "XGetVisualInfo", false));
  auto xfree = reinterpret_cast<Free>(platform::LibrarySymbol("libX11.so.6", "XFree", false));
  unsigned long found = 0;
  if (getVisualInfo != nullptr && xfree != nullptr) {
    XVisualInfo want{};
    want.c_class = TrueColor;
    int count = 0;
    if (XVisualInfo* all = getVisualInfo(info.info.x11.display, VisualClassMask, &want, &count)) {
      for (int pass = 0; pass < 2 && found == 0; ++pass) {
        const int wanted = pass == 0 ? 24 : 32;
        for (int i = 0; i < count; ++i) {
          const XVisualInfo& v = all[i];
          if (v.depth == wanted && v.red_mask == 0xFF0000 && v.green_mask == 0xFF00 &&
              v.blue_mask == 0xFF) {
            found = v.visualid;
            depth = v.depth;
            break;
          }
        }
      }
      xfree(all);
    }
  }
  return found;
}
#endif

[[noreturn]] void CannotDraw(const std::string& reason) {
  std::fprintf(stderr,
               "korvel: cannot draw on this display: its windows have no pixel format that the "
               "toolkit can write, and it offers no 24- or 32-bit TrueColor visual (%s)\n",
               reason.c_str());
  std::exit(1);
}

}  // namespace

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
// An 8-bit colour value scaled into a visual's channel mask.
unsigned long Channel(std::uint32_t value, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long max = mask >> shift;
  return ((value * max + 127) / 255) << shift;
}
}  // namespace
#endif

void SetNativeBackground(SDL_Window* window, std::uint32_t rgb) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (window == nullptr || !OnX11()) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  using GetAttributes = int (*)(Display*, ::Window, XWindowAttributes*);
  using SetBackground = int (*)(Display*, ::Window, unsigned long);
  auto getAttributes = reinterpret_cast<GetAttributes>(
      platform::LibrarySymbol("libX11.so.6", "XGetWindowAttributes", false));
  auto setBackground = reinterpret_cast<SetBackground>(
      platform::LibrarySymbol("libX11.so.6", "XSetWindowBackground", false));
  if (getAttributes == nullptr || setBackground == nullptr) return;
  XWindowAttributes attrs{};
  if (getAttributes(info.info.x11.display, info.info.x11.window, &attrs) == 0) return;
  const Visual* v = attrs.visual;
  if (v == nullptr || (v->c_class != TrueColor && v->c_class != DirectColor)) return;
  const unsigned long masks = v->red_mask | v->green_mask | v->blue_mask;
  // The bits of the depth beyond the colours are alpha, if any: opaque, or a
  // compositing window manager would show the window see-through.
  const unsigned long depthBits = attrs.depth >= 32 ? 0xFFFFFFFFul : ((1ul << attrs.depth) - 1);
  const unsigned long pixel = Channel((rgb >> 16) & 0xFF, v->red_mask) |
                              Channel((rgb >> 8) & 0xFF, v->green_mask) |
                              Channel(rgb & 0xFF, v->blue_mask) | (depthBits & ~masks);
  setBackground(info.info.x11.display, info.info.x11.window, pixel);
#else
  (void)window;
  (void)rgb;
#endif
}

SDL_Window* CreateDrawableWindow(const char* title, int x, int y, int w, int h,
                                 std::uint32_t flags) {
  SDL_Window* window = SDL_CreateWindow(title, x, y, w, h, flags);
  // Only X displays differ in what their windows can hold; the other drivers
  // always give a surface, or present in their own way.
  if (window == nullptr || !OnX11()) return window;
  // On the display's own visual SDL's framebuffer has the display's pixel format,
  // so a direct-colour format SDL knows tells without making a framebuffer now
  // (the window's first present makes one at its size then).
  const char* forced = SDL_GetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
  const Uint32 format = SDL_GetWindowPixelFormat(window);
  if ((forced == nullptr || *forced == '\0') && format != SDL_PIXELFORMAT_UNKNOWN &&
      !SDL_ISPIXELFORMAT_INDEXED(format))
    return window;
  if (SDL_GetWindowSurface(window) != nullptr) return window;
  const std::string reason = SDL_GetError();
#if defined(SDL_VIDEO_DRIVER_X11)
  int depth = 0;
  if (const unsigned long visual = FindTrueColorVisual(window, depth)) {
    SDL_DestroyWindow(window);
    const std::string id = std::to_string(visual);
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id.c_str());
    window = SDL_CreateWindow(title, x, y, w, h, flags);
    if (window == nullptr) return nullptr;
    if (SDL_GetWindowSurface(window) != nullptr) return window;
    CannotDraw(reason + "; with the " + std::to_string(depth) + "-bit visual " + id + ": " +
               SDL_GetError());
  }
#endif
  CannotDraw(reason);
}

}  // namespace tk::sdl
