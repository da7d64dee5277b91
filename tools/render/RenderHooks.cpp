// Linked into a program (the installed target Korvel::render, or the file
// korvel-render.o that pkg-config's korvel-render names), it runs the program
// headless: no window on any screen, virtual time, message boxes answered with OK
// at once, input from a script at given pumps, and the window's picture saved as
// PNG. The program itself stays as it is.
//
//   KORVEL_RENDER_SCRIPT  file of lines "<pump> <action> [args]" ('#' starts a comment):
//                         down|up|rightdown|rightup|click|rightclick|doubleclick|move X Y
//                         (a click's button comes up 20 pumps after it went down),
//                         text REST-OF-LINE (typed as UTF-8), key NAME-OR-SDL-KEYCODE
//                         (SDL's key names: Left, Up, Return, Tab, Escape, F1, Space,
//                         Keypad 8, a, ...; a printable key types its character too;
//                         no modifier is held, NumLock is off),
//                         snapshot (saves the picture now), quit (saves, then ends)
//   KORVEL_RENDER_OUT     the PNG to write: at "snapshot", "quit", at "Beenden" and
//                         when the program ends (however it ends)
//   KORVEL_RENDER_LIMIT   pumps after the script's last action at which a program
//                         that still runs is stopped, exit code 3 (default 1000000)
//
// The pump is the library's event pump: every pen operation and every query of
// the mouse or keyboard runs it once or more; building the window takes a few.
// Each message box shown is written to standard error as "render: box ...".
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
#include "toolkit/backend/sdl/Inject.h"
#include "toolkit/backend/sdl/Window.h"

namespace {

struct Action {
  std::string Name;
  std::vector<std::string> Args;
  int Line = 0;
};

std::multimap<std::uint64_t, Action>& Script() {
  static auto* script = new std::multimap<std::uint64_t, Action>;
  return *script;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "render: %s\n", what.c_str());
  std::fflush(stderr);
  std::_Exit(2);
}

void Snapshot() {
  const char* out = std::getenv("KORVEL_RENDER_OUT");
  if (out == nullptr || ScreenForm == nullptr) return;
  std::string error;
  if (!tk::png::Save(ScreenForm->Native().Surface().Picture(), out, &error)) {
    Fail(std::string("cannot write ") + out + ": " + error);
  }
}

int Int(const Action& a, std::size_t i) {
  return i < a.Args.size() ? std::atoi(a.Args[i].c_str()) : 0;
}

std::int32_t KeyCode(const Action& a) {
  // The rest of the line: some names have spaces ("Keypad 8").
  std::string name;
  for (const std::string& w : a.Args) name += (name.empty() ? "" : " ") + w;
  if (name.empty()) Fail("line " + std::to_string(a.Line) + ": key without a name");
  if (name.find_first_not_of("0123456789") == std::string::npos) return std::atoi(name.c_str());
  if (name == "Enter") return SDLK_RETURN;
  const SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
  if (k == SDLK_UNKNOWN) Fail("line " + std::to_string(a.Line) + ": unknown key " + name);
  return k;
}

// How many pumps a click's button stays down.
constexpr std::uint64_t kClickPumps = 20;

void Perform(std::uint64_t pump, const Action& a) {
  namespace in = tk::sdl::inject;
  const int x = Int(a, 0), y = Int(a, 1);
  if (a.Name == "down") {
    in::MouseDown(tk::mbLeft, x, y);
  } else if (a.Name == "up") {
    in::MouseUp(tk::mbLeft, x, y);
  } else if (a.Name == "click" || a.Name == "rightclick") {
    // The button comes up some pumps later, as under a person's finger: a program
    // that watches LeftDown sees it down.
    in::MouseDown(a.Name == "click" ? tk::mbLeft : tk::mbRight, x, y);
    Script().emplace(pump + kClickPumps,
                     Action{a.Name == "click" ? "up" : "rightup", a.Args, a.Line});
  } else if (a.Name == "rightdown") {
    in::MouseDown(tk::mbRight, x, y);
  } else if (a.Name == "rightup") {
    in::MouseUp(tk::mbRight, x, y);
  } else if (a.Name == "move") {
    in::MouseMove(x, y);
  } else if (a.Name == "doubleclick") {
    in::DoubleClick(tk::mbLeft, x, y);
  } else if (a.Name == "text") {
    in::Text(a.Args.empty() ? "" : a.Args[0]);
  } else if (a.Name == "key") {
    const std::int32_t k = KeyCode(a);
    in::KeyDown(k);
    // A printable key also types its character, as a keyboard does.
    if (k >= 32 && k < 127) in::Text(std::string(1, static_cast<char>(k)));
    in::KeyUp(k);
  } else if (a.Name == "snapshot") {
    Snapshot();
  } else if (a.Name == "quit") {
    Snapshot();
    std::exit(0);
  }
}

const char* const kActions[] = {"down",  "up",         "rightdown", "rightup",
                                "click", "rightclick", "move",      "doubleclick",
                                "text",  "key",        "snapshot",  "quit"};

bool Known(const std::string& name) {
  for (const char* k : kActions) {
    if (name == k) return true;
  }
  return false;
}

void ReadScript(const char* path) {
  std::ifstream in(path);
  if (!in) Fail(std::string("cannot read the script ") + path);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    Action a;
    a.Line = number;
    char* end = nullptr;
    const unsigned long long pump = std::strtoull(first.c_str(), &end, 10);
    if (*end != '\0' || !(words >> a.Name)) {
      Fail(std::string(path) + ":" + std::to_string(number) +
           ": expected \"<pump> <action> [args]\"");
    }
    if (!Known(a.Name)) {
      Fail(std::string(path) + ":" + std::to_string(number) + ": unknown action " + a.Name);
    }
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

bool Install() {
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);  // SDL's own: the C library may have none
  auto now = new std::uint32_t(0);
  tk::hooks::SetTickSource([now] { return *now += 16; });
  // A wait loop never sleeps: on virtual time nothing comes by waiting.
  tk::hooks::SetIdleWait([](std::int64_t) {});
  tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall& call) {
    std::fprintf(stderr, "render: box \"%s\": %s\n", call.Caption.c_str(), call.Text.c_str());
    if (call.Text == "Beenden") Snapshot();
    return tk::mrOk;
  });
  if (const char* path = std::getenv("KORVEL_RENDER_SCRIPT")) ReadScript(path);
  std::uint64_t limit = 1000000;
  if (const char* given = std::getenv("KORVEL_RENDER_LIMIT"))
    limit = std::strtoull(given, nullptr, 10);
  const std::uint64_t last = Script().empty() ? 0 : Script().rbegin()->first;
  const std::uint64_t stop = last + limit;
  tk::hooks::SetPumpObserver([stop](std::uint64_t pump) {
    // Taken out first: a click adds its button's release to the script.
    std::vector<Action> now;
    auto [first, end] = Script().equal_range(pump);
    for (auto it = first; it != end; ++it) now.push_back(it->second);
    Script().erase(first, end);
    for (const Action& a : now) Perform(pump, a);
    if (pump == stop) {
      std::fprintf(stderr, "render: the program still runs at pump %llu; stopped\n",
                   static_cast<unsigned long long>(pump));
      Snapshot();
      std::fflush(stderr);
      std::_Exit(3);
    }
  });
  // However the program ends (returning from main, Halt, Escape, the close box),
  // the picture it left is saved.
  tk::hooks::SetShutdownObserver([] {
    std::fprintf(stderr, "render: the program ended at pump %llu\n",
                 static_cast<unsigned long long>(tk::hooks::PumpCount()));
    Snapshot();
  });
  return true;
}

const bool g_installed = Install();

}  // namespace
