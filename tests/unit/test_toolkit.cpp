// Pieces of the toolkit that the library relies on: rounding, number text and
// the user's decimal separator, the brush rule, Windows-1252, the tick counter and
// the event pump.
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <locale.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "mKorvel.h"
#include "support/Env.h"
#include "support/Harness.h"
#include "toolkit/Cp1252.h"
#include "toolkit/Forms.h"
#include "toolkit/Graphics.h"
#include "toolkit/HostText.h"
#include "toolkit/Raster.h"
#include "toolkit/System.h"
#include "toolkit/TestHooks.h"
#include "toolkit/TextFace.h"
#include "toolkit/backend/sdl/Events.h"
#include "toolkit/backend/sdl/Inject.h"
#include "toolkit/backend/sdl/Window.h"
#include "toolkit/platform/Platform.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// ---- Round and Trunc ----

struct RoundCase {
  double value;
  std::int32_t round, trunc;
};

TEST(ToolkitNumbers, RoundHalvesToEvenAndTruncTowardZeroBothSaturate) {
  const RoundCase cases[] = {
      {0.0, 0, 0},
      {-0.0, 0, 0},
      {2.5, 2, 2},
      {3.5, 4, 3},
      {-0.5, 0, 0},
      {-2.5, -2, -2},
      {-3.5, -4, -3},
      {0.49999999999999994, 0, 0},
      {2.7, 3, 2},
      {-2.7, -3, -2},
      {1.5, 2, 1},
      {2147483646.5, 2147483646, 2147483646},
      {2147483647.0, kMax, kMax},
      {2147483647.4, kMax, kMax},
      {2147483648.0, kMax, kMax},
      {-2147483648.0, kMin, kMin},
      {-2147483648.6, kMin, kMin},
      {-2147483649.0, kMin, kMin},
      {1e300, kMax, kMax},
      {-1e300, kMin, kMin},
      {kInf, kMax, kMax},
      {-kInf, kMin, kMin},
      {kNaN, 0, 0},
      {-kNaN, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value);
    EXPECT_EQ(tk::Round(c.value), c.round);
    EXPECT_EQ(tk::Trunc(c.value), c.trunc);
  }
}

// A program may change the rounding mode; Round follows it as nearbyint does, also
// next to the ends of the range, where one step more saturates. Trunc ignores it.
TEST(ToolkitNumbers, RoundFollowsTheCurrentRoundingModeUpToTheRangesEnds) {
  const double values[] = {
      2.5,          -2.5,          0.49999999999999994, -0.3,          1e-300,
      2147483646.2, 2147483646.5,  2147483646.7,        -2147483646.5, -2147483647.5,
      2147483647.2, -2147483647.2, 4503599627370495.5};
  const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  const int saved = std::fegetround();
  for (const int mode : modes) {
    for (const double v : values) {
      volatile double value = v;  // read at run time, in the mode set here
      ASSERT_EQ(std::fesetround(mode), 0);
      const std::int32_t got = tk::Round(value), truncated = tk::Trunc(value);
      const double want = std::nearbyint(value);
      std::fesetround(saved);
      SCOPED_TRACE(testing::Message() << "mode " << mode << " value " << v);
      EXPECT_EQ(got, want >= 2147483647.0    ? kMax
                     : want <= -2147483648.0 ? kMin
                                             : static_cast<std::int32_t>(want));
      EXPECT_EQ(truncated, tk::Trunc(v));
    }
  }
}

// ---- FloatToStr ----

// The expected text with '.' standing for the user's decimal separator.
std::string WithSeparator(std::string text) {
  for (char& ch : text) {
    if (ch == '.') ch = tk::DecimalSeparator();
  }
  return text;
}

TEST(ToolkitNumbers, FloatToStrWritesTheGeneralFormat) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {3.0, "3"},
      {-7.0, "-7"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {-1.25, "-1.25"},
      {100.0, "100"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1.5e20, "1.5E20"},
      {-2.5e300, "-2.5E300"},
      {0.0001, "0.0001"},
      {0.000123, "0.000123"},
      {1e-5, "1E-5"},
      {-1.5e-7, "-1.5E-7"},
      {12.375, "12.375"},
      {0.30000000000000004, "0.3"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {kNaN, "NAN"},
      {kInf, "INF"},
      {-kInf, "-INF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tk::FloatToStr(c.value), WithSeparator(c.text));
  }
}

#ifndef _WIN32
// These cases make glibc locales with localedef and point children at them with
// LOCPATH: how the C library finds a locale is Linux's own business. (On Windows
// the separator comes from the user's regional settings.)

// The decimal separator comes from the environment (LC_ALL, LC_NUMERIC, LANG) and
// is read once, at its first use. Each case runs in a child whose environment is
// set before that.
struct LocaleCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> env;
  char separator;
};

// Ends a locale child without exit handlers: with LOCPATH set, glibc's newlocale
// keeps a copy of the path that it never frees, which the leak checker would
// report at exit.
[[noreturn]] void EndChild() { _exit(0); }

void CheckSeparatorInChild(const LocaleCase& c, const char* locpath) {
  for (const char* v : {"LC_ALL", "LC_NUMERIC", "LANG", "LOCPATH"}) testenv::Unset(v);
  if (locpath != nullptr) testenv::Set("LOCPATH", locpath);
  for (const auto& [name, value] : c.env) testenv::Set(name, value);
  const char sep = tk::DecimalSeparator();
  // The process's own locale is left alone: C formatting still uses a point.
  char plain[16];
  std::snprintf(plain, sizeof plain, "%.1f", 2.5);
  std::fprintf(stderr, "SEP=[%c] TEXT=[%s|%s|%s|%s] C=[%s|%s]\n", sep, tk::FloatToStr(2.5).c_str(),
               tk::FloatToStr(3).c_str(), tk::FloatToStr(-1.25e20).c_str(),
               tk::FloatToStr(1e15).c_str(), plain, setlocale(LC_NUMERIC, nullptr));
  EndChild();
}

std::string ExpectedReport(char sep) {
  const std::string s(1, sep);
  return "SEP=[" + s + "] TEXT=[2" + s + "5|3|-1" + s + "25E20|1E15] C=[2.5|C]";
}

TEST(ToolkitLocaleDeathTest, PointWhereTheLocaleGivesOne) {
  const LocaleCase cases[] = {
      {"C.UTF-8", {{"LC_ALL", "C.UTF-8"}}, '.'},
      {"POSIX by LANG", {{"LANG", "POSIX"}}, '.'},
      {"nothing set", {}, '.'},
      {"an unknown locale", {{"LC_ALL", "xx_YY.bogus"}}, '.'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(CheckSeparatorInChild(c, nullptr), testing::ExitedWithCode(0),
                testing::HasSubstr(ExpectedReport(c.separator)));
  }
}

// A German locale, compiled for the test into a directory of its own. The
// directory is made once by the parent; death-test children find it through the
// environment instead of compiling it again.
class CommaLocale : public testing::Test {
 protected:
  static constexpr const char* kEnv = "KORVEL_TEST_LOCPATH";

  static void SetUpTestSuite() {
    if (const char* dir = std::getenv(kEnv); dir != nullptr && std::filesystem::exists(dir)) {
      dir_ = dir;
      return;
    }
    if (std::system("command -v localedef >/dev/null 2>&1") != 0) {
      reason_ = "localedef is not installed";
      return;
    }
    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE")) {
      reason_ = "no locale sources in /usr/share/i18n/locales (Debian package 'locales')";
      return;
    }
    std::string tmpl = testenv::TempTemplate("korvel-locale");
    if (mkdtemp(tmpl.data()) == nullptr) {
      reason_ = "cannot make a temporary directory";
      return;
    }
    const std::string dir = tmpl;
    // German (a comma) and Pashto (U+066B, a separator Windows-1252 lacks).
    for (const char* name : {"de_DE", "ps_AF"}) {
      const std::string cmd = std::string("timeout 60 localedef -i ") + name + " -f UTF-8 " + dir +
                              "/" + name + ".UTF-8 >/dev/null 2>&1";
      if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(dir + "/" + name + ".UTF-8")) {
        std::filesystem::remove_all(dir);
        reason_ = std::string("localedef could not compile ") + name + ".UTF-8";
        return;
      }
    }
    dir_ = dir;
    owned_ = true;
    testenv::Set(kEnv, dir.c_str());
  }
  static void TearDownTestSuite() {
    if (owned_) std::filesystem::remove_all(dir_);
    testenv::Unset(kEnv);
  }
  void SetUp() override {
    if (dir_.empty()) GTEST_SKIP() << "cannot make a comma locale: " << reason_;
  }

  static inline std::string dir_, reason_;
  static inline bool owned_ = false;
};

// One test, so the locale is compiled once.
TEST_F(CommaLocale, SeparatorFollowsTheEnvironmentReadOnce) {
  const LocaleCase cases[] = {
      {"LC_ALL", {{"LC_ALL", "de_DE.UTF-8"}}, ','},
      {"LC_NUMERIC over LANG", {{"LANG", "C.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, ','},
      {"LANG alone", {{"LANG", "de_DE.UTF-8"}}, ','},
      {"LC_ALL over LC_NUMERIC", {{"LC_ALL", "C.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, '.'},
      {"LC_NUMERIC over a German LANG", {{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", "C.UTF-8"}}, '.'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(CheckSeparatorInChild(c, dir_.c_str()), testing::ExitedWithCode(0),
                testing::HasSubstr(ExpectedReport(c.separator)));
  }

  // A change of the environment after the first use changes nothing.
  EXPECT_EXIT(
      {
        for (const char* v : {"LC_ALL", "LC_NUMERIC", "LANG"}) testenv::Unset(v);
        testenv::Set("LOCPATH", dir_.c_str());
        testenv::Set("LC_ALL", "de_DE.UTF-8");
        const std::string first = tk::FloatToStr(0.5);
        testenv::Set("LC_ALL", "C.UTF-8");
        std::fprintf(stderr, "FIRST=[%s] THEN=[%s]\n", first.c_str(), tk::FloatToStr(0.5).c_str());
        EndChild();
      },
      testing::ExitedWithCode(0), testing::HasSubstr("FIRST=[0,5] THEN=[0,5]"));
}

// A program that sets the process's locale itself (setlocale(LC_ALL, "")): the
// number's digits stay where they are, and the separator is still one
// Windows-1252 character, a point where the locale's has no code there.
TEST_F(CommaLocale, SeparatorIsOneCharacterWhenTheProgramSetsTheLocale) {
  const struct {
    const char* locale;
    const char* text;
  } cases[] = {
      {"ps_AF.UTF-8", "SEP=[.] TEXT=[1234.5678|-1.5E20|0.0001]"},
      {"de_DE.UTF-8", "SEP=[,] TEXT=[1234,5678|-1,5E20|0,0001]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EXIT(
        {
          for (const char* v : {"LC_ALL", "LC_NUMERIC", "LANG"}) testenv::Unset(v);
          testenv::Set("LOCPATH", dir_.c_str());
          testenv::Set("LC_ALL", c.locale);
          if (setlocale(LC_ALL, "") == nullptr) {
            std::fprintf(stderr, "setlocale failed\n");
            EndChild();
          }
          std::fprintf(stderr, "SEP=[%c] TEXT=[%s|%s|%s]\n", tk::DecimalSeparator(),
                       tk::FloatToStr(1234.5678).c_str(), tk::FloatToStr(-1.5e20).c_str(),
                       tk::FloatToStr(0.0001).c_str());
          EndChild();
        },
        testing::ExitedWithCode(0), testing::HasSubstr(c.text));
  }
}

#endif  // !_WIN32

// Texts of unknown encoding (file names): UTF-8 where it is UTF-8 of a character
// the set has, the bytes as they are everywhere else.
TEST(ToolkitCp1252, Utf8WhereItIsUtf8OtherBytesKept) {
  const struct {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"ASCII", "prog", "prog"},
      {"letters of the set",
       "\xC3\x9C"
       "bung \xE2\x82\xAC",
       "\xDC"
       "bung \x80"},
      {"Latin-1 bytes",
       "\xDC"
       "bung",
       "\xDC"
       "bung"},
      {"a character the set lacks",
       "a\xE4\xB8\xAD"
       "b",
       "a\xE4\xB8\xAD"
       "b"},
      {"overlong form", "a\xC1\x81", "a\xC1\x81"},
      {"cut short at the end", "a\xC3", "a\xC3"},
      {"lone continuation byte",
       "\x9C"
       "x",
       "\x9C"
       "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tk::cp1252::FromUtf8Where(c.in), c.out);
  }
}

TEST(ToolkitHostText, ProgramTitleIsTheFileName) {
  EXPECT_EQ(tk::ProgramTitle("/home/a/\xC3\x9C"
                             "bung"),
            "\xDC"
            "bung");
  EXPECT_EQ(tk::ProgramTitle("prog"), "prog");
  EXPECT_EQ(tk::ProgramTitle("/a/b\\c"), "b\\c");
  EXPECT_EQ(tk::ProgramTitle("C:\\Kurs\\\xC3\x9C"
                             "bung.exe",
                             true),
            "\xDC"
            "bung.exe");
}

// The separator is one Windows-1252 character: the locale's radix when the set has
// it as one character, otherwise a point.
TEST(ToolkitHostText, DecimalSeparatorForARadix) {
  const struct {
    const char* name;
    std::string radix;
    char separator;
  } cases[] = {
      {"point", ".", '.'},
      {"comma", ",", ','},
      {"middle dot, a letter of the set", "\xC2\xB7", '\xB7'},
      {"Arabic decimal separator, not in the set", "\xD9\xAB", '.'},
      {"two characters", ",,", '.'},
      {"empty", "", '.'},
      {"not UTF-8", "\xAB", '.'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tk::DecimalSeparatorFor(c.radix), c.separator);
  }
}

// ---- The brush rule ----

TEST(ToolkitBrush, ColourAndStyleAreCoupled) {
  using tk::TBrush;
  struct Case {
    const char* name;
    void (*apply)(TBrush&);
    tk::TColor color;
    tk::TBrushStyle style;
  };
  const Case cases[] = {
      {"new brush", [](TBrush&) {}, tk::clWhite, tk::bsSolid},
      {"colour on a solid brush", [](TBrush& b) { b.SetColor(tk::clRed); }, tk::clRed, tk::bsSolid},
      {"clear makes it white",
       [](TBrush& b) {
         b.SetColor(tk::clRed);
         b.SetStyle(tk::bsClear);
       },
       tk::clWhite, tk::bsClear},
      {"colour on a clear brush makes it solid",
       [](TBrush& b) {
         b.SetStyle(tk::bsClear);
         b.SetColor(tk::clBlue);
       },
       tk::clBlue, tk::bsSolid},
      {"white on a clear brush makes it solid too",
       [](TBrush& b) {
         b.SetStyle(tk::bsClear);
         b.SetColor(tk::clWhite);
       },
       tk::clWhite, tk::bsSolid},
      {"a hatch keeps the colour",
       [](TBrush& b) {
         b.SetColor(tk::clGreen);
         b.SetStyle(tk::bsCross);
       },
       tk::clGreen, tk::bsCross},
      {"colour on a hatch keeps the hatch",
       [](TBrush& b) {
         b.SetStyle(tk::bsHorizontal);
         b.SetColor(tk::clYellow);
       },
       tk::clYellow, tk::bsHorizontal},
      {"solid after clear stays white",
       [](TBrush& b) {
         b.SetColor(tk::clRed);
         b.SetStyle(tk::bsClear);
         b.SetStyle(tk::bsSolid);
       },
       tk::clWhite, tk::bsSolid},
      {"clear after a hatch",
       [](TBrush& b) {
         b.SetColor(tk::clRed);
         b.SetStyle(tk::bsBDiagonal);
         b.SetStyle(tk::bsClear);
       },
       tk::clWhite, tk::bsClear},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBrush brush;
    c.apply(brush);
    EXPECT_EQ(brush.Color(), c.color);
    EXPECT_EQ(brush.Style(), c.style);
  }
}

// ---- Canvas lines ----

// A line to the point it starts from: a thin pen draws nothing and leaves nothing
// to present; a wide one draws its round end, as the raster's line does.
TEST(ToolkitCanvas, LineToItsOwnStartDrawsOnlyWithAWidePen) {
  harness::OpenScreen(200, 100);
  tk::TCanvas& canvas = *ScreenForm->Canvas();
  for (const std::int32_t width : {1, 0, -3, 2, 5}) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    ScreenForm->Repaint();
    tk::Bitmap expected = harness::Picture();
    const tk::TRect dirty = tk::raster::Line(expected, 50, 40, 50, 40, width,
                                             tk::raster::CopyMix(tk::ToRgb(tk::clRed)));
    canvas.Pen().SetColor(tk::clRed);
    canvas.Pen().SetWidth(width);
    canvas.MoveTo(50, 40);
    tk::hooks::ResetPresentStats();
    canvas.LineTo(50, 40);
    ScreenForm->Update();
    EXPECT_EQ(canvas.PenPos(), (tk::TPoint{50, 40}));
    EXPECT_EQ(dirty.Empty(), width <= 1);
    EXPECT_EQ(tk::hooks::GetPresentStats().Presents, dirty.Empty() ? 0u : 1u);
    for (std::int32_t y = 0; y < 100; ++y) {
      for (std::int32_t x = 0; x < 200; ++x) {
        ASSERT_EQ(harness::Picture().At(x, y), expected.At(x, y)) << x << "," << y;
      }
    }
  }
  canvas.Pen().SetWidth(1);
}

// ---- The built-in text face ----

TEST(ToolkitTextFace, MeasuresLikeDejaVuSansAt11Pixels) {
  const tk::TextFace& face = tk::TextFace::Default();
  EXPECT_EQ(face.FamilyName(), "DejaVu Sans");
  EXPECT_EQ(face.Height(), 13);
  struct Case {
    const char* text;
    std::int32_t width;
  };
  const Case cases[] = {
      {"Beenden", 50},
      {"", 0},
      {" ", 4},
      {"\x80", 7},                  // the euro sign
      {"\t\n\r\x7F", 0},            // control characters take no room
      {"\x81\x8D\x8F\x90\x9D", 0},  // the set's gaps neither
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(face.Width(c.text), c.width);
  }
}

TEST(ToolkitTextFace, EveryPrintableCharacterLeavesAMark) {
  // A table that lost glyphs would write gaps into students' text.
  const tk::TextFace& face = tk::TextFace::Default();
  for (int b = 0x21; b < 0x100; ++b) {
    if (b == 0x7F || b == 0xA0 || b == 0xAD || tk::cp1252::ToUnicode(b) == 0) continue;
    SCOPED_TRACE(b);
    tk::Bitmap bmp(20, 20, 0xFFFFFF);
    const std::string one(1, static_cast<char>(b));
    EXPECT_GT(face.Width(one), 0);
    const tk::TRect changed = face.Draw(bmp, 2, 2, one, 0x000000);
    ASSERT_FALSE(changed.Empty());
    bool inked = false;
    for (std::int32_t y = changed.Top; y < changed.Bottom; ++y) {
      for (std::int32_t x = changed.Left; x < changed.Right; ++x) {
        inked = inked || bmp.At(x, y) != 0xFFFFFFu;
      }
    }
    EXPECT_TRUE(inked);
  }
}

// ---- Windows-1252 ----

TEST(ToolkitCp1252, EveryDefinedByteRoundTrips) {
  const int undefined[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
  int defined = 0;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto byte = static_cast<unsigned char>(b);
    const char32_t cp = tk::cp1252::ToUnicode(byte);
    const std::string one(1, static_cast<char>(byte));
    if (std::find(std::begin(undefined), std::end(undefined), b) != std::end(undefined)) {
      EXPECT_EQ(cp, 0u);
      EXPECT_EQ(tk::cp1252::ToUtf8(one), "");
      continue;
    }
    ++defined;
    EXPECT_EQ(tk::cp1252::FromUnicode(cp), b);
    EXPECT_EQ(tk::cp1252::FromUtf8(tk::cp1252::ToUtf8(one)), one);
    // The Latin-1 range maps to itself; only 0x80-0x9F differ.
    if (b < 0x80 || b >= 0xA0) {
      EXPECT_EQ(cp, static_cast<char32_t>(b));
    }
  }
  EXPECT_EQ(defined, 251);
}

TEST(ToolkitCp1252, KnownCharacters) {
  struct Case {
    char32_t cp;
    int byte;
  };
  const Case cases[] = {
      {U'\u20AC', 0x80},                                       // €
      {U'\u201A', 0x82},                                       // ‚
      {U'\u0160', 0x8A},                                       // Š
      {U'\u2122', 0x99},                                       // ™
      {U'\u0178', 0x9F},                                       // Ÿ
      {U'\u00E4', 0xE4},                                       // ä
      {U'\u00DF', 0xDF},                                       // ß
      {U'\u00FF', 0xFF},                                       // ÿ
      {U'\u0080', -1},                                         // a C1 control the set replaces
      {U'\u0100', -1},                                         // Ā
      {U'\u4E2D', -1},   {U'\U0001F642', -1}, {0x110000, -1},  // beyond Unicode
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.cp));
    EXPECT_EQ(tk::cp1252::FromUnicode(c.cp), c.byte);
  }
}

TEST(ToolkitCp1252, Utf8TextBothWays) {
  EXPECT_EQ(tk::cp1252::FromUtf8("Gr\xC3\xBC\xC3\x9F"
                                 "e \xE2\x82\xAC"),
            "Gr\xFC\xDF"
            "e \x80");
  EXPECT_EQ(tk::cp1252::ToUtf8("Gr\xFC\xDF"
                               "e \x80"),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC");
  // Characters the set lacks and malformed sequences are dropped; the rest stays.
  EXPECT_EQ(tk::cp1252::FromUtf8("a\xE4\xB8\xAD"
                                 "b"),
            "ab");
  EXPECT_EQ(tk::cp1252::FromUtf8("a\xC3"
                                 "b"),
            "ab");  // cut short
  EXPECT_EQ(tk::cp1252::FromUtf8("a\xBF"
                                 "b"),
            "ab");  // a lone continuation byte
  EXPECT_EQ(tk::cp1252::FromUtf8("a\xC0\x80"
                                 "b"),
            "ab");  // overlong NUL
  EXPECT_EQ(tk::cp1252::FromUtf8("a\xE0\x83\xA4"
                                 "b"),
            "ab");  // overlong a-umlaut
  EXPECT_EQ(tk::cp1252::FromUtf8("a\xED\xA0\x80"
                                 "b"),
            "ab");  // a surrogate
  EXPECT_EQ(tk::cp1252::FromUtf8("\xE2\x82"), "");
  EXPECT_EQ(tk::cp1252::FromUtf8(std::string("x\0y", 3)), std::string("x\0y", 3));
  EXPECT_EQ(tk::cp1252::ToUtf8("a\x81"
                               "b"),
            "ab");
}

// What the canvas writes for a text that may be UTF-8 or Windows-1252.
TEST(ToolkitCp1252, Utf8OrBytesTable) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      // UTF-8 literals: each character the set has becomes its byte.
      {"plain ASCII", "Hallo", "Hallo"},
      {"umlauts and sharp s",
       "Gr\xC3\xB6\xC3\x9F"
       "e \xC3\x9C"
       "bung",
       "Gr\xF6\xDF"
       "e \xDC"
       "bung"},
      {"euro sign, three bytes", "\xE2\x82\xAC", "\x80"},
      {"curly quotes and dash",
       "\xE2\x80\x9E"
       "a\xE2\x80\x9C \xE2\x80\x93",
       "\x84"
       "a\x93 \x96"},
      {"Latin Extended in the set", "\xC5\xA0\xC5\x93\xC6\x92", "\x8A\x9C\x83"},
      {"no-break space", "\xC2\xA0", "\xA0"},
      // Windows-1252 bytes, as typed into the window: unchanged.
      {"typed umlauts",
       "Gr\xF6\xDF"
       "e",
       "Gr\xF6\xDF"
       "e"},
      {"typed euro and quotes", "\x80\x84\x93", "\x80\x84\x93"},
      {"control codes stay", std::string("a\0\x0D\x10", 4), std::string("a\0\x0D\x10", 4)},
      {"typed A-tilde before a letter",
       "\xC3"
       "a",
       "\xC3"
       "a"},
      // Malformed sequences: each byte stands for itself.
      {"cut short at the end", "a\xC3", "a\xC3"},
      {"lone continuation byte", "\xBC", "\xBC"},
      {"overlong NUL", "\xC0\x80", "\xC0\x80"},
      {"overlong a-umlaut", "\xE0\x83\xA4", "\xE0\x83\xA4"},
      {"surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
      {"lead byte then ASCII",
       "\xE2\x82"
       "x",
       "\xE2\x82"
       "x"},
      // Valid UTF-8 of characters the set lacks: bytes as they are.
      {"CJK character", "\xE4\xB8\xAD", "\xE4\xB8\xAD"},
      {"A with macron", "\xC4\x80", "\xC4\x80"},
      {"C1 control U+0080", "\xC2\x80", "\xC2\x80"},
      {"emoji", "\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82"},
      // Mixed in one text.
      {"UTF-8 next to a foreign character", "\xC3\xA4\xE4\xB8\xAD\xC3\xBC", "\xE4\xE4\xB8\xAD\xFC"},
      {"UTF-8 next to typed bytes",
       "\xC3\xA4\xE4"
       "b",
       "\xE4\xE4"
       "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string storage;
    EXPECT_EQ(std::string(tk::cp1252::FromUtf8OrBytes(c.in, storage)), c.out);
  }
  // Every character of the set, spelled in UTF-8, is read as its byte; each byte on
  // its own stays itself.
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string one(1, static_cast<char>(b));
    std::string storage;
    EXPECT_EQ(std::string(tk::cp1252::FromUtf8OrBytes(one, storage)), one);
    const std::string utf8 = tk::cp1252::ToUtf8(one);
    if (utf8.empty()) continue;  // one of the five undefined bytes
    EXPECT_EQ(std::string(tk::cp1252::FromUtf8OrBytes("<" + utf8 + ">", storage)), "<" + one + ">");
  }
}

// ---- The tick counter ----

std::int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TEST(ToolkitClock, TickCountStepsAt64Hz) {
  // Watches eight changes of the real counter in a row. Two readings less than
  // one step apart can differ by one step at most; when this process was off the
  // processor for longer, the series starts again. The deadline bounds the whole.
  constexpr std::int64_t kStepNs = 15'625'000;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  std::vector<std::uint32_t> steps;
  std::int64_t lastBefore = MonotonicNs();
  std::uint32_t last = tk::GetTickCount();
  std::int64_t lastAfter = MonotonicNs();
  while (steps.size() < 8 && std::chrono::steady_clock::now() < deadline) {
    // Readings at least 60 us apart: too far apart for the counter to put this
    // reader to sleep until its next step, so each is taken when the loop takes it.
    while (MonotonicNs() - lastAfter < 60'000) {
    }
    const std::int64_t before = MonotonicNs();
    const std::uint32_t now = tk::GetTickCount();
    const std::int64_t after = MonotonicNs();
    if (after - lastBefore >= kStepNs) {
      steps.clear();  // not watched closely enough: this change may span two steps
    } else if (now != last) {
      steps.push_back(now - last);
    }
    last = now;
    lastBefore = before;
    lastAfter = after;
  }
  if (steps.size() < 8) GTEST_SKIP() << "the machine was too busy to watch the counter closely";
  int sum = 0;
  for (const std::uint32_t s : steps) {
    EXPECT_TRUE(s == 15 || s == 16) << "a step of " << s << " ms";
    sum += static_cast<int>(s);
  }
  // Eight steps of 1000/64 ms are exactly 125 ms.
  EXPECT_EQ(sum, 125);
}

TEST(ToolkitClock, TickSourceHookReplacesTheClock) {
  tk::hooks::SetTickSource([] { return 0xFFFFFFF0u; });
  EXPECT_EQ(tk::GetTickCount(), 0xFFFFFFF0u);
  harness::UseVirtualTime(100, 16);
  EXPECT_EQ(tk::GetTickCount(), 100u);
  EXPECT_EQ(tk::GetTickCount(), 116u);
  tk::hooks::SetTickSource({});
  // The real counter again: it never goes back between two readings.
  const std::uint32_t a = tk::GetTickCount();
  const std::uint32_t b = tk::GetTickCount();
  EXPECT_LE(b - a, 16u);
}

// ---- The pump ----

TEST(ToolkitPump, CountsEveryPumpOnce) {
  std::vector<std::uint64_t> seen;
  tk::hooks::SetPumpObserver([&](std::uint64_t n) { seen.push_back(n); });
  const std::uint64_t start = tk::hooks::PumpCount();
  tk::Application.ProcessMessages();  // no window yet: still a pump
  EXPECT_EQ(tk::hooks::PumpCount(), start + 1);

  harness::OpenScreen(200, 100);
  Maus* mouse = new Maus();
  std::uint64_t before = tk::hooks::PumpCount();
  tk::Application.ProcessMessages();
  EXPECT_EQ(tk::hooks::PumpCount(), before + 1);
  KeyBuffer->ProcessEvents();
  EXPECT_EQ(tk::hooks::PumpCount(), before + 2);
  mouse->Poll();
  EXPECT_EQ(tk::hooks::PumpCount(), before + 3);
  mouse->TakeDoubleClick();
  EXPECT_EQ(tk::hooks::PumpCount(), before + 4);
  mouse->DoubleClick();
  EXPECT_EQ(tk::hooks::PumpCount(), before + 6);
  for (int i = 0; i < 1000; ++i) tk::Application.ProcessMessages();
  EXPECT_EQ(tk::hooks::PumpCount(), before + 1006);

  // The observer saw every pump, numbered in order.
  tk::hooks::SetPumpObserver({});
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), start + 1);
  EXPECT_EQ(seen.back(), tk::hooks::PumpCount());
  for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_EQ(seen[i], seen[i - 1] + 1);
  mouse->Release();
}

TEST(ToolkitPump, PushedEventsAreHandledAtTheNextPump) {
  harness::OpenScreen(200, 100);
  tk::Application.ProcessMessages();
  KeyBuffer->Buffer.clear();
  // Many rounds, nearly all within one reading of the coarse clock: an event that
  // was queued must not wait for that clock to move on.
  int sameClock = 0;
  for (int i = 0; i < 200; ++i) {
    tk::Application.ProcessMessages();
    const std::int64_t t0 = tk::platform::CoarseNowNs();
    tk::sdl::inject::Text("k");
    tk::Application.ProcessMessages();
    if (tk::platform::CoarseNowNs() == t0) ++sameClock;
    ASSERT_EQ(KeyBuffer->Buffer.size(), static_cast<std::size_t>(i + 1)) << "round " << i;
  }
  EXPECT_GT(sameClock, 0) << "the coarse clock moved in every round";
}

TEST(ToolkitPump, EventPushedByThePumpObserverIsHandledInThatPump) {
  harness::OpenScreen(200, 100);
  tk::Application.ProcessMessages();
  KeyBuffer->Buffer.clear();
  const std::uint64_t target = tk::hooks::PumpCount() + 3;
  tk::hooks::SetPumpObserver([target](std::uint64_t n) {
    if (n == target) tk::sdl::inject::KeyDown(SDLK_F7);
  });
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(KeyBuffer->Buffer, "");
    tk::Application.ProcessMessages();
  }
  EXPECT_EQ(KeyBuffer->Buffer, std::string(1, '\x07'));
  tk::hooks::SetPumpObserver({});
}

TEST(ToolkitPump, EventsForOtherWindowsAreDropped) {
  harness::OpenScreen(200, 100);
  tk::Application.ProcessMessages();
  KeyBuffer->Buffer.clear();
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = ScreenForm->Native().Id() + 1000;
  e.key.keysym.sym = SDLK_F1;
  SDL_PushEvent(&e);
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = ScreenForm->Native().Id() + 1000;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 9;
  SDL_PushEvent(&e);
  tk::Application.ProcessMessages();
  EXPECT_EQ(KeyBuffer->Buffer, "");
  EXPECT_FALSE(MouseState->Down[0]);
  // The queue is empty afterwards: the pump took them.
  EXPECT_EQ(SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
}

}  // namespace
