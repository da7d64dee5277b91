#pragma once

#include "mKorvel.h"

// The playing field: a frame 20 pixels inside the window, split by a divider into
// a left half (the ball without friction) and a right half (the ball with
// friction). Drawn once, at creation; afterwards it only answers for its limits.
class spielfeld {
 public:
  // Create: clears the window and draws the frame and the divider. The Bildschirm
  // is used only here.
  explicit spielfeld(Bildschirm* screen);
  void Draw();
  double GetLeft();
  double GetRight();
  double GetMiddle();
  double GetTop();
  double GetBottom();
  void Release();
  // A copy would free the pen a second time.
  spielfeld(const spielfeld&) = delete;
  spielfeld& operator=(const spielfeld&) = delete;

 private:
  ~spielfeld() = default;

  Buntstift* Pen = nullptr;
  double Left = 0;
  // Client width - 40: the frame's width, and the right limit the friction ball
  // bounces on (its centre goes to Right + 10).
  double Right = 0;
  double Middle = 0;
  double Top = 0;
  double Bottom = 0;  // client height - 40, likewise
  double DividerTop = 0;
};
