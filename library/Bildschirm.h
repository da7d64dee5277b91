#pragma once

#include <cstdint>

#include "toolkit/Forms.h"

// The program's one drawing window: opens it, tells the size of its drawing area,
// repaints it and ends the run with the closing box "Beenden". It keeps no state
// of its own; everything acts on the library's window, ScreenForm.
class Bildschirm {
 public:
  // Create: opens the window, maximised and white, captioned
  // "Korvel Version 2.3.2", binds its events and shows it. A program has one
  // window: a second Bildschirm sets up and shows the same window again.
  Bildschirm();

  // Fills the client area white at once; what the pens drew is gone. Does not pump.
  void Redraw();
  std::int32_t GetWidth();   // width of the drawing area in pixels; does not pump
  std::int32_t GetHeight();  // height of the drawing area in pixels; does not pump
  // Shows "Beenden" near the bottom right corner, waits for the user, then frees
  // the Bildschirm. The window stays until the program ends.
  void Release();

  // Closing the window ends the program at once. Needs no Bildschirm, so it stays
  // safe after Release.
  static void HandleCloseQuery(tk::TObject* Sender, bool& CanClose);

  // `Bildschirm* b = Bildschirm();` forgets the new; this deleted conversion makes
  // the compiler say so, where it would only say that no conversion exists.
  operator Bildschirm*() const = delete;  // made with new: Bildschirm* b = new Bildschirm();

 private:
  // Private: a Bildschirm is made with new and ends with Release (not on the
  // stack, not with delete), so that its end shows "Beenden".
  ~Bildschirm() = default;  // made with new: Bildschirm* b = new Bildschirm(); ends with Release()
};
