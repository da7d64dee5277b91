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

}  // namespace tk::sdl
