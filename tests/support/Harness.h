// Shared pieces of the headless tests: a window of a known client size, message
// boxes answered and recorded, virtual time, pixels, and reports from death tests.
#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mKorvel.h"
#include "toolkit/Bitmap.h"
#include "toolkit/TestHooks.h"

namespace harness {

// Every message box shown, answered at once with OK.
std::vector<tk::hooks::MessageBoxCall>& Boxes();
void RecordBoxes();

// The library's window (Bildschirm.Create as a program makes it), then resized to
// the given client area and painted white again. Boxes are recorded.
Bildschirm* OpenScreen(std::int32_t clientWidth = 1000, std::int32_t clientHeight = 700);

// One window per process: opened on first use like OpenScreen, afterwards given
// the client size asked for and painted white again.
Bildschirm* ScreenOf(std::int32_t clientWidth, std::int32_t clientHeight);

// Holds a library object the way its owner does: Release() when it goes.
struct ReleaseDeleter {
  template <class T>
  void operator()(T* p) const {
    p->Release();
  }
};
template <class T>
using Owned = std::unique_ptr<T, ReleaseDeleter>;

// Matches a text holding the pieces in this order (others may stand between).
testing::Matcher<const std::string&> ContainsInOrder(std::vector<std::string> pieces);

// The window's picture, 0x00RRGGBB pixels.
const tk::Bitmap& Picture();
// The colour at a client pixel, as a TColor (0x00BBGGRR).
tk::TColor PixelAt(std::int32_t x, std::int32_t y);
// Counts the pixels of a colour inside [x1, x2) x [y1, y2).
int CountColor(tk::TColor c, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// A tick counter that advances by `step` milliseconds at every reading, from
// `start`.
void UseVirtualTime(std::uint32_t start = 0, std::uint32_t step = 16);

// For death tests: message boxes are answered and written to standard error as
//   BOX type=<n> caption=<caption> text=<text> at=<x>,<y>   (at=centred when centred)
// and the toolkit's shutdown writes
//   SHUTDOWN FontName=[<FontName>]
// so the parent can match what the child showed and that the stop step ran first.
void ReportOnStderr();

// Path of a file in tests/data.
std::string DataPath(const std::string& name);

}  // namespace harness
