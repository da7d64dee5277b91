// The run-time pieces the library takes from its platform: the root object, the
// halt, rounding, number formatting and the millisecond tick counter.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tk {

// Root of the class tree; it has a virtual destructor and nothing else.
class TObject {
 public:
  virtual ~TObject() = default;
};

// Ends the process with exit code 0. The exit handlers still run: the library's
// stop step first, then the toolkit's shutdown. Never returns.
[[noreturn]] void Halt();

namespace detail {
// Saturation and NaN: the cases outside the inline paths below.
std::int32_t RoundFar(double value);
std::int32_t TruncFar(double value);
}  // namespace detail

// Rounds to the nearest integer, a value exactly halfway going to the even one
// (2.5 -> 2, 3.5 -> 4, -0.5 -> 0), or as the current rounding mode says when a
// program changed it, as nearbyint does. Values beyond the 32-bit range saturate at
// its ends; NaN gives 0.
//
// Pens round every position they move to, so the common case stays inline. With
// SSE2 one conversion rounds in the current mode and yields INT32_MIN for anything
// out of range and NaN; only that value needs a second look. Elsewhere, below 2^51,
// adding 1.5 * 2^52 of the value's sign leaves no fraction bits, so the sum is
// rounded to a whole number in the current mode (the same sign keeps "toward zero"
// toward zero), and subtracting it again is exact; within +-(2^31 - 1) the result
// fits in any mode. (Where arithmetic is carried out in a wider format fraction bits
// would remain: there every value goes the far way.)
inline std::int32_t Round(double value) {
#if defined(__SSE2__)
  const std::int32_t r = _mm_cvtsd_si32(_mm_set_sd(value));
  if (r != INT32_MIN) return r;
#elif FLT_EVAL_METHOD == 0
  if (value > -2147483647.0 && value < 2147483647.0) {
    const double shift = std::copysign(6755399441055744.0, value);  // 1.5 * 2^52
    return static_cast<std::int32_t>((value + shift) - shift);
  }
#endif
  return detail::RoundFar(value);
}

// Truncates toward zero (2.7 -> 2, -2.7 -> -2), saturating like Round; NaN gives 0.
inline std::int32_t Trunc(double value) {
#if defined(__SSE2__)
  const std::int32_t r = _mm_cvttsd_si32(_mm_set_sd(value));
  if (r != INT32_MIN) return r;
#else
  if (value > -2147483649.0 && value < 2147483648.0) return static_cast<std::int32_t>(value);
#endif
  return detail::TruncFar(value);
}

// The general number format with at most 15 significant digits: no trailing zeros,
// no separator for whole numbers, the user's decimal separator (LC_NUMERIC as set in
// the environment, read without changing the process's locale; a point where it
// gives none or one that Windows-1252 lacks), whatever locale the program itself
// has set. Scientific notation ("1.5E20") where the plain form would need more
// than 15 digits; "NAN", "INF" and "-INF" for the special values.
std::string FloatToStr(double value);
// The decimal separator FloatToStr uses.
char DecimalSeparator();

// Milliseconds of the monotonic clock in the steps of the classic 64 Hz system
// timer (1000/64 ms), as a wrapping unsigned 32-bit count. Tests may replace the
// source (see TestHooks.h).
std::uint32_t GetTickCount();

// Makes the toolkit ready and registers its shutdown as an exit handler. Idempotent.
// The library's start step calls it first, so that the library's stop step (an exit
// handler registered later) runs before the toolkit's shutdown.
void StartUp();

}  // namespace tk
