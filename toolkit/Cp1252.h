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
// Text that may mix UTF-8 and Windows-1252, as the canvas writes it: each valid
// UTF-8 sequence of a character the set has becomes that character's byte; every
// other byte (ASCII, typed Windows-1252, malformed or foreign sequences) stays as
// it is. Returns `text` itself when it holds no UTF-8 sequence to convert, and
// otherwise the converted text in `storage`.
std::string_view FromUtf8OrBytes(std::string_view text, std::string& storage);
// The same as a string, for texts of unknown encoding such as file names.
std::string FromUtf8Where(std::string_view text);

}  // namespace tk::cp1252

namespace tk::cp1252 {
// The text in UTF-8 (for window captions); the undefined bytes are dropped.
std::string ToUtf8(std::string_view text);
}  // namespace tk::cp1252
