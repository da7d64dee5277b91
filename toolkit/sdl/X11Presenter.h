// Puts a form's picture on its X11 window from a thread of its own, over a
// display connection of its own, so that what was drawn reaches the screen
// within its frame also while the program sleeps, computes or reads the terminal
// outside the toolkit. No SDL call is made from that thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "toolkit/Bitmap.h"

struct SDL_Window;

namespace tk::sdl {

class Window;

class X11Presenter {
 public:
  // A presenter for the window, or null where it cannot serve: not an X11
  // display, a second connection refused, or a visual other than 24-bit
  // 0x00RRGGBB (the pump then presents alone, as always).
  static std::unique_ptr<X11Presenter> Start(Window& window, SDL_Window* sdlWindow);
  ~X11Presenter();
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  // Main thread: a change is waiting to be presented. Cheap when already known.
  void Arm() {
    if (armed_.load(std::memory_order_relaxed)) return;
    armed_.store(true, std::memory_order_release);
    armed_.notify_one();
  }
  // Nothing waits any more (it was presented).
  void Disarm() { armed_.store(false, std::memory_order_relaxed); }
  // When the next present may be made (monotonic nanoseconds).
  void SetDue(std::int64_t ns) { dueNs_.store(ns, std::memory_order_relaxed); }

  // Presenter thread, while the main thread is held outside the toolkit: copies
  // a part of the picture to the window and waits until the server has it.
  void Put(const Bitmap& picture, const TRect& part);

 private:
  struct Connection;
  X11Presenter(Window& window, std::unique_ptr<Connection> connection);
  void Run();

  Window& window_;
  std::unique_ptr<Connection> connection_;
  std::atomic<bool> armed_{false};
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> dueNs_{0};
  std::thread thread_;
};

}  // namespace tk::sdl
