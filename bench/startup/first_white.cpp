// Measures how long a program takes to show its white window: starts it, then
// watches the X server until the middle of the screen shows white, and prints
//   first_white start_ns=T0 mapped_ms=M white_ms=W
// (from just before the program starts: when a top-level window was first mapped,
// when the white was first seen). The program is ended with SIGTERM then.
// Usage: korvel-first-white PROGRAM [ARGS...]   (DISPLAY names the server)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Four pixels side by side in the middle of the screen, all white: the root's
// patterned background has no two white pixels next to each other.
bool MiddleIsWhite(Display* d, Window root, int x, int y) {
  XImage* img = XGetImage(d, root, x, y, 4, 1, AllPlanes, ZPixmap);
  if (img == nullptr) return false;
  bool white = true;
  for (int i = 0; i < 4; ++i) white = white && (XGetPixel(img, i, 0) & 0xFFFFFF) == 0xFFFFFF;
  XDestroyImage(img);
  return white;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: korvel-first-white PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "korvel-first-white: cannot open the display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(d);
  const int x = DisplayWidth(d, DefaultScreen(d)) / 2;
  const int y = DisplayHeight(d, DefaultScreen(d)) / 2;
  if (MiddleIsWhite(d, root, x, y)) {
    std::fprintf(stderr, "korvel-first-white: the screen is white already\n");
    return 2;
  }
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);

  const std::int64_t start = NowNs();
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  std::int64_t mapped = -1, white = -1;
  bool ended = false;
  const std::int64_t deadline = start + 10'000'000'000;
  while (white < 0 && NowNs() < deadline) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MapNotify && mapped < 0) mapped = NowNs() - start;
    }
    if (MiddleIsWhite(d, root, x, y)) {
      white = NowNs() - start;
      // The map came before the white, though its event may still be on the way:
      // seen only now, it counts as at the white.
      XSync(d, False);
      while (mapped < 0 && XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify) mapped = white;
      }
    }
    int status = 0;
    if (white < 0 && waitpid(child, &status, WNOHANG) == child) {
      ended = true;  // it ended before anything white was seen
      break;
    }
    const timespec pause{0, 200'000};
    nanosleep(&pause, nullptr);
  }
  if (!ended) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  XCloseDisplay(d);
  if (white < 0) {
    std::fprintf(stderr, "korvel-first-white: no white window seen\n");
    return 1;
  }
  std::printf("first_white start_ns=%lld mapped_ms=%.1f white_ms=%.1f\n",
              static_cast<long long>(start), static_cast<double>(mapped) / 1e6,
              static_cast<double>(white) / 1e6);
  return 0;
}
