// The presenter's output on a native Wayland window: the window's own
// framebuffer (the same two buffers the program's thread presents through), its
// changed part attached, damaged and committed from the presenter's thread.
#pragma once

#include <memory>

#include "toolkit/backend/Backend.h"

struct SDL_Window;

namespace tk::sdl {

class Window;

// An output for the window, or null where it cannot serve: not SDL's Wayland
// driver, or not one of its windows.
std::unique_ptr<backend::HelperOutput> StartWaylandOutput(Window& window, SDL_Window* sdlWindow);

}  // namespace tk::sdl
