/*
 * Copies parts of a picture straight into an SDL window over a second X connection of its own.
 * StartX11Output loads the Xlib functions, opens the connection, checks the window's pixel layout
 * and creates the graphics context, in that order, since each step uses what the one before it
 * stored. Any step that fails yields null, and the half-built object releases what it had opened.
 * Put then relies on all of that state without checking it again.
 */
#include "toolkit/sdl/X11Output.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#include "toolkit/platform/Platform.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace tk::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

// Xlib's functions, taken from the library SDL has loaded already.
struct Xlib {
  decltype(&XOpenDisplay) openDisplay = nullptr;
  decltype(&XCloseDisplay) closeDisplay = nullptr;
  decltype(&XDisplayString) displayString = nullptr;
  decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
  decltype(&XListPixmapFormats) listPixmapFormats = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XCreateGC) createGC = nullptr;
  decltype(&XFreeGC) freeGC = nullptr;
  decltype(&XCreateImage) createImage = nullptr;
  decltype(&XPutImage) putImage = nullptr;
  decltype(&XSync) sync = nullptr;

  // Stops at the first missing symbol and leaves the later pointers null, so after false none of
  // them may be called.
  bool Load() {
    auto get = [](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
          platform::LibrarySymbol("libX11.so.6", name, false));
      return fn != nullptr;
    };
    const bool ok =
        get(openDisplay, "XOpenDisplay") && get(closeDisplay, "XCloseDisplay") &&
        get(displayString, "XDisplayString") && get(getWindowAttributes, "XGetWindowAttributes") &&
        get(listPixmapFormats, "XListPixmapFormats") && get(free, "XFree") &&
        get(createGC, "XCreateGC") && get(freeGC, "XFreeGC") && get(createImage, "XCreateImage") &&
        get(putImage, "XPutImage") && get(sync, "XSync");
    return ok;
  }
};

class X11Output final : public PresenterOutput {
 public:
  Xlib x;
  ::Display* display = nullptr;
  ::Window window = 0;
  ::Visual* visual = nullptr;
  GC gc = nullptr;

  ~X11Output() override {
    // Early returns in StartX11Output end here too; without a connection the function pointers may
    // still be null.
    if (display == nullptr) return;
    if (gc != nullptr) x.freeGC(display, gc);
    x.closeDisplay(display);
  }

  // The window's visual is the picture's own layout: 24-bit true colour in
  // 32-bit pixels, red in the high byte.
  bool VisualIsOurs() {
    XWindowAttributes a{};
    if (x.getWindowAttributes(display, window, &a) == 0 || a.depth != 24 || a.visual == nullptr)
      return false;
    if (a.visual->red_mask != 0xFF0000 || a.visual->green_mask != 0xFF00 ||
        a.visual->blue_mask != 0xFF)
      return false;
    int n = 0;
    XPixmapFormatValues* formats = x.listPixmapFormats(display, &n);
    // Depth 24 does not settle the storage size: a server may pack such pixels into 3 bytes, while
    // Put hands over rows of 4 bytes a pixel, 400 for a width of 100. Without a depth 24 entry the
    // answer stays false.
    bool bpp32 = false;
    for (int i = 0; i < n; ++i) {
      if (formats[i].depth == 24) bpp32 = formats[i].bits_per_pixel == 32;
    }
    if (formats != nullptr) x.free(formats);
    // Belongs to this connection, as Put's createImage needs; SDL's own Visual pointer belongs to
    // SDL's connection.
    visual = a.visual;
    return bpp32;
  }

  bool Put(const Bitmap& picture, const TRect& part) override;
};

std::unique_ptr<PresenterOutput> StartX11Output(SDL_Window* sdlWindow) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return nullptr;
  SDL_SysWMinfo info;
  // SDL fills in the info only if the caller has first stated the version it was built with.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(sdlWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  auto c = std::make_unique<X11Output>();
  if (!c->x.Load()) return nullptr;
  c->display = c->x.openDisplay(c->x.displayString(info.info.x11.display));
  if (c->display == nullptr) return nullptr;
  // Window ids are the server's, so SDL's id is valid on this connection too.
  c->window = info.info.x11.window;
  if (!c->VisualIsOurs()) return nullptr;
  c->gc = c->x.createGC(c->display, c->window, 0, nullptr);
  if (c->gc == nullptr) return nullptr;
  return c;
}

bool X11Output::Put(const Bitmap& picture, const TRect& part) {
  X11Output& c = *this;
  // The image borrows the picture's pixels; only its header is freed.
  XImage* image =
      c.x.createImage(c.display, c.visual, 24, ZPixmap, 0,
                      reinterpret_cast<char*>(const_cast<std::uint32_t*>(picture.Row(0))),
                      static_cast<unsigned>(picture.Width()),
                      static_cast<unsigned>(picture.Height()), 32, picture.Width() * 4);
  if (image == nullptr) return false;
  image->byte_order = LSBFirst;  // the pixels as this processor stores them
  // Source and target offsets are equal, and Right and Bottom are exclusive: a part from (10, 20)
  // to (110, 70) sends 100x50 pixels to (10, 20) in the window.
  c.x.putImage(c.display, c.window, c.gc, image, part.Left, part.Top, part.Left, part.Top,
               static_cast<unsigned>(part.Right - part.Left),
               static_cast<unsigned>(part.Bottom - part.Top));
  // On the screen before the main thread may present over it on its own connection.
  c.x.sync(c.display, False);
  // XDestroyImage would otherwise free the pixels, which the picture still owns.
  image->data = nullptr;
  XDestroyImage(image);
  return true;
}

#else

std::unique_ptr<PresenterOutput> StartX11Output(SDL_Window*) { return nullptr; }

#endif

}  // namespace tk::sdl
