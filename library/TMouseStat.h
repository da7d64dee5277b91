#pragma once

#include <cstdint>

#include "toolkit/Forms.h"

// Records the window's mouse events as the event pump handles them.
class TMouseStat {
 public:
  TMouseStat() = default;  // Create: X = Y = 0, every flag false

  void HandleMouseDown(tk::TObject* Sender, tk::TMouseButton Button, tk::TShiftState Shift,
                       std::int32_t X, std::int32_t Y);
  void HandleMouseMove(tk::TObject* Sender, tk::TShiftState Shift, std::int32_t X, std::int32_t Y);
  void HandleMouseUp(tk::TObject* Sender, tk::TMouseButton Button, tk::TShiftState Shift,
                     std::int32_t X, std::int32_t Y);
  void HandleDblClick(tk::TObject* Sender);

  // Position of the last down, move or up event, in client pixels.
  std::int32_t X = 0;
  std::int32_t Y = 0;
  // Indexed by button: left, right, middle. Down from press to release; Released
  // set by a release and never cleared.
  bool Down[3] = {false, false, false};
  bool Released[3] = {false, false, false};
  // Set by the double-click event; cleared only by Maus::TakeDoubleClick.
  bool DoubleClicked = false;
};
