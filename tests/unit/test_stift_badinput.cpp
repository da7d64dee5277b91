// The pen checks no argument, so it must cope with any: not-a-number, infinities,
// magnitudes far beyond the window and the 32-bit range, odd line widths and texts
// of any length and any bytes. Each call returns at once, draws the part of the
// figure that is visible, and nothing else.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "mKorvel.h"
#include "support/Harness.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Graphics.h"
#include "toolkit/System.h"

namespace {

using tk::TColor;

constexpr std::int32_t kW = 320;
constexpr std::int32_t kH = 240;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// Values no sensible program passes, and the edges of the 32-bit range.
const double kWild[] = {kNaN, kInf,  -kInf,        1e300,         -1e300, kMax,  -kMax,
                        1e10, -1e10, 2147483648.0, -2147483649.0, -0.0,   5e-324};

// The subclass opens up the pen's down state and line width to the tests. Its protected destructor
// rules out local variables and a direct delete, so the fixture holds the object through
// harness::Owned.
class PenProbe : public Stift {
 public:
  bool Down() const { return IsDown; }
  // Writes the field directly, so zero, negative and huge widths reach the drawing code as given.
  void UseLineWidth(std::int32_t w) { LineWidth = w; }

 protected:
  ~PenProbe() override = default;
};

using Pen = harness::Owned<PenProbe>;

// Dereferences ScreenForm on each call instead of keeping a reference, so it needs an open screen;
// SetUp provides one before a test body runs.
tk::TCanvas& Canvas() { return *ScreenForm->Canvas(); }
// Returns by value because the tests hold the result as the "before" picture while the pen goes on
// drawing.
tk::Bitmap Snapshot() { return harness::Picture(); }

// Changed pixels, as a predicate over the picture.
int CountChanged(const tk::Bitmap& before,
                 const std::function<bool(std::int32_t, std::int32_t)>& where, bool inside) {
  int n = 0;
  const tk::Bitmap& now = harness::Picture();
  // The loops take their bounds from the current picture, so before must be at least as large.
  for (std::int32_t y = 0; y < now.Height(); ++y) {
    for (std::int32_t x = 0; x < now.Width(); ++x) {
      // With inside true this counts changes where the predicate holds, with false the strays
      // outside it. Only a different colour counts: a pixel redrawn in its old colour is not a
      // change.
      if (now.At(x, y) != before.At(x, y) && where(x, y) == inside) ++n;
    }
  }
  return n;
}

int CountAllChanged(const tk::Bitmap& before) {
  return CountChanged(
      before, [](std::int32_t, std::int32_t) { return true; }, true);
}

// The right and bottom ends are exclusive: (0, 0, kW, kH) fills the whole window.
void FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor c) {
  for (std::int32_t y = y1; y < y2; ++y) {
    for (std::int32_t x = x1; x < x2; ++x) Canvas().SetPixel(x, y, c);
  }
}

// googletest builds a new fixture for each test, and SetUp gives it a new screen and pen, so a
// mode, width or not-a-number position left by one test does not reach the next.
class StiftBadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::ScreenOf(kW, kH);
    pen.reset(new PenProbe());
  }

  // Lifts the pen before moving; otherwise a line would join the last position, perhaps 1e300 or
  // infinity, to the new start. Leaves the pen down.
  void Start(double x, double y) {
    pen->PenUp();
    pen->MoveTo(x, y);
    pen->PenDown();
  }

  Pen pen;
};

// Every operation with every wild value, up and down, in all three modes; then the
// pen still draws as before.
TEST_F(StiftBadInput, EveryOperationTakesEveryValue) {
  using Mode = void (Stift::*)();
  const Mode modes[] = {&Stift::SetNormal, &Stift::SetErase, &Stift::SetInvert};
  for (const Mode mode : modes) {
    for (const bool down : {false, true}) {
      for (const double v : kWild) {
        SCOPED_TRACE(::testing::Message() << "value " << v << (down ? " down" : " up"));
        // Brings the pen back to a known state between groups of calls, since the one before may
        // leave it at a wild position or heading. PenUp must come before MoveTo so that the way
        // back draws nothing.
        const auto reset = [&] {
          pen->TurnTo(0);
          pen->PenUp();
          pen->MoveTo(100, 100);
          ((*pen).*mode)();
          if (down) pen->PenDown();
        };
        reset();
        pen->MoveTo(v, 100);
        pen->MoveTo(100, v);
        pen->MoveTo(v, v);
        // Both ends now lie at wild coordinates. For kMax their distance, twice kMax, overflows a
        // double to infinity although each end is finite.
        pen->MoveTo(-v, v);
        // Comes back into the window from a wild point, the reverse of the first move.
        pen->MoveTo(50, 50);
        reset();
        pen->MoveBy(v);
        pen->TurnTo(45);
        // Starts from wherever the first MoveBy led, so position and distance are both extreme.
        pen->MoveBy(v);
        reset();
        pen->TurnTo(v);
        pen->MoveBy(50);
        pen->TurnBy(v);
        pen->MoveBy(-50);
        reset();
        pen->TurnBy(v);
        // Twice in a row, because headings add up: two turns by kMax sum to more than a double can
        // hold.
        pen->TurnBy(v);
        (void)pen->GetHeading();
        reset();
        pen->DrawRectangle(v, 20);
        pen->DrawRectangle(20, v);
        pen->DrawRectangle(v, v);
        pen->DrawRectangle(v, -v);
        pen->DrawCircle(v);
        pen->DrawCircle(-v);
        // Rectangles and circles must leave the pen where reset put it, whatever their size. This
        // has to be checked before the texts below, which move the pen.
        EXPECT_EQ(pen->GetX(), 100.0);
        EXPECT_EQ(pen->GetY(), 100.0);
        EXPECT_EQ(pen->Down(), down);
        pen->WriteNumber(v);
        pen->WriteText("Hallo");
        pen->MoveTo(v, v);
        // Ordinary sizes at a wild position, the counterpart of the wild sizes at (100, 100)
        // above; then both are wild at once.
        pen->DrawRectangle(10, 10);
        pen->DrawCircle(10);
        pen->DrawRectangle(v, v);
        pen->DrawCircle(v);
        pen->Print("Hallo");
        pen->WriteNumber(v);
        (void)pen->GetX();
        (void)pen->GetY();
        EXPECT_EQ(pen->Down(), down);
      }
    }
  }
  // After all that, an ordinary line is an ordinary line.
  ScreenForm->Repaint();
  // The loop ends in invert mode with a turned heading, so both are set back before the plain
  // line.
  pen->SetNormal();
  pen->TurnTo(0);
  Start(10, 10);
  pen->MoveBy(10);
  // From x = 10 to x = 20 with both ends drawn makes 11 pixels. The same count over the window and
  // over the line's own cells shows that no black lies elsewhere.
  EXPECT_EQ(harness::CountColor(tk::clBlack, 0, 0, kW, kH), 11);
  EXPECT_EQ(harness::CountColor(tk::clBlack, 10, 10, 21, 11), 11);
}

TEST_F(StiftBadInput, OddLineWidthsDrawThinOrCoverWhatIsVisible) {
  // kIntMin has no positive counterpart in 32 bits, so negating such a width would overflow.
  for (const std::int32_t w : {0, -5, kIntMin}) {
    SCOPED_TRACE(w);
    ScreenForm->Repaint();
    pen->UseLineWidth(w);
    pen->SetNormal();
    Start(10, 10);
    pen->MoveTo(20, 10);
    EXPECT_EQ(harness::CountColor(tk::clBlack, 0, 0, kW, kH), 11);  // as thin as width 1
    // From here to the end of the round no pixels are checked; the calls only have to return.
    pen->MoveTo(50, 50);
    pen->DrawRectangle(30, 30);
    pen->DrawCircle(1e300);
    pen->SetInvert();
    pen->DrawCircle(20);
    pen->DrawCircle(20);
  }
  ScreenForm->Repaint();
  // Half of this width is about a billion pixels, far more than the window's 320 by 240, so a
  // short line inside it reaches past each edge.
  pen->UseLineWidth(kIntMax);
  pen->SetNormal();
  Start(10, 10);
  pen->MoveTo(20, 10);
  EXPECT_EQ(harness::CountColor(tk::clBlack, 0, 0, kW, kH), kW * kH);  // covers everything
  pen->SetInvert();
  // In invert mode, drawing the same figure twice restores the picture. Each figure and the line
  // below come in such pairs, so the total change must be zero.
  const tk::Bitmap before = Snapshot();
  pen->DrawRectangle(1e300, 1e300);
  pen->DrawRectangle(1e300, 1e300);
  pen->DrawCircle(1e300);
  pen->DrawCircle(1e300);
  pen->MoveTo(1e300, -1e300);
  // The second line must start at (20, 10) like the first. With the pen still down, the way back
  // would invert the pixels a third time.
  pen->PenUp();
  pen->MoveTo(20, 10);
  pen->PenDown();
  pen->MoveTo(1e300, -1e300);
  EXPECT_EQ(CountAllChanged(before), 0);
}

// A line from inside the window to a point far away: the visible part is drawn
// along the true direction up to the window's edge, and nothing else is drawn.
struct FarLine {
  const char* name;
  double x0, y0;
  std::function<void(PenProbe&)> go;  // from (x0, y0), pen down
  // Only the ratio and the signs matter, not the length. y grows downward, so a heading of 30
  // degrees gives a negative dy.
  double dx, dy;                      // the true direction
};

TEST_F(StiftBadInput, LinesToFarPointsDrawTheirVisiblePart) {
  const FarLine cases[] = {
      {"right to 1e300", 10, 50, [](PenProbe& p) { p.MoveTo(1e300, 50); }, 1, 0},
      {"right to infinity", 10, 50, [](PenProbe& p) { p.MoveTo(kInf, 50); }, 1, 0},
      {"left to -1e300", 300, 50, [](PenProbe& p) { p.MoveTo(-1e300, 50); }, -1, 0},
      {"down to 1e300", 30, 5, [](PenProbe& p) { p.MoveTo(30, 1e300); }, 0, 1},
      {"up to -infinity", 30, 200, [](PenProbe& p) { p.MoveTo(30, -kInf); }, 0, -1},
      {"diagonal to (1e300, 1e300)", 10, 10, [](PenProbe& p) { p.MoveTo(1e300, 1e300); }, 1, 1},
      {"slope 1/2 to 1e300", 10, 10, [](PenProbe& p) { p.MoveTo(1e300, 5e299); }, 1, 0.5},
      {"slope -1/4 to -1e300", 300, 20, [](PenProbe& p) { p.MoveTo(-1e300, 2.5e299); }, -1, 0.25},
      {"steep to 1e300", 50, 10, [](PenProbe& p) { p.MoveTo(1e299, 1e300); }, 0.1, 1},
      {"MoveBy 1e12 at 30 degrees", 10, 200,
       [](PenProbe& p) {
         p.TurnTo(30);
         p.MoveBy(1e12);
       },
       std::cos(30 * std::acos(-1.0) / 180), -std::sin(30 * std::acos(-1.0) / 180)},
      {"MoveBy 1e300 at 0 degrees", 10, 100,
       [](PenProbe& p) {
         p.TurnTo(0);
         // The expected dy is about -6e-17 rather than 0, because pi / 2 is not exact in a double.
         // Across the window that adds up to less than 1e-13 pixels, so the line stays in row 100.
         p.MoveBy(1e300);
       },
       1, -std::cos(std::acos(-1.0) / 2)},
      {"within the 32-bit range", 10, 10, [](PenProbe& p) { p.MoveTo(1e9 + 10, 5e8 + 10); }, 1,
       0.5},
  };
  for (const FarLine& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenForm->Repaint();
    pen->TurnTo(0);
    Start(c.x0, c.y0);
    // Taken after Start and before the line, as the walk below expects the starting pixel itself
    // to have changed.
    const tk::Bitmap before = Snapshot();
    c.go(*pen);
    // Walk the visible part along the major axis: each step has its pixel within a
    // pixel of the true line.
    const bool xMajor = std::fabs(c.dx) >= std::fabs(c.dy);
    const double step = xMajor ? (c.dx > 0 ? 1 : -1) : (c.dy > 0 ? 1 : -1);
    int expected = 0;
    for (double m = xMajor ? c.x0 : c.y0;; m += step) {
      // For slope 1/2 from (10, 10), at x = 30: t is 20 and k is 10 + 20 * 0.5 = 20, so the pixel
      // is looked for in rows 19 to 21 of column 30. The divisor is the larger component, which is
      // not zero in these cases.
      const double t = (m - (xMajor ? c.x0 : c.y0)) / (xMajor ? c.dx : c.dy);
      const double k = (xMajor ? c.y0 : c.x0) + t * (xMajor ? c.dy : c.dx);
      const std::int32_t mi = static_cast<std::int32_t>(m);
      // The loop's only regular way out: the walk has left the window along either axis. For slope
      // 1/2 from (10, 10) that is at x = 320, after 310 steps.
      if (mi < 0 || mi >= (xMajor ? kW : kH) || k < -0.5 || k >= (xMajor ? kH : kW) - 0.5) break;
      int hits = 0;
      for (std::int32_t o = -1; o <= 1; ++o) {
        const std::int32_t ki = static_cast<std::int32_t>(std::lround(k)) + o;
        const std::int32_t x = xMajor ? mi : ki, y = xMajor ? ki : mi;
        if (x < 0 || y < 0 || x >= kW || y >= kH) continue;
        hits += harness::Picture().At(x, y) != before.At(x, y) ? 1 : 0;
      }
      // No hit means a gap in the line, two or more a line thicker than one pixel.
      ASSERT_EQ(hits, 1) << "at major coordinate " << m << ", true minor " << k;
      ++expected;
    }
    // Guards against a walk that ends at once and would leave next to nothing to compare.
    EXPECT_GT(expected, 10);
    EXPECT_EQ(CountAllChanged(before), expected) << "pixels drawn off the line";
  }
}

TEST_F(StiftBadInput, LinesFromOrToNotANumberDrawNothing) {
  const tk::Bitmap before = Snapshot();
  // The pen stays down from here to the end, so each move below would draw if its ends were
  // numbers.
  Start(10, 50);
  pen->MoveTo(kNaN, 50);
  pen->MoveTo(30, 50);  // from a position that is not a number
  pen->MoveTo(30, kNaN);
  pen->MoveTo(kNaN, kNaN);
  pen->TurnTo(kNaN);
  pen->MoveBy(10);
  pen->TurnTo(kInf);  // sine and cosine of infinity are not numbers
  pen->MoveTo(50, 50);
  // The heading is still infinite, so this takes the pen from (50, 50) back to a position that is
  // not a number, as the check of GetX confirms.
  pen->MoveBy(10);
  EXPECT_EQ(CountAllChanged(before), 0);
  EXPECT_TRUE(std::isnan(pen->GetX()));
  // A line between numbers draws again.
  pen->MoveTo(40, 60);
  // The move before it still came from a position that is not a number and drew nothing; this one
  // covers x = 40 to 50, 11 pixels.
  pen->MoveTo(50, 60);
  EXPECT_EQ(CountAllChanged(before), 11);
}

// Figures far beyond the window: what is visible of their outline is drawn.
struct FarFigure {
  const char* name;
  double x, y;
  bool circle;
  // For a circle a is the radius and b is unused; for a rectangle they are width and height.
  double a, b;
  std::function<bool(std::int32_t, std::int32_t)> outline;  // the visible outline pixels
};

TEST_F(StiftBadInput, FiguresOfHugeSizeDrawTheirVisibleOutline) {
  // For figures with no visible outline: each changed pixel then counts as a stray, and the
  // expected count is 0.
  const auto nothing = [](std::int32_t, std::int32_t) { return false; };
  const FarFigure cases[] = {
      {"rectangle 1e300 x 1e300", 10, 10, false, 1e300, 1e300,
       [](std::int32_t x, std::int32_t y) { return (y == 10 && x >= 10) || (x == 10 && y >= 10); }},
      {"rectangle of infinite size", 10, 10, false, kInf, kInf,
       [](std::int32_t x, std::int32_t y) { return (y == 10 && x >= 10) || (x == 10 && y >= 10); }},
      {"rectangle -1e300 wide", 100, 100, false, -1e300, 20,
       [](std::int32_t x, std::int32_t y) {
         // A negative width extends to the left of the pen: the columns end at 99, just before x =
         // 100, and a height of 20 covers rows 100 to 119.
         return ((y == 100 || y == 119) && x < 100) || (x == 99 && y >= 100 && y < 120);
       }},
      {"rectangle from -1e300 of infinite width", -1e300, 50, false, kInf, 10,
       [](std::int32_t, std::int32_t y) { return y == 50 || y == 59; }},
      {"rectangle of width NaN", 10, 10, false, kNaN, 20, nothing},
      {"rectangle at NaN", kNaN, 10, false, 20, 20, nothing},
      {"rectangle of width 0", 10, 10, false, 0, 20, nothing},
      {"circle of radius 1e300", 160, 120, true, 1e300, 0, nothing},
      {"circle of infinite radius", 160, 120, true, kInf, 0, nothing},
      {"circle of radius -infinity", 160, 120, true, -kInf, 0, nothing},
      {"circle of radius NaN", 160, 120, true, kNaN, 0, nothing},
      {"circle at NaN", 160, kNaN, true, 10, 0, nothing},
      {"circle at 1e300", 1e300, 120, true, 10, 0, nothing},
      {"circle of radius 0", 160, 120, true, 0, 0, nothing},
  };
  for (const FarFigure& c : cases) {
    // Figures do not depend on the pen being down, so both states must give the same outline.
    for (const bool down : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (down ? " down" : " up"));
      ScreenForm->Repaint();
      pen->PenUp();
      pen->MoveTo(c.x, c.y);
      if (down) pen->PenDown();
      const tk::Bitmap before = Snapshot();
      if (c.circle) {
        pen->DrawCircle(c.a);
      } else {
        pen->DrawRectangle(c.a, c.b);
      }
      EXPECT_EQ(CountChanged(before, c.outline, false), 0) << "drawn off the outline";
      int visible = 0;
      for (std::int32_t y = 0; y < kH; ++y) {
        for (std::int32_t x = 0; x < kW; ++x) visible += c.outline(x, y) ? 1 : 0;
      }
      // Together with the check above, the changed pixels are exactly the outline. For the 1e300
      // rectangle at (10, 10) that is 310 in the row plus 230 in the column less the shared
      // corner, 539.
      EXPECT_EQ(CountChanged(before, c.outline, true), visible) << "outline not drawn in full";
      EXPECT_EQ(pen->Down(), down);
    }
  }
}

TEST_F(StiftBadInput, NegativeRadiusDrawsTheSameCircle) {
  pen->MoveTo(100, 100);
  pen->DrawCircle(10);
  const tk::Bitmap positive = Snapshot();
  ScreenForm->Repaint();
  pen->DrawCircle(-10);
  // Compares against the first circle, not an empty window, so a pixel missing from either picture
  // counts.
  EXPECT_EQ(CountAllChanged(positive), 0);
}

// ---- Texts ----

TEST_F(StiftBadInput, AMegabyteOfTextIsWrittenAsFarAsItIsVisible) {
  const std::int32_t h = Canvas().TextHeight("x");
  const std::string text(1 << 20, 'x');
  pen->MoveTo(10, 30);
  const tk::Bitmap before = Snapshot();
  pen->Print(text);
  // The pen advances by the width of the whole text, including the part beyond the window.
  EXPECT_EQ(pen->GetX(), 10.0 + Canvas().TextWidth(text));
  EXPECT_EQ(pen->GetY(), 30.0);
  // With no font the height is 0 and nothing is drawn, so only the pen's position can be checked.
  if (h > 0) {
    EXPECT_GT(CountAllChanged(before), 0);
    // Only the text's line changed, up to the window's right edge.
    EXPECT_EQ(
        CountChanged(
            before, [h](std::int32_t, std::int32_t y) { return y >= 30 && y < 30 + h; }, false),
        0);
    // The last ten columns must have changed too, which shows that the text was not cut short
    // before the edge.
    EXPECT_GT(CountChanged(
                  before, [](std::int32_t x, std::int32_t) { return x >= kW - 10; }, true),
              0);
  }
  // The same text once more continues beyond the window: nothing visible changes.
  const tk::Bitmap after = Snapshot();
  pen->Print(text);
  pen->WriteText(text);
  EXPECT_EQ(CountAllChanged(after), 0);
  EXPECT_EQ(pen->GetX(), 10.0 + 3.0 * Canvas().TextWidth(text));
}

TEST_F(StiftBadInput, TextOfEveryByteValueIsWrittenWithControlCharactersBlanked) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string blanked = all;
  // Bytes 0 to 28 are expected as blanks, while 29 to 31 stay as they are. The pen's advance shows
  // the replacement wherever a blank and a control character differ in width.
  for (int b = 0; b <= 28; ++b) blanked[static_cast<std::size_t>(b)] = ' ';
  pen->MoveTo(-100, 50);
  pen->Print(all);
  EXPECT_EQ(pen->GetX(), -100.0 + Canvas().TextWidth(blanked));
  pen->MoveTo(5, 80);
  pen->WriteText(all);
  EXPECT_EQ(pen->GetX(), 5.0 + Canvas().TextWidth(blanked));
  // The caller's string must come back unaltered: byte 9 is still a tab, not a blank.
  EXPECT_EQ(all.size(), 256u);
  EXPECT_EQ(all[9], '\t');
}

TEST_F(StiftBadInput, TextAtPositionsOutsideTheWindowOrNotANumber) {
  // The points next to the 32-bit limits matter because adding a text's width to 2147483647 leaves
  // that range. kW + 5 starts just right of the window.
  const struct {
    double x, y;
  } cases[] = {{1e300, 50},         {-1e300, 50}, {50, 1e300}, {50, -1e300}, {kInf, kInf},
               {-kInf, 50},         {kNaN, 50},   {50, kNaN},  {kNaN, kNaN}, {2147483647.0, 50},
               {-2147483648.0, 50}, {50, -50},    {kW + 5, 50}};
  for (const auto& c : cases) {
    for (const bool down : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << (down ? " down" : " up"));
      ScreenForm->Repaint();
      pen->PenUp();
      pen->MoveTo(c.x, c.y);
      if (down) pen->PenDown();
      const tk::Bitmap before = Snapshot();
      pen->Print("Hallo");
      pen->WriteNumber(2.5);
      EXPECT_EQ(CountAllChanged(before), 0) << "text drawn where the pen is not";
      EXPECT_EQ(pen->Down(), down);
      const double y = pen->GetY();
      // Writing must not change y. A not-a-number never equals itself, so that case needs its own
      // test.
      EXPECT_TRUE(y == c.y || (std::isnan(y) && std::isnan(c.y))) << y;
    }
  }
}

TEST_F(StiftBadInput, TextPartlyAboveTheWindowTakesTheFormsColourAsBackground) {
  const std::int32_t h = Canvas().TextHeight("x");
  const std::int32_t w = Canvas().TextWidth("Hallo Welt");
  if (h <= 0) GTEST_SKIP() << "no font: text draws nothing";
  // Yellow differs from both the white background and the black glyphs, so any pixel the text did
  // not touch can be told apart.
  FillRect(0, 0, kW, kH, tk::clYellow);
  pen->MoveTo(-10, -5);
  pen->Print("Hallo Welt");
  // The colour read outside the window is the form's colour: the visible part of
  // the cell is white but for the glyphs, and the picture below and right of it
  // did not change (a glyph may reach a pixel past the cell's right end).
  const std::int32_t right = w - 10, bottom = h - 5;
  EXPECT_EQ(harness::CountColor(tk::clYellow, 0, 0, right, bottom), 0);
  EXPECT_GT(harness::CountColor(tk::clWhite, 0, 0, right, bottom), right * bottom / 2);
  EXPECT_EQ(harness::CountColor(tk::clYellow, 0, bottom, kW, kH), kW * (kH - bottom));
  // Starts two columns past the cell to leave room for an overhanging glyph; from there on each
  // pixel must still be yellow.
  EXPECT_EQ(harness::CountColor(tk::clYellow, right + 2, 0, kW, bottom), (kW - right - 2) * bottom);
}

TEST_F(StiftBadInput, WriteNumberWritesWhatFloatToStrGives) {
  for (const double v : kWild) {
    SCOPED_TRACE(v);
    pen->PenUp();
    pen->MoveTo(5, 100);
    pen->WriteNumber(v);
    // The text is checked through the pen's advance, which must equal the width of FloatToStr's
    // result with nothing added before or after.
    EXPECT_EQ(pen->GetX(), 5.0 + Canvas().TextWidth(tk::FloatToStr(v)));
  }
}

}  // namespace
