#include "toolkit/sdl/DisplayWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if !defined(_WIN32)
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace tk::sdl {

#if !defined(_WIN32)

namespace {

// A function of a client library SDL has loaded already (privately: not in the
// global namespace of symbols).
void* LoadedFunction(const char* library, const char* name) {
  void* lib = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (lib == nullptr) return nullptr;
  void* fn = dlsym(lib, name);
  dlclose(lib);  // still loaded: SDL holds it
  return fn;
}

// The file descriptor of the display connection, or -1.
int ConnectionFd(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return -1;
  switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11: {
      using Fn = int (*)(void*);
      auto fn = reinterpret_cast<Fn>(LoadedFunction("libX11.so.6", "XConnectionNumber"));
      return fn != nullptr ? fn(info.info.x11.display) : -1;
    }
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    case SDL_SYSWM_WAYLAND: {
      using Fn = int (*)(void*);
      auto fn = reinterpret_cast<Fn>(LoadedFunction("libwayland-client.so.0", "wl_display_get_fd"));
      return fn != nullptr ? fn(info.info.wl.display) : -1;
    }
#endif
    default: return -1;
  }
}

}  // namespace

void DisplayWatch::Start(SDL_Window* window, void (*raise)()) {
  if (instance_ != nullptr) return;
  const int fd = ConnectionFd(window);
  if (fd < 0) return;
  instance_ = new DisplayWatch(fd, raise);
  if (instance_->stopPipe_[0] < 0) {
    delete instance_;
    instance_ = nullptr;
  }
}

void DisplayWatch::Stop() {
  delete instance_;
  instance_ = nullptr;
}

void DisplayWatch::Asked() {
  if (instance_ == nullptr) return;
  instance_->asked_.fetch_add(1, std::memory_order_release);
  instance_->asked_.notify_one();
}

bool DisplayWatch::WaitForData(std::int64_t timeoutNs) {
  if (instance_ == nullptr) return false;
  pollfd fd{instance_->fd_, POLLIN, 0};
  const int ms = static_cast<int>((timeoutNs + 999'999) / 1'000'000);
  (void)poll(&fd, 1, ms);  // interrupted or timed out: the caller asks the server anyway
  return true;
}

DisplayWatch::DisplayWatch(int fd, void (*raise)()) : fd_(fd), raise_(raise) {
  if (pipe(stopPipe_) != 0) {
    stopPipe_[0] = stopPipe_[1] = -1;
    return;
  }
  thread_ = std::thread([this] { Run(); });
}

DisplayWatch::~DisplayWatch() {
  if (thread_.joinable()) {
    stop_.store(true);
    const char byte = 0;
    (void)!write(stopPipe_[1], &byte, 1);
    asked_.fetch_add(1);
    asked_.notify_one();
    // A lost display ends the process from whichever thread noticed it.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  for (const int end : stopPipe_) {
    if (end >= 0) close(end);
  }
}

void DisplayWatch::Run() {
  while (!stop_.load()) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;  // interrupted by a signal
    if (fds[1].revents != 0 || stop_.load()) return;
    if (fds[0].revents == 0) continue;
    // The data stays readable until the main thread has read it: raise the flag
    // once, then wait until the pump has asked the server.
    const std::uint32_t seen = asked_.load(std::memory_order_acquire);
    data_.store(true, std::memory_order_release);
    raise_();
    while (asked_.load(std::memory_order_acquire) == seen && !stop_.load()) {
      asked_.wait(seen, std::memory_order_acquire);
    }
  }
}

#else

void DisplayWatch::Start(SDL_Window*, void (*)()) {}
void DisplayWatch::Stop() {}
void DisplayWatch::Asked() {}
bool DisplayWatch::WaitForData(std::int64_t) { return false; }
DisplayWatch::DisplayWatch(int fd, void (*raise)()) : fd_(fd), raise_(raise) {}
DisplayWatch::~DisplayWatch() = default;
void DisplayWatch::Run() {}

#endif

}  // namespace tk::sdl
