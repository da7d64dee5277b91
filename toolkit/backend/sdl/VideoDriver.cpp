#include "toolkit/backend/sdl/VideoDriver.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "toolkit/backend/wayland/Wayland.h"
#include "toolkit/platform/Platform.h"

namespace tk::sdl {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// Joins the lines a library printed into one.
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

// Opens and closes a connection to the X server, as SDL's driver would open
// it: a server that is not there or refuses us is a reason here, before SDL
// starts anything else (a failed start leaves SDL's D-Bus connection behind).
bool ProbeX11(std::string& why) {
  const std::string display = Env("DISPLAY");
  if (display.empty()) {
    why = "DISPLAY is not set";
    return false;
  }
  // SDL links Xlib, so this finds the copy in memory; a missing one is for SDL's
  // own start to report.
  using Open = void* (*)(const char*);
  using Close = int (*)(void*);
  auto open = reinterpret_cast<Open>(platform::LibrarySymbol("libX11.so.6", "XOpenDisplay", true));
  auto close =
      reinterpret_cast<Close>(platform::LibrarySymbol("libX11.so.6", "XCloseDisplay", true));
  bool ok = true;
  if (open != nullptr && close != nullptr) {
    platform::CapturedStderr capture;  // Xlib prints why a server refused us
    void* connection = open(nullptr);
    const std::string said = OneLine(capture.Finish());
    if (connection != nullptr) {
      close(connection);
    } else {
      why = "no X server accepted a connection to DISPLAY=" + display +
            (said.empty() ? "" : " (" + said + ")");
      ok = false;
    }
  }
  return ok;
}

// Checks before SDL starts: what a driver needs from the environment, whether
// its server lets us in, and whether the compositor would crash SDL's Wayland
// driver.
bool Usable(const std::string& driver, std::string& why) {
  if (driver == "x11") return ProbeX11(why);
  if (driver == "wayland") return ProbeWayland(why);
  return true;
}

bool Start(const std::string& driver, std::string& why) {
  if (!Usable(driver, why)) return false;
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
  std::vector<std::string> drivers;
  const std::string named = Env("SDL_VIDEODRIVER");
  if (named.empty()) {
    // The systems with one display system each have SDL's driver for it.
#if defined(_WIN32)
    drivers = {"windows"};
#elif defined(__APPLE__)
    drivers = {"cocoa"};
#elif defined(__EMSCRIPTEN__)
    drivers = {"emscripten"};
#else
    drivers = {"x11", "wayland"};
#endif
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
