// The Windows backend: SDL's windows driver, the presenter drawing through a
// device context of its own thread (Win32Output), and the pump's gating on the
// thread's message queue.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "toolkit/backend/Backend.h"
#include "toolkit/backend/PumpTiming.h"
#include "toolkit/backend/WindowOutputs.h"
#include "toolkit/backend/sdl/Events.h"
#include "toolkit/backend/sdl/Window.h"
#include "toolkit/backend/win32/Win32Output.h"
#include "toolkit/platform/Platform.h"

// After the toolkit's headers: windows.h (SDL_syswm.h's too) makes a macro of
// CreateWindow, a name of the backend interface's.
#include <SDL_syswm.h>
#include <windows.h>

namespace tk::backend {

namespace {

class Win32 final : public WindowOutputs {
 public:
  bool Serves(const char* driver) const override { return std::strcmp(driver, "windows") == 0; }

  // SDL's pass over the thread's queue, when PumpTiming's QueueGate says.
  bool PassDue(const timespec& now, bool ask) override {
    CheckWindowLives();
    const std::int64_t ns = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return gate_.PassDue(ns, ask, [] { return platform::WindowMessagesWaiting(); });
  }

  // On the thread's queue, which under Wine also takes in what the X server
  // sends (SDL's own wait would set a timer and pass over the queue before and
  // after: several calls to Wine's server each time).
  bool WaitForInput(std::int64_t timeoutNs) override {
    CheckWindowLives();
    const bool arrived = platform::WaitForWindowMessages(timeoutNs);
    gate_.WaitEnded(arrived);  // an empty queue: the wait was the look
    return arrived;
  }
  // A wait on a Windows thread's queue returns at once for what the queue
  // holds already.
  bool LooksBeforeWait() const override { return false; }
  void WaitHandled() override { gate_.WaitHandled(); }

  // A window moved or resized under a pointer that stays where it is: Windows
  // then sends the window a mouse move at the pointer's new place in it; Wine
  // does not (a window the window manager resizes or moves). SDL would then
  // keep the pointer's old place, and the next click would come at that place
  // or, when it lies outside the window now, with no window at all: a click the
  // form never hears of, and a double-click counted as two single clicks. The
  // move is sent here where it is missing; where Windows sent its own, SDL sees
  // one at the place it knows and passes nothing on.
  void EventQueued(const SDL_Event& e) override {
    if (e.type != SDL_WINDOWEVENT) return;
    if (e.window.event != SDL_WINDOWEVENT_MOVED && e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED)
      return;
    SDL_Window* window = SDL_GetWindowFromID(e.window.windowID);
    if (HWND hwnd = window != nullptr ? HandleOf(window) : nullptr) PostPointerMove(hwnd);
  }

 private:
  // The Windows window of an SDL window, or null.
  static HWND HandleOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WINDOWS
               ? info.info.win.window
               : nullptr;
  }

  // Posts the window a mouse move at the pointer's place in its client area,
  // if the pointer is over that area.
  static void PostPointerMove(HWND hwnd) {
    POINT screen{};
    if (GetCursorPos(&screen) == 0 || WindowFromPoint(screen) != hwnd) return;
    POINT at = screen;
    RECT client{};
    if (ScreenToClient(hwnd, &at) == 0 || GetClientRect(hwnd, &client) == 0 ||
        PtInRect(&client, at) == 0)
      return;
    WPARAM buttons = 0;
    if (GetKeyState(VK_LBUTTON) < 0) buttons |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0) buttons |= MK_RBUTTON;
    if (GetKeyState(VK_MBUTTON) < 0) buttons |= MK_MBUTTON;
    if (GetKeyState(VK_SHIFT) < 0) buttons |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) buttons |= MK_CONTROL;
    PostMessageW(hwnd, WM_MOUSEMOVE, buttons,
                 MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
  }

  // A window belongs to the thread that made it, and Windows destroys it when
  // that thread ends: a screen made in a thread that has ended has no window any
  // more, and no input would ever come. That ends the program with the reason
  // instead of a wait for ever.
  void CheckWindowLives() {
    sdl::Window* main = sdl::MainWindow();
    if (main == nullptr) return;
    if (main->Sdl() != known_) {
      known_ = main->Sdl();
      hwnd_ = HandleOf(known_);
    }
    if (hwnd_ == nullptr || IsWindow(hwnd_)) return;
    std::fprintf(stderr,
                 "korvel: the window is gone: it was made by a thread that has ended, and Windows "
                 "closes a thread's windows with it; make the screen in the thread that draws "
                 "and keep that thread to the end\n");
    std::exit(1);
  }

  // One present path for both threads: the window's Win32Output. SDL's window
  // surface only for a window without a handle.
  std::unique_ptr<WindowOutput> MakeOutput(SDL_Window* window) override {
    return sdl::StartWin32Output(window);
  }

  SDL_Window* known_ = nullptr;
  HWND hwnd_ = nullptr;
  QueueGate gate_;
};

}  // namespace

Backend& Win32Backend() {
  static Win32* const backend = new Win32();  // never destroyed: exit handlers use it
  return *backend;
}

}  // namespace tk::backend
