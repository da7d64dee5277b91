// Watches the screen for the discs and lines of tests/e2e/programs/draw_then_wait
// while that program runs (under Wine: a Windows program cannot read its window
// back from the X server). Starts COMMAND with its output on a pipe; from the
// moment the program's window exists it reads the row through the discs'
// centres and the lines' row and column back from the X server every quarter
// millisecond; when the program prints "drawn" (its last line is drawn, its
// 1.5 s wait begins) that is the reference time. Prints
//   watch mode=<mode> first_seen_ms=<ms from "drawn" until all of it was first
//                                    seen (negative: seen before the line came),
//                                    or never within the wait>
//   watch late_seen_ms=<ms>      (only if they came after the wait, before the end)
//   watch exit=<the program's exit status>
// The program's own output goes to standard error. In mode "read" the program's
// standard input is a pipe that stays open and silent until 1.6 s after "drawn";
// otherwise it is /dev/null. Everything ends within LIMIT seconds (the program is
// killed then).
//   disc-watch MODE LIMIT COMMAND [ARGS...]
// Built for this machine, beside the Windows build, with Xlib.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../e2e/programs/DrawnFigure.h"
#include "../e2e/programs/XWindowByName.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

using figure::DiscX;
using figure::kDiscs;
using figure::kDiscY;
constexpr const char* kTitle = "Korvel Version 2.3.2";
constexpr auto kWait = std::chrono::milliseconds(1500);

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // a window gone meanwhile

// Whether every disc's centre is red on the screen (one read of the row through
// the centres) and both lines are whole.
bool FigureSeen(Display* d, ::Window w) {
  const int left = DiscX(0), width = DiscX(kDiscs - 1) - left + 1;
  XImage* img = XGetImage(d, w, left, kDiscY, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
  if (img == nullptr) return false;
  bool all = true;
  for (int i = 0; i < kDiscs; ++i) {
    all = all && (XGetPixel(img, DiscX(i) - left, 0) & 0xFFFFFF) == 0xFF0000;
  }
  XDestroyImage(img);
  if (!all) return false;
  // Both lines whole, end pixels included: the longest red run along each has
  // the line's length.
  using namespace figure;
  XImage* row = XGetImage(d, w, 0, kRowY, kColX + 1, 1, AllPlanes, ZPixmap);
  if (row == nullptr) return false;
  const int across =
      LongestRun(kColX + 1, [&](int x) { return (XGetPixel(row, x, 0) & 0xFFFFFF) == 0xFF0000; });
  XDestroyImage(row);
  if (across != kRowLength) return false;
  XImage* col = XGetImage(d, w, kColX, 0, 1, kColY1 + 2, AllPlanes, ZPixmap);
  if (col == nullptr) return false;
  const int down =
      LongestRun(kColY1 + 2, [&](int y) { return (XGetPixel(col, 0, y) & 0xFFFFFF) == 0xFF0000; });
  XDestroyImage(col);
  return down == kColLength;
}

double Ms(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: disc-watch MODE LIMIT COMMAND [ARGS...]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const auto limit = Clock::now() + std::chrono::seconds(std::atoi(argv[2]));
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "disc-watch: no X display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);

  int out[2], in[2] = {-1, -1};
  if (pipe(out) != 0 || (mode == "read" && pipe(in) != 0)) return 2;
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    const int input = mode == "read" ? in[0] : open("/dev/null", O_RDONLY);
    dup2(input, 0);
    dup2(out[1], 1);
    close(out[0]);
    if (in[1] >= 0) close(in[1]);
    execvp(argv[3], argv + 3);
    std::perror("disc-watch: exec");
    _exit(127);
  }
  close(out[1]);
  if (in[0] >= 0) close(in[0]);
  fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);

  ::Window window = 0;
  std::optional<Clock::time_point> drawn, seen;
  std::string pending;
  bool outputOpen = true, reported = false, late = false;
  auto nextSearch = Clock::now();
  int status = -1;
  while (Clock::now() < limit) {
    const auto tick = Clock::now();
    // The program's output, line by line: passed on, and "drawn" noted.
    char buf[4096];
    ssize_t n;
    while (outputOpen && (n = read(out[0], buf, sizeof buf)) != 0) {
      if (n < 0) break;  // nothing more for now
      pending.append(buf, static_cast<std::size_t>(n));
      for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        std::fprintf(stderr, "program: %s\n", line.c_str());
        if (!drawn && line.rfind("drawn", 0) == 0) drawn = Clock::now();
      }
    }
    if (n == 0) outputOpen = false;
    const auto now = Clock::now();
    if (window == 0 && now >= nextSearch) {
      window = FindWindowByName(d, DefaultRootWindow(d), kTitle);
      nextSearch = now + std::chrono::milliseconds(20);
    }
    if (window != 0 && !seen && FigureSeen(d, window)) seen = Clock::now();
    if (drawn && !reported && (seen || now >= *drawn + kWait)) {
      std::printf("watch mode=%s first_seen_ms=%s\n", mode.c_str(),
                  seen ? std::to_string(Ms(*seen - *drawn)).c_str() : "never");
      std::fflush(stdout);
      reported = true;
    }
    // Seen only after the wait: said too, so a failure tells whether the
    // discs came late or not at all.
    if (drawn && reported && seen && !late && *seen >= *drawn + kWait) {
      std::printf("watch late_seen_ms=%s\n", std::to_string(Ms(*seen - *drawn)).c_str());
      std::fflush(stdout);
      late = true;
    }
    if (drawn && in[1] >= 0 && now >= *drawn + kWait + std::chrono::milliseconds(100)) {
      close(in[1]);  // the terminal closes: the program's read ends
      in[1] = -1;
    }
    if (waitpid(child, &status, WNOHANG) == child) break;
    std::this_thread::sleep_until(tick + std::chrono::microseconds(250));
  }
  if (status == -1) {
    std::fprintf(stderr, "disc-watch: the program did not end in time; killed\n");
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  if (!reported) {
    std::printf("watch mode=%s first_seen_ms=never%s\n", mode.c_str(),
                drawn ? "" : " (the program never said drawn)");
  }
  std::printf("watch exit=%d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  XCloseDisplay(d);
  return 0;
}
