// What differs between the display systems the toolkit runs on, behind one
// interface. The shared code (toolkit/backend/sdl/: the pump, the window, the
// message box, the presenter thread) asks the backend of the running display;
// each backend lives in a folder of its own (x11/, wayland/, win32/, web/), and
// sdl/ is the fallback for every other SDL driver (the headless "dummy" and
// "offscreen" ones): plain SDL calls and the window surface.
//
// CMake decides which backends a build has (ThisBuild.cpp, generated, lists
// them and the drivers tried when SDL_VIDEODRIVER is not set); the first whose
// Serves() takes SDL's driver is chosen once the video system is up.
#pragma once

#include <time.h>

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/Bitmap.h"

struct SDL_Window;
union SDL_Event;

namespace tk::sdl {
class Window;
struct BoxRequest;
struct BoxPicture;
}  // namespace tk::sdl

namespace tk::backend {

// How the presenter's thread copies the picture to one kind of window.
class HelperOutput {
 public:
  virtual ~HelperOutput() = default;
  // Presenter thread, while the main thread is held outside the toolkit: copies
  // a part of the picture to the window and returns once it is on its way to the
  // screen; false when it could not be copied now (the change then stays waiting).
  virtual bool Put(const Bitmap& picture, const TRect& part) = 0;

  // Where the display lost a part of the window's picture (the window covered
  // and uncovered, minimised and restored): from WatchExposes until
  // StopExposes the output calls `exposed(context, part)`, from a thread of
  // its own, so that the part is painted again while the program waits outside
  // the toolkit. An output that hears of none leaves that to the pump.
  using Exposed = void (*)(void* context, const TRect& part);
  virtual void WatchExposes(Exposed /*exposed*/, void* /*context*/) {}
  virtual void StopExposes() {}
};

// The window's own output (which the backend keeps), lent to the presenter:
// when the presenter drops it, the exposes it watched stop.
class BorrowedOutput final : public HelperOutput {
 public:
  explicit BorrowedOutput(HelperOutput& output) : output_(output) {}
  ~BorrowedOutput() override { output_.StopExposes(); }
  bool Put(const Bitmap& picture, const TRect& part) override { return output_.Put(picture, part); }
  void WatchExposes(Exposed exposed, void* context) override {
    output_.WatchExposes(exposed, context);
  }
  void StopExposes() override { output_.StopExposes(); }

 private:
  HelperOutput& output_;
};

// Called when the connection to the display breaks; does not return.
using DisplayLost = int (*)(void*);

class Backend {
 public:
  virtual ~Backend() = default;

  // Whether this backend serves SDL's video driver `driver`.
  virtual bool Serves(const char* driver) const = 0;
  // Before SDL starts `driver`: whether the session can serve it, and why not.
  virtual bool Usable(std::string& /*why*/) { return true; }
  // Once SDL's video system is up on this backend's driver: `onLost` is what
  // runs when the connection to the display breaks.
  virtual void Opened(DisplayLost /*onLost*/) {}
  // SDL's video system is closing: what was kept per window goes.
  virtual void Closing() {}
  // Whether the connection has broken (checked after SDL has read from it).
  virtual bool ConnectionLost() { return false; }
  // The display connection's file descriptor, for the watch that raises the
  // pump's flag when the server sends something; -1 where there is none.
  virtual int ConnectionFd(SDL_Window* /*window*/) { return -1; }

  // Whether a window manager answers map and maximise requests.
  virtual bool HasWindowManager() const { return true; }
  // The size of display 0, and the largest width and height of all displays.
  virtual void DisplaySize(std::int32_t& w, std::int32_t& h);
  virtual void LargestDisplaySize(std::int32_t& w, std::int32_t& h);

  // A window whose picture this backend can present (SDL_CreateWindow and
  // whatever the display needs besides); nullptr when SDL cannot make one.
  virtual SDL_Window* CreateWindow(const char* title, int x, int y, int w, int h,
                                   std::uint32_t flags);
  // The window is about to be destroyed.
  virtual void WindowGone(SDL_Window* /*window*/) {}
  // The form's window is going while the display stays (the page keeps its last
  // picture).
  virtual void FormWindowClosing() {}
  // The colour (0x00RRGGBB) the display shows where no picture has arrived yet.
  virtual void SetNativeBackground(SDL_Window* /*window*/, std::uint32_t /*rgb*/) {}
  // Whether the window's place and size are the program's to set (a page's
  // canvas fills its viewport).
  virtual bool PlacesWindows() const { return true; }
  // Whether a window that was never shown is best made again with its pending
  // place and size than moved and sized (X11: no round trip to the window
  // manager).
  virtual bool RemakesUnshownWindows() const { return false; }
  // Whether a window is maximised only once it is shown (Wayland).
  virtual bool MaximizesOnceShown() const { return false; }

  // Main thread: copies a part of the picture to the window and puts it on the
  // screen. False when nothing could be sent yet (the display still holds every
  // buffer); the change then goes with the next frame's present.
  virtual bool Present(SDL_Window* window, const Bitmap& picture, const TRect& part);
  // An output for the presenter thread, or null where the main thread presents
  // alone.
  virtual std::unique_ptr<HelperOutput> StartHelperOutput(sdl::Window& /*window*/,
                                                          SDL_Window* /*sdlWindow*/) {
    return nullptr;
  }

  // A box's window has gone: the focus goes back to the main window.
  virtual void FocusAfterBox(SDL_Window* main);

  // Shows a message box by the backend's own means (an overlay of the main
  // window, the page's canvas) and returns once it is dismissed: true. False:
  // the box gets an SDL window of its own.
  virtual bool RunBox(const sdl::BoxRequest& /*request*/, const sdl::BoxPicture& /*box*/,
                      sdl::Window* /*main*/) {
    return false;
  }

  // The pump. Pump: the whole pump, for a backend that pumps in its own way
  // (the page's, where this_build::kPagePump), true when an event was handled. PassDue: whether
  // the pump, past its quick look, is to have SDL pass over the system's queue
  // now (`ask`: the program asked). WaitForInput: waits up to `timeoutNs` for
  // input, false when the wait saw that nothing came. LooksBeforeWait: whether a
  // waiting query first takes in what the display library may already hold.
  // WaitHandled: the pump after a wait is done.
  virtual bool Pump() { return false; }
  virtual bool PassDue(const timespec& /*now*/, bool /*ask*/) { return true; }
  virtual bool WaitForInput(std::int64_t timeoutNs);
  virtual bool LooksBeforeWait() const { return true; }
  virtual void WaitHandled() {}
  // `e` is entering SDL's queue (called from SDL's event watch, on the thread
  // that pumps).
  virtual void EventQueued(const SDL_Event& /*e*/) {}
};

// The backend of the running display; the SDL fallback until the video system
// is up.
Backend& Current();
// Chooses the backend for SDL's driver `driver` (the first of this build's that
// serves it; the SDL fallback otherwise).
void Select(const char* driver);
// The backend that would serve `driver`, to ask it before SDL starts it.
Backend& For(const char* driver);
// The drivers tried, in order, when SDL_VIDEODRIVER names none: the session's
// display systems, as CMake chose them for this build.
const char* const* DefaultDrivers();

// The SDL fallback: every SDL driver, plain SDL calls.
Backend& SdlBackend();

// What the host the program runs in gives the shared toolkit besides the
// display (a page is not a process of its own system): one definition per build.
namespace host {
// Sleeps until `untilNs` on the precise monotonic clock (a page shows what was
// drawn and gives the browser its turn meanwhile).
void SleepUntilNs(std::int64_t untilNs);
// The user's decimal separator in UTF-8; empty when the host cannot say.
std::string DecimalSeparatorUtf8();
// The program's name for captions, in UTF-8; empty when the host cannot say.
std::string ProgramName();
// The program reads the tick counter (a page gives the browser its turn once a
// frame to a loop that does nothing else).
void TickRead();
}  // namespace host

}  // namespace tk::backend
