// Xlib's functions, and those of its MIT-SHM extension (libXext), taken from the
// libraries SDL loads (never linked directly): one table for the whole X11
// backend, filled once.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace tk::x11 {

// Every Xlib function the backend calls.
#define KORVEL_XLIB_FUNCTIONS(X) \
  X(XOpenDisplay)                \
  X(XCloseDisplay)               \
  X(XDisplayString)              \
  X(XConnectionNumber)           \
  X(XScreenCount)                \
  X(XSetIOErrorHandler)          \
  X(XSetErrorHandler)            \
  X(XGetWindowAttributes)        \
  X(XSetWindowBackground)        \
  X(XGetVisualInfo)              \
  X(XListPixmapFormats)          \
  X(XFree)                       \
  X(XCreateGC)                   \
  X(XFreeGC)                     \
  X(XCreateImage)                \
  X(XPutImage)                   \
  X(XSync)                       \
  X(XSelectInput)                \
  X(XFlush)                      \
  X(XPending)                    \
  X(XNextEvent)

// The shared-memory images, where the extension's library is there.
#define KORVEL_XEXT_FUNCTIONS(X) \
  X(XShmQueryExtension)          \
  X(XShmCreateImage)             \
  X(XShmAttach)                  \
  X(XShmDetach)                  \
  X(XShmPutImage)

struct Xlib {
#define KORVEL_XLIB_MEMBER(name) decltype(&::name) name = nullptr;
  KORVEL_XLIB_FUNCTIONS(KORVEL_XLIB_MEMBER)
  KORVEL_XEXT_FUNCTIONS(KORVEL_XLIB_MEMBER)
#undef KORVEL_XLIB_MEMBER
  // Whether every function of KORVEL_XEXT_FUNCTIONS was found.
  bool HasShm = false;
};

// The table, or null when libX11 or one of its functions cannot be found.
// Loaded at the first call (the libraries stay loaded for the rest of the
// process).
const Xlib* LoadXlib();

}  // namespace tk::x11
