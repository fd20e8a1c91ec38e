// The window host: SDL2 window, keyboard, real clock, speech through
// speech-dispatcher. Its own keys: Alt+Enter full screen, right Ctrl the
// Russian layout, Print Screen (or Ctrl+F11) a screenshot, Pause the
// sound, Ctrl+F12 the scaling, Ctrl+F9 speech (kWindowKeys).
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "../host.h"
#include "../kit/environment.h"
#include "../kit/scaling_mode.h"

namespace console::host {

// Opens the window as the player left it last time (its settings file, and
// what else the window takes from the environment as `environment` has it), in
// `scaling` when given (for this run only); throws std::runtime_error with
// a message for the user when it cannot. Speech is on or off as `speech`
// says (a choice remembered, as Ctrl+F9's is), else as the player last chose,
// else (a player who never chose) when a screen reader runs.
std::unique_ptr<Host> make_window_host(std::string_view program_name,
                                       const Environment& environment,
                                       std::optional<Scaling> scaling = std::nullopt,
                                       std::optional<bool> speech = std::nullopt);

}  // namespace console::host
