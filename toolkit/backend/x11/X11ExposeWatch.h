// What the X server says of a window's lost parts (it was covered and
// uncovered, minimised and restored), heard while the program waits outside the
// toolkit: a display connection and a thread of its own that take only the
// window's Expose events and report each batch's bounds.
#pragma once

#include <X11/Xlib.h>

#include <thread>

#include "toolkit/backend/Backend.h"
#include "toolkit/backend/x11/Xlib.h"
#include "toolkit/platform/Platform.h"

namespace tk::sdl {

class X11ExposeWatch {
 public:
  // Watches `window` of the display named `displayName` until destroyed;
  // `exposed(context, part)` is called on the watch's own thread. Watches
  // nothing where no connection opens.
  X11ExposeWatch(const x11::Xlib& x, const char* displayName, ::Window window,
                 backend::HelperOutput::Exposed exposed, void* context);
  ~X11ExposeWatch();
  X11ExposeWatch(const X11ExposeWatch&) = delete;
  X11ExposeWatch& operator=(const X11ExposeWatch&) = delete;

 private:
  void Run(backend::HelperOutput::Exposed exposed, void* context);

  const x11::Xlib& x_;
  ::Display* display_ = nullptr;
  platform::ConnectionWait wake_;
  std::thread thread_;
};

}  // namespace tk::sdl
