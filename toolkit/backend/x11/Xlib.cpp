#include "toolkit/backend/x11/Xlib.h"

#include "toolkit/platform/Platform.h"

namespace tk::x11 {

const Xlib* LoadXlib() {
  static const Xlib* const table = []() -> const Xlib* {
    static Xlib x;
    bool all = true;
#define KORVEL_XLIB_RESOLVE(name)                                                              \
  x.name =                                                                                     \
      reinterpret_cast<decltype(x.name)>(platform::LibrarySymbol("libX11.so.6", #name, true)); \
  all = all && x.name != nullptr;
    KORVEL_XLIB_FUNCTIONS(KORVEL_XLIB_RESOLVE)
#undef KORVEL_XLIB_RESOLVE
    return all ? &x : nullptr;
  }();
  return table;
}

}  // namespace tk::x11
