// Setting and clearing environment variables of the test process, on POSIX and
// Windows alike; children (death tests) inherit them.
#pragma once

#include <cstdlib>
#include <string>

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

// A template for mkstemp or mkdtemp in the temporary folder: TMPDIR's, or /tmp
// without it, so that two test runs each write under their own.
//   std::string path = testenv::TempTemplate("korvel-env"); mkdtemp(path.data());
inline std::string TempTemplate(const char* prefix) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  return path + "/" + prefix + "-XXXXXX";
}

}  // namespace testenv
