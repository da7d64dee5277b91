// Xlib's functions, taken from the library SDL loads (never linked directly):
// one table for the whole X11 backend, filled once.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tk::x11 {

// Every Xlib function the backend calls.
#define KORVEL_XLIB_FUNCTIONS(X) \
  X(XOpenDisplay)                \
  X(XCloseDisplay)               \
  X(XDisplayString)              \
  X(XConnectionNumber)           \
  X(XScreenCount)                \
  X(XSetIOErrorHandler)          \
  X(XGetWindowAttributes)        \
  X(XSetWindowBackground)        \
  X(XGetVisualInfo)              \
  X(XListPixmapFormats)          \
  X(XFree)                       \
  X(XCreateGC)                   \
  X(XFreeGC)                     \
  X(XCreateImage)                \
  X(XPutImage)                   \
  X(XSync)

struct Xlib {
#define KORVEL_XLIB_MEMBER(name) decltype(&::name) name = nullptr;
  KORVEL_XLIB_FUNCTIONS(KORVEL_XLIB_MEMBER)
#undef KORVEL_XLIB_MEMBER
};

// The table, or null when libX11 or one of its functions cannot be found.
// Loaded at the first call (libX11 stays loaded for the rest of the process).
const Xlib* LoadXlib();

}  // namespace tk::x11
