// The pump's clock where the system's cheap clock moves too seldom (Windows): a
// precise clock in steps, read only every so many calls. Driven by a virtual
// precise clock and a virtual tick count, so nothing here sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "toolkit/platform/StepClock.h"

namespace {

using tk::platform::StepClock;

constexpr std::int64_t kStep = StepClock::StepNs();
constexpr std::int64_t kTickNs = 16'000'000;  // the tick count's step in these tests

std::int64_t StepOf(std::int64_t ns) {
  std::int64_t step = ns / kStep;
  if (ns % kStep < 0) --step;
  return step * kStep;
}

// A caller that reads the clock every `paceNs` of virtual time.
struct Caller {
  StepClock clock;
  std::int64_t nowNs = 1'000'000'000;
  std::int64_t preciseReads = 0;
  std::int64_t Read() {
    return clock.Read(static_cast<std::uint64_t>(nowNs / kTickNs), [this] {
      ++preciseReads;
      return nowNs;
    });
  }
};

// At every pace a reading is the start of a step the precise clock has reached,
// a new step shows within two of the precise clock's reading intervals, and the
// precise clock is read about every ReadEveryNs, not at every call.
TEST(StepClock, FollowsThePreciseClockInStepsAtEveryPace) {
  const std::int64_t paces[] = {3, 100, 10'000, 60'000, 2'000'000};
  for (const std::int64_t pace : paces) {
    SCOPED_TRACE(pace);
    Caller c;
    const std::int64_t start = c.nowNs;
    const std::int64_t duration = 20'000'000;
    std::int64_t last = INT64_MIN;
    std::int64_t steps = 0;
    std::int64_t calls = 0;
    for (; c.nowNs - start < duration; c.nowNs += pace, ++calls) {
      const std::int64_t got = c.Read();
      ASSERT_EQ(got % kStep, 0);
      ASSERT_LE(got, StepOf(c.nowNs)) << "ahead of the precise clock";
      ASSERT_GE(got, StepOf(c.nowNs - 2 * StepClock::ReadEveryNs() - pace)) << "a step missed";
      ASSERT_GE(got, last);
      if (got != last) ++steps;
      last = got;
    }
    EXPECT_GE(steps, std::min(calls, duration / kStep) - 1);
    // Quick callers are held at MaxInterval calls per reading.
    const std::int64_t bound =
        2 * duration / StepClock::ReadEveryNs() + calls / StepClock::MaxInterval() + 20;
    if (pace < StepClock::ReadEveryNs()) {
      EXPECT_LE(c.preciseReads, bound);
    }
  }
}

// A caller that was quick and then slows down at once (a long computation between
// two pen operations) waits at most one tick of the cheap clock for its next
// reading, and from then on reads at its new pace: each call reads.
TEST(StepClock, APaceThatDropsIsCaughtByTheNextTick) {
  Caller c;
  for (int i = 0; i < 2'000'000; ++i, c.nowNs += 5) c.Read();
  ASSERT_GE(c.clock.Interval(), StepClock::MaxInterval() / 2) << "the quick phase did not ramp up";
  const std::int64_t drop = c.nowNs;
  const std::int64_t readsBefore = c.preciseReads;
  for (; c.nowNs - drop < 100'000'000; c.nowNs += 1'000'000) {
    const std::int64_t got = c.Read();
    ASSERT_GE(got, StepOf(c.nowNs - kTickNs - 1'000'000)) << "stale past a tick";
    // Once the slow pace was seen, every call reads the precise clock.
    if (c.preciseReads > readsBefore) {
      ASSERT_EQ(got, StepOf(c.nowNs)) << "stale after the pace was seen";
    }
  }
  EXPECT_GT(c.preciseReads, readsBefore + 80);
  EXPECT_EQ(c.clock.Interval(), 1u);
}

// A precise clock that stands (coarser than the calls) or steps back: the count of
// calls between readings grows to its bound without dividing by zero, and the
// readings never go back.
TEST(StepClock, APreciseClockThatStandsOrStepsBack) {
  Caller c;
  const std::int64_t first = c.Read();
  for (int i = 0; i < 100'000; ++i) ASSERT_EQ(c.Read(), first);
  EXPECT_EQ(c.clock.Interval(), StepClock::MaxInterval());
  c.nowNs -= 10 * kStep;
  for (int i = 0; i < 100'000; ++i) ASSERT_EQ(c.Read(), first);
  c.nowNs += 11 * kStep;
  for (int i = 0; i < 2 * static_cast<int>(StepClock::MaxInterval()); ++i) c.Read();
  EXPECT_EQ(c.Read(), first + kStep);
}

// The first reading is the step of the precise clock's reading, before its zero
// too.
TEST(StepClock, FirstReadingIsItsStepsStart) {
  const std::int64_t readings[] = {0, 1, kStep - 1, kStep, 5 * kStep + 7, -1, -kStep, -kStep - 1};
  for (const std::int64_t ns : readings) {
    SCOPED_TRACE(ns);
    StepClock clock;
    EXPECT_EQ(clock.Read(0, [ns] { return ns; }), StepOf(ns));
  }
}

}  // namespace
