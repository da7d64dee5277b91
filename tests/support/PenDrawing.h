// The small fixed drawing of the golden pen picture (tests/data/golden_pen.png),
// for a 320 x 240 client area: used by the unit test and by the browser test's
// page, which must give the same pixels.
#pragma once

void DrawGoldenPenPicture();
