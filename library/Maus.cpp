#include "Maus.h"

#include "mKorvel.h"

void Maus::Poll() {
  // A program's query: asked in a loop with nothing happening, it waits for input.
  tk::Application.ProcessMessagesOrWait();
  // Before the window exists there is no recorded state: all stays zero and false.
  if (MouseState == nullptr) return;
  X = MouseState->X;
  Y = MouseState->Y;
  LeftDown = MouseState->Down[0];
  LeftClicked = MouseState->Released[0];
  DoubleClicked = MouseState->DoubleClicked;
  RightDown = MouseState->Down[1];
  RightClicked = MouseState->Released[1];
}

bool Maus::TakeDoubleClick() {
  Poll();
  const bool taken = DoubleClicked;
  DoubleClicked = false;
  if (MouseState != nullptr) MouseState->DoubleClicked = false;
  return taken;
}

bool Maus::DoubleClick() {
  Poll();
  return TakeDoubleClick();
}

void Maus::Release() { delete this; }
