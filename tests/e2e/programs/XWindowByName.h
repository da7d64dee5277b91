// Finds an X window by its title, for the test programs that read a window back
// from the X server.
#pragma once

#include <X11/Xlib.h>

#include <cstring>

// The first window at or below `w` whose name is `name`, depth first; 0 if none.
inline ::Window FindWindowByName(Display* d, ::Window w, const char* name) {
  char* title = nullptr;
  if (XFetchName(d, w, &title) != 0 && title != nullptr) {
    const bool match = std::strcmp(title, name) == 0;
    XFree(title);
    if (match) return w;
  }
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  ::Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n) != 0) {
    for (unsigned i = 0; i < n && found == 0; ++i) found = FindWindowByName(d, children[i], name);
    if (children != nullptr) XFree(children);
  }
  return found;
}
