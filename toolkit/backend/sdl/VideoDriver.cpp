#include "toolkit/backend/sdl/VideoDriver.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "toolkit/backend/Backend.h"
#include "toolkit/platform/Platform.h"

namespace tk::sdl {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

}  // namespace

std::string OneLine(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (!out.empty()) out += "; ";
    out += line;
  }
  return out;
}

namespace {

bool Start(const std::string& driver, std::string& why) {
  // What the driver needs from the environment, whether its server lets us
  // in, whether the compositor would crash SDL's driver: the backend knows.
  if (!backend::For(driver.c_str()).Usable(why)) return false;
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
  platform::CapturedStderr capture;
  const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
  const std::string printed = capture.Finish();
  if (started) {
    // Nothing of what the libraries said is lost when the driver works.
    if (!printed.empty()) std::fputs(printed.c_str(), stderr);
    return true;
  }
  why = SDL_GetError();
  const std::string said = OneLine(printed);
  if (!said.empty()) why += " (" + said + ")";
  return false;
}

}  // namespace

bool OpenVideo(std::string& reason) {
  // Before any driver is tried: trying one opens a connection to its server.
  platform::KeepStandardStreamsOpen();
  std::vector<std::string> drivers;
  const std::string named = Env("SDL_VIDEODRIVER");
  if (named.empty()) {
    // The session's display systems, as this build has them.
    for (const char* const* d = backend::DefaultDrivers(); *d != nullptr; ++d) {
      drivers.emplace_back(*d);
    }
  } else {
    std::size_t start = 0;
    while (start <= named.size()) {
      std::size_t end = named.find(',', start);
      if (end == std::string::npos) end = named.size();
      if (end > start) drivers.push_back(named.substr(start, end - start));
      start = end + 1;
    }
  }
  if (drivers.empty()) {
    reason = "SDL_VIDEODRIVER=" + named + " names no driver";
    return false;
  }
  reason.clear();
  for (const std::string& driver : drivers) {
    std::string why;
    if (Start(driver, why)) return true;
    reason += (reason.empty() ? "" : "; ") + driver + ": " + why;
  }
  if (!named.empty()) reason = "SDL_VIDEODRIVER=" + named + ": " + reason;
  return false;
}

}  // namespace tk::sdl
