// The coloured pen: the colour codes, colours and fill patterns as they reach the
// window, the line width through mode changes, the fill state through Erase and
// Normal, the pumps of each operation, and arguments of any size.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "mKorvel.h"
#include "support/Harness.h"
#include "toolkit/Raster.h"
#include "toolkit/TestHooks.h"

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kWidth = 400;
constexpr std::int32_t kHeight = 300;

// Reads the pen's protected state.
class PenProbe : public Buntstift {
 public:
  tk::TColor PenColorNow() const { return PenColor; }
  tk::TColor FillColorNow() const { return FillColor; }
  tk::TBrushStyle BrushStyleNow() const { return BrushStyle; }
  std::int32_t LineWidthNow() const { return LineWidth; }
  DrawMode ModeNow() const { return Mode; }
  bool IsDownNow() const { return IsDown; }
  const tk::TPen& LinePenNow() const { return *LinePen; }
  const tk::TBrush& FillBrushNow() const { return *FillBrush; }
  tk::TForm* OwnerFormNow() const { return OwnerForm; }

 protected:
  ~PenProbe() override = default;
};

// One window per process, painted white again for every test.
class BuntstiftTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Bildschirm* screen = harness::OpenScreen(kWidth, kHeight);
    (void)screen;
    ScreenForm->Repaint();
    pen_ = new PenProbe();
  }
  void TearDown() override {
    if (pen_ != nullptr) pen_->Release();
  }

  // A horizontal line with the pen down, from (x1, y) to (x2, y).
  void Line(double x1, double x2, double y) {
    pen_->PenUp();
    pen_->MoveTo(x1, y);
    pen_->PenDown();
    pen_->MoveTo(x2, y);
  }
  // A solid rectangle in a colour, drawn by a pen of its own.
  static void Background(tk::TColor c, double x, double y, double w, double h) {
    auto* painter = new Buntstift();
    painter->SetFillPattern(1);
    painter->SetColor(c);
    painter->MoveTo(x, y);
    painter->DrawRectangle(w, h);
    painter->Release();
  }
  // How many rows of column x between y1 and y2 (exclusive) show colour c.
  static int Thickness(std::int32_t x, std::int32_t y1, std::int32_t y2, tk::TColor c) {
    return harness::CountColor(c, x, y1, x + 1, y2);
  }

  PenProbe* pen_ = nullptr;
};

TEST(ColorOf, MapsTheThirteenCodesAndPassesEverythingElseThrough) {
  struct Case {
    std::int32_t code;
    tk::TColor colour;
  };
  const std::vector<Case> cases = {{0, 0x00000000},
                                   {1, 0x00FF0000},
                                   {2, 0x00FFFF00},
                                   {3, 0x00008080},
                                   {4, 0x00808080},
                                   {5, 0x00008000},
                                   {6, 0x00C0C0C0},
                                   {7, 0x00FF00FF},
                                   {8, 0x0004BAF0},
                                   {9, 0x00FF00FF},
                                   {10, 0x000000FF},
                                   {11, 0x00FFFFFF},
                                   {12, 0x0000FFFF},
                                   {13, 13},
                                   {255, 255},
                                   {0x8000, 0x8000},
                                   {-1, -1},
                                   {kMin, kMin},
                                   {kMax, kMax},
                                   {0xFFFFFF, 0xFFFFFF},
                                   {0x1000000, 0x1000000}};
  for (const Case& c : cases) EXPECT_EQ(ColorOf(c.code), c.colour) << "code " << c.code;
  EXPECT_EQ(ColorOf(8), 310000);
}

TEST_F(BuntstiftTest, NewPenIsBlackClearWidthOneAndUp) {
  EXPECT_EQ(pen_->PenColorNow(), tk::clBlack);
  EXPECT_EQ(pen_->FillColorNow(), tk::clBlack);
  EXPECT_EQ(pen_->BrushStyleNow(), tk::bsClear);
  EXPECT_EQ(pen_->FillBrushNow().Style(), tk::bsClear);
  EXPECT_EQ(pen_->LineWidthNow(), 1);
  EXPECT_EQ(pen_->ModeNow(), DrawMode::Normal);
  EXPECT_FALSE(pen_->IsDownNow());
  EXPECT_EQ(pen_->OwnerFormNow(), ScreenForm);
  EXPECT_EQ(ScreenForm->Canvas()->Font().Color(), tk::clBlack);
  EXPECT_EQ(pen_->GetX(), 0);
  EXPECT_EQ(pen_->GetY(), 0);
}

TEST_F(BuntstiftTest, ColourCodeTenDrawsRedNotTheNearBlackColourTen) {
  pen_->SetColor(10);
  Line(100, 200, 50);
  EXPECT_EQ(harness::PixelAt(150, 50), tk::clRed);
  EXPECT_EQ(pen_->PenColorNow(), tk::clRed);
  EXPECT_EQ(pen_->FillColorNow(), tk::clRed);
  EXPECT_EQ(ScreenForm->Canvas()->Font().Color(), tk::clRed);
}

TEST_F(BuntstiftTest, PatternsOutsideOneToFourOutlineFiguresOnly) {
  pen_->SetColor(10);
  double x = 20;
  for (std::int32_t code : {0, 5, -1, 100, kMin, kMax}) {
    SCOPED_TRACE(code);
    pen_->SetFillPattern(code);
    EXPECT_EQ(pen_->BrushStyleNow(), tk::bsClear);
    pen_->PenUp();
    pen_->MoveTo(x, 20);
    pen_->DrawRectangle(40, 40);  // columns x..x+39, rows 20..59
    EXPECT_EQ(harness::PixelAt(static_cast<std::int32_t>(x), 40), tk::clRed);
    EXPECT_EQ(harness::CountColor(tk::clWhite, x + 1, 21, x + 39, 59), 38 * 38);
    pen_->MoveTo(x + 20, 120);
    pen_->DrawCircle(18);
    EXPECT_EQ(harness::PixelAt(static_cast<std::int32_t>(x) + 2, 120), tk::clRed);
    EXPECT_EQ(harness::PixelAt(static_cast<std::int32_t>(x) + 20, 120), tk::clWhite);
    x += 60;
  }
}

// Solid fill and red, set in either order: a red outline filled solid red.
TEST_F(BuntstiftTest, SolidRedCircleInEitherOrder) {
  for (bool patternFirst : {true, false}) {
    SCOPED_TRACE(patternFirst ? "pattern, then colour" : "colour, then pattern");
    ScreenForm->Repaint();
    if (patternFirst) {
      pen_->SetFillPattern(1);
      pen_->SetColor(255);
    } else {
      pen_->SetColor(255);
      pen_->SetFillPattern(1);
    }
    EXPECT_EQ(pen_->BrushStyleNow(), tk::bsSolid);
    pen_->MoveTo(100, 100);
    pen_->DrawCircle(30);  // box 70..129
    const int inBox = harness::CountColor(tk::clRed, 70, 70, 130, 130);
    EXPECT_EQ(harness::CountColor(tk::clWhite, 70, 70, 130, 130), 60 * 60 - inBox);
    EXPECT_GT(inBox, 2700);  // about pi * 30^2 = 2827
    EXPECT_EQ(harness::PixelAt(100, 100), tk::clRed);
    EXPECT_EQ(harness::PixelAt(70, 100), tk::clRed);  // the outline's leftmost column
    EXPECT_EQ(harness::PixelAt(69, 100), tk::clWhite);
  }
}

TEST_F(BuntstiftTest, EraseThenNormalBringsTheFillColourBack) {
  pen_->SetColor(1);  // blue
  pen_->SetFillPattern(1);
  pen_->SetErase();
  EXPECT_EQ(pen_->BrushStyleNow(), tk::bsSolid);
  EXPECT_EQ(pen_->FillBrushNow().Color(), tk::clWhite);
  pen_->SetNormal();
  EXPECT_EQ(pen_->BrushStyleNow(), tk::bsSolid);
  EXPECT_EQ(pen_->FillColorNow(), tk::clBlue);
  EXPECT_EQ(pen_->FillBrushNow().Color(), tk::clBlue);
  pen_->MoveTo(50, 50);
  pen_->DrawRectangle(40, 40);
  EXPECT_EQ(harness::PixelAt(70, 70), tk::clBlue);
  EXPECT_EQ(harness::PixelAt(50, 70), tk::clBlue);
}

// In Erase mode a figure is outlined and filled with the background colour, in the
// pattern that the pen's fill pattern gives: the gaps of a hatch keep the picture.
TEST_F(BuntstiftTest, EraseFillsWithTheBackgroundInThePensPattern) {
  struct Case {
    std::int32_t pattern;
    tk::raster::FillPattern raster;
  };
  const Case cases[] = {{1, tk::raster::FillPattern::Solid},
                        {4, tk::raster::FillPattern::Horizontal},
                        {3, tk::raster::FillPattern::BDiagonal},
                        {2, tk::raster::FillPattern::Cross},
                        {0, tk::raster::FillPattern::None}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    ScreenForm->Repaint();
    Background(tk::clBlack, 100, 100, 60, 60);
    pen_->SetColor(10);
    pen_->SetFillPattern(c.pattern);
    pen_->SetErase();
    pen_->MoveTo(110, 110);
    pen_->DrawRectangle(40, 40);  // outline columns 110 and 149, interior 111..148
    EXPECT_EQ(harness::PixelAt(110, 130), tk::clWhite);
    EXPECT_EQ(harness::PixelAt(149, 130), tk::clWhite);
    for (std::int32_t y = 111; y < 149; ++y) {
      for (std::int32_t x = 111; x < 149; ++x) {
        const tk::TColor want = tk::raster::PatternHas(c.raster, x, y) ? tk::clWhite : tk::clBlack;
        ASSERT_EQ(harness::PixelAt(x, y), want) << x << "," << y;
      }
    }
    pen_->SetNormal();
    EXPECT_EQ(pen_->FillBrushNow().Color(), tk::clRed);
  }
}

// Writing a text leaves the fill as the mode has it: a figure drawn after Print is
// filled as one drawn before it, with either pen in each mode. On black, a red
// solid coloured pen fills red in Normal mode, white (the background) in Erase mode
// and the not-xor of red in Invert mode; a plain pen never fills.
TEST_F(BuntstiftTest, FiguresAfterPrintAreFilledAsBefore) {
  struct Case {
    const char* name;
    void (*mode)(Stift*);
    tk::TColor coloured;  // the interior of the coloured pen's rectangle
  };
  const Case cases[] = {
      {"Normal", [](Stift* p) { p->SetNormal(); }, tk::clRed},
      {"Erase", [](Stift* p) { p->SetErase(); }, tk::clWhite},
      {"Invert", [](Stift* p) { p->SetInvert(); }, tk::clAqua},
  };
  for (const bool coloured : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(coloured ? "Buntstift, " : "Stift, ") + c.name);
      ScreenForm->Repaint();
      Background(tk::clBlack, 0, 0, kWidth, kHeight);
      Stift* pen = pen_;
      if (coloured) {
        pen_->SetColor(10);
        pen_->SetFillPattern(1);
      } else {
        pen = new Stift();
      }
      const tk::TColor want = coloured ? c.coloured : tk::clBlack;
      c.mode(pen);
      pen->MoveTo(20, 20);
      pen->DrawRectangle(40, 40);  // interior 21..58
      EXPECT_EQ(harness::PixelAt(40, 40), want) << "before Print";
      pen->MoveTo(20, 100);
      pen->Print("Text");
      pen->MoveTo(100, 20);
      pen->DrawRectangle(40, 40);  // interior 101..138
      EXPECT_EQ(harness::CountColor(want, 101, 21, 139, 59), 38 * 38) << "after Print";
      // And after WriteText with the pen down, which ends in PenDown.
      pen->PenDown();
      pen->WriteText("x");
      pen->PenUp();
      pen->MoveTo(180, 20);
      pen->DrawRectangle(40, 40);
      EXPECT_EQ(harness::CountColor(want, 181, 21, 219, 59), 38 * 38) << "after WriteText";
      pen->SetNormal();
      if (!coloured) pen->Release();
    }
  }
}

// A text gets a background by the brush rule: with no fill or a solid one its cell
// is filled with the colour under its top-left corner; with a hatch only the
// characters are drawn and the picture around them stays.
TEST_F(BuntstiftTest, TextBackgroundFollowsTheFillPattern) {
  struct Case {
    std::int32_t pattern;
    bool background;
  };
  const Case cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    ScreenForm->Repaint();
    Background(tk::clYellow, 0, 0, kWidth, 100);
    ScreenForm->Canvas()->SetPixel(20, 30, tk::clRed);
    pen_->SetColor(1);
    pen_->SetFillPattern(c.pattern);
    pen_->MoveTo(20, 30);
    pen_->Print("Hallo");
    const std::int32_t w = ScreenForm->Canvas()->TextWidth("Hallo");
    const std::int32_t h = ScreenForm->Canvas()->TextHeight("Hallo");
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    const int red = harness::CountColor(tk::clRed, 20, 30, 20 + w, 30 + h);
    const int yellow = harness::CountColor(tk::clYellow, 20, 30, 20 + w, 30 + h);
    EXPECT_GT(harness::CountColor(tk::clBlue, 20, 30, 20 + w, 30 + h), 0) << "the characters";
    if (c.background) {
      EXPECT_GT(red, w * h / 2);
      EXPECT_EQ(yellow, 0);
    } else {
      EXPECT_LE(red, 1);
      EXPECT_GT(yellow, w * h / 2);
    }
  }
}

// Hatches paint their lines in the fill colour and leave the gaps as they were.
TEST_F(BuntstiftTest, HatchesLeaveTheGaps) {
  struct Case {
    std::int32_t pattern;
    tk::TBrushStyle style;
    tk::raster::FillPattern raster;
  };
  const Case cases[] = {{2, tk::bsCross, tk::raster::FillPattern::Cross},
                        {3, tk::bsBDiagonal, tk::raster::FillPattern::BDiagonal},
                        {4, tk::bsHorizontal, tk::raster::FillPattern::Horizontal}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    ScreenForm->Repaint();
    Background(tk::clBlue, 40, 40, 100, 100);
    pen_->SetColor(10);
    pen_->SetFillPattern(c.pattern);
    EXPECT_EQ(pen_->BrushStyleNow(), c.style);
    pen_->MoveTo(50, 50);
    pen_->DrawRectangle(80, 80);  // interior 51..128
    int painted = 0, gaps = 0;
    for (std::int32_t y = 51; y < 129; ++y) {
      for (std::int32_t x = 51; x < 129; ++x) {
        const tk::TColor got = harness::PixelAt(x, y);
        ASSERT_NE(got, tk::clWhite) << x << "," << y;
        const bool on = tk::raster::PatternHas(c.raster, x, y);
        ASSERT_EQ(got, on ? tk::clRed : tk::clBlue) << x << "," << y;
        (on ? painted : gaps) += 1;
      }
    }
    EXPECT_GT(painted, 0);
    EXPECT_GT(gaps, painted);
  }
}

// SetColor gives the line pen its colour at once, even in Erase mode; the next
// operation that sets the line pen's colour by its own rule brings the background
// back.
TEST_F(BuntstiftTest, SetColorInEraseModeDrawsUntilTheLinePenIsSetAgain) {
  struct Case {
    const char* name;
    void (*reset)(Buntstift*);
  };
  const Case cases[] = {
      {"PenDown", [](Buntstift* p) { p->PenDown(); }},
      {"PenUp, PenDown",
       [](Buntstift* p) {
         p->PenUp();
         p->PenDown();
       }},
      {"SetErase", [](Buntstift* p) { p->SetErase(); }},
      {"DrawCircle", [](Buntstift* p) { p->DrawCircle(2); }},
      {"DrawRectangle", [](Buntstift* p) { p->DrawRectangle(2, 2); }},
      {"WriteText", [](Buntstift* p) { p->WriteText(""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenForm->Repaint();
    Background(tk::clBlack, 0, 0, kWidth, kHeight);
    pen_->SetErase();
    pen_->PenUp();
    pen_->MoveTo(50, 50);
    pen_->PenDown();
    pen_->SetColor(1);
    EXPECT_EQ(pen_->LinePenNow().Color(), tk::clBlue);
    pen_->MoveTo(150, 50);
    EXPECT_EQ(harness::PixelAt(100, 50), tk::clBlue);
    pen_->MoveTo(150, 100);  // still blue
    EXPECT_EQ(harness::PixelAt(150, 75), tk::clBlue);
    c.reset(pen_);
    ASSERT_TRUE(pen_->IsDownNow());
    const double y = pen_->GetY() + 20;
    const double x = pen_->GetX();
    pen_->MoveTo(x, y);
    pen_->MoveTo(x + 100, y);
    EXPECT_EQ(harness::PixelAt(static_cast<std::int32_t>(x) + 50, static_cast<std::int32_t>(y)),
              tk::clWhite);
  }
}

TEST_F(BuntstiftTest, LineWidthLastsThroughModeChanges) {
  struct Case {
    const char* name;
    void (*mode)(Buntstift*);
    tk::TColor background;
    tk::TColor line;
  };
  const Case cases[] = {
      {"SetNormal", [](Buntstift* p) { p->SetNormal(); }, tk::clWhite, tk::clBlack},
      {"SetErase", [](Buntstift* p) { p->SetErase(); }, tk::clBlack, tk::clWhite},
      {"SetInvert", [](Buntstift* p) { p->SetInvert(); }, tk::clWhite, tk::clBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenForm->Repaint();
    if (c.background != tk::clWhite) Background(c.background, 0, 0, kWidth, kHeight);
    pen_->SetLineWidth(5);
    c.mode(pen_);
    EXPECT_EQ(pen_->LineWidthNow(), 5);
    EXPECT_EQ(pen_->LinePenNow().Width(), 5);
    Line(100, 300, 150);
    EXPECT_EQ(Thickness(200, 100, 200, c.line), 5);
    EXPECT_EQ(Thickness(200, 100, 200, c.background), 95);
    pen_->SetNormal();
  }
}

TEST_F(BuntstiftTest, EveryNewPenWritesTheCanvasFontsName) {
  const std::string name = ScreenForm->Canvas()->Font().Name();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(FontName, name);
  FontName = "Something else";
  auto* second = new Buntstift();
  EXPECT_EQ(FontName, name);
  second->Release();
}

TEST_F(BuntstiftTest, EachOperationPumpsAsOftenAsDocumented) {
  std::uint64_t before = tk::hooks::PumpCount();
  auto* other = new Buntstift();
  EXPECT_EQ(tk::hooks::PumpCount() - before, 3u) << "Create";
  other->Release();

  struct Case {
    const char* name;
    void (*op)(Buntstift*);
    std::uint64_t pumps;
  };
  const Case cases[] = {
      {"SetColor", [](Buntstift* p) { p->SetColor(3); }, 1},
      {"SetFillPattern", [](Buntstift* p) { p->SetFillPattern(2); }, 1},
      {"SetLineWidth", [](Buntstift* p) { p->SetLineWidth(3); }, 2},
      {"SetNormal", [](Buntstift* p) { p->SetNormal(); }, 1},
      {"SetErase", [](Buntstift* p) { p->SetErase(); }, 1},
  };
  for (const Case& c : cases) {
    before = tk::hooks::PumpCount();
    c.op(pen_);
    EXPECT_EQ(tk::hooks::PumpCount() - before, c.pumps) << c.name;
  }
  before = tk::hooks::PumpCount();
  EXPECT_EQ(ColorOf(5), tk::clGreen);
  EXPECT_EQ(tk::hooks::PumpCount(), before) << "ColorOf";
}

// Any 32-bit value is a colour: stored as given, and its low 24 bits reach the
// window.
TEST_F(BuntstiftTest, AnyValueIsAColour) {
  for (std::int32_t value : {kMax, kMin, 0xFFFFFF, 0x1000000, -1, 13, 0x123456}) {
    SCOPED_TRACE(value);
    ScreenForm->Repaint();
    pen_->SetColor(value);
    EXPECT_EQ(pen_->PenColorNow(), value);
    EXPECT_EQ(pen_->FillColorNow(), value);
    pen_->SetFillPattern(1);
    Line(10, 100, 20);
    EXPECT_EQ(harness::PixelAt(50, 20), value & 0xFFFFFF);
    pen_->PenUp();
    pen_->MoveTo(200, 150);
    pen_->DrawCircle(20);
    EXPECT_EQ(harness::PixelAt(200, 150), value & 0xFFFFFF);
  }
}

// No width is refused: below 1 the line is 1 pixel thick, and figures are drawn.
TEST_F(BuntstiftTest, WidthsBelowOneDrawThinLines) {
  for (std::int32_t width : {0, -1, -5, kMin}) {
    SCOPED_TRACE(width);
    ScreenForm->Repaint();
    pen_->SetLineWidth(width);
    EXPECT_EQ(pen_->LineWidthNow(), width);
    pen_->SetInvert();
    pen_->SetNormal();
    EXPECT_EQ(pen_->LinePenNow().Width(), width);
    Line(100, 300, 150);
    EXPECT_EQ(Thickness(200, 100, 200, tk::clBlack), 1);
    pen_->PenUp();
    pen_->MoveTo(50, 50);
    pen_->DrawRectangle(20, 20);
    pen_->DrawCircle(10);
    EXPECT_EQ(harness::PixelAt(50, 60), tk::clBlack);
  }
}

// The widest pen covers the whole window, each pixel once: in Invert mode one
// line inverts every pixel and a second one restores them, but for the end pixel,
// which is set plainly in the pen's colour.
TEST_F(BuntstiftTest, WidestPenCoversTheWindowOnce) {
  pen_->SetLineWidth(kMax);
  EXPECT_EQ(pen_->LineWidthNow(), kMax);
  Line(100, 200, 100);
  EXPECT_EQ(harness::CountColor(tk::clBlack, 0, 0, kWidth, kHeight), kWidth * kHeight);

  ScreenForm->Repaint();
  pen_->SetLineWidth(1);
  pen_->SetColor(10);
  Line(0, 399, 10);  // something to restore
  pen_->PenUp();
  const tk::Bitmap before = harness::Picture();
  pen_->SetColor(0);
  pen_->SetLineWidth(kMax);
  pen_->SetInvert();
  Line(100, 200, 100);
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      if (x == 200 && y == 100) continue;
      ASSERT_EQ(harness::Picture().At(x, y), ~before.At(x, y) & 0xFFFFFFu) << x << "," << y;
    }
  }
  Line(100, 200, 100);
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      if (x == 200 && y == 100) continue;
      ASSERT_EQ(harness::Picture().At(x, y), before.At(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(harness::PixelAt(200, 100), tk::clBlack);
  // The widest pen draws figures too.
  pen_->SetNormal();
  pen_->DrawCircle(50);
  pen_->DrawRectangle(50, 50);
  EXPECT_EQ(harness::PixelAt(200, 100), tk::clBlack);
}

}  // namespace
