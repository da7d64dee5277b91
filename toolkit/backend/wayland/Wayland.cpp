#include "toolkit/backend/wayland/Wayland.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "toolkit/backend/wayland/WaylandClient.h"
#include "toolkit/platform/Platform.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

// The interfaces' pointers (the functions' pointers are defined by the headers).
#define KORVEL_DEFINE(name) const wl_interface* korvel_##name = nullptr;
KORVEL_WL_INTERFACES(KORVEL_DEFINE)
#undef KORVEL_DEFINE

namespace tk::sdl {

namespace {

bool LoadClientLibrary() {
  static const bool loaded = [] {
    // SDL links the library, so this finds the copy in memory; it stays loaded
    // for the life of the process.
    bool all = true;
#define KORVEL_RESOLVE(name)                                           \
  korvel_##name = reinterpret_cast<decltype(korvel_##name)>(           \
      platform::LibrarySymbol("libwayland-client.so.0", #name, true)); \
  all = all && korvel_##name != nullptr;
    KORVEL_WL_FUNCTIONS(KORVEL_RESOLVE)
    KORVEL_WL_INTERFACES(KORVEL_RESOLVE)
#undef KORVEL_RESOLVE
    return all;
  }();
  return loaded;
}

void OnGlobalName(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  static_cast<std::set<std::string>*>(data)->insert(interface);
}
void OnGlobalGone(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kNames = {OnGlobalName, OnGlobalGone};

// SDL's connection, as its windows report it.
wl_display* g_display = nullptr;

// The windows' framebuffers (not the overlays'), the one registry of both
// threads' presents. Made at first use, since a screen made at file scope asks
// for them before this file's own initialisers may have run; never destroyed,
// since exit handlers may run after static objects are gone.
std::vector<std::pair<SDL_Window*, std::unique_ptr<WaylandFramebuffer>>>& Windows() {
  static auto& windows =
      *new std::vector<std::pair<SDL_Window*, std::unique_ptr<WaylandFramebuffer>>>();
  return windows;
}
std::mutex& WindowsMutex() {
  static std::mutex& mutex = *new std::mutex();
  return mutex;
}

}  // namespace

bool ProbeWayland(std::string& reason) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const bool named = name != nullptr && *name != '\0';
  std::string path = named ? name : "wayland-0";
  if (std::getenv("WAYLAND_SOCKET") == nullptr) {
    // The same search as the client library's, done first so that a missing
    // compositor is a reason here rather than the library's own line on stderr.
    if (path[0] != '/') {
      if (runtime == nullptr || *runtime == '\0') {
        reason = named ? "XDG_RUNTIME_DIR is not set (WAYLAND_DISPLAY=" + path + " lies there)"
                       : "neither WAYLAND_DISPLAY nor XDG_RUNTIME_DIR is set";
        return false;
      }
      path = std::string(runtime) + "/" + path;
    }
    if (!platform::IsSocket(path)) {
      reason = "no compositor at " + path + (named ? "" : " (WAYLAND_DISPLAY is not set)");
      return false;
    }
  }
  if (!LoadClientLibrary()) {
    reason = "the Wayland client library libwayland-client.so.0 cannot be loaded";
    return false;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    reason = "cannot connect to " + path + ": " + std::strerror(errno);
    return false;
  }
  std::set<std::string> globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kNames, &globals);
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) {
    reason = "the compositor at " + path + " closed the connection";
    return false;
  }
  std::string missing;
  for (const char* need : {"wl_compositor", "wl_shm", "xdg_wm_base", "wl_seat"}) {
    if (globals.count(need) == 0) missing += std::string(missing.empty() ? "" : ", ") + need;
  }
  if (!missing.empty()) {
    reason = "the compositor at " + path + " offers no " + missing +
             (globals.count("wl_seat") == 0 ? " (no keyboard or pointer)" : "");
    return false;
  }
  return true;
}

bool WaylandConnectionLost() {
  return g_display != nullptr && wl_display_get_error(g_display) != 0;
}

int WaylandConnectionFd(wl_display* display) {
  return LoadClientLibrary() ? wl_display_get_fd(display) : -1;
}

// One shared-memory buffer of the window's size, and what of the picture it
// does not show yet.
struct WaylandFramebuffer::Buffer {
  wl_buffer* Handle = nullptr;
  std::uint32_t* Pixels = nullptr;
  bool Busy = false;  // with the compositor, which has not released it yet
  TRect Stale;
};

namespace {
void OnBufferRelease(void* data, wl_buffer*) {
  static_cast<WaylandFramebuffer::Buffer*>(data)->Busy = false;
}
const wl_buffer_listener kRelease = {OnBufferRelease};

struct Globals {
  wl_shm* Shm = nullptr;
  wl_compositor* Compositor = nullptr;
  wl_subcompositor* Subcompositor = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t id, const char* interface,
              std::uint32_t) {
  auto& g = *static_cast<Globals*>(data);
  if (std::strcmp(interface, "wl_shm") == 0) {
    g.Shm = static_cast<wl_shm*>(wl_registry_bind(registry, id, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, "wl_compositor") == 0) {
    g.Compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, id, &wl_compositor_interface, 1));
  } else if (std::strcmp(interface, "wl_subcompositor") == 0) {
    g.Subcompositor = static_cast<wl_subcompositor*>(
        wl_registry_bind(registry, id, &wl_subcompositor_interface, 1));
  }
}
const wl_registry_listener kBind = {OnGlobal, OnGlobalGone};

// Two buffers: one the compositor shows, one to fill.
constexpr int kBuffers = 2;
}  // namespace

WaylandFramebuffer* WaylandFramebuffer::Of(SDL_Window* window, bool make) {
  {
    const std::lock_guard<std::mutex> lock(WindowsMutex());
    for (const auto& [w, fb] : Windows()) {
      if (w == window) return fb.get();
    }
  }
  if (!make) return nullptr;
  std::unique_ptr<WaylandFramebuffer> fb = Connect(window);
  if (fb == nullptr) return nullptr;
  const std::lock_guard<std::mutex> lock(WindowsMutex());
  Windows().emplace_back(window, std::move(fb));
  return Windows().back().second.get();
}

void WaylandFramebuffer::Forget(SDL_Window* window) {
  std::unique_ptr<WaylandFramebuffer> gone;
  {
    const std::lock_guard<std::mutex> lock(WindowsMutex());
    for (auto& [w, fb] : Windows()) {
      if (w == window) gone = std::move(fb);
    }
    std::erase_if(Windows(), [](const auto& entry) { return entry.second == nullptr; });
  }
}

void WaylandFramebuffer::ForgetAll() {
  std::vector<std::pair<SDL_Window*, std::unique_ptr<WaylandFramebuffer>>> gone;
  const std::lock_guard<std::mutex> lock(WindowsMutex());
  gone.swap(Windows());
}

bool PresentOnWaylandWindow(SDL_Window* window, const Bitmap& picture, const TRect& part,
                            std::int32_t width, std::int32_t height, bool fromHelper) {
  // The main thread makes the framebuffer at its first present; until then the
  // presenter has nothing to present into, and the change stays waiting.
  WaylandFramebuffer* fb = WaylandFramebuffer::Of(window, !fromHelper);
  if (fb == nullptr) return !fromHelper;
  return fb->Present(picture, part, width, height, fromHelper);
}

std::unique_ptr<WaylandFramebuffer> WaylandFramebuffer::Connect(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
  if (!LoadClientLibrary()) return nullptr;
  std::unique_ptr<WaylandFramebuffer> fb(new WaylandFramebuffer());
  fb->display_ = info.info.wl.display;
  g_display = fb->display_;
  fb->surface_ = info.info.wl.surface;
  // Our objects' events go to a queue of our own: SDL's event pump reads them
  // from the connection, and only we dispatch them.
  fb->queue_ = wl_display_create_queue(fb->display_);
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(fb->display_));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), fb->queue_);
  wl_registry* registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  Globals globals;
  wl_registry_add_listener(registry, &kBind, &globals);
  wl_display_roundtrip_queue(fb->display_, fb->queue_);
  wl_registry_destroy(registry);
  fb->shm_ = globals.Shm;
  fb->compositor_ = globals.Compositor;
  fb->subcompositor_ = globals.Subcompositor;
  if (fb->shm_ == nullptr) return nullptr;
  fb->buffers_ = std::make_unique<Buffer[]>(kBuffers);
  return fb;
}

std::unique_ptr<WaylandFramebuffer> WaylandFramebuffer::Overlay(SDL_Window* window, std::int32_t x,
                                                                std::int32_t y) {
  std::unique_ptr<WaylandFramebuffer> fb = Connect(window);
  if (fb == nullptr || fb->compositor_ == nullptr || fb->subcompositor_ == nullptr) return nullptr;
  fb->parent_ = fb->surface_;
  fb->surface_ = wl_compositor_create_surface(fb->compositor_);
  // An empty input region: clicks and the pointer go to the window below, so
  // SDL reports them as the window's (it knows nothing of this surface).
  wl_region* none = wl_compositor_create_region(fb->compositor_);
  wl_surface_set_input_region(fb->surface_, none);
  wl_region_destroy(none);
  fb->subsurface_ = wl_subcompositor_get_subsurface(fb->subcompositor_, fb->surface_, fb->parent_);
  wl_subsurface_set_position(fb->subsurface_, x, y);
  wl_subsurface_place_above(fb->subsurface_, fb->parent_);
  // Its own commits show at once, without waiting for the window's.
  wl_subsurface_set_desync(fb->subsurface_);
  return fb;
}

WaylandFramebuffer::~WaylandFramebuffer() {
  Release();
  if (subsurface_ != nullptr) {
    wl_subsurface_destroy(subsurface_);  // takes the overlay off the screen at once
    wl_surface_destroy(surface_);
  }
  if (subcompositor_ != nullptr) wl_subcompositor_destroy(subcompositor_);
  if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (queue_ != nullptr) wl_event_queue_destroy(queue_);
  if (display_ != nullptr) wl_display_flush(display_);
}

void WaylandFramebuffer::Release() {
  for (int i = 0; buffers_ && i < kBuffers; ++i) {
    if (buffers_[i].Handle != nullptr) wl_buffer_destroy(buffers_[i].Handle);
    buffers_[i] = Buffer{};
  }
  platform::UnmapSharedMemory(memory_, memorySize_);
  memory_ = nullptr;
  memorySize_ = 0;
  width_ = height_ = 0;
}

bool WaylandFramebuffer::Allocate(std::int32_t width, std::int32_t height) {
  Release();
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  const std::size_t total = bytes * kBuffers;
  if (total > static_cast<std::size_t>(INT32_MAX)) return false;  // the pool's size limit
  int fd = -1;
  void* memory = platform::MapSharedMemory(total, fd);
  if (memory == nullptr) return false;
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(total));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(pool), queue_);
  platform::CloseFile(fd);  // the compositor has its own copy of the descriptor once sent
  memory_ = memory;
  memorySize_ = total;
  width_ = width;
  height_ = height;
  for (int i = 0; i < kBuffers; ++i) {
    Buffer& b = buffers_[i];
    b.Handle = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(bytes * i), width, height,
                                         width * 4, WL_SHM_FORMAT_XRGB8888);
    b.Pixels = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(memory) + bytes * i);
    b.Stale = {0, 0, width, height};
    wl_buffer_add_listener(b.Handle, &kRelease, &b);
  }
  wl_shm_pool_destroy(pool);  // the buffers keep the memory
  return true;
}

WaylandFramebuffer::Buffer* WaylandFramebuffer::FreeBuffer() {
  for (int i = 0; i < kBuffers; ++i) {
    if (!buffers_[i].Busy) return &buffers_[i];
  }
  return nullptr;
}

void WaylandFramebuffer::ReadEvents() {
  // Announced first, so that no other thread reads meanwhile; a queue of ours
  // that already holds events has nothing to wait for.
  if (wl_display_prepare_read_queue(display_, queue_) != 0) return;
  pollfd p{wl_display_get_fd(display_), POLLIN, 0};
  if (poll(&p, 1, 0) > 0) {
    wl_display_read_events(display_);  // a broken connection is noticed by the pump
  } else {
    wl_display_cancel_read(display_);
  }
}

bool WaylandFramebuffer::Present(const Bitmap& pic, const TRect& part, std::int32_t width,
                                 std::int32_t height, bool readEvents) {
  if (width <= 0 || height <= 0) return true;
  wl_display_dispatch_queue_pending(display_, queue_);  // releases read by SDL's pump
  if ((width != width_ || height != height_) && !Allocate(width, height)) return true;
  Buffer* free = FreeBuffer();
  if (free == nullptr && readEvents) {
    ReadEvents();
    wl_display_dispatch_queue_pending(display_, queue_);
    free = FreeBuffer();
  }
  if (free == nullptr) return false;
  const TRect bounds{0, 0, width, height};
  const TRect changed = part.Intersected(bounds).Intersected(pic.Bounds());
  // The buffer gets what changed now and what changed while it was away.
  const TRect copy = free->Stale.United(changed).Intersected(pic.Bounds());
  for (std::int32_t y = copy.Top; y < copy.Bottom; ++y) {
    std::memcpy(free->Pixels + static_cast<std::ptrdiff_t>(y) * width + copy.Left,
                pic.Row(y) + copy.Left, static_cast<std::size_t>(copy.Right - copy.Left) * 4);
  }
  free->Stale = {};
  for (int i = 0; i < kBuffers; ++i) {
    if (&buffers_[i] != free) buffers_[i].Stale = buffers_[i].Stale.United(changed);
  }
  wl_surface_attach(surface_, free->Handle, 0, 0);
  // What was copied is all that can differ from the buffer shown before (after a
  // size change, everything).
  wl_surface_damage(surface_, copy.Left, copy.Top, copy.Right - copy.Left, copy.Bottom - copy.Top);
  wl_surface_commit(surface_);
  free->Busy = true;
  if (parent_ != nullptr) {
    // An overlay's place and its first picture show with the window's next
    // state: commit the window, which keeps its own picture.
    wl_surface_commit(parent_);
    parent_ = nullptr;
  }
  wl_display_flush(display_);
  return true;
}

}  // namespace tk::sdl
