// Prints the browser's names of the window's keys that the page takes, as
// the items of a JavaScript array: the page's key handling is filled in
// with them when the site is built.
#include <cstdio>

#include "console/host/kit/window_keys.h"

int main() {
  const char* separator = "";
  for (const console::host::WindowKey& key : console::host::kWindowKeys) {
    if (!key.page_takes) continue;
    for (const std::string_view code : key.codes) {
      if (code.empty()) continue;
      std::printf("%s'%.*s'", separator, static_cast<int>(code.size()), code.data());
      separator = ", ";
    }
  }
  std::printf("\n");  // the line is written out once it ends
  return 0;
}
