/*
 * Folds mouse events into plain fields holding the latest state; nothing is queued, so two clicks
 * between two readings look like one.
 */
#include "TMouseStat.h"

namespace {
// The enumerator's own value is the index, so it must be 0 to 2 to fit Down and Released.
std::size_t IndexOf(tk::TMouseButton b) { return static_cast<std::size_t>(b); }
}  // namespace

void TMouseStat::HandleMouseDown(tk::TObject*, tk::TMouseButton Button, tk::TShiftState,
                                 std::int32_t NewX, std::int32_t NewY) {
  X = NewX;
  Y = NewY;
  Down[IndexOf(Button)] = true;
}

void TMouseStat::HandleMouseMove(tk::TObject*, tk::TShiftState, std::int32_t NewX,
                                 std::int32_t NewY) {
  X = NewX;
  Y = NewY;
}

void TMouseStat::HandleMouseUp(tk::TObject*, tk::TMouseButton Button, tk::TShiftState,
                               std::int32_t NewX, std::int32_t NewY) {
  X = NewX;
  Y = NewY;
  Down[IndexOf(Button)] = false;
  Released[IndexOf(Button)] = true;
}

void TMouseStat::HandleDblClick(tk::TObject*) { DoubleClicked = true; }
