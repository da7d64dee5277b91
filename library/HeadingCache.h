#pragma once

#include <cstdint>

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

  HeadingCache();
  const Direction& Of(double heading);

 private:
  static constexpr int kSetBits = 4;
  Direction sets_[1 << kSetBits][2];
};
