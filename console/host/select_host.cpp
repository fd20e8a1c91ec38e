/*
 * Picks the program's host in a fixed order: the launching program's host if there is one,
 * otherwise the one KRAVIT_HOST names.
 */
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "headless/headless_host.h"
#include "host.h"
#include "remote/client_host.h"
#include "window/window_host.h"

namespace console::host {

std::unique_ptr<Host> make_host_from_environment(std::string_view program_name) {
  // A program launched by another one shares its host.
  if (auto client = remote::make_client_host_from_environment()) return client;
  const char* choice = std::getenv("KRAVIT_HOST");
  // Only an unset variable means the window; one set to nothing is refused below like an unknown
  // name.
  const std::string host = choice ? choice : "window";
  if (host == "window") return make_window_host(program_name);
  if (host == "headless") return make_headless_host_from_environment();
  throw std::runtime_error("KRAVIT_HOST is \"" + host + "\"; it must be window or headless");
}

}  // namespace console::host
