#include "mspielfeld.h"

#include <cstdint>

spielfeld::spielfeld(Bildschirm* screen) {
  screen->Redraw();
  Pen = new Buntstift();
  Left = 20;
  Top = 20;
  // In 32-bit integers, then converted. Wrapping (not undefined) on absurd sizes.
  Right = static_cast<std::int32_t>(static_cast<std::uint32_t>(screen->GetWidth()) - 40u);
  Bottom = static_cast<std::int32_t>(static_cast<std::uint32_t>(screen->GetHeight()) - 40u);
  Middle = (Left + Right) / 2;
  DividerTop = Top;
  Draw();
}

void spielfeld::Draw() {
  Pen->MoveTo(Left, Top);
  Pen->SetLineWidth(5);
  // Right and Bottom are the frame's width and height: its far edges lie at
  // Left + Right and Top + Bottom.
  Pen->DrawRectangle(Right, Bottom);
  Pen->MoveTo(Middle, DividerTop);
  Pen->PenDown();
  Pen->MoveTo(Middle, DividerTop + Bottom);
}

double spielfeld::GetLeft() { return Left; }
double spielfeld::GetRight() { return Right; }
double spielfeld::GetMiddle() { return Middle; }
double spielfeld::GetTop() { return Top; }
double spielfeld::GetBottom() { return Bottom; }

void spielfeld::Release() {
  Pen->Release();
  Pen = nullptr;
  delete this;
}
