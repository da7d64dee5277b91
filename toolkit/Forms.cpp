/*
 * Joins the form, application and screen objects to the SDL window layer. Form geometry is read
 * from and written to the native window, while caption, colour and state are also kept in the
 * form. A window needs the video system, so CreateForm calls Initialize first. Both pump methods
 * count themselves, tell an observer and pass control to the event code. Shutdown takes it all
 * down in a fixed order.
 */
#include "toolkit/Forms.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "toolkit/HostText.h"
#include "toolkit/Surface.h"
#include "toolkit/TestHooks.h"
#include "toolkit/ToolkitLock.h"
#include "toolkit/backend/Backend.h"
#include "toolkit/backend/sdl/Events.h"
#include "toolkit/backend/sdl/Window.h"
#include "toolkit/platform/Platform.h"

namespace tk {

// Plain objects with trivial destructors: they stay usable by the exit handlers.
TApplication Application;
TScreen Screen;

namespace {

std::uint64_t g_pumps = 0;
// Raw pointers, so that no static destructor ends the observers before the exit handlers run; null
// means none is set.
std::function<void(std::uint64_t)>* g_pumpObserver = nullptr;
std::function<void()>* g_shutdownObserver = nullptr;
TForm* g_forms = nullptr;  // the main form; the application owns it

}  // namespace

namespace hooks {

std::uint64_t PumpCount() { return g_pumps; }

void SetPumpObserver(std::function<void(std::uint64_t)> observer) {
  delete g_pumpObserver;
  g_pumpObserver = observer ? new std::function<void(std::uint64_t)>(std::move(observer)) : nullptr;
}

void SetShutdownObserver(std::function<void()> observer) {
  delete g_shutdownObserver;
  g_shutdownObserver = observer ? new std::function<void()>(std::move(observer)) : nullptr;
}

}  // namespace hooks

// ---- TForm ----

TForm::TForm() : window_(std::make_unique<sdl::Window>(*this)) {
  // The canvas draws on the window's surface, so the window is made first; members die in reverse
  // order, canvas before window.
  canvas_ = std::make_unique<TCanvas>(window_->Surface());
}

// Defined here, where sdl::Window is a complete type, as the unique_ptr needs to delete it.
TForm::~TForm() = default;

void TForm::SetCaption(const std::string& caption) {
  caption_ = caption;
  window_->SetTitle(caption);
}

std::int32_t TForm::Top() const {
  std::int32_t x = 0, y = 0;
  window_->Position(x, y);
  return y;
}
// The window takes both coordinates at once, so the other one is read back and passed along.
void TForm::SetTop(std::int32_t v) { window_->SetPosition(Left(), v); }
std::int32_t TForm::Left() const {
  std::int32_t x = 0, y = 0;
  window_->Position(x, y);
  return x;
}
void TForm::SetLeft(std::int32_t v) { window_->SetPosition(v, Top()); }
std::int32_t TForm::Height() const {
  std::int32_t w = 0, h = 0;
  window_->OuterSize(w, h);
  return h;
}
void TForm::SetHeight(std::int32_t v) { window_->SetOuterSize(Width(), v); }
std::int32_t TForm::Width() const {
  std::int32_t w = 0, h = 0;
  window_->OuterSize(w, h);
  return w;
}
void TForm::SetWidth(std::int32_t v) { window_->SetOuterSize(v, Height()); }

void TForm::SetWindowState(TWindowState s) {
  windowState_ = s;
  // The other states are only recorded here.
  if (s == wsMaximized) window_->Maximize();
}

void TForm::SetColor(TColor c) {
  const detail::ToolkitLock::Entry entry;
  color_ = c;
  // A new colour repaints the form, as on any platform that paints the background.
  window_->SetBackground(ToRgb(c));
  // Everything drawn so far is overwritten. The picture holds XRGB, so clRed, 0x0000FF, is filled
  // in as 0xFF0000.
  window_->Surface().Picture().Fill(ToRgb(c));
  window_->Surface().Touch(window_->Surface().Picture().Bounds());
}

std::int32_t TForm::ClientWidth() const { return window_->ClientWidth(); }
std::int32_t TForm::ClientHeight() const { return window_->ClientHeight(); }
void TForm::SetClientWidth(std::int32_t v) { window_->SetClientSize(v, ClientHeight()); }
void TForm::SetClientHeight(std::int32_t v) { window_->SetClientSize(ClientWidth(), v); }

void TForm::Show() {
  window_->Show(windowState_ == wsMaximized);
  visible_ = true;
  Screen.SetActiveForm(this);
}

void TForm::Repaint() {
  const detail::ToolkitLock::Entry entry;
  detail::Surface& s = window_->Surface();
  s.Picture().Fill(s.Background());
  window_->Present(true);
}

void TForm::Update() { window_->Present(false); }

// ---- TApplication ----

void TApplication::Initialize() {
  if (initialized_) return;
  StartUp();
  std::string reason;
  if (!sdl::InitVideo(reason)) {
    std::fprintf(stderr, "korvel: cannot open a window: no display could be opened (%s)\n",
                 reason.c_str());
    std::exit(1);
  }
  // Shutdown clears this flag, so a later call would start the video system again.
  initialized_ = true;
}

void TApplication::CreateForm(TForm*& ref) {
  Initialize();
  auto* form = new TForm();
  if (mainForm_ == nullptr) {
    mainForm_ = form;
    g_forms = form;
    sdl::AttachMainWindow(&form->Native());
  }
  ref = form;
}

namespace {
// Out of line, so that a pump without an observer needs no stack frame.
[[gnu::noinline]] void TellPumpObserver() { (*g_pumpObserver)(g_pumps); }
}  // namespace

void TApplication::ProcessMessages() {
  // Counted first, so the observer hears 1 for the first pump, before its events are handled.
  ++g_pumps;
  if (g_pumpObserver != nullptr) TellPumpObserver();
  sdl::Pump();
}

void TApplication::ProcessMessagesOrWait() {
  ++g_pumps;
  if (g_pumpObserver != nullptr) (*g_pumpObserver)(g_pumps);
  sdl::PumpOrWait(g_pumps);
}

const std::string& TApplication::Title() const {
  // A page's program is named by its page.
  static const std::string title = [] {
    // Worked out on the first call and kept; a name such as /opt/demo/run would give run.
    const std::string name = backend::host::ProgramName();
    return ProgramTitle(name.empty() ? std::string("korvel") : name);
  }();
  return title;
}

void TApplication::Shutdown() {
  sdl::BeginShutdown();
  if (g_shutdownObserver != nullptr) (*g_shutdownObserver)();
  // The event code and Screen let go of the form before it is deleted; the video system ends after
  // that, because deleting the form destroys its window.
  sdl::AttachMainWindow(nullptr);
  Screen.SetActiveForm(nullptr);
  delete g_forms;
  g_forms = nullptr;
  mainForm_ = nullptr;
  sdl::QuitVideo();
  initialized_ = false;
}

// ---- TScreen ----

std::int32_t TScreen::Width() const {
  // Asked afresh on each call, so no size is cached here.
  std::int32_t w = 0, h = 0;
  sdl::DisplaySize(w, h);
  return w;
}

std::int32_t TScreen::Height() const {
  std::int32_t w = 0, h = 0;
  sdl::DisplaySize(w, h);
  return h;
}

}  // namespace tk
