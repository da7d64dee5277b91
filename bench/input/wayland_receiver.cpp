// The floor for input latency on native Wayland: a plain client of the
// compositor (WAYLAND_DISPLAY) with one maximised window, which waits in
// wl_display_dispatch and prints the monotonic time at which each key press and
// left button press reaches it:
//   ready
//   key <ns>
//   click <ns>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "xdg-shell-client-protocol.h"

namespace {

// Scales whole seconds to nanoseconds and adds the remainder, so 12 s and 345 ns give 12000000345.
// The cast comes before the multiplication, so the product is computed in 64 bits even where
// time_t is narrower.
long long NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Passed as the listener data to Global, SurfaceConfigure and ToplevelConfigure, which fill it in
// during dispatch. It lives on main's stack, and main dispatches for as long as it exists.
struct Client {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* shell = nullptr;
  wl_seat* seat = nullptr;
  wl_surface* surface = nullptr;
  wl_buffer* buffer = nullptr;
  // The size wanted next: the default stands until the compositor names another.
  int width = 800, height = 600;
  // The size the current buffer was made for; SurfaceConfigure compares it with width and height
  // to decide whether to make a new one.
  int bufferWidth = 0, bufferHeight = 0;
  bool shown = false;
};

// A white buffer of the window's size.
wl_buffer* WhiteBuffer(Client& c) {
  // Four bytes per XRGB8888 pixel: at 800x600 the stride is 3200 bytes and the size 1920000.
  const int stride = c.width * 4;
  const int size = stride * c.height;
  const int fd = memfd_create("wayland-receiver", MFD_CLOEXEC);
  // A new memfd is empty, so it must be given its length before the mapping is written; touching
  // pages past the end of the file raises SIGBUS.
  if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
  void* pixels =
      mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) return nullptr;
  // All bytes 0xFF make white in any byte order, and the format ignores the X byte.
  std::memset(pixels, 0xFF, static_cast<size_t>(size));
  // The mapping serves just to fill the file: being MAP_SHARED, the pixels stay in it for the
  // compositor.
  munmap(pixels, static_cast<size_t>(size));
  wl_shm_pool* pool = wl_shm_create_pool(c.shm, fd, size);
  wl_buffer* b =
      wl_shm_pool_create_buffer(pool, 0, c.width, c.height, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when the
  // request was made, so both can go now.
  wl_shm_pool_destroy(pool);
  close(fd);
  return b;
}

// -- keyboard and pointer: only presses are reported ------------------------

void KeyMap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
void KeyEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void Key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t state) {
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
  std::printf("key %lld\n", NowNs());
  // Flushed at once, or a reader at the end of a pipe would get the line only when stdio's buffer
  // fills.
  std::fflush(stdout);
}
void KeyModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
// Version 1 of the seat: the events of later versions never come.
const wl_keyboard_listener kKeyboard = [] {
  wl_keyboard_listener l{};
  l.keymap = KeyMap;
  l.enter = KeyEnter;
  l.leave = KeyLeave;
  l.key = Key;
  l.modifiers = KeyModifiers;
  return l;
}();

void PointerEnter(void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void PointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  constexpr uint32_t kLeft = 0x110;  // BTN_LEFT
  if (button != kLeft || state != WL_POINTER_BUTTON_STATE_PRESSED) return;
  std::printf("click %lld\n", NowNs());
  std::fflush(stdout);
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
const wl_pointer_listener kPointer = [] {
  wl_pointer_listener l{};
  l.enter = PointerEnter;
  l.leave = PointerLeave;
  l.motion = PointerMotion;
  l.button = PointerButton;
  l.axis = PointerAxis;
  return l;
}();

// The capabilities are a bit mask, so a seat with both devices passes both tests. The handlers
// read no client state, hence the null data.
void SeatCapabilities(void*, wl_seat* seat, uint32_t caps) {
  if (caps & WL_SEAT_CAPABILITY_KEYBOARD) {
    wl_keyboard_add_listener(wl_seat_get_keyboard(seat), &kKeyboard, nullptr);
  }
  if (caps & WL_SEAT_CAPABILITY_POINTER) {
    wl_pointer_add_listener(wl_seat_get_pointer(seat), &kPointer, nullptr);
  }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeat = {SeatCapabilities, SeatName};

// -- the window ---------------------------------------------------------------

void Ping(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShell = {Ping};

// Ends a configure sequence: ToplevelConfigure has already stored the size, and here it is
// acknowledged and drawn. The acknowledgement must precede the commit that answers it.
void SurfaceConfigure(void* data, xdg_surface* xdg, uint32_t serial) {
  auto& c = *static_cast<Client*>(data);
  xdg_surface_ack_configure(xdg, serial);
  // The first configure makes the buffer; later ones replace it only on a new size. Going from
  // 800x600 to 1280x800 makes a new one, and a second 1280x800 reuses it.
  if (c.buffer == nullptr || c.width != c.bufferWidth || c.height != c.bufferHeight) {
    if (c.buffer != nullptr) wl_buffer_destroy(c.buffer);
    c.buffer = WhiteBuffer(c);
    c.bufferWidth = c.width;
    c.bufferHeight = c.height;
  }
  wl_surface_attach(c.surface, c.buffer, 0, 0);
  wl_surface_damage(c.surface, 0, 0, c.width, c.height);
  wl_surface_commit(c.surface);
  c.shown = true;
}
const xdg_surface_listener kSurface = {SurfaceConfigure};

void ToplevelConfigure(void* data, xdg_toplevel*, int32_t w, int32_t h, wl_array*) {
  auto& c = *static_cast<Client*>(data);
  // A zero size leaves the choice to the client, so the previous one stays.
  if (w > 0 && h > 0) {
    c.width = w;
    c.height = h;
  }
}
void ToplevelClose(void*, xdg_toplevel*) {}
// Version 1 of the shell: configure and close only.
const xdg_toplevel_listener kToplevel = [] {
  xdg_toplevel_listener l{};
  l.configure = ToplevelConfigure;
  l.close = ToplevelClose;
  return l;
}();

void Global(void* data, wl_registry* registry, uint32_t id, const char* interface, uint32_t) {
  auto& c = *static_cast<Client*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    c.compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, id, &wl_compositor_interface, 1));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    c.shm = static_cast<wl_shm*>(wl_registry_bind(registry, id, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    c.shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, id, &xdg_wm_base_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
    c.seat = static_cast<wl_seat*>(wl_registry_bind(registry, id, &wl_seat_interface, 1));
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wayland_receiver: no compositor\n");
    return 1;
  }
  Client c;
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, &c);
  // Returns once the compositor has answered everything sent so far, so Global has seen the
  // advertised globals before the check below.
  wl_display_roundtrip(display);
  if (c.compositor == nullptr || c.shm == nullptr || c.shell == nullptr || c.seat == nullptr) {
    std::fprintf(stderr, "wayland_receiver: the compositor lacks a global we need\n");
    return 1;
  }
  // Listeners are attached before the next dispatch, since libwayland drops events for an object
  // that has none.
  xdg_wm_base_add_listener(c.shell, &kShell, nullptr);
  wl_seat_add_listener(c.seat, &kSeat, nullptr);
  c.surface = wl_compositor_create_surface(c.compositor);
  xdg_surface* xdg = xdg_wm_base_get_xdg_surface(c.shell, c.surface);
  xdg_surface_add_listener(xdg, &kSurface, &c);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
  xdg_toplevel_add_listener(toplevel, &kToplevel, &c);
  xdg_toplevel_set_title(toplevel, "wayland receiver");
  xdg_toplevel_set_maximized(toplevel);
  // The first commit carries no buffer, as xdg-shell demands: it asks for the configure that
  // SurfaceConfigure answers with the first picture.
  wl_surface_commit(c.surface);
  while (!c.shown) {
    if (wl_display_dispatch(display) < 0) return 1;
  }
  // Lets the compositor process that first picture's commit before "ready" is announced.
  wl_display_roundtrip(display);
  std::printf("ready\n");
  std::fflush(stdout);
  // Blocks until events arrive and runs the handlers above; a negative result means the connection
  // failed, which ends the program with status 1.
  while (wl_display_dispatch(display) >= 0) {
  }
  return 1;
}
