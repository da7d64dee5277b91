// Input for tests: events pushed into SDL's queue for the application's form, so
// they take the same road through the event translation as real input.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/Forms.h"

namespace tk::sdl::inject {

void MouseDown(TMouseButton b, std::int32_t x, std::int32_t y, std::uint8_t clicks = 1);
void MouseUp(TMouseButton b, std::int32_t x, std::int32_t y, std::uint8_t clicks = 1);
void MouseMove(std::int32_t x, std::int32_t y);
// Down 1, up 1, down 2, up 2 of one button, as a double-click arrives.
void DoubleClick(TMouseButton b, std::int32_t x, std::int32_t y);
// A key going down (SDL keycode and scancode, SDL modifier bits).
void KeyDown(std::int32_t keycode, std::int32_t scancode = 0, std::uint16_t mod = 0);
void KeyUp(std::int32_t keycode, std::int32_t scancode = 0, std::uint16_t mod = 0);
// Text as typed, in UTF-8.
void Text(const std::string& utf8);
// The window manager's close request: a window close followed by a quit.
void CloseRequest();
// A repaint request from the window system (the window was uncovered).
void Exposed();

}  // namespace tk::sdl::inject
