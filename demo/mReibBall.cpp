#include "mReibBall.h"

ReibBall::ReibBall(double x, double y, double vx) : ball1(x, y, vx) {
  Friction = 0.0009;
  Toggle();               // wipes the red disc
  Pen->SetColor(0x8000);  // the colour 0x008000 itself, green
  Toggle();               // and draws it green
}

void ReibBall::Move() {
  Toggle();
  X = X + VX;
  VX = VX - VX * (Friction / 2);
  VY = VY - VY * (Friction * 2);
  VY = VY + 0.1;
  Y = Y + VY;
  if (Field != nullptr) {
    if (X > Field->GetRight() + Radius) {
      X = Field->GetRight() + Radius;
      VX = -VX;
    }
    if (X < Field->GetMiddle() + Radius) {
      X = Field->GetMiddle() + Radius;
      VX = -VX;
    }
    if (Y > Field->GetBottom() + Radius + 2) {
      Y = Field->GetBottom() + Radius;
      VY = -VY;
    }
    // No tolerance at the ceiling.
    if (Y < Field->GetTop() + Radius) {
      Y = Field->GetTop() + Radius;
      VY = -VY;
    }
  }
  Toggle();
  Clock->Wait(1);
}
