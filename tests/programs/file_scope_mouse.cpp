// The second file of the file-scope program: a mouse made at file scope too. This
// file runs the library's start step as well; it must not run a second time (a new
// keyboard buffer would lose the keys typed into the screen's).
#include "mKorvel.h"

Maus* mouse = new Maus();
