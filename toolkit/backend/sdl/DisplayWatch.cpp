#include "toolkit/backend/sdl/DisplayWatch.h"

#include "toolkit/backend/Backend.h"

namespace tk::sdl {

void DisplayWatch::Start(SDL_Window* window, void (*raise)()) {
  if (instance_ != nullptr) return;
  const int fd = backend::Current().ConnectionFd(window);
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
