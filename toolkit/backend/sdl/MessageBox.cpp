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
#include "toolkit/backend/Backend.h"
#include "toolkit/backend/sdl/Events.h"
#include "toolkit/backend/sdl/Window.h"

namespace tk::sdl {

namespace {

constexpr std::uint32_t kFace = 0xF0F0F0;
constexpr std::uint32_t kText = kBoxText;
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

void Show(SDL_Window* win, const Bitmap& bmp) { CopyToWindow(win, bmp, bmp.Bounds()); }

}  // namespace

namespace {
bool Inside(const TRect& r, int x, int y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}
}  // namespace

bool BoxDismissal::Key(std::int32_t k) const {
  return k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_SPACE || k == SDLK_ESCAPE;
}

bool BoxDismissal::Press(bool left, int x, int y) {
  if (!left) return false;
  pressedOnOk_ = Inside(ok_, x, y);
  pressedOnClose_ = Inside(close_, x, y);
  return false;
}

bool BoxDismissal::Release(bool left, int x, int y) {
  if (!left) return false;
  const bool done =
      (pressedOnOk_ && Inside(ok_, x, y)) || (pressedOnClose_ && Inside(close_, x, y));
  pressedOnOk_ = pressedOnClose_ = false;
  return done;
}

namespace {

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

}  // namespace

void RunMessageBox(const BoxRequest& request) {
  RefuseInForkedChild();
  // The box's loop draws and pumps: the presenter stays out until it is closed.
  const detail::ToolkitLock::Entry entry;
  Window* main = MainWindow();
  if (main != nullptr) main->Present(false);  // the picture is up to date behind the box

  const BoxPicture box = PaintBox(request);
  // Where a window of the box's own would not go where the program asks (a
  // Wayland compositor places windows itself; a page has one canvas), the
  // backend shows it in its own way.
  if (backend::Current().RunBox(request, box, main)) return;
  const Bitmap& bmp = box.Picture;
  const int x = request.X ? *request.X : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  const int y = request.Y ? *request.Y : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  // A box of a program without a main window is the program's only window: it
  // goes in the taskbar like one. A new window that skips the taskbar gets no
  // focus from the window manager (openbox, for one), and under Wine the box's
  // own raise does not reach the window manager: the box then takes keys only
  // once the window manager activates it later, and that moves the X focus only
  // when the box's pump hands the activation on to Wine. Keys typed in between
  // reach no window of the program and are lost. (On Windows SDL gives a window
  // that skips the taskbar a hidden owner: no taskbar button either.) A box of a
  // main window stays out of the taskbar: it belongs to that window.
  const Uint32 flags = SDL_WINDOW_HIDDEN | (main != nullptr ? SDL_WINDOW_SKIP_TASKBAR : 0);
  SDL_Window* win = backend::Current().CreateWindow(cp1252::ToUtf8(request.Caption).c_str(), x, y,
                                                    bmp.Width(), bmp.Height(), flags);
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

  BoxDismissal dismissal(box.Button);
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
        if (e.key.windowID == id) done = dismissal.Key(e.key.keysym.sym);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.windowID == id) {
          dismissal.Press(e.button.button == SDL_BUTTON_LEFT, e.button.x, e.button.y);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.windowID == id) {
          done = dismissal.Release(e.button.button == SDL_BUTTON_LEFT, e.button.x, e.button.y);
        }
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID == id) {
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) done = dismissal.CloseRequest();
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
    // The focus back on the main window (without a window manager it would
    // otherwise stay nowhere).
    backend::Current().FocusAfterBox(SDL_GetWindowFromID(main->Id()));
  }
}

}  // namespace tk::sdl
