#include "HeadingCache.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace {
// The heading's bit pattern (what std::bit_cast gives; the browser build's
// standard library lacks it). Compiles to one move.
std::uint64_t BitsOf(double heading) {
  std::uint64_t bits;
  std::memcpy(&bits, &heading, sizeof bits);
  return bits;
}

void Compute(double heading, HeadingCache::Direction& d) {
  const double a = (90 - heading) * std::numbers::pi / 180;
  d.HeadingBits = BitsOf(heading);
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

const HeadingCache::Direction& HeadingCache::Of(double heading) {
  const auto bits = BitsOf(heading);
  // Multiplying by 2^64 / golden ratio spreads the few bits in which headings differ
  // (the low mantissa bits of whole degrees are all zero) over the top bits.
  Direction* set = sets_[(bits * 0x9E3779B97F4A7C15u) >> (64 - kSetBits)];
  if (set[0].HeadingBits == bits) return set[0];
  if (set[1].HeadingBits == bits) return set[1];
  set[1] = set[0];  // the older one goes
  Compute(heading, set[0]);
  return set[0];
}
