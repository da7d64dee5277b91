// Linked into a program to run it headless from a script: virtual time, message
// boxes answered at once, input injected at given pumps, and the window's picture
// saved as PNG. A tool of the project's scripts, never part of a program.
//
//   KORVEL_RENDER_SCRIPT  file of lines "<pump> <action> [args]", actions:
//                         down|up|move X Y, doubleclick X Y, text REST-OF-LINE, key KEYCODE,
//                         snapshot (saves the picture), quit (saves, then ends)
//   KORVEL_RENDER_OUT     the PNG to write (at "snapshot", "quit" or at "Beenden")
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mKorvel.h"
#include "toolkit/Png.h"
#include "toolkit/TestHooks.h"
#include "toolkit/sdl/Inject.h"
#include "toolkit/sdl/Window.h"

namespace {

struct Action {
  std::string Name;
  std::vector<std::string> Args;
};

std::multimap<std::uint64_t, Action>& Script() {
  static auto* script = new std::multimap<std::uint64_t, Action>;
  return *script;
}

void Snapshot() {
  const char* out = std::getenv("KORVEL_RENDER_OUT");
  if (out == nullptr || ScreenForm == nullptr) return;
  std::string error;
  if (!tk::png::Save(ScreenForm->Native().Surface().Picture(), out, &error)) {
    std::fprintf(stderr, "render: cannot write %s: %s\n", out, error.c_str());
    std::exit(2);
  }
}

int Int(const Action& a, std::size_t i) {
  return i < a.Args.size() ? std::atoi(a.Args[i].c_str()) : 0;
}

void Perform(const Action& a) {
  namespace in = tk::sdl::inject;
  if (a.Name == "down")
    in::MouseDown(tk::mbLeft, Int(a, 0), Int(a, 1));
  else if (a.Name == "up")
    in::MouseUp(tk::mbLeft, Int(a, 0), Int(a, 1));
  else if (a.Name == "move")
    in::MouseMove(Int(a, 0), Int(a, 1));
  else if (a.Name == "doubleclick")
    in::DoubleClick(tk::mbLeft, Int(a, 0), Int(a, 1));
  else if (a.Name == "text")
    in::Text(a.Args.empty() ? "" : a.Args[0]);
  else if (a.Name == "key") {
    in::KeyDown(Int(a, 0));
    in::KeyUp(Int(a, 0));
  } else if (a.Name == "snapshot")
    Snapshot();
  else if (a.Name == "quit") {
    Snapshot();
    std::exit(0);
  } else {
    std::fprintf(stderr, "render: unknown action %s\n", a.Name.c_str());
    std::exit(2);
  }
}

bool Install() {
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);  // SDL's own: the C library may have none
  auto now = new std::uint32_t(0);
  tk::hooks::SetTickSource([now] { return *now += 16; });
  tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall& call) {
    if (call.Text == "Beenden") Snapshot();
    return tk::mrOk;
  });
  if (const char* path = std::getenv("KORVEL_RENDER_SCRIPT")) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::uint64_t pump = 0;
      Action a;
      if (!(words >> pump >> a.Name)) continue;
      if (a.Name == "text") {
        // The rest of the line, spaces included.
        std::string rest;
        std::getline(words >> std::ws, rest);
        a.Args.push_back(rest);
      } else {
        for (std::string w; words >> w;) a.Args.push_back(w);
      }
      Script().emplace(pump, a);
    }
  }
  tk::hooks::SetPumpObserver([](std::uint64_t pump) {
    auto [first, last] = Script().equal_range(pump);
    for (auto it = first; it != last; ++it) Perform(it->second);
  });
  return true;
}

const bool g_installed = Install();

}  // namespace
