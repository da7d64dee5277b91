// The pump's and the presenter's timing decisions, as tables: how many pumps a
// drawing loop lets pass near a present, when SDL passes over a Windows
// thread's queue, and how often a page's pump reads the clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "toolkit/backend/PumpTiming.h"

namespace {

using tk::backend::PageClock;
using tk::backend::PumpTiming;
using tk::backend::QueueGate;

// Half the pumps that fit into the time left at the pace since the reading
// before, at most 255; none without a reading before, or when the time left did
// not shrink.
TEST(PumpTiming, PumpsToLetPassBeforeAPresent) {
  const struct {
    std::int64_t before, left;
    std::uint32_t pumps, skip;
  } cases[] = {
      {-1, 900'000, 100, 0},       // the first reading near this present
      {900'000, 900'000, 100, 0},  // no time passed
      {800'000, 900'000, 100, 0},  // the clock went back
      {200'000, 100'000, 10, 5},   // 10 us a pump, 100 us left: 10 fit, half of them
      {200'000, 100'000, 1, 0},    // 100 us a pump: not one fits in 100 us
      {1'000'000, 900'000, 100, PumpTiming::kMaxPresentSkip},  // 1 us a pump: 900 fit
      {100'000, 0, 1000, 0},                                   // due now
      {16'000'000, 15'000'000, 4, 30},                         // 250 us a pump, 15 ms left: 60 fit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PumpTiming::PresentSkip(c.before, c.left, c.pumps), c.skip)
        << "before " << c.before << " left " << c.left << " pumps " << c.pumps;
  }
}

// One step of the pump on Windows: the coarse clock's reading, whether the
// program asked, whether the queue holds anything; or the end of a wait.
struct GateStep {
  enum { Pump, WaitEnded, WaitHandled } kind;
  std::int64_t ms;
  bool ask, waiting;
  bool pass;  // Pump: whether SDL passes over the queue
};

TEST(PumpTiming, WhenSdlPassesOverTheWindowsQueue) {
  const struct {
    const char* name;
    std::vector<GateStep> steps;
  } cases[] = {
      {"the first pump passes", {{GateStep::Pump, 0, false, false, true}}},
      {"then only when the queue holds something, or after 16 ms",
       {{GateStep::Pump, 0, false, false, true},
        {GateStep::Pump, 1, false, false, false},
        {GateStep::Pump, 2, false, true, true},
        {GateStep::Pump, 17, false, false, false},
        {GateStep::Pump, 18, false, false, true}}},
      {"asked, it passes",
       {{GateStep::Pump, 0, false, false, true}, {GateStep::Pump, 1, true, false, true}}},
      {"a wait that saw the queue empty was the look",
       {{GateStep::Pump, 0, false, false, true},
        {GateStep::WaitEnded, 0, false, false, false},
        {GateStep::Pump, 30, true, true, false},
        {GateStep::Pump, 31, true, false, true}}},
      {"a wait that saw input leaves the pass to the pump",
       {{GateStep::Pump, 0, false, false, true},
        {GateStep::WaitEnded, 0, false, true, false},
        {GateStep::Pump, 1, true, false, true}}},
      {"the pump after a wait is done: the next one passes as ever",
       {{GateStep::Pump, 0, false, false, true},
        {GateStep::WaitEnded, 0, false, false, false},
        {GateStep::WaitHandled, 0, false, false, false},
        {GateStep::Pump, 1, true, false, true}}},
  };
  for (const auto& c : cases) {
    QueueGate gate;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const GateStep& s = c.steps[i];
      switch (s.kind) {
        case GateStep::Pump:
          EXPECT_EQ(gate.PassDue(s.ms * 1'000'000, s.ask, [&] { return s.waiting; }), s.pass)
              << c.name << ": step " << i;
          break;
        case GateStep::WaitEnded: gate.WaitEnded(s.waiting); break;
        case GateStep::WaitHandled: gate.WaitHandled(); break;
      }
    }
  }
}

// The page's pump reads the clock every so many calls: twice as many after a
// reading less than a quarter millisecond after the one before, half as many
// after one more than a millisecond after it, between 1 and 4096.
TEST(PumpTiming, HowOftenAPagesPumpReadsTheClock) {
  const struct {
    const char* name;
    std::int64_t nsPerCall;
    int calls;
    std::uint32_t callsPerReading;
  } cases[] = {
      {"quick calls read ever more seldom, up to 4096", 10, 200'000,
       PageClock::kMaxCallsPerReading},
      {"slow calls read at every call", 2'000'000, 50, 1},
      {"calls of 1 us: between a quarter and one millisecond a reading", 1'000, 20'000, 256},
  };
  for (const auto& c : cases) {
    PageClock clock;
    std::int64_t now = 0;
    for (int i = 0; i < c.calls; ++i) {
      now += c.nsPerCall;
      (void)clock.Due([&] { return now; });
    }
    EXPECT_EQ(clock.CallsPerReading(), c.callsPerReading) << c.name;
  }
  // Back from the browser's turn: the next call reads the clock at once, and
  // the time away does not count as the program's.
  PageClock clock;
  std::int64_t now = 0;
  for (int i = 0; i < 100'000; ++i) {
    now += 10;
    (void)clock.Due([&] { return now; });
  }
  ASSERT_GT(clock.CallsPerReading(), 1u);
  now += 50'000'000;
  clock.Resume(now, true);
  const std::uint32_t before = clock.CallsPerReading();
  bool read = false;
  EXPECT_TRUE(clock.Due([&] {
    read = true;
    return now + 10;
  }));
  EXPECT_TRUE(read);
  EXPECT_EQ(clock.CallsPerReading(), std::min(before * 2, PageClock::kMaxCallsPerReading));
}

}  // namespace
