/*
 * Each call fills zeroed SDL events and queues them with SDL_PushEvent. Nothing is handled here,
 * so an effect shows only once the queue is next pumped. Button, key and window events share three
 * private builders; motion, text and quit fill their own. The window id is looked up afresh for
 * each event that carries one, so the form has to be attached before input is injected.
 */
#include "toolkit/backend/sdl/Inject.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "toolkit/backend/sdl/Events.h"
#include "toolkit/backend/sdl/Window.h"

namespace tk::sdl::inject {

namespace {

// Without a bound form the id is 0, which SDL gives to no window.
Uint32 FormId() { return MainWindow() != nullptr ? MainWindow()->Id() : 0; }

Uint8 SdlButton(TMouseButton b) {
  switch (b) {
    case mbLeft: return SDL_BUTTON_LEFT;
    case mbRight: return SDL_BUTTON_RIGHT;
    case mbMiddle: return SDL_BUTTON_MIDDLE;
  }
  return SDL_BUTTON_LEFT;
}

void Button(Uint32 type, TMouseButton b, std::int32_t x, std::int32_t y, std::uint8_t clicks) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = FormId();
  e.button.button = SdlButton(b);
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void Key(Uint32 type, std::int32_t keycode, std::int32_t scancode, std::uint16_t mod) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = FormId();
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = keycode;
  // A scancode of 0 stands for "not given" and is derived from the keycode, because the key
  // translation finds punctuation by scancode.
  e.key.keysym.scancode =
      static_cast<SDL_Scancode>(scancode != 0 ? scancode : SDL_GetScancodeFromKey(keycode));
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

void Window(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = FormId();
  e.window.event = event;
  SDL_PushEvent(&e);
}

}  // namespace

void MouseDown(TMouseButton b, std::int32_t x, std::int32_t y, std::uint8_t clicks) {
  Button(SDL_MOUSEBUTTONDOWN, b, x, y, clicks);
}
void MouseUp(TMouseButton b, std::int32_t x, std::int32_t y, std::uint8_t clicks) {
  Button(SDL_MOUSEBUTTONUP, b, x, y, clicks);
}

void MouseMove(std::int32_t x, std::int32_t y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = FormId();
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

// The click count tells the second pair from the first: 1, 1, then 2, 2.
void DoubleClick(TMouseButton b, std::int32_t x, std::int32_t y) {
  MouseDown(b, x, y, 1);
  MouseUp(b, x, y, 1);
  MouseDown(b, x, y, 2);
  MouseUp(b, x, y, 2);
}

void KeyDown(std::int32_t keycode, std::int32_t scancode, std::uint16_t mod) {
  Key(SDL_KEYDOWN, keycode, scancode, mod);
}
void KeyUp(std::int32_t keycode, std::int32_t scancode, std::uint16_t mod) {
  Key(SDL_KEYUP, keycode, scancode, mod);
}

void Text(const std::string& utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = FormId();
  // The last byte of SDL's fixed array stays zero from the initialisation and ends the string;
  // longer text is cut, counted in bytes.
  const std::size_t n = std::min(utf8.size(), sizeof e.text.text - 1);
  std::memcpy(e.text.text, utf8.data(), n);
  SDL_PushEvent(&e);
}

void CloseRequest() {
  Window(SDL_WINDOWEVENT_CLOSE);
  SDL_Event q{};
  q.type = SDL_QUIT;
  SDL_PushEvent(&q);
}

void Exposed() { Window(SDL_WINDOWEVENT_EXPOSED); }

}  // namespace tk::sdl::inject
