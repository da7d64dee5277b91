// 128-bit integers, for exact products and sums of 64-bit values: tk::Int128 and
// tk::UInt128 are the compiler's own types where it has them (GCC, Clang), and the
// portable two-word types below elsewhere (MSVC has no 128-bit integer). Both
// forms give the same results for every value that fits; the portable one wraps on
// overflow where the built-in signed type's overflow is undefined.
#pragma once

#include <cstdint>

namespace tk {

// Unsigned, modulo 2^128. Built from an unsigned 64-bit value; from a signed one
// through Int128.
class PortableUInt128 {
 public:
  constexpr PortableUInt128() = default;
  constexpr PortableUInt128(std::uint64_t v) : lo_(v) {}  // NOLINT: widening, as the built-in type
  constexpr PortableUInt128(std::uint64_t hi, std::uint64_t lo) : hi_(hi), lo_(lo) {}

  constexpr std::uint64_t High() const { return hi_; }
  constexpr std::uint64_t Low() const { return lo_; }
  constexpr explicit operator bool() const { return (hi_ | lo_) != 0; }

  friend constexpr PortableUInt128 operator+(PortableUInt128 a, PortableUInt128 b) {
    const std::uint64_t lo = a.lo_ + b.lo_;
    return {a.hi_ + b.hi_ + (lo < a.lo_ ? 1 : 0), lo};
  }
  friend constexpr PortableUInt128 operator-(PortableUInt128 a, PortableUInt128 b) {
    return {a.hi_ - b.hi_ - (a.lo_ < b.lo_ ? 1 : 0), a.lo_ - b.lo_};
  }
  friend constexpr PortableUInt128 operator*(PortableUInt128 a, PortableUInt128 b) {
    PortableUInt128 p = Mul64(a.lo_, b.lo_);
    p.hi_ += a.hi_ * b.lo_ + a.lo_ * b.hi_;
    return p;
  }
  friend constexpr PortableUInt128 operator<<(PortableUInt128 a, int n) {
    n &= 127;
    if (n == 0) return a;
    if (n >= 64) return {a.lo_ << (n - 64), 0};
    return {(a.hi_ << n) | (a.lo_ >> (64 - n)), a.lo_ << n};
  }
  friend constexpr PortableUInt128 operator>>(PortableUInt128 a, int n) {
    n &= 127;
    if (n == 0) return a;
    if (n >= 64) return {0, a.hi_ >> (n - 64)};
    return {a.hi_ >> n, (a.lo_ >> n) | (a.hi_ << (64 - n))};
  }
  friend constexpr bool operator==(PortableUInt128 a, PortableUInt128 b) {
    return a.hi_ == b.hi_ && a.lo_ == b.lo_;
  }
  friend constexpr bool operator<(PortableUInt128 a, PortableUInt128 b) {
    return a.hi_ != b.hi_ ? a.hi_ < b.hi_ : a.lo_ < b.lo_;
  }
  friend constexpr bool operator!=(PortableUInt128 a, PortableUInt128 b) { return !(a == b); }
  friend constexpr bool operator>(PortableUInt128 a, PortableUInt128 b) { return b < a; }
  friend constexpr bool operator<=(PortableUInt128 a, PortableUInt128 b) { return !(b < a); }
  friend constexpr bool operator>=(PortableUInt128 a, PortableUInt128 b) { return !(a < b); }

  // The full product of two 64-bit values, from their 32-bit halves.
  static constexpr PortableUInt128 Mul64(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu)};
  }

 private:
  std::uint64_t hi_ = 0;
  std::uint64_t lo_ = 0;
};

// Signed, two's complement in 128 bits. Built from a signed 64-bit value (sign
// extended); converts to PortableUInt128 keeping its bits, as the built-in types do.
class PortableInt128 {
 public:
  constexpr PortableInt128() = default;
  constexpr PortableInt128(std::int64_t v)  // NOLINT: widening, as the built-in type
      : bits_(v < 0 ? ~std::uint64_t{0} : 0, static_cast<std::uint64_t>(v)) {}
  constexpr explicit PortableInt128(PortableUInt128 bits) : bits_(bits) {}
  constexpr explicit operator PortableUInt128() const { return bits_; }
  constexpr explicit operator bool() const { return static_cast<bool>(bits_); }

  friend constexpr PortableInt128 operator+(PortableInt128 a, PortableInt128 b) {
    return PortableInt128(a.bits_ + b.bits_);
  }
  friend constexpr PortableInt128 operator-(PortableInt128 a, PortableInt128 b) {
    return PortableInt128(a.bits_ - b.bits_);
  }
  friend constexpr PortableInt128 operator*(PortableInt128 a, PortableInt128 b) {
    return PortableInt128(a.bits_ * b.bits_);  // the low 128 bits agree for any signs
  }
  friend constexpr PortableInt128 operator-(PortableInt128 a) {
    return PortableInt128(PortableUInt128{} - a.bits_);
  }
  friend constexpr bool operator==(PortableInt128 a, PortableInt128 b) {
    return a.bits_ == b.bits_;
  }
  friend constexpr bool operator<(PortableInt128 a, PortableInt128 b) {
    const auto ah = static_cast<std::int64_t>(a.bits_.High());
    const auto bh = static_cast<std::int64_t>(b.bits_.High());
    return ah != bh ? ah < bh : a.bits_.Low() < b.bits_.Low();
  }
  friend constexpr bool operator!=(PortableInt128 a, PortableInt128 b) { return !(a == b); }
  friend constexpr bool operator>(PortableInt128 a, PortableInt128 b) { return b < a; }
  friend constexpr bool operator<=(PortableInt128 a, PortableInt128 b) { return !(b < a); }
  friend constexpr bool operator>=(PortableInt128 a, PortableInt128 b) { return !(a < b); }

 private:
  PortableUInt128 bits_;
};

// KORVEL_PORTABLE_INT128 chooses the portable types on any compiler (the tests
// build the raster's reference formulas so too).
#if defined(__SIZEOF_INT128__) && !defined(KORVEL_PORTABLE_INT128)
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;
#else
using Int128 = PortableInt128;
using UInt128 = PortableUInt128;
#endif

}  // namespace tk
