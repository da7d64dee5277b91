// The window (Bildschirm): how it is created, its size, Redraw, the closing box,
// the end of the program by a close request or a normal exit, and what window
// events do to its picture.
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mKorvel.h"
#include "support/Harness.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Forms.h"
#include "toolkit/backend/sdl/Inject.h"
#include "toolkit/backend/sdl/Window.h"

namespace {

namespace inject = tk::sdl::inject;

// A death-test child's pen, alive when the program ends, as in a real program
// (volatile: the store must stay, so that the leak checker finds the pen).
Buntstift* volatile g_pen = nullptr;

void Pump() { KeyBuffer->ProcessEvents(); }

SDL_Window* NativeWindow() { return SDL_GetWindowFromID(ScreenForm->Native().Id()); }

// What the screen shows at a client pixel (the window's SDL surface), as a TColor.
tk::TColor ShownAt(int x, int y) {
  SDL_Surface* s = SDL_GetWindowSurface(NativeWindow());
  if (s == nullptr || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0xFFFFFFFF;
  const auto* row =
      static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
  Uint32 pixel = 0;
  std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * s->format->BytesPerPixel,
              s->format->BytesPerPixel);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(pixel, s->format, &r, &g, &b);
  return static_cast<tk::TColor>(r) | (static_cast<tk::TColor>(g) << 8) |
         (static_cast<tk::TColor>(b) << 16);
}

// Fills the screen's copy of the window with black, as a window system that kept
// no backing store would leave a covered window.
void ScribbleOverTheScreen() {
  SDL_Surface* s = SDL_GetWindowSurface(NativeWindow());
  ASSERT_NE(s, nullptr);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
}

void PushWindowEvent(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = ScreenForm->Native().Id();
  e.window.event = event;
  SDL_PushEvent(&e);
}

// A red square from (50, 40) to (149, 139), drawn by a pen.
void DrawRedSquare() {
  Buntstift* pen = new Buntstift();
  pen->SetColor(10);  // red
  pen->SetFillPattern(1);
  pen->MoveTo(50, 40);
  pen->DrawRectangle(100, 100);
  pen->Release();
}

int WhitePixels(std::int32_t w, std::int32_t h) {
  return harness::CountColor(tk::clWhite, 0, 0, w, h);
}

// ---- Creation ----

TEST(ScreenCreate, OpensTheWindowAsAProgramMakesIt) {
  harness::RecordBoxes();
  EXPECT_EQ(tk::Screen.ActiveForm(), nullptr);
  EXPECT_EQ(CurrentScreen, nullptr);
  EXPECT_EQ(MouseState, nullptr);

  Bildschirm* screen = new Bildschirm();

  ASSERT_NE(ScreenForm, nullptr);
  EXPECT_EQ(CurrentScreen, screen);
  EXPECT_EQ(tk::Screen.ActiveForm(), ScreenForm);
  EXPECT_EQ(tk::Application.MainForm(), ScreenForm);
  EXPECT_TRUE(ScreenForm->Visible());
  EXPECT_EQ(ScreenForm->Caption(), "Korvel Version 2.3.2");
  EXPECT_STREQ(SDL_GetWindowTitle(NativeWindow()), "Korvel Version 2.3.2");
  EXPECT_EQ(ScreenForm->WindowState(), tk::wsMaximized);
  EXPECT_EQ(ScreenForm->Align(), tk::alClient);
  EXPECT_EQ(ScreenForm->Color(), tk::clWhite);

  // A fresh recorder: nothing has happened yet.
  ASSERT_NE(MouseState, nullptr);
  EXPECT_EQ(MouseState->X, 0);
  EXPECT_EQ(MouseState->Y, 0);
  for (int b = 0; b < 3; ++b) EXPECT_FALSE(MouseState->Down[b] || MouseState->Released[b]);
  EXPECT_FALSE(MouseState->DoubleClicked);

  // The client area is white from the start, on the screen too.
  const std::int32_t w = screen->GetWidth(), h = screen->GetHeight();
  EXPECT_EQ(WhitePixels(w, h), w * h);
  EXPECT_EQ(ShownAt(0, 0), tk::clWhite);
  EXPECT_EQ(ShownAt(w - 1, h - 1), tk::clWhite);
  EXPECT_TRUE(harness::Boxes().empty());
}

TEST(ScreenCreate, ASecondBildschirmUsesTheSameWindow) {
  harness::RecordBoxes();
  Bildschirm* first = new Bildschirm();
  tk::TForm* window = ScreenForm;
  TMouseStat* mouse = MouseState;
  DrawRedSquare();

  Bildschirm* second = new Bildschirm();
  EXPECT_EQ(ScreenForm, window);
  EXPECT_EQ(MouseState, mouse);
  EXPECT_EQ(CurrentScreen, second);
  EXPECT_EQ(tk::Screen.ActiveForm(), window);
  // It shows the window again as a new one: white, and its events still reach
  // the library's handlers.
  EXPECT_EQ(WhitePixels(second->GetWidth(), second->GetHeight()),
            second->GetWidth() * second->GetHeight());
  inject::DoubleClick(tk::mbLeft, 10, 10);
  Pump();
  EXPECT_TRUE(MouseState->DoubleClicked);
  first->Release();  // its closing box is answered at once; the window stays
}

TEST(ScreenCreate, ClientAreaIsSmallerThanTheScreen) {
  harness::RecordBoxes();
  Bildschirm* screen = new Bildschirm();
  EXPECT_EQ(screen->GetWidth(), ScreenForm->ClientWidth());
  EXPECT_EQ(screen->GetHeight(), ScreenForm->ClientHeight());
  EXPECT_GT(screen->GetWidth(), 0);
  EXPECT_GT(screen->GetHeight(), 0);
  // A window manager may give a maximised window the screen's full width, never
  // its full height (the title bar stays).
  EXPECT_LE(screen->GetWidth(), tk::Screen.Width());
  EXPECT_LT(screen->GetHeight(), tk::Screen.Height());
  if (!tk::sdl::HasWindowManager()) {
    // Nobody maximises it: the window keeps the place and size set before.
    EXPECT_EQ(ScreenForm->Left(), 5);
    EXPECT_EQ(ScreenForm->Top(), 5);
    EXPECT_EQ(ScreenForm->Width(), tk::Screen.Width() - 20);
    EXPECT_EQ(ScreenForm->Height(), tk::Screen.Height() - 74);
  }
}

// The place and size a program sets before it shows its window are what it reads
// back at once; the window and its picture have them once shown.
TEST(ScreenCreate, PlaceAndSizeSetBeforeShowingAreKeptUntilTheWindowHasThem) {
  tk::Application.Initialize();
  tk::TForm* form = nullptr;
  tk::Application.CreateForm(form);
  form->SetTop(30);
  form->SetLeft(40);
  form->SetHeight(300);
  form->SetWidth(400);
  form->SetTop(35);  // a second request replaces the first
  const auto expectAsSet = [form](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(form->Top(), 35);
    EXPECT_EQ(form->Left(), 40);
    EXPECT_EQ(form->Width(), 400);
    EXPECT_EQ(form->Height(), 300);
    EXPECT_EQ(form->ClientWidth(), 400);
    EXPECT_EQ(form->ClientHeight(), 300);
  };
  expectAsSet("before Show");
  form->Show();
  expectAsSet("after Show");
  EXPECT_EQ(form->Native().Surface().Picture().Width(), 400);
  EXPECT_EQ(form->Native().Surface().Picture().Height(), 300);
  SDL_Window* native = SDL_GetWindowFromID(form->Native().Id());
  ASSERT_NE(native, nullptr);
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(native, &x, &y);
  SDL_GetWindowSize(native, &w, &h);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 35);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
  // Once shown, a request goes to the window at once.
  form->SetLeft(60);
  SDL_GetWindowPosition(native, &x, &y);
  EXPECT_EQ(x, 60);
  EXPECT_EQ(form->Left(), 60);
}

TEST(ScreenCreate, SizeFollowsTheRealClientArea) {
  Bildschirm* screen = harness::OpenScreen(640, 480);
  EXPECT_EQ(screen->GetWidth(), 640);
  EXPECT_EQ(screen->GetHeight(), 480);
  DrawRedSquare();

  // The window system resizes the window: the size follows at the next pump, the
  // picture that still fits is kept and the new area is white.
  SDL_SetWindowSize(NativeWindow(), 700, 500);
  Pump();
  EXPECT_EQ(screen->GetWidth(), 700);
  EXPECT_EQ(screen->GetHeight(), 500);
  EXPECT_EQ(harness::PixelAt(60, 50), tk::clRed);
  EXPECT_EQ(harness::PixelAt(690, 490), tk::clWhite);
  SDL_SetWindowSize(NativeWindow(), 120, 100);
  Pump();
  EXPECT_EQ(screen->GetWidth(), 120);
  EXPECT_EQ(screen->GetHeight(), 100);
  EXPECT_EQ(harness::PixelAt(60, 50), tk::clRed);
}

// ---- Redraw ----

TEST(ScreenRedraw, LeavesTheClientAreaWhite) {
  Bildschirm* screen = harness::OpenScreen(400, 300);
  DrawRedSquare();
  ScreenForm->Update();
  ASSERT_EQ(harness::PixelAt(60, 50), tk::clRed);
  ASSERT_EQ(ShownAt(60, 50), tk::clRed);
  ASSERT_LT(WhitePixels(400, 300), 400 * 300);

  screen->Redraw();
  EXPECT_EQ(WhitePixels(400, 300), 400 * 300);
  // Repainted on the screen before Redraw returns.
  EXPECT_EQ(ShownAt(60, 50), tk::clWhite);
  EXPECT_EQ(ShownAt(149, 139), tk::clWhite);

  // The canvas draws on as before.
  DrawRedSquare();
  EXPECT_EQ(harness::PixelAt(60, 50), tk::clRed);
}

// ---- Window events ----

TEST(ScreenWindowEvents, ExposeShowsThePictureAgain) {
  Bildschirm* screen = harness::OpenScreen(400, 300);
  DrawRedSquare();
  ScreenForm->Update();
  ScribbleOverTheScreen();
  Pump();
  ASSERT_EQ(ShownAt(60, 50), 0u) << "nothing but an expose should present again";

  inject::Exposed();
  Pump();
  EXPECT_EQ(harness::PixelAt(60, 50), tk::clRed);
  EXPECT_EQ(ShownAt(60, 50), tk::clRed);
  EXPECT_EQ(ShownAt(10, 10), tk::clWhite);

  // Hidden and shown again, minimised and restored: the picture stays.
  for (const Uint8 event : {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN,
                            SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}) {
    PushWindowEvent(event);
  }
  ScribbleOverTheScreen();
  Pump();
  EXPECT_EQ(harness::PixelAt(60, 50), tk::clRed);
  EXPECT_EQ(ShownAt(60, 50), tk::clRed);

  // Redraw still whitens.
  screen->Redraw();
  EXPECT_EQ(harness::PixelAt(60, 50), tk::clWhite);
  EXPECT_EQ(ShownAt(60, 50), tk::clWhite);
}

TEST(ScreenWindowEvents, FocusChangesLeaveTheActiveForm) {
  harness::OpenScreen(400, 300);
  for (const Uint8 event :
       {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_LEAVE, SDL_WINDOWEVENT_HIDDEN}) {
    PushWindowEvent(event);
  }
  Pump();
  EXPECT_EQ(tk::Screen.ActiveForm(), ScreenForm);
  // So a pen created now still draws on the window.
  DrawRedSquare();
  EXPECT_EQ(harness::PixelAt(60, 50), tk::clRed);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Pump();
  EXPECT_EQ(tk::Screen.ActiveForm(), ScreenForm);
  EXPECT_TRUE(harness::Boxes().empty());
}

// ---- Release ----

TEST(ScreenRelease, ShowsBeendenNearTheBottomRight) {
  Bildschirm* screen = harness::OpenScreen(1000, 700);
  const std::int32_t w = screen->GetWidth(), h = screen->GetHeight();
  screen->Release();

  ASSERT_EQ(harness::Boxes().size(), 1u);
  const auto& box = harness::Boxes()[0];
  EXPECT_EQ(box.Text, "Beenden");
  EXPECT_EQ(box.Type, tk::mtCustom);
  EXPECT_EQ(box.Caption, tk::Application.Title());
  EXPECT_FALSE(box.Caption.empty());
  ASSERT_TRUE(box.X.has_value());
  ASSERT_TRUE(box.Y.has_value());
  EXPECT_EQ(*box.X, w - 110);
  EXPECT_EQ(*box.Y, h - 80);
  EXPECT_EQ(*box.X, 890);
  EXPECT_EQ(*box.Y, 620);

  // The window stays, and so do the recorder and the pump.
  EXPECT_EQ(CurrentScreen, nullptr);
  ASSERT_NE(ScreenForm, nullptr);
  EXPECT_TRUE(ScreenForm->Visible());
  EXPECT_EQ(tk::Screen.ActiveForm(), ScreenForm);
  inject::MouseDown(tk::mbLeft, 3, 4);
  Pump();
  EXPECT_EQ(MouseState->X, 3);
}

TEST(ScreenRelease, BoxFollowsASmallClientArea) {
  // Near the top left corner of a small window the box's corner is off screen.
  Bildschirm* screen = harness::OpenScreen(100, 50);
  screen->Release();
  ASSERT_EQ(harness::Boxes().size(), 1u);
  EXPECT_EQ(harness::Boxes()[0].X, -10);
  EXPECT_EQ(harness::Boxes()[0].Y, -30);
}

// ---- End of the program ----

// Writes what a death-test child had before its end, so the parent can tell that
// the stop step emptied FontName afterwards.
void PrepareChild() {
  harness::OpenScreen(400, 300);
  harness::ReportOnStderr();
  g_pen = new Buntstift();  // gives FontName its value
  std::fprintf(stderr, "BEFORE FontName=[%s]\n", FontName.c_str());
}

TEST(ScreenDeathTest, CloseRequestEndsAtOnceWithoutAMessage) {
  EXPECT_EXIT(
      {
        PrepareChild();
        inject::CloseRequest();
        Pump();
        std::fprintf(stderr, "AFTER THE PUMP\n");
        std::exit(3);
      },
      testing::ExitedWithCode(0),
      testing::AllOf(harness::ContainsInOrder({"BEFORE FontName=[", "SHUTDOWN FontName=[]"}),
                     testing::Not(testing::HasSubstr("BEFORE FontName=[]")),
                     testing::Not(testing::HasSubstr("BOX")),
                     testing::Not(testing::HasSubstr("AFTER THE PUMP"))));
}

TEST(ScreenDeathTest, CloseRequestAfterReleaseStillEnds) {
  EXPECT_EXIT(
      {
        Bildschirm* screen = harness::OpenScreen(400, 300);
        harness::ReportOnStderr();
        screen->Release();
        PushWindowEvent(SDL_WINDOWEVENT_CLOSE);  // the close box alone, without a quit
        Pump();
        std::fprintf(stderr, "AFTER THE PUMP\n");
        std::exit(3);
      },
      testing::ExitedWithCode(0),
      testing::AllOf(harness::ContainsInOrder({"text=Beenden", "SHUTDOWN FontName=[]"}),
                     testing::Not(testing::HasSubstr("AFTER THE PUMP"))));
}

TEST(ScreenDeathTest, StopStepRunsAtANormalEnd) {
  EXPECT_EXIT(
      {
        PrepareChild();
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      testing::AllOf(harness::ContainsInOrder({"BEFORE FontName=[", "SHUTDOWN FontName=[]"}),
                     testing::Not(testing::HasSubstr("BEFORE FontName=[]")),
                     testing::Not(testing::HasSubstr("BOX"))));
}

}  // namespace
