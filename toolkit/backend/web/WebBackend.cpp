// The browser backend: the page's canvas is the one window, pixels reach it
// through the canvas's 2D context, the browser handles its input (into SDL's
// queue) and paints only while the program gives it its turn, and a message
// box is drawn over the picture on the canvas.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/Cp1252.h"
#include "toolkit/Raster.h"
#include "toolkit/Surface.h"
#include "toolkit/TextFace.h"
#include "toolkit/backend/Backend.h"
#include "toolkit/backend/sdl/Events.h"
#include "toolkit/backend/sdl/MessageBox.h"
#include "toolkit/backend/sdl/Window.h"
#include "toolkit/backend/web/Page.h"

namespace tk::backend {

namespace {

// In a page the box is drawn over the picture on the canvas, in a frame of its
// own with the caption in a title bar, as a window manager would frame it.
constexpr int kCaptionH = 22;
constexpr std::uint32_t kFrame = 0x7A7A7A;
constexpr std::uint32_t kCaptionFace = 0xFFFFFF;
// Behind the box of a program without a window: the page's own background
// (cmake/korvel-page.html), as the page shows where no window is.
constexpr std::uint32_t kPageFace = 0xFFFFFF;

struct PageBox {
  Bitmap Art;
  TRect Button;  // in Art's coordinates
  TRect Close;
};

PageBox FrameBox(const sdl::BoxRequest& r, const sdl::BoxPicture& painted) {
  using namespace raster;
  const Bitmap& body = painted.Picture;
  const int width = body.Width(), height = body.Height();
  PageBox box;
  box.Art = Bitmap(width + 2, height + kCaptionH + 2, kFrame);
  Bitmap& art = box.Art;
  Rectangle(art, 1, 1, art.Width() - 1, 1 + kCaptionH, 1, CopyMix(kCaptionFace),
            Fill{FillPattern::Solid, CopyMix(kCaptionFace)});
  const TextFace& face = TextFace::Default();
  face.Draw(art, 9, 1 + (kCaptionH - face.Height()) / 2, r.Caption, sdl::kBoxText);
  // The close button: a cross at the right end of the title bar.
  const int cx = art.Width() - 1 - kCaptionH;
  box.Close = {cx, 1, cx + kCaptionH, 1 + kCaptionH};
  Line(art, cx + 7, 8, cx + kCaptionH - 7, kCaptionH - 6, 1, CopyMix(sdl::kBoxText));
  Line(art, cx + kCaptionH - 7, 8, cx + 7, kCaptionH - 6, 1, CopyMix(sdl::kBoxText));
  for (int y = 0; y < height; ++y) {
    std::memcpy(art.Row(1 + kCaptionH + y) + 1, body.Row(y),
                static_cast<std::size_t>(width) * sizeof(std::uint32_t));
  }
  const TRect& b = painted.Button;
  box.Button = {b.Left + 1, b.Top + 1 + kCaptionH, b.Right + 1, b.Bottom + 1 + kCaptionH};
  return box;
}

// Shows the box over the picture and returns once it is dismissed.
bool RunPageBox(const sdl::BoxRequest& request, const sdl::BoxPicture& painted, sdl::Window* main) {
  const PageBox box = FrameBox(request, painted);
  const std::string text = cp1252::ToUtf8(request.Text);
  const std::string caption = cp1252::ToUtf8(request.Caption);
  int x = 0, y = 0;
  // Puts the picture and the box over it on the canvas again (after a resize of
  // the page, which also moves a centred box to the new centre).
  const auto show = [&] {
    std::int32_t vw = 0, vh = 0;
    sdl::web::ViewportSize(vw, vh);
    x = request.X ? *request.X : (vw - box.Art.Width()) / 2;
    y = request.Y ? *request.Y : (vh - box.Art.Height()) / 2;
    if (main != nullptr) {
      main->Present(true);
    } else {
      sdl::web::Fill(kPageFace);  // no picture behind the box: the empty page
    }
    sdl::web::Put(1, box.Art, box.Art.Bounds(), x, y);
    const TRect& b = box.Button;
    const TRect& c = box.Close;
    sdl::web::AnnounceBox(true, {text.c_str(),
                                 caption.c_str(),
                                 request.ErrorIcon,
                                 {x, y, x + box.Art.Width(), y + box.Art.Height()},
                                 {x + b.Left, y + b.Top, x + b.Right, y + b.Bottom},
                                 {x + c.Left, y + c.Top, x + c.Right, y + c.Bottom}});
  };
  show();
  sdl::BoxDismissal dismissal(box.Button, box.Close);  // in the box's coordinates
  bool done = false;
  while (!done) {
    // A person is reading the box: the browser has its turn until the next frame.
    sdl::web::GiveTurn();
    SDL_Event e;
    while (!done && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      switch (e.type) {
        case SDL_KEYDOWN: done = dismissal.Key(e.key.keysym.sym); break;
        case SDL_MOUSEBUTTONDOWN:
          dismissal.Press(e.button.button == SDL_BUTTON_LEFT, e.button.x - x, e.button.y - y);
          break;
        case SDL_MOUSEBUTTONUP:
          done =
              dismissal.Release(e.button.button == SDL_BUTTON_LEFT, e.button.x - x, e.button.y - y);
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event != SDL_WINDOWEVENT_CLOSE) {
            sdl::DispatchWhileModal(e);
            show();
          }
          break;
        default: break;  // input for the form waits for nobody: dropped
      }
    }
  }
  // The rest of what came with the closing key or click (its character, the
  // release) belongs to the box too.
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (e.type == SDL_WINDOWEVENT && e.window.event != SDL_WINDOWEVENT_CLOSE)
      sdl::DispatchWhileModal(e);
  }
  sdl::web::AnnounceBox(false, {});
  if (main != nullptr) main->Present(true);  // the box is gone from the picture
  return true;
}

class Web final : public Backend {
 public:
  bool Serves(const char* driver) const override { return std::strcmp(driver, "emscripten") == 0; }

  // A page's canvas has its size at once: there is nothing to wait for.
  bool HasWindowManager() const override { return false; }
  // The page's viewport is the screen the program's window fills.
  void DisplaySize(std::int32_t& w, std::int32_t& h) override { sdl::web::ViewportSize(w, h); }
  // A page's viewport can be larger than the device's screen (zoomed out, or a
  // browser without one): what a smaller page cut off is kept as far as the
  // largest viewport the page has had.
  void LargestDisplaySize(std::int32_t& w, std::int32_t& h) override {
    Backend::LargestDisplaySize(w, h);
    std::int32_t vw = 0, vh = 0;
    sdl::web::ViewportSize(vw, vh);
    largestW_ = std::max(largestW_, vw);
    largestH_ = std::max(largestH_, vh);
    w = std::max(w, largestW_);
    h = std::max(h, largestH_);
  }
  // The canvas becomes the window's: sized in the program's pixels, following
  // the viewport, and with the page's typing element (there is one window).
  SDL_Window* CreateWindow(const char* title, int x, int y, int w, int h,
                           std::uint32_t flags) override {
    SDL_Window* window = Backend::CreateWindow(title, x, y, w, h, flags);
    if (window != nullptr) sdl::web::AttachCanvas(window);
    return window;
  }
  // SDL empties the canvas when it destroys the window.
  void FormWindowClosing() override {
    sdl::web::DetachCanvas();
    sdl::web::KeepLastPicture();
  }
  // The canvas fills the page: the page, not the program, sets its place and size.
  bool PlacesWindows() const override { return false; }

  // Straight from the picture to the canvas, only the changed part.
  bool Present(SDL_Window* window, const Bitmap& picture, const TRect& part) override {
    int cw = 0, ch = 0;
    SDL_GetWindowSize(window, &cw, &ch);
    sdl::web::Put(0, picture, part.Intersected({0, 0, cw, ch}), 0, 0);
    return true;
  }

  bool RunBox(const sdl::BoxRequest& request, const sdl::BoxPicture& box,
              sdl::Window* main) override {
    if (main != nullptr) return RunPageBox(request, box, main);
    // A box before any window (or after the last): the canvas has no size and
    // SDL listens to no keys or clicks until a window is made. While the box is
    // up the canvas is a window of its own, filling the viewport and with the
    // page's typing element focused, as the form's window would be; it goes
    // with the box, and SDL empties the canvas then.
    SDL_Window* canvas = CreateWindow(
        cp1252::ToUtf8(request.Caption).c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
        box.Picture.Width(), box.Picture.Height(), SDL_WINDOW_RESIZABLE);
    if (canvas == nullptr) {
      std::fprintf(stderr, "korvel: cannot show a message box (%s): %s\n", SDL_GetError(),
                   request.Text.c_str());
      return true;
    }
    RunPageBox(request, box, nullptr);
    sdl::web::DetachCanvas();
    sdl::DestroyWindow(canvas);  // what is left of its events, the pump passes over
    sdl::web::HideCanvas();      // the empty page again, not an empty canvas over it
    return true;
  }

  // In a page the browser puts events into SDL's queue from its own handlers,
  // which run only while the program gives it its turn: there is nothing to
  // ask for. The turn comes once a display frame, after a present, so that the
  // page paints and takes input at its usual pace while the program runs.
  bool Pump() override {
    if (sdl::web::ClockDue()) {
      sdl::web::TurnIfDue(sdl::CoarseNowNs());
      if (sdl::Window* main = sdl::MainWindow()) main->MaybePresent(sdl::CoarseNowNs());
    }
    if (!sdl::PumpGate::queued.load(std::memory_order_relaxed)) return false;
    sdl::PumpGate::queued.store(false, std::memory_order_relaxed);
    return sdl::DispatchQueued();
  }
  // The browser runs meanwhile; input that arrives ends the wait.
  bool WaitForInput(std::int64_t timeoutNs) override {
    sdl::web::SleepUntil(detail::Surface::NowNs() + timeoutNs);
    return true;
  }
  // A program waiting for input goes on now.
  void EventQueued(const SDL_Event&) override { sdl::web::WakeUp(); }

 private:
  std::int32_t largestW_ = 0, largestH_ = 0;
};

}  // namespace

Backend& WebBackend() {
  static Web* const backend = new Web();  // never destroyed: exit handlers use it
  return *backend;
}

}  // namespace tk::backend
