#pragma once

#include <cstdint>
#include <string>

#include "HeadingCache.h"
#include "Misuse.h"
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
  // Print and WriteText take text: a number or a character given to them stops
  // the compilation with a message that says how to write it.
  template <typename T>
  requires std::is_arithmetic_v<T>
  auto Print(T) {
    static_assert(!mKorvel::detail::kIsCharacter<T>,
                  "Print writes text: write a character c with Print(std::string(1, c))");
    static_assert(mKorvel::detail::kIsCharacter<T>,
                  "Print writes text: use WriteNumber for numbers");
  }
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
  template <typename T>
  requires std::is_arithmetic_v<T>
  auto WriteText(T) {
    static_assert(!mKorvel::detail::kIsCharacter<T>,
                  "WriteText writes text: write a character c with WriteText(std::string(1, c))");
    static_assert(mKorvel::detail::kIsCharacter<T>,
                  "WriteText writes text: use WriteNumber for numbers");
  }
  // The number as text: up to 15 digits, the locale's decimal separator.
  virtual void WriteNumber(double value);
  // Frees the pen's line pen and fill brush, then the pen.
  void Release();

  // A copy would share the line pen and fill brush, and free them a second time.
  Stift(const Stift&) = delete;             // a pen is not copied: make another with new
  Stift& operator=(const Stift&) = delete;  // a pen is not copied: make another with new

  // Colours, fill patterns and line widths are Buntstift's: asked of a plain
  // Stift, they stop the compilation with a message that says so. (A Buntstift's
  // own operations hide these.)
  template <typename... Args>
  auto SetColor(Args&&...) {
    static_assert(mKorvel::detail::kNever<Args...>,
                  "colours are Buntstift's: a Stift draws in black; make the pen with "
                  "Buntstift* pen = new Buntstift();");
  }
  template <typename... Args>
  auto SetFillPattern(Args&&...) {
    static_assert(mKorvel::detail::kNever<Args...>,
                  "fill patterns are Buntstift's: a Stift never fills; make the pen with "
                  "Buntstift* pen = new Buntstift();");
  }
  template <typename... Args>
  auto SetLineWidth(Args&&...) {
    static_assert(mKorvel::detail::kNever<Args...>,
                  "line widths are Buntstift's: a Stift draws 1 pixel wide; make the pen with "
                  "Buntstift* pen = new Buntstift();");
  }

 protected:
  // Protected: a pen is made with new and ends with Release (not on the stack,
  // not with delete).
  ~Stift() override = default;  // made with new, ended with Release(), never with delete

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
