#include "toolkit/backend/wayland/WaylandOutput.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#include "toolkit/backend/sdl/Window.h"
#include "toolkit/backend/wayland/Wayland.h"

namespace tk::sdl {

namespace {

class WaylandOutput final : public backend::HelperOutput {
 public:
  WaylandOutput(Window& window, SDL_Window* sdlWindow) : window_(window), sdlWindow_(sdlWindow) {}

  bool Put(const Bitmap& picture, const TRect& part) override {
    // Made by the program's thread at its first present; until then there is
    // nothing to present into. The surface keeps the size that thread last
    // learned from SDL (a maximised window's buffers must have exactly the size
    // the compositor asked for), and SDL's events were all handled before the
    // program's thread left the toolkit.
    return PresentOnWaylandWindow(sdlWindow_, picture, part, window_.ClientWidth(),
                                  window_.ClientHeight(), true);
  }

 private:
  Window& window_;
  SDL_Window* sdlWindow_;
};

}  // namespace

std::unique_ptr<backend::HelperOutput> StartWaylandOutput(Window& window, SDL_Window* sdlWindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(sdlWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND)
    return nullptr;
  return std::make_unique<WaylandOutput>(window, sdlWindow);
}

}  // namespace tk::sdl
