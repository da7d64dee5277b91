#include "toolkit/backend/sdl/Window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "toolkit/Cp1252.h"
#include "toolkit/Forms.h"
#include "toolkit/TestHooks.h"
#include "toolkit/ToolkitLock.h"
#include "toolkit/backend/Backend.h"
#include "toolkit/backend/PumpTiming.h"
#include "toolkit/backend/sdl/Events.h"
#include "toolkit/backend/sdl/Presenter.h"
#include "toolkit/backend/sdl/VideoDriver.h"
#include "toolkit/platform/Platform.h"

namespace tk::sdl {

hooks::PresentStats g_stats;

namespace {
// Counts one present of `part` whose first change had waited `waitedNs`.
void CountPresent(const TRect& part, std::int64_t waitedNs) {
  ++g_stats.Presents;
  g_stats.Pixels += static_cast<std::uint64_t>(part.Right - part.Left) *
                    static_cast<std::uint64_t>(part.Bottom - part.Top);
  g_stats.MaxLatencyNs = std::max(g_stats.MaxLatencyNs, waitedNs);
}

// Atomic: the presenter thread's own display connection can be the first to find
// the server gone, and then ends the process from that thread.
std::atomic<bool> g_videoReady{false};
std::atomic<bool> g_shuttingDown{false};
// The thread that opened the video system: the program's, which draws.
std::atomic<SDL_threadID> g_programThread{0};
// Xlib ends the process when its connection to the display breaks (the X server
// went away), and would do so from inside whatever X call noticed it, exit
// handlers included, where a second exit never finishes. Our handler says what
// happened, stops all further talk to the display, and ends the process once.
// Noticed on another thread (the presenter's), the exit handlers must not run
// there: they would tear the window and its canvas down under the program's
// thread, which may be drawing on them at that moment. The process then ends at
// once, its output flushed.
// Said once: the exit handlers, or another thread's connection, find the same
// broken display again on their way out.
std::atomic<bool> g_lostSaid{false};
[[noreturn]] void EndForLostDisplay() {
  g_videoReady = false;
  if (!g_lostSaid.exchange(true))
    std::fprintf(stderr, "korvel: the connection to the display was lost; the program ends\n");
  if (g_shuttingDown.exchange(true)) std::_Exit(1);  // already in the exit handlers
  if (SDL_ThreadID() != g_programThread.load()) {
    std::fflush(nullptr);
    std::_Exit(1);
  }
  std::exit(1);
}

int OnDisplayLost(void*) { EndForLostDisplay(); }

std::atomic<bool> g_forkedChild{false};

// In the child: its copy of the parent's video state must never reach the
// display (a request on the shared connection would corrupt the parent's
// stream, a destroyed window would be the parent's), and the threads it would
// wait for at its end are not there.
void OnForkChild() {
  if (!g_videoReady) return;  // nothing opened yet: the child opens its own
  g_forkedChild.store(true, std::memory_order_relaxed);
  detail::ToolkitLock::ForgetHelpers();
}

constexpr std::int64_t kFrameNs = backend::PumpTiming::kFrameNs;
}  // namespace

bool InitVideo(std::string& reason) {
  if (g_videoReady) return true;
  // The window surface must be a plain framebuffer: otherwise SDL routes it through
  // software OpenGL, many times slower per present.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Signals stay signals: Ctrl+C in the terminal ends the program as usual.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window must not lose its place or size when focus goes to a message box.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Programs have a main of their own and never go through SDL's: tell SDL that
  // the process is set up.
  SDL_SetMainReady();
  // In a page the pump decides when the browser gets its turn: SDL must not give
  // it one at every present and every delay.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
  if (!OpenVideo(reason)) return false;
  static const bool forkWatched = [] {
    platform::OnForkChild(OnForkChild);
    return true;
  }();
  (void)forkWatched;
  // SDL keeps data per thread (its error text) and frees the calling thread's
  // at SDL_Quit; a thread that opened the video system and ends before that
  // (a screen made in a std::thread) has its own freed as it ends.
  thread_local const struct ThreadData {
    ~ThreadData() {
      if (!ForkedChild()) SDL_TLSCleanup();
    }
  } threadData;
  (void)threadData;
  g_programThread = SDL_ThreadID();
  g_videoReady = true;
  backend::Select(SDL_GetCurrentVideoDriver());
  backend::Current().Opened(OnDisplayLost);
  InstallEventWatch();
  SDL_StartTextInput();
  return true;
}

void BeginShutdown() { g_shuttingDown = true; }

void CheckDisplay() {
  // SDL reports a broken Wayland connection as a quit request, which would end
  // the program as if the user had closed it.
  if (g_videoReady && backend::Current().ConnectionLost()) EndForLostDisplay();
}

void QuitVideo() {
  if (!g_videoReady) return;
  g_videoReady = false;
  backend::Current().Closing();
  SDL_Quit();
}

bool VideoReady() { return g_videoReady; }

bool ForkedChild() { return g_forkedChild.load(std::memory_order_relaxed); }

void RefuseInForkedChild() {
  if (!ForkedChild()) return;
  std::fprintf(stderr,
               "korvel: this process is a child that fork() made from the program with the "
               "window; the window, its drawing and its input belong to that program alone, so "
               "the child ends here (exit code 1)\n");
  std::exit(1);  // the exit handlers leave the parent's window alone
}

bool HasWindowManager() { return backend::Current().HasWindowManager(); }

void LargestDisplaySize(std::int32_t& w, std::int32_t& h) {
  backend::Current().LargestDisplaySize(w, h);
}

void DisplaySize(std::int32_t& w, std::int32_t& h) { backend::Current().DisplaySize(w, h); }

Window::Window(TForm& form) : form_(form) {
  RefuseInForkedChild();
  window_ = backend::Current().CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                            640, 480, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    SDL_Log("korvel: cannot create a window: %s", SDL_GetError());
    std::exit(1);
  }
  id_ = SDL_GetWindowID(window_);
  surface_.SetBackground(ToRgb(form.Color()));
  // A window takes several sizes before it settles (the program's, then the
  // window manager's): up to the largest display they all fit in the same memory,
  // touched once.
  std::int32_t largestW = 0, largestH = 0;
  LargestDisplaySize(largestW, largestH);
  surface_.Picture().Reserve(static_cast<std::size_t>(largestW) *
                             static_cast<std::size_t>(largestH));
  SyncSize(true);
}

Window::~Window() {
  if (ForkedChild()) {
    // The parent's: its thread is not in this process, its window not ours.
    (void)presenter_.release();
    return;
  }
  if (window_ != nullptr && g_videoReady) {
    // What was drawn and not yet presented goes to the window first: a display
    // that keeps the last picture after the program (the page) shows all of it.
    if (shown_) Present(false);
    backend::Current().FormWindowClosing();
  }
  // The presenter's thread ends before the window goes, and before the pointer
  // to it does: until it has ended it may be presenting (through presenter_).
  if (presenter_ != nullptr) presenter_->Stop();
  presenter_.reset();
  if (window_ != nullptr && g_videoReady) DestroyWindow(window_);
}

void DestroyWindow(SDL_Window* window) {
  backend::Current().WindowGone(window);
  SDL_DestroyWindow(window);
}

void Window::SetTitle(const std::string& title) {
  RefuseInForkedChild();
  SDL_SetWindowTitle(window_, cp1252::ToUtf8(title).c_str());
}

void Window::SetBackground(std::uint32_t rgb) {
  surface_.SetBackground(rgb);
  if (shown_) backend::Current().SetNativeBackground(window_, rgb);
}

void Window::Position(std::int32_t& x, std::int32_t& y) const {
  if (hasPlace_) {
    x = placeX_;
    y = placeY_;
    return;
  }
  int wx = 0, wy = 0, top = 0, left = 0;
  SDL_GetWindowPosition(window_, &wx, &wy);
  SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr);
  x = wx - left;
  y = wy - top;
}

bool Window::Maximized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }

void Window::SetPosition(std::int32_t x, std::int32_t y) {
  // A page's canvas fills the page: it has no place of its own to move to.
  if (!backend::Current().PlacesWindows()) return;
  if (Maximized()) return;  // the window manager places a maximised window
  if (!shown_) {
    hasPlace_ = true;
    placeX_ = x;
    placeY_ = y;
    return;
  }
  int top = 0, left = 0;
  SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr);
  SDL_SetWindowPosition(window_, x + left, y + top);
}

void Window::OuterSize(std::int32_t& w, std::int32_t& h) const {
  int cw = 0, ch = 0, top = 0, left = 0, bottom = 0, right = 0;
  CurrentClientSize(cw, ch);
  SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
  w = cw + left + right;
  h = ch + top + bottom;
}

void Window::SetOuterSize(std::int32_t w, std::int32_t h) {
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
  SetClientSize(w - left - right, h - top - bottom);
}

void Window::SetClientSize(std::int32_t w, std::int32_t h) {
  const detail::ToolkitLock::Entry entry;
  // A page's canvas always fills its viewport, as a maximised window fills the
  // screen: the page, not the program, sets its size.
  if (!backend::Current().PlacesWindows()) {
    SyncSize();
    return;
  }
  // A maximised window keeps the size the window manager gave it: it would refuse
  // another, and SDL would then report the size asked for instead of the real one.
  if (Maximized()) return;
  if (shown_) {
    SDL_SetWindowSize(window_, std::max(1, w), std::max(1, h));
  } else {
    hasSize_ = true;
    sizeW_ = std::max(1, w);
    sizeH_ = std::max(1, h);
  }
  SyncSize(true);
}

void Window::CurrentClientSize(int& w, int& h) const {
  if (hasSize_) {
    w = sizeW_;
    h = sizeH_;
    return;
  }
  SDL_GetWindowSize(window_, &w, &h);
}

void Window::ApplyPlacement() {
  if (!hasPlace_ && !hasSize_) return;
  int top = 0, left = 0;
  SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr);
  int x = placeX_ + left, y = placeY_ + top, w = sizeW_, h = sizeH_;
  if (!hasPlace_) SDL_GetWindowPosition(window_, &x, &y);
  if (!hasSize_) SDL_GetWindowSize(window_, &w, &h);
  const bool place = hasPlace_, size = hasSize_;
  hasPlace_ = hasSize_ = false;
  // An X window that nobody has seen yet is made again with its place and size:
  // creating one asks nothing of the window manager.
  backend::Backend& b = backend::Current();
  if (b.RemakesUnshownWindows()) {
    const bool maximized = Maximized();
    const std::string title = SDL_GetWindowTitle(window_);
    if (SDL_Window* fresh =
            b.CreateWindow(title.c_str(), x, y, w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE)) {
      // Not DestroyWindow: nothing was kept for a window never shown.
      SDL_DestroyWindow(window_);
      window_ = fresh;
      id_ = SDL_GetWindowID(window_);
      if (maximized) SDL_MaximizeWindow(window_);
      return;
    }
  }
  if (place) SDL_SetWindowPosition(window_, x, y);
  if (size) SDL_SetWindowSize(window_, w, h);
}

void Window::Maximize() {
  // SDL's Wayland driver keeps the size of a window maximised before it is
  // shown, which the compositor then rejects: there it is maximised once shown.
  if (backend::Current().MaximizesOnceShown() &&
      (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) == 0) {
    maximizeWhenShown_ = true;
    return;
  }
  SDL_MaximizeWindow(window_);
}

void Window::Show(bool waitForMaximized) {
  const detail::ToolkitLock::Entry entry;
  RefuseInForkedChild();
  ApplyPlacement();
  int shownW = 0, shownH = 0;
  SDL_GetWindowSize(window_, &shownW, &shownH);
  // A window shown before (a second screen) gets no new map events to wait for.
  const bool shownBefore = (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0;
  // The server shows the window in the form's colour from the moment it maps it,
  // as the picture's first present (the background too) follows.
  if (!shownBefore) backend::Current().SetNativeBackground(window_, surface_.Background());
  SDL_ShowWindow(window_);
  if (maximizeWhenShown_) {
    maximizeWhenShown_ = false;
    SDL_MaximizeWindow(window_);
  }
  SDL_RaiseWindow(window_);
  if (HasWindowManager()) {
    // Handle only window-management events until the window manager has mapped
    // (and, when asked, maximised) the window; input stays queued for the pump.
    const Uint64 deadline = SDL_GetTicks64() + 1000;
    bool mapped = shownBefore, sized = !waitForMaximized;
    while (!(mapped && sized) && SDL_GetTicks64() < deadline) {
      SDL_PumpEvents();
      SDL_Event e;
      while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) == 1) {
        if (e.window.windowID != id_) continue;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_EXPOSED: mapped = true; break;
          case SDL_WINDOWEVENT_MAXIMIZED: sized = true; break;
          default: break;
        }
      }
      // SDL marks a window maximised before it is shown at once; some window
      // managers (weston's for X clients) maximise it only after mapping it.
      // The size it then gets tells that it has happened.
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      if (waitForMaximized && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0 &&
          (shownBefore || w != shownW || h != shownH))
        sized = true;
      if (!(mapped && sized)) SDL_Delay(1);
    }
  }
  shown_ = true;
  if (presenter_ == nullptr) {
    presenter_ = Presenter::Start(*this, window_);
    if (presenter_ != nullptr) {
      surface_.SetOnFirstChange([](void* p) { static_cast<Presenter*>(p)->Arm(); },
                                presenter_.get());
    }
  }
  SyncSize();
  Present(true);
}

void Window::SyncSize(bool exact) {
  const detail::ToolkitLock::Entry entry;
  int w = 0, h = 0;
  CurrentClientSize(w, h);
  bool changed = w != clientWidth_ || h != clientHeight_;
  clientWidth_ = w;
  clientHeight_ = h;
  // Before the window is first shown nothing is drawn on it, and the window
  // manager may give it another size yet: the picture takes its size once, at
  // Show, after the window has gone to the screen (the X server paints it in the
  // background colour meanwhile).
  if (!shown_) return;
  Bitmap& pic = surface_.Picture();
  // What a smaller window cut off is kept, as far as the largest display reaches:
  // after the window manager made the window huge for a moment, the picture
  // shrinks back with it.
  std::int32_t keepW = 0, keepH = 0;
  LargestDisplaySize(keepW, keepH);
  const std::int32_t pw = exact ? w : std::max(w, std::min(pic.Width(), keepW));
  const std::int32_t ph = exact ? h : std::max(h, std::min(pic.Height(), keepH));
  if (pw != pic.Width() || ph != pic.Height()) {
    if (pic.Resize(pw, ph, surface_.Background())) {
      changed = true;
    } else if (!warnedNoMemory_) {
      // No memory for a picture of that size: drawing goes on, on the old one. Said
      // once: a window dragged to ever larger sizes would repeat it at every step.
      warnedNoMemory_ = true;
      std::fprintf(stderr,
                   "korvel: warning: no memory for a %dx%d picture; the window keeps its %dx%d "
                   "picture\n",
                   static_cast<int>(pw), static_cast<int>(ph), static_cast<int>(pic.Width()),
                   static_cast<int>(pic.Height()));
    }
  }
  if (changed) surface_.Touch(pic.Bounds());
}

bool CopyToWindow(SDL_Window* window, const Bitmap& pic, const TRect& part) {
  RefuseInForkedChild();
  return backend::Current().Present(window, pic, part);
}

void Window::Presented(std::int64_t preciseNs) {
  surface_.ClearDirty();
  lastPresentNs_ = platform::CoarseNowNs();
  lastPresentPreciseNs_ = preciseNs;
  if (presenter_ != nullptr) {
    presenter_->Disarm();
    presenter_->SetDue(preciseNs + kFrameNs);
  }
}

void Window::Present(bool all) {
  const detail::ToolkitLock::Entry entry;
  if (all) surface_.Touch(surface_.Picture().Bounds());
  const TRect dirty = surface_.Dirty().Intersected(surface_.Picture().Bounds());
  // Nothing changed: no present, and the next one may come as soon as there is.
  if (dirty.Empty()) return;
  const std::int64_t waitedSince = surface_.FirstChangeNs();
  const std::int64_t now = detail::Surface::NowNs();
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) == 0) {
    Presented(now);
    return;
  }
  NoteDrawn();
  // The compositor may still hold every buffer: the change stays waiting, with
  // the time it has waited, and goes with the next frame's present.
  if (!CopyToWindow(window_, surface_.Picture(), dirty)) {
    lastPresentNs_ = platform::CoarseNowNs();
    lastPresentPreciseNs_ = now;
    return;
  }
  Presented(now);
  CountPresent(dirty, now - waitedSince);
}

void Window::TouchForHelper(const TRect& part) { surface_.Touch(part); }

void Window::PresentForHelper() {
  if (surface_.Dirty().Empty()) {
    presenter_->Disarm();
    return;
  }
  const std::int64_t now = detail::Surface::NowNs();
  if (now - lastPresentPreciseNs_ < kFrameNs) {
    presenter_->SetDue(lastPresentPreciseNs_ + kFrameNs);
    return;
  }
  const TRect dirty = surface_.Dirty()
                          .Intersected(surface_.Picture().Bounds())
                          .Intersected({0, 0, clientWidth_, clientHeight_});
  const std::int64_t waitedSince = surface_.FirstChangeNs();
  if (dirty.Empty() || !shown_) {
    Presented(now);
    return;
  }
  // An output that cannot take the picture now (a compositor holding every
  // buffer) leaves the change waiting, and the presenter tries again.
  if (!presenter_->Put(surface_.Picture(), dirty)) {
    presenter_->SetDue(now + platform::CoarseStepNs());
    return;
  }
  Presented(now);
  CountPresent(dirty, now - waitedSince);
}

std::int64_t Window::NsUntilPresentDue() const {
  const detail::ToolkitLock::Entry entry;
  if (surface_.Dirty().Empty()) return INT64_MAX;
  return std::max<std::int64_t>(0, lastPresentPreciseNs_ + kFrameNs - detail::Surface::NowNs());
}

bool Window::MaybePresent(std::int64_t nowNs, std::int64_t* leftNs) {
  const detail::ToolkitLock::Entry entry;
  if (surface_.Dirty().Empty()) return false;
  // The coarse clock only says that a frame may have passed; the precise one (a
  // little dearer to read) decides, so presents come once a frame, not sooner.
  if (nowNs - lastPresentNs_ < kFrameNs - platform::CoarseStepNs()) return false;
  const std::int64_t since = detail::Surface::NowNs() - lastPresentPreciseNs_;
  if (since < kFrameNs) {
    if (leftNs != nullptr) *leftNs = kFrameNs - since;
    return true;
  }
  Present(false);
  return false;
}

}  // namespace tk::sdl

namespace tk::hooks {
// Under the lock: the presenter thread counts its presents too.
PresentStats GetPresentStats() {
  const detail::ToolkitLock::Entry entry;
  return sdl::g_stats;
}
void ResetPresentStats() {
  const detail::ToolkitLock::Entry entry;
  sdl::g_stats = {};
}
}  // namespace tk::hooks
