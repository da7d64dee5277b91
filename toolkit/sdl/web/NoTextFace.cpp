// The text face of the browser build until the built-in glyph table is there:
// draws nothing and measures nothing.
#include <cstdio>

#include "toolkit/TextFace.h"

namespace tk {

namespace {

class NoFace final : public TextFace {
 public:
  const std::string& FamilyName() const override { return name_; }
  std::int32_t Width(std::string_view) const override { return 0; }
  std::int32_t Height() const override { return 0; }
  TRect Draw(Bitmap&, std::int64_t, std::int64_t, std::string_view, std::uint32_t) const override {
    return {};
  }

 private:
  std::string name_;
};

}  // namespace

const TextFace& TextFace::Default() {
  static const NoFace face;
  return face;
}

}  // namespace tk
