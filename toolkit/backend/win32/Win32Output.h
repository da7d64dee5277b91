// The presenter's output on a Windows window: a device context of the
// presenter's own thread and SetDIBitsToDevice of the changed part.
#pragma once

#include <memory>

#include "toolkit/backend/sdl/Presenter.h"

struct SDL_Window;

namespace tk::sdl {

// An output for the window, or null where it cannot serve: not SDL's Windows
// video driver, or no window handle.
std::unique_ptr<PresenterOutput> StartWin32Output(SDL_Window* sdlWindow);

}  // namespace tk::sdl
