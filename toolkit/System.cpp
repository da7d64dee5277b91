#include "toolkit/System.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string_view>

#include "toolkit/Forms.h"
#include "toolkit/HostText.h"
#include "toolkit/TestHooks.h"
#include "toolkit/backend/Backend.h"
#include "toolkit/platform/Platform.h"

namespace tk {

namespace {

std::int32_t Saturate(double r) {
  if (std::isnan(r)) return 0;
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

std::function<std::uint32_t()>& TickSource() {
  static std::function<std::uint32_t()> source;
  return source;
}

constexpr std::int64_t kStepNs = 15'625'000;  // one step of the 64 Hz timer
// A reader that reads the counter again within this time of its last reading is
// in a loop over it; a program that reads it now and then is not.
constexpr std::int64_t kLoopGapNs = 50'000;
// Readings of one value in such a loop before the reader sleeps until the next step.
constexpr int kRepeatsBeforeSleep = 2;

struct Monotonic {
  std::function<std::int64_t()> now;
  std::function<void(std::int64_t)> sleepUntil;
};

Monotonic& MonotonicSource() {
  static Monotonic source;
  return source;
}

std::int64_t MonotonicNowNs() {
  if (const auto& now = MonotonicSource().now) return now();
  return platform::PreciseNowNs();
}

void SleepUntilNs(std::int64_t until) {
  if (const auto& sleep = MonotonicSource().sleepUntil) return sleep(until);
  // In a page the browser has its turn meanwhile (and shows what was drawn).
  backend::host::SleepUntilNs(until);
}

// What one thread last read from the counter.
struct TickReader {
  std::int64_t step = -1;
  std::int64_t atNs = 0;
  int repeats = 0;
};

void ShutDownAtExit() { Application.Shutdown(); }

}  // namespace

[[noreturn]] void Halt() { std::exit(0); }

// nearbyint rounds in the current rounding mode, which is round-half-to-even
// unless a program changes it.
std::int32_t detail::RoundFar(double value) { return Saturate(std::nearbyint(value)); }
std::int32_t detail::TruncFar(double value) { return Saturate(std::trunc(value)); }

char DecimalSeparator() {
  // Read once: the user's settings do not change while the program runs. (In a
  // page the user's locale is the browser's language.)
  static const char separator = DecimalSeparatorFor(backend::host::DecimalSeparatorUtf8());
  return separator;
}

std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";

  // 15 significant digits: d.dddddddddddddde[+-]x, correctly rounded. (Not
  // to_chars: the browser build's standard library has none for floating
  // point.) The point printed is the C locale's, or one the program set itself
  // (setlocale(LC_ALL, "")), of one byte or more: only the digits are taken.
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%.14e", value);
  const std::string_view s(
      buf, n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1) : 0);
  const bool negative = s[0] == '-';
  const std::size_t e = s.find('e');
  const int exponent = std::atoi(buf + e + 1);
  std::string digits;  // 15 digits, no point
  for (const char c : s.substr(0, e)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const char sep = DecimalSeparator();
  std::string out;
  if (exponent >= 15 || exponent < -4) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += sep + digits.substr(1);
    out += 'E';
    out += std::to_string(exponent);
  } else if (exponent >= 0) {
    const std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intLen) {
      out = digits + std::string(intLen - digits.size(), '0');
    } else {
      out = digits.substr(0, intLen) + sep + digits.substr(intLen);
    }
  } else {
    out =
        std::string("0") + sep + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  return negative ? "-" + out : out;
}

namespace hooks {
void SetTickSource(std::function<std::uint32_t()> source) { TickSource() = std::move(source); }
void SetMonotonicClock(std::function<std::int64_t()> nowNs,
                       std::function<void(std::int64_t untilNs)> sleepUntil) {
  MonotonicSource() = {std::move(nowNs), std::move(sleepUntil)};
}
}  // namespace hooks

std::uint32_t GetTickCount() {
  if (const auto& source = TickSource()) return source();
  // The counter only changes at a step. A reader that keeps reading the same value
  // in a tight loop (a busy wait) sleeps until the next step instead: it then
  // reads the value it would have read at that moment, at that moment, and the
  // processor rests meanwhile. Readings far apart never sleep. (A page gives the
  // browser its turn here once a frame.)
  backend::host::TickRead();
  thread_local TickReader reader;
  std::int64_t ns = MonotonicNowNs();
  std::int64_t step = ns / kStepNs;
  if (step == reader.step && ns >= reader.atNs && ns - reader.atNs < kLoopGapNs) {
    if (++reader.repeats >= kRepeatsBeforeSleep) {
      SleepUntilNs((step + 1) * kStepNs);
      ns = MonotonicNowNs();
      step = ns / kStepNs;
      reader.repeats = 0;
    }
  } else {
    reader.repeats = 0;
  }
  reader.step = step;
  reader.atNs = ns;
  // The start of the step in milliseconds, floor(steps * 1000 / 64), so the count
  // advances by 15 or 16 ms at a time, wrapping at 2^32.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(step) * 125u / 8u);
}

void StartUp() {
  static const bool registered = [] {
    std::atexit(ShutDownAtExit);
    return true;
  }();
  (void)registered;
}

}  // namespace tk
