// A student's program that makes a pen before its screen: the library refuses
// with an error box and ends the program (exit code 0) once it is confirmed.
#include "mKorvel.h"

int main() {
  new Buntstift();
  return 2;  // not reached: the refusal ends the program
}
