// The X11 backend (also XWayland): SDL's x11 driver, with Xlib's IO-error
// handler, the connection's descriptor for the input watch, windows on a
// TrueColor visual, the server-side background colour, and the presenter's own
// connection (X11Output).
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "toolkit/backend/Backend.h"
#include "toolkit/backend/WindowOutputs.h"
#include "toolkit/backend/sdl/VideoDriver.h"
#include "toolkit/backend/x11/X11Output.h"
#include "toolkit/backend/x11/Xlib.h"
#include "toolkit/platform/Platform.h"

namespace tk::backend {

namespace {

using x11::LoadXlib;
using x11::Xlib;

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
         info.subsystem == SDL_SYSWM_X11;
}

// The id of a TrueColor visual with 8 bits per colour in the layout of our
// pictures (0x00RRGGBB), 24 bits deep or else 32, on the window's screen; 0 when
// the display has none.
unsigned long FindTrueColorVisual(SDL_Window* window, int& depth) {
  SDL_SysWMinfo info;
  const Xlib* x = LoadXlib();
  if (x == nullptr || !X11Info(window, info)) return 0;
  unsigned long found = 0;
  XVisualInfo want{};
  want.c_class = TrueColor;
  int count = 0;
  if (XVisualInfo* all = x->XGetVisualInfo(info.info.x11.display, VisualClassMask, &want, &count)) {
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
    x->XFree(all);
  }
  return found;
}

[[noreturn]] void CannotDraw(const std::string& reason) {
  std::fprintf(stderr,
               "korvel: cannot draw on this display: its windows have no pixel format that the "
               "toolkit can write, and it offers no 24- or 32-bit TrueColor visual (%s)\n",
               reason.c_str());
  std::exit(1);
}

// An 8-bit colour value scaled into a visual's channel mask.
unsigned long Channel(std::uint32_t value, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long max = mask >> shift;
  return ((value * max + 127) / 255) << shift;
}

// Xlib refuses a display name whose screen the server lacks (":0.5" where the
// server has screen 0 alone) as it refuses a server that is not there. When the
// same name without its screen connects, that is the reason: the screen is
// missing. Empty otherwise.
std::string MissingScreen(const Xlib& x, const std::string& display) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return "";
  const std::size_t dot = display.find('.', colon);
  if (dot == std::string::npos || dot + 1 == display.size()) return "";
  const std::string server = display.substr(0, dot);
  platform::CapturedStderr capture;  // what Xlib says of the second try is not news
  ::Display* connection = x.XOpenDisplay(server.c_str());
  (void)capture.Finish();
  if (connection == nullptr) return "";
  const int screens = x.XScreenCount(connection);
  x.XCloseDisplay(connection);
  std::string why = "DISPLAY=" + display + " names screen " + display.substr(dot + 1) +
                    ", which the X server at " + server + " lacks";
  if (screens > 0) {
    why += " (it has " +
           (screens == 1 ? std::string("screen 0 alone")
                         : "screens 0 to " + std::to_string(screens - 1)) +
           ")";
  }
  return why;
}

class X11 final : public WindowOutputs {
 public:
  bool Serves(const char* driver) const override { return std::strcmp(driver, "x11") == 0; }

  // Opens and closes a connection to the X server, as SDL's driver would open
  // it: a server that is not there or refuses us is a reason here, before SDL
  // starts anything else (a failed start leaves SDL's D-Bus connection behind).
  bool Usable(std::string& why) override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      why = "DISPLAY is not set";
      return false;
    }
    // A missing Xlib is for SDL's own start to report.
    const Xlib* x = LoadXlib();
    if (x == nullptr) return true;
    platform::CapturedStderr capture;  // Xlib prints why a server refused us
    ::Display* connection = x->XOpenDisplay(nullptr);
    const std::string said = sdl::OneLine(capture.Finish());
    if (connection == nullptr) {
      why = MissingScreen(*x, display);
      if (why.empty()) {
        why = std::string("no X server accepted a connection to DISPLAY=") + display +
              (said.empty() ? "" : " (" + said + ")");
      }
      return false;
    }
    x->XCloseDisplay(connection);
    return true;
  }

  // Xlib ends the process when its connection to the display breaks, from
  // inside whatever X call noticed it: `onLost` runs instead.
  void Opened(DisplayLost onLost) override {
    if (const Xlib* x = LoadXlib())
      x->XSetIOErrorHandler(reinterpret_cast<XIOErrorHandler>(onLost));
  }

  int ConnectionFd(SDL_Window* window) override {
    SDL_SysWMinfo info;
    const Xlib* x = LoadXlib();
    if (x == nullptr || !X11Info(window, info)) return -1;
    return x->XConnectionNumber(info.info.x11.display);
  }

  // SDL_CreateWindow, and a check that the window has a surface of a pixel
  // format that SDL can write. On an X display whose default visual SDL has no
  // format for (30-bit colour, 8-bit TrueColor) it switches, once for all later
  // windows, to a 24- or 32-bit TrueColor visual of the same display and makes
  // the window again. A display that offers none cannot be drawn on: the process
  // says so on standard error and ends with exit code 1.
  SDL_Window* CreateWindow(const char* title, int x, int y, int w, int h,
                           std::uint32_t flags) override {
    SDL_Window* window = SDL_CreateWindow(title, x, y, w, h, flags);
    if (window == nullptr) return window;
    // On the display's own visual SDL's framebuffer has the display's pixel
    // format, so a direct-colour format SDL knows tells without making a
    // framebuffer now (the window's first present makes one at its size then).
    const char* forced = SDL_GetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    if ((forced == nullptr || *forced == '\0') && format != SDL_PIXELFORMAT_UNKNOWN &&
        !SDL_ISPIXELFORMAT_INDEXED(format))
      return window;
    if (SDL_GetWindowSurface(window) != nullptr) return window;
    const std::string reason = SDL_GetError();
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
    CannotDraw(reason);
  }

  // The X server paints the window in this colour wherever it shows a part the
  // program has not drawn yet: at once when it is mapped, and in any area a
  // resize uncovers. Only on visuals of 8 bits per colour or fewer.
  void SetNativeBackground(SDL_Window* window, std::uint32_t rgb) override {
    SDL_SysWMinfo info;
    const Xlib* x = LoadXlib();
    if (x == nullptr || !X11Info(window, info)) return;
    XWindowAttributes attrs{};
    if (x->XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attrs) == 0) return;
    const Visual* v = attrs.visual;
    if (v == nullptr || (v->c_class != TrueColor && v->c_class != DirectColor)) return;
    const unsigned long masks = v->red_mask | v->green_mask | v->blue_mask;
    // The bits of the depth beyond the colours are alpha, if any: opaque, or a
    // compositing window manager would show the window see-through.
    const unsigned long depthBits = attrs.depth >= 32 ? 0xFFFFFFFFul : ((1ul << attrs.depth) - 1);
    const unsigned long pixel = Channel((rgb >> 16) & 0xFF, v->red_mask) |
                                Channel((rgb >> 8) & 0xFF, v->green_mask) |
                                Channel(rgb & 0xFF, v->blue_mask) | (depthBits & ~masks);
    x->XSetWindowBackground(info.info.x11.display, info.info.x11.window, pixel);
  }

  // Raising asks a window manager to focus the window; without one nobody
  // would, and the focus would stay nowhere: it is given directly as well.
  void FocusAfterBox(SDL_Window* main) override {
    SDL_RaiseWindow(main);
    SDL_SetWindowInputFocus(main);
  }

  // An X window that nobody has seen yet is made again with its place and size:
  // creating one asks nothing of the window manager.
  bool RemakesUnshownWindows() const override { return true; }

 private:
  // One present path for both threads: the window's X11Output, a display
  // connection of its own and an image in memory shared with the server (the
  // lock keeps the two threads from using it at once). SDL's window surface
  // only where no such output can serve the window (a visual of colour maps, a
  // second connection refused): then the program's thread presents alone.
  std::unique_ptr<WindowOutput> MakeOutput(SDL_Window* window) override {
    return sdl::StartX11Output(window);
  }
};

}  // namespace

Backend& X11Backend() {
  static X11* const backend = new X11();  // never destroyed: exit handlers use it
  return *backend;
}

}  // namespace tk::backend
