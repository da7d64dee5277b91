// The present path of a Windows window, for the program's thread and the
// presenter's alike: a device context from the cache, of the calling thread,
// and SetDIBitsToDevice of the changed part.
#pragma once

#include <memory>

#include "toolkit/backend/WindowOutputs.h"

struct SDL_Window;

namespace tk::sdl {

// An output for the window, or null where it cannot serve: no window handle.
std::unique_ptr<backend::WindowOutput> StartWin32Output(SDL_Window* sdlWindow);

}  // namespace tk::sdl
