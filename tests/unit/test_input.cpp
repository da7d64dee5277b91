// Mouse recording (TMouseStat), the program's view of it (Maus) and the keyboard
// buffer (Tastaturpuffer), driven by SDL events pushed into the queue, so every
// case goes through the toolkit's event translation and the pump.
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mKorvel.h"
#include "support/Harness.h"
#include "toolkit/Cp1252.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Forms.h"
#include "toolkit/backend/sdl/Inject.h"

namespace {

namespace inject = tk::sdl::inject;

// A death-test child's pen, alive when the program ends, as in a real program
// (volatile: the store must stay, so that the leak checker finds the pen).
Buntstift* volatile g_pen = nullptr;
using tk::mbLeft;
using tk::mbMiddle;
using tk::mbRight;

void Pump() { KeyBuffer->ProcessEvents(); }

std::string Bytes(std::initializer_list<int> codes) {
  std::string s;
  for (const int c : codes) s.push_back(static_cast<char>(c));
  return s;
}

// ---- Before the window exists ----

TEST(MausWithoutWindow, PollingBeforeTheWindowLeavesEverythingZero) {
  ASSERT_EQ(MouseState, nullptr);
  Maus* mouse = new Maus();
  mouse->Poll();
  EXPECT_FALSE(mouse->DoubleClick());
  EXPECT_FALSE(mouse->TakeDoubleClick());
  EXPECT_EQ(mouse->X, 0);
  EXPECT_EQ(mouse->Y, 0);
  EXPECT_FALSE(mouse->LeftDown);
  EXPECT_FALSE(mouse->LeftClicked);
  EXPECT_FALSE(mouse->DoubleClicked);
  EXPECT_FALSE(mouse->RightDown);
  EXPECT_FALSE(mouse->RightClicked);
  mouse->Release();
}

// ---- Mouse ----

class MouseTest : public testing::Test {
 protected:
  void SetUp() override {
    harness::OpenScreen(400, 300);
    Pump();  // whatever opening the window queued
    mouse = new Maus();
  }
  void TearDown() override { mouse->Release(); }

  // Replaces the form's mouse handlers with ones that log each event and then
  // pass it on to MouseState's handlers, as bound by the window.
  void RecordMouseEvents() {
    auto name = [](tk::TMouseButton b) {
      return b == mbLeft ? std::string("L") : b == mbRight ? std::string("R") : std::string("M");
    };
    auto down = ScreenForm->OnMouseDown;
    ScreenForm->OnMouseDown = [this, down, name](tk::TObject* s, tk::TMouseButton b,
                                                 tk::TShiftState sh, std::int32_t x,
                                                 std::int32_t y) {
      log.push_back("down " + name(b));
      down(s, b, sh, x, y);
    };
    auto up = ScreenForm->OnMouseUp;
    ScreenForm->OnMouseUp = [this, up, name](tk::TObject* s, tk::TMouseButton b, tk::TShiftState sh,
                                             std::int32_t x, std::int32_t y) {
      log.push_back("up " + name(b));
      up(s, b, sh, x, y);
    };
    auto dbl = ScreenForm->OnDblClick;
    ScreenForm->OnDblClick = [this, dbl](tk::TObject* s) {
      log.push_back("dblclick");
      dbl(s);
    };
  }

  Maus* mouse = nullptr;
  std::vector<std::string> log;
};

TEST_F(MouseTest, DoubleClickIsReportedOnceThenForgotten) {
  inject::DoubleClick(mbLeft, 10, 20);
  EXPECT_TRUE(mouse->DoubleClick());
  EXPECT_FALSE(mouse->DoubleClick());
  EXPECT_FALSE(MouseState->DoubleClicked);

  // Any number of double-clicks between two queries give one true.
  for (int i = 0; i < 3; ++i) inject::DoubleClick(mbLeft, 10 + i, 20);
  Pump();
  inject::DoubleClick(mbLeft, 50, 60);
  EXPECT_TRUE(mouse->DoubleClick());
  EXPECT_FALSE(mouse->DoubleClick());
}

TEST_F(MouseTest, DoubleClickHandledByAPenPumpWaitsForTheNextQuery) {
  inject::DoubleClick(mbLeft, 10, 20);
  Pump();  // handled here, as inside a pen operation
  EXPECT_TRUE(MouseState->DoubleClicked);
  Pump();
  EXPECT_TRUE(mouse->DoubleClick());
  EXPECT_FALSE(MouseState->DoubleClicked);
  EXPECT_FALSE(mouse->DoubleClicked);
}

TEST_F(MouseTest, TakeDoubleClickClearsBothCopies) {
  inject::DoubleClick(mbLeft, 10, 20);
  mouse->Poll();
  EXPECT_TRUE(mouse->DoubleClicked);
  EXPECT_TRUE(MouseState->DoubleClicked);
  EXPECT_TRUE(mouse->TakeDoubleClick());
  EXPECT_FALSE(mouse->DoubleClicked);
  EXPECT_FALSE(MouseState->DoubleClicked);
  EXPECT_FALSE(mouse->TakeDoubleClick());
}

TEST_F(MouseTest, AQueryPumpsTwice) {
  const auto before = tk::hooks::PumpCount();
  mouse->DoubleClick();
  EXPECT_EQ(tk::hooks::PumpCount() - before, 2u);
  mouse->Poll();
  EXPECT_EQ(tk::hooks::PumpCount() - before, 3u);
}

struct ClickCase {
  const char* name;
  tk::TMouseButton button;
  int clicks;  // presses in one quick series; every second left press is a double-click
  std::vector<std::string> expected;
};

TEST_F(MouseTest, EventOrderOfClickSeries) {
  const std::vector<ClickCase> cases = {
      {"left double-click", mbLeft, 2, {"down L", "up L", "dblclick", "down L", "up L"}},
      {"right double-click", mbRight, 2, {"down R", "up R", "down R", "up R"}},
      {"middle double-click", mbMiddle, 2, {"down M", "up M", "down M", "up M"}},
      {"left triple-click",
       mbLeft,
       3,
       {"down L", "up L", "dblclick", "down L", "up L", "down L", "up L"}},
      {"left quadruple-click",
       mbLeft,
       4,
       {"down L", "up L", "dblclick", "down L", "up L", "down L", "up L", "dblclick", "down L",
        "up L"}},
  };
  RecordMouseEvents();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    for (int i = 1; i <= c.clicks; ++i) {
      inject::MouseDown(c.button, 30, 40, static_cast<std::uint8_t>(i));
      inject::MouseUp(c.button, 30, 40, static_cast<std::uint8_t>(i));
    }
    Pump();
    EXPECT_EQ(log, c.expected);
    mouse->TakeDoubleClick();
  }
}

TEST_F(MouseTest, RightDoubleClickRecordsPressesAndReleasesButNoDoubleClick) {
  int downs = 0;
  auto down = ScreenForm->OnMouseDown;
  ScreenForm->OnMouseDown = [&](tk::TObject* s, tk::TMouseButton b, tk::TShiftState sh,
                                std::int32_t x, std::int32_t y) {
    // Between the two presses the first has been released.
    if (downs++ == 1) {
      EXPECT_TRUE(MouseState->Released[1]);
    }
    down(s, b, sh, x, y);
  };
  inject::DoubleClick(mbRight, 70, 80);
  EXPECT_FALSE(mouse->DoubleClick());
  EXPECT_EQ(downs, 2);
  EXPECT_FALSE(MouseState->DoubleClicked);
  EXPECT_FALSE(mouse->RightDown);
  EXPECT_TRUE(mouse->RightClicked);
  EXPECT_FALSE(mouse->LeftClicked);
  EXPECT_FALSE(mouse->LeftDown);
}

TEST_F(MouseTest, RightClickedStaysTrue) {
  inject::MouseDown(mbRight, 5, 5);
  mouse->Poll();
  EXPECT_TRUE(mouse->RightDown);
  EXPECT_FALSE(mouse->RightClicked);
  inject::MouseUp(mbRight, 5, 5);
  mouse->Poll();
  EXPECT_FALSE(mouse->RightDown);
  EXPECT_TRUE(mouse->RightClicked);

  // Nothing clears it: other buttons, moves, double-click queries, a new Maus.
  inject::MouseMove(100, 100);
  inject::DoubleClick(mbLeft, 100, 100);
  inject::MouseDown(mbMiddle, 1, 1);
  inject::MouseUp(mbMiddle, 1, 1);
  EXPECT_TRUE(mouse->DoubleClick());
  for (int i = 0; i < 10; ++i) mouse->Poll();
  EXPECT_TRUE(mouse->RightClicked);
  EXPECT_TRUE(mouse->LeftClicked);
  Maus* other = new Maus();
  other->Poll();
  EXPECT_TRUE(other->RightClicked);
  other->Release();
  EXPECT_TRUE(MouseState->Released[1]);
}

TEST_F(MouseTest, MiddleButtonShowsOnlyInTheRecordedState) {
  inject::MouseDown(mbMiddle, 11, 12);
  mouse->Poll();
  EXPECT_TRUE(MouseState->Down[2]);
  EXPECT_FALSE(MouseState->Released[2]);
  EXPECT_FALSE(mouse->LeftDown);
  EXPECT_FALSE(mouse->RightDown);
  EXPECT_EQ(mouse->X, 11);  // the position is shared by all buttons
  inject::MouseUp(mbMiddle, 13, 14);
  mouse->Poll();
  EXPECT_FALSE(MouseState->Down[2]);
  EXPECT_TRUE(MouseState->Released[2]);
  EXPECT_FALSE(mouse->LeftClicked);
  EXPECT_FALSE(mouse->RightClicked);
  EXPECT_FALSE(mouse->DoubleClicked);
  EXPECT_FALSE(MouseState->Down[0] || MouseState->Down[1]);
  EXPECT_FALSE(MouseState->Released[0] || MouseState->Released[1]);
}

TEST_F(MouseTest, PositionFollowsDownMoveAndUp) {
  struct Step {
    const char* what;
    void (*push)();
    std::int32_t x, y;
    bool leftDown;
  };
  const Step steps[] = {
      {"down", [] { inject::MouseDown(mbLeft, 10, 20); }, 10, 20, true},
      {"move", [] { inject::MouseMove(30, 45); }, 30, 45, true},
      {"move again", [] { inject::MouseMove(399, 0); }, 399, 0, true},
      {"up", [] { inject::MouseUp(mbLeft, 50, 60); }, 50, 60, false},
      {"move without a button", [] { inject::MouseMove(7, 299); }, 7, 299, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.push();
    mouse->Poll();
    EXPECT_EQ(MouseState->X, s.x);
    EXPECT_EQ(MouseState->Y, s.y);
    EXPECT_EQ(mouse->X, s.x);
    EXPECT_EQ(mouse->Y, s.y);
    EXPECT_EQ(mouse->LeftDown, s.leftDown);
  }
  EXPECT_TRUE(mouse->LeftClicked);
}

TEST_F(MouseTest, MausIsACopyTakenAtThePoll) {
  inject::MouseDown(mbLeft, 10, 20);
  Pump();  // handled, but not yet copied
  EXPECT_TRUE(MouseState->Down[0]);
  EXPECT_FALSE(mouse->LeftDown);
  EXPECT_EQ(mouse->X, 0);
  mouse->Poll();
  EXPECT_TRUE(mouse->LeftDown);
  EXPECT_EQ(mouse->X, 10);
  mouse->Release();
  // Releasing the Maus leaves the recorded state alone.
  EXPECT_TRUE(MouseState->Down[0]);
  EXPECT_EQ(MouseState->X, 10);
  mouse = new Maus();
}

// ---- Keyboard ----

class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    harness::OpenScreen(400, 300);
    Pump();
    KeyBuffer->Buffer.clear();
  }
  // The buffer's growth from pushing the events and pumping once.
  template <typename F>
  std::string Typed(F push) {
    KeyBuffer->Buffer.clear();
    push();
    Pump();
    return KeyBuffer->Buffer;
  }
};

struct KeyCase {
  const char* name;
  SDL_Keycode key;
  int virtualKey;
  int code;
  int typed;  // the character the platform delivers for the key as well, or -1
};

// Every key of the key-down table, by the SDL key that stands for it.
const KeyCase kKeyDownTable[] = {
    {"Tab", SDLK_TAB, 9, 16, 9},
    {"Enter", SDLK_RETURN, 13, 0, 13},
    {"Pause", SDLK_PAUSE, 19, 15, -1},
    {"Page Up", SDLK_PAGEUP, 33, 21, -1},
    {"Page Down", SDLK_PAGEDOWN, 34, 22, -1},
    {"End", SDLK_END, 35, 20, -1},
    {"Home", SDLK_HOME, 36, 19, -1},
    {"Left", SDLK_LEFT, 37, 26, -1},
    {"Up", SDLK_UP, 38, 24, -1},
    {"Right", SDLK_RIGHT, 39, 23, -1},
    {"Down", SDLK_DOWN, 40, 27, -1},
    {"Print Screen", SDLK_PRINTSCREEN, 44, 13, -1},
    {"Insert", SDLK_INSERT, 45, 17, -1},
    {"Delete", SDLK_DELETE, 46, 18, -1},
    {"F1", SDLK_F1, 112, 1, -1},
    {"F2", SDLK_F2, 113, 2, -1},
    {"F3", SDLK_F3, 114, 3, -1},
    {"F4", SDLK_F4, 115, 4, -1},
    {"F5", SDLK_F5, 116, 5, -1},
    {"F6", SDLK_F6, 117, 6, -1},
    {"F7", SDLK_F7, 118, 7, -1},
    {"F8", SDLK_F8, 119, 8, -1},
    {"F9", SDLK_F9, 120, 9, -1},
    {"F10", SDLK_F10, 121, 10, -1},
    {"F11", SDLK_F11, 122, 11, -1},
    {"F12", SDLK_F12, 123, 12, -1},
    {"Scroll Lock", SDLK_SCROLLLOCK, 145, 14, -1},
    // The keypad with NumLock off: its navigation keys.
    {"Keypad Home", SDLK_KP_7, 36, 19, -1},
    {"Keypad Up", SDLK_KP_8, 38, 24, -1},
    {"Keypad Page Up", SDLK_KP_9, 33, 21, -1},
    {"Keypad Left", SDLK_KP_4, 37, 26, -1},
    {"Keypad Right", SDLK_KP_6, 39, 23, -1},
    {"Keypad End", SDLK_KP_1, 35, 20, -1},
    {"Keypad Down", SDLK_KP_2, 40, 27, -1},
    {"Keypad Page Down", SDLK_KP_3, 34, 22, -1},
    {"Keypad Insert", SDLK_KP_0, 45, 17, -1},
    {"Keypad Delete", SDLK_KP_PERIOD, 46, 18, -1},
};

TEST_F(KeyboardTest, KeyDownTableWithAndWithoutModifiers) {
  struct Mod {
    const char* name;
    std::uint16_t bits;
  };
  const Mod mods[] = {
      {"none", KMOD_NONE},          {"Shift", KMOD_LSHIFT},
      {"Ctrl", KMOD_LCTRL},         {"Alt", KMOD_LALT},
      {"right Shift", KMOD_RSHIFT}, {"Ctrl+Shift+Alt", KMOD_LCTRL | KMOD_LSHIFT | KMOD_LALT}};
  std::vector<int> seen;
  auto forward = ScreenForm->OnKeyDown;
  ScreenForm->OnKeyDown = [&](tk::TObject* s, std::uint16_t& k, tk::TShiftState sh) {
    seen.push_back(k);
    forward(s, k, sh);
  };
  for (const auto& m : mods) {
    for (const auto& k : kKeyDownTable) {
      SCOPED_TRACE(std::string(k.name) + " with " + m.name);
      seen.clear();
      std::string expected(1, static_cast<char>(k.code));
      // Enter with Ctrl held types a line feed (see CtrlCharacters).
      const bool ctrlEnter = k.key == SDLK_RETURN && (m.bits & KMOD_CTRL) != 0;
      if (k.typed >= 0) expected.push_back(static_cast<char>(ctrlEnter ? 10 : k.typed));
      EXPECT_EQ(Typed([&] { inject::KeyDown(k.key, 0, m.bits); }), expected);
      EXPECT_EQ(seen, std::vector<int>{k.virtualKey});
      // Releasing the key adds nothing.
      EXPECT_EQ(Typed([&] { inject::KeyUp(k.key, 0, m.bits); }), "");
    }
  }
}

// With NumLock on the keypad gives digits and the decimal key: their key-downs
// append nothing, their characters (which the platform sends as text) are appended.
// Shift held with NumLock on makes them navigation keys again, which append their
// codes (and type nothing). Keypad 5 as a navigation key is Clear, which appends
// nothing.
TEST_F(KeyboardTest, KeypadWithNumLockOnGivesDigitsAndWithShiftNavigation) {
  struct Case {
    SDL_Keycode key;
    int digitKey;
    const char* text;
    int navigationKey;
    int code;  // appended by the navigation key, or -1
  };
  const Case cases[] = {{SDLK_KP_0, 96, "0", 45, 17},       {SDLK_KP_1, 97, "1", 35, 20},
                        {SDLK_KP_5, 101, "5", 12, -1},      {SDLK_KP_7, 103, "7", 36, 19},
                        {SDLK_KP_9, 105, "9", 33, 21},      {SDLK_KP_PERIOD, 110, ",", 46, 18},
                        {SDLK_KP_4, 100, "4", 37, 26},      {SDLK_KP_PLUS, 107, "+", 107, -1},
                        {SDLK_KP_DIVIDE, 111, "/", 111, -1}};
  std::vector<int> seen;
  auto forward = ScreenForm->OnKeyDown;
  ScreenForm->OnKeyDown = [&](tk::TObject* s, std::uint16_t& k, tk::TShiftState sh) {
    seen.push_back(k);
    forward(s, k, sh);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    seen.clear();
    EXPECT_EQ(Typed([&] {
                inject::KeyDown(c.key, 0, KMOD_NUM);
                inject::Text(c.text);
              }),
              c.text);
    EXPECT_EQ(seen, std::vector<int>{c.digitKey});
    seen.clear();
    const std::string appended = c.code >= 0 ? std::string(1, static_cast<char>(c.code)) : "";
    EXPECT_EQ(Typed([&] { inject::KeyDown(c.key, 0, KMOD_NUM | KMOD_RSHIFT); }), appended);
    EXPECT_EQ(seen, std::vector<int>{c.navigationKey});
  }
  seen.clear();
  EXPECT_EQ(Typed([] { inject::KeyDown(SDLK_KP_5); }), "");
  EXPECT_EQ(seen, std::vector<int>{12});
  ScreenForm->OnKeyDown = forward;
}

// Characters typed with Ctrl held, as the platform delivers them to the key-press
// handler; the key-down table adds its own code first where the key is in it.
// Ctrl+[ gives the character 27, which is appended like any other: the Escape key's
// halt belongs to its key-down.
TEST_F(KeyboardTest, CtrlCharacters) {
  struct Case {
    const char* name;
    SDL_Keycode key;
    SDL_Scancode scancode;
    std::uint16_t mod;
    std::string typed;
  };
  const Case cases[] = {
      {"Ctrl+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL, Bytes({0, 10})},
      {"Ctrl+Keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RCTRL, Bytes({0, 10})},
      {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, Bytes({0, 13})},
      {"Ctrl+Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, Bytes({127})},
      {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, Bytes({8})},
      {"Ctrl+[", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, Bytes({27})},
      {"Ctrl+\\", SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, KMOD_LCTRL, Bytes({28})},
      {"Ctrl+]", SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, KMOD_RCTRL, Bytes({29})},
      {"Ctrl+Shift+]", SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, KMOD_LCTRL | KMOD_LSHIFT,
       Bytes({29})},
      // A German layout: the key right of P shows an umlaut, and Ctrl with it still
      // gives 27.
      {"Ctrl+\xFC", 0xFC, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, Bytes({27})},
      {"Ctrl+<", SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, KMOD_LCTRL, Bytes({28})},
      {"[", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_NONE, ""},  // its text comes apart
      {"Ctrl+1", SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, ""},
  };
  // An Escape key-down would end the test process; it is counted instead.
  int escapes = 0;
  auto forward = ScreenForm->OnKeyDown;
  ScreenForm->OnKeyDown = [&](tk::TObject* s, std::uint16_t& k, tk::TShiftState sh) {
    if (k == 27) {
      ++escapes;
      return;
    }
    forward(s, k, sh);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Typed([&] { inject::KeyDown(c.key, c.scancode, c.mod); }), c.typed);
  }
  EXPECT_EQ(escapes, 0);
  ScreenForm->OnKeyDown = forward;
}

TEST_F(KeyboardTest, KeyPadEnterIsEnter) {
  EXPECT_EQ(Typed([] { inject::KeyDown(SDLK_KP_ENTER); }), Bytes({0, 13}));
}

TEST_F(KeyboardTest, EnterAppendsZeroThenThirteen) {
  EXPECT_EQ(Typed([] { inject::KeyDown(SDLK_RETURN); }), Bytes({0, 13}));
  // Auto-repeat sends more key-downs: each one appends both again.
  EXPECT_EQ(Typed([] {
              inject::KeyDown(SDLK_RETURN);
              inject::KeyDown(SDLK_RETURN);
            }),
            Bytes({0, 13, 0, 13}));
}

TEST_F(KeyboardTest, LetterAppendsOnlyOnItsCharacter) {
  EXPECT_EQ(Typed([] { inject::KeyDown(SDLK_a); }), "");
  EXPECT_EQ(Typed([] { inject::Text("a"); }), "a");
  EXPECT_EQ(Typed([] {
              inject::KeyDown(SDLK_a, 0, KMOD_LSHIFT);
              inject::Text("A");
              inject::KeyUp(SDLK_a, 0, KMOD_LSHIFT);
            }),
            "A");
  // Keys outside the table add nothing on their key-down either.
  EXPECT_EQ(Typed([] {
              inject::KeyDown(SDLK_LSHIFT);
              inject::KeyDown(SDLK_SPACE);
              inject::KeyDown(SDLK_1);
              inject::KeyDown(SDLK_CAPSLOCK);
              inject::KeyDown(SDLK_F13);
            }),
            "");
}

TEST_F(KeyboardTest, BufferKeepsTheOrderOfEntry) {
  EXPECT_EQ(Typed([] {
              inject::Text("h");
              inject::KeyDown(SDLK_F5);
              inject::Text("i");
              inject::KeyDown(SDLK_DOWN);
            }),
            Bytes({'h', 5, 'i', 27}));
  // It grows across pumps; nothing empties it.
  KeyBuffer->Buffer = "x";
  inject::Text("y");
  Pump();
  inject::Text("z");
  Pump();
  EXPECT_EQ(KeyBuffer->Buffer, "xyz");
}

TEST_F(KeyboardTest, CtrlAndALetterGiveTheControlCharacter) {
  for (int i = 0; i < 26; ++i) {
    SCOPED_TRACE(std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(Typed([i] { inject::KeyDown(SDLK_a + i, 0, KMOD_LCTRL); }),
              std::string(1, static_cast<char>(i + 1)));
  }
  EXPECT_EQ(Typed([] { inject::KeyDown(SDLK_z, 0, KMOD_RCTRL); }), Bytes({26}));
}

TEST_F(KeyboardTest, TextArrivesAsWindows1252) {
  struct TextCase {
    const char* utf8;
    std::string bytes;
  };
  const TextCase cases[] = {
      {"\xC3\xA4", "\xE4"},      // ä
      {"\xE2\x82\xAC", "\x80"},  // €
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\xFC\xDF"
       "e"},                 // Grüße
      {"\xC5\x93", "\x9C"},  // œ
      {"a\xE4\xB8\xAD"
       "b",
       "ab"},                    // a, a character the set lacks, b
      {"\xF0\x9F\x99\x82", ""},  // an emoji: dropped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Typed([&] { inject::Text(c.utf8); }), c.bytes);
  }
}

TEST_F(KeyboardTest, HandlersLeaveTheKeyUnchanged) {
  std::uint16_t key = 112;
  KeyBuffer->HandleKeyDown(ScreenForm, key, {true, true, true});
  EXPECT_EQ(key, 112);
  char c = 'q';
  KeyBuffer->HandleKeyPress(ScreenForm, c);
  EXPECT_EQ(c, 'q');
  EXPECT_EQ(KeyBuffer->Buffer, Bytes({1, 'q'}));
  // Code 0 is stored like any other.
  KeyBuffer->Append(0);
  EXPECT_EQ(KeyBuffer->Buffer.size(), 3u);
}

// The Escape key ends the program after its message; the child reports on
// standard error what it showed and what the stop step left.
TEST(KeyboardDeathTest, EscapeShowsItsMessageAndEnds) {
  const std::string box =
      "BOX type=" + std::to_string(static_cast<int>(tk::mtCustom)) +
      " caption=" + tk::Application.Title() +
      " text=Der Benutzer beendet das Programm vorzeitig mit der ESC-Taste at=centred";
  EXPECT_EXIT(
      {
        harness::OpenScreen(400, 300);
        harness::ReportOnStderr();
        tk::hooks::SetShutdownObserver([] {
          std::fprintf(stderr, "BUFFER size=%zu\nSHUTDOWN FontName=[%s]\n",
                       KeyBuffer->Buffer.size(), FontName.c_str());
        });
        g_pen = new Buntstift();  // gives FontName its value
        std::fprintf(stderr, "BEFORE FontName=[%s]\n", FontName.c_str());
        inject::Text("x");
        inject::KeyDown(SDLK_ESCAPE);
        inject::Text("y");  // never handled: the halt comes first
        Pump();
        std::fprintf(stderr, "AFTER THE PUMP\n");
        std::exit(3);
      },
      testing::ExitedWithCode(0),
      testing::AllOf(harness::ContainsInOrder(
                         {"BEFORE FontName=[", box, "BUFFER size=1\n", "SHUTDOWN FontName=[]"}),
                     testing::Not(testing::HasSubstr("BEFORE FontName=[]")),
                     testing::Not(testing::HasSubstr("Beenden")),
                     testing::Not(testing::HasSubstr("AFTER THE PUMP"))));
}

// A halt from inside a mouse poll: the poll never returns.
TEST(KeyboardDeathTest, EscapeDuringAMousePollEndsThere) {
  EXPECT_EXIT(
      {
        harness::OpenScreen(400, 300);
        harness::ReportOnStderr();
        Maus* mouse = new Maus();
        inject::KeyDown(SDLK_ESCAPE, 0, KMOD_LSHIFT);
        mouse->DoubleClick();
        std::fprintf(stderr, "AFTER THE POLL\n");
        std::exit(3);
      },
      testing::ExitedWithCode(0),
      testing::AllOf(
          harness::ContainsInOrder({"text=Der Benutzer beendet", "SHUTDOWN FontName=[]"}),
          testing::Not(testing::HasSubstr("AFTER THE POLL"))));
}

// ---- Typed text on a UTF-8 terminal ----

// The buffer's Windows-1252 bytes in UTF-8: the characters typed, as a UTF-8
// terminal shows them.
TEST(ToUtf8, GivesEachCharacterOfTheSetInUtf8) {
  const struct {
    const char* Name;
    std::string In;
    std::string Out;
  } cases[] = {
      {"ASCII", "Hallo, Welt!", "Hallo, Welt!"},
      {"empty", "", ""},
      {"umlauts and sharp s", Bytes({0xE4, 0xF6, 0xFC, 0xC4, 0xD6, 0xDC, 0xDF}),
       "\u00E4\u00F6\u00FC\u00C4\u00D6\u00DC\u00DF"},
      {"euro sign and curly quotes", Bytes({0x80, 0x84, 0x93}), "\u20AC\u201E\u201C"},
      {"key codes below 32 stay", Bytes({0, 13, 16, 9, 27}), Bytes({0, 13, 16, 9, 27})},
      {"the five undefined bytes go", Bytes({'a', 0x81, 0x8D, 0x8F, 0x90, 0x9D, 'b'}), "ab"},
      {"the highest byte", Bytes({0xFF}), "\u00FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(mKorvel::ToUtf8(c.In), c.Out);
  }
}

// Every defined byte comes back from its UTF-8 as the canvas reads UTF-8: what
// a program prints is what it would write with a pen.
TEST(ToUtf8, EveryDefinedByteRoundTrips) {
  for (int b = 1; b < 256; ++b) {
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(tk::cp1252::FromUtf8(mKorvel::ToUtf8(one)), one) << b;
  }
}

}  // namespace
