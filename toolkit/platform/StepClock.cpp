#include "toolkit/platform/StepClock.h"

#include <algorithm>

namespace tk::platform {

std::int64_t StepClock::Refresh(std::uint64_t tick, std::int64_t preciseNs) {
  // The calls since the last reading, this one included.
  const std::uint32_t calls = interval_ - countdown_;
  std::int64_t next = 1;
  if (countdown_ != 0) {
    // The tick came first: the calls have slowed down by much. Start afresh.
  } else if (read_ && preciseNs > lastReadNs_) {
    // At the pace of those calls, as many as fit into ReadEveryNs(); at most twice
    // as many as last time, so that one quick run does not carry the count far.
    next = static_cast<std::int64_t>(calls) * ReadEveryNs() / (preciseNs - lastReadNs_);
    next = std::clamp<std::int64_t>(next, 1,
                                    std::min<std::int64_t>(2 * std::int64_t{calls}, MaxInterval()));
  } else if (read_) {
    // No time passed that the clock could see: the calls come quicker than it
    // moves.
    next = std::min<std::int64_t>(2 * std::int64_t{calls}, MaxInterval());
  }
  interval_ = countdown_ = static_cast<std::uint32_t>(next);
  tick_ = tick;
  // A clock that steps back holds the readings where they were.
  lastReadNs_ = read_ ? std::max(lastReadNs_, preciseNs) : preciseNs;
  read_ = true;
  // Floor division: the step that holds the reading, also before the clock's zero.
  std::int64_t step = lastReadNs_ / StepNs();
  if (lastReadNs_ % StepNs() < 0) --step;
  ns_ = step * StepNs();
  return ns_;
}

}  // namespace tk::platform
