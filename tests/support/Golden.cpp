/*
 * Compares a picture with a stored PNG pixel by pixel, or rewrites that PNG when the environment
 * asks for it. A comparison loads the stored picture, checks its size, then counts the differing
 * pixels and remembers the first. Pixel differences make it save the picture it was given and add
 * one failure.
 */
#include "support/Golden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "mKorvel.h"
#include "support/Harness.h"
#include "toolkit/Png.h"

namespace harness {

namespace {
bool UpdateRequested() {
  const char* v = std::getenv("KORVEL_UPDATE_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}
}  // namespace

void ExpectMatchesGolden(const tk::Bitmap& got, const std::string& name) {
  const std::string golden = DataPath(name + ".png");
  std::string error;
  if (UpdateRequested()) {
    ASSERT_TRUE(tk::png::Save(got, golden, &error)) << golden << ": " << error;
    std::printf("note: KORVEL_UPDATE_GOLDEN=1: wrote %s instead of comparing\n", golden.c_str());
    return;
  }
  tk::Bitmap want;
  ASSERT_TRUE(tk::png::Load(golden, want, &error))
      << golden << ": " << error << " (make it with scripts/update-golden)";
  // A size mismatch returns here, so the loops below read both pictures at coordinates they share;
  // no .actual.png is written then.
  ASSERT_EQ(want.Width(), got.Width());
  ASSERT_EQ(want.Height(), got.Height());
  int wrong = 0;
  std::int32_t firstX = -1, firstY = -1;
  for (std::int32_t y = 0; y < got.Height(); ++y) {
    for (std::int32_t x = 0; x < got.Width(); ++x) {
      // The count rises only for a differing pixel, and its old value is 0 just once: a second
      // difference finds 1 and leaves the first position alone.
      if (got.At(x, y) != want.At(x, y) && wrong++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  if (wrong == 0) return;
  const std::string actual =
      (std::filesystem::path(KORVEL_TEST_OUTPUT_DIR) / (name + ".actual.png")).string();
  const bool saved = tk::png::Save(got, actual);
  ADD_FAILURE() << wrong << " pixels differ from " << golden << ", the first at " << firstX << ","
                << firstY << " (0x" << std::hex << got.At(firstX, firstY) << " instead of 0x"
                << want.At(firstX, firstY) << std::dec << "); "
                << (saved ? "the picture made is " + actual : "could not write " + actual)
                << (ScreenForm != nullptr && ScreenForm->Canvas()->TextHeight("x") == 0
                        ? "; no font was loaded"
                        : "");
}

}  // namespace harness
