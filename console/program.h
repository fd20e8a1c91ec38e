// The entry of a program of the system: runs its flow on a console over a
// host and turns the way it ended into an exit status.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "program_description.h"

namespace console {

namespace host {
class Host;
struct Environment;
}  // namespace host

inline constexpr int kExitRuntimeError = 1;
inline constexpr int kExitHostFailure = 2;

// The report line of a run-time error.
std::string error_report(int code, long location);

// What a window's message box tells the player when the program's
// surroundings failed it (`detail`, as standard error has it), in Russian
// with the technical detail after it. UTF-8, as Host::show_error takes it.
std::string cannot_go_on_message(std::string_view detail);

// A line of the program's own on standard error: "NAME: what", the name as
// the program's file has it (lower case); `what` alone without a name.
std::string program_message(const ProgramDescription& program, std::string_view what);

// Runs the flow on a console over `host`; the exit status tells how it ended.
int run_on_host(host::Host& host, const std::function<void()>& flow,
                const ProgramDescription& program = {});

// A program's main: its command line (argc and argv as main has them), then
// the same on the host the environment chooses. Defined beside the hosts
// (console/host/main/program_main.cpp), which a program links and the console's
// core does not. The environment is read once, as the program starts; a
// flow that needs a variable of it is handed the same
// (console/host/kit/environment.h).
int program_main(const ProgramDescription& program, int argc, char** argv,
                 const std::function<void()>& flow);
int program_main(const ProgramDescription& program, int argc, char** argv,
                 const std::function<void(const host::Environment&)>& flow);

}  // namespace console
