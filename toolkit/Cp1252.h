// Windows-1252, the 8-bit character set of the library's strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tk::cp1252 {

// The Unicode code point of a byte; 0 for the five bytes the set leaves undefined.
char32_t ToUnicode(unsigned char byte);
// The byte for a code point, or -1 when the set has none.
int FromUnicode(char32_t cp);
// Each code point of a UTF-8 text that the set has, as its byte; the others (and
// malformed sequences) are dropped.
std::string FromUtf8(std::string_view utf8);
// Each valid UTF-8 sequence of a character that the set has, as its byte; every
// other byte (not UTF-8 there, or a character the set lacks) stays as it is. For
// texts of unknown encoding, such as file names.
std::string FromUtf8Where(std::string_view text);

}  // namespace tk::cp1252

namespace tk::cp1252 {
// The text in UTF-8 (for window captions); the undefined bytes are dropped.
std::string ToUtf8(std::string_view text);
}  // namespace tk::cp1252
