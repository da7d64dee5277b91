#include "toolkit/backend/sdl/MessageBox.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "toolkit/Bitmap.h"
#include "toolkit/Cp1252.h"
#include "toolkit/Raster.h"
#include "toolkit/TextFace.h"
#include "toolkit/ToolkitLock.h"
#include "toolkit/backend/sdl/Drawable.h"
#include "toolkit/backend/sdl/Events.h"
#include "toolkit/backend/sdl/Window.h"
#include "toolkit/backend/wayland/Wayland.h"
#ifdef __EMSCRIPTEN__
#include "toolkit/backend/web/Page.h"
#endif

namespace tk::sdl {

namespace {

constexpr std::uint32_t kFace = 0xF0F0F0;
constexpr std::uint32_t kText = 0x000000;
constexpr std::uint32_t kButtonBorder = 0x7A7A7A;
constexpr std::uint32_t kButtonFace = 0xE1E1E1;
constexpr std::uint32_t kFocus = 0x0078D7;
constexpr std::uint32_t kIconRed = 0xE81123;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kMargin = 14;
constexpr int kIcon = 32;
constexpr int kButtonW = 75;
constexpr int kButtonH = 23;

struct Layout {
  int Width = 0, Height = 0;
  TRect Button;
  int TextX = 0, TextY = 0;
  bool Icon = false;
};

Layout LayOut(const BoxRequest& r) {
  const TextFace& face = TextFace::Default();
  Layout l;
  l.Icon = r.ErrorIcon;
  const int textW = face.Width(r.Text);
  const int textH = std::max(face.Height(), 13);
  const int iconSpace = l.Icon ? kIcon + kMargin : 0;
  const int contentH = std::max(textH, l.Icon ? kIcon : 0);
  l.Width = std::max(kMargin * 2 + iconSpace + textW, kButtonW + 2 * kMargin + 60);
  l.Height = kMargin + contentH + kMargin + kButtonH + kMargin;
  l.TextX = kMargin + iconSpace;
  l.TextY = kMargin + (contentH - textH) / 2;
  const int bx = (l.Width - kButtonW) / 2;
  const int by = l.Height - kMargin - kButtonH;
  l.Button = {bx, by, bx + kButtonW, by + kButtonH};
  return l;
}

void Paint(Bitmap& bmp, const Layout& l, const BoxRequest& r) {
  using namespace raster;
  bmp.Fill(kFace);
  if (l.Icon) {
    const int ix = kMargin, iy = kMargin;
    Ellipse(bmp, ix, iy, ix + kIcon, iy + kIcon, 1, CopyMix(kIconRed),
            Fill{FillPattern::Solid, CopyMix(kIconRed)});
    Line(bmp, ix + 10, iy + 10, ix + 22, iy + 22, 3, CopyMix(kWhite));
    Line(bmp, ix + 22, iy + 10, ix + 10, iy + 22, 3, CopyMix(kWhite));
  }
  TextFace::Default().Draw(bmp, l.TextX, l.TextY, r.Text, kText);
  const TRect& b = l.Button;
  Rectangle(bmp, b.Left, b.Top, b.Right, b.Bottom, 1, CopyMix(kFocus),
            Fill{FillPattern::Solid, CopyMix(kButtonFace)});
  Rectangle(bmp, b.Left + 1, b.Top + 1, b.Right - 1, b.Bottom - 1, 1, CopyMix(kButtonBorder),
            Fill{FillPattern::None, {}});
  const TextFace& face = TextFace::Default();
  const std::string ok = "OK";
  TextFace::Default().Draw(bmp, b.Left + (kButtonW - face.Width(ok)) / 2,
                           b.Top + (kButtonH - face.Height()) / 2, ok, kText);
}

}  // namespace

BoxPicture PaintBox(const BoxRequest& request) {
  const Layout l = LayOut(request);
  BoxPicture box{Bitmap(l.Width, l.Height, kFace), {}, l.Button};
  Paint(box.Picture, l, request);
  const TextFace& face = TextFace::Default();
  box.Text = {l.TextX, l.TextY, l.TextX + face.Width(request.Text), l.TextY + face.Height()};
  return box;
}

namespace {

#ifndef __EMSCRIPTEN__
void Show(SDL_Window* win, const Bitmap& bmp) { CopyToWindow(win, bmp, bmp.Bounds()); }
#endif

// The keys that dismiss a box, as its OK button would.
bool DismissesTheBox(SDL_Keycode k) {
  return k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_SPACE || k == SDLK_ESCAPE;
}

bool Inside(const TRect& r, int x, int y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

#ifndef __EMSCRIPTEN__
constexpr int kCaptionH = 24;
constexpr std::uint32_t kCaptionFace = 0x303030;
constexpr std::uint32_t kCaptionText = 0xFFFFFF;

// The box as an overlay of the main window (native Wayland): with a caption
// bar of its own, since no window manager frames it, at the requested place of
// the window's client area or centred on it. Its input arrives as the main
// window's: keys, and clicks in the window's coordinates. False when no
// overlay can be made.
bool RunOverlayBox(const BoxRequest& request, const BoxPicture& box, Window& main) {
  SDL_Window* mainWindow = SDL_GetWindowFromID(main.Id());
  const Bitmap& body = box.Picture;
  const int w = body.Width(), h = body.Height() + kCaptionH;
  const int x = request.X ? *request.X : (main.ClientWidth() - w) / 2;
  const int y = request.Y ? *request.Y : (main.ClientHeight() - h) / 2;
  std::unique_ptr<WaylandFramebuffer> overlay = WaylandFramebuffer::Overlay(mainWindow, x, y);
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

  bool pressedOnButton = false;
  bool done = false;
  while (!done) {
    SDL_PumpEvents();
    CheckDisplay();
    if (!shown) shown = overlay->Present(bmp, bmp.Bounds(), w, h);
    SDL_Event e;
    if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) {
      SDL_Delay(10);  // a person is reading the box: nothing else to do meanwhile
      continue;
    }
    switch (e.type) {
      case SDL_KEYDOWN: done = DismissesTheBox(e.key.keysym.sym); break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          pressedOnButton = Inside(button, e.button.x, e.button.y);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
          done = pressedOnButton && Inside(button, e.button.x, e.button.y);
          pressedOnButton = false;
        }
        break;
      case SDL_WINDOWEVENT: DispatchWhileModal(e); break;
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

int DropBoxEvents(void* id, SDL_Event* e) {
  const auto boxId = static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(id));
  switch (e->type) {
    case SDL_WINDOWEVENT: return e->window.windowID != boxId;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e->key.windowID != boxId;
    case SDL_TEXTINPUT: return e->text.windowID != boxId;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e->button.windowID != boxId;
    case SDL_MOUSEMOTION: return e->motion.windowID != boxId;
    default: return 1;
  }
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__

namespace {

// In a page the box is drawn over the picture on the canvas, in a frame of its
// own with the caption in a title bar, as a window manager would frame it.
constexpr int kCaptionH = 22;
constexpr std::uint32_t kFrame = 0x7A7A7A;
constexpr std::uint32_t kCaptionFace = 0xFFFFFF;

struct PageBox {
  Bitmap Art;
  TRect Button;  // in Art's coordinates
  TRect Close;
};

PageBox FrameBox(const BoxRequest& r) {
  using namespace raster;
  const BoxPicture painted = PaintBox(r);
  const Bitmap& body = painted.Picture;
  const int width = body.Width(), height = body.Height();
  PageBox box;
  box.Art = Bitmap(width + 2, height + kCaptionH + 2, kFrame);
  Bitmap& art = box.Art;
  Rectangle(art, 1, 1, art.Width() - 1, 1 + kCaptionH, 1, CopyMix(kCaptionFace),
            Fill{FillPattern::Solid, CopyMix(kCaptionFace)});
  const TextFace& face = TextFace::Default();
  face.Draw(art, 9, 1 + (kCaptionH - face.Height()) / 2, r.Caption, kText);
  // The close button: a cross at the right end of the title bar.
  const int cx = art.Width() - 1 - kCaptionH;
  box.Close = {cx, 1, cx + kCaptionH, 1 + kCaptionH};
  Line(art, cx + 7, 8, cx + kCaptionH - 7, kCaptionH - 6, 1, CopyMix(kText));
  Line(art, cx + kCaptionH - 7, 8, cx + 7, kCaptionH - 6, 1, CopyMix(kText));
  for (int y = 0; y < height; ++y) {
    std::memcpy(art.Row(1 + kCaptionH + y) + 1, body.Row(y),
                static_cast<std::size_t>(width) * sizeof(std::uint32_t));
  }
  const TRect& b = painted.Button;
  box.Button = {b.Left + 1, b.Top + 1 + kCaptionH, b.Right + 1, b.Bottom + 1 + kCaptionH};
  return box;
}

}  // namespace

void RunMessageBox(const BoxRequest& request) {
  Window* main = MainWindow();
  if (main != nullptr) main->Present(false);  // the picture is up to date behind the box
  const PageBox box = FrameBox(request);
  const std::string text = cp1252::ToUtf8(request.Text);
  const std::string caption = cp1252::ToUtf8(request.Caption);
  int x = 0, y = 0;
  // Puts the picture and the box over it on the canvas again (after a resize of
  // the page, which also moves a centred box to the new centre).
  const auto show = [&] {
    std::int32_t vw = 0, vh = 0;
    web::ViewportSize(vw, vh);
    x = request.X ? *request.X : (vw - box.Art.Width()) / 2;
    y = request.Y ? *request.Y : (vh - box.Art.Height()) / 2;
    if (main != nullptr) main->Present(true);
    web::Put(1, box.Art, box.Art.Bounds(), x, y);
    const TRect& b = box.Button;
    const TRect& c = box.Close;
    web::AnnounceBox(true, {text.c_str(),
                            caption.c_str(),
                            request.ErrorIcon,
                            {x, y, x + box.Art.Width(), y + box.Art.Height()},
                            {x + b.Left, y + b.Top, x + b.Right, y + b.Bottom},
                            {x + c.Left, y + c.Top, x + c.Right, y + c.Bottom}});
  };
  show();
  bool pressedOnButton = false, pressedOnClose = false;
  bool done = false;
  while (!done) {
    // A person is reading the box: the browser has its turn until the next frame.
    web::GiveTurn();
    SDL_Event e;
    while (!done && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      switch (e.type) {
        case SDL_KEYDOWN: done = DismissesTheBox(e.key.keysym.sym); break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT) {
            pressedOnButton = Inside(box.Button, e.button.x - x, e.button.y - y);
            pressedOnClose = Inside(box.Close, e.button.x - x, e.button.y - y);
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT) {
            done = (pressedOnButton && Inside(box.Button, e.button.x - x, e.button.y - y)) ||
                   (pressedOnClose && Inside(box.Close, e.button.x - x, e.button.y - y));
            pressedOnButton = pressedOnClose = false;
          }
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event != SDL_WINDOWEVENT_CLOSE) {
            DispatchWhileModal(e);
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
    if (e.type == SDL_WINDOWEVENT && e.window.event != SDL_WINDOWEVENT_CLOSE) DispatchWhileModal(e);
  }
  web::AnnounceBox(false, {});
  if (main != nullptr) main->Present(true);  // the box is gone from the picture
}

#else

void RunMessageBox(const BoxRequest& request) {
  // The box's loop draws and pumps: the presenter stays out until it is closed.
  const detail::ToolkitLock::Entry entry;
  Window* main = MainWindow();
  if (main != nullptr) main->Present(false);  // the picture is up to date behind the box

  const BoxPicture box = PaintBox(request);
  // On Wayland a window of the box's own would go wherever the compositor puts
  // it; an overlay of the main window goes where the program asks.
  if (main != nullptr && OnWayland() && RunOverlayBox(request, box, *main)) return;
  const Bitmap& bmp = box.Picture;
  const int x = request.X ? *request.X : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  const int y = request.Y ? *request.Y : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  SDL_Window* win = CreateDrawableWindow(cp1252::ToUtf8(request.Caption).c_str(), x, y, bmp.Width(),
                                         bmp.Height(), SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR);
  if (win == nullptr) {
    std::fprintf(stderr, "korvel: cannot show a message box (%s): %s\n", SDL_GetError(),
                 request.Text.c_str());
    return;
  }
  if (main != nullptr) {
    // A box belongs to its main window (transient for it): the window manager keeps
    // it above, also when the main window is kept above all others.
    if (SDL_Window* owner = SDL_GetWindowFromID(main->Id())) SDL_SetWindowModalFor(win, owner);
  }
  const Uint32 id = SDL_GetWindowID(win);
  SDL_ShowWindow(win);
  SDL_RaiseWindow(win);
  Show(win, bmp);

  bool pressedOnButton = false;
  bool done = false;
  while (!done) {
    // Polled, not waited for: SDL's wait sends wake-up messages to the waiting
    // window over a second display connection, and one that reaches the server
    // after the box is gone is a fatal X error.
    SDL_PumpEvents();
    CheckDisplay();
    SDL_Event e;
    if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) {
      SDL_Delay(10);  // a person is reading the box: nothing else to do meanwhile
      continue;
    }
    switch (e.type) {
      case SDL_KEYDOWN:
        if (e.key.windowID == id) done = DismissesTheBox(e.key.keysym.sym);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT) {
          pressedOnButton = Inside(box.Button, e.button.x, e.button.y);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT) {
          done = pressedOnButton && Inside(box.Button, e.button.x, e.button.y);
          pressedOnButton = false;
        }
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID == id) {
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) done = true;
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
              e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            Show(win, bmp);
          }
        } else {
          DispatchWhileModal(e);
        }
        break;
      default: break;  // input for the form and quit requests wait for nobody: dropped
    }
  }
  DestroyWindow(win);
  SDL_PumpEvents();
  SDL_FilterEvents(DropBoxEvents, reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
  if (main != nullptr) {
    // Without a window manager focus would stay nowhere.
    SDL_RaiseWindow(SDL_GetWindowFromID(main->Id()));
  }
}

#endif  // __EMSCRIPTEN__

}  // namespace tk::sdl
