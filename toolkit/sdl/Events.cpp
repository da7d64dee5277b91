#include "toolkit/sdl/Events.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "toolkit/Cp1252.h"
#include "toolkit/Forms.h"
#include "toolkit/sdl/KeyMap.h"
#include "toolkit/sdl/Window.h"

namespace tk::sdl {

namespace {

Window* g_main = nullptr;
bool g_closeHandled = false;

std::int64_t ToNs(const timespec& ts) {
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// While a present is close to due, the pump reads the precise clock, which in a
// tight drawing loop would cost more than the drawing. So after each reading that
// finds it not yet due, the pump lets pass without a reading half of the pumps
// that, at the pace seen since the reading before, fit into the time left (at
// most kMaxPresentSkip): the present comes a little after its time, by at most
// about one such run of pumps. The coarse clock moving on, or an event, always
// brings a reading.
constexpr std::uint32_t kMaxPresentSkip = 255;
std::uint32_t g_presentSkip = 0;    // pumps still to pass without a reading
std::uint32_t g_presentPumps = 0;   // pumps since the last reading
std::int64_t g_presentLeftNs = -1;  // what the last reading found left; -1: none

int WatchQueue(void*, SDL_Event*) {
  PumpGate::queued.store(true, std::memory_order_relaxed);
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
  if (g_presentLeftNs > left) {
    // Time per pump since the last reading: (g_presentLeftNs - left) / pumps.
    const std::int64_t skip =
        left * static_cast<std::int64_t>(pumps) / (2 * (g_presentLeftNs - left));
    g_presentSkip = static_cast<std::uint32_t>(std::min<std::int64_t>(skip, kMaxPresentSkip));
  }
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

}  // namespace

void AttachMainWindow(Window* w) { g_main = w; }

void InstallEventWatch() { SDL_AddEventWatch(WatchQueue, nullptr); }

std::int64_t CoarseNowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return ToNs(ts);
}

void PumpFrom(const timespec& now) {
  if (!VideoReady()) return;
  const bool moved =
      now.tv_nsec != PumpGate::lastAsk.tv_nsec || now.tv_sec != PumpGate::lastAsk.tv_sec;
  if (!moved && !PumpGate::queued.load(std::memory_order_relaxed)) {
    // Only a present close to due brought the pump here.
    ++g_presentPumps;
    if (g_presentSkip > 0) {
      --g_presentSkip;
      return;
    }
    LookAtPresent(now);
    return;
  }
  if (moved) {
    PumpGate::lastAsk = now;
    SDL_PumpEvents();
  }
  PumpGate::queued.store(false, std::memory_order_relaxed);
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) Dispatch(e);
  ++g_presentPumps;
  LookAtPresent(now);
}

void DispatchWhileModal(const SDL_Event& e) {
  // Only window management reaches the form while a box is open.
  if (g_main != nullptr && e.type == SDL_WINDOWEVENT && e.window.windowID == g_main->Id() &&
      e.window.event != SDL_WINDOWEVENT_CLOSE) {
    HandleWindowEvent(*g_main, e.window);
  }
}

Window* MainWindow() { return g_main; }

}  // namespace tk::sdl
