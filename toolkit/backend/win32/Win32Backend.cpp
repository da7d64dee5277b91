// The Windows backend: SDL's windows driver, the presenter drawing through a
// device context of its own thread (Win32Output), and the pump's gating on the
// thread's message queue.
#include <SDL.h>

#include <cstdint>
#include <cstring>

#include "toolkit/backend/Backend.h"
#include "toolkit/backend/PumpTiming.h"
#include "toolkit/backend/win32/Win32Output.h"
#include "toolkit/platform/Platform.h"

namespace tk::backend {

namespace {

class Win32 final : public Backend {
 public:
  bool Serves(const char* driver) const override { return std::strcmp(driver, "windows") == 0; }

  std::unique_ptr<HelperOutput> StartHelperOutput(sdl::Window&, SDL_Window* window) override {
    return sdl::StartWin32Output(window);
  }

  // SDL's pass over the thread's queue, when PumpTiming's QueueGate says.
  bool PassDue(const timespec& now, bool ask) override {
    const std::int64_t ns = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return gate_.PassDue(ns, ask, [] { return platform::WindowMessagesWaiting(); });
  }

  // On the thread's queue, which under Wine also takes in what the X server
  // sends (SDL's own wait would set a timer and pass over the queue before and
  // after: several calls to Wine's server each time).
  bool WaitForInput(std::int64_t timeoutNs) override {
    const bool arrived = platform::WaitForWindowMessages(timeoutNs);
    gate_.WaitEnded(arrived);  // an empty queue: the wait was the look
    return arrived;
  }
  // A wait on a Windows thread's queue returns at once for what the queue
  // holds already.
  bool LooksBeforeWait() const override { return false; }
  void WaitHandled() override { gate_.WaitHandled(); }

 private:
  QueueGate gate_;
};

}  // namespace

Backend& Win32Backend() {
  static Win32* const backend = new Win32();  // never destroyed: exit handlers use it
  return *backend;
}

}  // namespace tk::backend
