// What tests/e2e/programs/draw_then_wait draws, in its window's client area, and
// how a reader of the screen tells that all of it is there: five red discs, then
// two red lines whose last pixels are their end points. A line is on the screen
// whole when the longest run of red pixels along it has exactly its length: a
// missing end pixel makes the run one shorter.
#pragma once

#include <algorithm>
#include <functional>

namespace figure {

constexpr int kDiscs = 5;
inline int DiscX(int i) { return 100 + 120 * i; }
constexpr int kDiscY = 200;
constexpr int kDiscRadius = 40;

// Drawn after the discs, in this order; the end points are drawn too.
constexpr int kRowY = 300, kRowX0 = 100, kRowX1 = 580;  // from left to right
constexpr int kColX = 640, kColY0 = 240, kColY1 = 360;  // from top to bottom
constexpr int kRowLength = kRowX1 - kRowX0 + 1;
constexpr int kColLength = kColY1 - kColY0 + 1;

// The longest run of consecutive true values of red(i) for i in [0, n).
inline int LongestRun(int n, const std::function<bool(int)>& red) {
  int best = 0, run = 0;
  for (int i = 0; i < n; ++i) {
    run = red(i) ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

}  // namespace figure
