// The pump's clock where the system's cheap clock moves too seldom to decide when
// to look for input (Windows' tick count: every 10 to 16 ms). Its readings are a
// precise clock's, cut down to steps of StepNs(), and the precise clock (dearer:
// under Wine a system call) is read only every so many calls: as many as the
// caller makes in about ReadEveryNs() at the pace seen so far. A tick of the
// cheap clock always brings a reading, so a caller whose pace drops at once
// waits at most one such tick for the next step.
#pragma once

#include <cstdint>

namespace tk::platform {

class StepClock {
 public:
  static constexpr std::int64_t StepNs() { return 750'000; }
  static constexpr std::int64_t ReadEveryNs() { return 50'000; }
  // The most calls between two readings of the precise clock.
  static constexpr std::uint32_t MaxInterval() { return 4096; }

  // The current step's start in nanoseconds of the precise clock. `tick` is the
  // cheap clock's reading; `precise` returns the precise clock's, in nanoseconds.
  template <class Precise>
  std::int64_t Read(std::uint64_t tick, Precise&& precise) {
    if (--countdown_ != 0 && tick == tick_) return ns_;
    return Refresh(tick, precise());
  }

  // How many calls the next reading of the precise clock is away (for tests).
  std::uint32_t Interval() const { return interval_; }

 private:
  std::int64_t Refresh(std::uint64_t tick, std::int64_t preciseNs);

  std::uint64_t tick_ = ~std::uint64_t{0};
  std::uint32_t countdown_ = 1;  // calls left until the next reading
  std::uint32_t interval_ = 1;   // calls between the last two readings
  bool read_ = false;            // the precise clock was read before
  std::int64_t lastReadNs_ = 0;  // its last reading
  std::int64_t ns_ = 0;          // the step that reading fell into
};

}  // namespace tk::platform
