// Where a native program's host is chosen: the one place that knows every
// native host (the browser's module picks its own, in web/main.cpp).
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "../host.h"
#include "../kit/environment.h"
#include "../kit/scaling_mode.h"

namespace console::host {

// What the command line asks of the host (a window's scaling and speech;
// the hosts without a window pass them over).
struct HostOptions {
  std::optional<Scaling> scaling;
  std::optional<bool> speech;
};

// The host the environment's KRAVIT_HOST chooses (window by default), or
// the caller's when this program was launched by another one. Throws
// std::runtime_error with a message for the user when it cannot start.
std::unique_ptr<Host> make_host_from_environment(std::string_view program_name,
                                                 const Environment& environment,
                                                 const HostOptions& options = {});

}  // namespace console::host
