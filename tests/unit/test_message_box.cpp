// Every message box the library shows carries its text and the "OK" of its
// button. The face is built in, so this holds on any machine, fonts installed or
// not.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

// Every backend's box (its own window, the Wayland overlay, the page's canvas)
// is dismissed by the same rules: the keys, a left click that begins and ends
// on OK (or on the close button, where the box draws one), the close request.
TEST(MessageBox, WhatDismissesABox) {
  const tk::TRect ok{100, 50, 175, 73};
  const tk::TRect close{200, 0, 222, 22};
  struct Step {
    enum { Key, Press, Release } kind;
    std::int32_t key;  // Key
    bool left;         // Press, Release
    int x, y;
  };
  const struct {
    const char* name;
    bool withClose;
    std::vector<Step> steps;
    bool dismissed;  // after the last step (never before it)
  } cases[] = {
      {"Enter", false, {{Step::Key, SDLK_RETURN, false, 0, 0}}, true},
      {"keypad Enter", false, {{Step::Key, SDLK_KP_ENTER, false, 0, 0}}, true},
      {"Space", false, {{Step::Key, SDLK_SPACE, false, 0, 0}}, true},
      {"Escape", false, {{Step::Key, SDLK_ESCAPE, false, 0, 0}}, true},
      {"a letter", false, {{Step::Key, SDLK_a, false, 0, 0}}, false},
      {"Tab", false, {{Step::Key, SDLK_TAB, false, 0, 0}}, false},
      {"a click on OK",
       false,
       {{Step::Press, 0, true, 110, 60}, {Step::Release, 0, true, 174, 72}},
       true},
      {"a press on OK, released beside it",
       false,
       {{Step::Press, 0, true, 110, 60}, {Step::Release, 0, true, 175, 60}},
       false},
      {"a press beside OK, released on it",
       false,
       {{Step::Press, 0, true, 99, 60}, {Step::Release, 0, true, 110, 60}},
       false},
      {"a right click on OK",
       false,
       {{Step::Press, 0, false, 110, 60}, {Step::Release, 0, false, 110, 60}},
       false},
      {"a right release ends no left press",
       false,
       {{Step::Press, 0, true, 110, 60}, {Step::Release, 0, false, 110, 60}},
       false},
      {"a press that left OK and came back",
       false,
       {{Step::Press, 0, true, 110, 60},
        {Step::Release, 0, true, 10, 10},
        {Step::Release, 0, true, 110, 60}},
       false},
      {"a second click after one that missed",
       false,
       {{Step::Press, 0, true, 10, 10},
        {Step::Release, 0, true, 110, 60},
        {Step::Press, 0, true, 110, 60},
        {Step::Release, 0, true, 111, 61}},
       true},
      {"a click on the close button",
       true,
       {{Step::Press, 0, true, 205, 5}, {Step::Release, 0, true, 210, 10}},
       true},
      {"a click on where a box without one has its close button",
       false,
       {{Step::Press, 0, true, 205, 5}, {Step::Release, 0, true, 210, 10}},
       false},
      {"from the close button to OK",
       true,
       {{Step::Press, 0, true, 205, 5}, {Step::Release, 0, true, 110, 60}},
       false},
  };
  for (const auto& c : cases) {
    tk::sdl::BoxDismissal box =
        c.withClose ? tk::sdl::BoxDismissal(ok, close) : tk::sdl::BoxDismissal(ok);
    bool dismissed = false;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      switch (s.kind) {
        case Step::Key: dismissed = box.Key(s.key); break;
        case Step::Press: dismissed = box.Press(s.left, s.x, s.y); break;
        case Step::Release: dismissed = box.Release(s.left, s.x, s.y); break;
      }
      if (i + 1 < c.steps.size()) {
        EXPECT_FALSE(dismissed) << c.name << ": at step " << i;
      }
    }
    EXPECT_EQ(dismissed, c.dismissed) << c.name;
  }
  EXPECT_TRUE(tk::sdl::BoxDismissal(ok).CloseRequest());
}

}  // namespace
