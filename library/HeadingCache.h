#pragma once

#include <cstdint>
#include <cstring>

// The direction a pen's MoveBy goes for a heading: sin(a) and cos(a) with
// a = (90 - heading) * pi / 180. Turtle programs turn by the same angles again and
// again, so their headings repeat; a pen keeps the directions of recent headings
// (16 sets of two, chosen by the heading's bits) and computes only new ones. A
// heading's bit pattern is its key, so NaN and -0 are keys like any other, and a
// kept direction is the very value the formula gives.
class HeadingCache {
 public:
  struct Direction {
    std::uint64_t HeadingBits = 0;
    double Sin = 0;
    double Cos = 0;
  };

  // A heading's bit pattern (what std::bit_cast gives, which the browser build's
  // standard library lacks); compiles to one move.
  static std::uint64_t BitsOf(double heading) {
    std::uint64_t bits;
    std::memcpy(&bits, &heading, sizeof bits);
    return bits;
  }

  HeadingCache();
  const Direction& Of(double heading) {
    const auto bits = BitsOf(heading);
    // Multiplying by 2^64 / golden ratio spreads the few bits in which headings
    // differ (the low mantissa bits of whole degrees are all zero) over the top bits.
    Direction* set = sets_[(bits * 0x9E3779B97F4A7C15u) >> (64 - kSetBits)];
    if (set[0].HeadingBits == bits) return set[0];
    if (set[1].HeadingBits == bits) return set[1];
    return Learn(heading, set);
  }

 private:
  static constexpr int kSetBits = 4;
  // Computes a heading's direction into `set`, whose older entry goes.
  const Direction& Learn(double heading, Direction* set);

  Direction sets_[1 << kSetBits][2];
};
