#pragma once

#include "mBall1.h"
#include "mKorvel.h"
#include "mReibBall.h"
#include "mspielfeld.h"

// The demonstration: owns the window, the mouse poller, the field and both balls.
class TAnwendung {
 public:
  // Create: the window (shown) and the mouse poller.
  TAnwendung();
  // Builds the scene, then steps both balls until the window is double-clicked.
  void Run();
  // Tears down the balls, the field, the mouse poller and the window (which shows
  // "Beenden" and waits), then the application itself.
  void Release();
  // A copy would release the window, the poller, the field and the balls twice.
  TAnwendung(const TAnwendung&) = delete;
  TAnwendung& operator=(const TAnwendung&) = delete;

 private:
  ~TAnwendung() = default;

  ball1* Ball = nullptr;
  Bildschirm* Window = nullptr;
  Maus* Mouse = nullptr;
  ReibBall* FrictionBall = nullptr;
  spielfeld* Field = nullptr;
};
