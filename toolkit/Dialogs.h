// Modal message boxes with a single OK button.
#pragma once

#include <cstdint>
#include <string>

namespace tk {

enum class TMsgDlgType : std::uint8_t {
  mtWarning,
  mtError,
  mtInformation,
  mtConfirmation,
  mtCustom
};
using enum TMsgDlgType;
enum class TMsgDlgBtn : std::uint8_t { mbOK };
using enum TMsgDlgBtn;
using TMsgDlgButtons = TMsgDlgBtn;
inline constexpr int mrOk = 1;

// A box centred on the screen; returns when the user dismisses it (Enter, Space,
// Escape, the OK button or the box's close button). Caption: the application's
// title for mtCustom, "Fehler" for mtError (with an error icon).
int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
               std::int32_t helpCtx);
// The same with its top-left corner at screen position (x, y), even past the edge.
int MessageDlgPos(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                  std::int32_t helpCtx, std::int32_t x, std::int32_t y);

// The caption a box of this kind shows.
std::string CaptionFor(TMsgDlgType type);

}  // namespace tk
