#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "headless/headless_host.h"
#include "host.h"
#include "window/window_host.h"

namespace console::host {

void Host::launch(std::string_view name) {
  std::fprintf(stderr, "%.*s: not found\n", static_cast<int>(name.size()), name.data());
}

std::unique_ptr<Host> make_host_from_environment(std::string_view program_name) {
  const char* choice = std::getenv("KRAVIT_HOST");
  const std::string host = choice ? choice : "window";
  if (host == "window") return make_window_host(program_name);
  if (host == "headless") return make_headless_host_from_environment();
  throw std::runtime_error("KRAVIT_HOST is \"" + host + "\"; it must be window or headless");
}

}  // namespace console::host
