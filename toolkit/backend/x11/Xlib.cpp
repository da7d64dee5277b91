/*
 * Fills the function table once, on the first call, and hands every caller the same pointer; a
 * failed load is remembered as null and not retried.
 */
#include "toolkit/backend/x11/Xlib.h"

#include "toolkit/platform/Platform.h"

namespace tk::x11 {

const Xlib* LoadXlib() {
  static const Xlib* const table = []() -> const Xlib* {
    static Xlib x;
    bool all = true;
#define KORVEL_XLIB_RESOLVE(name)                                                             \
  x.name = reinterpret_cast<decltype(x.name)>(platform::LibrarySymbol(library, #name, true)); \
  all = all && x.name != nullptr;
    const char* library = "libX11.so.6";
    KORVEL_XLIB_FUNCTIONS(KORVEL_XLIB_RESOLVE)
    if (!all) return nullptr;
    // `all` is still true here, so from now on it reflects only the extension's functions.
    library = "libXext.so.6";
    KORVEL_XEXT_FUNCTIONS(KORVEL_XLIB_RESOLVE)
#undef KORVEL_XLIB_RESOLVE
    x.HasShm = all;
    return &x;
  }();
  return table;
}

}  // namespace tk::x11
