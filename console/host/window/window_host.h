// The window host: SDL2 window, keyboard, real clock.
#pragma once

#include <memory>
#include <string_view>

#include "../host.h"

namespace console::host {

// Opens the window; throws std::runtime_error with a message for the user
// when it cannot.
std::unique_ptr<Host> make_window_host(std::string_view program_name);

}  // namespace console::host
