// The floor for input latency: a plain Xlib program that waits in XNextEvent and
// prints the monotonic time at which each key press and button press reaches it:
//   ready
//   key <ns>
//   click <ns>
#include <X11/Xlib.h>
#include <time.h>

#include <cstdio>

namespace {
long long NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
}  // namespace

int main() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "xlib_receiver: no display\n");
    return 1;
  }
  const int screen = DefaultScreen(d);
  const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 800, 600, 0,
                                       BlackPixel(d, screen), WhitePixel(d, screen));
  XStoreName(d, w, "xlib receiver");
  XSelectInput(d, w, KeyPressMask | ButtonPressMask | ExposureMask);
  XMapWindow(d, w);
  XSync(d, False);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == KeyPress) {
      std::printf("key %lld\n", NowNs());
      std::fflush(stdout);
    } else if (e.type == ButtonPress) {
      std::printf("click %lld\n", NowNs());
      std::fflush(stdout);
    }
  }
}
