#include "support/PenDrawing.h"

#include "mKorvel.h"

// The drawing. Colour codes: 0 black, 1 blue, 5 green, 8 orange-yellow, 10 red,
// 12 yellow; fill patterns: 1 solid, 2 cross, 3 diagonal, 4 horizontal.
void DrawGoldenPenPicture() {
  // A plain pen: a square spiral of thin lines, a rectangle and a circle outlined.
  auto* plain = new Stift();
  plain->MoveTo(20, 60);
  plain->PenDown();
  for (int i = 1; i <= 12; ++i) {
    plain->MoveBy(4.0 * i);
    plain->TurnBy(90);
  }
  plain->PenUp();
  plain->MoveTo(80, 12);
  plain->DrawRectangle(50, 30);
  plain->MoveTo(160.6, 27.4);
  plain->DrawCircle(15.5);
  // A star of lines at every 30 degrees, on a slant.
  for (int i = 0; i < 12; ++i) {
    plain->MoveTo(230, 30);
    plain->TurnTo(7.5 + 30 * i);
    plain->PenDown();
    plain->MoveBy(22);
    plain->PenUp();
  }

  // Coloured pens: wide lines with round ends, in three widths.
  auto* pen = new Buntstift();
  pen->SetColor(10);
  for (int w = 2; w <= 6; w += 2) {
    pen->SetLineWidth(w);
    pen->MoveTo(20 + 14 * w, 75);
    pen->PenDown();
    pen->MoveTo(50 + 14 * w, 110);
    pen->PenUp();
  }
  pen->SetLineWidth(3);
  pen->SetColor(1);
  pen->MoveTo(150, 70);
  pen->PenDown();
  pen->MoveTo(300, 82);
  pen->PenUp();

  // Filled and hatched rectangles and circles.
  pen->SetLineWidth(1);
  pen->SetColor(5);
  const int patterns[] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) {
    pen->SetFillPattern(patterns[i]);
    pen->MoveTo(150 + 40 * i, 95);
    pen->DrawRectangle(32, 24);
  }
  pen->SetColor(8);
  pen->SetFillPattern(1);
  pen->MoveTo(40, 140);
  pen->DrawCircle(18);
  pen->SetColor(1);
  pen->SetFillPattern(2);
  pen->SetLineWidth(2);
  pen->MoveTo(85, 140);
  pen->DrawCircle(18);

  // Invert mode: a filled disc over the hatched rectangles and a thick outlined
  // rectangle across the orange disc, each drawn once so it shows.
  pen->SetInvert();
  pen->SetColor(12);
  pen->SetFillPattern(1);
  pen->SetLineWidth(1);
  pen->MoveTo(210, 107);
  pen->DrawCircle(20);
  pen->SetColor(10);
  pen->SetFillPattern(0);
  pen->SetLineWidth(4);
  pen->MoveTo(25, 128);
  pen->DrawRectangle(80, 25);
  // Drawn twice: gone again.
  pen->MoveTo(280, 150);
  pen->DrawCircle(12);
  pen->DrawCircle(12);
  pen->SetNormal();

  // Text in the three modes: normal on white, erase on a black bar, invert over a
  // yellow bar (text itself is painted plainly), and a number.
  pen->SetLineWidth(1);
  pen->SetColor(0);
  pen->SetFillPattern(1);
  pen->MoveTo(150, 170);
  pen->DrawRectangle(160, 20);
  pen->SetColor(12);
  pen->MoveTo(150, 200);
  pen->DrawRectangle(160, 20);
  pen->SetFillPattern(0);

  plain->MoveTo(20, 175);
  plain->Print("Normal: Hallo Welt");
  plain->MoveTo(20, 195);
  plain->WriteText("Tab\tund Zahl ");
  plain->WriteNumber(-17);
  plain->SetErase();
  plain->MoveTo(158, 173);
  plain->Print("Erase: weiss auf schwarz");
  plain->SetInvert();
  plain->MoveTo(158, 203);
  plain->Print("Invert: schwarz");
  pen->SetColor(10);
  pen->MoveTo(20, 215);
  pen->WriteText("Rot \xC4\xD6\xDC \xE4\xF6\xFC \xDF");  // Windows-1252 umlauts

  pen->Release();
  plain->Release();
}
