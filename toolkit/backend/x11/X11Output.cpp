#include "toolkit/backend/x11/X11Output.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "toolkit/backend/x11/X11ExposeWatch.h"
#include "toolkit/backend/x11/X11PixelLayout.h"
#include "toolkit/backend/x11/Xlib.h"
#include "toolkit/platform/Platform.h"

namespace tk::sdl {

namespace {
// Set by the error handler while a shared-memory segment is attached: the
// server could not attach it (a server on another machine).
bool g_attachFailed = false;
int CatchAttachError(Display*, XErrorEvent*) {
  g_attachFailed = true;
  return 0;
}
}  // namespace

// Rows of a converted part go to the server in bands of about this many bytes, so
// the buffer stays small whatever the window's size.
constexpr std::size_t kBandBytes = 256 * 1024;

class X11Output final : public backend::WindowOutput {
 public:
  explicit X11Output(const x11::Xlib& xlib) : x(xlib) {}
  const x11::Xlib& x;
  ::Display* display = nullptr;
  ::Window window = 0;
  ::Visual* visual = nullptr;
  int depth = 0;
  std::optional<X11PixelLayout> layout;
  GC gc = nullptr;
  // A part of the picture in the window's layout, where that is not the picture's own.
  std::vector<std::uint8_t> buffer;
  // The image in memory shared with the server (MIT-SHM), where it takes one: the
  // changed part is copied (or converted) into it and the server reads it from
  // there, as fast as SDL's own window surface. Made and remade by the program's
  // thread only (its present), as large as the picture up to the screen's size: a
  // larger part goes through it in tiles.
  XShmSegmentInfo shm{};
  XImage* shared = nullptr;
  bool shmUsable = false;

  std::unique_ptr<X11ExposeWatch> exposeWatch;

  void WatchExposes(Exposed exposed, void* context) override {
    if (exposeWatch == nullptr)
      exposeWatch =
          std::make_unique<X11ExposeWatch>(x, x.XDisplayString(display), window, exposed, context);
  }
  void StopExposes() override { exposeWatch.reset(); }

  ~X11Output() override {
    StopExposes();
    if (display == nullptr) return;
    DropShared();
    if (gc != nullptr) x.XFreeGC(display, gc);
    x.XCloseDisplay(display);
  }

  void DropShared() {
    if (shared == nullptr) return;
    x.XShmDetach(display, &shm);
    x.XSync(display, False);
    shared->data = nullptr;  // the segment's, detached below
    XDestroyImage(shared);
    shared = nullptr;
    platform::DetachSegment(shm.shmaddr);
    shm = {};
  }

  // A shared image of at least width x height, made now where needed; false
  // where the server takes none (then every present sends its pixels).
  bool EnsureShared(std::int32_t width, std::int32_t height) {
    if (!shmUsable) return false;
    if (shared != nullptr && shared->width >= width && shared->height >= height) return true;
    DropShared();
    XImage* image =
        x.XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shm,
                          static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image == nullptr || image->bits_per_pixel != layout->BytesPerPixel() * 8) {
      if (image != nullptr) XDestroyImage(image);
      shmUsable = false;
      return false;
    }
    const std::size_t bytes =
        static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height);
    shm.shmaddr = image->data = static_cast<char*>(platform::AttachSegment(bytes, shm.shmid));
    if (shm.shmaddr == nullptr) {
      XDestroyImage(image);
      shm = {};
      shmUsable = false;
      return false;
    }
    shm.readOnly = True;
    // A server on another machine cannot attach it: its error is caught here
    // (the program's thread, where nothing else talks to a display meanwhile).
    g_attachFailed = false;
    const XErrorHandler before = x.XSetErrorHandler(CatchAttachError);
    x.XShmAttach(display, &shm);
    x.XSync(display, False);
    x.XSetErrorHandler(before);
    platform::RemoveSegment(shm.shmid);  // gone once both sides have detached it
    if (g_attachFailed) {
      image->data = nullptr;
      XDestroyImage(image);
      platform::DetachSegment(shm.shmaddr);
      shm = {};
      shmUsable = false;
      return false;
    }
    shared = image;
    return true;
  }

  // The part through the shared image to the window, in tiles of the image's
  // size (one, unless the window is larger than the screen). The server has read
  // each tile before the next one is written into the image.
  void PutShared(const Bitmap& picture, const TRect& part) {
    bool first = true;
    for (std::int32_t top = part.Top; top < part.Bottom; top += shared->height) {
      for (std::int32_t left = part.Left; left < part.Right; left += shared->width) {
        if (!first) x.XSync(display, False);
        first = false;
        PutSharedTile(picture, TRect{left, top, std::min(left + shared->width, part.Right),
                                     std::min(top + shared->height, part.Bottom)});
      }
    }
  }

  // A tile no larger than the shared image into its top left, and from there to
  // the window.
  void PutSharedTile(const Bitmap& picture, const TRect& tile) {
    const std::int32_t width = tile.Right - tile.Left;
    const std::size_t line = static_cast<std::size_t>(shared->bytes_per_line);
    auto* at = reinterpret_cast<std::uint8_t*>(shared->data);
    if (layout->IsPicturesOwn()) {
      for (std::int32_t y = tile.Top; y < tile.Bottom; ++y) {
        std::memcpy(at + static_cast<std::size_t>(y - tile.Top) * line, picture.Row(y) + tile.Left,
                    static_cast<std::size_t>(width) * 4);
      }
    } else {
      layout->Convert(picture, tile, at, line);
    }
    x.XShmPutImage(display, window, gc, shared, 0, 0, tile.Left, tile.Top,
                   static_cast<unsigned>(width), static_cast<unsigned>(tile.Bottom - tile.Top),
                   False);
  }

  // The program's thread: as Put, the shared image made or grown first. No
  // larger than the screen: a window the window manager made larger than every
  // screen (up to 32767x32767) would otherwise want an image of gigabytes,
  // made and first touched at its first present.
  bool PutFromProgram(const Bitmap& picture, const TRect& part) override {
    const int screen = DefaultScreen(display);
    EnsureShared(
        std::min(picture.Width(), static_cast<std::int32_t>(DisplayWidth(display, screen))),
        std::min(picture.Height(), static_cast<std::int32_t>(DisplayHeight(display, screen))));
    return Put(picture, part);
  }

  // The window's pixel layout, where it is one that can be written: a TrueColor
  // visual, or a DirectColor one (SDL prefers those and fills their colour map
  // with a straight ramp, so they show pixels as TrueColor does), of any depth up
  // to 32 bits, in 8-, 16-, 24- or 32-bit pixels.
  bool FindLayout() {
    XWindowAttributes a{};
    if (x.XGetWindowAttributes(display, window, &a) == 0 || a.visual == nullptr ||
        (a.visual->c_class != TrueColor && a.visual->c_class != DirectColor))
      return false;
    int n = 0;
    XPixmapFormatValues* formats = x.XListPixmapFormats(display, &n);
    int bitsPerPixel = 0;
    for (int i = 0; i < n; ++i) {
      if (formats[i].depth == a.depth) bitsPerPixel = formats[i].bits_per_pixel;
    }
    if (formats != nullptr) x.XFree(formats);
    layout = X11PixelLayout::Make(a.visual->red_mask, a.visual->green_mask, a.visual->blue_mask,
                                  a.depth, bitsPerPixel, ImageByteOrder(display) == MSBFirst);
    visual = a.visual;
    depth = a.depth;
    return layout.has_value();
  }

  // Either thread (never both at once: the toolkit lock): the part of the
  // picture to the window, on the screen when this returns (and the shared
  // image free again).
  bool Put(const Bitmap& picture, const TRect& part) override {
    bool ok = true;
    if (shared != nullptr) {
      PutShared(picture, part);
    } else {
      ok = layout->IsPicturesOwn() ? PutOwn(picture, part) : PutConverted(picture, part);
    }
    if (ok) x.XSync(display, False);
    return ok;
  }

  // The picture's memory is the image: no copy.
  bool PutOwn(const Bitmap& picture, const TRect& part) {
    // The image borrows the picture's pixels; only its header is freed.
    XImage* image =
        x.XCreateImage(display, visual, 24, ZPixmap, 0,
                       reinterpret_cast<char*>(const_cast<std::uint32_t*>(picture.Row(0))),
                       static_cast<unsigned>(picture.Width()),
                       static_cast<unsigned>(picture.Height()), 32, picture.Width() * 4);
    if (image == nullptr) return false;
    // The pixels as this processor stores them; Xlib reorders them for the server.
    image->byte_order = std::endian::native == std::endian::big ? MSBFirst : LSBFirst;
    x.XPutImage(display, window, gc, image, part.Left, part.Top, part.Left, part.Top,
                static_cast<unsigned>(part.Right - part.Left),
                static_cast<unsigned>(part.Bottom - part.Top));
    image->data = nullptr;
    XDestroyImage(image);
    return true;
  }

  // The part converted to the window's layout, a band of rows at a time.
  bool PutConverted(const Bitmap& picture, const TRect& part) {
    const std::int32_t width = part.Right - part.Left;
    const std::size_t stride = layout->Stride(width);
    const std::int32_t rows = static_cast<std::int32_t>(
        std::min<std::size_t>(std::max<std::size_t>(1, kBandBytes / stride),
                              static_cast<std::size_t>(part.Bottom - part.Top)));
    try {
      if (buffer.size() < stride * static_cast<std::size_t>(rows))
        buffer.resize(stride * static_cast<std::size_t>(rows));
    } catch (const std::bad_alloc&) {
      return false;  // the change stays waiting; the main thread presents it at its pump
    }
    for (std::int32_t top = part.Top; top < part.Bottom; top += rows) {
      const TRect band{part.Left, top, part.Right, std::min(top + rows, part.Bottom)};
      layout->Convert(picture, band, buffer.data(), stride);
      // The image borrows the buffer; only its header is freed.
      XImage* image = x.XCreateImage(
          display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
          reinterpret_cast<char*>(buffer.data()), static_cast<unsigned>(width),
          static_cast<unsigned>(band.Bottom - band.Top), 32, static_cast<int>(stride));
      if (image == nullptr) return false;
      // Written in the server's own order: Xlib sends the bytes as they are.
      image->byte_order = layout->MsbFirst() ? MSBFirst : LSBFirst;
      x.XPutImage(display, window, gc, image, 0, 0, band.Left, band.Top,
                  static_cast<unsigned>(width), static_cast<unsigned>(band.Bottom - band.Top));
      image->data = nullptr;
      XDestroyImage(image);
    }
    return true;
  }
};

std::unique_ptr<backend::WindowOutput> StartX11Output(SDL_Window* sdlWindow) {
  const x11::Xlib* xlib = x11::LoadXlib();
  if (xlib == nullptr) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(sdlWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  auto c = std::make_unique<X11Output>(*xlib);
  c->display = c->x.XOpenDisplay(c->x.XDisplayString(info.info.x11.display));
  if (c->display == nullptr) return nullptr;
  c->window = info.info.x11.window;
  if (!c->FindLayout()) return nullptr;
  c->gc = c->x.XCreateGC(c->display, c->window, 0, nullptr);
  if (c->gc == nullptr) return nullptr;
  // Shared images hold the server's own byte order: the picture's own pixels
  // go in as they are only where that is this processor's.
  const bool native =
      (ImageByteOrder(c->display) == MSBFirst) == (std::endian::native == std::endian::big);
  c->shmUsable =
      c->x.HasShm && c->x.XShmQueryExtension(c->display) && (native || !c->layout->IsPicturesOwn());
  return c;
}

}  // namespace tk::sdl
