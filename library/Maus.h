#pragma once

#include <cstdint>

// A program's view of the mouse: a copy of the recorded mouse state, taken at each
// poll, and the one-shot double-click query.
class Maus {
 public:
  Maus() = default;  // Create: every field zero and false

  // Lets the window handle its pending events, then copies the mouse state.
  // Polled in a loop with nothing happening (a wait for the mouse), it rests a
  // few milliseconds at a time until input arrives, instead of spinning.
  void Poll();
  // Polls, then reports the double-click flag and clears it (here and in the
  // recorded state).
  bool TakeDoubleClick();
  // Whether the window was double-clicked (left button) since the last query:
  // any number of double-clicks in between give one true. Polls twice.
  bool DoubleClick();
  // Frees the Maus; the recorded mouse state stays.
  void Release();

  // Pointer position at the last mouse event, in drawing-area pixels.
  std::int32_t X = 0;
  std::int32_t Y = 0;
  // Held down at the last poll.
  bool LeftDown = false;
  // Released at least once since the window opened: true for good after the
  // first click (watch LeftDown change to see each click).
  bool LeftClicked = false;
  // The double-click latch; cleared only by TakeDoubleClick.
  bool DoubleClicked = false;
  bool RightDown = false;
  bool RightClicked = false;  // as LeftClicked

 private:
  // Private: a Maus is made with new and ends with Release.
  ~Maus() = default;  // made with new: Maus* m = new Maus(); ends with Release(), never delete
};
