#include "toolkit/Raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace tk::raster {
namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;

constexpr std::uint32_t kRgbMask = 0xFFFFFFu;

// floor((a * b + c) / d) and the remainder, for a, b >= 0, d > 0 and a * b + c >= 0
// with a, b, d below 2^62 and |c| below 2^62: the exact geometry of figures whose
// corners lie anywhere in the int32 range, where the product needs more than 64
// bits. The quotient must fit 64 bits.
struct QuotRem {
  i64 Quot, Rem;
};
QuotRem MulAddDiv(i64 a, i64 b, i64 c, i64 d) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef __int128 Wide;
  const Wide n = static_cast<Wide>(a) * b + c;
  return {static_cast<i64>(n / d), static_cast<i64>(n % d)};
#else
  // The product in two 64-bit halves, from 32-bit pieces.
  const u64 ua = static_cast<u64>(a), ub = static_cast<u64>(b), mask = 0xFFFFFFFFu;
  const u64 p0 = (ua & mask) * (ub & mask), p1 = (ua >> 32) * (ub & mask);
  const u64 p2 = (ua & mask) * (ub >> 32), p3 = (ua >> 32) * (ub >> 32);
  const u64 mid = (p0 >> 32) + (p1 & mask) + (p2 & mask);
  u64 lo = (p0 & mask) | (mid << 32);
  u64 hi = p3 + (p1 >> 32) + (p2 >> 32) + (mid >> 32);
  if (c >= 0) {
    const u64 before = lo;
    lo += static_cast<u64>(c);
    hi += lo < before ? 1 : 0;
  } else {
    const u64 sub = static_cast<u64>(-c);
    hi -= lo < sub ? 1 : 0;
    lo -= sub;
  }
  // Long division, one bit at a time: the remainder stays below d < 2^62.
  const u64 ud = static_cast<u64>(d);
  u64 q = 0, r = 0;
  for (int bit = 127; bit >= 0; --bit) {
    r = (r << 1) | ((bit >= 64 ? hi >> (bit - 64) : lo >> bit) & 1u);
    q <<= 1;
    if (r >= ud) {
      r -= ud;
      q |= 1;
    }
  }
  return {static_cast<i64>(q), static_cast<i64>(r)};
#endif
}

// A Mix with its masks already cut to 24 bits, so the pixel loops need one AND and
// one XOR per pixel.
struct Op {
  std::uint32_t And;
  std::uint32_t Xor;
  explicit Op(Mix m) : And(m.And & kRgbMask), Xor(m.Xor & kRgbMask) {}
  std::uint32_t operator()(std::uint32_t d) const { return (d & And) ^ Xor; }
};

// Copy mode needs no special case: with And == 0 the same loop stores Xor.
inline void MixSpan(std::uint32_t* p, i64 n, Op op) {
  // Four pixels per step, which the compiler turns into one vector operation.
  i64 i = 0;
  for (; i + 4 <= n; i += 4) {
    p[i] = op(p[i]);
    p[i + 1] = op(p[i + 1]);
    p[i + 2] = op(p[i + 2]);
    p[i + 3] = op(p[i + 3]);
  }
  for (; i < n; ++i) p[i] = op(p[i]);
}

// The pattern's row at y as 8 bits: bit k paints the columns with x mod 8 == k.
std::uint32_t PatternRow(FillPattern p, i64 y) {
  const unsigned ry = static_cast<unsigned>(y & 7);  // y mod 8, also for negative y
  switch (p) {
    case FillPattern::None: return 0;
    case FillPattern::Solid: return 0xFF;
    case FillPattern::Horizontal:  // row 3 of every 8
      return ry == 3 ? 0xFF : 0;
    case FillPattern::BDiagonal:  // "/": (x + y) mod 8 == 7
      return 1u << (7 - ry);
    case FillPattern::Cross:  // row 3 and column 4 of every 8
      return ry == 3 ? 0xFF : 0x10;
  }
  return 0;
}

// Paints clipped spans of one bitmap and gathers the bounds of what it painted.
class Painter {
 public:
  explicit Painter(Bitmap& bmp) : bmp_(bmp), w_(bmp.Width()) {}

  // Columns x0..x1 (inclusive, any values) of visible row y.
  void Span(i64 y, i64 x0, i64 x1, Op op) {
    if (!Clip(x0, x1)) return;
    Grow(y, x0, x1);
    MixSpan(bmp_.Row(static_cast<std::int32_t>(y)) + x0, x1 - x0 + 1, op);
  }
  void Pattern(i64 y, i64 x0, i64 x1, FillPattern pattern, Op op) {
    const std::uint32_t bits = PatternRow(pattern, y);
    if (bits == 0 || !Clip(x0, x1)) return;
    Grow(y, x0, x1);
    std::uint32_t* row = bmp_.Row(static_cast<std::int32_t>(y));
    if (bits == 0xFF) {
      MixSpan(row + x0, x1 - x0 + 1, op);
      return;
    }
    // Hatch rows paint one or two columns of every eight: visit just those, one
    // set bit k at a time, from the first x >= x0 with x mod 8 == k.
    for (unsigned k = 0; k < 8; ++k) {
      if (((bits >> k) & 1u) == 0) continue;
      for (i64 x = x0 + ((static_cast<i64>(k) - x0) & 7); x <= x1; x += 8) row[x] = op(row[x]);
    }
  }
  TRect Dirty() const {
    if (x0_ > x1_) return {};
    return {static_cast<std::int32_t>(x0_), static_cast<std::int32_t>(y0_),
            static_cast<std::int32_t>(x1_ + 1), static_cast<std::int32_t>(y1_ + 1)};
  }

 private:
  bool Clip(i64& x0, i64& x1) const {
    x0 = std::max<i64>(x0, 0);
    x1 = std::min<i64>(x1, w_ - 1);
    return x0 <= x1;
  }
  void Grow(i64 y, i64 x0, i64 x1) {
    x0_ = std::min(x0_, x0);
    x1_ = std::max(x1_, x1);
    y0_ = std::min(y0_, y);
    y1_ = std::max(y1_, y);
  }

  Bitmap& bmp_;
  i64 w_;
  i64 x0_ = std::numeric_limits<i64>::max();
  i64 x1_ = std::numeric_limits<i64>::min();
  i64 y0_ = std::numeric_limits<i64>::max();
  i64 y1_ = std::numeric_limits<i64>::min();
};

// The box of Rectangle and Ellipse with sorted corners, in 64 bits.
struct Box {
  i64 L, T, R, B;
  Box(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
      : L(std::min(x1, x2)), T(std::min(y1, y2)), R(std::max(x1, x2)), B(std::max(y1, y2)) {}
  bool Empty() const { return R <= L || B <= T; }
  // Whether nothing of the box lies on the bitmap.
  bool Misses(const Bitmap& bmp) const {
    return Empty() || R <= 0 || B <= 0 || L >= bmp.Width() || T >= bmp.Height();
  }
};

// ---- Lines -----------------------------------------------------------------------

// Bresenham along the major axis: the step-i pixel (0 <= i < n) sits at minor offset
// off(i) = floor((2*i*dm + bias) / 2n), the nearest whole offset to i * dm / n. Where
// the ideal line passes exactly half-way between two pixels the lower coordinate wins
// (the upper pixel of an x-major line, the left one of a y-major line): bias = n - 1
// when the minor coordinate grows (the half rounds down, towards the start) and n when
// it shrinks (the half rounds up, away from the start). So a line covers the same
// pixels whichever end it starts from, and a not-xor line drawn back the other way
// wipes itself. The closed form lets a clipped line start at its first visible pixel
// with exactly the error it would have had there.
TRect ThinLine(Bitmap& bmp, i64 x0, i64 y0, i64 x1, i64 y1, Op op) {
  const i64 W = bmp.Width(), H = bmp.Height();
  const i64 dx = x1 - x0, dy = y1 - y0;
  const i64 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (adx == 0 && ady == 0) return {};
  const bool xMajor = adx >= ady;
  const i64 n = xMajor ? adx : ady, dm = xMajor ? ady : adx;
  const i64 sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const i64 m0 = xMajor ? x0 : y0, k0 = xMajor ? y0 : x0;  // major / minor start
  const i64 sm = xMajor ? sx : sy, sk = xMajor ? sy : sx;
  const i64 lm = xMajor ? W : H, lk = xMajor ? H : W;

  const i64 twoN = 2 * n, twoDm = 2 * dm;
  const i64 bias = sk > 0 ? n - 1 : n;
  // The visible steps, and the minor offset and error term at the first of them.
  i64 first = 0, last = n - 1;
  i64 off = 0, err = bias;
  // A line with both ends on the picture is visible at every step (its pixels lie
  // in the box of its ends): nothing to cut, which is the pens' common case.
  const bool inside =
      x0 >= 0 && x0 < W && x1 >= 0 && x1 < W && y0 >= 0 && y0 < H && y1 >= 0 && y1 < H;
  if (inside && n == 1) {
    // One step: just the start pixel (a pen's steps are mostly this short).
    std::uint32_t& px = bmp.Data()[y0 * W + x0];
    px = op(px);
    return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
            static_cast<std::int32_t>(x0 + 1), static_cast<std::int32_t>(y0 + 1)};
  }
  if (!inside) {
    // Steps whose major coordinate is visible.
    if (sm > 0) {
      first = std::max(first, -m0);
      last = std::min(last, lm - 1 - m0);
    } else {
      first = std::max(first, m0 - (lm - 1));
      last = std::min(last, m0);
    }
    if (first > last) return {};
    // Minor offsets that are visible; off(i) never decreases, so they are a range of steps.
    const i64 offLo = std::max<i64>(0, sk > 0 ? -k0 : k0 - (lk - 1));
    const i64 offHi = std::min<i64>(dm, sk > 0 ? lk - 1 - k0 : k0);
    if (offLo > offHi) return {};
    if (dm > 0) {
      // off(i) >= t  <=>  2*i*dm + bias >= 2*n*t;
      // off(i) <= u  <=>  2*i*dm <= 2*n*(u+1) - bias - 1.
      if (offLo > 0) {
        first = std::max<i64>(first, MulAddDiv(twoN, offLo, twoDm - 1 - bias, twoDm).Quot);
      }
      if (offHi < dm) {
        last = std::min<i64>(last, MulAddDiv(twoN, offHi + 1, -bias - 1, twoDm).Quot);
      }
      if (first > last) return {};
    }

    // Error term at the first visible step: off = num / 2n, err = num mod 2n.
    if (first > 0) {
      const QuotRem num = MulAddDiv(twoDm, first, bias, twoN);
      off = num.Quot;
      err = num.Rem;
    }
  }
  const i64 offFirst = off;
  const i64 majorFirst = m0 + sm * first, majorLast = m0 + sm * last;
  const i64 minorFirst = k0 + sk * off;
  const i64 x = xMajor ? majorFirst : minorFirst, y = xMajor ? minorFirst : majorFirst;

  // Walk by index rather than pointer: the index may leave the picture after the last
  // pixel without forming an out-of-range pointer.
  std::uint32_t* const data = bmp.Data();
  std::ptrdiff_t idx = static_cast<std::ptrdiff_t>(y * W + x);
  const std::ptrdiff_t stepMajor = xMajor ? sx : sy * W, stepMinor = xMajor ? sy * W : sx;
  for (i64 left = last - first + 1;;) {
    data[idx] = op(data[idx]);
    if (--left == 0) break;
    idx += stepMajor;
    err += twoDm;
    if (err >= twoN) {
      err -= twoN;
      idx += stepMinor;
      ++off;
    }
  }

  const i64 minorA = k0 + sk * offFirst, minorB = k0 + sk * off;
  const i64 ma = std::min(majorFirst, majorLast), mb = std::max(majorFirst, majorLast);
  const i64 ka = std::min(minorA, minorB), kb = std::max(minorA, minorB);
  const auto c = [](i64 v) { return static_cast<std::int32_t>(v); };
  return xMajor ? TRect{c(ma), c(ka), c(mb + 1), c(kb + 1)}
                : TRect{c(ka), c(ma), c(kb + 1), c(mb + 1)};
}

// ---- Spans of one row ------------------------------------------------------------

// Up to a few column intervals of one row, merged so that no pixel is listed twice.
class RowSpans {
 public:
  static constexpr int kMax = 64;
  void Add(i64 x0, i64 x1) {
    if (x0 > x1) return;
    // Pieces mostly arrive overlapping one of the last two: joined at once.
    for (int i = n_ - 1; i >= 0 && i >= n_ - 2; --i) {
      if (x0 <= hi_[i] + 1 && x1 + 1 >= lo_[i]) {
        lo_[i] = std::min(lo_[i], x0);
        hi_[i] = std::max(hi_[i], x1);
        return;
      }
    }
    if (n_ == kMax) Compact();
    if (n_ == kMax) {  // more pieces than fit: join the two nearest (never reached by figures)
      lo_[n_ - 2] = std::min(lo_[n_ - 2], lo_[n_ - 1]);
      hi_[n_ - 2] = std::max(hi_[n_ - 2], hi_[n_ - 1]);
      --n_;
    }
    lo_[n_] = x0;
    hi_[n_++] = x1;
  }
  // Sorts and joins overlapping or touching intervals.
  void Compact() {
    if (n_ < 2) return;
    for (int i = 1; i < n_; ++i) {  // insertion sort: a handful of intervals
      const i64 l = lo_[i], h = hi_[i];
      int j = i - 1;
      for (; j >= 0 && lo_[j] > l; --j) {
        lo_[j + 1] = lo_[j];
        hi_[j + 1] = hi_[j];
      }
      lo_[j + 1] = l;
      hi_[j + 1] = h;
    }
    int out = 0;
    for (int i = 1; i < n_; ++i) {
      if (lo_[i] <= hi_[out] + 1) {
        hi_[out] = std::max(hi_[out], hi_[i]);
      } else {
        ++out;
        lo_[out] = lo_[i];
        hi_[out] = hi_[i];
      }
    }
    n_ = out + 1;
  }
  int Count() const { return n_; }
  i64 Lo(int i) const { return lo_[i]; }
  i64 Hi(int i) const { return hi_[i]; }
  void Clear() { n_ = 0; }

 private:
  int n_ = 0;
  i64 lo_[kMax], hi_[kMax];
};

// Paints the outline spans (merged) with `outline` and the interior [il, ir] minus
// the outline with the fill, so the two never share a pixel.
void PaintRow(Painter& paint, i64 y, RowSpans& edge, i64 il, i64 ir, Op outline,
              FillPattern pattern, Op inside) {
  edge.Compact();
  for (int i = 0; i < edge.Count(); ++i) paint.Span(y, edge.Lo(i), edge.Hi(i), outline);
  if (il > ir || pattern == FillPattern::None) return;
  i64 x = il;
  for (int i = 0; i < edge.Count() && x <= ir; ++i) {
    if (edge.Hi(i) < x) continue;
    if (edge.Lo(i) > ir) break;
    if (edge.Lo(i) > x) paint.Pattern(y, x, edge.Lo(i) - 1, pattern, inside);
    x = edge.Hi(i) + 1;
  }
  if (x <= ir) paint.Pattern(y, x, ir, pattern, inside);
}

// ---- The platform's integer ellipse ----------------------------------------------

// Exact integers for the ellipse's error terms: 64 bits for boxes below 2^13
// pixels, 128 bits below 2^30 (the terms reach 2^121 there). Larger boxes, and
// every box beyond 2^13 where the compiler has no 128-bit integer, are solved in
// long double: approximately, by a pixel here and there, and never with undefined
// behaviour.
#if defined(__SIZEOF_INT128__)
__extension__ typedef __int128 Big;
constexpr i64 kBigFigure = i64{1} << 30;
#else
typedef long double Big;
constexpr i64 kBigFigure = 0;
#endif
typedef long double Huge;
constexpr i64 kSmallFigure = i64{1} << 13;

// The walk that draws the platform's ellipse in a box of w x h pixels (w, h >= 2),
// solved row by row. It starts at the right end of the middle row (x = w - 1,
// y = h / 2) and runs through the bottom-right quadrant; k counts its steps left
// and m its steps down. With a = w - 1 and b = h - 1 its error term at (k, m) is
//   E = e0 + k dx0 + 4 b^2 k (k + 1) + m dy0 + 4 a^2 m (m + 1),
//   dx0 = 4 b^2 (1 - a), dy0 = 4 a^2 (1 + b mod 2), e0 = dx0 + dy0 + a^2 (b mod 2),
// and at each point it steps left when SX = 2E - dx0 - 8 b^2 k >= 0 and down when
// SY = 2E - dy0 - 8 a^2 m <= 0 (both at once when both hold) while k <= limit: the
// outline's walk has limit (w - 1) - w / 2; the filled shape's row spans start at
// the k where the walk enters the row.
// Both conditions are quadratics in k (and SX also in m), so the first k of a row
// where the walk steps down, and the k where it enters the row, come from square
// roots, checked exactly on the integers: In(m) and Out(m) give the row's first and
// last k without walking the rows before it. The exhaustive test in the unit tests
// compares them with the walk itself for every box up to 160 x 160.
template <typename T>
class EllipseWalk {
 public:
  EllipseWalk(i64 w, i64 h, i64 limit) : a_(w - 1), b_(h - 1), limit_(limit) {
    const T a = static_cast<T>(a_), b = static_cast<T>(b_);
    a2_ = a * a;
    b2_ = b * b;
    dx0_ = 4 * b2_ * (1 - a);
    dy0_ = 4 * a2_ * static_cast<T>(1 + b_ % 2);
    e0_ = dx0_ + dy0_ + a2_ * static_cast<T>(b_ % 2);
    last_ = FindLast(h);
  }
  // The last row of the walk (m), and a row's first and last k (0 <= m <= Last()).
  i64 Last() const { return last_; }
  i64 In(i64 m) const {
    if (m == 0) return 0;
    const i64 down = FirstDown(m - 1);
    const i64 viaRow = down + (SX(down, m - 1) >= 0 ? 1 : 0);
    const i64 k = FirstNotLeft(m - 2) > down ? FirstNotLeft(m - 1) : viaRow;
    return std::min(k, limit_);
  }
  i64 Out(i64 m, i64 in) const { return std::min(std::max(in, FirstDown(m)), limit_); }

  // The walk's conditions, exactly.
  T SX(i64 k, i64 m) const { return 2 * E(k, m) - dx0_ - 8 * b2_ * static_cast<T>(k); }
  T SY(i64 k, i64 m) const { return 2 * E(k, m) - dy0_ - 8 * a2_ * static_cast<T>(m); }

 private:
  T E(i64 k, i64 m) const {
    const T tk = static_cast<T>(k), tm = static_cast<T>(m);
    return e0_ + tk * dx0_ + 4 * b2_ * tk * (tk + 1) + tm * dy0_ + 4 * a2_ * tm * (tm + 1);
  }
  // The least k in [0, limit] on the falling side of the quadratic q(k) = A k^2 + B k
  // + C (A > 0) where ok(q(k)) holds, or limit + 1; ok holds on an interval of k.
  template <typename Q, typename Ok>
  i64 FirstOnFall(Q q, Ok ok, double A, double B, double C) const {
    const double vertex = -B / (2 * A);
    const double disc = B * B - 4 * A * C;
    double r = disc < 0 ? vertex : (-B - std::sqrt(disc)) / (2 * A);
    r = std::clamp(r, 0.0, static_cast<double>(limit_) + 1);
    i64 k = static_cast<i64>(std::ceil(r));
    while (k > 0 && ok(q(k - 1))) --k;
    const i64 top = std::min<i64>(limit_, static_cast<i64>(std::ceil(std::max(vertex, 0.0))) + 1);
    while (k <= top && !ok(q(k))) ++k;
    return (k <= limit_ && ok(q(k))) ? k : limit_ + 1;
  }
  // The first k of row m where the walk may step down (SY <= 0), or limit + 1.
  // This and FirstNotLeft are asked for the same rows by neighbouring rows: the
  // last few answers are kept.
  i64 FirstDown(i64 m) const {
    Kept& kept = down_[static_cast<std::size_t>(m & 3)];
    if (kept.M != m) kept = {m, SolveFirstDown(m)};
    return kept.K;
  }
  i64 FirstNotLeft(i64 m) const {
    if (m < 0) return 0;
    Kept& kept = notLeft_[static_cast<std::size_t>(m & 3)];
    if (kept.M != m) kept = {m, SolveFirstNotLeft(m)};
    return kept.K;
  }
  i64 SolveFirstDown(i64 m) const {
    const double A = 8 * static_cast<double>(b2_);
    const double B = 2 * static_cast<double>(dx0_) + A;
    return FirstOnFall([&](i64 k) { return SY(k, m); }, [](T v) { return v <= 0; }, A, B,
                       static_cast<double>(SY(0, m)));
  }
  // The first k where the walk would not step left on row m (SX < 0), or limit + 1.
  i64 SolveFirstNotLeft(i64 m) const {
    const double A = 8 * static_cast<double>(b2_);
    const double B = 2 * static_cast<double>(dx0_);
    return FirstOnFall([&](i64 k) { return SX(k, m); }, [](T v) { return v < 0; }, A, B,
                       static_cast<double>(SX(0, m)));
  }
  // The first row m >= 0 where the walk may step left at column k (SX >= 0).
  i64 FirstLeft(i64 k) const {
    if (SX(k, 0) >= 0) return 0;
    const double A = 8 * static_cast<double>(a2_);
    const double B = 2 * static_cast<double>(dy0_) + A;
    const double C = static_cast<double>(SX(k, 0));
    i64 m =
        static_cast<i64>(std::ceil((-B + std::sqrt(std::max(0.0, B * B - 4 * A * C))) / (2 * A)));
    m = std::max<i64>(m, 0);
    while (m > 0 && SX(k, m - 1) >= 0) --m;
    while (SX(k, m) < 0) ++m;
    return m;
  }
  // The walk ends on the first row whose last k is the limit, once it may step
  // left there.
  i64 FindLast(i64 h) const {
    i64 lo = 0, hi = h;  // the first m with Out(m) == limit lies in [lo, hi]
    while (lo < hi) {
      const i64 mid = lo + (hi - lo) / 2;
      if (Out(mid, In(mid)) >= limit_) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return std::max(lo, FirstLeft(limit_));
  }

  struct Kept {
    i64 M = -1, K = 0;
  };
  mutable std::array<Kept, 4> down_{}, notLeft_{};
  i64 a_, b_, limit_;
  T a2_, b2_, dx0_, dy0_, e0_;
  i64 last_ = 0;
};

// The rows of the platform's ellipse in a box of w x h pixels, relative to the box:
// for row y (0 <= y < h) the thin outline's runs, and the filled shape's span.
// A box 2 or fewer pixels wide or high has no ellipse (it is drawn as a rectangle).
template <typename T>
class EllipseRowsOf {
 public:
  EllipseRowsOf(i64 w, i64 h) : w_(w), h_(h), outline_(w, h, (w - 1) - w / 2) {}
  // The walk's row for box row y (mirrored above the middle).
  i64 StepOf(i64 y) const { return y >= h_ / 2 ? y - h_ / 2 : h_ - 1 - y - h_ / 2; }
  // Keeps the walk's rows m0..m1 once solved (each figure row asks for its
  // neighbours' rows too). A range too long to keep whole keeps the rows last
  // asked for instead, a few thousand of them: a very wide pen's rows ask for a
  // sample of the rows around them, mostly the same sample as the row before.
  void Keep(i64 m0, i64 m1) {
    m0 = std::max<i64>(m0, 0);
    m1 = std::min(m1, outline_.Last());
    if (m1 < m0) return;
    if (m1 - m0 > (i64{1} << 16)) {
      recent_.assign(kRecent, Recent{});
      return;
    }
    memoFirst_ = m0;
    memo_.assign(static_cast<std::size_t>(m1 - m0 + 1), {-1, -1});
  }
  // The walk's last row, and the first and last k of its row m.
  i64 LastStep() const { return outline_.Last(); }
  i64 StepIn(i64 m) const { return Step(m).first; }
  i64 StepOut(i64 m) const { return Step(m).second; }
  std::pair<i64, i64> Step(i64 m) const {
    const i64 at = m - memoFirst_;
    if (at >= 0 && at < static_cast<i64>(memo_.size())) {
      std::pair<i64, i64>& kept = memo_[static_cast<std::size_t>(at)];
      if (kept.first < 0) {
        kept.first = outline_.In(m);
        kept.second = outline_.Out(m, kept.first);
      }
      return kept;
    }
    if (!recent_.empty()) {
      Recent& r = recent_[static_cast<std::size_t>((static_cast<u64>(m) * 0x9E3779B97F4A7C15u) >>
                                                   (64 - kRecentBits))];
      if (r.M != m) {
        r.M = m;
        r.In = outline_.In(m);
        r.Out = outline_.Out(m, r.In);
      }
      return {r.In, r.Out};
    }
    const i64 in = outline_.In(m);
    return {in, outline_.Out(m, in)};
  }
  // Whether row y has outline pixels: then [k0, k1] and its mirror [w-1-k1, w-1-k0].
  bool Outline(i64 y, i64& k0, i64& k1) const {
    const i64 m = StepOf(y);
    if (m > outline_.Last()) return false;
    std::tie(k0, k1) = Step(m);
    return true;
  }
  // The filled shape's inset on row y: columns [inset, w-1-inset]; false when the
  // row has none. The shape's walk is the outline's, which it follows one column
  // further for an even width; the rows it reaches there are empty.
  bool Shape(i64 y, i64& inset) const {
    const i64 m = StepOf(y);
    if (m > outline_.Last()) return false;
    inset = Step(m).first;
    return inset <= w_ - 1 - inset;
  }

 private:
  i64 w_, h_;
  EllipseWalk<T> outline_;
  i64 memoFirst_ = 0;
  mutable std::vector<std::pair<i64, i64>> memo_;
  struct Recent {
    i64 M = -1, In = 0, Out = 0;
  };
  static constexpr int kRecentBits = 12;
  static constexpr std::size_t kRecent = std::size_t{1} << kRecentBits;
  mutable std::vector<Recent> recent_;  // by a hash of the row; empty: not kept
};

// The pen's round cap: the platform's filled ellipse in a box of w x w pixels whose
// pixel (w/2, w/2) sits on the point. Row i (0 <= i < w) covers offsets
// [Left(i), Right(i)] from the point.
class Disc {
 public:
  explicit Disc(i64 w) : w_(w), half_(w / 2) {
    if (w >= 3 && w < kTable) table_ = &Tables().Get(w);
  }
  i64 Width() const { return w_; }
  i64 Half() const { return half_; }
  // At most the inset of each of rows i0..i1, where row i covers offsets
  // [inset - Half(), Width() - 1 - inset - Half()]; kNoRow when none of them has
  // pixels. The insets shrink towards the middle row, so the row nearest it
  // decides: exactly for the tabled widths, for wider discs from the circle
  // through the centres of the box's extreme pixels, less two rows and two columns
  // (the walk's pixels stay within a pixel of that circle).
  static constexpr i64 kNoRow = std::numeric_limits<i64>::max() / 4;
  i64 InsetAtLeast(i64 i0, i64 i1) const {
    i0 = std::max<i64>(i0, 0);
    i1 = std::min(i1, w_ - 1);
    if (i0 > i1) return kNoRow;
    if (w_ <= 2 || (i0 <= half_ && half_ <= i1)) return 0;
    const i64 i = i1 < half_ ? i1 : i0;
    if (table_ != nullptr) {
      const i64 inset = (*table_)[static_cast<std::size_t>(i)];
      return inset >= 0 ? inset : kNoRow;
    }
    const long double c = static_cast<long double>(w_ - 1) / 2;
    const long double u = std::max(0.0L, std::fabs(static_cast<long double>(i) - c) - 2);
    const long double reach = std::sqrt(std::max(0.0L, (c - u) * (c + u)));
    return std::max<i64>(0, static_cast<i64>(std::floor(c - reach)) - 2);
  }
  bool Row(i64 i, i64& left, i64& right) const {
    if (i < 0 || i >= w_) return false;
    i64 inset = 0;
    if (w_ >= 2 && !Shape(i, inset)) return false;
    left = inset - half_;
    right = w_ - 1 - inset - half_;
    return true;
  }

 private:
  // The rows of discs below kTable pixels (the 64-bit walk's limit), kept for the
  // last few widths: a pen draws many lines with one width.
  static constexpr i64 kTable = kSmallFigure;
  class TableCache {
   public:
    const std::vector<std::int32_t>& Get(i64 w) {  // insets, -1 for an empty row
      for (const Slot& s : slots_) {
        if (s.W == w) return s.Insets;
      }
      Slot& s = slots_[next_];
      next_ = (next_ + 1) % kSlots;
      s.W = w;
      s.Insets.assign(static_cast<std::size_t>(w), -1);
      const EllipseRowsOf<i64> rows(w, w);
      for (i64 i = 0; i < w; ++i) {
        i64 inset = 0;
        if (rows.Shape(i, inset))
          s.Insets[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(inset);
      }
      return s.Insets;
    }

   private:
    struct Slot {
      i64 W = 0;
      std::vector<std::int32_t> Insets;
    };
    static constexpr int kSlots = 4;
    std::array<Slot, kSlots> slots_;
    int next_ = 0;
  };
  static TableCache& Tables() {
    thread_local TableCache cache;
    return cache;
  }

  bool Shape(i64 i, i64& inset) const {
    if (w_ == 2) {  // the walk's first step leaves the 2 x 2 box: every row full
      inset = 0;
      return true;
    }
    if (table_ != nullptr) {
      inset = (*table_)[static_cast<std::size_t>(i)];
      return inset >= 0;
    }
    // Wider discs solve their rows as asked, and keep the last few thousand: a
    // wide ellipse asks for the same rows again every stride rows.
    if (solved_.empty()) {
      std::size_t n = 1;
      while (n < kSolved && n < static_cast<std::size_t>(w_)) n *= 2;
      solved_.assign(n, Solved{});
    }
    Solved& kept = solved_[static_cast<std::size_t>(i) & (solved_.size() - 1)];
    if (kept.Row != i) {
      kept.Row = i;
      i64 found = 0;
      bool has = false;
      if (w_ < kBigFigure) {
        if (!bigRows_) bigRows_.emplace(w_, w_);
        has = bigRows_->Shape(i, found);
      } else {
        if (!hugeRows_) hugeRows_.emplace(w_, w_);
        has = hugeRows_->Shape(i, found);
      }
      kept.Inset = has ? found : -1;
    }
    inset = kept.Inset;
    return inset >= 0;
  }
  struct Solved {
    i64 Row = -1, Inset = -1;
  };
  static constexpr std::size_t kSolved = std::size_t{1} << 14;
  mutable std::vector<Solved> solved_;
  i64 w_, half_;
  const std::vector<std::int32_t>* table_ = nullptr;
  mutable std::optional<EllipseRowsOf<Big>> bigRows_;
  mutable std::optional<EllipseRowsOf<Huge>> hugeRows_;
};

// ---- Wide lines ------------------------------------------------------------------

// ceil(a * b / c) for a >= 0, c > 0, exactly.
i64 MulDivCeil(i64 a, i64 b, i64 c) {
  constexpr i64 kSmall = i64{1} << 30;  // products below 2^60: plain 64-bit division
  if (a < kSmall && b > -kSmall && b < kSmall) {
    const i64 n = a * b, q = n / c;
    return (n % c != 0 && n > 0) ? q + 1 : q;
  }
  if (b >= 0) return MulAddDiv(a, b, c - 1, c).Quot;
  return -MulAddDiv(a, -b, 0, c).Quot;
}

// The platform's polygon fill sampled at integer points, for a convex quadrangle:
// on row y, an edge from (x1, y1) to (x2, y2) with y1 <= y < y2 (either direction)
// crosses at the exact x; the row covers the pixels from the left crossing rounded
// up to the right crossing rounded up, exclusive.
class Quad {
 public:
  Quad() = default;
  Quad(const i64 (&px)[4], const i64 (&py)[4]) {
    constexpr i64 kSmall = i64{1} << 30;  // crossings in plain 64-bit products
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      if (py[i] == py[j]) continue;
      Edge& e = edges_[n_++];
      const bool down = py[i] < py[j];
      e.Top = down ? py[i] : py[j];
      e.Bottom = down ? py[j] : py[i];
      e.X = down ? px[i] : px[j];
      e.Dx = (down ? px[j] : px[i]) - e.X;
      e.Dy = e.Bottom - e.Top;
      small_ = small_ && e.Dx > -kSmall && e.Dx < kSmall && e.Dy < kSmall;
    }
  }
  bool Row(i64 y, i64& x0, i64& x1) const {
    i64 lo = std::numeric_limits<i64>::max(), hi = std::numeric_limits<i64>::min();
    int crossings = 0;
    for (int i = 0; i < n_; ++i) {
      const Edge& e = edges_[i];
      if (y < e.Top || y >= e.Bottom) continue;
      i64 x;
      if (small_) {
        const i64 n = (y - e.Top) * e.Dx, q = n / e.Dy;  // y - Top < Dy < 2^30
        x = e.X + ((n % e.Dy != 0 && n > 0) ? q + 1 : q);
      } else {
        x = e.X + MulDivCeil(y - e.Top, e.Dx, e.Dy);
      }
      lo = std::min(lo, x);
      hi = std::max(hi, x);
      ++crossings;
    }
    if (crossings < 2) return false;
    x0 = lo;
    x1 = hi - 1;
    return x0 <= x1;
  }

 private:
  struct Edge {
    i64 Top = 0, Bottom = 0, X = 0, Dx = 0, Dy = 1;
  };
  Edge edges_[4];
  int n_ = 0;
  bool small_ = true;
};

// Rounding half away from zero, as the platform rounds the pen's half-widths.
i64 RoundAway(double f) { return static_cast<i64>(f > 0 ? f + 0.5 : f - 0.5); }

// The corners of the platform's body of an oblique wide line from (x0, y0) to
// (x1, y1): the half-widths w |dy| / len and w |dx| / len, halved and rounded once
// (the wide side (width + 1) / 2), to either side of the ends.
void BodyCorners(i64 x0, i64 y0, i64 x1, i64 y1, i64 w, i64 (&px)[4], i64 (&py)[4]) {
  const i64 dx = x1 - x0, dy = y1 - y0;
  const double len = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
  const double widthX = static_cast<double>(w) * std::fabs(static_cast<double>(dy)) / len;
  const double widthY = static_cast<double>(w) * std::fabs(static_cast<double>(dx)) / len;
  i64 narrowX = RoundAway(widthX / 2), narrowY = RoundAway(widthY / 2);
  i64 wideX = RoundAway((widthX + 1) / 2), wideY = RoundAway((widthY + 1) / 2);
  if (dx < 0) {
    wideY = -wideY;
    narrowY = -narrowY;
  }
  if (dy < 0) {
    std::swap(narrowX, wideX);
    std::swap(narrowY, wideY);
    wideX = -wideX;
    narrowX = -narrowX;
  }
  px[0] = x0 - narrowX, py[0] = y0 + narrowY;
  px[1] = x0 + wideX, py[1] = y0 - wideY;
  px[2] = x1 + wideX, py[2] = y1 - wideY;
  px[3] = x1 - narrowX, py[3] = y1 + narrowY;
}

// A pen of width w >= 2 as the platform draws it: the segment's body, and a round
// cap (Disc) at each end (see WideLine below).
// The rows of such a line from (x0, y0) to (x1, y1): the rows first..last (within
// the rows it may reach, Rows() below) each handed to emit(y, lo, hi) once per piece
// of the row's union, left to right.
class WideLineRows {
 public:
  WideLineRows(i64 x0, i64 y0, i64 x1, i64 y1, i64 w)
      : x0_(x0), y0_(y0), x1_(x1), y1_(y1), disc_(w) {
    const i64 dx = x1 - x0, dy = y1 - y0;
    if (dy == 0 && dx != 0) {
      rect_ = true;
      rx0_ = std::min(x0, x1);
      rx1_ = std::max(x0, x1);
      ry0_ = y0 - w / 2;
      ry1_ = ry0_ + w;
    } else if (dx == 0 && dy != 0) {
      rect_ = true;
      ry0_ = std::min(y0, y1);
      ry1_ = std::max(y0, y1);
      rx0_ = x0 - w / 2;
      rx1_ = rx0_ + w;
    }
    // Rows that any piece may reach: the caps' rows -(w/2)..(w-1)/2 around the ends.
    top_ = std::min(y0, y1) - w / 2;
    bottom_ = std::max(y0, y1) + (w - 1) / 2;
    if (dx != 0 && dy != 0) {
      poly_ = true;
      i64 px[4], py[4];
      BodyCorners(x0, y0, x1, y1, w, px, py);
      top_ = std::min({top_, py[0], py[1], py[2], py[3]});
      bottom_ = std::max({bottom_, py[0], py[1], py[2], py[3]});
      quad_ = Quad(px, py);
    }
  }
  i64 Top() const { return top_; }
  i64 Bottom() const { return bottom_; }

  template <typename Emit>
  void Row(i64 y, Emit&& emit) const {
    // Up to three pieces: the two caps and the body; handed on as their union.
    i64 lo[3], hi[3];
    int n = 0;
    i64 l = 0, r = 0;
    if (disc_.Row(y - y0_ + disc_.Half(), l, r)) lo[n] = x0_ + l, hi[n++] = x0_ + r;
    if (disc_.Row(y - y1_ + disc_.Half(), l, r)) lo[n] = x1_ + l, hi[n++] = x1_ + r;
    if (rect_ && y >= ry0_ && y < ry1_) lo[n] = rx0_, hi[n++] = rx1_ - 1;
    if (poly_ && quad_.Row(y, l, r)) lo[n] = l, hi[n++] = r;
    for (int i = 1; i < n; ++i) {  // sort by the left end
      for (int j = i; j > 0 && lo[j] < lo[j - 1]; --j) {
        std::swap(lo[j], lo[j - 1]);
        std::swap(hi[j], hi[j - 1]);
      }
    }
    for (int i = 0; i < n;) {
      i64 end = hi[i];
      int j = i + 1;
      for (; j < n && lo[j] <= end + 1; ++j) end = std::max(end, hi[j]);
      emit(lo[i], end);
      i = j;
    }
  }

 private:
  i64 x0_, y0_, x1_, y1_;
  Disc disc_;
  bool rect_ = false, poly_ = false;
  i64 rx0_ = 0, rx1_ = 0, ry0_ = 0, ry1_ = 0;
  Quad quad_;
  i64 top_ = 0, bottom_ = 0;
};

// The rows of the last few short wide lines, relative to the line's start: a pen
// draws its segments in a few directions and lengths again and again (a Koch
// curve, a square), so their rows are kept, one span each, and only painted.
// Lines whose rows are not one span each are not kept. Each thread has its own.
class LineShapes {
 public:
  static constexpr i64 kMaxSize = 64;
  struct Shape {
    i64 Dx = 0, Dy = 0, W = 0;  // W == 0: unused
    bool Kept = false;
    i64 Top = 0;  // the first row, relative to the start
    std::vector<std::pair<std::int32_t, std::int32_t>> Rows;  // [lo, hi] relative to the start
    TRect Covered;                                            // relative to the start
  };
  static bool Holds(i64 dx, i64 dy, i64 w) {
    return dx >= -kMaxSize && dx <= kMaxSize && dy >= -kMaxSize && dy <= kMaxSize && w <= kMaxSize;
  }
  const Shape& Get(i64 dx, i64 dy, i64 w) {
    const std::size_t slot =
        static_cast<std::size_t>((static_cast<u64>(dx + kMaxSize) * 131 +
                                  static_cast<u64>(dy + kMaxSize) * 7 + static_cast<u64>(w)) %
                                 kSlots);
    Shape& s = slots_[slot];
    if (s.W == w && s.Dx == dx && s.Dy == dy) return s;
    s.Dx = dx;
    s.Dy = dy;
    s.W = w;
    s.Kept = true;
    s.Covered = TRect{};
    const WideLineRows rows(0, 0, dx, dy, w);
    s.Top = rows.Top();
    s.Rows.assign(static_cast<std::size_t>(rows.Bottom() - rows.Top() + 1), {0, -1});
    const auto c = [](i64 v) { return static_cast<std::int32_t>(v); };
    for (i64 y = rows.Top(); y <= rows.Bottom(); ++y) {
      int pieces = 0;
      auto& row = s.Rows[static_cast<std::size_t>(y - rows.Top())];
      rows.Row(y, [&](i64 lo, i64 hi) {
        row = {c(lo), c(hi)};
        ++pieces;
        s.Covered = s.Covered.United({c(lo), c(y), c(hi + 1), c(y + 1)});
      });
      if (pieces > 1) s.Kept = false;
    }
    return s;
  }

 private:
  static constexpr std::size_t kSlots = 256;
  std::array<Shape, kSlots> slots_;
};

LineShapes& Lines() {
  thread_local LineShapes cache;
  return cache;
}

// A pen of width w >= 2 as the platform draws it: the segment's body, and a round
// cap (Disc) at each end. A horizontal body covers columns [min x, max x) and rows
// y - w/2 .. y - w/2 + w - 1, a vertical one the same turned; an oblique body is
// the parallelogram whose corners lie the half-widths (w |dy| / len, w |dx| / len,
// halved and rounded once, the wide half of (width + 1) / 2) to either side of the
// ends, filled by the polygon rule. Each row's pieces are merged and painted once.
TRect WideLine(Bitmap& bmp, i64 x0, i64 y0, i64 x1, i64 y1, i64 w, Op op) {
  const i64 W = bmp.Width(), H = bmp.Height();
  const i64 dx = x1 - x0, dy = y1 - y0;
  if (LineShapes::Holds(dx, dy, w)) {
    const LineShapes::Shape& shape = Lines().Get(dx, dy, w);
    if (shape.Kept) {
      if (shape.Covered.Empty()) return {};
      const i64 top = y0 + shape.Top;
      const bool whole = x0 + shape.Covered.Left >= 0 && x0 + shape.Covered.Right <= W &&
                         top >= 0 && top + static_cast<i64>(shape.Rows.size()) <= H;
      if (whole) {
        std::uint32_t* line = bmp.Data() + top * W + x0;
        for (const auto& [lo, hi] : shape.Rows) {
          if (lo <= hi) MixSpan(line + lo, hi - lo + 1, op);
          line += W;
        }
        const auto c = [](i64 v) { return static_cast<std::int32_t>(v); };
        return {c(x0 + shape.Covered.Left), c(y0 + shape.Covered.Top), c(x0 + shape.Covered.Right),
                c(y0 + shape.Covered.Bottom)};
      }
      Painter paint(bmp);
      const i64 first = std::max<i64>(top, 0);
      const i64 last = std::min<i64>(top + static_cast<i64>(shape.Rows.size()), H) - 1;
      for (i64 y = first; y <= last; ++y) {
        const auto& [lo, hi] = shape.Rows[static_cast<std::size_t>(y - top)];
        if (lo <= hi) paint.Span(y, x0 + lo, x0 + hi, op);
      }
      return paint.Dirty();
    }
  }
  const WideLineRows rows(x0, y0, x1, y1, w);
  const i64 first = std::max<i64>(rows.Top(), 0), last = std::min<i64>(rows.Bottom(), H - 1);
  Painter paint(bmp);
  for (i64 y = first; y <= last; ++y) {
    rows.Row(y, [&](i64 lo, i64 hi) { paint.Span(y, lo, hi, op); });
  }
  return paint.Dirty();
}

// ---- Wide rectangles -------------------------------------------------------------

// A pen of width w >= 2 on the box [L, R) x [T, B): the platform strokes the closed
// path through the pixels (L, T), (R-1, T), (R-1, B-1), (L, B-1) with the wide line's
// bodies and a round join (Disc) at every corner. So each side's band runs from w/2
// outside the box's edge pixels to (w-1)/2 inside, the corners rounded by the discs;
// the interior is [L + (w+1)/2, R-1 - w/2) x [T + (w+1)/2, B-1 - w/2).
TRect WideRectangle(Bitmap& bmp, const Box& box, i64 w, Op outline, const Fill& fill) {
  const i64 H = bmp.Height();
  const Disc disc(w);
  const i64 L = box.L, T = box.T, R = box.R - 1, B = box.B - 1;  // corner pixels
  const i64 h = w / 2;
  const i64 il = L + (w + 1) / 2, ir = R - h - 1, it = T + (w + 1) / 2, ib = B - h - 1;
  const i64 first = std::max<i64>(T - w, 0), last = std::min<i64>(B + w, H - 1);
  const Op inside(fill.PixelMix);
  Painter paint(bmp);
  RowSpans spans;
  for (i64 y = first; y <= last; ++y) {
    spans.Clear();
    i64 l = 0, r = 0;
    if (disc.Row(y - T + h, l, r)) {
      spans.Add(L + l, L + r);
      spans.Add(R + l, R + r);
    }
    if (disc.Row(y - B + h, l, r)) {
      spans.Add(L + l, L + r);
      spans.Add(R + l, R + r);
    }
    if (L < R) {  // top and bottom bodies
      if (y >= T - h && y < T - h + w) spans.Add(L, R - 1);
      if (y >= B - h && y < B - h + w) spans.Add(L, R - 1);
    }
    if (T < B && y >= T && y < B) {  // left and right bodies
      spans.Add(L - h, L - h + w - 1);
      spans.Add(R - h, R - h + w - 1);
    }
    const bool inner = y >= it && y <= ib;
    PaintRow(paint, y, spans, inner ? il : 0, inner ? ir : -1, outline, fill.Pattern, inside);
  }
  return paint.Dirty();
}

// ---- Ellipses --------------------------------------------------------------------

// The ellipse's rows relative to its box: each box row's outline spans and its
// interior span (the filled shape less the outline). A thin pen's outline is the
// walk's pixels; a wide pen's is a Disc at every one of them (the platform strokes
// the closed path through them with round joins).
template <typename T>
class EllipseFigure {
 public:
  static constexpr i64 kExactPen = 512;
  EllipseFigure(i64 w, i64 h, i64 pen) : w_(w), h_(h), pen_(pen), rows_(w, h), disc_(pen) {
    // The bodies of the diagonal steps, relative to the step's first point in the
    // path's order, for the four directions the quarters run in.
    for (int d = 0; d < 4; ++d) {
      BodyCorners(0, 0, kDirX[d], kDirY[d], pen, bodyX_[d], bodyY_[d]);
      for (int i = 0; i < 4; ++i) {
        bodyReach_ = std::max(bodyReach_, bodyY_[d][i] < 0 ? -bodyY_[d][i] : bodyY_[d][i]);
      }
    }
    bodyReach_ += 2;  // the step's own row and the next
    // Each body's spans by row, relative to its step's first point: the polygon
    // rule samples integer points, so a body moved by whole pixels keeps them.
    if (pen_ > 1 && pen_ <= kExactPen) {
      for (int d = 0; d < 4; ++d) {
        const Quad quad(bodyX_[d], bodyY_[d]);
        bodyRows_[d].assign(static_cast<std::size_t>(2 * bodyReach_ + 1), {0, -1});
        for (i64 r = -bodyReach_; r <= bodyReach_; ++r) {
          i64 l = 0, h = -1;
          if (quad.Row(r, l, h)) bodyRows_[d][static_cast<std::size_t>(r + bodyReach_)] = {l, h};
        }
      }
    }
  }

  // Keeps the walk's rows that box rows y0..y1 need once solved.
  void Keep(i64 y0, i64 y1) {
    const i64 r = pen_ <= 1 ? 0 : pen_ + 3;
    y0 = std::max<i64>(0, y0 - r);
    y1 = std::min<i64>(h_ - 1, y1 + r);
    if (y0 > y1) return;
    const i64 a = rows_.StepOf(y0), b = rows_.StepOf(y1);
    const i64 lo = (y0 < h_ / 2 && y1 >= h_ / 2 - 1) ? 0 : std::min(a, b);
    rows_.Keep(lo, std::max(a, b) + 1);
  }

  // Row y of the box (any integer): outline spans into `edge`, interior [il, ir].
  // Only columns vx0..vx1 of the box are wanted (the rest is clipped away): outline
  // pieces wholly outside them may be left out, and when the outline covers all of
  // them the row's outline is just that.
  void Row(i64 y, RowSpans& edge, i64& il, i64& ir, i64 vx0 = std::numeric_limits<i64>::min(),
           i64 vx1 = std::numeric_limits<i64>::max()) const {
    edge.Clear();
    il = 0;
    ir = -1;
    if (pen_ <= 1) {
      if (y < 0 || y >= h_) return;
      AddRuns(y, edge, 0, 0);
    } else {
      const i64 half = disc_.Half();
      // A source row ys reaches row y through disc row y - ys + half.
      const i64 lo = std::max<i64>(0, y - (pen_ - 1 - half)), hi = std::min<i64>(h_ - 1, y + half);
      // The columns the outline may reach at all: are they all wanted?
      const bool all = vx0 <= -pen_ && vx1 >= w_ - 1 + pen_;
      if (all) {
        for (i64 i = 0, n = Samples(lo, hi); i < n; ++i) {
          const i64 ys = Sample(lo, hi, i);
          i64 l = 0, r = 0;
          if (disc_.Row(y - ys + half, l, r)) AddRuns(ys, edge, l, r);
        }
      } else if (Known known;
                 lo <= hi && Search(y, lo, hi, 0, Samples(lo, hi) - 1, vx0, vx1, edge, known)) {
        edge.Clear();
        edge.Add(vx0, vx1);
      }
      if (pen_ <= kExactPen && !(edge.Count() == 1 && edge.Lo(0) <= vx0 && edge.Hi(0) >= vx1)) {
        AddDiagonals(y, edge, vx0, vx1);
      }
    }
    i64 inset = 0;
    if (y >= 0 && y < h_ && rows_.Shape(y, inset)) {
      il = inset;
      ir = w_ - 1 - inset;
    }
  }

 private:
  // The path runs through the quarters top-right (up and left from the middle row),
  // top-left (down and left), bottom-left (down and right), bottom-right (up and
  // right); a diagonal step of the walk between rows m and m + 1 at k is a diagonal
  // step of the path in each quarter, whose body is a small parallelogram.
  static constexpr i64 kDirX[4] = {-1, -1, 1, 1}, kDirY[4] = {-1, 1, 1, -1};
  // Only their columns within vx0..vx1 are added.
  void AddDiagonals(i64 y, RowSpans& edge, i64 vx0, i64 vx1) const {
    const i64 reach = bodyReach_, a = w_ - 1, mid = h_ / 2, last = rows_.LastStep();
    const auto body = [&](int d, i64 sx, i64 sy) {
      const i64 r = y - sy;
      if (r < -bodyReach_ || r > bodyReach_) return;
      const auto& [l, h] = bodyRows_[d][static_cast<std::size_t>(r + bodyReach_)];
      const i64 from = std::max(sx + l, vx0), to = std::min(sx + h, vx1);
      if (l <= h && from <= to) edge.Add(from, to);
    };
    const auto visit = [&](i64 mFirst, i64 mLast, bool bottom) {
      mFirst = std::max<i64>(mFirst, 0);
      mLast = std::min<i64>(mLast, last - 1);
      if (mFirst > mLast) return;
      // The steps' columns lie within [k first, k last + 1] (and their mirror), the
      // bodies within a pen of them: none of them may reach the wanted columns.
      const i64 kLo = rows_.StepOut(mFirst), kHi = rows_.StepOut(mLast) + 1;
      if ((kLo - pen_ > vx1 || kHi + pen_ < vx0) &&
          (a - kHi - pen_ > vx1 || a - kLo + pen_ < vx0)) {
        return;
      }
      for (i64 m = mFirst; m <= mLast; ++m) {
        const i64 k = rows_.StepOut(m);
        if (rows_.StepIn(m + 1) != k + 1) continue;
        if (bottom) {
          const i64 yb = mid + m;
          body(2, k, yb);              // bottom-left, from row m
          body(3, a - k - 1, yb + 1);  // bottom-right, from row m + 1
        } else {
          const i64 yt = h_ - 1 - mid - m;
          body(0, a - k, yt);      // top-right, from row m
          body(1, k + 1, yt - 1);  // top-left, from row m + 1
        }
      }
    };
    visit(y - mid - reach, y - mid + reach, true);
    visit(h_ - 1 - mid - y - reach, h_ - 1 - mid - y + reach, false);
  }

  // The source rows a row's outline is made of: every row lo..hi for pens up to
  // kExactPen; wider pens take lo, hi and the multiples of a stride between them
  // (about kExactPen rows): their outlines are approximate, but cost stays
  // bounded, and neighbouring rows take the same rows, which the walk keeps.
  i64 Stride() const { return std::max<i64>(1, (pen_ - 1 + kExactPen) / kExactPen); }
  i64 Samples(i64 lo, i64 hi) const {
    if (lo > hi) return 0;
    const i64 s = Stride();
    if (s == 1) return hi - lo + 1;
    const i64 first = lo - lo % s + s;  // lo >= 0
    return (hi > first ? (hi - 1 - first) / s + 1 : 0) + (hi > lo ? 2 : 1);
  }
  i64 Sample(i64 lo, i64 hi, i64 i) const {
    const i64 s = Stride();
    if (s == 1 || i == 0) return lo + i;
    const i64 first = lo - lo % s + s;
    const i64 ys = first + (i - 1) * s;
    return ys < hi ? ys : hi;
  }

  // Adds the pieces of samples i0..i1 (of source rows lo..hi) that may reach
  // columns vx0..vx1 of row y, skipping runs of samples that cannot: their
  // outline's columns and the disc rows they reach through bound where they can
  // lie. True as soon as one piece covers all of vx0..vx1.
  // `known` is a piece of the row's outline found so far (empty: lo > hi): samples
  // whose pieces can only add to it are skipped too.
  struct Known {
    i64 Lo = 0, Hi = -1;
    // Whether the columns from..to of vx0..vx1 are all known, or none is wanted.
    bool Holds(i64 from, i64 to, i64 vx0, i64 vx1) const {
      from = std::max(from, vx0);
      to = std::min(to, vx1);
      return from > to || (Lo <= from && to <= Hi);
    }
    void Add(i64 from, i64 to) {
      if (Lo > Hi) {
        Lo = from;
        Hi = to;
      } else if (from <= Hi + 1 && to + 1 >= Lo) {
        Lo = std::min(Lo, from);
        Hi = std::max(Hi, to);
      } else if (to - from > Hi - Lo) {
        Lo = from;
        Hi = to;
      }
    }
  };
  static constexpr i64 kLeaves = 8;
  bool Search(i64 y, i64 lo, i64 hi, i64 i0, i64 i1, i64 vx0, i64 vx1, RowSpans& edge,
              Known& known) const {
    const i64 ya = Sample(lo, hi, i0), yb = Sample(lo, hi, i1);
    const i64 half = disc_.Half(), a = w_ - 1, wide = pen_ - 1 - half;
    // A few samples of a tabled disc: each on its own, cheaper than their bounds.
    if (i0 < i1 && i1 - i0 < kLeaves && pen_ <= kExactPen) {
      for (i64 i = i0; i <= i1; ++i) {
        if (Search(y, lo, hi, i, i, vx0, vx1, edge, known)) return true;
      }
      return false;
    }
    if (i0 == i1) {
      i64 l = 0, r = 0, k0 = 0, k1 = 0;
      if (!disc_.Row(y - ya + half, l, r) || !rows_.Outline(ya, k0, k1)) return false;
      // Only the wanted columns of the pieces: the rest would merely crowd the row.
      const auto add = [&](i64 from, i64 to) {
        from = std::max(from, vx0);
        to = std::min(to, vx1);
        if (from > to) return;
        edge.Add(from, to);
        known.Add(from, to);
      };
      add(k0 + l, k1 + r);
      add(a - k1 + l, a - k0 + r);
      return known.Lo <= vx0 && known.Hi >= vx1;
    }
    // The walk's rows of ya..yb: its k grows away from the middle rows.
    const i64 ma = rows_.StepOf(ya), mb = rows_.StepOf(yb);
    const i64 mLo = (ya < h_ / 2 && yb >= h_ / 2) ? 0 : std::min(ma, mb);
    const i64 mHi = std::min(std::max(ma, mb), rows_.LastStep());
    if (mLo > mHi) return false;
    const i64 inset = disc_.InsetAtLeast(y - yb + half, y - ya + half);
    if (inset == Disc::kNoRow) return false;
    const i64 k0 = rows_.StepIn(mLo), k1 = rows_.StepOut(mHi);
    if (known.Holds(k0 + inset - half, k1 + wide - inset, vx0, vx1) &&
        known.Holds(a - k1 + inset - half, a - k0 + wide - inset, vx0, vx1)) {
      return false;
    }
    // The half nearer row y first: its disc rows are the widest.
    const i64 mid = i0 + (i1 - i0) / 2;
    if (Sample(lo, hi, mid) < y) {
      return Search(y, lo, hi, mid + 1, i1, vx0, vx1, edge, known) ||
             Search(y, lo, hi, i0, mid, vx0, vx1, edge, known);
    }
    return Search(y, lo, hi, i0, mid, vx0, vx1, edge, known) ||
           Search(y, lo, hi, mid + 1, i1, vx0, vx1, edge, known);
  }

  void AddRuns(i64 y, RowSpans& edge, i64 l, i64 r) const {
    i64 k0 = 0, k1 = 0;
    if (!rows_.Outline(y, k0, k1)) return;
    edge.Add(k0 + l, k1 + r);
    edge.Add(w_ - 1 - k1 + l, w_ - 1 - k0 + r);
  }

  i64 w_, h_, pen_;
  EllipseRowsOf<T> rows_;
  Disc disc_;
  i64 bodyX_[4][4], bodyY_[4][4];
  i64 bodyReach_ = 0;  // how many rows a body reaches from its step's first row
  std::vector<std::pair<i64, i64>> bodyRows_[4];
};

template <typename T>
TRect PaintEllipse(Bitmap& bmp, const Box& box, i64 pen, Op outline, const Fill& fill) {
  const i64 w = box.R - box.L, h = box.B - box.T;
  EllipseFigure<T> figure(w, h, pen);
  const i64 reach = pen <= 1 ? 0 : pen;
  const i64 first = std::max<i64>(box.T - reach, 0);
  const i64 last = std::min<i64>(box.B - 1 + reach, bmp.Height() - 1);
  figure.Keep(first - box.T, last - box.T);
  const Op inside(fill.PixelMix);
  Painter paint(bmp);
  RowSpans edge, placed;
  for (i64 y = first; y <= last; ++y) {
    i64 il = 0, ir = -1;
    figure.Row(y - box.T, edge, il, ir, -box.L, bmp.Width() - 1 - box.L);
    placed.Clear();
    for (int i = 0; i < edge.Count(); ++i) placed.Add(box.L + edge.Lo(i), box.L + edge.Hi(i));
    PaintRow(paint, y, placed, box.L + il, box.L + ir, outline, fill.Pattern, inside);
  }
  return paint.Dirty();
}

// ---- Ellipse shapes drawn again --------------------------------------------------

// The spans of an ellipse relative to its box depend only on the box's width and
// height and the pen width, not on where the box is. The last few shapes keep
// their spans, so a shape drawn again (a ball at every step, a dot of its trail) is
// only painted, not solved. Shapes of up to kMaxRows rows whose rows have at most
// kPieces outline and interior pieces are kept; others are solved for their
// visible rows each time, as their pixels cost far more than their rows anyway.
// Each thread has its own cache.
class ShapeCache {
 public:
  static constexpr i64 kMaxRows = 256;
  // One row relative to the box's left edge: outline over [A, B), the interior over
  // [B, C) when Inner (else nothing there), outline over [C, D). Every row of an
  // ellipse has this form but for rare shapes, which are not kept.
  struct Row {
    std::int32_t A = 0, B = 0, C = 0, D = 0;
    bool Inner = false;
  };
  struct Shape {
    i64 W = 0, H = 0, Pen = 0;   // W == 0: unused
    bool Kept = false;           // false: some row has another form; not kept
    i64 Reach = 0;               // the rows above (and columns left of) the box it covers
    std::vector<Row> Rows;       // from box row -Reach
    TRect Covered, EdgeCovered;  // relative to the box; all pieces, the outline alone
  };

  static bool Holds(i64 w, i64 h, i64 pen) {
    return w < kSmallFigure && pen < kSmallFigure && h + 2 * pen <= kMaxRows;
  }

  // The shape of a w x h box with the pen (Holds(w, h, pen), w, h >= 3).
  const Shape& Get(i64 w, i64 h, i64 pen) {
    for (const Shape& s : slots_) {
      if (s.W == w && s.H == h && s.Pen == pen) return s;
    }
    Shape& s = slots_[next_];
    next_ = (next_ + 1) % kSlots;
    s.W = w;
    s.H = h;
    s.Pen = pen;
    s.Kept = Solve(s);
    return s;
  }

 private:
  static bool Solve(Shape& s) {
    s.Reach = s.Pen <= 1 ? 0 : s.Pen;
    s.Rows.assign(static_cast<std::size_t>(s.H + 2 * s.Reach), Row{});
    s.Covered = s.EdgeCovered = TRect{};
    EllipseFigure<i64> figure(s.W, s.H, s.Pen);
    figure.Keep(-s.Reach, s.H + s.Reach);
    const auto c = [](i64 v) { return static_cast<std::int32_t>(v); };
    RowSpans edge;
    for (i64 r = 0; r < static_cast<i64>(s.Rows.size()); ++r) {
      const i64 y = r - s.Reach;
      i64 il = 0, ir = -1;
      figure.Row(y, edge, il, ir);
      edge.Compact();
      // The interior less the outline, as one piece at most.
      i64 innerLo = 0, innerHi = -1;
      int innerPieces = 0;
      i64 x = il;
      const auto inner = [&](i64 lo, i64 hi) {
        if (lo > hi) return;
        innerLo = lo;
        innerHi = hi;
        ++innerPieces;
      };
      for (int i = 0; i < edge.Count() && x <= ir; ++i) {
        if (edge.Hi(i) < x) continue;
        if (edge.Lo(i) > ir) break;
        inner(x, edge.Lo(i) - 1);
        x = edge.Hi(i) + 1;
      }
      if (x <= ir) inner(x, ir);
      if (innerPieces > 1) return false;
      Row& row = s.Rows[static_cast<std::size_t>(r)];
      const int n = edge.Count();
      const bool hasInner = innerPieces == 1;
      if (n == 0) {
        if (hasInner) row = {c(innerLo), c(innerLo), c(innerHi + 1), c(innerHi + 1), true};
      } else if (n == 1) {
        const i64 lo = edge.Lo(0), hi = edge.Hi(0);
        if (!hasInner) {
          row = {c(lo), c(hi + 1), c(hi + 1), c(hi + 1), false};
        } else if (innerLo == hi + 1) {
          row = {c(lo), c(hi + 1), c(innerHi + 1), c(innerHi + 1), true};
        } else if (innerHi + 1 == lo) {
          row = {c(innerLo), c(innerLo), c(lo), c(hi + 1), true};
        } else {
          return false;
        }
      } else if (n == 2) {
        const i64 gapLo = edge.Hi(0) + 1, gapHi = edge.Lo(1) - 1;
        if (hasInner && (innerLo != gapLo || innerHi != gapHi)) return false;
        row = {c(edge.Lo(0)), c(gapLo), c(gapHi + 1), c(edge.Hi(1) + 1), hasInner};
      } else {
        return false;
      }
      const auto cover = [&](TRect& t, std::int32_t lo, std::int32_t hi) {
        if (lo < hi) t = t.United({lo, c(y), hi, c(y + 1)});
      };
      cover(s.EdgeCovered, row.A, row.B);
      cover(s.EdgeCovered, row.C, row.D);
      cover(s.Covered, row.A, row.B);
      cover(s.Covered, row.C, row.D);
      if (row.Inner) cover(s.Covered, row.B, row.C);
    }
    return true;
  }

  static constexpr int kSlots = 4;
  std::array<Shape, kSlots> slots_;
  int next_ = 0;
};

ShapeCache& Shapes() {
  thread_local ShapeCache cache;
  return cache;
}

// Paints a kept shape in its box. A solid or unfilled figure wholly inside the
// picture needs no clipping, and its changed rectangle is the shape's own (a hatch
// depends on where the box is); anything else goes through the clipping painter.
TRect PaintShape(Bitmap& bmp, const Box& box, const ShapeCache::Shape& shape, Op outline,
                 const Fill& fill) {
  const Op inside(fill.PixelMix);
  const i64 reach = shape.Reach;
  const bool whole = box.L - reach >= 0 && box.T - reach >= 0 && box.R + reach <= bmp.Width() &&
                     box.B + reach <= bmp.Height();
  const bool solid = fill.Pattern == FillPattern::Solid;
  if (whole && (solid || fill.Pattern == FillPattern::None)) {
    const TRect& covered = solid ? shape.Covered : shape.EdgeCovered;
    if (covered.Empty()) return {};
    const i64 stride = bmp.Width();
    std::uint32_t* line = bmp.Data() + (box.T - reach) * stride + box.L;
    for (const ShapeCache::Row& row : shape.Rows) {
      MixSpan(line + row.A, row.B - row.A, outline);
      if (solid && row.Inner) MixSpan(line + row.B, row.C - row.B, inside);
      MixSpan(line + row.C, row.D - row.C, outline);
      line += stride;
    }
    const auto c = [](i64 v) { return static_cast<std::int32_t>(v); };
    return {c(box.L + covered.Left), c(box.T + covered.Top), c(box.L + covered.Right),
            c(box.T + covered.Bottom)};
  }
  Painter paint(bmp);
  const i64 top = box.T - reach;
  const i64 first = std::max<i64>(top, 0);
  const i64 last = std::min<i64>(top + static_cast<i64>(shape.Rows.size()), bmp.Height()) - 1;
  for (i64 y = first; y <= last; ++y) {
    const ShapeCache::Row& row = shape.Rows[static_cast<std::size_t>(y - top)];
    if (row.A < row.B) paint.Span(y, box.L + row.A, box.L + row.B - 1, outline);
    if (row.Inner && row.B < row.C) {
      paint.Pattern(y, box.L + row.B, box.L + row.C - 1, fill.Pattern, inside);
    }
    if (row.C < row.D) paint.Span(y, box.L + row.C, box.L + row.D - 1, outline);
  }
  return paint.Dirty();
}

}  // namespace

bool PatternHas(FillPattern p, std::int64_t x, std::int64_t y) {
  return ((PatternRow(p, y) >> (x & 7)) & 1u) != 0;
}

TRect Line(Bitmap& bmp, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
           std::int32_t width, Mix mix) {
  if (bmp.Width() <= 0 || bmp.Height() <= 0) return {};
  const Op op(mix);
  if (width <= 1) return ThinLine(bmp, x0, y0, x1, y1, op);
  return WideLine(bmp, x0, y0, x1, y1, width, op);
}

namespace {

// Whether nothing a figure on the box draws can lie on the bitmap: its pixels stay
// within `reach` of the box.
bool OutOfSight(const Box& box, i64 reach, const Bitmap& bmp) {
  return box.R + reach <= 0 || box.B + reach <= 0 || box.L - reach >= bmp.Width() ||
         box.T - reach >= bmp.Height();
}

TRect ThinRectangle(Bitmap& bmp, const Box& box, Mix outline, const Fill& fill) {
  // A thin pen's box of one pixel has no room for an outline and an inside: it
  // draws nothing, as the platform's own rectangles do.
  if (box.R - box.L == 1 && box.B - box.T == 1) return {};
  const Op edge(outline), inside(fill.PixelMix);
  Painter paint(bmp);
  // The outline is the border row and column of the box; the interior the rest.
  const i64 topEnd = std::min(box.T + 1, box.B);
  const i64 bottomStart = std::max(box.B - 1, topEnd);
  const i64 leftEnd = std::min(box.L + 1, box.R);
  const i64 rightStart = std::max(box.R - 1, leftEnd);
  const i64 rowFirst = std::max<i64>(box.T, 0);
  const i64 rowLast = std::min<i64>(box.B, bmp.Height()) - 1;
  for (i64 y = rowFirst; y <= rowLast; ++y) {
    if (y < topEnd || y >= bottomStart) {
      paint.Span(y, box.L, box.R - 1, edge);
      continue;
    }
    paint.Span(y, box.L, leftEnd - 1, edge);
    paint.Pattern(y, leftEnd, rightStart - 1, fill.Pattern, inside);
    paint.Span(y, rightStart, box.R - 1, edge);
  }
  return paint.Dirty();
}

TRect AnyRectangle(Bitmap& bmp, const Box& box, i64 pen, Mix outline, const Fill& fill) {
  if (box.Empty() || OutOfSight(box, pen, bmp)) return {};
  if (pen <= 1) return ThinRectangle(bmp, box, outline, fill);
  return WideRectangle(bmp, box, pen, Op(outline), fill);
}

}  // namespace

TRect Rectangle(Bitmap& bmp, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                std::int32_t penWidth, Mix outline, const Fill& fill) {
  return AnyRectangle(bmp, Box(x1, y1, x2, y2), std::max<std::int32_t>(penWidth, 1), outline, fill);
}

TRect Ellipse(Bitmap& bmp, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::int32_t penWidth, Mix outline, const Fill& fill) {
  const Box box(x1, y1, x2, y2);
  const i64 p = std::max<std::int32_t>(penWidth, 1);
  const i64 w = box.R - box.L, h = box.B - box.T;
  if (w <= 2 || h <= 2) return AnyRectangle(bmp, box, p, outline, fill);
  if (OutOfSight(box, p, bmp)) return {};
  if (ShapeCache::Holds(w, h, p)) {
    const ShapeCache::Shape& shape = Shapes().Get(w, h, p);
    if (shape.Kept) return PaintShape(bmp, box, shape, Op(outline), fill);
  }
  if (w < kSmallFigure && h < kSmallFigure) {
    return PaintEllipse<i64>(bmp, box, p, Op(outline), fill);
  }
  if (w < kBigFigure && h < kBigFigure) return PaintEllipse<Big>(bmp, box, p, Op(outline), fill);
  return PaintEllipse<Huge>(bmp, box, p, Op(outline), fill);
}

EllipseRow EllipseRowOf(std::int64_t w, std::int64_t h, std::int64_t y) {
  EllipseRow row;
  const auto fill = [&](const auto& rows) {
    row.HasOutline = rows.Outline(y, row.K0, row.K1);
    row.HasShape = rows.Shape(y, row.Inset);
  };
  if (w < kSmallFigure && h < kSmallFigure) {
    fill(EllipseRowsOf<i64>(w, h));
  } else if (w < kBigFigure && h < kBigFigure) {
    fill(EllipseRowsOf<Big>(w, h));
  } else {
    fill(EllipseRowsOf<Huge>(w, h));
  }
  return row;
}

TRect FillRect(Bitmap& bmp, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
               std::uint32_t rgb) {
  const TRect r =
      TRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}.Intersected(
          bmp.Bounds());
  if (r.Empty()) return {};
  const std::uint32_t colour = rgb & kRgbMask;
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
    std::fill(bmp.Row(y) + r.Left, bmp.Row(y) + r.Right, colour);
  }
  return r;
}

TRect BlendMask(Bitmap& bmp, std::int64_t x, std::int64_t y, const AlphaMask& mask,
                std::uint32_t rgb) {
  if (mask.Data == nullptr || mask.Width <= 0 || mask.Height <= 0) return {};
  const i64 W = bmp.Width(), H = bmp.Height();
  // Rejecting positions at or past the far edge first keeps x + Width from overflowing.
  if (x >= W || y >= H) return {};
  const i64 c0 = std::max<i64>(x, 0), c1 = std::min<i64>(x + mask.Width, W);
  const i64 r0 = std::max<i64>(y, 0), r1 = std::min<i64>(y + mask.Height, H);
  if (c0 >= c1 || r0 >= r1) return {};
  const std::uint32_t sr = (rgb >> 16) & 0xFF, sg = (rgb >> 8) & 0xFF, sb = rgb & 0xFF;
  for (i64 py = r0; py < r1; ++py) {
    std::uint32_t* row = bmp.Row(static_cast<std::int32_t>(py));
    const std::uint8_t* m = mask.Data + static_cast<std::size_t>(py - y) * mask.Width;
    for (i64 px = c0; px < c1; ++px) {
      const std::uint32_t a = m[px - x];
      if (a == 0) continue;
      const std::uint32_t d = row[px];
      const std::uint32_t na = 255 - a;
      // Per channel (s*a + d*(255-a)) / 255, rounded: exact at a = 255 and a = 0.
      const std::uint32_t r = (sr * a + ((d >> 16) & 0xFF) * na + 127) / 255;
      const std::uint32_t g = (sg * a + ((d >> 8) & 0xFF) * na + 127) / 255;
      const std::uint32_t b = (sb * a + (d & 0xFF) * na + 127) / 255;
      row[px] = (r << 16) | (g << 8) | b;
    }
  }
  return {static_cast<std::int32_t>(c0), static_cast<std::int32_t>(r0),
          static_cast<std::int32_t>(c1), static_cast<std::int32_t>(r1)};
}

}  // namespace tk::raster
