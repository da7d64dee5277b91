#pragma once

#include <cstdint>

// The step clock: holds the caller by polling the millisecond tick counter.
class Uhr {
 public:
  Uhr() = default;
  // Returns once `milliseconds` have passed on the tick counter: the first reading
  // fixes the start, every later one is tested, so 0 or less returns after the
  // second reading. Busy: no sleep, and the window handles no events meanwhile.
  void Wait(std::int32_t milliseconds);
  void Release();

 private:
  ~Uhr() = default;
};
