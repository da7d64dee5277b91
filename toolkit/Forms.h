// Forms, the application object and the screen object.
//
// The program never runs a message loop: events wait in the queue until
// Application.ProcessMessages handles them, which runs the form's event handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "toolkit/Graphics.h"
#include "toolkit/System.h"

namespace tk {

enum class TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
using enum TMouseButton;
enum class TWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };
using enum TWindowState;
enum class TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
using enum TAlign;

// Modifier keys and buttons held during an event.
struct TShiftState {
  bool Shift = false;
  bool Alt = false;
  bool Ctrl = false;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                       std::int32_t X, std::int32_t Y)>;
using TMouseMoveEvent =
    std::function<void(TObject* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y)>;
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

namespace sdl {
class Window;
}

// A top-level window with a canvas over its client area. The picture lives in the
// form, not on the screen: covering, minimising, restoring or resizing the window
// loses nothing (a window made smaller keeps what it cut off, and shows it again
// when it grows); only Repaint (and growing the window, for new area) paints it
// in the form's colour.
class TForm : public TObject {
 public:
  TForm();
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  std::int32_t Top() const;
  void SetTop(std::int32_t v);
  std::int32_t Left() const;
  void SetLeft(std::int32_t v);
  std::int32_t Height() const;
  void SetHeight(std::int32_t v);
  std::int32_t Width() const;
  void SetWidth(std::int32_t v);
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState s);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign a) { align_ = a; }
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  std::int32_t ClientWidth() const;
  void SetClientWidth(std::int32_t v);
  std::int32_t ClientHeight() const;
  void SetClientHeight(std::int32_t v);

  TCanvas* Canvas() { return canvas_.get(); }
  bool Visible() const { return visible_; }

  // Maps the window and waits (handling window-management events only, at most
  // about a second) until the window manager has given it its size.
  void Show();
  // Fills the whole client area with the form's colour and presents it at once.
  void Repaint();
  // Presents what is pending at once.
  void Update();

  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnDblClick;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TCloseQueryEvent OnCloseQuery;

  // Toolkit internals.
  sdl::Window& Native() { return *window_; }

 private:
  std::string caption_;
  TWindowState windowState_ = wsNormal;
  TAlign align_ = alNone;
  TColor color_ = 0xF0F0F0;  // the classic button-face grey until a program sets one
  bool visible_ = false;
  std::unique_ptr<sdl::Window> window_;
  std::unique_ptr<TCanvas> canvas_;
};

// Plain (no virtual destructor, trivial members): usable until the very end of the
// process, from exit handlers too.
class TApplication {
 public:
  // Prepares the video system. Idempotent. When no display can be opened it says so
  // on standard error, with the reason, and ends the process with exit code 1.
  void Initialize();
  // Creates a form owned by the application; the first becomes the main form.
  void CreateForm(TForm*& ref);
  // Handles every event waiting in the queue and returns when it is empty; never
  // waits. Cheap when nothing is pending. Also presents what the canvases changed,
  // at most once per display frame.
  void ProcessMessages();
  // The same for a program that asks for input again and again (a wait loop):
  // called repeatedly with nothing handled or drawn in between, it waits a few
  // milliseconds for input first, and returns at once when input arrives.
  void ProcessMessagesOrWait();
  // The executable's file name, in Windows-1252 where the name is UTF-8 of the
  // set's characters; still the name after the file was replaced while running.
  const std::string& Title() const;
  TForm* MainForm() const { return mainForm_; }

  // Frees the forms and the video system; run as the last exit handler.
  void Shutdown();

 private:
  bool initialized_ = false;
  TForm* mainForm_ = nullptr;
};

class TScreen {
 public:
  std::int32_t Width() const;
  std::int32_t Height() const;
  // The application's form once it has been shown, whatever the system's focus;
  // empty before.
  TForm* ActiveForm() const { return activeForm_; }
  void SetActiveForm(TForm* f) { activeForm_ = f; }

 private:
  TForm* activeForm_ = nullptr;
};

extern TApplication Application;
extern TScreen Screen;

}  // namespace tk
