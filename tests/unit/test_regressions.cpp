// Faults found by the reliability checks (fuzzing, fault injection, soak, window
// storms), each pinned by the case that showed it.
#include <gtest/gtest.h>

#include <SDL.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "mKorvel.h"
#include "support/Harness.h"
#include "toolkit/backend/sdl/Window.h"
#ifndef _WIN32
#include "unit/ChildProcess.h"
#endif

namespace {

SDL_Window* NativeWindow() { return SDL_GetWindowFromID(ScreenForm->Native().Id()); }

// The window manager (not the program) gives the window a new size; the form
// follows at the next pump.
void ResizeByTheWindowManager(int w, int h) {
  SDL_SetWindowSize(NativeWindow(), w, h);
  tk::Application.ProcessMessages();
  ASSERT_EQ(ScreenForm->ClientWidth(), w);
  ASSERT_EQ(ScreenForm->ClientHeight(), h);
}

// Found by the storm of resizes (tests/e2e/storm.py): un-maximising cut the
// field's frame off for good, because the form dropped the part of its picture
// that no longer fitted the window.
TEST(Regression, AWindowMadeSmallerAndLargerAgainShowsItsWholePictureAgain) {
  harness::OpenScreen(400, 300);
  auto* pen = new Buntstift();
  pen->MoveTo(20, 20);
  pen->SetLineWidth(5);
  pen->DrawRectangle(360, 260);  // the frame: columns 20..379, rows 20..279

  ResizeByTheWindowManager(150, 100);
  EXPECT_EQ(harness::PixelAt(22, 60), tk::clBlack);  // the part still in the window
  ResizeByTheWindowManager(400, 300);
  EXPECT_EQ(harness::PixelAt(377, 150), tk::clBlack) << "right side";
  EXPECT_EQ(harness::PixelAt(200, 277), tk::clBlack) << "bottom side";
  EXPECT_EQ(harness::PixelAt(200, 150), tk::clWhite) << "inside";
  pen->Release();
}

// Found by the same storm: a ball's disc that the smaller window cut off was
// inverted back in by the ball's next wipe and stayed on the screen for good, a
// second disc beside the moving one. Drawn twice in invert mode, a disc must
// leave nothing, whatever the window's size did in between.
struct DiscCase {
  const char* Name;
  bool DrawnWhileSmall;  // the first disc is drawn while the window is small
  bool WipedWhileSmall;  // the second (the wipe) too
};

void PrintTo(const DiscCase& c, std::ostream* os) { *os << c.Name; }

class DiscAcrossAResize : public ::testing::TestWithParam<DiscCase> {};

TEST_P(DiscAcrossAResize, LeavesNoDiscBehind) {
  const DiscCase c = GetParam();
  harness::OpenScreen(400, 300);
  auto* pen = new Buntstift();
  pen->SetFillPattern(1);
  pen->SetColor(255);
  pen->MoveTo(300, 200);  // outside the small window
  pen->SetInvert();

  if (c.DrawnWhileSmall) ResizeByTheWindowManager(150, 100);
  pen->DrawCircle(10);
  if (!c.DrawnWhileSmall) ResizeByTheWindowManager(150, 100);
  if (!c.WipedWhileSmall) ResizeByTheWindowManager(400, 300);
  pen->DrawCircle(10);
  if (c.WipedWhileSmall) ResizeByTheWindowManager(400, 300);

  EXPECT_EQ(harness::CountColor(tk::clWhite, 280, 180, 320, 220), 40 * 40);
  pen->Release();
}

INSTANTIATE_TEST_SUITE_P(Regression, DiscAcrossAResize,
                         ::testing::Values(DiscCase{"ShownThenCutOffThenWipedWhenLarge", false,
                                                    false},
                                           DiscCase{"DrawnWhileSmallWipedWhenLarge", true, false},
                                           DiscCase{"ShownThenWipedWhileSmall", false, true},
                                           DiscCase{"DrawnAndWipedWhileSmall", true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Found by the adversarial trial: a window-manager resize to a huge size (32767 x
// 32767) kept a picture of that size, gigabytes, for the rest of the run, since
// the picture never shrank. What a smaller window cuts off is kept only as far as
// the largest display reaches (1024 x 768 under the headless driver).
TEST(Regression, AHugeWindowMadeSmallAgainKeepsNoHugePicture) {
  harness::OpenScreen(400, 300);
  auto* pen = new Buntstift();
  pen->MoveTo(20, 20);
  pen->SetFillPattern(1);
  pen->DrawRectangle(10, 10);

  ResizeByTheWindowManager(3000, 2000);
  ASSERT_EQ(harness::Picture().Width(), 3000);
  pen->MoveTo(2500, 1500);
  pen->DrawRectangle(10, 10);  // drawn where only the huge window reaches
  ResizeByTheWindowManager(400, 300);
  EXPECT_EQ(harness::Picture().Width(), 1024);
  EXPECT_EQ(harness::Picture().Height(), 768);
  EXPECT_EQ(harness::PixelAt(25, 25), tk::clBlack) << "the picture inside the window is kept";
  ResizeByTheWindowManager(900, 700);
  EXPECT_EQ(harness::PixelAt(25, 25), tk::clBlack);
  pen->Release();
}

#ifndef _WIN32
// A memory limit on the address space (setrlimit) and a forked child: Linux only.

// Under a memory limit the same resize ended the program with std::bad_alloc
// (exit code 134). Without memory for the picture the window keeps the old one,
// says so once (not at every later resize), and the program goes on.
TEST(Regression, NoMemoryForAHugePictureKeepsTheOldOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator ends the process itself when an "
                  "allocation fails";
#else
  if (ScreenForm != nullptr) GTEST_SKIP() << "needs a process of its own";
  const child::Result r = child::Run(
      [] {
        harness::OpenScreen(400, 300);
        auto* pen = new Buntstift();
        pen->MoveTo(20, 20);
        pen->SetFillPattern(1);
        pen->DrawRectangle(10, 10);
        // Room for what the process holds now and a little more, not for 1.6 GB.
        std::ifstream status("/proc/self/status");
        std::string line;
        long vmKb = 0;
        while (std::getline(status, line)) {
          if (line.rfind("VmSize:", 0) == 0) vmKb = std::stol(line.substr(7));
        }
        const rlim_t limit = static_cast<rlim_t>(vmKb + 256 * 1024) * 1024;
        const rlimit rl{limit, limit};
        if (setrlimit(RLIMIT_AS, &rl) != 0) std::_Exit(3);
        SDL_SetWindowSize(NativeWindow(), 20000, 20000);
        tk::Application.ProcessMessages();
        child::Report("client=" + std::to_string(ScreenForm->ClientWidth()));
        child::Report("picture=" + std::to_string(harness::Picture().Width()) + "x" +
                      std::to_string(harness::Picture().Height()));
        child::Report("kept=" + std::to_string(harness::PixelAt(25, 25) == tk::clBlack));
        pen->MoveTo(100, 100);
        pen->DrawRectangle(10, 10);  // drawing goes on, on the old picture
        child::Report("drawn=" + std::to_string(harness::PixelAt(105, 105) == tk::clBlack));
        SDL_SetWindowSize(NativeWindow(), 25000, 25000);  // again: no second warning
        tk::Application.ProcessMessages();
        ResizeByTheWindowManager(300, 200);
        child::Report("after=" + std::to_string(harness::Picture().Width()) + "x" +
                      std::to_string(harness::Picture().Height()));
        std::fflush(stderr);
        std::_Exit(0);  // the memory limit stays; the exit handlers are not the point
      },
      std::chrono::seconds(30), true);
  ASSERT_TRUE(r.ExitedWith(0)) << r.Describe() << "\n" << r.Stderr;
  EXPECT_EQ(r.Value("client"), "20000");
  EXPECT_EQ(r.Value("picture"), "400x300");
  EXPECT_EQ(r.Value("kept"), "1");
  EXPECT_EQ(r.Value("drawn"), "1");
  EXPECT_EQ(r.Value("after"), "400x300");
  EXPECT_EQ(r.Stderr,
            "korvel: warning: no memory for a 20000x20000 picture; the window keeps its 400x300 "
            "picture\n");
#endif
}
#endif  // !_WIN32

}  // namespace
