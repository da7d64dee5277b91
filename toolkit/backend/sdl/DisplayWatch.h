// Watches the display connection from a thread of its own and raises the pump's
// flag as soon as the server has sent something, so input is seen at the next
// pump instead of when the coarse clock next moves. The thread only waits
// (poll) on the connection's file descriptor; every display call stays on the
// main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "toolkit/platform/Platform.h"

struct SDL_Window;

namespace tk::sdl {

class DisplayWatch {
 public:
  // Starts watching the connection behind `window` (where the backend has one:
  // X11, Wayland; elsewhere nothing happens). `raise` is called from the watching thread.
  static void Start(SDL_Window* window, void (*raise)());
  static void Stop();

  // Main thread, in the pump: whether the connection had data since the last
  // call; then the pump asks the server and calls Asked().
  static bool TakeData() {
    return instance_ != nullptr && instance_->data_.load(std::memory_order_relaxed) &&
           instance_->data_.exchange(false, std::memory_order_acquire);
  }
  static void Asked();
  // Main thread: waits until the connection has data or `timeoutNs` has passed.
  // False (at once) when no connection is watched.
  static bool WaitForData(std::int64_t timeoutNs);

 private:
  DisplayWatch(int fd, void (*raise)());
  ~DisplayWatch();
  void Run();

  int fd_;
  platform::ConnectionWait wait_;
  void (*raise_)();
  std::atomic<bool> data_{false};
  std::atomic<std::uint32_t> asked_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
  inline static DisplayWatch* instance_ = nullptr;
};

}  // namespace tk::sdl
