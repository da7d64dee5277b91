// A student's "draw, then wait" program with a probe: five red discs, then the
// program leaves the library (sleeps, busy-waits on its own clock, or reads the
// terminal). A probe thread reads the window back from the X server over its own
// connection 17 ms after the last disc was drawn and prints what it saw:
//   probe mode=<mode> at_17ms=<seen|missing> first_seen_ms=<ms or never>
// Usage: draw_then_wait sleep|busy|read
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "mKorvel.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDiscs = 5;
int DiscX(int i) { return 100 + 120 * i; }
constexpr int kDiscY = 200;

::Window FindByName(Display* d, ::Window w, const char* name) {
  char* title = nullptr;
  if (XFetchName(d, w, &title) != 0 && title != nullptr) {
    const bool match = std::strcmp(title, name) == 0;
    XFree(title);
    if (match) return w;
  }
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  ::Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n) != 0) {
    for (unsigned i = 0; i < n && found == 0; ++i) found = FindByName(d, children[i], name);
    if (children != nullptr) XFree(children);
  }
  return found;
}

// Whether every disc's centre is red on the screen.
bool DiscsSeen(Display* d, ::Window w) {
  for (int i = 0; i < kDiscs; ++i) {
    XImage* img = XGetImage(d, w, DiscX(i), kDiscY, 1, 1, AllPlanes, ZPixmap);
    if (img == nullptr) return false;
    const unsigned long px = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    if ((px & 0xFFFFFF) != 0xFF0000) return false;
  }
  return true;
}

void Probe(const std::string& mode, Clock::time_point drawn) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::printf("probe mode=%s error=no-display\n", mode.c_str());
    return;
  }
  const ::Window w = FindByName(d, DefaultRootWindow(d), "Korvel Version 2.3.2");
  std::this_thread::sleep_until(drawn + std::chrono::milliseconds(17));
  const bool at17 = w != 0 && DiscsSeen(d, w);
  std::string first = at17 ? "<=17" : "never";
  for (int i = 0; !at17 && w != 0 && i < 500; ++i) {
    if (DiscsSeen(d, w)) {
      first = std::to_string(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - drawn).count());
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::printf("probe mode=%s at_17ms=%s first_seen_ms=%s\n", mode.c_str(),
              at17 ? "seen" : "missing", first.c_str());
  std::fflush(stdout);
  XCloseDisplay(d);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "sleep";
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(10);  // red
  pen->SetFillPattern(1);
  for (int i = 0; i < kDiscs; ++i) {
    pen->MoveTo(DiscX(i), kDiscY);
    pen->DrawCircle(40);
  }
  const Clock::time_point drawn = Clock::now();
  std::thread probe(Probe, mode, drawn);
  const auto until = drawn + std::chrono::milliseconds(1500);
  if (mode == "sleep") {
    std::this_thread::sleep_until(until);
  } else if (mode == "busy") {
    while (Clock::now() < until) {
    }
  } else {
    std::string line;
    std::getline(std::cin, line);  // the harness closes the terminal after 1.5 s
  }
  probe.join();
  pen->Release();
  (void)screen;
  return 0;
}
