// A small fixed drawing of the pens on a 320 x 240 client area, compared pixel by
// pixel with tests/data/golden_pen.png: thin and wide lines, outlined, filled and
// hatched rectangles and circles, figures in invert mode over other figures, and
// text in the three modes.
//
// The picture is only ever rewritten on request: with KORVEL_UPDATE_GOLDEN=1 in the
// environment (scripts/update-golden sets it) the test writes the PNG and passes
// with a note. On a mismatch it writes what it got next to the test binary and says
// where.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mKorvel.h"
#include "support/Golden.h"
#include "support/Harness.h"
#include "support/PenDrawing.h"

namespace {

TEST(GoldenPen, SmallDrawingMatchesThePicture) {
  harness::OpenScreen(320, 240);
  DrawGoldenPenPicture();
  const tk::Bitmap got = harness::Picture();
  ASSERT_EQ(got.Width(), 320);
  ASSERT_EQ(got.Height(), 240);

  harness::ExpectMatchesGolden(got, "golden_pen");
}

}  // namespace
