// When the environment fails: no display to open a window on, no font on the
// system, and a tick counter that wraps while the balls wait. A missing display is
// a clear error (a message and exit code 1), the missing fonts change nothing (the
// face is built in), and the wrap costs the balls no time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mTAnwendung.h"
#include "support/Harness.h"
#include "toolkit/TestHooks.h"
#include "toolkit/sdl/Inject.h"
#include "unit/ChildProcess.h"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

// ---- No display ------------------------------------------------------------------

// An X display that cannot exist; the library's first need of the video system
// must say so and end the program with 1, not 0 and not a crash.
void UseAMissingDisplay() {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("DISPLAY", ":99999", 1);
  unsetenv("WAYLAND_DISPLAY");
}

TEST(NoDisplayDeathTest, OpeningTheWindowSaysWhyAndExitsWithOne) {
  EXPECT_EXIT(
      {
        UseAMissingDisplay();
        new Bildschirm();
        std::fprintf(stderr, "the window opened\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), HasSubstr("korvel: cannot open a window: "));
}

TEST(NoDisplayDeathTest, APenBeforeTheWindowCannotShowItsBoxAndSaysWhy) {
  // The refusal's box needs the video system too: the program still ends with the
  // error, not with a box nobody sees and an exit code of 0.
  EXPECT_EXIT(
      {
        UseAMissingDisplay();
        new Buntstift();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), HasSubstr("korvel: cannot open a window: "));
}

// ---- No font on the system --------------------------------------------------------

// Runs in the death test's child: fontconfig is pointed at an empty configuration
// before the first use of the face, so a face that looked for the system's fonts
// would find none. Everything written on standard error meanwhile is gathered,
// then judged in one line for the parent to match.
void RunWithoutFonts() {
  char conf[] = "/tmp/korvel-nofont-XXXXXX";
  const int fd = mkstemp(conf);
  if (fd < 0) std::exit(2);
  const std::string empty = "<fontconfig></fontconfig>\n";
  if (write(fd, empty.data(), empty.size()) != static_cast<ssize_t>(empty.size())) std::exit(2);
  close(fd);
  setenv("FONTCONFIG_FILE", conf, 1);

  char errPath[] = "/tmp/korvel-nofont-err-XXXXXX";
  const int errFd = mkstemp(errPath);
  const int savedErr = dup(STDERR_FILENO);
  dup2(errFd, STDERR_FILENO);

  harness::OpenScreen(400, 300);
  auto* pen = new Buntstift();
  pen->MoveTo(10, 10);
  pen->SetFillPattern(1);
  const std::vector<std::uint32_t> before(harness::Picture().Data(),
                                          harness::Picture().Data() + 400 * 300);
  pen->Print("Beenden");
  const std::vector<std::uint32_t> after(harness::Picture().Data(),
                                         harness::Picture().Data() + 400 * 300);
  const double x = pen->GetX();
  const int height = ScreenForm->Canvas()->TextHeight("Beenden");
  const std::string font = FontName;
  pen->Release();

  std::fflush(stderr);
  dup2(savedErr, STDERR_FILENO);
  std::ifstream in(errPath);
  std::ostringstream text;
  text << in.rdbuf();
  unlink(errPath);
  unlink(conf);
  std::fprintf(stderr, "VERDICT changed=%d x=%g height=%d font=[%s] stderr=[%s]\n",
               before == after ? 0 : 1, x, height, font.c_str(), text.str().c_str());
  std::exit(0);
}

TEST(NoFontDeathTest, TheBuiltInFaceWritesWithoutAnyFontOnTheSystem) {
  EXPECT_EXIT(RunWithoutFonts(), ::testing::ExitedWithCode(0),
              HasSubstr("VERDICT changed=1 x=60 height=13 font=[DejaVu Sans] stderr=[]\n"));
}

// ---- A tick counter that wraps -------------------------------------------------

// The demonstration in a child, on a tick counter that starts at `base` and, like
// the system timer, advances in steps of 16 ms: one step every 16 readings. The
// readings of one wait are those between two pumps (a wait pumps nothing); the
// child reports each wait's readings and the time it lasted on the counter.
void RunDemoOnTicksFrom(std::uint32_t base, std::uint64_t doubleClickAt) {
  struct Clock {
    std::uint32_t Base = 0;
    std::uint64_t Reads = 0;
    std::uint64_t LastPump = ~0ull;
    std::uint32_t First = 0, Last = 0;
    int InWait = 0;
    std::string Waits;
  };
  static Clock clock;
  clock = Clock{};
  clock.Base = base;
  const auto endWait = [] {
    if (clock.InWait == 0) return;
    clock.Waits += std::to_string(clock.InWait) + ":" +
                   std::to_string(static_cast<std::uint32_t>(clock.Last - clock.First)) + " ";
    clock.InWait = 0;
  };
  tk::hooks::SetTickSource([endWait] {
    if (tk::hooks::PumpCount() != clock.LastPump) endWait();
    clock.LastPump = tk::hooks::PumpCount();
    const auto v = static_cast<std::uint32_t>(clock.Base + 16 * (clock.Reads / 16));
    ++clock.Reads;
    if (clock.InWait++ == 0) clock.First = v;
    clock.Last = v;
    return v;
  });
  tk::hooks::SetPumpObserver([doubleClickAt](std::uint64_t pump) {
    if (pump == doubleClickAt) tk::sdl::inject::DoubleClick(tk::mbLeft, 100, 100);
  });
  tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall&) { return tk::mrOk; });
  auto* app = new TAnwendung();
  app->Run();
  endWait();
  child::Report("waits=" + clock.Waits);
  child::Report("last=" + std::to_string(clock.Last));
  app->Release();
}

TEST(TickWrap, BallsStepAcrossTheWrapAsAtAnyOtherTime) {
  if (ScreenForm != nullptr) GTEST_SKIP() << "needs a process of its own";
  // About twenty turns of the main loop; the counter passes 2^32 in the middle.
  const std::uint64_t at = 900;
  const child::Result far =
      child::Run([&] { RunDemoOnTicksFrom(100000, at); }, std::chrono::seconds(20));
  const child::Result wrap =
      child::Run([&] { RunDemoOnTicksFrom(0xFFFFFFFFu - 200, at); }, std::chrono::seconds(20));
  ASSERT_TRUE(far.ExitedWith(0)) << far.Describe();
  ASSERT_TRUE(wrap.ExitedWith(0)) << wrap.Describe() << " (a wait that never ends?)";
  // The counter did wrap during the run.
  ASSERT_LT(std::stoull(wrap.Value("last")), 0xFFFFFFFFull - 200);

  // Every wait lasted until the counter's next step, as far from the wrap: the same
  // readings and the same 16 ms, wait for wait; none was cut short or drawn out.
  const std::string waits = wrap.Value("waits");
  EXPECT_EQ(waits, far.Value("waits"));
  std::istringstream each(waits);
  std::string w;
  int count = 0;
  while (each >> w) {
    ++count;
    EXPECT_EQ(w.substr(w.find(':')), ":16") << "wait " << count << ": " << w;
  }
  EXPECT_GT(count, 30);
  EXPECT_EQ(count % 2, 0) << "both balls stepped equally often";
}

}  // namespace
