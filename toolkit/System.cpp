#include "toolkit/System.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>

#include "toolkit/Cp1252.h"
#include "toolkit/Forms.h"
#include "toolkit/TestHooks.h"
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

void ShutDownAtExit() { Application.Shutdown(); }

}  // namespace

[[noreturn]] void Halt() { std::exit(0); }

// nearbyint rounds in the current rounding mode, which is round-half-to-even
// unless a program changes it.
std::int32_t Round(double value) { return Saturate(std::nearbyint(value)); }
std::int32_t Trunc(double value) { return Saturate(std::trunc(value)); }

char DecimalSeparator() {
  // Read once: the user's settings do not change while the program runs. One
  // printable Windows-1252 character, else a point.
  static const char separator = [] {
    const std::string utf8 = platform::UserDecimalSeparator();
    const std::string sep = cp1252::FromUtf8(utf8);
    // Exactly one character, and nothing of the setting was dropped on the way.
    if (sep.size() != 1 || cp1252::ToUtf8(sep) != utf8) return '.';
    const auto byte = static_cast<unsigned char>(sep[0]);
    return byte > 0x20 && byte != 0x7F ? sep[0] : '.';
  }();
  return separator;
}

std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";

  // 15 significant digits: d.dddddddddddddde[+-]x, formatted in the C locale
  // (snprintf of the process, whose numeric locale is never changed).
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", value);
  std::string s(buf);
  const bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  const std::size_t e = s.find('e');
  const int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits = s.substr(0, 1) + s.substr(2, e - 2);  // 15 digits, no point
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
}  // namespace hooks

std::uint32_t GetTickCount() {
  if (const auto& source = TickSource()) return source();
  // Whole 64 Hz steps since the clock's start, then their start in milliseconds:
  // floor(steps * 1000 / 64), so the count advances by 15 or 16 ms at a time.
  const auto ns = static_cast<std::uint64_t>(platform::PreciseNowNs());
  const std::uint64_t steps = ns / 15625000u;
  return static_cast<std::uint32_t>(steps * 125u / 8u);
}

void StartUp() {
  static const bool registered = [] {
    std::atexit(ShutDownAtExit);
    return true;
  }();
  (void)registered;
}

}  // namespace tk
