#include "toolkit/backend/sdl/Events.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>

#include "toolkit/Cp1252.h"
#include "toolkit/Forms.h"
#include "toolkit/TestHooks.h"
#include "toolkit/ToolkitLock.h"
#include "toolkit/backend/Backend.h"
#include "toolkit/backend/PumpTiming.h"
#include "toolkit/backend/sdl/DisplayWatch.h"
#include "toolkit/backend/sdl/KeyMap.h"
#include "toolkit/backend/sdl/Window.h"
#include "toolkit/platform/Platform.h"

namespace tk::sdl {

namespace {

Window* g_main = nullptr;
bool g_closeHandled = false;

std::int64_t ToNs(const timespec& ts) {
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The present-skip estimate (PumpTiming::PresentSkip).
std::uint32_t g_presentSkip = 0;    // pumps still to pass without a reading
std::uint32_t g_presentPumps = 0;   // pumps since the last reading
std::int64_t g_presentLeftNs = -1;  // what the last reading found left; -1: none

std::uint32_t g_idleQueries = 0;
std::uint64_t g_lastQueryPump = 0;
std::function<void(std::int64_t)>* g_idleWaitHook = nullptr;

int WatchQueue(void*, SDL_Event* e) {
  PumpGate::queued.store(true, std::memory_order_relaxed);
  backend::Current().EventQueued(*e);  // a program waiting for input goes on now
  return 1;
}

// Presents if a frame has passed since the last present, and plans the next look.
void LookAtPresent(const timespec& now) {
  if (g_main == nullptr) {
    PumpGate::presentDue = false;
    return;
  }
  std::int64_t left = -1;
  PumpGate::presentDue = g_main->MaybePresent(ToNs(now), &left);
  const std::uint32_t pumps = g_presentPumps;
  g_presentPumps = 0;
  g_presentSkip = 0;
  if (!PumpGate::presentDue || left < 0) {
    g_presentLeftNs = -1;
    return;
  }
  g_presentSkip = backend::PumpTiming::PresentSkip(g_presentLeftNs, left, pumps);
  g_presentLeftNs = left;
}

TShiftState ShiftOf(Uint16 mod) {
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_CTRL) != 0};
}

TShiftState CurrentShift() { return ShiftOf(static_cast<Uint16>(SDL_GetModState())); }

bool ButtonOf(Uint8 sdlButton, TMouseButton& b) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: b = mbLeft; return true;
    case SDL_BUTTON_RIGHT: b = mbRight; return true;
    case SDL_BUTTON_MIDDLE: b = mbMiddle; return true;
    default: return false;
  }
}

void KeyPress(TForm& form, char c) {
  if (form.OnKeyPress) form.OnKeyPress(&form, c);
}

void CloseRequest(TForm& form) {
  // The close box sends a window close and then a quit: one request.
  if (g_closeHandled) return;
  g_closeHandled = true;
  bool canClose = true;
  if (form.OnCloseQuery) form.OnCloseQuery(&form, canClose);
  if (canClose) Halt();  // the application's only window is gone
  g_closeHandled = false;
}

void HandleWindowEvent(Window& w, const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      w.SyncSize();
      w.Present(true);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      // The picture lives in the form: an uncovered window shows it again.
      w.Present(true);
      break;
    default: break;
  }
}

}  // namespace

void Dispatch(const SDL_Event& e) {
  if (g_main == nullptr) return;
  Window& w = *g_main;
  TForm& form = w.Form();
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN: {
      TMouseButton b;
      if (e.button.windowID != w.Id() || !ButtonOf(e.button.button, b)) return;
      // A double-click is down 1, up 1, down 2, up 2: the second press raises the
      // double-click event before its own mouse-down.
      if (b == mbLeft && e.button.clicks >= 2 && e.button.clicks % 2 == 0 && form.OnDblClick) {
        form.OnDblClick(&form);
      }
      if (form.OnMouseDown) form.OnMouseDown(&form, b, CurrentShift(), e.button.x, e.button.y);
      return;
    }
    case SDL_MOUSEBUTTONUP: {
      TMouseButton b;
      if (e.button.windowID != w.Id() || !ButtonOf(e.button.button, b)) return;
      if (form.OnMouseUp) form.OnMouseUp(&form, b, CurrentShift(), e.button.x, e.button.y);
      return;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.windowID != w.Id()) return;
      if (form.OnMouseMove) form.OnMouseMove(&form, CurrentShift(), e.motion.x, e.motion.y);
      return;
    case SDL_KEYDOWN: {
      if (e.key.windowID != w.Id()) return;
      const TShiftState shift = ShiftOf(e.key.keysym.mod);
      std::uint16_t vk = VirtualKeyOf(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod);
      if (vk != 0 && form.OnKeyDown) form.OnKeyDown(&form, vk, shift);
      const int c = ControlCharOf(e.key.keysym.sym, e.key.keysym.scancode, shift.Ctrl);
      if (c >= 0) KeyPress(form, static_cast<char>(c));
      return;
    }
    case SDL_TEXTINPUT:
      if (e.text.windowID != w.Id() && e.text.windowID != 0) return;
      for (const char c : cp1252::FromUtf8(e.text.text)) KeyPress(form, c);
      return;
    case SDL_WINDOWEVENT:
      if (e.window.windowID != w.Id()) return;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        CloseRequest(form);
      } else {
        HandleWindowEvent(w, e.window);
      }
      return;
    case SDL_QUIT: CloseRequest(form); return;
    default: return;
  }
}

bool DispatchQueued() {
  bool handled = false;
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    handled = true;
    Dispatch(e);
  }
  return handled;
}

namespace {
void RaiseQueued() { PumpGate::queued.store(true, std::memory_order_relaxed); }
}  // namespace

void AttachMainWindow(Window* w) {
  g_main = w;
  if (w != nullptr) {
    DisplayWatch::Start(w->Sdl(), RaiseQueued);
  } else {
    DisplayWatch::Stop();
  }
}

void InstallEventWatch() { SDL_AddEventWatch(WatchQueue, nullptr); }

std::int64_t CoarseNowNs() {
  timespec ts{};
  ReadCoarseClock(ts);
  return ToNs(ts);
}

// Handles what is waiting past the quick look; true when an event was handled.
bool PumpFrom(const timespec& now, bool ask) {
  if (!VideoReady()) return false;
  RefuseInForkedChild();
  // A page pumps in its own way (its events come in while it gives the browser
  // its turn, and it presents at its turns).
  if constexpr (backend::this_build::kPagePump) return backend::Current().Pump();
  const bool moved =
      now.tv_nsec != PumpGate::lastAsk.tv_nsec || now.tv_sec != PumpGate::lastAsk.tv_sec;
  if (!moved && !ask && !PumpGate::queued.load(std::memory_order_relaxed)) {
    // Nothing to ask the server: only a present close to due may need a look.
    if (!PumpGate::presentDue) return false;
    ++g_presentPumps;
    if (g_presentSkip > 0) {
      --g_presentSkip;
      return false;
    }
    LookAtPresent(now);
    return false;
  }
  const detail::ToolkitLock::Entry entry;
  // The watching thread saw the server send something: ask now.
  const bool data = DisplayWatch::TakeData();
  if (moved || ask || data) {
    PumpGate::lastAsk = now;
    if (backend::Current().PassDue(now, ask)) SDL_PumpEvents();
    CheckDisplay();
    if (data) DisplayWatch::Asked();
  }
  PumpGate::queued.store(false, std::memory_order_relaxed);
  const bool handled = DispatchQueued();
  ++g_presentPumps;
  LookAtPresent(now);
  return handled;
}

// Waits up to `timeoutNs` for input (or any event), handling the first that comes.
// False when the wait itself saw that nothing came.
bool WaitForInput(std::int64_t timeoutNs) {
  if (g_idleWaitHook != nullptr) {
    (*g_idleWaitHook)(timeoutNs);
    return true;
  }
  if (timeoutNs <= 0) return true;
  return backend::Current().WaitForInput(timeoutNs);
}

}  // namespace tk::sdl

namespace tk::backend {
bool Backend::WaitForInput(std::int64_t timeoutNs) {
  // On the display connection itself where there is one. SDL's own wait would
  // wake itself with messages to a window over a second connection, which can
  // reach the server after the window is gone (a fatal X error at the end).
  if (sdl::DisplayWatch::WaitForData(timeoutNs)) return true;
  const int ms = static_cast<int>(std::min<std::int64_t>((timeoutNs + 999'999) / 1'000'000, 1000));
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, ms) == 1) sdl::Dispatch(e);
  return true;
}
}  // namespace tk::backend

namespace tk::sdl {

namespace {
// A query's pump: as Pump; with `ask` the display server is asked in any case.
bool PumpOnce(bool ask) {
  timespec& now = PumpGate::now;
  ReadCoarseClock(now);
  return PumpFrom(now, ask);
}
}  // namespace

void PumpOrWait(std::uint64_t pump) {
  // Another pump since the last query (a pen operation's): not an idle run.
  if (pump != g_lastQueryPump + 1) g_idleQueries = 0;
  g_lastQueryPump = pump;
  if (PumpOnce(false)) {
    g_idleQueries = 0;
    return;
  }
  // Past that many, a wait loop: sleep until input arrives, a present is due, or
  // a few milliseconds have passed, then handle what came.
  if (++g_idleQueries < backend::PumpTiming::kIdleQueriesBeforeWait || !VideoReady()) return;
  // First take in what the display library may already hold (read along with a
  // reply to an earlier call): the wait only sees what is still on the
  // connection. (A wait on a Windows thread's queue returns at once for what the
  // queue holds already.)
  backend::Backend& b = backend::Current();
  if (b.LooksBeforeWait() && PumpOnce(true)) {
    g_idleQueries = 0;
    return;
  }
  std::int64_t timeout = backend::PumpTiming::kIdleWaitNs;
  if (g_main != nullptr) timeout = std::min(timeout, g_main->NsUntilPresentDue());
  WaitForInput(timeout);
  if (PumpOnce(true)) g_idleQueries = 0;
  b.WaitHandled();
}

void NoteDrawn() { g_idleQueries = 0; }

void DispatchWhileModal(const SDL_Event& e) {
  // Only window management reaches the form while a box is open.
  if (g_main != nullptr && e.type == SDL_WINDOWEVENT && e.window.windowID == g_main->Id() &&
      e.window.event != SDL_WINDOWEVENT_CLOSE) {
    HandleWindowEvent(*g_main, e.window);
  }
}

Window* MainWindow() { return g_main; }

}  // namespace tk::sdl

namespace tk::hooks {
void SetIdleWait(std::function<void(std::int64_t timeoutNs)> wait) {
  delete sdl::g_idleWaitHook;
  sdl::g_idleWaitHook = wait ? new std::function<void(std::int64_t)>(std::move(wait)) : nullptr;
}
}  // namespace tk::hooks
