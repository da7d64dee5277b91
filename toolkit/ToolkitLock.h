// Lets a helper thread act for the main thread (present the picture while the
// program sleeps or computes outside the toolkit) without the two ever touching
// the picture or the window at the same time.
//
// The main thread marks each toolkit entry that touches the picture, the record
// of changes or the window; the mark is a plain store and one load, so drawing
// stays as fast as without it. A helper runs its work only while no entry is
// marked, and an entry that begins meanwhile waits until the helper is done.
// The helper pays for the ordering: a process-wide memory barrier per attempt.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <functional>

namespace tk::detail {

class ToolkitLock {
 public:
  // Marks one toolkit entry of the main thread for its lifetime; entries nest.
  class Entry {
   public:
    Entry() { Enter(); }
    ~Entry() { Leave(); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
  };

  // Helper threads: runs `work` (and returns true) if the main thread is outside
  // the toolkit, holding it out until the work is done; false otherwise, and
  // also when that cannot be known (the process-wide barrier failed: the main
  // thread may be inside).
  static bool RunWhileOutside(const std::function<void()>& work);

  // Called by the main thread once before the first helper starts: from then on
  // the main thread's mark is ordered against the helper's (without a helper
  // there is nothing to order), with full fences at first.
  static void Prepare();

  // Called by a helper thread before its first RunWhileOutside: registers the
  // process-wide barrier, after which the main thread needs only compiler
  // barriers. The registration can take tens of milliseconds (the kernel waits
  // for a grace period), so it is done here, off the main thread's start-up.
  static void PrepareHelper();

  // In a child that fork() made: the helpers were threads of the parent, and
  // none runs here (one may have been busy at the fork).
  static void ForgetHelpers() {
    helperBusy_.store(false, std::memory_order_relaxed);
    ordering_.store(Ordering::NoHelper, std::memory_order_relaxed);
  }

  // Counts the main thread's outermost entries: a helper that sees it standing
  // still for a while knows the main thread is waiting, not between two steps.
  static std::uint32_t Epoch() { return epoch_.load(std::memory_order_relaxed); }

  // Tests: the process-wide barrier is this function from now on (null: the
  // system's again).
  static void SetBarrierForTest(bool (*barrier)());

  // Whether the calling thread is the one that made the first entry: the
  // program's, the only one that may enter (checked in debug builds).
  static bool OnMainThread();

 private:
  static void Enter() {
    assert(OnMainThread() && "toolkit entries belong to the program's thread");
    const int depth = depth_.load(std::memory_order_relaxed);
    depth_.store(depth + 1, std::memory_order_relaxed);
    if (depth != 0) return;
    epoch_.store(epoch_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    const Ordering ordering = ordering_.load(std::memory_order_relaxed);
    if (ordering == Ordering::NoHelper) return;
    // The mark must be visible before the helper's flag is read. With the
    // process-wide barrier of the helper a compiler barrier is enough here.
    if (ordering == Ordering::FullFence) {
      std::atomic_thread_fence(std::memory_order_seq_cst);
    } else {
      std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    if (helperBusy_.load(std::memory_order_acquire)) WaitForHelper();
  }
  static void Leave() {
    depth_.store(depth_.load(std::memory_order_relaxed) - 1, std::memory_order_release);
  }
  static void WaitForHelper();

  inline static std::atomic<int> depth_{0};
  inline static std::atomic<std::uint32_t> epoch_{0};
  inline static std::atomic<bool> helperBusy_{false};
  // FullFence set by the main thread before the first helper starts; lowered to
  // CompilerBarrier by the helper once its process-wide barrier is registered.
  enum class Ordering : unsigned char { NoHelper, CompilerBarrier, FullFence };
  inline static std::atomic<Ordering> ordering_{Ordering::NoHelper};
};

}  // namespace tk::detail
