#include "toolkit/Cp1252.h"

namespace tk::cp1252 {

namespace {
// 0x80..0x9F; 0 marks the undefined bytes.
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

char32_t ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
  return byte;
}

int FromUnicode(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] != 0 && kHigh[i] == cp) return 0x80 + i;
  }
  return -1;
}

namespace {

// Decodes the UTF-8 sequence at s[i]: its code point and length, or a length of 0
// when it is malformed (a stray continuation byte, a cut or overlong sequence).
// `truncated`: the sequence runs past the end of s.
std::size_t DecodeOne(std::string_view s, std::size_t i, char32_t& cp, bool& truncated) {
  truncated = false;
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = 0;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    cp = b & 0x1F;
    len = 2;
  } else if ((b & 0xF0) == 0xE0) {
    cp = b & 0x0F;
    len = 3;
  } else if ((b & 0xF8) == 0xF0) {
    cp = b & 0x07;
    len = 4;
  } else {
    return 0;
  }
  if (i + len > s.size()) {
    truncated = true;
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // An overlong form (such as C0 80 for NUL) is malformed too.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[len] || cp > 0x10FFFF) return 0;
  return len;
}

}  // namespace

std::string_view FromUtf8OrBytes(std::string_view text, std::string& storage) {
  // Converts the sequence at i when it is a character of the set; the number of
  // bytes it took, or 0 when the byte at i stays as it is.
  const auto convertible = [&text](std::size_t i, char& byte) -> std::size_t {
    if (static_cast<unsigned char>(text[i]) < 0xC2) return 0;  // ASCII, or no lead byte
    char32_t cp = 0;
    bool truncated = false;
    const std::size_t len = DecodeOne(text, i, cp, truncated);
    const int b = len > 1 ? FromUnicode(cp) : -1;
    if (b < 0) return 0;
    byte = static_cast<char>(b);
    return len;
  };
  // Text without a sequence to convert stays as it is: no copy.
  std::size_t i = 0;
  char byte = 0;
  while (i < text.size() && convertible(i, byte) == 0) ++i;
  if (i == text.size()) return text;
  storage.assign(text.substr(0, i));
  while (i < text.size()) {
    if (const std::size_t len = convertible(i, byte); len != 0) {
      storage.push_back(byte);
      i += len;
    } else {
      storage.push_back(text[i]);
      ++i;
    }
  }
  return storage;
}

std::string FromUtf8(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t cp = 0;
    bool truncated = false;
    const std::size_t len = DecodeOne(s, i, cp, truncated);
    if (truncated) break;
    if (len == 0) {
      ++i;  // malformed: dropped
      continue;
    }
    i += len;
    const int byte = FromUnicode(cp);
    if (byte >= 0) out.push_back(static_cast<char>(byte));
  }
  return out;
}

std::string FromUtf8Where(std::string_view s) {
  std::string storage;
  return std::string(FromUtf8OrBytes(s, storage));
}

}  // namespace tk::cp1252

namespace tk::cp1252 {

std::string ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const char32_t cp = ToUnicode(static_cast<unsigned char>(c));
    if (cp == 0 && c != '\0') continue;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace tk::cp1252
