// Windows virtual-key codes for SDL's keys, and the control characters a key
// delivers without a text event.
#pragma once

#include <cstdint>

namespace tk::sdl {

// The virtual-key code of a key (SDL keycode, scancode and modifier bits), 0 for
// keys without one. The keypad's keys are digits and the decimal key while NumLock
// is on and Shift is not held, and the navigation keys printed on them (Home, the
// arrows, Insert, Delete ...) otherwise: Shift turns them back into navigation keys
// while NumLock is on, as on the platform's own keyboards.
std::uint16_t VirtualKeyOf(std::int32_t keycode, std::int32_t scancode, std::uint16_t mod);
// The character a key press gives that SDL sends no text for, or -1: Enter 13,
// Backspace 8, Tab 9, Escape 27; with Ctrl held Enter 10, Backspace 127,
// Ctrl+A..Z 1..26 and, by their place on the keyboard, Ctrl+[ 27, Ctrl+\ 28,
// Ctrl+] 29.
int ControlCharOf(std::int32_t keycode, std::int32_t scancode, bool ctrl);

}  // namespace tk::sdl
