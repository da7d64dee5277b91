/*
 * Opens or reuses the test window, reads its pixels and installs the toolkit hooks for message
 * boxes, ticks and shutdown. These hooks are process-wide: RecordBoxes and ReportOnStderr set the
 * same one, so the later call decides where boxes go. The pixel readers go through ScreenForm, so
 * a window must be open first.
 */
#include "support/Harness.h"

#include <cstdio>
#include <memory>

#include "toolkit/Forms.h"
#include "toolkit/backend/sdl/Window.h"

namespace harness {

// Entries pile up across the tests of a process until a caller clears the list.
std::vector<tk::hooks::MessageBoxCall>& Boxes() {
  static std::vector<tk::hooks::MessageBoxCall> boxes;
  return boxes;
}

void RecordBoxes() {
  tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall& call) {
    Boxes().push_back(call);
    return tk::mrOk;
  });
}

Bildschirm* OpenScreen(std::int32_t clientWidth, std::int32_t clientHeight) {
  RecordBoxes();
  auto* screen = new Bildschirm();
  ScreenForm->SetClientWidth(clientWidth);
  ScreenForm->SetClientHeight(clientHeight);
  ScreenForm->Repaint();
  return screen;
}

Bildschirm* ScreenOf(std::int32_t clientWidth, std::int32_t clientHeight) {
  // Runs on the first call only, so later calls do not install the recording hook again.
  static Bildschirm* screen = OpenScreen(clientWidth, clientHeight);
  ScreenForm->SetClientWidth(clientWidth);
  ScreenForm->SetClientHeight(clientHeight);
  ScreenForm->Repaint();
  return screen;
}

testing::Matcher<const std::string&> ContainsInOrder(std::vector<std::string> pieces) {
  return testing::Truly([pieces](const std::string& text) {
    std::size_t at = 0;
    for (const auto& p : pieces) {
      at = text.find(p, at);
      if (at == std::string::npos) return false;
      // Going on behind the match keeps pieces from overlapping: "ab", "ba" does not match "aba".
      at += p.size();
    }
    return true;
  });
}

const tk::Bitmap& Picture() { return ScreenForm->Native().Surface().Picture(); }

tk::TColor PixelAt(std::int32_t x, std::int32_t y) { return ScreenForm->Canvas()->Pixel(x, y); }

int CountColor(tk::TColor c, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  int n = 0;
  for (std::int32_t y = y1; y < y2; ++y) {
    for (std::int32_t x = x1; x < x2; ++x) n += PixelAt(x, y) == c ? 1 : 0;
  }
  return n;
}

void UseVirtualTime(std::uint32_t start, std::uint32_t step) {
  // Shared, so that copies of the closure advance one counter; from 0 by 16 it reads 0, 16, 32.
  auto now = std::make_shared<std::uint32_t>(start);
  tk::hooks::SetTickSource([now, step] {
    const std::uint32_t t = *now;
    *now += step;
    return t;
  });
}

void ReportOnStderr() {
  tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall& call) {
    std::string at = "centred";
    // One coordinate alone still reports "centred".
    if (call.X && call.Y) at = std::to_string(*call.X) + "," + std::to_string(*call.Y);
    std::fprintf(stderr, "BOX type=%d caption=%s text=%s at=%s\n", static_cast<int>(call.Type),
                 call.Caption.c_str(), call.Text.c_str(), at.c_str());
    return tk::mrOk;
  });
  tk::hooks::SetShutdownObserver(
      [] { std::fprintf(stderr, "SHUTDOWN FontName=[%s]\n", FontName.c_str()); });
}

std::string DataPath(const std::string& name) {
  return std::string(KORVEL_TEST_DATA_DIR) + "/" + name;
}

}  // namespace harness
