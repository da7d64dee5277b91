// The falling-ball demonstration. The library's start step has run before main;
// its stop step runs when the program ends, however it ends.
#include "mTAnwendung.h"

int main() {
  TAnwendung* application = new TAnwendung();
  application->Run();
  application->Release();
  return 0;
}
