// What the browser tests' programs draw and show, in one place: the five red
// discs and the blue line that the page tests look for (see kDrawnProbes in
// tests/web/run.cjs), and the keyboard buffer shown as pixels.
#pragma once

#include <cstdint>
#include <string>

#include "mKorvel.h"

namespace page {

// Five filled red discs of radius 20 along y = 100, from x = 60 in steps of 60.
inline void DrawDiscs(Buntstift* pen) {
  pen->SetColor(10);  // red
  pen->SetFillPattern(1);
  for (int i = 0; i < 5; ++i) {
    pen->MoveTo(60 + 60 * i, 100);
    pen->DrawCircle(20);
  }
}

// A blue line 5 px wide along y = 200, from x = 50 to 350.
inline void DrawLine(Buntstift* pen) {
  pen->SetColor(1);  // blue
  pen->SetLineWidth(5);
  pen->MoveTo(50, 200);
  pen->PenDown();
  pen->MoveTo(350, 200);
}

// Until a double-click: byte i of the keyboard buffer becomes pixel (i, 0), with
// red = the byte and green = 1 (so it cannot be mistaken for the white
// background).
inline void ShowKeysUntilDoubleClick() {
  Maus* mouse = new Maus();
  std::size_t shown = 0;
  while (!mouse->DoubleClick()) {
    const std::string& keys = KeyBuffer->Buffer;
    for (; shown < keys.size(); ++shown) {
      const auto code = static_cast<unsigned char>(keys[shown]);
      ScreenForm->Canvas()->SetPixel(static_cast<std::int32_t>(shown), 0, code | 0x000100);
    }
  }
  mouse->Release();
}

}  // namespace page
