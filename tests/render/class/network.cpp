// Draws the star, and a second one when it reaches the port that
// KORVEL_TEST_PORT names on this machine: the picture says whether the run had
// a network.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "mKorvel.h"

static bool Reached() {
  const char* port = std::getenv("KORVEL_TEST_PORT");
  if (port == nullptr) return false;
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<unsigned short>(std::atoi(port)));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  close(s);
  return ok;
}

int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(10);
  pen->MoveTo(200, 200);
  pen->PenDown();
  for (int i = 0; i < 5; ++i) {
    pen->MoveBy(150);
    pen->TurnBy(144);
  }
  pen->PenUp();
  pen->MoveTo(200, 260);
  pen->Print("Ein Stern für Sie");
  if (Reached()) {
    pen->MoveTo(600, 200);
    pen->PenDown();
    pen->MoveBy(100);
  }
  Maus* mouse = new Maus();
  while (!mouse->DoubleClick()) {
  }
  mouse->Release();
  pen->Release();
  screen->Release();
}
