#include "toolkit/backend/x11/X11ExposeWatch.h"

namespace tk::sdl {

X11ExposeWatch::X11ExposeWatch(const x11::Xlib& x, const char* displayName, ::Window window,
                               backend::HelperOutput::Exposed exposed, void* context)
    : x_(x) {
  if (!wake_.Ready()) return;
  // A connection of its own: Xlib's connections are not shared between threads
  // here, the presenter's only draws, and SDL's is read only at a pump.
  display_ = x_.XOpenDisplay(displayName);
  if (display_ == nullptr) return;
  // Each client selects its own events: SDL's connection keeps its own.
  x_.XSelectInput(display_, window, ExposureMask);
  x_.XFlush(display_);
  thread_ = std::thread([this, exposed, context] { Run(exposed, context); });
}

X11ExposeWatch::~X11ExposeWatch() {
  if (display_ == nullptr) return;
  wake_.Wake();
  if (thread_.joinable()) thread_.join();
  x_.XCloseDisplay(display_);
}

// Reports what each batch of exposes lost, until woken. A broken connection
// ends the process through the IO-error handler, as on every connection.
void X11ExposeWatch::Run(backend::HelperOutput::Exposed exposed, void* context) {
  const int fd = x_.XConnectionNumber(display_);
  for (;;) {
    TRect lost;
    while (x_.XPending(display_) > 0) {
      XEvent e;
      x_.XNextEvent(display_, &e);
      if (e.type != Expose) continue;
      const XExposeEvent& ex = e.xexpose;
      lost = lost.United({ex.x, ex.y, ex.x + ex.width, ex.y + ex.height});
    }
    if (!lost.Empty()) exposed(context, lost);
    if (!wake_.WaitForData(fd)) return;
  }
}

}  // namespace tk::sdl
