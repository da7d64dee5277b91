// The present path of an X11 window, for the program's thread and the
// presenter's alike: a display connection of its own, the changed part copied
// into an image in memory shared with the server and put from there
// (XShmPutImage), or sent (XPutImage) where the server takes no shared memory.
#pragma once

#include <memory>

#include "toolkit/backend/WindowOutputs.h"

struct SDL_Window;

namespace tk::sdl {

// An output for the window, or null where it cannot serve: no Xlib, a second connection refused, or
// a visual of colour maps or of a layout the output cannot write. Where the window's pixels are not
// the picture's own 0x00RRGGBB, the changed part is converted on the presenter's thread.
// Its PutFromProgram makes or grows the image in memory shared with the server
// first (where the server takes one), which both threads' presents then go
// through.
std::unique_ptr<backend::WindowOutput> StartX11Output(SDL_Window* sdlWindow);

}  // namespace tk::sdl
