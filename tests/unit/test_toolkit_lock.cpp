// The hand-over between the main thread and a helper that acts for it (the
// presenter): the helper's work runs only while no toolkit entry is open, and an
// entry that begins meanwhile waits until the work is done.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "toolkit/ToolkitLock.h"
#include "toolkit/platform/Platform.h"

namespace {

using tk::detail::ToolkitLock;

bool RunOnHelper() {
  bool ran = false;
  std::thread helper([&] { ran = ToolkitLock::RunWhileOutside([] {}); });
  helper.join();
  return ran;
}

TEST(ToolkitLock, HelperWorkRunsOnlyOutsideEveryEntry) {
  ToolkitLock::Prepare();
  EXPECT_TRUE(RunOnHelper()) << "nothing open, yet the helper was kept out";
  {
    const ToolkitLock::Entry outer;
    EXPECT_FALSE(RunOnHelper()) << "the helper ran inside an entry";
    {
      const ToolkitLock::Entry inner;
      EXPECT_FALSE(RunOnHelper());
    }
    EXPECT_FALSE(RunOnHelper()) << "the inner entry's end let the helper in";
  }
  EXPECT_TRUE(RunOnHelper()) << "the helper stayed out after the last entry";
}

// An entry made while the helper works does not begin before the work ends. The
// work watches for a while (without sleeping) whether the main thread got in.
// The helper registers the process-wide barrier first, as the presenter does, so
// the main thread's entry runs with the lighter ordering (the test above keeps
// the full fences of a helper that has not registered yet).
TEST(ToolkitLock, EntryWaitsForTheHelpersWork) {
  ToolkitLock::Prepare();
  std::atomic<bool> working{false}, entering{false}, mainInside{false}, sawMainInside{false};
  std::thread helper([&] {
    ToolkitLock::PrepareHelper();
    ToolkitLock::RunWhileOutside([&] {
      working = true;
      while (!entering) std::this_thread::yield();
      for (int i = 0; i < 20000; ++i) {
        if (mainInside) sawMainInside = true;
        std::this_thread::yield();
      }
    });
  });
  while (!working) std::this_thread::yield();
  entering = true;
  {
    const ToolkitLock::Entry entry;
    mainInside = true;
  }
  helper.join();
  EXPECT_FALSE(sawMainInside) << "the main thread entered while the helper worked";
}

// Every wait of the main thread for the helper's work ends when the work does:
// many hand-overs in a row, the main thread entering just as the work ends, so
// that an end signalled between the main thread's look at the helper and its
// going to sleep comes up (a wake-up lost there leaves the main thread asleep
// for good: the test then hangs until its time limit).
TEST(ToolkitLock, EveryWaitForTheHelpersWorkEnds) {
  constexpr int kRounds = 20000;
  ToolkitLock::Prepare();
  std::atomic<int> round{-1};
  std::atomic<bool> working{false};
  std::thread helper([&] {
    ToolkitLock::PrepareHelper();
    for (int i = 0; i < kRounds; ++i) {
      while (round.load() != i) std::this_thread::yield();
      ToolkitLock::RunWhileOutside([&] {
        working = true;
        for (int k = 0; k < 100; ++k) (void)round.load(std::memory_order_relaxed);
      });
    }
  });
  int entered = 0;
  for (int i = 0; i < kRounds; ++i) {
    working = false;
    round = i;
    while (!working) std::this_thread::yield();
    const ToolkitLock::Entry entry;  // waits for the work's end
    ++entered;
  }
  helper.join();
  EXPECT_EQ(entered, kRounds);
}

// Once the helper relies on the process-wide barrier, the main thread orders
// its mark with a compiler barrier only: a barrier that fails then leaves the
// helper unable to know whether the main thread is inside, so it stays out
// (a fence of its own would let it read the picture while the main thread
// writes it). A barrier that works again lets it in.
TEST(ToolkitLock, AFailedBarrierKeepsTheHelperOut) {
  if (!tk::platform::PrepareProcessBarrier()) GTEST_SKIP() << "no process-wide barrier here";
  ToolkitLock::Prepare();
  std::thread([] { ToolkitLock::PrepareHelper(); }).join();
  bool ran = false;
  ToolkitLock::SetBarrierForTest([] { return false; });
  std::thread([&] { EXPECT_FALSE(ToolkitLock::RunWhileOutside([&] { ran = true; })); }).join();
  EXPECT_FALSE(ran) << "the helper worked although the barrier failed";
  ToolkitLock::SetBarrierForTest([] { return true; });
  std::thread([&] { EXPECT_TRUE(ToolkitLock::RunWhileOutside([&] { ran = true; })); }).join();
  ToolkitLock::SetBarrierForTest(nullptr);
  EXPECT_TRUE(ran);
}

}  // namespace
