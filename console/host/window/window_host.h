// The window host: SDL2 window, keyboard, real clock. Its own keys: Alt+Enter
// full screen, right Ctrl the Russian layout, Print Screen a screenshot,
// Pause the sound, F12 the scaling.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "../host.h"
#include "../scaling_mode.h"

namespace console::host {

// Opens the window as the player left it last time (its settings file), in
// `scaling` when given (for this run only); throws std::runtime_error with
// a message for the user when it cannot.
std::unique_ptr<Host> make_window_host(std::string_view program_name,
                                       std::optional<Scaling> scaling = std::nullopt);

}  // namespace console::host
