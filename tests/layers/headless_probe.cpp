// A program on the core and the headless host: the check's own control,
// since the headless host links libpng.
#include <cstdio>

#include "console/host/headless/headless_host.h"

int main() {
  console::host::HeadlessHost host({}, 0, ".");
  std::printf("%d\n", host.closed() ? 1 : 0);
  return 0;
}
