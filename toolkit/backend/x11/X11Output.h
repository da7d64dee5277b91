// The presenter's output on an X11 window: a display connection of its own and
// XPutImage of the changed part.
#pragma once

#include <memory>

#include "toolkit/backend/Backend.h"

struct SDL_Window;

namespace tk::sdl {

// An output for the window, or null where it cannot serve: no Xlib, a second connection refused, or
// a visual of colour maps or of a layout the output cannot write. Where the window's pixels are not
// the picture's own 0x00RRGGBB, the changed part is converted on the presenter's thread.
std::unique_ptr<backend::HelperOutput> StartX11Output(SDL_Window* sdlWindow);

}  // namespace tk::sdl
