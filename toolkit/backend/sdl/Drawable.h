// Windows whose surface the toolkit can draw on, on any display it can serve.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace tk::sdl {

// SDL_CreateWindow, and a check that the window has a surface of a pixel format
// that SDL can write. On an X display whose default visual SDL has no format for
// (30-bit colour, 8-bit TrueColor) it switches, once for all later windows, to a
// 24- or 32-bit TrueColor visual of the same display and makes the window again.
// A display that offers none cannot be drawn on: the process says so on standard
// error and ends with exit code 1. Returns nullptr only when SDL_CreateWindow
// itself fails (SDL_GetError says why).
SDL_Window* CreateDrawableWindow(const char* title, int x, int y, int w, int h,
                                 std::uint32_t flags);

// Makes the X server paint an X window in this colour (0x00RRGGBB) wherever it
// shows a part of it that the program has not drawn yet: at once when it is
// mapped, and in any area a resize uncovers, until the program's picture arrives.
// Only on X11 and on visuals of 8 bits per colour; elsewhere nothing happens.
void SetNativeBackground(SDL_Window* window, std::uint32_t rgb);

}  // namespace tk::sdl
