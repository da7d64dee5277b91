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
