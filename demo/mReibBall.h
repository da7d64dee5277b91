#pragma once

#include "mBall1.h"

// The ball with friction, in the right half: each step keeps 1 - Friction/2 of its
// sideways and 1 - 2 Friction of its vertical speed before the pull of 0.1, so its
// sideways motion dies away while it keeps hopping. Drawn green.
class ReibBall : public ball1 {
 public:
  ReibBall(double x, double y, double vx);
  // One step with friction against the right half's limits. Without a field the
  // ball moves freely, as a ball1 does.
  void Move() override;

 protected:
  ~ReibBall() override = default;

  double Friction = 0.0009;
};
