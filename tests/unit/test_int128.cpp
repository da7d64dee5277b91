// The portable 128-bit integers (toolkit/Int128.h), which compilers without a
// built-in one use, against the built-in __int128 of this compiler: every
// operation on edge values and on many random ones gives the same bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "toolkit/Int128.h"

#if defined(__SIZEOF_INT128__)

namespace {

using tk::PortableInt128;
using tk::PortableUInt128;
__extension__ typedef __int128 Native;
__extension__ typedef unsigned __int128 UNative;

UNative Bits(PortableUInt128 v) { return (UNative{v.High()} << 64) | v.Low(); }
UNative Bits(PortableInt128 v) { return Bits(static_cast<PortableUInt128>(v)); }
PortableUInt128 Portable(UNative v) {
  return {static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v)};
}
PortableInt128 PortableSigned(UNative v) { return PortableInt128(Portable(v)); }

// Edge values of 128 bits and of the 64-bit halves, and random ones.
std::vector<UNative> Values() {
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  const std::uint64_t halves[] = {0,
                                  1,
                                  2,
                                  0x7FFFFFFFu,
                                  0xFFFFFFFFu,
                                  0x100000000u,
                                  0x7FFFFFFFFFFFFFFFu,
                                  0x8000000000000000u,
                                  kAll - 1,
                                  kAll};
  std::vector<UNative> v;
  for (std::uint64_t hi : halves) {
    for (std::uint64_t lo : halves) v.push_back((UNative{hi} << 64) | lo);
  }
  std::mt19937_64 random(20270103);
  for (int i = 0; i < 300; ++i) {
    v.push_back((UNative{random()} << 64) | random());
    v.push_back(UNative{random() >> (random() % 64)});  // small ones, for products that fit
  }
  return v;
}

TEST(Int128, UnsignedOperationsGiveTheBuiltInBits) {
  const std::vector<UNative> values = Values();
  for (UNative a : values) {
    for (UNative b : values) {
      const PortableUInt128 pa = Portable(a), pb = Portable(b);
      ASSERT_EQ(Bits(pa + pb), a + b);
      ASSERT_EQ(Bits(pa - pb), a - b);
      ASSERT_EQ(Bits(pa * pb), a * b);
      ASSERT_EQ(pa == pb, a == b);
      ASSERT_EQ(pa < pb, a < b);
      ASSERT_EQ(pa <= pb, a <= b);
      ASSERT_EQ(pa > pb, a > b);
      ASSERT_EQ(pa >= pb, a >= b);
    }
    for (int n : {0, 1, 31, 32, 63, 64, 65, 100, 127}) {
      ASSERT_EQ(Bits(Portable(a) << n), a << n) << n;
      ASSERT_EQ(Bits(Portable(a) >> n), a >> n) << n;
    }
    ASSERT_EQ(static_cast<bool>(Portable(a)), a != 0);
  }
}

TEST(Int128, SignedOperationsGiveTheBuiltInBits) {
  const std::vector<UNative> values = Values();
  for (UNative ua : values) {
    for (UNative ub : values) {
      const auto a = static_cast<Native>(ua), b = static_cast<Native>(ub);
      const PortableInt128 pa = PortableSigned(ua), pb = PortableSigned(ub);
      // Sums, differences and products in unsigned arithmetic: the built-in
      // signed ones would overflow (undefined) for some of these values.
      ASSERT_EQ(Bits(pa + pb), ua + ub);
      ASSERT_EQ(Bits(pa - pb), ua - ub);
      ASSERT_EQ(Bits(pa * pb), ua * ub);
      ASSERT_EQ(pa == pb, a == b);
      ASSERT_EQ(pa < pb, a < b);
      ASSERT_EQ(pa <= pb, a <= b);
      ASSERT_EQ(pa > pb, a > b);
      ASSERT_EQ(pa >= pb, a >= b);
    }
    ASSERT_EQ(Bits(-PortableSigned(ua)), UNative{0} - ua);
  }
}

TEST(Int128, WidensSixtyFourBitValuesAsTheBuiltInTypes) {
  for (std::int64_t v :
       {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, std::int64_t{-12345},
        std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_EQ(Bits(PortableInt128(v)), static_cast<UNative>(Native{v})) << v;
    // Mixed with plain integers as the raster's formulas are written.
    EXPECT_EQ(Bits(2 * PortableInt128(v) + 1 - v), static_cast<UNative>(2 * Native{v} + 1 - v));
    EXPECT_EQ(PortableInt128(v) < 0, v < 0);
  }
  for (std::uint64_t v : {std::uint64_t{0}, ~std::uint64_t{0}}) {
    EXPECT_EQ(Bits(PortableUInt128(v)), UNative{v});
  }
}

#if !defined(KORVEL_PORTABLE_INT128)
TEST(Int128, TheTypesInUseAreTheBuiltInOnesHere) {
  static_assert(sizeof(tk::Int128) == 16 && sizeof(tk::UInt128) == 16);
  EXPECT_EQ(tk::UInt128{1} << 100, UNative{1} << 100);
}
#endif

}  // namespace

#endif
