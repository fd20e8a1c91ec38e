// The entry of a program of the system: chooses the host, runs the flow
// on its console and turns the way it ended into an exit status.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "music.h"

namespace console {

namespace host {
class Host;
}

inline constexpr int kExitRuntimeError = 1;
inline constexpr int kExitHostFailure = 2;

// The report line of a run-time error.
std::string error_report(int code, long location);

// Runs the flow on a console over `host`; the exit status tells how it ended.
int run_on_host(host::Host& host, const std::function<void()>& flow, Tuning tuning = Tuning::game);

// The same on the host the environment chooses.
// A program says which sound it was built with: the game's or the
// animations'.
int run_program_main(std::string_view program_name, const std::function<void()>& flow,
                     Tuning tuning = Tuning::game);

}  // namespace console
