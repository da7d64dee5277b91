#include "toolkit/sdl/VideoDriver.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "toolkit/sdl/Wayland.h"

namespace tk::sdl {

namespace {

// Standard error redirected into a temporary file while a driver starts: Xlib
// and the Wayland client library print their reasons there, and those belong
// in our one message, not in lines of their own before it.
class CapturedStderr {
 public:
  CapturedStderr() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    if (file_ == nullptr) return;
    saved_ = dup(STDERR_FILENO);
    if (saved_ < 0 || dup2(fileno(file_), STDERR_FILENO) < 0) {
      if (saved_ >= 0) close(saved_);
      saved_ = -1;
      std::fclose(file_);
      file_ = nullptr;
    }
  }
  ~CapturedStderr() { Finish(); }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  // Restores standard error; returns what was written meanwhile.
  std::string Finish() {
    std::string text;
    if (file_ == nullptr) return text;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::rewind(file_);
    char chunk[512];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0) text.append(chunk, n);
    std::fclose(file_);
    file_ = nullptr;
    return text;
  }

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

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
  // SDL links Xlib, so this finds the copy in memory.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW);
  if (xlib == nullptr) return true;  // SDL's own start says what is missing
  using Open = void* (*)(const char*);
  using Close = int (*)(void*);
  auto open = reinterpret_cast<Open>(dlsym(xlib, "XOpenDisplay"));
  auto close = reinterpret_cast<Close>(dlsym(xlib, "XCloseDisplay"));
  bool ok = true;
  if (open != nullptr && close != nullptr) {
    CapturedStderr capture;  // Xlib prints why a server refused us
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
  dlclose(xlib);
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
  CapturedStderr capture;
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
#ifdef __EMSCRIPTEN__
    drivers = {"emscripten"};  // a page has its canvas, and nothing else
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
