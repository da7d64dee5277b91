// Every message box the library shows carries its text and the "OK" of its
// button. The face is built in, so this holds on any machine, fonts installed or
// not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "toolkit/TextFace.h"
#include "toolkit/backend/sdl/MessageBox.h"

namespace {

// Text pixels: dark in every channel (the text is black, its edges grey).
bool IsInk(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) < 0x90 && ((rgb >> 8) & 0xFF) < 0x90 && (rgb & 0xFF) < 0x90;
}

struct Ink {
  int Count = 0;
  int Left = 1 << 30, Right = -1;
};

Ink InkIn(const tk::Bitmap& pic, const tk::TRect& r) {
  Ink ink;
  for (int y = r.Top; y < r.Bottom; ++y) {
    for (int x = r.Left; x < r.Right; ++x) {
      if (!pic.Contains(x, y) || !IsInk(pic.At(x, y))) continue;
      ++ink.Count;
      ink.Left = std::min(ink.Left, x);
      ink.Right = std::max(ink.Right, x + 1);
    }
  }
  return ink;
}

TEST(MessageBox, ShowsItsTextAndTheButtonsOk) {
  const struct {
    const char* name;
    std::string text;
    bool error;
  } cases[] = {
      {"Beenden", "Beenden", false},
      {"Escape", "Der Benutzer beendet das Programm vorzeitig mit der ESC-Taste", false},
      {"pen before the screen", "Ein Stift wurde OHNE oder VOR dem Bildschirm initialisiert.",
       true},
      {"letters beyond ASCII",
       "\xDC"
       "bung \xE4\xF6\xFC\xDF \x80",
       false},
  };
  const tk::TextFace& face = tk::TextFace::Default();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const tk::sdl::BoxPicture box =
        tk::sdl::PaintBox(tk::sdl::BoxRequest{c.text, "caption", c.error, {}, {}});
    const tk::Bitmap& pic = box.Picture;
    ASSERT_GT(box.Text.Right - box.Text.Left, 0) << "the text has no width";
    EXPECT_EQ(box.Text.Right - box.Text.Left, face.Width(c.text));
    // The whole line fits in the box, inside its margins.
    EXPECT_GT(box.Text.Left, 0);
    EXPECT_LT(box.Text.Right, pic.Width());
    EXPECT_LE(box.Text.Bottom, box.Button.Top);
    // Its ink runs from its first character to its last.
    const Ink text = InkIn(pic, box.Text);
    EXPECT_GT(text.Count, 4 * static_cast<int>(c.text.size())) << "too little text is drawn";
    EXPECT_LE(text.Left - box.Text.Left, 3);
    EXPECT_LE(box.Text.Right - text.Right, 3);
    // The button reads "OK", in its middle.
    const tk::TRect inside{box.Button.Left + 2, box.Button.Top + 2, box.Button.Right - 2,
                           box.Button.Bottom - 2};
    const Ink ok = InkIn(pic, inside);
    EXPECT_GT(ok.Count, 10) << "the button shows no OK";
    EXPECT_NEAR((ok.Left + ok.Right) / 2.0, (box.Button.Left + box.Button.Right) / 2.0, 3);
  }
}

TEST(MessageBox, AnEmptyTextStillHasItsButton) {
  const tk::sdl::BoxPicture box =
      tk::sdl::PaintBox(tk::sdl::BoxRequest{"", "caption", false, {}, {}});
  EXPECT_EQ(InkIn(box.Picture, box.Text).Count, 0);
  EXPECT_GT(InkIn(box.Picture, box.Button).Count, 10);
}

}  // namespace
