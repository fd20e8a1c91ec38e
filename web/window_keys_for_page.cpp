// Prints the browser's names of the window's keys that the page takes, as
// the items of a JavaScript array: the page's key handling is filled in
// with them when the site is built. A key that acts with Ctrl is named
// "Ctrl+" and its code: the page lets that chord through, not the others.
#include <cstdio>

#include "console/host/kit/window_keys.h"

int main() {
  const char* separator = "";
  for (const console::host::WindowKey& key : console::host::kWindowKeys) {
    if (!key.page_takes) continue;
    for (const std::string_view code : key.codes) {
      if (code.empty()) continue;
      const char* chord = key.chord == console::host::WindowChord::kWithCtrl ? "Ctrl+" : "";
      std::printf("%s'%s%.*s'", separator, chord, static_cast<int>(code.size()), code.data());
      separator = ", ";
    }
  }
  std::printf("\n");  // the line is written out once it ends
  return 0;
}
