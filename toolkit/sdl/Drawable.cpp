#include "toolkit/sdl/Drawable.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#endif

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
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return 0;
  using GetVisualInfo = XVisualInfo* (*)(Display*, long, XVisualInfo*, int*);
  using Free = int (*)(void*);
  auto getVisualInfo = reinterpret_cast<GetVisualInfo>(dlsym(xlib, "XGetVisualInfo"));
  auto xfree = reinterpret_cast<Free>(dlsym(xlib, "XFree"));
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
  dlclose(xlib);  // still loaded: SDL holds it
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

SDL_Window* CreateDrawableWindow(const char* title, int x, int y, int w, int h,
                                 std::uint32_t flags) {
  SDL_Window* window = SDL_CreateWindow(title, x, y, w, h, flags);
  // Only X displays differ in what their windows can hold; the other drivers
  // always give a surface, or present in their own way.
  if (window == nullptr || !OnX11() || SDL_GetWindowSurface(window) != nullptr) return window;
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
