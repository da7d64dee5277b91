// Golden pictures: a picture compared pixel by pixel with a PNG in tests/data.
#pragma once

#include <string>

#include "toolkit/Bitmap.h"

namespace harness {

// Compares `got` with tests/data/<name>.png and adds a failure naming how many
// pixels differ and the first of them; the picture made is then written next to
// the test binary as <name>.actual.png. With KORVEL_UPDATE_GOLDEN=1 in the
// environment (scripts/update-golden) it writes the PNG instead of comparing.
void ExpectMatchesGolden(const tk::Bitmap& got, const std::string& name);

}  // namespace harness
