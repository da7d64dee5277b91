// The parts of the platform part that are the same on every system.
#include <string>
#include <string_view>

#include "toolkit/platform/Platform.h"

namespace tk::platform {

std::string NameOfExecutable(std::string_view path, bool windows) {
  const std::size_t slash = windows ? path.find_last_of("/\\") : path.rfind('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (windows && name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (ext == ".exe") name.resize(name.size() - 4);
  }
  return name;
}

}  // namespace tk::platform
