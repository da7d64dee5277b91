// fork() in a program with a window on a real X server. A child made after the
// window has the parent's window, display connections and presenter only as
// copies: it must leave them alone (at its end too, where joining the parent's
// threads would hang and closing the connection would corrupt the parent's
// stream), and a child that draws ends with a message instead of drawing into
// the parent's window. A child made before the window is a program of its own.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "mKorvel.h"
#include "toolkit/Forms.h"
#include "toolkit/TestHooks.h"
#include "toolkit/backend/sdl/Window.h"
#include "unit/ChildProcess.h"
#include "unit/PrivateXServer.h"

// Last: Xlib's headers define Status, a name of ChildProcess.h's.
#include <SDL_syswm.h>

#include "toolkit/backend/x11/Xlib.h"

namespace {

using namespace std::chrono_literals;

// How `pid` ended: "exit N", "signal N", or "hung" (killed after `timeout`).
std::string AwaitChild(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return "hung";
    }
    std::this_thread::sleep_for(5ms);
  }
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  return "signal " + std::to_string(WTERMSIG(status));
}

// Draws a line with `pen` and has it presented.
void DrawLine(Buntstift* pen, int y) {
  pen->MoveTo(20, y);
  pen->PenDown();
  pen->MoveTo(200, y);
  pen->PenUp();
  tk::Application.ProcessMessages();
}

// The process's main window asked of the server over the window's own
// connection (a round trip: a broken stream or a destroyed window shows here):
// 1 when it is there and mapped.
int WindowViewable() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const tk::x11::Xlib* x = tk::x11::LoadXlib();
  if (x == nullptr || ScreenForm == nullptr ||
      SDL_GetWindowWMInfo(ScreenForm->Native().Sdl(), &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11)
    return -1;
  XWindowAttributes a{};
  if (x->XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a) == 0) return 0;
  return a.map_state == IsViewable ? 1 : 0;
}

// The parent's part after its child ended: it draws on and pumps, and reports
// whether its window is still there.
void ParentCarriesOn(Buntstift* pen) {
  for (int i = 0; i < 10; ++i) {
    DrawLine(pen, 100 + 4 * i);
    std::this_thread::sleep_for(10ms);
  }
  child::Report("parent_viewable=" + std::to_string(WindowViewable()));
}

void UseDisplay(const PrivateXServer& x) {
  setenv("DISPLAY", x.Display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // The program's end asks "Beenden": confirmed at once.
  tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall&) { return tk::mrOk; });
}

enum class ChildDoes { ReturnAtOnce, SleepThenReturn, Draw, MakeScreen };

struct AfterCase {
  const char* name;
  ChildDoes does;
  const char* ends;  // as AwaitChild says
  bool says;         // that it cannot use the window
};

const AfterCase kAfterCases[] = {
    {"returns from main at once", ChildDoes::ReturnAtOnce, "exit 0", false},
    // The parent's presenter works meanwhile (the child's copy of it never runs).
    {"sleeps, then returns", ChildDoes::SleepThenReturn, "exit 0", false},
    {"draws", ChildDoes::Draw, "exit 1", true},
    {"makes a screen", ChildDoes::MakeScreen, "exit 1", true},
};

TEST(Fork, AChildMadeAfterTheWindowLeavesTheParentsWindowAlone) {
  if (ScreenForm != nullptr) GTEST_SKIP() << "needs a process of its own";
  PrivateXServer x;
  ASSERT_FALSE(x.Display().empty()) << "Xvfb gave no display within 10 s";
  for (const AfterCase& c : kAfterCases) {
    SCOPED_TRACE(c.name);
    const child::Result r = child::Run(
        [&x, &c] {
          UseDisplay(x);
          new Bildschirm();
          Buntstift* pen = new Buntstift();
          DrawLine(pen, 50);
          const pid_t pid = fork();
          if (pid == 0) {
            switch (c.does) {
              case ChildDoes::ReturnAtOnce: break;
              case ChildDoes::SleepThenReturn: std::this_thread::sleep_for(100ms); break;
              case ChildDoes::Draw:
                // Drawn into its copy of the picture; the pump after a while
                // (the clock moved) is what would reach the display.
                DrawLine(pen, 80);
                std::this_thread::sleep_for(30ms);
                tk::Application.ProcessMessages();
                break;
              case ChildDoes::MakeScreen: new Bildschirm(); break;
            }
            std::exit(0);  // as a return from main: the exit handlers run
          }
          child::Report("child=" + AwaitChild(pid, 10s));
          ParentCarriesOn(pen);
          pen->Release();
          CurrentScreen->Release();
        },
        30s, true);
    EXPECT_TRUE(r.ExitedWith(0)) << r.Describe() << "\n" << r.Stderr;
    EXPECT_EQ(r.Value("child"), c.ends);
    EXPECT_EQ(r.Value("parent_viewable"), "1");
    EXPECT_EQ(r.Stderr.find("connection to the display was lost"), std::string::npos) << r.Stderr;
    EXPECT_EQ(r.Stderr.find("X Error"), std::string::npos) << r.Stderr;
    EXPECT_EQ(r.Stderr.find("fork()") != std::string::npos, c.says) << r.Stderr;
  }
}

TEST(Fork, AChildMadeBeforeTheWindowHasAWindowOfItsOwn) {
  if (ScreenForm != nullptr) GTEST_SKIP() << "needs a process of its own";
  PrivateXServer x;
  ASSERT_FALSE(x.Display().empty()) << "Xvfb gave no display within 10 s";
  const child::Result r = child::Run(
      [&x] {
        UseDisplay(x);
        const pid_t pid = fork();
        new Bildschirm();
        Buntstift* pen = new Buntstift();
        DrawLine(pen, 50);
        if (pid == 0) {
          child::Report("child_viewable=" + std::to_string(WindowViewable()));
          std::this_thread::sleep_for(50ms);
          std::exit(0);
        }
        child::Report("child=" + AwaitChild(pid, 10s));
        ParentCarriesOn(pen);
        pen->Release();
        CurrentScreen->Release();
      },
      30s, true);
  EXPECT_TRUE(r.ExitedWith(0)) << r.Describe() << "\n" << r.Stderr;
  EXPECT_EQ(r.Value("child"), "exit 0");
  EXPECT_EQ(r.Value("child_viewable"), "1");
  EXPECT_EQ(r.Value("parent_viewable"), "1");
  EXPECT_EQ(r.Stderr.find("X Error"), std::string::npos) << r.Stderr;
}

}  // namespace
#endif  // !_WIN32
