#pragma once

#include "mKorvel.h"
#include "mUhr.h"
#include "mspielfeld.h"

// The ball without friction, in the left half of the field: it gains 0.1 pixel per
// step of downward speed, keeps its sideways speed and bounces off the left wall,
// the divider, the floor and the ceiling without loss. It shows itself as a red
// disc in invert mode and leaves a red dot wherever the disc has stood.
class ball1 {
 public:
  // Create: a new ball at (x, y) with sideways speed vx, at rest vertically,
  // already drawn. Its trail starts with a dot at the window's corner (0, 0).
  ball1(double x, double y, double vx);
  // One step: wipe the disc, advance, bounce, draw, wait one millisecond. Without a
  // field there are no walls: the ball moves freely, nothing bounces.
  virtual void Move();
  // Draws the trail dot where the pen stands, then the disc (invert) at (X, Y).
  void Toggle();
  void BounceHorizontal();
  void BounceVertical();
  void SetField(spielfeld* field);
  // Wipes the disc (the trail stays), frees the pen, the clock and the ball.
  void Release();
  // A copy would free the pen and the clock a second time.
  ball1(const ball1&) = delete;
  ball1& operator=(const ball1&) = delete;

 protected:
  virtual ~ball1() = default;

  Buntstift* Pen = nullptr;
  double VX = 0;  // pixels per step, positive to the right
  double VY = 0;  // pixels per step, positive downward
  double Radius = 10;
  double X = 0;
  double Y = 0;
  spielfeld* Field = nullptr;  // not owned
  Uhr* Clock = nullptr;
};
