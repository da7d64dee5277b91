/*
 * Turns a dialog request into a call to an installed hook or, without one, a real message box.
 * Both public entry points meet in one helper, which picks the caption from the kind and passes
 * the position on, empty when none was given. Buttons and help context are ignored.
 */
#include "toolkit/Dialogs.h"

#include <functional>

#include "toolkit/Forms.h"
#include "toolkit/TestHooks.h"
#include "toolkit/backend/sdl/MessageBox.h"

namespace tk {

namespace {

// The function object is never deleted, so a box can still be asked for during static destruction.
std::function<int(const hooks::MessageBoxCall&)>& BoxHook() {
  static auto* hook = new std::function<int(const hooks::MessageBoxCall&)>;
  return *hook;
}

int Show(const std::string& msg, TMsgDlgType type, std::optional<std::int32_t> x,
         std::optional<std::int32_t> y) {
  // An empty hook tests false; a set one replaces the box and supplies the result.
  if (const auto& hook = BoxHook()) {
    return hook(hooks::MessageBoxCall{msg, CaptionFor(type), type, x, y});
  }
  Application.Initialize();  // a box may come before any window
  sdl::RunMessageBox(sdl::BoxRequest{msg, CaptionFor(type), type == mtError, x, y});
  return mrOk;
}

}  // namespace

std::string CaptionFor(TMsgDlgType type) {
  switch (type) {
    case mtError: return "Fehler";
    case mtWarning: return "Warnung";
    case mtInformation: return "Information";
    case mtConfirmation: return "Best\xE4tigen";  // Windows-1252, like every library string
    case mtCustom: break;
  }
  return Application.Title();
}

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons, std::int32_t) {
  return Show(msg, type, std::nullopt, std::nullopt);
}

int MessageDlgPos(const std::string& msg, TMsgDlgType type, TMsgDlgButtons, std::int32_t,
                  std::int32_t x, std::int32_t y) {
  return Show(msg, type, x, y);
}

namespace hooks {
void SetMessageBoxHook(std::function<int(const MessageBoxCall&)> hook) {
  BoxHook() = std::move(hook);
}
}  // namespace hooks

}  // namespace tk
