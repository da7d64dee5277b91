#pragma once

#include <cstdint>
#include <string>

#include "HeadingCache.h"
#include "toolkit/Graphics.h"
#include "toolkit/System.h"

// A pen's drawing mode.
enum class DrawMode : std::uint8_t { Normal = 0, Erase = 1, Invert = 2 };

// The turtle pen. It stands at a position in the window's client area, faces a
// heading (degrees, 0 along +x, 90 up on the screen) and draws a line along its way
// while it is down. A plain Stift draws in black and never fills its figures.
//
// Every operation first lets the window handle its pending events; Escape or
// closing the window end the program there. No argument is checked: whatever
// falls outside the window is clipped, and values that are not numbers draw
// nothing.
class Stift : public tk::TObject {
 public:
  // Writes text (codes 0..28 as blanks) at the pen, top-left corner there, and
  // moves past it without drawing a line.
  virtual void Print(const std::string& text);
  // Create: a new pen on the window, up, in normal mode, at (0, 0), heading 0.
  // Without a window the program shows an error and ends.
  Stift();
  virtual void MoveBy(double distance);     // along the heading
  virtual void MoveTo(double x, double y);  // draws a line there while down
  virtual void TurnBy(double angle);        // counter-clockwise; then brought below 360
  virtual void TurnTo(double angle);        // the heading, as given
  virtual void PenDown();
  virtual void PenUp();
  virtual void SetNormal();
  virtual void SetErase();   // draws in the background colour
  virtual void SetInvert();  // drawing the same figure twice restores the picture
  virtual void DrawRectangle(double width, double height);  // right and down from the pen
  virtual void DrawCircle(double radius);                   // centred on the pen
  // Where the pen stands and faces, unrounded.
  virtual double GetX();
  virtual double GetY();
  virtual double GetHeading();
  virtual void WriteText(const std::string& text);  // the same as Print
  // The number as text: up to 15 digits, the locale's decimal separator.
  virtual void WriteNumber(double value);
  // Frees the pen's line pen and fill brush, then the pen.
  void Release();

 protected:
  ~Stift() override = default;

  tk::TCanvas* Canvas = nullptr;  // the window's canvas, shared by all pens
  tk::TPen* LinePen = nullptr;    // owned: copied into the canvas before drawing
  tk::TBrush* FillBrush = nullptr;
  tk::TColor PenColor = tk::clBlack;
  bool IsDown = false;
  tk::TBrushStyle BrushStyle = tk::bsClear;
  tk::TColor BackgroundColor = tk::clWhite;
  std::int32_t LineWidth = 1;
  double Heading = 0;
  DrawMode Mode = DrawMode::Normal;
  double X = 0;
  double Y = 0;

 private:
  HeadingCache Directions;  // sine and cosine of recent headings, for MoveBy

  void Pump();
  // Step 4 of both figures: the canvas takes the pen's line pen, fill brush and
  // fill style.
  void PrepareFigure();
};
