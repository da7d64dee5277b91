#include "Maus.h"

#include "mKorvel.h"

void Maus::Poll() {
  tk::Application.ProcessMessages();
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
