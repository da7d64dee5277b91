#include "toolkit/ToolkitLock.h"

#include <mutex>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tk::detail {

namespace {

// One helper at a time.
std::mutex& HelperMutex() {
  static std::mutex m;
  return m;
}

bool g_expedited = false;

// Makes every thread of the process pass a full memory barrier: the main
// thread's mark, if made, is then visible to this thread, or the main thread
// will see this thread's flag.
void ProcessWideBarrier() {
#if defined(__linux__)
  if (g_expedited && syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0) return;
#endif
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

}  // namespace

void ToolkitLock::Prepare() {
  static const bool prepared = [] {
#if defined(__linux__)
    // Registered once; where the kernel lacks it, both sides use full fences.
    g_expedited = syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
#endif
    ordering_ = g_expedited ? Ordering::CompilerBarrier : Ordering::FullFence;
    return true;
  }();
  (void)prepared;
}

bool ToolkitLock::RunWhileOutside(const std::function<void()>& work) {
  std::lock_guard<std::mutex> lock(HelperMutex());
  helperBusy_.store(true, std::memory_order_relaxed);
  ProcessWideBarrier();
  const bool outside = depth_.load(std::memory_order_acquire) == 0;
  if (outside) work();
  helperBusy_.store(false, std::memory_order_release);
  helperBusy_.notify_all();
  return outside;
}

void ToolkitLock::WaitForHelper() {
  while (helperBusy_.load(std::memory_order_acquire)) {
    helperBusy_.wait(true, std::memory_order_acquire);
  }
}

}  // namespace tk::detail
