// A program that goes on after a message box. It draws a black frame 18 px inside
// its client area, 5 px wide, where the demonstration's field has its band (a
// reader of the screen finds the client area by it), shows a box centred on the screen
// (MessageDlg), and once the box is dismissed prints READY and then every code
// its keyboard buffer gains, one line each, until the window is double-clicked
// or closed. Escape on the box dismisses only the box. The box comes 300 ms after
// the drawing, so that the picture is on the screen first, or at once with
// KORVEL_BOX_AT_ONCE set or the argument at-once given (a page has no
// environment: its arguments are the address's query; then the picture must
// reach the screen while the box is up).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "mKorvel.h"
#include "toolkit/Dialogs.h"

int main(int argc, char** argv) {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  const int w = screen->GetWidth(), h = screen->GetHeight();
  pen->SetFillPattern(1);
  pen->SetColor(0);
  pen->MoveTo(18, 18);
  pen->DrawRectangle(w - 36, h - 36);
  pen->SetErase();
  pen->MoveTo(23, 23);
  pen->DrawRectangle(w - 46, h - 46);
  pen->SetNormal();
  const bool atOnce = std::getenv("KORVEL_BOX_AT_ONCE") != nullptr ||
                      (argc > 1 && std::strcmp(argv[1], "at-once") == 0);
  if (!atOnce) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  std::printf("BOX\n");
  std::fflush(stdout);
  tk::MessageDlg("Weiter mit OK", tk::mtCustom, tk::mbOK, 0);
  std::printf("READY\n");
  std::fflush(stdout);

  Maus* mouse = new Maus();
  std::size_t shown = 0;
  while (!mouse->DoubleClick()) {
    const std::string& keys = KeyBuffer->Buffer;
    for (; shown < keys.size(); ++shown) {
      std::printf("%d\n", static_cast<unsigned char>(keys[shown]));
    }
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  mouse->Release();
  pen->Release();
  (void)screen;
  return 0;
}
