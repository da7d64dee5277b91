#include "toolkit/ToolkitLock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "toolkit/platform/Platform.h"

namespace tk::detail {

namespace {

// One helper at a time.
std::mutex& HelperMutex() {
  static std::mutex m;
  return m;
}

// The end of a helper's work, for a main thread waiting for it. Not the flag's
// own atomic wait: where the C++ library has no futex (GCC 12's on Windows) that
// wait looks at the value and then sleeps on a condition variable without
// holding its lock in between, so an end signalled in that gap is lost and the
// main thread sleeps for good. Never destroyed: a helper may still signal while
// the process ends.
std::mutex& DoneMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::condition_variable& Done() {
  static auto* cv = new std::condition_variable;
  return *cv;
}

// Set once the process-wide barrier is registered, before the main thread may
// rely on it; only helper threads read it.
std::atomic<bool> g_expedited{false};
std::atomic<bool (*)()> g_barrierForTest{nullptr};

bool SystemBarrier() {
  if (bool (*barrier)() = g_barrierForTest.load(std::memory_order_relaxed)) return barrier();
  return platform::ProcessBarrier();
}

// Makes every thread of the process pass a full memory barrier: the main
// thread's mark, if made, is then visible to this thread, or the main thread
// will see this thread's flag. False when that cannot be had: once the main
// thread orders its mark with a compiler barrier only, a fence of this thread
// alone says nothing about it, and the main thread may be inside.
bool ProcessWideBarrier() {
  if (g_expedited.load(std::memory_order_acquire)) return SystemBarrier();
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return true;
}

}  // namespace

void ToolkitLock::Prepare() {
  Ordering none = Ordering::NoHelper;
  ordering_.compare_exchange_strong(none, Ordering::FullFence);
}

void ToolkitLock::PrepareHelper() {
  static const bool prepared = [] {
    // Registered once; where the system lacks it, both sides keep full fences.
    if (platform::PrepareProcessBarrier()) {
      g_expedited.store(true, std::memory_order_release);
      ordering_.store(Ordering::CompilerBarrier, std::memory_order_release);
    }
    return true;
  }();
  (void)prepared;
}

bool ToolkitLock::RunWhileOutside(const std::function<void()>& work) {
  std::lock_guard<std::mutex> lock(HelperMutex());
  helperBusy_.store(true, std::memory_order_relaxed);
  const bool outside = ProcessWideBarrier() && depth_.load(std::memory_order_acquire) == 0;
  if (outside) work();
  {
    const std::lock_guard<std::mutex> done(DoneMutex());
    helperBusy_.store(false, std::memory_order_release);
  }
  Done().notify_all();
  return outside;
}

void ToolkitLock::SetBarrierForTest(bool (*barrier)()) {
  g_barrierForTest.store(barrier, std::memory_order_relaxed);
}

bool ToolkitLock::OnMainThread() {
  static const std::thread::id main = std::this_thread::get_id();  // the first caller's
  return std::this_thread::get_id() == main;
}

void ToolkitLock::WaitForHelper() {
  std::unique_lock<std::mutex> done(DoneMutex());
  Done().wait(done, [] { return !helperBusy_.load(std::memory_order_acquire); });
}

}  // namespace tk::detail
