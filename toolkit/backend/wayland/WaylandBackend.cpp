// The native Wayland backend: SDL's wayland driver, whose windows have no
// framebuffer of their own (WaylandFramebuffer gives them one), the presenter
// presenting through the same buffers (WaylandOutput), and message boxes as
// overlays of the main window, since a client cannot place a window of its own.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "toolkit/TextFace.h"
#include "toolkit/backend/Backend.h"
#include "toolkit/backend/sdl/Events.h"
#include "toolkit/backend/sdl/MessageBox.h"
#include "toolkit/backend/sdl/Window.h"
#include "toolkit/backend/wayland/Wayland.h"
#include "toolkit/backend/wayland/WaylandOutput.h"

namespace tk::backend {

namespace {

using sdl::WaylandFramebuffer;

constexpr int kCaptionH = 24;
constexpr std::uint32_t kCaptionFace = 0x303030;
constexpr std::uint32_t kCaptionText = 0xFFFFFF;

// The box as an overlay of the main window (native Wayland): with a caption
// bar of its own, since no window manager frames it, at the requested place of
// the window's client area or centred on it. Its input arrives as the main
// window's: keys, and clicks in the window's coordinates. False when no
// overlay can be made.
bool RunOverlayBox(const sdl::BoxRequest& request, const sdl::BoxPicture& box, sdl::Window& main) {
  SDL_Window* mainWindow = SDL_GetWindowFromID(main.Id());
  const Bitmap& body = box.Picture;
  const int w = body.Width(), h = body.Height() + kCaptionH;
  const int x = request.X ? *request.X : (main.ClientWidth() - w) / 2;
  const int y = request.Y ? *request.Y : (main.ClientHeight() - h) / 2;
  std::unique_ptr<sdl::WaylandFramebuffer> overlay =
      sdl::WaylandFramebuffer::Overlay(mainWindow, x, y);
  if (overlay == nullptr) return false;
  Bitmap bmp(w, h, kCaptionFace);
  const TextFace& face = TextFace::Default();
  face.Draw(bmp, 8, (kCaptionH - face.Height()) / 2, request.Caption, kCaptionText);
  for (int row = 0; row < body.Height(); ++row) {
    std::memcpy(bmp.Row(kCaptionH + row), body.Row(row), static_cast<std::size_t>(w) * 4);
  }
  const TRect button{x + box.Button.Left, y + kCaptionH + box.Button.Top, x + box.Button.Right,
                     y + kCaptionH + box.Button.Bottom};
  // Until the compositor gives the overlay a buffer: again at every turn.
  bool shown = overlay->Present(bmp, bmp.Bounds(), w, h);

  sdl::BoxDismissal dismissal(button);
  bool done = false;
  while (!done) {
    SDL_PumpEvents();
    sdl::CheckDisplay();
    if (!shown) shown = overlay->Present(bmp, bmp.Bounds(), w, h);
    // The picture behind the box: its present before the box may have found
    // every buffer still held by the compositor, and the presenter stays out
    // while the box is up. Nothing to do once it is on the screen.
    main.Present(false);
    SDL_Event e;
    if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) {
      SDL_Delay(10);  // a person is reading the box: nothing else to do meanwhile
      continue;
    }
    switch (e.type) {
      case SDL_KEYDOWN: done = dismissal.Key(e.key.keysym.sym); break;
      case SDL_MOUSEBUTTONDOWN:
        dismissal.Press(e.button.button == SDL_BUTTON_LEFT, e.button.x, e.button.y);
        break;
      case SDL_MOUSEBUTTONUP:
        done = dismissal.Release(e.button.button == SDL_BUTTON_LEFT, e.button.x, e.button.y);
        break;
      case SDL_WINDOWEVENT: sdl::DispatchWhileModal(e); break;
      default: break;  // the form's input and quit requests wait for nobody: dropped
    }
  }
  overlay.reset();
  // What the answer typed besides its key (a space's character) is the box's.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYUP, SDL_TEXTINPUT);
  SDL_FlushEvent(SDL_MOUSEBUTTONUP);
  return true;
}

class Wayland final : public Backend {
 public:
  bool Serves(const char* driver) const override { return std::strcmp(driver, "wayland") == 0; }
  // Whether a compositor can take our windows (SDL's start-up crashes on one
  // without a seat).
  bool Usable(std::string& why) override { return sdl::ProbeWayland(why); }
  // SDL reports a broken Wayland connection as a quit request, which would end
  // the program as if the user had closed it.
  bool ConnectionLost() override { return sdl::WaylandConnectionLost(); }
  int ConnectionFd(SDL_Window* window) override {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_WAYLAND)
      return -1;
    return sdl::WaylandConnectionFd(info.info.wl.display);
  }
  void Closing() override { WaylandFramebuffer::ForgetAll(); }

  // SDL's Wayland driver keeps the size of a window maximised before it is
  // shown, which the compositor then rejects.
  bool MaximizesOnceShown() const override { return true; }

  // The same path as the presenter's (WaylandOutput), at the size SDL knows.
  bool Present(SDL_Window* window, const Bitmap& picture, const TRect& part) override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return sdl::PresentOnWaylandWindow(window, picture, part, w, h, false);
  }
  void WindowGone(SDL_Window* window) override { WaylandFramebuffer::Forget(window); }
  std::unique_ptr<HelperOutput> StartHelperOutput(sdl::Window& window,
                                                  SDL_Window* sdlWindow) override {
    return sdl::StartWaylandOutput(window, sdlWindow);
  }

  // On Wayland a window of the box's own would go wherever the compositor puts
  // it; an overlay of the main window goes where the program asks.
  bool RunBox(const sdl::BoxRequest& request, const sdl::BoxPicture& box,
              sdl::Window* main) override {
    return main != nullptr && RunOverlayBox(request, box, *main);
  }
};

}  // namespace

Backend& WaylandBackend() {
  static Wayland* const backend = new Wayland();  // never destroyed: exit handlers use it
  return *backend;
}

}  // namespace tk::backend
