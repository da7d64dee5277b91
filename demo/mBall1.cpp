/*
 * Animates a ball by inverting its disc twice in each step, once to wipe it and once to draw it at
 * the new position, so X and Y may change only between the two Toggle calls.
 */
#include "mBall1.h"

ball1::ball1(double x, double y, double vx) {
  Pen = new Buntstift();
  Pen->SetFillPattern(1);
  Pen->SetColor(255);  // above the colour codes: the colour 0x0000FF itself, red
  Clock = new Uhr();
  Radius = 10;
  X = x;
  Y = y;
  VX = vx;
  VY = 0;
  Toggle();
}

void ball1::Toggle() {
  Pen->DrawCircle(1);
  Pen->PenUp();
  Pen->MoveTo(X, Y);
  Pen->SetInvert();
  Pen->DrawCircle(Radius);
  Pen->SetNormal();
}

void ball1::Move() {
  Toggle();
  X = X + VX;
  VY = VY + 0.1;
  Y = Y + VY;
  if (Field != nullptr) {
    BounceHorizontal();
    BounceVertical();
  }
  Toggle();
  Clock->Wait(1);
}

void ball1::BounceHorizontal() {
  if (X > Field->GetMiddle() - Radius) {
    X = Field->GetMiddle() - Radius;
    VX = -VX;
  }
  if (X < Field->GetLeft() + Radius) {
    X = Field->GetLeft() + Radius;
    VX = -VX;
  }
}

void ball1::BounceVertical() {
  // Bottom is the frame's height; its lower edge lies 20 further down, so a centre at Bottom + 10
  // makes the disc touch it.
  if (Y > Field->GetBottom() + Radius + 2) {
    Y = Field->GetBottom() + Radius;
    VY = -VY;
  }
  if (Y < Field->GetTop() + Radius + 2) {
    Y = Field->GetTop() + Radius;
    VY = -VY;
  }
}

void ball1::SetField(spielfeld* field) { Field = field; }

void ball1::Release() {
  Toggle();
  Pen->Release();
  Pen = nullptr;
  Clock->Release();
  Clock = nullptr;
  delete this;
}
