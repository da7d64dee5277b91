// A box before any window, then the window: once the box is dismissed the
// program prints READY, makes its screen with a black square from (100, 100) to
// (200, 200), and prints every code its keyboard buffer gains, one line each,
// until the window is double-clicked; then "Beenden".
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "mKorvel.h"
#include "toolkit/Dialogs.h"

int main() {
  tk::MessageDlg("Vor dem Fenster", tk::mtInformation, tk::mbOK, 0);
  std::printf("READY\n");
  std::fflush(stdout);
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetFillPattern(1);
  pen->SetColor(0);
  pen->MoveTo(100, 100);
  pen->DrawRectangle(100, 100);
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
  screen->Release();
  return 0;
}
