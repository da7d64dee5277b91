// A missing semicolon and a misspelt method.
// clang-format off
#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm()
  Buntstift* pen = new Buntstift();
  pen->MoveBye(150);
  screen->Release();
}
