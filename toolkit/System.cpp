#include "toolkit/System.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string_view>

#include "toolkit/Forms.h"
#include "toolkit/HostText.h"
#include "toolkit/TestHooks.h"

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
  // Read once: the user's locale does not change while the program runs. The
  // process's own locale stays "C"; only a private locale object is made.
  static const char separator = [] {
    char sep = '.';
    if (locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0))) {
      const char* radix = nl_langinfo_l(RADIXCHAR, loc);
      const char* codeset = nl_langinfo_l(CODESET, loc);
      const std::string_view text = radix != nullptr ? radix : "";
      const bool utf8 = codeset != nullptr && std::string_view(codeset) == "UTF-8";
      // In another character set only a plain ASCII radix reads the same in UTF-8.
      if (utf8 || (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80)) {
        sep = DecimalSeparatorFor(text);
      }
      freelocale(loc);
    }
    return sep;
  }();
  return separator;
}

std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";

  // 15 significant digits: d.dddddddddddddde[+-]x. to_chars ignores the locale,
  // which the program may have set itself (setlocale(LC_ALL, "")), so the point
  // and the digits are where they are looked for below.
  char buf[40];
  const auto done = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string s(buf, done.ptr);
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
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Whole 64 Hz steps since the clock's start, then their start in milliseconds:
  // floor(steps * 1000 / 64), so the count advances by 15 or 16 ms at a time.
  const auto ns =
      static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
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
