// What texts of the host system become in the library's 8-bit strings: the
// program's file name as its title, the locale's decimal separator. Plain
// functions of the texts; each platform reads the texts in its own way.
#pragma once

#include <string>
#include <string_view>

namespace tk {

// The title of a program from the path of its executable: the file name after the
// last '/' (and, with `backslash`, '\\'), its valid UTF-8 sequences of characters
// that Windows-1252 has as those bytes, every other byte as it is.
std::string ProgramTitle(std::string_view path, bool backslash = false);

// The decimal separator for a locale's radix character given in UTF-8: its one
// Windows-1252 character where the radix is one character that the set has,
// otherwise a point.
char DecimalSeparatorFor(std::string_view radixUtf8);

}  // namespace tk
