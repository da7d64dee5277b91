// The SDL side of a form: its window, the copy of its picture to the screen, and
// the handling of its window events. Callers never see an SDL type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/Surface.h"

struct SDL_Window;

namespace tk {
class TForm;
}

namespace tk::sdl {

// Opens the video system. Returns false with the reason when no display can be had.
bool InitVideo(std::string& reason);
// The process is ending: a display lost from now on ends it without exit handlers.
void BeginShutdown();
void QuitVideo();
bool VideoReady();
// Whether a window manager can be expected to answer (not for the headless drivers).
bool HasWindowManager();
// Size of display 0.
void DisplaySize(std::int32_t& w, std::int32_t& h);
// The largest width and the largest height of all displays.
void LargestDisplaySize(std::int32_t& w, std::int32_t& h);

// Ends the program with a message (exit code 1) when the connection to the
// display has broken; call after SDL has read from it.
void CheckDisplay();

// Copies a part of a picture to an SDL window and puts it on the screen, through
// the backend. False when nothing could be sent yet (the display still holds
// every buffer).
bool CopyToWindow(SDL_Window* window, const Bitmap& picture, const TRect& part);
// Destroys a window made for a picture, with what was kept to show it.
void DestroyWindow(SDL_Window* window);

class Presenter;

class Window {
 public:
  explicit Window(TForm& form);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  TForm& Form() { return form_; }
  std::uint32_t Id() const { return id_; }
  detail::Surface& Surface() { return surface_; }
  SDL_Window* Sdl() const { return window_; }

  void SetTitle(const std::string& title);
  // The colour of new picture area, which the window system also shows until the
  // picture's present reaches a newly uncovered part of the window.
  void SetBackground(std::uint32_t rgb);
  void Position(std::int32_t& x, std::int32_t& y) const;
  void SetPosition(std::int32_t x, std::int32_t y);
  // Outer size, with the window manager's frame.
  void OuterSize(std::int32_t& w, std::int32_t& h) const;
  void SetOuterSize(std::int32_t w, std::int32_t h);
  // Position and size requests are dropped while the window is maximised: the
  // window manager decides them then.
  void SetClientSize(std::int32_t w, std::int32_t h);
  void Maximize();
  bool Maximized() const;
  // Maps the window; returns once the window manager has placed it, or after about
  // a second. Input that arrives meanwhile stays queued.
  void Show(bool waitForMaximized);

  // Follows the window's real client size. The picture grows with the window (new
  // area gets the background colour) but does not shrink when the window manager
  // makes the window smaller: what the window cut off is kept (up to the largest
  // display's size), drawn on, and shown again when the window grows back.
  // `exact`: the program set this size itself, and the picture takes it. Before
  // the window is first shown only the client size follows; the picture takes
  // its size at Show. Without
  // memory for the new size the picture stays as it was, with a warning (once).
  void SyncSize(bool exact = false);
  std::int32_t ClientWidth() const { return clientWidth_; }
  std::int32_t ClientHeight() const { return clientHeight_; }
  // Copies the changed part of the picture (all of it with `all`) to the screen.
  void Present(bool all);
  // Presents when something changed and a display frame has passed since the last
  // present; `nowNs` is a coarse monotonic time. True while a present is close to
  // due: the pump then asks again at every call, not only when the coarse clock
  // moves, so the change is seen within the frame. When it is still due after a
  // look at the precise clock, `leftNs` (if given) receives the time left.
  bool MaybePresent(std::int64_t nowNs, std::int64_t* leftNs = nullptr);
  // How long until the pending change must be presented (0 when it is due; very
  // long when nothing is pending).
  std::int64_t NsUntilPresentDue() const;
  // The presenter thread, while the main thread is held outside the toolkit:
  // presents what is pending once its frame has passed.
  void PresentForHelper();

 private:
  TForm& form_;
  SDL_Window* window_ = nullptr;
  std::uint32_t id_ = 0;
  detail::Surface surface_;
  std::int32_t clientWidth_ = 0;
  std::int32_t clientHeight_ = 0;
  std::int64_t lastPresentNs_ = 0;
  std::int64_t lastPresentPreciseNs_ = 0;
  bool maximizeWhenShown_ = false;
  bool warnedNoMemory_ = false;
  bool shown_ = false;
  // Until the window is first shown, the place and client size asked for are kept
  // here and handed to SDL once, at Show: on X11 each change of a window's place or
  // size waits for the window manager's answer (SDL polls for it every 10 ms), and
  // a program typically sets four of them before it shows its window.
  bool hasPlace_ = false;
  bool hasSize_ = false;
  std::int32_t placeX_ = 0;
  std::int32_t placeY_ = 0;
  std::int32_t sizeW_ = 0;
  std::int32_t sizeH_ = 0;
  // The client size as it will be shown: the one kept for Show, or SDL's.
  void CurrentClientSize(int& w, int& h) const;
  void ApplyPlacement();
  std::unique_ptr<Presenter> presenter_;
  // After a present: nothing pending, the next one a frame away.
  void Presented(std::int64_t preciseNs);
};

}  // namespace tk::sdl
