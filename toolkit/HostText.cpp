#include "toolkit/HostText.h"

#include "toolkit/Cp1252.h"

namespace tk {

std::string ProgramTitle(std::string_view path, bool backslash) {
  const std::size_t cut = path.find_last_of(backslash ? "/\\" : "/");
  const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  return cp1252::FromUtf8Where(name);
}

char DecimalSeparatorFor(std::string_view radixUtf8) {
  if (radixUtf8.empty()) return '.';
  const std::string one = cp1252::FromUtf8(radixUtf8);
  // Exactly one character, and it survives the way back: nothing was dropped.
  if (one.size() != 1 || cp1252::ToUtf8(one) != radixUtf8) return '.';
  return one[0];
}

}  // namespace tk
