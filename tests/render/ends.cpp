// A program that draws a square and then ends the way its first argument says:
// the fixture for the renderer's ends (test_render.py). "none" returns at once;
// its picture is the one every other end must keep.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "mKorvel.h"

namespace {

volatile int g_zero = 0;
volatile int g_hundred = 100;
volatile std::size_t g_huge = static_cast<std::size_t>(1) << 62;
char* volatile g_sink = nullptr;
Stift* volatile g_none = nullptr;

int Recurse(int depth) {
  volatile char room[256];
  room[0] = static_cast<char>(depth);
  if (g_zero == 0) return Recurse(depth + 1) + room[0];
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string how = argc > 1 ? argv[1] : "none";
  Bildschirm* screen = new Bildschirm();
  Stift* pen = new Stift();
  pen->MoveTo(100, 100);
  pen->PenDown();
  for (int side = 0; side < 4; ++side) {
    pen->MoveBy(200);
    pen->TurnBy(90);
  }
  if (how.rfind("colours", 0) == 0) {
    // Many colours, thin lines, text and filled shapes: short runs, little to
    // copy from the pixel before or above.
    Buntstift* colours = new Buntstift();
    for (int i = 0; i < 180; ++i) {
      colours->SetColor(i % 16);
      colours->SetLineWidth(1 + i % 3);
      colours->MoveTo(500, 350);
      colours->TurnTo(i * 2.0);
      colours->PenDown();
      colours->MoveBy(120 + i);
      colours->PenUp();
    }
    colours->SetColor(12);
    colours->SetFillPattern(1);
    colours->MoveTo(850, 550);
    colours->DrawCircle(60);
    colours->MoveTo(20, 650);
    colours->Print("Grüße, ÄÖÜ 0123456789 abcdefghijklmnopqrstuvwxyz");
    if (how == "colours-crash") raise(SIGSEGV);
  }
  if (how == "chdir-null" || how == "chdir") {
    // Away from the folder the picture's relative name was given in.
    if (chdir("/") != 0) return 1;
  }
  if (how == "null" || how == "chdir-null") {
    g_none->MoveBy(5);
  } else if (how == "divide") {
    return g_hundred / g_zero;
  } else if (how == "abort") {
    abort();
  } else if (how == "throw") {
    throw std::runtime_error("kaputt");
  } else if (how == "throw-int") {
    throw 42;
  } else if (how == "memory") {
    g_sink = new char[g_huge];
  } else if (how == "recurse") {
    return Recurse(0);
  } else if (how == "spin") {
    for (;;) {
      g_zero = g_zero + 0;
    }
  } else if (how == "term" || how == "cpu" || how == "fsize" || how == "alarm") {
    raise(how == "term" ? SIGTERM : how == "cpu" ? SIGXCPU : how == "fsize" ? SIGXFSZ : SIGALRM);
  } else if (how == "exit5") {
    exit(5);
  } else if (how == "return7") {
    return 7;
  }
  (void)screen;
  return 0;
}
