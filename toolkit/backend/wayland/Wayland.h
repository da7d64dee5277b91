// Native Wayland: whether a compositor can take our windows, and a window's
// framebuffer there. SDL's Wayland windows have no framebuffer of their own, so
// the picture goes to the compositor in shared-memory buffers attached to the
// window's surface: only the changed region is copied and marked as damaged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/Bitmap.h"

struct SDL_Window;
struct wl_display;
struct wl_event_queue;
struct wl_compositor;
struct wl_shm;
struct wl_subcompositor;
struct wl_subsurface;
struct wl_surface;

namespace tk::sdl {

// Connects to the compositor the environment names (WAYLAND_DISPLAY, default
// wayland-0, under XDG_RUNTIME_DIR) and checks that it offers what our windows
// need: shared memory, the desktop shell and an input seat (SDL's start-up
// crashes on a compositor without a seat). False with the reason otherwise.
bool ProbeWayland(std::string& reason);

// Whether the connection of SDL's Wayland driver has broken (the compositor
// ended or threw us off). Known once a window has a framebuffer.
bool WaylandConnectionLost();
// The file descriptor of a connection SDL's driver made; -1 when the client
// library cannot be reached.
int WaylandConnectionFd(wl_display* display);

// The one present path of a native Wayland window, from either thread: `part`
// of the picture onto the window's framebuffer, whose surface is width x
// height. The program's thread makes the framebuffer at its first present; the
// presenter's (`fromHelper`) finds it, and reads the compositor's buffer
// releases itself. False when nothing could be sent yet.
bool PresentOnWaylandWindow(SDL_Window* window, const Bitmap& picture, const TRect& part,
                            std::int32_t width, std::int32_t height, bool fromHelper);

class WaylandFramebuffer {
 public:
  // The framebuffer of a window of SDL's Wayland driver, kept until Forget:
  // made here at the first call with `make`; nullptr for any other window, when
  // the client library cannot be reached, or (without `make`) when none was
  // made yet.
  static WaylandFramebuffer* Of(SDL_Window* window, bool make);
  // Drops the framebuffer of a window about to go; of all windows (the video
  // system closes).
  static void Forget(SDL_Window* window);
  static void ForgetAll();
  // A surface of its own at (x, y) of `window`'s client area, above it, that
  // lets all input through to the window below: where a message box goes on
  // Wayland, since a client cannot place a window of its own there. Gone with
  // the object. nullptr when it cannot be made.
  static std::unique_ptr<WaylandFramebuffer> Overlay(SDL_Window* window, std::int32_t x,
                                                     std::int32_t y);
  ~WaylandFramebuffer();
  WaylandFramebuffer(const WaylandFramebuffer&) = delete;
  WaylandFramebuffer& operator=(const WaylandFramebuffer&) = delete;

  // Puts `part` of the picture on the window, whose surface is width x height
  // (the picture may be larger). A new size gets new buffers filled from the
  // picture. False when the compositor still holds every buffer: nothing was
  // sent, and the caller presents again later.
  //
  // SDL's event pump reads the connection and so brings the compositor's
  // releases of our buffers. A caller on another thread, while SDL's thread does
  // not pump, passes `readEvents`: with every buffer still held, what the
  // compositor has sent is read here, without waiting (the releases come to our
  // own queue, the rest waits in SDL's for its next pump).
  bool Present(const Bitmap& picture, const TRect& part, std::int32_t width, std::int32_t height,
               bool readEvents = false);

  struct Buffer;

 private:
  WaylandFramebuffer() = default;
  static std::unique_ptr<WaylandFramebuffer> Connect(SDL_Window* window);
  bool Allocate(std::int32_t width, std::int32_t height);
  void Release();
  Buffer* FreeBuffer();
  // Reads what the compositor has sent, if anything, without waiting.
  void ReadEvents();

  wl_display* display_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_event_queue* queue_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;  // an overlay's
  wl_surface* parent_ = nullptr;         // an overlay's window, until it shows the overlay
  std::int32_t width_ = 0, height_ = 0;
  void* memory_ = nullptr;
  std::size_t memorySize_ = 0;
  std::unique_ptr<Buffer[]> buffers_;
};

}  // namespace tk::sdl
