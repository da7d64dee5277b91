// Puts a form's picture on its window from a thread of its own, so that what was
// drawn reaches the screen within its frame also while the program sleeps,
// computes or reads the terminal outside the toolkit. The thread decides when;
// an output of the platform's (its own display connection, device context or
// buffers) does the copy. No SDL call is made from that thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "toolkit/Bitmap.h"
#include "toolkit/backend/Backend.h"

struct SDL_Window;

namespace tk::sdl {

class Window;

class Presenter {
 public:
  // A presenter for the window, or null where no output can serve it (the pump
  // then presents alone, as always).
  static std::unique_ptr<Presenter> Start(Window& window, SDL_Window* sdlWindow);
  // Stops the thread and returns once it has ended (or, called on that thread
  // itself, at once). The destructor stops it too.
  void Stop();
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Main thread: a change is waiting to be presented. Cheap when already known.
  void Arm() {
    if (armed_.load(std::memory_order_relaxed)) return;
    Wake();
  }
  // Nothing waits any more (it was presented).
  void Disarm() { armed_.store(false, std::memory_order_relaxed); }
  // When the next present may be made (monotonic nanoseconds).
  void SetDue(std::int64_t ns) { dueNs_.store(ns, std::memory_order_relaxed); }

  // Presenter thread: copies a part of the picture through the output.
  bool Put(const Bitmap& picture, const TRect& part) { return output_->Put(picture, part); }

 private:
  Presenter(Window& window, std::unique_ptr<backend::HelperOutput> output);
  void Run();
  void Wake();

  Window& window_;
  std::unique_ptr<backend::HelperOutput> output_;
  std::atomic<bool> armed_{false};
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> dueNs_{0};
  // The thread sleeps on these while nothing waits (not on armed_'s own atomic
  // wait, which can lose a wake-up where the C++ library has no futex).
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

}  // namespace tk::sdl
