#include "HeadingCache.h"

#include <cmath>
#include <numbers>

namespace {
void Compute(double heading, HeadingCache::Direction& d) {
  const double a = (90 - heading) * std::numbers::pi / 180;
  d.HeadingBits = HeadingCache::BitsOf(heading);
  d.Sin = std::sin(a);
  d.Cos = std::cos(a);
}
}  // namespace

HeadingCache::HeadingCache() {
  // Every entry starts as heading 0's, whose bits are all zero.
  Direction zero;
  Compute(0, zero);
  for (auto& set : sets_) set[0] = set[1] = zero;
}

const HeadingCache::Direction& HeadingCache::Learn(double heading, Direction* set) {
  set[1] = set[0];
  Compute(heading, set[0]);
  return set[0];
}
