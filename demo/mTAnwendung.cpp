/*
 * Builds the scene and steps both balls in turn, with one double-click query per round to end the
 * loop.
 */
#include "mTAnwendung.h"

TAnwendung::TAnwendung() {
  Window = new Bildschirm();
  Mouse = new Maus();
}

void TAnwendung::Run() {
  Field = new spielfeld(Window);
  Ball = new ball1(Field->GetLeft() + 50, Field->GetTop() + 50, 1.0);
  FrictionBall = new ReibBall(Field->GetRight() - 50, Field->GetTop() + 50, -1.0);
  Ball->SetField(Field);
  FrictionBall->SetField(Field);
  do {
    Ball->Move();
    FrictionBall->Move();
  } while (!Mouse->DoubleClick());
}

void TAnwendung::Release() {
  // The balls go first: each wipes its disc with one last drawing, which needs the window.
  FrictionBall->Release();
  FrictionBall = nullptr;
  Ball->Release();
  Ball = nullptr;
  Field->Release();
  Field = nullptr;
  Mouse->Release();
  Mouse = nullptr;
  Window->Release();
  Window = nullptr;
  delete this;
}
