// The window's own host in the test's process: on the display when there
// is one, else on SDL's offscreen driver (set in `environment` for the
// rest of the test); none where SDL opens neither.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>

#include "console/host/kit/environment.h"
#include "console/host/window/window_host.h"
#include "scoped_environment.h"

namespace kravit_test {

inline std::unique_ptr<console::host::Host> open_window_host(ScopedEnvironment& environment,
                                                             std::optional<bool> speech) {
  using console::host::make_window_host;
  using console::host::read_environment;
  try {
    return make_window_host("KRAVIT", read_environment(), std::nullopt, speech);
  } catch (const std::runtime_error&) {
  }
  environment.set("SDL_VIDEODRIVER", "offscreen");
  try {
    return make_window_host("KRAVIT", read_environment(), std::nullopt, speech);
  } catch (const std::runtime_error&) {
    return nullptr;
  }
}

}  // namespace kravit_test
