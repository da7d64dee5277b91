/*
 * Prepares the library's one window and routes its mouse and key events into the shared MouseState
 * and KeyBuffer, from which the rest of the library reads input. The constructor makes the mouse
 * record and the form before it binds handlers, and shows the window only once they are bound.
 * Release ends the object but leaves the window and its handlers in place.
 */
#include "Bildschirm.h"

#include "mKorvel.h"
#include "toolkit/Dialogs.h"

Bildschirm::Bildschirm() {
  using namespace tk;
  mKorvel::Start();  // for a program that includes this class's header alone
  // The library has one window: a second Bildschirm takes over the window and
  // the mouse record the first one made, instead of opening a window nobody
  // handles the events of.
  if (MouseState == nullptr) MouseState = new TMouseStat();
  Application.Initialize();
  if (ScreenForm == nullptr) Application.CreateForm(ScreenForm);
  ScreenForm->SetCaption("Korvel Version 2.3.2");
  ScreenForm->SetTop(5);
  ScreenForm->SetLeft(5);
  // On a 1920 by 1080 screen this and the width below come to 1006 and 1900, set before the window
  // is maximised.
  ScreenForm->SetHeight(Screen.Height() - 74);
  ScreenForm->SetWidth(Screen.Width() - 20);
  ScreenForm->SetWindowState(wsMaximized);
  ScreenForm->SetAlign(alClient);
  ScreenForm->SetColor(clWhite);
  // The handlers capture the record's pointer by value, never this, so they outlive the Bildschirm
  // that Release deletes.
  TMouseStat* mouse = MouseState;
  ScreenForm->OnMouseDown = [mouse](TObject* s, TMouseButton b, TShiftState sh, std::int32_t x,
                                    std::int32_t y) { mouse->HandleMouseDown(s, b, sh, x, y); };
  ScreenForm->OnMouseMove = [mouse](TObject* s, TShiftState sh, std::int32_t x, std::int32_t y) {
    mouse->HandleMouseMove(s, sh, x, y);
  };
  ScreenForm->OnMouseUp = [mouse](TObject* s, TMouseButton b, TShiftState sh, std::int32_t x,
                                  std::int32_t y) { mouse->HandleMouseUp(s, b, sh, x, y); };
  ScreenForm->OnDblClick = [mouse](TObject* s) { mouse->HandleDblClick(s); };
  Tastaturpuffer* keys = KeyBuffer;
  ScreenForm->OnKeyDown = [keys](TObject* s, std::uint16_t& k, TShiftState sh) {
    keys->HandleKeyDown(s, k, sh);
  };
  ScreenForm->OnKeyPress = [keys](TObject* s, char& k) { keys->HandleKeyPress(s, k); };
  ScreenForm->OnCloseQuery = &Bildschirm::HandleCloseQuery;
  ScreenForm->Show();
  ScreenForm->Repaint();
  ScreenForm->Update();
  CurrentScreen = this;
}

void Bildschirm::Redraw() { ScreenForm->Repaint(); }

std::int32_t Bildschirm::GetWidth() { return ScreenForm->ClientWidth(); }

std::int32_t Bildschirm::GetHeight() { return ScreenForm->ClientHeight(); }

void Bildschirm::Release() {
  // The box is placed from the client size: 800 by 600 puts it at (690, 520).
  tk::MessageDlgPos("Beenden", tk::mtCustom, tk::mbOK, 0, GetWidth() - 110, GetHeight() - 80);
  // If a later Bildschirm has become current, releasing this one leaves that entry alone.
  if (CurrentScreen == this) CurrentScreen = nullptr;
  delete this;
}

void Bildschirm::HandleCloseQuery(tk::TObject*, bool& CanClose) {
  CanClose = true;
  tk::Halt();
}
