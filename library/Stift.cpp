#include "Stift.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mKorvel.h"
#include "toolkit/Dialogs.h"

namespace {
bool AnyNaN(double a, double b) { return std::isnan(a) || std::isnan(b); }

// Lines are clipped to this square before their ends are rounded: beyond it the
// rounding saturates each coordinate on its own, which would turn the line (a line
// towards (1e300, 5e299) would come out at 45 degrees). The square holds any window
// many times over, and its corners still round exactly to 32-bit pixels.
constexpr double kFar = 1073741824.0;  // 2^30

bool Near(double v) { return std::fabs(v) <= kFar; }

enum class Clip { Inside, Cut, Missed };

// Cuts the segment (x0, y0)-(x1, y1), none of them NaN, to the square
// [-kFar, kFar]^2, keeping its direction. Inside: it lies in the square and is
// left as it is; Missed: it misses the square, and so the window. Infinite ends
// count as the largest finite values. Long double holds the differences of any
// two doubles without overflow.
Clip ClipFar(double& x0, double& y0, double& x1, double& y1) {
  if (Near(x0) && Near(y0) && Near(x1) && Near(y1)) return Clip::Inside;
  const auto finite = [](double v) -> long double {
    constexpr double kMax = std::numeric_limits<double>::max();
    return std::isinf(v) ? (v > 0 ? kMax : -kMax) : v;
  };
  const long double ax = finite(x0), ay = finite(y0), bx = finite(x1), by = finite(y1);
  const long double dx = bx - ax, dy = by - ay;
  const long double far = kFar;
  const long double p[4] = {-dx, dx, -dy, dy};
  const long double q[4] = {ax + far, far - ax, ay + far, far - ay};
  long double t0 = 0, t1 = 1;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return Clip::Missed;  // parallel to this edge and beyond it
      continue;
    }
    const long double r = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
  }
  if (t0 > t1) return Clip::Missed;
  x0 = static_cast<double>(ax + t0 * dx);
  y0 = static_cast<double>(ay + t0 * dy);
  x1 = static_cast<double>(ax + t1 * dx);
  y1 = static_cast<double>(ay + t1 * dy);
  return Clip::Cut;
}
}  // namespace

// The pen's pump never waits: a drawing loop runs at full speed.
void Stift::Pump() { tk::Application.ProcessMessages(); }

Stift::Stift() {
  using namespace tk;
  mKorvel::Start();  // for a program that includes this class's header alone
  TForm* form = Screen.ActiveForm();
  if (form == nullptr) {
    MessageDlg("Ein Stift wurde OHNE oder VOR dem Bildschirm initialisiert.", mtError, mbOK, 0);
    Halt();
  }
  Canvas = form->Canvas();
  LinePen = new TPen();
  FillBrush = new TBrush();
  PenColor = clBlack;
  BackgroundColor = form->Color();
  IsDown = false;
  Heading = 0;
  Mode = DrawMode::Normal;
  LineWidth = 1;
  BrushStyle = bsClear;
  X = 0;
  Y = 0;
  Canvas->MoveTo(Round(X), Round(Y));
  LinePen->SetColor(form->Color());
  LinePen->SetWidth(1);
  FillBrush->SetColor(BackgroundColor);
  FillBrush->SetStyle(BrushStyle);
  // Inside a constructor this is Stift's own SetNormal; a derived pen sets its fill
  // state completely afterwards, so the pen comes out the same.
  SetNormal();
}

void Stift::MoveBy(double distance) {
  Pump();
  const HeadingCache::Direction& d = Directions.Of(Heading);
  MoveTo(X + d.Sin * distance, Y - d.Cos * distance);
}

void Stift::MoveTo(double x, double y) {
  Pump();
  const double fromX = X, fromY = Y;
  const bool drawable = !AnyNaN(fromX, fromY) && !AnyNaN(x, y);
  Canvas->MoveTo(tk::Round(X), tk::Round(Y));
  X = x;
  Y = y;
  Canvas->SetPen(*LinePen);
  Canvas->SetBrush(*FillBrush);
  const std::int32_t px = tk::Round(x);
  const std::int32_t py = tk::Round(y);
  if (IsDown && drawable) {
    // Within the far square the line runs between the pen's two positions rounded,
    // from the canvas position just set; beyond it, between the points where it
    // crosses the square.
    double x0 = fromX, y0 = fromY, x1 = x, y1 = y;
    switch (ClipFar(x0, y0, x1, y1)) {
      case Clip::Inside: Canvas->LineTo(px, py); break;
      case Clip::Cut:
        Canvas->MoveTo(tk::Round(x0), tk::Round(y0));
        Canvas->LineTo(tk::Round(x1), tk::Round(y1));
        break;
      case Clip::Missed: break;
    }
    // The line includes its end pixel, which LineTo leaves out; set plainly.
    Canvas->SetPixel(px, py, LinePen->Color());
  }
  Canvas->MoveTo(px, py);
}

void Stift::TurnBy(double angle) {
  Pump();
  Heading = Heading + angle;
  // Bringing the heading below 360 by subtracting 360 again and again is exact
  // below 2^53 and gives what fmod gives, which needs no loop: any angle finishes
  // at once. Infinity stays as it is (subtracting would never end).
  if (Heading >= 360 && std::isfinite(Heading)) Heading = std::fmod(Heading, 360.0);
}

void Stift::TurnTo(double angle) {
  Pump();
  Heading = angle;
}

void Stift::PenDown() {
  Pump();
  LinePen->SetColor(Mode == DrawMode::Erase ? BackgroundColor : PenColor);
  IsDown = true;
}

void Stift::PenUp() {
  Pump();
  LinePen->SetColor(BackgroundColor);
  IsDown = false;
}

void Stift::SetNormal() {
  Pump();
  Mode = DrawMode::Normal;
  LinePen->SetWidth(LineWidth);
  LinePen->SetColor(PenColor);
  LinePen->SetMode(tk::pmCopy);
}

void Stift::SetErase() {
  Pump();
  Mode = DrawMode::Erase;
  LinePen->SetWidth(LineWidth);
  LinePen->SetColor(BackgroundColor);
  LinePen->SetMode(tk::pmCopy);
}

void Stift::SetInvert() {
  Pump();
  Mode = DrawMode::Invert;
  LinePen->SetWidth(LineWidth);
  LinePen->SetColor(PenColor);
  LinePen->SetMode(tk::pmNotXor);
}

void Stift::PrepareFigure() {
  Canvas->SetPen(*LinePen);
  Canvas->SetBrush(*FillBrush);
  Canvas->Brush().SetStyle(BrushStyle);
}

void Stift::DrawRectangle(double width, double height) {
  Pump();
  const bool wasDown = IsDown;
  PenDown();
  PrepareFigure();
  const double x2 = X + width;
  const double y2 = Y + height;
  if (!AnyNaN(X, Y) && !AnyNaN(x2, y2)) {
    Canvas->Rectangle(tk::Trunc(X), tk::Trunc(Y), tk::Trunc(x2), tk::Trunc(y2));
  }
  if (!wasDown) PenUp();
}

void Stift::DrawCircle(double radius) {
  Pump();
  const bool wasDown = IsDown;
  PenDown();
  PrepareFigure();
  const double x1 = X - radius, y1 = Y - radius, x2 = X + radius, y2 = Y + radius;
  if (!AnyNaN(x1, y1) && !AnyNaN(x2, y2)) {
    Canvas->Ellipse(tk::Trunc(x1), tk::Trunc(y1), tk::Trunc(x2), tk::Trunc(y2));
  }
  if (!wasDown) PenUp();
}

double Stift::GetX() {
  Pump();
  return X;
}

double Stift::GetY() {
  Pump();
  return Y;
}

double Stift::GetHeading() {
  Pump();
  return Heading;
}

void Stift::Print(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    if (BlankedChars.test(static_cast<unsigned char>(c))) c = ' ';
  }
  Pump();
  const bool wasDown = IsDown;
  FillBrush->SetColor(BackgroundColor);
  PenUp();
  MoveTo(X, Y);
  Canvas->SetPen(*LinePen);
  Canvas->Font().SetColor(Mode == DrawMode::Erase ? BackgroundColor : PenColor);
  Canvas->Brush().SetStyle(BrushStyle);
  // The text's background is the colour under its top-left corner.
  const tk::TPoint at = Canvas->PenPos();
  Canvas->Brush().SetColor(Canvas->Pixel(at.X, at.Y));
  // A position that is not a number is no place: the text is measured, not drawn
  // (its rounding would put it at the window's origin).
  if (!AnyNaN(X, Y)) Canvas->TextOut(at.X, at.Y, shown);
  const std::int32_t w = Canvas->TextWidth(shown);
  MoveTo(X + w, Y);
  if (wasDown) {
    PenDown();
  } else {
    PenUp();
  }
  // The fill colour goes back to the mode's own: in Erase mode figures are filled
  // with the background, in the other modes with the pen's colour.
  FillBrush->SetColor(Mode == DrawMode::Erase ? BackgroundColor : PenColor);
}

void Stift::WriteText(const std::string& text) {
  Pump();
  Print(text);
}

void Stift::WriteNumber(double value) {
  Pump();
  Print(tk::FloatToStr(value));
}

void Stift::Release() {
  Pump();
  delete LinePen;
  LinePen = nullptr;
  delete FillBrush;
  FillBrush = nullptr;
  delete this;
}
