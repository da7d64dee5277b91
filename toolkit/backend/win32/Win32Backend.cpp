// The Windows backend: SDL's windows driver, the presenter drawing through a
// device context of its own thread (Win32Output), and the pump's gating on the
// thread's message queue.
#include <SDL.h>

#include <cstdint>
#include <cstring>

#include "toolkit/backend/Backend.h"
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

  // The pump's clock moves every 0.75 ms here. At such a step the pump only
  // looks whether the thread's queue holds anything; SDL's whole pass over the
  // queue (which also keeps the keyboard state in line) comes when there is,
  // when asked, or when kFullPumpEveryNs has passed since the last one, unless
  // a wait has just seen the queue empty (a wait loop then costs one wait per
  // round and nothing more).
  bool PassDue(const timespec& now, bool ask) override {
    const std::int64_t ns = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    if (queueSeenEmpty_) {
      queueSeenEmpty_ = false;
      return false;
    }
    if (!ask && ns - lastFullPumpNs_ < kFullPumpEveryNs && !platform::WindowMessagesWaiting()) {
      return false;
    }
    lastFullPumpNs_ = ns;
    return true;
  }

  // On the thread's queue, which under Wine also takes in what the X server
  // sends (SDL's own wait would set a timer and pass over the queue before and
  // after: several calls to Wine's server each time).
  bool WaitForInput(std::int64_t timeoutNs) override {
    const bool arrived = platform::WaitForWindowMessages(timeoutNs);
    queueSeenEmpty_ = !arrived;  // then the wait was the look
    return arrived;
  }
  // A wait on a Windows thread's queue returns at once for what the queue
  // holds already.
  bool LooksBeforeWait() const override { return false; }
  void WaitHandled() override { queueSeenEmpty_ = false; }

 private:
  static constexpr std::int64_t kFullPumpEveryNs = 16'000'000;
  std::int64_t lastFullPumpNs_ = INT64_MIN / 2;
  bool queueSeenEmpty_ = false;  // a wait has just found the thread's queue empty
};

}  // namespace

Backend& Win32Backend() {
  static Win32* const backend = new Win32();  // never destroyed: exit handlers use it
  return *backend;
}

}  // namespace tk::backend
