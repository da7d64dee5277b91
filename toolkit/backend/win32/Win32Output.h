// The presenter's output on a Windows window: a device context of the
// presenter's own thread and SetDIBitsToDevice of the changed part.
#pragma once

#include <memory>

#include "toolkit/backend/Backend.h"

struct SDL_Window;

namespace tk::sdl {

// An output for the window, or null where it cannot serve: no window handle.
std::unique_ptr<backend::HelperOutput> StartWin32Output(SDL_Window* sdlWindow);

}  // namespace tk::sdl
