// The run-time pieces the library takes from its platform: the root object, the
// halt, rounding, number formatting and the millisecond tick counter.
#pragma once

#include <cstdint>
#include <string>

namespace tk {

// Root of the class tree; it has a virtual destructor and nothing else.
class TObject {
 public:
  virtual ~TObject() = default;
};

// Ends the process with exit code 0. The exit handlers still run: the library's
// stop step first, then the toolkit's shutdown. Never returns.
[[noreturn]] void Halt();

// Rounds to the nearest integer, a value exactly halfway going to the even one
// (2.5 -> 2, 3.5 -> 4, -0.5 -> 0). Values beyond the 32-bit range saturate at its
// ends; NaN gives 0.
std::int32_t Round(double value);
// Truncates toward zero (2.7 -> 2, -2.7 -> -2), saturating like Round; NaN gives 0.
std::int32_t Trunc(double value);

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
