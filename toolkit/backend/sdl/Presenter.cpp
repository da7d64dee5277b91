#include "toolkit/backend/sdl/Presenter.h"

#include "toolkit/ToolkitLock.h"
#include "toolkit/backend/PumpTiming.h"
#include "toolkit/backend/sdl/Window.h"
#include "toolkit/backend/wayland/WaylandOutput.h"
#include "toolkit/backend/win32/Win32Output.h"
#include "toolkit/backend/x11/X11Output.h"
#include "toolkit/platform/Platform.h"

namespace tk::sdl {

std::unique_ptr<Presenter> Presenter::Start(Window& window, SDL_Window* sdlWindow) {
  std::unique_ptr<backend::HelperOutput> output =
      backend::Current().StartHelperOutput(window, sdlWindow);
  if (output == nullptr) return nullptr;
  detail::ToolkitLock::Prepare();
  return std::unique_ptr<Presenter>(new Presenter(window, std::move(output)));
}

Presenter::Presenter(Window& window, std::unique_ptr<backend::HelperOutput> output)
    : window_(window), output_(std::move(output)) {
  thread_ = std::thread([this] { Run(); });
  output_->WatchExposes(&Presenter::OnExposed, this);
}

void Presenter::OnExposed(void* self, const TRect& part) {
  auto* p = static_cast<Presenter*>(self);
  {
    const std::lock_guard<std::mutex> lock(p->exposedMutex_);
    p->exposed_ = p->exposed_.United(part);
  }
  {
    const std::lock_guard<std::mutex> lock(p->wakeMutex_);
    p->exposedPending_.store(true, std::memory_order_release);
  }
  p->wake_.notify_one();
}

void Presenter::Wake() {
  {
    const std::lock_guard<std::mutex> lock(wakeMutex_);
    armed_.store(true, std::memory_order_release);
  }
  wake_.notify_one();
}

Presenter::~Presenter() { Stop(); }

void Presenter::Stop() {
  // No report of an exposed part may come once this presenter starts to go.
  if (output_ != nullptr) output_->StopExposes();
  stop_.store(true);
  Wake();
  // A lost display ends the process from whichever thread noticed it, this one
  // too: then the process is ending inside a call of the output on this thread,
  // whose connection must not be closed under it.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    (void)output_.release();
  } else if (thread_.joinable()) {
    thread_.join();
  }
}

void Presenter::Run() {
  detail::ToolkitLock::PrepareHelper();
  while (!stop_.load()) {
    {
      std::unique_lock<std::mutex> lock(wakeMutex_);
      wake_.wait(lock, [this] {
        return armed_.load(std::memory_order_acquire) ||
               exposedPending_.load(std::memory_order_acquire);
      });
    }
    if (stop_.load()) return;
    // Only while the program waits: between two drawing steps (a disc wiped, the
    // next not yet drawn) the picture is half done, and the main thread presents
    // at its next pump anyway. Waiting means no toolkit entry for a while.
    constexpr std::int64_t kQuietNs = backend::PumpTiming::kPresenterQuietNs;
    std::uint32_t epoch = detail::ToolkitLock::Epoch();
    // Present when the frame has passed, unless the main thread, still drawing,
    // does it first at its pump. A sleep until then with no toolkit entry in it
    // is the quiet time too, which spares this thread a second wake-up.
    const std::int64_t due = dueNs_.load(std::memory_order_relaxed);
    const std::int64_t before = platform::PreciseNowNs();
    if (before < due) platform::SleepUntilNs(due);
    if (stop_.load()) return;
    const std::int64_t after = platform::PreciseNowNs();
    if (after - before < kQuietNs || detail::ToolkitLock::Epoch() != epoch) {
      epoch = detail::ToolkitLock::Epoch();
      platform::SleepUntilNs(after + kQuietNs);
      if (detail::ToolkitLock::Epoch() != epoch) continue;
    }
    const bool ran = detail::ToolkitLock::RunWhileOutside([this] {
      TRect exposed;
      {
        const std::lock_guard<std::mutex> lock(exposedMutex_);
        std::swap(exposed, exposed_);
        exposedPending_.store(false, std::memory_order_relaxed);
      }
      // Touched, the part counts as a change: it arms this presenter.
      if (!exposed.Empty()) window_.TouchForHelper(exposed);
      window_.PresentForHelper();
    });
    // Inside the toolkit the main thread presents at its next pump; look again
    // shortly in case it leaves without one (a drawing step ends, then a wait).
    // A part lost to an expose alone waits longer between looks: the main
    // thread may stay inside for long (a message box), and its pump repaints
    // exposes itself.
    if (!ran) {
      const bool exposeOnly = !armed_.load(std::memory_order_acquire);
      platform::SleepUntilNs(platform::PreciseNowNs() +
                             (exposeOnly ? 20'000'000 : backend::PumpTiming::kPresenterRetryNs));
    }
  }
}

}  // namespace tk::sdl
