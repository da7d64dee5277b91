#include "toolkit/Raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace tk::raster {
namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;
// 128-bit integers carry the exact geometry of figures whose corners lie anywhere in
// the int32 range; small figures take 64-bit paths instead.
__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

constexpr std::uint32_t kRgbMask = 0xFFFFFFu;

// Floor and ceiling of a / b for b > 0.
template <typename T>
T FloorDiv(T a, T b) {
  const T q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
template <typename T>
T CeilDiv(T a, T b) {
  const T q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

// Integer square roots: a floating-point estimate corrected to the exact floor.
u64 Isqrt64(u64 v) {  // v < 2^62
  u64 r = static_cast<u64>(std::sqrt(static_cast<double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}
u128 Isqrt128(u128 v) {  // v < 2^127, so the root and its successor squared fit
  u128 r = static_cast<u64>(std::sqrt(static_cast<long double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}
// Roots of small values from a table: the end discs of pens up to 32 pixels wide.
constexpr int kRootTableSize = 4096;
constexpr auto kRootTable = [] {
  std::array<std::uint8_t, kRootTableSize> t{};
  std::uint32_t r = 0;
  for (std::uint32_t v = 0; v < kRootTableSize; ++v) {
    while ((r + 1) * (r + 1) <= v) ++r;
    t[v] = static_cast<std::uint8_t>(r);
  }
  return t;
}();

template <typename T>
T IsqrtOf(T v) {  // v >= 0
  if (v < kRootTableSize) return kRootTable[static_cast<std::size_t>(v)];
  if (v < (T{1} << 62)) return static_cast<T>(Isqrt64(static_cast<u64>(v)));
  if constexpr (sizeof(T) > sizeof(u64)) {
    return static_cast<T>(Isqrt128(static_cast<u128>(v)));
  } else {
    return 0;  // not reached: 64-bit callers stay below 2^62
  }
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
        first = std::max<i64>(
            first, static_cast<i64>(CeilDiv<i128>(i128{twoN} * offLo - bias, i128{twoDm})));
      }
      if (offHi < dm) {
        last = std::min<i64>(last, static_cast<i64>(FloorDiv<i128>(
                                       i128{twoN} * (offHi + 1) - bias - 1, i128{twoDm})));
      }
      if (first > last) return {};
    }

    // Error term at the first visible step: off = num / 2n, err = num mod 2n.
    if (first > 0) {
      const i128 num = i128{twoDm} * first + bias;
      off = static_cast<i64>(num / twoN);
      err = static_cast<i64>(num % twoN);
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

// floor(N / c) and ceil(N / c) for N = n0, n0 + step, n0 + 2 step, ... (c > 0), kept
// by additions as the rows advance.
template <typename T>
class DivWalk {
 public:
  DivWalk(T n0, T step, T c)
      : c_(c),
        q_(FloorDiv<T>(n0, c)),
        r_(n0 - q_ * c),
        sq_(FloorDiv<T>(step, c)),
        sr_(step - sq_ * c) {}
  T Floor() const { return q_; }
  T Ceil() const { return r_ != 0 ? q_ + 1 : q_; }
  void Next() {
    q_ += sq_;
    r_ += sr_;
    if (r_ >= c_) {
      r_ -= c_;
      ++q_;
    }
  }

 private:
  T c_, q_, r_, sq_, sr_;
};

// The integers q with c*q in [a, b], on successive rows where a and b both grow by
// `step`: bounds walked by DivWalk, or for c == 0 the plain test of 0 in [a, b].
template <typename T>
class Slab {
 public:
  Slab(T c, T a, T b, T step)
      : flat_(c == 0),
        a_(a),
        b_(b),
        step_(step),
        lo_(c < 0 ? -b : a, c < 0 ? -step : step, flat_ ? T{1} : (c < 0 ? -c : c)),
        hi_(c < 0 ? -a : b, c < 0 ? -step : step, flat_ ? T{1} : (c < 0 ? -c : c)) {}
  // Narrows [lo, hi] to this row's solutions; false when none is left.
  bool Narrow(T& lo, T& hi) const {
    if (flat_) return a_ <= 0 && 0 <= b_;
    lo = std::max(lo, lo_.Ceil());
    hi = std::min(hi, hi_.Floor());
    return lo <= hi;
  }
  void Next() {
    if (flat_) {
      a_ += step_;
      b_ += step_;
    } else {
      lo_.Next();
      hi_.Next();
    }
  }

 private:
  bool flat_;
  T a_, b_, step_;
  DivWalk<T> lo_, hi_;
};

// A pen of width w >= 2: every pixel whose centre lies within w/2 of the segment.
// Distances are doubled so all quantities are integers: for pixel (px, py) the point
// Q = 2*(px, py) + (s, s) - 2*(x0, y0) is measured against the segment from 0 to 2*D,
// D = (x1 - x0, y1 - y0). For even widths s = 1 moves the pixel centres half a pixel
// off the segment, so horizontal and vertical lines cover exactly w rows or columns.
// Each row is one span: the union of the two end discs and the band along the
// segment, which is convex, so it is the hull of the three pieces. On a row,
// Qy is fixed and the band is two linear conditions on Qx:
//   projection   0 <= dx*Qx + dy*Qy <= 2|D|^2
//   distance     |dx*Qy - dy*Qx| <= isqrt(w^2 |D|^2)  (the cross product is an integer)
// whose bounds move by fixed amounts from row to row. T is int64 when every quantity
// fits (see Line), else int128.
template <typename T>
TRect WideLine(Bitmap& bmp, i64 x0, i64 y0, i64 x1, i64 y1, i64 w, Op op) {
  const i64 W = bmp.Width(), H = bmp.Height();
  const i64 s = (w % 2 == 0) ? 1 : 0;
  // Rows where Qy = 2*py + s - 2*y0 lies within w of the segment's vertical extent.
  const i64 qyMin = std::min<i64>(0, 2 * (y1 - y0)) - w;
  const i64 qyMax = std::max<i64>(0, 2 * (y1 - y0)) + w;
  const i64 pyFirst = std::max<i64>(0, CeilDiv<i64>(qyMin - s + 2 * y0, 2));
  const i64 pyLast = std::min<i64>(H - 1, FloorDiv<i64>(qyMax - s + 2 * y0, 2));
  if (pyFirst > pyLast) return {};

  const T dx = static_cast<T>(x1 - x0), dy = static_cast<T>(y1 - y0);
  const T w2 = static_cast<T>(w) * w;
  const T len2 = dx * dx + dy * dy;
  const T reach = len2 == 0 ? T{0} : IsqrtOf<T>(w2 * len2);
  const T ox = static_cast<T>(s - 2 * x0);  // Qx = 2*px + ox
  const T big = T{1} << 40;                 // beyond any visible Qx
  T qy = static_cast<T>(2 * pyFirst + s - 2 * y0);
  Slab<T> projection(dx, -dy * qy, 2 * len2 - dy * qy, -2 * dy);
  Slab<T> distance(dy, dx * qy - reach, dx * qy + reach, 2 * dx);

  Painter paint(bmp);

  for (i64 py = pyFirst; py <= pyLast; ++py, qy += 2) {
    T lo = big, hi = -big;
    if (const T r = w2 - qy * qy; r >= 0) {
      const T h = IsqrtOf<T>(r);
      lo = -h;
      hi = h;
    }
    if (len2 != 0) {
      const T qb = qy - 2 * dy;
      if (const T r = w2 - qb * qb; r >= 0) {
        const T h = IsqrtOf<T>(r);
        lo = std::min(lo, 2 * dx - h);
        hi = std::max(hi, 2 * dx + h);
      }
      T bl = -big, bh = big;
      if (projection.Narrow(bl, bh) && distance.Narrow(bl, bh)) {
        lo = std::min(lo, bl);
        hi = std::max(hi, bh);
      }
      projection.Next();
      distance.Next();
    }
    if (lo > hi) continue;
    const T pxLo = std::max<T>(0, CeilDiv<T>(lo - ox, 2));
    const T pxHi = std::min<T>(W - 1, FloorDiv<T>(hi - ox, 2));
    if (pxLo <= pxHi) paint.Span(py, static_cast<i64>(pxLo), static_cast<i64>(pxHi), op);
  }
  return paint.Dirty();
}

// ---- Ellipses --------------------------------------------------------------------

// Half-widths of the rows of one ellipse: for 0 <= v < b, the largest h >= 0 with
// h^2 b^2 <= a^2 (b^2 - v^2), which is the half-width (doubled units) of the row at
// doubled distance v from the centre of the ellipse with doubled semi-axes a, b
// (below 2^32; U must hold a^2 b^2). The root a*sqrt(b^2 - v^2)/b in double precision
// carries a few units of rounding error relative to a value below 2^32, so it is
// within about 2^-19 of the true root: its floor is off by at most one, and one exact
// integer check on either side settles it.
template <typename U>
class HalfWidths {
 public:
  HalfWidths(u64 a, u64 b)
      : a_(a),
        a2_(static_cast<U>(a) * a),
        b_(b),
        b2_(static_cast<U>(b) * b),
        ratio_(static_cast<double>(a) / static_cast<double>(b)) {}

  u64 operator()(u64 v) const {
    const u64 rest = (b_ - v) * (b_ + v);  // b^2 - v^2 < 2^64
    const U limit = a2_ * rest;
    const auto fits = [&](u64 k) { return static_cast<U>(k) * k * b2_ <= limit; };
    // Signed conversion is the cheap one; rest reaches 2^63 only for huge boxes.
    const double r = rest < (u64{1} << 63) ? static_cast<double>(static_cast<i64>(rest))
                                           : static_cast<double>(rest);
    u64 h = static_cast<u64>(std::min(ratio_ * std::sqrt(r), static_cast<double>(a_)));
    if (!fits(h)) {
      --h;  // h >= 1 here, since fits(0) holds
    } else if (h < a_ && fits(h + 1)) {
      ++h;
    }
    return h;
  }

 private:
  u64 a_;
  U a2_;
  u64 b_;
  U b2_;
  double ratio_;
};

// Pixel (px, py) is in the ellipse inscribed in box [L, R) x [T, B) when, with
// u = 2*px + 1 - (L + R), v = 2*py + 1 - (T + B), A = R - L, Bh = B - T:
// u^2 Bh^2 + v^2 A^2 <= A^2 Bh^2. The shrunk ellipse has axes A - 2p and Bh - 2p.
// Solves rows rowFirst..rowLast (inside the box) and hands each row that has pixels
// to emit(py, ol, orr, il, ir): the row covers columns ol..orr, of which il..ir are
// the interior when il <= ir (il > ir: the whole row is outline).
template <typename U, typename Emit>
void SolveEllipseRows(const Box& box, i64 pen, i64 rowFirst, i64 rowLast, Emit&& emit) {
  const u64 a = static_cast<u64>(box.R - box.L), b = static_cast<u64>(box.B - box.T);
  const i64 ai = static_cast<i64>(a) - 2 * pen, bi = static_cast<i64>(b) - 2 * pen;
  const bool hasInner = ai > 0 && bi > 0;
  HalfWidths<U> outerWidth(a, b);
  HalfWidths<U> innerWidth(hasInner ? static_cast<u64>(ai) : 1,
                           hasInner ? static_cast<u64>(bi) : 1);
  const i64 sumX = box.L + box.R, sumY = box.T + box.B;

  // Rows py and sumY - 1 - py are mirror images (v and -v), so each pair is solved
  // once. Rows are solved a chunk at a time before any is handed on: the solutions
  // are independent of each other, and a loop of nothing else lets them overlap.
  constexpr int kChunk = 64;
  i64 rows[kChunk];
  u64 vs[kChunk], outerH[kChunk], innerH[kChunk];
  i64 py = rowFirst;
  while (py <= rowLast) {
    int n = 0;
    for (; py <= rowLast && n < kChunk; ++py) {
      const i64 mirror = sumY - 1 - py;
      if (mirror < py && mirror >= rowFirst) continue;  // handed on with its mirror
      const i64 v2 = 2 * py + 1 - sumY;
      rows[n] = py;
      vs[n++] = static_cast<u64>(v2 < 0 ? -v2 : v2);  // < b inside the box
    }
    for (int k = 0; k < n; ++k) outerH[k] = outerWidth(vs[k]);
    if (hasInner) {
      for (int k = 0; k < n; ++k) {
        innerH[k] = vs[k] < static_cast<u64>(bi) ? innerWidth(vs[k]) : 0;
      }
    }
    for (int k = 0; k < n; ++k) {
      const i64 h = static_cast<i64>(outerH[k]);
      const i64 ol = CeilDiv<i64>(sumX - 1 - h, 2), orr = FloorDiv<i64>(sumX - 1 + h, 2);
      if (ol > orr) continue;  // no pixel centre on this row, nor on its mirror
      i64 il = 0, ir = -1;
      if (hasInner && vs[k] < static_cast<u64>(bi)) {
        const i64 hi = static_cast<i64>(innerH[k]);
        il = CeilDiv<i64>(sumX - 1 - hi, 2);
        ir = FloorDiv<i64>(sumX - 1 + hi, 2);
      }
      const i64 row = rows[k], mirror = sumY - 1 - row;
      emit(row, ol, orr, il, ir);
      if (mirror > row && mirror <= rowLast) emit(mirror, ol, orr, il, ir);
    }
  }
}

// One row of an ellipse: outline over ol..orr except the interior il..ir (when
// il <= ir), which gets the fill.
void PaintEllipseRow(Painter& paint, i64 py, i64 ol, i64 orr, i64 il, i64 ir, Op outline,
                     FillPattern pattern, Op inside) {
  if (il > ir) {
    paint.Span(py, ol, orr, outline);
    return;
  }
  paint.Span(py, ol, il - 1, outline);
  paint.Pattern(py, il, ir, pattern, inside);
  paint.Span(py, ir + 1, orr, outline);
}

template <typename U>
TRect EllipseRows(Bitmap& bmp, const Box& box, i64 pen, Op outline, const Fill& fill) {
  Painter paint(bmp);
  const Op inside(fill.PixelMix);
  const i64 rowFirst = std::max<i64>(box.T, 0);
  const i64 rowLast = std::min<i64>(box.B, bmp.Height()) - 1;
  SolveEllipseRows<U>(box, pen, rowFirst, rowLast, [&](i64 py, i64 ol, i64 orr, i64 il, i64 ir) {
    PaintEllipseRow(paint, py, ol, orr, il, ir, outline, fill.Pattern, inside);
  });
  return paint.Dirty();
}

// ---- Ellipse shapes drawn again --------------------------------------------------

// The spans of an ellipse relative to the top-left corner of its box depend only on
// the box's width and height and the pen width, not on where the box is. The last
// few shapes keep their spans, so a shape drawn again (a ball at every step, a dot
// of its trail) is only painted, not solved. Shapes of up to kMaxRows rows are kept;
// larger ones are solved for their visible rows each time, as their pixels cost far
// more than their rows anyway. Each thread has its own cache (16 KiB at most).

// One row relative to the box's left edge: columns OL..OR, of which IL..IR are the
// interior when IL <= IR; no pixel at all when OL > OR.
struct ShapeRow {
  std::int32_t OL = 0, OR = -1, IL = 0, IR = -1;
};

struct EllipseShape {
  i64 A = 0, B = 0, Pen = 0;  // box width and height, pen width (>= 1); A == 0: unused
  std::vector<ShapeRow> Rows;
  // All the shape's pixels, and its outline's alone, relative to the box; empty
  // when there are none.
  TRect Covered, OutlineCovered;
};

class ShapeCache {
 public:
  static constexpr i64 kMaxRows = 256;
  static constexpr i64 kMaxWidth = i64{1} << 16;  // the 64-bit solver's limit

  static bool Holds(i64 a, i64 b) { return a < kMaxWidth && b <= kMaxRows; }

  // The shape of box width a, height b and pen width pen (Holds(a, b), pen >= 1).
  const EllipseShape& Get(i64 a, i64 b, i64 pen) {
    for (const EllipseShape& s : slots_) {
      if (s.A == a && s.B == b && s.Pen == pen) return s;
    }
    EllipseShape& s = slots_[next_];
    next_ = (next_ + 1) % kSlots;
    s.A = a;
    s.B = b;
    s.Pen = pen;
    s.Rows.assign(static_cast<std::size_t>(b), ShapeRow{});
    // The box at the origin: every quantity below is relative to its top-left corner.
    const auto c = [](i64 v) { return static_cast<std::int32_t>(v); };
    s.Covered = s.OutlineCovered = TRect{};
    const auto cover = [&](TRect& r, i64 row, i64 x0, i64 x1) {
      if (x0 <= x1) r = r.United({c(x0), c(row), c(x1 + 1), c(row + 1)});
    };
    SolveEllipseRows<u64>(Box(0, 0, c(a), c(b)), pen, 0, b - 1,
                          [&](i64 row, i64 ol, i64 orr, i64 il, i64 ir) {
                            s.Rows[static_cast<std::size_t>(row)] = {c(ol), c(orr), c(il), c(ir)};
                            cover(s.Covered, row, ol, orr);
                            if (il > ir) {
                              cover(s.OutlineCovered, row, ol, orr);
                            } else {
                              cover(s.OutlineCovered, row, ol, il - 1);
                              cover(s.OutlineCovered, row, ir + 1, orr);
                            }
                          });
    return s;
  }

 private:
  static constexpr int kSlots = 4;
  std::array<EllipseShape, kSlots> slots_;
  int next_ = 0;
};

ShapeCache& Shapes() {
  thread_local ShapeCache cache;
  return cache;
}

// The rows of a kept shape whose box lies wholly inside the picture, from the box's
// top-left pixel: no clipping. Without kInterior only the outline is painted.
template <bool kInterior>
void PaintWholeRows(std::uint32_t* topLeft, i64 stride, const EllipseShape& shape, Op outline,
                    Op inside) {
  for (i64 r = shape.Covered.Top; r < shape.Covered.Bottom; ++r) {
    const ShapeRow& s = shape.Rows[static_cast<std::size_t>(r)];
    if (s.OL > s.OR) continue;
    std::uint32_t* row = topLeft + r * stride;
    if (s.IL > s.IR) {
      MixSpan(row + s.OL, s.OR - s.OL + 1, outline);
      continue;
    }
    MixSpan(row + s.OL, s.IL - s.OL, outline);
    if constexpr (kInterior) MixSpan(row + s.IL, s.IR - s.IL + 1, inside);
    MixSpan(row + s.IR + 1, s.OR - s.IR, outline);
  }
}

// Paints a kept shape in its box. A solid or unfilled figure wholly inside the
// picture needs no clipping, and its changed rectangle is the shape's own (a hatch
// depends on where the box is); anything else goes through the clipping painter row
// by row.
TRect PaintShape(Bitmap& bmp, const Box& box, const EllipseShape& shape, Op outline,
                 const Fill& fill) {
  const Op inside(fill.PixelMix);
  const bool whole = box.L >= 0 && box.T >= 0 && box.R <= bmp.Width() && box.B <= bmp.Height();
  const bool solid = fill.Pattern == FillPattern::Solid;
  if (whole && (solid || fill.Pattern == FillPattern::None)) {
    const TRect& covered = solid ? shape.Covered : shape.OutlineCovered;
    if (covered.Empty()) return {};
    std::uint32_t* topLeft = bmp.Row(static_cast<std::int32_t>(box.T)) + box.L;
    if (solid) {
      PaintWholeRows<true>(topLeft, bmp.Width(), shape, outline, inside);
    } else {
      PaintWholeRows<false>(topLeft, bmp.Width(), shape, outline, inside);
    }
    const auto c = [](i64 v) { return static_cast<std::int32_t>(v); };
    return {c(box.L + covered.Left), c(box.T + covered.Top), c(box.L + covered.Right),
            c(box.T + covered.Bottom)};
  }
  Painter paint(bmp);
  const i64 rowFirst = std::max<i64>(box.T, 0);
  const i64 rowLast = std::min<i64>(box.B, bmp.Height()) - 1;
  for (i64 py = rowFirst; py <= rowLast; ++py) {
    const ShapeRow& s = shape.Rows[static_cast<std::size_t>(py - box.T)];
    if (s.OL > s.OR) continue;
    PaintEllipseRow(paint, py, box.L + s.OL, box.L + s.OR, box.L + s.IL, box.L + s.IR, outline,
                    fill.Pattern, inside);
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
  // With every coordinate, the size and the width within 2^14, the products of the
  // wide-line geometry stay below 2^60 and 64-bit arithmetic is exact.
  constexpr i64 kSmall = i64{1} << 14;
  const auto mag = [](i64 v) { return v < 0 ? -v : v; };
  const i64 extent = std::max(
      {mag(x0), mag(y0), mag(x1), mag(y1), i64{bmp.Width()}, i64{bmp.Height()}, i64{width}});
  if (extent <= kSmall) return WideLine<i64>(bmp, x0, y0, x1, y1, width, op);
  return WideLine<i128>(bmp, x0, y0, x1, y1, width, op);
}

TRect Rectangle(Bitmap& bmp, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                std::int32_t penWidth, Mix outline, const Fill& fill) {
  const Box box(x1, y1, x2, y2);
  if (box.Misses(bmp)) return {};
  const i64 p = std::max<std::int32_t>(penWidth, 1);
  // A thin pen's box of one pixel has no room for an outline and an inside: it
  // draws nothing, as the platform's own rectangles do.
  if (p == 1 && box.R - box.L == 1 && box.B - box.T == 1) return {};
  const Op edge(outline), inside(fill.PixelMix);
  Painter paint(bmp);
  // Bands: rows [T, T+p) and [B-p, B) in full, and on the rows between them the
  // columns [L, L+p) and [R-p, R); the interior is [L+p, R-p) x [T+p, B-p). Each
  // band is cut where it would meet an earlier one, so no pixel is painted twice.
  const i64 topEnd = std::min(box.T + p, box.B);
  const i64 bottomStart = std::max(box.B - p, topEnd);
  const i64 leftEnd = std::min(box.L + p, box.R);
  const i64 rightStart = std::max(box.R - p, leftEnd);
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

TRect Ellipse(Bitmap& bmp, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::int32_t penWidth, Mix outline, const Fill& fill) {
  const Box box(x1, y1, x2, y2);
  if (box.Misses(bmp)) return {};
  const i64 p = std::max<std::int32_t>(penWidth, 1);
  const i64 a = box.R - box.L, b = box.B - box.T;
  if (ShapeCache::Holds(a, b))
    return PaintShape(bmp, box, Shapes().Get(a, b, p), Op(outline), fill);
  // Doubled semi-axes below 2^16 keep a^2 b^2 within 64 bits.
  constexpr i64 kSmall = i64{1} << 16;
  if (a < kSmall && b < kSmall) {
    return EllipseRows<u64>(bmp, box, p, Op(outline), fill);
  }
  return EllipseRows<u128>(bmp, box, p, Op(outline), fill);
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
