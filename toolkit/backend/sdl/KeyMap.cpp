/*
 * Translates SDL keys in two independent, stateless ways: to a virtual-key number and to a control
 * character. Both look at the keycode first, which follows the keyboard layout, and fall back to
 * the scancode, the physical position, only when the keycode matched nothing. The order of the
 * tests therefore decides which meaning wins. The two report "nothing" differently, 0 for the
 * virtual key and -1 for the character.
 */
#include "toolkit/backend/sdl/KeyMap.h"

#include <SDL.h>

namespace tk::sdl {

namespace {

// A keypad key as a navigation key: the one printed on it (5 is Clear).
std::uint16_t KeypadNavigationOf(std::int32_t keycode) {
  switch (keycode) {
    case SDLK_KP_0: return 45;  // Insert
    case SDLK_KP_1: return 35;  // End
    case SDLK_KP_2: return 40;  // Down
    case SDLK_KP_3: return 34;  // Page Down
    case SDLK_KP_4: return 37;  // Left
    case SDLK_KP_5: return 12;  // Clear
    case SDLK_KP_6: return 39;  // Right
    case SDLK_KP_7: return 36;  // Home
    case SDLK_KP_8: return 38;  // Up
    case SDLK_KP_9: return 33;  // Page Up
    case SDLK_KP_PERIOD:
    case SDLK_KP_DECIMAL: return 46;  // Delete
    default: return 0;
  }
}

}  // namespace

// The keypad's navigation meaning is tried before all else, since the later tests know its keys
// only as digits and the decimal key. Keypad 7 with NumLock on and no Shift gives 97 + 6 = 103;
// with NumLock off, or with Shift held, it gives 36.
std::uint16_t VirtualKeyOf(std::int32_t keycode, std::int32_t scancode, std::uint16_t mod) {
  const bool keypadDigits = (mod & KMOD_NUM) != 0 && (mod & KMOD_SHIFT) == 0;
  if (!keypadDigits) {
    // Keys outside the keypad's digits and decimal key yield 0 here and go on to the tests below.
    if (const std::uint16_t vk = KeypadNavigationOf(keycode); vk != 0) return vk;
  }
  // Letters and digits follow the keyboard layout, as their virtual keys do.
  if (keycode >= SDLK_a && keycode <= SDLK_z)
    return static_cast<std::uint16_t>(keycode - SDLK_a + 'A');
  if (keycode >= SDLK_0 && keycode <= SDLK_9)
    return static_cast<std::uint16_t>(keycode - SDLK_0 + '0');
  // SDL numbers F1 to F12 and F13 to F24 in two separate runs, while the virtual keys run on from
  // 112 to 135, so each run needs its own base.
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12)
    return static_cast<std::uint16_t>(keycode - SDLK_F1 + 112);
  if (keycode >= SDLK_F13 && keycode <= SDLK_F24)
    return static_cast<std::uint16_t>(keycode - SDLK_F13 + 124);
  // SDL places keypad 0 after keypad 9, so it cannot join this range and has its own case below.
  if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9)
    return static_cast<std::uint16_t>(keycode - SDLK_KP_1 + 97);
  switch (keycode) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return 13;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 17;
    case SDLK_LALT:
    case SDLK_RALT: return 18;
    case SDLK_PAUSE: return 19;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_PRINTSCREEN: return 44;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    case SDLK_LGUI: return 91;
    case SDLK_RGUI: return 92;
    case SDLK_APPLICATION: return 93;
    case SDLK_KP_0: return 96;
    case SDLK_KP_MULTIPLY: return 106;
    case SDLK_KP_PLUS: return 107;
    case SDLK_KP_MINUS: return 109;
    // Reached only with NumLock on and Shift up; otherwise the navigation step has already
    // returned 46.
    case SDLK_KP_PERIOD:
    case SDLK_KP_DECIMAL: return 110;
    case SDLK_KP_DIVIDE: return 111;
    case SDLK_NUMLOCKCLEAR: return 144;
    case SDLK_SCROLLLOCK: return 145;
    default: break;
  }
  // Punctuation keys by their place on the keyboard (the US names of the OEM keys).
  switch (scancode) {
    case SDL_SCANCODE_SEMICOLON: return 186;
    case SDL_SCANCODE_EQUALS: return 187;
    case SDL_SCANCODE_COMMA: return 188;
    case SDL_SCANCODE_MINUS: return 189;
    case SDL_SCANCODE_PERIOD: return 190;
    case SDL_SCANCODE_SLASH: return 191;
    case SDL_SCANCODE_GRAVE: return 192;
    case SDL_SCANCODE_LEFTBRACKET: return 219;
    case SDL_SCANCODE_BACKSLASH: return 220;
    case SDL_SCANCODE_RIGHTBRACKET: return 221;
    case SDL_SCANCODE_APOSTROPHE: return 222;
    case SDL_SCANCODE_NONUSBACKSLASH: return 226;
    default: break;
  }
  return 0;
}

int ControlCharOf(std::int32_t keycode, std::int32_t scancode, bool ctrl) {
  switch (keycode) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return ctrl ? 10 : 13;
    case SDLK_BACKSPACE: return ctrl ? 127 : 8;
    case SDLK_TAB: return 9;
    case SDLK_ESCAPE: return 27;
    default: break;
  }
  // From here on only Ctrl gives a character: Ctrl+C is 'c' - 'a' + 1 = 3. Letters are tested
  // before positions, so a letter wins wherever the layout puts it.
  if (!ctrl) return -1;
  if (keycode >= SDLK_a && keycode <= SDLK_z) return keycode - SDLK_a + 1;
  // The keys right of P and left of Enter, whatever the layout prints on them.
  switch (scancode) {
    case SDL_SCANCODE_LEFTBRACKET: return 27;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
    case SDL_SCANCODE_NONUSBACKSLASH: return 28;
    case SDL_SCANCODE_RIGHTBRACKET: return 29;
    default: return -1;
  }
}

}  // namespace tk::sdl
