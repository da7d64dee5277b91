// A student's "draw, then wait" program: five red discs and, 300 ms later, two
// red lines (DrawnFigure.h), then the program leaves the library (sleeps, busy-waits on its
// own clock, or reads the terminal), or stays in it ("calls": it keeps calling a
// pen's GetX, so the main thread presents). Once the last line is drawn it prints
//   drawn
// With an X11 probe built in (KORVEL_DRAW_PROBE_X11, on Linux), a probe thread
// reads the window back from the X server over its own connection every quarter
// millisecond from the last disc on, and prints when all five were first on the
// screen with both lines whole, end pixels included, read in whatever pixel
// layout the window has:
//   window depth=<the window's depth> masks=<its visual's red,green,blue masks>
//   probe mode=<mode> first_seen_ms=<ms after the last disc, or never>
// Without it (the Windows build) a watcher outside reads the screen instead
// (tests/wine/disc_watch.cpp), from the moment the "drawn" line comes.
// Usage: draw_then_wait sleep|busy|read|calls [SCREEN]
// With SCREEN (an X display such as :5) the program's window is not an X window
// of that display: the probe reads that display's whole screen instead (a Wayland
// compositor's output shown there, say) and looks for the discs' red pixels.
#if defined(KORVEL_DRAW_PROBE_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "XWindowByName.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "DrawnFigure.h"
#include "mKorvel.h"

namespace {

using Clock = std::chrono::steady_clock;
using figure::DiscX;
using figure::kDiscs;
using figure::kDiscY;

#if defined(KORVEL_DRAW_PROBE_X11)

// Whether a pixel read back from the window is pure red in the window's own
// layout (any depth, channel order and width): the red channel full, the others
// empty.
bool IsRed(unsigned long pixel, const Visual* v) {
  return (pixel & v->red_mask) == v->red_mask && (pixel & v->green_mask) == 0 &&
         (pixel & v->blue_mask) == 0;
}

// Whether every disc's centre is red on the screen: one read of the row through
// the centres.
bool DiscsSeen(Display* d, ::Window w, const Visual* v) {
  const int left = DiscX(0), width = DiscX(kDiscs - 1) - left + 1;
  XImage* img = XGetImage(d, w, left, kDiscY, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
  if (img == nullptr) return false;
  bool all = true;
  for (int i = 0; i < kDiscs; ++i) all = all && IsRed(XGetPixel(img, DiscX(i) - left, 0), v);
  XDestroyImage(img);
  return all;
}

// Whether both lines are whole in the window: the longest red run along the row
// and along the column of each has the line's length.
bool LinesSeen(Display* d, ::Window w, const Visual* v) {
  using namespace figure;
  XImage* row = XGetImage(d, w, 0, kRowY, kColX + 1, 1, AllPlanes, ZPixmap);
  if (row == nullptr) return false;
  const int across = LongestRun(kColX + 1, [&](int x) { return IsRed(XGetPixel(row, x, 0), v); });
  XDestroyImage(row);
  if (across != kRowLength) return false;
  XImage* col = XGetImage(d, w, kColX, 0, 1, kColY1 + 2, AllPlanes, ZPixmap);
  if (col == nullptr) return false;
  const int down = LongestRun(kColY1 + 2, [&](int y) { return IsRed(XGetPixel(col, 0, y), v); });
  XDestroyImage(col);
  return down == kColLength;
}

// Whether the whole screen (24-bit 0x00RRGGBB) shows the figure: as many pure
// red pixels as five discs of radius 40 have, less a cursor over one (four have
// too few), wherever the window is.
bool FigureOnScreen(Display* d, ::Window root) {
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, root, &a) == 0) return false;
  XImage* img = XGetImage(d, root, 0, 0, static_cast<unsigned>(a.width),
                          static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (img == nullptr) return false;
  // One pass over the pixels (a read per pixel through XGetPixel is slow at 32
  // bits): the red count, the longest red run in a row and in a column.
  std::vector<int> down(static_cast<std::size_t>(a.width), 0);
  long red = 0;
  int across = 0, longestDown = 0;
  for (int y = 0; y < a.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(img->data + y * img->bytes_per_line);
    int run = 0;
    for (int x = 0; x < a.width; ++x) {
      const unsigned long pixel = img->bits_per_pixel == 32 ? row[x] : XGetPixel(img, x, y);
      const bool isRed = (pixel & 0xFFFFFF) == 0xFF0000;
      red += isRed;
      run = isRed ? run + 1 : 0;
      across = std::max(across, run);
      int& column = down[static_cast<std::size_t>(x)];
      column = isRed ? column + 1 : 0;
      longestDown = std::max(longestDown, column);
    }
  }
  XDestroyImage(img);
  // The discs' own runs are shorter than either line (a diameter of 81 pixels).
  return red >= kDiscs * 4400 && across == figure::kRowLength && longestDown == figure::kColLength;
}

// The screen of another display's root window, read every millisecond or as
// often as a read of the whole screen allows, for 1 s.
std::string FirstOnScreen(const char* screen, Clock::time_point drawn) {
  Display* d = XOpenDisplay(screen);
  if (d == nullptr) return "error=no-display";
  std::string first = "never";
  for (int i = 0; Clock::now() < drawn + std::chrono::seconds(1); ++i) {
    if (FigureOnScreen(d, DefaultRootWindow(d))) {
      const auto us =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - drawn).count();
      first = std::to_string(us / 1000.0);
      break;
    }
    std::this_thread::sleep_until(drawn + std::chrono::milliseconds(i + 1));
  }
  XCloseDisplay(d);
  return "first_seen_ms=" + first;
}

void Probe(const std::string& mode, const char* screen, Clock::time_point drawn) {
  if (screen != nullptr) {
    std::printf("probe mode=%s %s\n", mode.c_str(), FirstOnScreen(screen, drawn).c_str());
    std::fflush(stdout);
    return;
  }
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::printf("probe mode=%s error=no-display\n", mode.c_str());
    return;
  }
  const ::Window w = FindWindowByName(d, DefaultRootWindow(d), "Korvel Version 2.3.2");
  XWindowAttributes a{};
  if (w == 0 || XGetWindowAttributes(d, w, &a) == 0 || a.visual == nullptr) {
    std::printf("probe mode=%s error=no-window\n", mode.c_str());
    std::fflush(stdout);
    XCloseDisplay(d);
    return;
  }
  std::printf("window depth=%d masks=%#lx,%#lx,%#lx\n", a.depth, a.visual->red_mask,
              a.visual->green_mask, a.visual->blue_mask);
  // Reads the window back every quarter millisecond for 1 s (the program waits
  // 1.5 s).
  std::string first = "never";
  for (int i = 0; i < 4000; ++i) {
    if (DiscsSeen(d, w, a.visual) && LinesSeen(d, w, a.visual)) {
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

#endif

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
    pen->DrawCircle(figure::kDiscRadius);
  }
  // The lines come once the window and the discs are on the screen: they
  // then reach it through a present of what they changed alone, not with the
  // window's first present of the whole picture.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pen->MoveTo(figure::kRowX0, figure::kRowY);
  pen->PenDown();
  pen->MoveTo(figure::kRowX1, figure::kRowY);
  pen->PenUp();
  pen->MoveTo(figure::kColX, figure::kColY0);
  pen->PenDown();
  pen->MoveTo(figure::kColX, figure::kColY1);
  pen->PenUp();
  const Clock::time_point drawn = Clock::now();
  std::printf("drawn\n");
  std::fflush(stdout);
#if defined(KORVEL_DRAW_PROBE_X11)
  std::thread probe(Probe, mode, screenDisplay, drawn);
#else
  (void)screenDisplay;
#endif
  const auto until = drawn + std::chrono::milliseconds(1500);
  if (mode == "sleep") {
    std::this_thread::sleep_until(until);
  } else if (mode == "busy") {
    while (Clock::now() < until) {
    }
  } else if (mode == "calls") {
    // The program stays in the library: each call lets the main thread pump
    // and present.
    while (Clock::now() < until) pen->GetX();
  } else {
    std::string line;
    std::getline(std::cin, line);  // the harness closes the terminal after 1.5 s
  }
#if defined(KORVEL_DRAW_PROBE_X11)
  probe.join();
#endif
  pen->Release();
  (void)screen;
  return 0;
}
