// A student's "draw, then wait" program with a probe: five red discs, then the
// program leaves the library (sleeps, busy-waits on its own clock, or reads the
// terminal). A probe thread reads the window back from the X server over its own
// connection every quarter millisecond from the last disc on, and prints when all five
// were first on the screen:
//   probe mode=<mode> first_seen_ms=<ms after the last disc, or never>
// Usage: draw_then_wait sleep|busy|read [SCREEN]
// With SCREEN (an X display such as :5) the program's window is not an X window
// of that display: the probe reads that display's whole screen instead (a Wayland
// compositor's output shown there, say) and looks for the discs' red pixels.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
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

// Whether every disc's centre is red on the screen: one read of the row through
// the centres.
bool DiscsSeen(Display* d, ::Window w) {
  const int left = DiscX(0), width = DiscX(kDiscs - 1) - left + 1;
  XImage* img = XGetImage(d, w, left, kDiscY, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
  if (img == nullptr) return false;
  bool all = true;
  for (int i = 0; i < kDiscs; ++i) {
    all = all && (XGetPixel(img, DiscX(i) - left, 0) & 0xFFFFFF) == 0xFF0000;
  }
  XDestroyImage(img);
  return all;
}

// Whether the whole screen shows the five discs: as many pure red pixels as five
// discs of radius 40 have, less a cursor over one (four have too few), wherever
// the window is.
bool DiscsOnScreen(Display* d, ::Window root) {
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, root, &a) == 0) return false;
  XImage* img = XGetImage(d, root, 0, 0, static_cast<unsigned>(a.width),
                          static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (img == nullptr) return false;
  long red = 0;
  for (int y = 0; y < a.height; ++y) {
    if (img->bits_per_pixel == 32) {  // the pixels themselves: a read per pixel is slow
      const auto* row = reinterpret_cast<const std::uint32_t*>(img->data + y * img->bytes_per_line);
      for (int x = 0; x < a.width; ++x) red += (row[x] & 0xFFFFFF) == 0xFF0000;
    } else {
      for (int x = 0; x < a.width; ++x) red += (XGetPixel(img, x, y) & 0xFFFFFF) == 0xFF0000;
    }
  }
  XDestroyImage(img);
  return red >= kDiscs * 4400;
}

void Probe(const std::string& mode, const char* screen, Clock::time_point drawn) {
  Display* d = XOpenDisplay(screen);
  if (d == nullptr) {
    std::printf("probe mode=%s error=no-display\n", mode.c_str());
    return;
  }
  const ::Window w = screen != nullptr
                         ? DefaultRootWindow(d)
                         : FindByName(d, DefaultRootWindow(d), "Korvel Version 2.3.2");
  // Reads the window back every quarter millisecond (as often as a read of the
  // whole screen allows) for 1 s (the program waits 1.5 s).
  std::string first = "never";
  for (int i = 0; w != 0 && Clock::now() < drawn + std::chrono::seconds(1); ++i) {
    if (screen != nullptr ? DiscsOnScreen(d, w) : DiscsSeen(d, w)) {
      const auto us =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - drawn).count();
      first = std::to_string(us / 1000.0);
      break;
    }
    std::this_thread::sleep_until(drawn + std::chrono::microseconds(250 * (i + 1)));
  }
  std::printf("probe mode=%s first_seen_ms=%s\n", mode.c_str(), first.c_str());
  std::fflush(stdout);
  XCloseDisplay(d);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "sleep";
  const char* screenDisplay = argc > 2 ? argv[2] : nullptr;
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(10);  // red
  pen->SetFillPattern(1);
  for (int i = 0; i < kDiscs; ++i) {
    pen->MoveTo(DiscX(i), kDiscY);
    pen->DrawCircle(40);
  }
  const Clock::time_point drawn = Clock::now();
  std::thread probe(Probe, mode, screenDisplay, drawn);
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
