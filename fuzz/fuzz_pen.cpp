// libFuzzer target: every public operation of Stift and Buntstift (and of the
// window and the mouse a student's program can reach) with arbitrary numbers and
// texts, on the library's headless window, plus window input (mouse, keys, text,
// repaint requests) that never ends the program.
//
// The client area is small (192 x 144): a figure costs what it covers, and under
// the sanitizers a full-window fill of 1024 x 768 costs milliseconds, so a large
// area spends the fuzzer's time on filling pixels instead of on new paths. Every
// clipping path is the same at any size. Resizes and repaints touch every pixel:
// each input may do at most kResizesPerInput of them (within twice the area), so
// no input is dominated by them.
//
// Input format, read front to back (missing bytes read as zero):
//   repeat: opcode byte, then the operation's arguments
//   pen slot: 1 byte (mod kSlots); double: 8 raw bytes (any bit pattern: NaN, Inf,
//   denormals, huge); int32: 4 raw bytes, little endian; text: length byte + bytes.
// fuzz/make_corpus.py writes seeds in this format.
//
// Every operation is timed; the slowest one, with its arguments and the pen's
// state, is printed to standard error when the process ends.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mKorvel.h"
#include "toolkit/TestHooks.h"
#include "toolkit/backend/sdl/Inject.h"
#include "toolkit/backend/sdl/Window.h"

namespace {

constexpr int kClientWidth = 192;
constexpr int kClientHeight = 144;
constexpr int kSlots = 8;
constexpr int kResizesPerInput = 2;

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return pos_ < size_; }
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  void Raw(void* out, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(out);
    for (std::size_t i = 0; i < n; ++i) p[i] = Byte();
  }
  double Double() {
    double d;
    Raw(&d, sizeof d);
    return d;
  }
  std::int32_t Int() {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= std::uint32_t{Byte()} << (8 * i);
    return static_cast<std::int32_t>(u);
  }
  std::string Text() {
    const std::size_t n = Byte();
    std::string s;
    for (std::size_t i = 0; i < n && More(); ++i) s.push_back(static_cast<char>(Byte()));
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// What the harness knows of each pen, to describe the slowest operation.
struct Slot {
  Stift* Pen = nullptr;
  Buntstift* Bunt = nullptr;  // the same object when it is a coloured pen
  std::int32_t Width = 1;
  std::int32_t Pattern = 0;
  const char* Mode = "Normal";
  bool Down = false;
};

Slot g_slots[kSlots];
int g_resizesLeft = kResizesPerInput;  // resizes and repaints this input may still do
Bildschirm* g_screen = nullptr;
Maus* g_mouse = nullptr;

// The slowest pen operation (creation and release included) and, apart from it,
// the slowest operation on the window (resize, repaint, input, mouse queries).
struct Slowest {
  double Ms = 0;
  std::string What;
};
Slowest g_slowestPen, g_slowestWindow;
std::uint64_t g_ops = 0;

// Per opcode: how often it ran, its total and its longest time.
constexpr int kOpcodes = 26;
struct OpStats {
  std::uint64_t Count = 0;
  double TotalMs = 0;
  double MaxMs = 0;
};
OpStats g_stats[kOpcodes];
constexpr const char* kOpNames[kOpcodes] = {"new Stift",
                                            "new Buntstift",
                                            "Release",
                                            "MoveBy",
                                            "MoveTo",
                                            "TurnBy",
                                            "TurnTo",
                                            "PenDown",
                                            "PenUp",
                                            "SetNormal",
                                            "SetErase",
                                            "SetInvert",
                                            "DrawRectangle",
                                            "DrawCircle",
                                            "GetX/GetY/GetHeading",
                                            "Print",
                                            "WriteText",
                                            "WriteNumber",
                                            "SetColor",
                                            "SetFillPattern",
                                            "SetLineWidth",
                                            "window input",
                                            "resize",
                                            "Redraw",
                                            "Maus",
                                            "SetLineWidth (table)"};

std::string Num(double d) {
  char buf[64];
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  std::snprintf(buf, sizeof buf, "%.17g [0x%016llx]", d, static_cast<unsigned long long>(bits));
  return buf;
}

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') {
      out.push_back(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    }
  }
  return out + "\" (" + std::to_string(s.size()) + " bytes)";
}

void ReportSlowest() {
  std::fprintf(stderr, "fuzz_pen: %llu operations\n", static_cast<unsigned long long>(g_ops));
  if (std::getenv("FUZZ_PEN_OP_TABLE") != nullptr) {
    std::fprintf(stderr, "fuzz_pen: %-22s %10s %10s %10s\n", "operation", "count", "mean us",
                 "max ms");
    for (int i = 0; i < kOpcodes; ++i) {
      const OpStats& st = g_stats[i];
      if (st.Count == 0) continue;
      std::fprintf(stderr, "fuzz_pen: %-22s %10llu %10.2f %10.3f\n", kOpNames[i],
                   static_cast<unsigned long long>(st.Count), 1000 * st.TotalMs / st.Count,
                   st.MaxMs);
    }
  }
  std::fprintf(stderr, "fuzz_pen: slowest pen operation %.3f ms: %s\n", g_slowestPen.Ms,
               g_slowestPen.What.c_str());
  std::fprintf(stderr, "fuzz_pen: slowest window operation %.3f ms: %s\n", g_slowestWindow.Ms,
               g_slowestWindow.What.c_str());
}

void ReleaseSlot(Slot& s) {
  if (s.Pen != nullptr) s.Pen->Release();
  s = Slot{};
}

// Window input through SDL's queue, handled at the next pump. Nothing here closes
// the window or presses Escape: those end the program, which is tested elsewhere.
std::string InjectInput(Reader& in) {
  namespace inject = tk::sdl::inject;
  const std::uint8_t kind = in.Byte() % 7;
  const auto button = static_cast<tk::TMouseButton>(in.Byte() % 3);
  switch (kind) {
    case 0: {
      const std::int32_t x = in.Int(), y = in.Int();
      const std::uint8_t clicks = in.Byte();
      inject::MouseDown(button, x, y, clicks);
      return "MouseDown(" + std::to_string(x) + ", " + std::to_string(y) + ", clicks " +
             std::to_string(clicks) + ")";
    }
    case 1: {
      const std::int32_t x = in.Int(), y = in.Int();
      const std::uint8_t clicks = in.Byte();
      inject::MouseUp(button, x, y, clicks);
      return "MouseUp(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
    case 2: {
      const std::int32_t x = in.Int(), y = in.Int();
      inject::MouseMove(x, y);
      return "MouseMove(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
    case 3: {
      const std::int32_t x = in.Int(), y = in.Int();
      inject::DoubleClick(button, x, y);
      return "DoubleClick(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
    case 4: {
      const std::int32_t key = in.Int();
      const std::int32_t scancode = in.Int() & 0x1FF;
      const auto mod = static_cast<std::uint16_t>(in.Int());
      if (key == SDLK_ESCAPE) return "KeyDown(Escape) skipped";
      inject::KeyDown(key, scancode, mod);
      inject::KeyUp(key, scancode, mod);
      return "Key(" + std::to_string(key) + ", " + std::to_string(scancode) + ", mod " +
             std::to_string(mod) + ")";
    }
    case 5: {
      std::string t = in.Text();
      if (t.size() > 31) t.resize(31);
      inject::Text(t);
      return "TextInput(" + Quoted(t) + ")";
    }
    default: inject::Exposed(); return "Exposed()";
  }
}

// Runs one operation; returns its description with the arguments and the pen's state.
// `onWindow` tells operations on the window apart from those on pens.
std::string RunOne(Reader& in, bool& onWindow, int& opcode) {
  const std::uint8_t op = in.Byte() % kOpcodes;
  opcode = op;
  Slot& s = g_slots[in.Byte() % kSlots];
  const std::string slotName = "pen " + std::to_string(&s - g_slots);
  const std::string state = " [" + std::string(s.Bunt ? "Buntstift" : "Stift") + " mode " + s.Mode +
                            ", width " + std::to_string(s.Width) + ", pattern " +
                            std::to_string(s.Pattern) + (s.Down ? ", down" : ", up") + "]";

  // Operations that need no pen.
  onWindow = op >= 21 && op <= 24;
  switch (op) {
    case 0:
      ReleaseSlot(s);
      s.Pen = new Stift();
      return "new Stift -> " + slotName;
    case 1:
      ReleaseSlot(s);
      s.Bunt = new Buntstift();
      s.Pen = s.Bunt;
      return "new Buntstift -> " + slotName;
    case 2: ReleaseSlot(s); return "Release " + slotName;
    case 21: return InjectInput(in);
    case 22: {
      // Resizing and repainting touch every pixel: run only one in eight of them, and
      // at most kResizesPerInput an input, so the pens keep most of the time.
      if (in.Byte() % 8 != 0 || g_resizesLeft == 0) return "resize skipped";
      --g_resizesLeft;
      const std::int32_t w =
          1 + static_cast<std::int32_t>(static_cast<std::uint32_t>(in.Int()) % (2 * kClientWidth));
      const std::int32_t h =
          1 + static_cast<std::int32_t>(static_cast<std::uint32_t>(in.Int()) % (2 * kClientHeight));
      if (in.Byte() & 1) {
        // As the window manager resizes: the form follows at the next pump, and a
        // smaller window keeps its whole picture.
        SDL_SetWindowSize(SDL_GetWindowFromID(ScreenForm->Native().Id()), w, h);
        return "window manager resizes to " + std::to_string(w) + "x" + std::to_string(h);
      }
      ScreenForm->SetClientWidth(w);
      ScreenForm->SetClientHeight(h);
      return "client area " + std::to_string(w) + "x" + std::to_string(h);
    }
    case 23:
      if (in.Byte() % 8 != 0 || g_resizesLeft == 0) return "Redraw skipped";
      --g_resizesLeft;
      g_screen->Redraw();
      return "Bildschirm.Redraw (" + std::to_string(g_screen->GetWidth()) + "x" +
             std::to_string(g_screen->GetHeight()) + ")";
    case 24:
      if (in.Byte() & 1) {
        g_mouse->Poll();
        return "Maus.Poll";
      }
      (void)g_mouse->DoubleClick();
      return "Maus.DoubleClick";
    default: break;
  }
  if (s.Pen == nullptr) return "no pen in " + slotName;
  Stift& p = *s.Pen;
  const std::string who = slotName + state + ": ";
  switch (op) {
    case 3: {
      const double d = in.Double();
      p.MoveBy(d);
      return who + "MoveBy(" + Num(d) + ")";
    }
    case 4: {
      const double x = in.Double(), y = in.Double();
      p.MoveTo(x, y);
      return who + "MoveTo(" + Num(x) + ", " + Num(y) + ")";
    }
    case 5: {
      const double a = in.Double();
      p.TurnBy(a);
      return who + "TurnBy(" + Num(a) + ")";
    }
    case 6: {
      const double a = in.Double();
      p.TurnTo(a);
      return who + "TurnTo(" + Num(a) + ")";
    }
    case 7:
      p.PenDown();
      s.Down = true;
      return who + "PenDown";
    case 8:
      p.PenUp();
      s.Down = false;
      return who + "PenUp";
    case 9:
      p.SetNormal();
      s.Mode = "Normal";
      return who + "SetNormal";
    case 10:
      p.SetErase();
      s.Mode = "Erase";
      return who + "SetErase";
    case 11:
      p.SetInvert();
      s.Mode = "Invert";
      return who + "SetInvert";
    case 12: {
      const double w = in.Double(), h = in.Double();
      const std::string at = "at (" + Num(p.GetX()) + ", " + Num(p.GetY()) + ") ";
      p.DrawRectangle(w, h);
      return who + at + "DrawRectangle(" + Num(w) + ", " + Num(h) + ")";
    }
    case 13: {
      const double r = in.Double();
      const std::string at = "at (" + Num(p.GetX()) + ", " + Num(p.GetY()) + ") ";
      p.DrawCircle(r);
      return who + at + "DrawCircle(" + Num(r) + ")";
    }
    case 14: {
      const std::uint8_t which = in.Byte() % 3;
      const double v = which == 0 ? p.GetX() : which == 1 ? p.GetY() : p.GetHeading();
      // The value is only read; it must be one that was stored, whatever it is.
      (void)v;
      return who + (which == 0 ? "GetX" : which == 1 ? "GetY" : "GetHeading");
    }
    case 15: {
      const std::string t = in.Text();
      const std::string at = "at (" + Num(p.GetX()) + ", " + Num(p.GetY()) + ") ";
      p.Print(t);
      return who + at + "Print(" + Quoted(t) + ")";
    }
    case 16: {
      const std::string t = in.Text();
      p.WriteText(t);
      return who + "WriteText(" + Quoted(t) + ")";
    }
    case 17: {
      const double v = in.Double();
      const std::string at = "at (" + Num(p.GetX()) + ", " + Num(p.GetY()) + ") ";
      p.WriteNumber(v);
      return who + at + "WriteNumber(" + Num(v) + ")";
    }
    default: break;
  }
  // The coloured pen's own operations; a plain Stift has none of them.
  if (s.Bunt == nullptr) return who + "(Buntstift operation on a Stift)";
  Buntstift& b = *s.Bunt;
  switch (op) {
    case 18: {
      const std::int32_t c = in.Int();
      b.SetColor(c);
      return who + "SetColor(" + std::to_string(c) + ")";
    }
    case 19: {
      const std::int32_t c = in.Int();
      b.SetFillPattern(c);
      s.Pattern = c;
      return who + "SetFillPattern(" + std::to_string(c) + ")";
    }
    case 20: {
      const std::int32_t w = in.Int();
      b.SetLineWidth(w);
      s.Width = w;
      return who + "SetLineWidth(" + std::to_string(w) + ")";
    }
    default: break;
  }
  // The remaining opcodes select a line width from the interesting ones, so that
  // wide pens are common without needing four exact bytes.
  static constexpr std::int32_t kWidths[] = {0,  1,    2,      3,         5,  8,
                                             64, 1000, 100000, INT32_MAX, -1, INT32_MIN};
  const std::int32_t w = kWidths[in.Byte() % (sizeof kWidths / sizeof kWidths[0])];
  b.SetLineWidth(w);
  s.Width = w;
  return who + "SetLineWidth(" + std::to_string(w) + ")";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // No operation here ends the program, so no box may ever be shown.
  tk::hooks::SetMessageBoxHook([](const tk::hooks::MessageBoxCall& call) -> int {
    std::fprintf(stderr, "fuzz_pen: unexpected message box: %s\n", call.Text.c_str());
    std::abort();
  });
  g_screen = new Bildschirm();
  ScreenForm->SetClientWidth(kClientWidth);
  ScreenForm->SetClientHeight(kClientHeight);
  ScreenForm->Repaint();
  if (ScreenForm->ClientWidth() != kClientWidth || ScreenForm->ClientHeight() != kClientHeight) {
    std::fprintf(stderr, "fuzz_pen: client area is %dx%d, not %dx%d\n", ScreenForm->ClientWidth(),
                 ScreenForm->ClientHeight(), kClientWidth, kClientHeight);
    std::abort();
  }
  g_mouse = new Maus();
  // The process's first pump sets up SDL's input state (a few ms, once): not the
  // cost of whichever operation happens to come first.
  g_mouse->Poll();
  std::atexit(ReportSlowest);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  g_resizesLeft = kResizesPerInput;
  while (in.More()) {
    const auto start = std::chrono::steady_clock::now();
    bool onWindow = false;
    int opcode = 0;
    std::string what = RunOne(in, onWindow, opcode);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++g_ops;
    OpStats& st = g_stats[opcode];
    ++st.Count;
    st.TotalMs += ms;
    st.MaxMs = std::max(st.MaxMs, ms);
    Slowest& slowest = onWindow ? g_slowestWindow : g_slowestPen;
    if (ms > slowest.Ms) slowest = {ms, std::move(what)};
  }
  // Each input starts from the same window: no pens, the full client area, and a
  // keyboard buffer that does not grow across the whole run.
  for (Slot& s : g_slots) ReleaseSlot(s);
  tk::Application.ProcessMessages();  // a resize still queued
  if (ScreenForm->ClientWidth() != kClientWidth || ScreenForm->ClientHeight() != kClientHeight ||
      ScreenForm->Native().Surface().Picture().Width() != kClientWidth ||
      ScreenForm->Native().Surface().Picture().Height() != kClientHeight) {
    ScreenForm->SetClientWidth(kClientWidth);
    ScreenForm->SetClientHeight(kClientHeight);
  }
  KeyBuffer->Buffer.clear();
  return 0;
}
