// Choosing the display: SDL's video driver for the session the program runs in.
#pragma once

#include <string>

namespace tk::sdl {

// Starts SDL's video system on the first display that shows a window to a
// person, in SDL's order: X11 (also XWayland), then native Wayland; on Windows
// and macOS their one driver, in a web page its canvas (SDL's "emscripten"
// driver). SDL's
// headless drivers ("offscreen", "dummy") and any other only when
// SDL_VIDEODRIVER names them (a comma-separated list is tried in its order).
// A driver known to crash on what the session offers is not started. False
// with the reason of every driver tried (and the variables looked at), in one
// line; what the libraries printed meanwhile is part of that reason.
bool OpenVideo(std::string& reason);

// Joins the lines a library printed into one.
std::string OneLine(const std::string& text);

}  // namespace tk::sdl
