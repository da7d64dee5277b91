// The step clock under a tick counter of the test's own: how many readings a wait
// takes, across the counter's wrap, for any duration, and that it handles no
// events.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "mUhr.h"
#include "toolkit/System.h"
#include "toolkit/TestHooks.h"

namespace {

// A tick counter given by a rule: reading n (from 0) returns at(n). Every reading
// is recorded. A wait that reads too often throws out of it rather than hang.
class VirtualTicks {
 public:
  explicit VirtualTicks(std::function<std::uint32_t(std::uint64_t)> at,
                        std::uint64_t limit = 10'000'000)
      : at_(std::move(at)), limit_(limit) {
    tk::hooks::SetTickSource([this] {
      if (readings_.size() >= limit_) throw std::runtime_error("the wait does not end");
      const std::uint32_t t = at_(readings_.size());
      readings_.push_back(t);
      return t;
    });
  }
  ~VirtualTicks() { tk::hooks::SetTickSource({}); }
  VirtualTicks(const VirtualTicks&) = delete;
  VirtualTicks& operator=(const VirtualTicks&) = delete;

  std::size_t Count() const { return readings_.size(); }
  std::uint32_t Last() const { return readings_.back(); }

 private:
  std::function<std::uint32_t(std::uint64_t)> at_;
  std::uint64_t limit_;
  std::vector<std::uint32_t> readings_;
};

// Steps of `step` ms every `every` readings, from `start`.
std::function<std::uint32_t(std::uint64_t)> Stepping(std::uint32_t start, std::uint32_t step,
                                                     std::uint64_t every = 1) {
  return [=](std::uint64_t n) {
    return static_cast<std::uint32_t>(start + static_cast<std::uint32_t>(n / every) * step);
  };
}

struct WaitCase {
  const char* name;
  std::uint32_t start, step;
  std::uint64_t every;
  std::int32_t duration;
  std::size_t readings;  // the start reading included
};

// A wait ends at the first reading at which the counter has moved on by at least
// the duration, counted modulo 2^32.
TEST(Uhr, WaitReadsUntilTheDurationHasPassed) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::vector<WaitCase> cases = {
      {"1 ms, counter in 1 ms steps", 1000, 1, 1, 1, 2},
      {"1 ms, counter in 16 ms steps", 1000, 16, 1, 1, 2},
      // The counter stands for 5 readings, then steps: the 6th reading ends it.
      {"1 ms, counter steps after 5 readings", 1000, 16, 5, 1, 6},
      {"16 ms, counter in 15 ms steps", 0, 15, 1, 16, 3},
      {"15 ms, counter in 15 ms steps", 0, 15, 1, 15, 2},
      {"40 ms in 1 ms steps", 500, 1, 1, 40, 41},
      // From 2^32 - 16 the 40 readings after the start pass 0 after 16 of them.
      {"40 ms across the wrap", 0xFFFFFFF0u, 1, 1, 40, 41},
      {"starting at 2^32 - 1", 0xFFFFFFFFu, 1, 1, 2, 3},
      {"0 on a standing counter", 7, 0, 1, 0, 2},
      {"-5 on a standing counter", 7, 0, 1, -5, 2},
      {"most negative", 7, 0, 1, std::numeric_limits<std::int32_t>::min(), 2},
      // Elapsed times of 2^31 and more do not turn negative.
      {"2^31 - 1 in 2^20 steps", 0, 1u << 20, 1, kMax, 2049},
      {"1 ms, counter jumps by 2^31", 0, 0x80000000u, 1, 1, 2},
      {"1 ms, counter jumps by 2^32 - 1", 5, 0xFFFFFFFFu, 1, 1, 2},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualTicks ticks(Stepping(c.start, c.step, c.every));
    Uhr* clock = new Uhr();
    clock->Wait(c.duration);
    EXPECT_EQ(ticks.Count(), c.readings);
    clock->Release();
  }
}

TEST(Uhr, WaitAcrossTheWrapEndsAtTheRequestedTime) {
  VirtualTicks ticks(Stepping(0xFFFFFFF0u, 1));
  Uhr* clock = new Uhr();
  clock->Wait(40);
  EXPECT_EQ(ticks.Count(), 41u);
  EXPECT_EQ(ticks.Last(), 24u);  // 0xFFFFFFF0 + 40 modulo 2^32
  clock->Release();
}

// The real counter over a virtual monotonic clock: every reading takes `readNs` of
// virtual time, and a reader put to sleep wakes exactly when it asked to.
class VirtualClock {
 public:
  VirtualClock(std::int64_t startNs, std::int64_t readNs) : now_(startNs), readNs_(readNs) {
    tk::hooks::SetMonotonicClock(
        [this] {
          if (++readings_ > 10'000'000) throw std::runtime_error("the wait does not end");
          now_ += readNs_;
          return now_;
        },
        [this](std::int64_t until) {
          sleeps_.push_back(until);
          if (until > now_) now_ = until;
        });
  }
  ~VirtualClock() { tk::hooks::SetMonotonicClock({}, {}); }
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  std::int64_t Now() const { return now_; }
  std::uint64_t Readings() const { return readings_; }
  const std::vector<std::int64_t>& Sleeps() const { return sleeps_; }

 private:
  std::int64_t now_;
  std::int64_t readNs_;
  std::uint64_t readings_ = 0;
  std::vector<std::int64_t> sleeps_;
};

constexpr std::int64_t kStepNs = 15'625'000;
// The step at which the millisecond count passes 2^32: 274877907 * 1000 / 64 is
// 2^32 and a fraction, the step before it 2^32 - 15.
constexpr std::int64_t kWrapStep = 274'877'907;

// The step clock's busy wait, on the real counter: each step it waits costs one
// sleep and a few readings, and it ends exactly at the step at which the counter
// has moved on by the duration, as the busy wait did. Across the wrap too.
TEST(Uhr, BusyWaitSleepsUntilEachStepAndEndsAtTheSameStep) {
  struct Case {
    const char* name;
    std::int64_t startNs;
    std::int32_t duration;
    std::int64_t steps;  // steps from the start's step to the wait's end
  };
  const std::vector<Case> cases = {
      {"1 ms from a step's start", 1000 * kStepNs, 1, 1},
      {"1 ms from a step's middle", 1000 * kStepNs + kStepNs / 2, 1, 1},
      {"1 ms just before a step", 1001 * kStepNs - 200, 1, 1},
      {"15 ms: one step of 15 or 16", 1000 * kStepNs, 15, 1},
      {"16 ms after a step of 15 (1000 -> 1001 is 15625 -> 15640)", 1000 * kStepNs, 16, 2},
      {"100 ms", 1000 * kStepNs, 100, 7},
      {"1 ms across the wrap", (kWrapStep - 1) * kStepNs, 1, 1},
      {"100 ms across the wrap", (kWrapStep - 3) * kStepNs + 7, 100, 7},
      {"0 ms", 1000 * kStepNs, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock clock(c.startNs, 20);
    Uhr* uhr = new Uhr();
    const std::int64_t startStep = (c.startNs + 20) / kStepNs;
    uhr->Wait(c.duration);
    EXPECT_EQ(clock.Now() / kStepNs - startStep, c.steps);
    ASSERT_EQ(clock.Sleeps().size(), static_cast<std::size_t>(c.steps));
    for (std::size_t i = 0; i < clock.Sleeps().size(); ++i) {
      // Each sleep lasts until the next step's first instant, no longer.
      EXPECT_EQ(clock.Sleeps()[i], (startStep + static_cast<std::int64_t>(i) + 1) * kStepNs);
    }
    EXPECT_LE(clock.Readings(), 4u * static_cast<std::uint64_t>(c.steps) + 2u);
    uhr->Release();
  }
}

// The values themselves: the count read after a sleep is the one of the step woken
// at, modulo 2^32, so the wrap is seen as it was.
TEST(Uhr, CounterValuesAroundTheWrap) {
  VirtualClock clock((kWrapStep - 1) * kStepNs, 20);
  EXPECT_EQ(tk::GetTickCount(), 0xFFFFFFFFu - 14u);  // 2^32 - 15
  EXPECT_EQ(tk::GetTickCount(), 0xFFFFFFFFu - 14u);
  EXPECT_EQ(tk::GetTickCount(), 0u);  // slept into the wrap step
  EXPECT_EQ(clock.Sleeps().size(), 1u);
}

// A program that reads the counter now and then, with work in between, is never
// slowed down: only a tight loop over the counter sleeps.
TEST(Uhr, ReadingsFarApartNeverSleep) {
  VirtualClock clock(1000 * kStepNs, 1'000'000);  // a millisecond of work per reading
  Uhr* uhr = new Uhr();
  uhr->Wait(100);
  EXPECT_TRUE(clock.Sleeps().empty());
  EXPECT_EQ(clock.Now() / kStepNs - 1000, 7);
  uhr->Release();
}

// A wait is busy: it handles no window events (and needs no window).
TEST(Uhr, WaitDoesNotPump) {
  VirtualTicks ticks(Stepping(0, 1));
  Uhr* clock = new Uhr();
  const std::uint64_t pumps = tk::hooks::PumpCount();
  for (std::int32_t d : {1, 0, -5, 100}) clock->Wait(d);
  EXPECT_EQ(tk::hooks::PumpCount(), pumps);
  clock->Release();
}

}  // namespace
