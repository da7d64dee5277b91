#include "toolkit/backend/sdl/DisplayWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace tk::sdl {

namespace {

// The file descriptor of the display connection, or -1. The client library's
// functions come from the one SDL has loaded already (privately: not in the
// global namespace of symbols).
int ConnectionFd(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return -1;
  switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11: {
      using Fn = int (*)(void*);
      auto fn =
          reinterpret_cast<Fn>(platform::LibrarySymbol("libX11.so.6", "XConnectionNumber", false));
      return fn != nullptr ? fn(info.info.x11.display) : -1;
    }
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    case SDL_SYSWM_WAYLAND: {
      using Fn = int (*)(void*);
      auto fn = reinterpret_cast<Fn>(
          platform::LibrarySymbol("libwayland-client.so.0", "wl_display_get_fd", false));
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
  if (!instance_->wait_.Ready()) {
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
  // Interrupted or timed out: the caller asks the server anyway.
  platform::WaitReadable(instance_->fd_, timeoutNs);
  return true;
}

DisplayWatch::DisplayWatch(int fd, void (*raise)()) : fd_(fd), raise_(raise) {
  if (wait_.Ready()) thread_ = std::thread([this] { Run(); });
}

DisplayWatch::~DisplayWatch() {
  if (thread_.joinable()) {
    stop_.store(true);
    wait_.Wake();
    asked_.fetch_add(1);
    asked_.notify_one();
    // A lost display ends the process from whichever thread noticed it.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
}

void DisplayWatch::Run() {
  while (!stop_.load()) {
    if (!wait_.WaitForData(fd_) || stop_.load()) return;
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

}  // namespace tk::sdl
