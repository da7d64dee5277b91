#include "toolkit/backend/web/Page.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "toolkit/backend/PumpTiming.h"
#include "toolkit/backend/sdl/Events.h"
#include "toolkit/backend/sdl/Window.h"
#include "toolkit/platform/Platform.h"

namespace tk::sdl::web {

namespace {

// The browser gets its turn once a display frame, after a present: so the page
// paints each frame what the program drew until then, and presents stay at one
// a frame.
constexpr std::int64_t kTurnNs = backend::PageClock::kTurnNs;
std::int64_t g_lastTurnNs = 0;

// When the pump reads the clock.
backend::PageClock g_clock;

std::int64_t NowNs() { return platform::PreciseNowNs(); }

// clang-format off
// The viewport in the program's pixels: a program's pixel is `block` device
// pixels wide and high, the device pixel ratio rounded to a whole number (at
// least 1), so that it never falls across device pixels.
EM_JS(void, korvel_viewport_size, (int* size), {
  var ratio = window.devicePixelRatio || 1;
  var block = Math.max(1, Math.round(ratio));
  HEAP32[size >> 2] = Math.max(1, Math.floor(Math.round(window.innerWidth * ratio) / block));
  HEAP32[(size >> 2) + 1] = Math.max(1, Math.floor(Math.round(window.innerHeight * ratio) / block));
});

// Gives the canvas the CSS size of `w` x `h` blocks and has the browser show
// its pixels without smoothing (each one a block of its colour). A change of
// the device pixel ratio alone (the page moved to another screen) comes as a
// resize.
EM_JS(void, korvel_fit_canvas, (int w, int h), {
  var c = Module['canvas'];
  if (!c) return;
  var ratio = window.devicePixelRatio || 1;
  var block = Math.max(1, Math.round(ratio));
  c.style.display = 'block';  // (a window gone before may have hidden it)
  c.style.width = (w * block / ratio) + 'px';
  c.style.height = (h * block / ratio) + 'px';
  c.style.imageRendering = 'pixelated';
  if (c.style.imageRendering !== 'pixelated') c.style.imageRendering = 'crisp-edges';
  var k = Module['korvelRatio'] || (Module['korvelRatio'] = {});
  if (k.ratio !== ratio && window.matchMedia) {
    if (k.query) k.query.removeEventListener('change', k.changed);
    k.ratio = ratio;
    k.query = window.matchMedia('(resolution: ' + ratio + 'dppx)');
    k.changed = function() { window.dispatchEvent(new Event('resize')); };
    k.query.addEventListener('change', k.changed);
  }
});

// What is typed without key codes comes as text into an editable element, and
// from there to the program: an invisible text area over the canvas, kept
// focused (a press on the canvas gives it the focus, which on a touch screen
// opens the on-screen keyboard). Keys with codes reach SDL's own handlers
// first, which keep them out of the text area (they cancel the default action
// of text keys' keypress and of Backspace, Tab and the arrows), so each
// character comes once. The text area's content is the one source of what is
// inserted: it is taken and emptied after each insertion outside a composition
// and at each composition's end, whichever order the browser sends the events
// in. A Backspace or an Enter that comes as an editing step (an on-screen
// keyboard's) becomes that key.
EM_JS(void, korvel_listen_typing, (int backspace, int enter), {
  var k = Module['korvelTyping'];
  if (!k) {
    var c = Module['canvas'];
    var t = document.createElement('textarea');
    t.id = 'korvel-keyboard';
    t.setAttribute('autocomplete', 'off');
    t.setAttribute('autocorrect', 'off');
    t.setAttribute('autocapitalize', 'off');
    t.setAttribute('aria-label', 'Tastatur / keyboard');
    t.spellcheck = false;
    t.style.cssText = 'position: fixed; left: 0; top: 0; width: 100%; height: 100%; margin: 0;' +
      ' padding: 0; border: 0; outline: none; resize: none; overflow: hidden; opacity: 0;' +
      ' pointer-events: none; background: transparent; color: transparent;' +
      ' caret-color: transparent; font-size: 16px;';
    var parent = c && c.parentNode ? c.parentNode : document.body;
    parent.insertBefore(t, c ? c.nextSibling : null);
    k = Module['korvelTyping'] = { area: t, on: false, composing: false };
    var send = function(text) {
      if (!k.on || ABORT || !text) return;
      var size = lengthBytesUTF8(text) + 1;
      var p = _malloc(size);
      if (!p) return;
      stringToUTF8(text, p, size);
      _korvel_typed(p);
      _free(p);
    };
    var take = function() {
      var text = t.value;
      t.value = "";
      send(text);
    };
    t.addEventListener('compositionstart', function() { k.composing = true; });
    t.addEventListener('compositionend', function() { k.composing = false; take(); });
    t.addEventListener('input', function(e) { if (!k.composing && !e.isComposing) take(); });
    t.addEventListener('beforeinput', function(e) {
      if (k.composing || e.isComposing) return;
      var key = e.inputType === 'deleteContentBackward' ? backspace
        : e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph' ? enter : 0;
      if (!key) return;
      e.preventDefault();
      if (k.on && !ABORT) _korvel_typed_key(key);
    });
    k.focus = function() {
      if (k.on && document.activeElement !== t) t.focus({ preventScroll: true });
    };
    if (c) {
      c.addEventListener('mousedown', k.focus);
      c.addEventListener('touchend', k.focus);
    }
    // Keys an input method takes (keyCode 229, or pressed during a composition:
    // its letters, the Backspace that edits it, the Enter that commits it) are
    // its own: they never reach SDL's handlers, which would take them for the
    // keys themselves. What the method makes of them comes as text.
    var methodsKey = function(e) {
      if (e.isComposing || e.keyCode === 229) e.stopImmediatePropagation();
    };
    window.addEventListener('keydown', methodsKey, true);
    window.addEventListener('keyup', methodsKey, true);
  }
  k.on = true;
  k.focus();
});

EM_JS(void, korvel_stop_typing, (), {
  var k = Module['korvelTyping'];
  if (!k) return;
  k.on = false;
  k.area.blur();
});

// Lets the browser run the tasks waiting for the page: input handlers, and the
// painting of a frame when one is due (the browser paints between tasks). A
// message to the page's own port comes back as soon as those are done, without
// the delay of a timer or the wait for the next frame.
EM_ASYNC_JS(void, korvel_turn, (), {
  await new Promise(function(resolve) {
    var k = Module['korvelTurn'] || (Module['korvelTurn'] = { channel: new MessageChannel(), waiting: [] });
    k.channel.port1.onmessage = function() { var w = k.waiting; k.waiting = []; w.forEach(function(f) { f(); }); };
    k.waiting.push(resolve);
    k.channel.port2.postMessage(0);
  });
});

// Sleeps `ms` milliseconds, or until korvel_wake_up (input has arrived): 1 when
// woken early. A timer longer than 2^31 - 1 ms fires at once, so a longer sleep
// ends at that bound (early, for the caller's loop to go on).
EM_ASYNC_JS(int, korvel_sleep, (double ms), {
  return await new Promise(function(resolve) {
    var timer = setTimeout(function() { Module['korvelWake'] = null; resolve(0); },
                           Math.min(ms, 2147483647));
    Module['korvelWake'] = function() { clearTimeout(timer); Module['korvelWake'] = null; resolve(1); };
  });
});

// Returns once the browser has painted a frame: after the next animation frame's
// callbacks the page paints, and a message posted from there comes back after
// that. A hidden page paints nothing; it waits at most 100 ms.
EM_ASYNC_JS(void, korvel_painted, (), {
  await new Promise(function(resolve) {
    var done = false;
    function finish() { if (!done) { done = true; resolve(); } }
    var timer = setTimeout(finish, 100);
    requestAnimationFrame(function() {
      var c = new MessageChannel();
      c.port1.onmessage = function() { clearTimeout(timer); finish(); };
      c.port2.postMessage(0);
    });
  });
});

// Whether the running code may let the browser run: only inside the program's
// main. Static constructors and exit handlers are called by the page's script,
// which goes on with its own work as soon as they return: a turn given there
// would return to it in the middle of them.
EM_JS(int, korvel_in_main, (), {
  if (typeof Asyncify === 'undefined' || ABORT || !Module['asm']) return 0;
  var stack = Asyncify.exportCallStack;
  if (stack.length !== 1 || Asyncify.state !== Asyncify.State.Normal) return 0;
  return Module['asm'][stack[0]] === Module['_main'] ? 1 : 0;
});

EM_JS(void, korvel_wake_up, (), {
  if (Module['korvelWake']) Module['korvelWake']();
});

// Converts the rectangle (x, y, w, h) of a picture of XRGB pixels (width `stride`,
// height `rows`) to the layer's RGBA image and puts that part on the canvas with
// the picture's origin at (dx, dy).
EM_JS(void, korvel_put, (int layer, const void* pixels, int stride, int rows, int x, int y,
                         int w, int h, int dx, int dy), {
  var canvas = Module['canvas'];
  if (!canvas) return;
  var k = Module['korvel'] || (Module['korvel'] = { layers: [] });
  if (k.canvas !== canvas) {
    k.canvas = canvas;
    k.ctx = canvas.getContext('2d', { alpha: false });
    k.layers = [];
  }
  var l = k.layers[layer];
  if (!l || l.w !== stride || l.h !== rows) {
    var image = k.ctx.createImageData(stride, rows);
    l = k.layers[layer] = { w: stride, h: rows, image: image, rgba: new Uint32Array(image.data.buffer) };
  }
  var rgba = l.rgba;
  var src = HEAPU32;
  for (var row = y; row < y + h; row++) {
    var s = (pixels >> 2) + row * stride + x;
    var d = row * stride + x;
    for (var i = 0; i < w; i++) {
      var v = src[s + i];
      rgba[d + i] = 0xFF000000 | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >>> 16) & 0xFF);
    }
  }
  k.ctx.putImageData(l.image, dx, dy, x, y, w, h);
});

// The canvas's 2D context is the one korvel_put made, or made here with the
// same attributes (a canvas has one context: the first request's).
EM_JS(void, korvel_fill, (int rgb), {
  var canvas = Module['canvas'];
  if (!canvas) return;
  var ctx = canvas.getContext('2d', { alpha: false });
  ctx.fillStyle = '#' + (0x1000000 + (rgb & 0xFFFFFF)).toString(16).slice(1);
  ctx.fillRect(0, 0, canvas.width, canvas.height);
});

EM_JS(void, korvel_hide_canvas, (), {
  var c = Module['canvas'];
  if (c) c.style.display = 'none';
});

EM_JS(void, korvel_announce_box, (int open, const char* text, const char* caption, int error,
                                  const int* r), {
  function rect(i) { return { x: HEAP32[(r >> 2) + i], y: HEAP32[(r >> 2) + i + 1],
                              width: HEAP32[(r >> 2) + i + 2], height: HEAP32[(r >> 2) + i + 3] }; }
  if (!open) { window['korvelMessageBox'] = null; return; }
  var box = rect(0);
  box.text = UTF8ToString(text);
  box.caption = UTF8ToString(caption);
  box.kind = error ? 'error' : 'custom';
  box.ok = rect(4);
  box.close = rect(8);
  window['korvelMessageBox'] = box;
});

EM_JS(void, korvel_keep_last_picture, (), {
  var c = Module['canvas'];
  if (!c || !c.parentNode || !c.width || !c.height) return;
  var keep = document.createElement('canvas');
  keep.width = c.width;
  keep.height = c.height;
  keep.getContext('2d').drawImage(c, 0, 0);
  keep.id = 'korvel-last-picture';
  keep.style.cssText = 'position: fixed; left: 0; top: 0; display: block;';
  keep.style.width = c.style.width;
  keep.style.height = c.style.height;
  keep.style.imageRendering = c.style.imageRendering;
  c.parentNode.insertBefore(keep, c);
  c.style.display = 'none';
});

EM_JS(char*, korvel_decimal_separator, (), {
  var sep = '.';
  try {
    var parts = new Intl.NumberFormat().formatToParts(1.5);
    for (var i = 0; i < parts.length; i++) {
      if (parts[i].type === 'decimal') sep = parts[i].value;
    }
  } catch (e) {
  }
  var size = lengthBytesUTF8(sep) + 1;
  var out = _malloc(size);
  stringToUTF8(sep, out, size);
  return out;
});

EM_JS(char*, korvel_program_name, (), {
  var name = Module['thisProgram'] || 'korvel';
  name = String(name).split('/').pop();
  var size = lengthBytesUTF8(name) + 1;
  var out = _malloc(size);
  stringToUTF8(name, out, size);
  return out;
});
// clang-format on

}  // namespace

void ViewportSize(std::int32_t& w, std::int32_t& h) {
  int size[2] = {1, 1};
  korvel_viewport_size(size);
  w = size[0];
  h = size[1];
}

namespace {

SDL_Window* g_canvasWindow = nullptr;

// The window takes the viewport's size in the program's pixels; SDL sets the
// canvas's own size to it and reports the change as for a resized window.
void FitCanvas() {
  if (g_canvasWindow == nullptr) return;
  std::int32_t w = 1, h = 1;
  ViewportSize(w, h);
  korvel_fit_canvas(w, h);
  SDL_SetWindowSize(g_canvasWindow, w, h);
}

// Instead of SDL's handler, which would size the canvas in CSS pixels.
EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*) {
  FitCanvas();
  return EM_FALSE;
}

// SDL's text events hold up to 31 bytes: a longer text goes in pieces, each
// ending with a whole character.
void PushText(std::string_view text) {
  SDL_Window* focus = SDL_GetKeyboardFocus();
  const Uint32 id = focus != nullptr ? SDL_GetWindowID(focus) : 0;
  constexpr std::size_t kRoom = sizeof(SDL_TextInputEvent::text) - 1;
  while (!text.empty()) {
    std::size_t n = std::min(text.size(), kRoom);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    if (n == 0) n = std::min(text.size(), kRoom);  // no character boundary: not UTF-8
    SDL_Event e{};
    e.text.type = SDL_TEXTINPUT;
    e.text.timestamp = SDL_GetTicks();
    e.text.windowID = id;
    std::memcpy(e.text.text, text.data(), n);
    SDL_PushEvent(&e);
    text.remove_prefix(n);
  }
}

}  // namespace

void AttachCanvas(SDL_Window* window) {
  g_canvasWindow = window;
  // SDL's own resize handler goes (a handler without a function removes those
  // of the target), ours comes.
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnResize);
  FitCanvas();
  korvel_listen_typing(SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_RETURN);
}

void DetachCanvas() {
  if (g_canvasWindow == nullptr) return;
  g_canvasWindow = nullptr;
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  korvel_stop_typing();
}

bool TurnDue(std::int64_t nowNs) { return nowNs - g_lastTurnNs >= kTurnNs; }

void GiveTurn() {
  korvel_turn();
  g_lastTurnNs = NowNs();
}

bool ClockDue() { return g_clock.Due(NowNs); }

void TurnIfDue() { TurnIfDue(NowNs()); }

void TurnIfDue(std::int64_t nowNs) {
  if (!TurnDue(nowNs)) return;
  if (Window* w = MainWindow()) w->Present(false);
  GiveTurn();
  g_clock.Resume(g_lastTurnNs, false);  // the time away is not the program's work
}

void WakeUp() { korvel_wake_up(); }

namespace {

// A page's timers, once nested, fire no sooner than 4 ms after they were set,
// and mostly up to a millisecond late.
constexpr std::int64_t kTimerFloorNs = 4'000'000;
constexpr std::int64_t kTimerLateNs = 1'500'000;

// Waits until `ns`. A wait for input sleeps on a timer that input ends early
// (true then). A wait `toTheEnd` is a program's sleep: it sleeps on a timer
// until a little before its time and passes the rest in turns, so it ends on
// time, and a sleep shorter than the timers' 4 ms takes its own time, not theirs.
bool Wait(std::int64_t ns, bool toTheEnd) {
  for (;;) {
    const std::int64_t left = ns - NowNs();
    if (left <= 0) return false;
    if (!toTheEnd) return korvel_sleep(static_cast<double>(left) / 1e6) != 0;
    if (left >= kTimerFloorNs + kTimerLateNs) {
      korvel_sleep(static_cast<double>(left - kTimerLateNs) / 1e6);
    } else {
      korvel_turn();
    }
  }
}

// Sleeps until `ns` (see Wait). What was drawn goes to the canvas once its
// frame has passed: at once, or in the middle of the sleep, so the page paints
// it within the frame however long the sleep is.
bool SleepPresenting(std::int64_t ns, bool toTheEnd) {
  Window* w = MainWindow();
  bool woken = false;
  for (;;) {
    const std::int64_t now = NowNs();
    std::int64_t wake = ns;
    bool presentAtWake = false;
    if (w != nullptr) {
      const std::int64_t due = w->NsUntilPresentDue();
      if (due == 0) {
        w->Present(false);
      } else if (due < ns - now) {
        wake = now + due;
        presentAtWake = true;
      }
    }
    if (wake <= now) break;
    woken = Wait(wake, toTheEnd);
    if (woken || !presentAtWake) break;
  }
  g_lastTurnNs = NowNs();
  g_clock.Resume(g_lastTurnNs, true);  // the next pump looks at the clock
  if (w != nullptr) w->MaybePresent(g_lastTurnNs);
  return woken;
}

}  // namespace

void SleepUntil(std::int64_t ns) { SleepPresenting(ns, false); }

bool InMain() { return korvel_in_main() != 0; }

// Input that arrives meanwhile waits in SDL's queue for the next pump.
void Pause(std::int64_t untilNs) { SleepPresenting(untilNs, true); }

void ShowBeforeBlocking() {
  if (Window* w = MainWindow()) {
    const std::int64_t due = w->NsUntilPresentDue();
    if (due != INT64_MAX) {
      if (due > 0) Pause(NowNs() + due);
      w->Present(false);
    }
  }
  korvel_painted();
  g_lastTurnNs = NowNs();
  g_clock.Resume(g_lastTurnNs, true);
}

void Put(int layer, const Bitmap& pic, const TRect& part, std::int32_t x, std::int32_t y) {
  const TRect r = part.Intersected(pic.Bounds());
  if (r.Empty()) return;
  korvel_put(layer, pic.Row(0), pic.Width(), pic.Height(), r.Left, r.Top, r.Right - r.Left,
             r.Bottom - r.Top, x, y);
}

void Fill(std::uint32_t rgb) { korvel_fill(static_cast<int>(rgb)); }

void HideCanvas() { korvel_hide_canvas(); }

void AnnounceBox(bool open, const BoxInfo& i) {
  const int rects[12] = {
      i.Box.Left,   i.Box.Top,   i.Box.Right - i.Box.Left,     i.Box.Bottom - i.Box.Top,
      i.Ok.Left,    i.Ok.Top,    i.Ok.Right - i.Ok.Left,       i.Ok.Bottom - i.Ok.Top,
      i.Close.Left, i.Close.Top, i.Close.Right - i.Close.Left, i.Close.Bottom - i.Close.Top};
  korvel_announce_box(open ? 1 : 0, i.Text, i.Caption, i.Error ? 1 : 0, rects);
}

void KeepLastPicture() { korvel_keep_last_picture(); }

std::string DecimalSeparatorUtf8() {
  char* s = korvel_decimal_separator();
  std::string sep = s != nullptr ? s : ".";
  free(s);
  return sep;
}

const char* ProgramName() {
  // Kept for the whole run: the name does not change.
  static const std::string name = [] {
    char* s = korvel_program_name();
    std::string n = s != nullptr ? s : "korvel";
    free(s);
    return n;
  }();
  return name.c_str();
}

}  // namespace tk::sdl::web

// Called by the page's scripts (see korvel_listen_typing): text typed without
// key codes, in UTF-8, and a key that came as an editing step, as SDL's events.
extern "C" {

EMSCRIPTEN_KEEPALIVE void korvel_typed(const char* utf8) {
  if (utf8 != nullptr) tk::sdl::web::PushText(utf8);
}

EMSCRIPTEN_KEEPALIVE void korvel_typed_key(int scancode) {
  if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return;
  SDL_Window* focus = SDL_GetKeyboardFocus();
  SDL_Event e{};
  e.key.windowID = focus != nullptr ? SDL_GetWindowID(focus) : 0;
  e.key.timestamp = SDL_GetTicks();
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
  e.key.keysym.mod = static_cast<Uint16>(SDL_GetModState());
  e.key.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  SDL_PushEvent(&e);
  e.key.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}
}
