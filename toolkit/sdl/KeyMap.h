// Windows virtual-key codes for SDL's keys, and the control characters a key
// delivers without a text event.
#pragma once

#include <cstdint>

namespace tk::sdl {

// The virtual-key code of a key (SDL keycode and scancode), 0 for keys without one.
std::uint16_t VirtualKeyOf(std::int32_t keycode, std::int32_t scancode);
// The character a key press gives that SDL sends no text for (Enter 13, Backspace
// 8, Tab 9, Escape 27, Ctrl+A..Z 1..26), or -1.
int ControlCharOf(std::int32_t keycode, bool ctrl);

}  // namespace tk::sdl
