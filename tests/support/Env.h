// Setting and clearing environment variables of the test process, on POSIX and
// Windows alike; children (death tests) inherit them.
#pragma once

#include <cstdlib>

namespace testenv {

// Sets `name` to `value`; keeps an existing value when `overwrite` is false.
inline void Set(const char* name, const char* value, bool overwrite = true) {
  if (!overwrite && std::getenv(name) != nullptr) return;
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

// Removes `name` from the environment.
inline void Unset(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");  // an empty value removes the variable on Windows
#else
  unsetenv(name);
#endif
}

}  // namespace testenv
